#include "FormatValue.h"

#include "NumberText.h"

#include <charconv>

QString formatValue(double x) {
  char buffer[400]; // %0.2f of the largest double is 312 characters
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
  if (ec != std::errc())
    return QStringLiteral("0.00");
  return QString::fromLatin1(buffer, end - buffer);
}

double cellNumber(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return parseNumber(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}
