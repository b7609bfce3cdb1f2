#include "documents/PaneSplit.h"

#include <QSettings>
#include <QString>

namespace {

QString keyOf(DocumentKind kind) {
  const char* name = kind == KindReceipt ? "Receipt" : kind == KindMaterial ? "Material" : "Norm";
  return QStringLiteral("view_state/-Split-%1/GridCY").arg(QLatin1String(name));
}

} // namespace

namespace PaneSplit {

std::optional<int> remembered(DocumentKind kind) {
  bool read = false;
  const int height = QSettings().value(keyOf(kind)).toInt(&read);
  if (!read || height <= 0)
    return std::nullopt;
  return height;
}

void remember(DocumentKind kind, int gridHeight) { QSettings().setValue(keyOf(kind), gridHeight); }

} // namespace PaneSplit
