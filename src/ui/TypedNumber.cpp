#include "TypedNumber.h"

#include "FormatValue.h"

double typedNumber(const QString& text) {
  // Every comma becomes a point; a second separator then ends the prefix as before.
  return cellNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}
