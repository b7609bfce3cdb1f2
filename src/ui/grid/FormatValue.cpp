#include "grid/FormatValue.h"

#include "NumberText.h"

QString formatValue(double x) { return QString::fromStdString(fixedText(x, 2)); }

double cellNumber(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return parseNumber(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}
