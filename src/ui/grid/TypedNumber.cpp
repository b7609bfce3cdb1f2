#include "grid/TypedNumber.h"

#include "grid/FormatValue.h"

#include <cmath>

double typedNumber(const QString& text) {
  // Every comma becomes a point; a second separator then ends the prefix as before.
  return cellNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}

std::optional<QString> plainNumberText(QString text) {
  text.remove(QLatin1Char(' '));
  text.remove(QChar(0x00A0));
  text.remove(QChar(0x202F));
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  // QString::toDouble reads the C locale's form whatever the process locale.
  bool ok = false;
  const double x = text.toDouble(&ok);
  if (!ok || !std::isfinite(x))
    return std::nullopt;
  return text;
}

std::optional<double> wholeNumber(const QString& text) {
  const std::optional<QString> plain = plainNumberText(text);
  if (!plain)
    return std::nullopt;
  return plain->toDouble();
}
