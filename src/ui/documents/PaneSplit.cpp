#include "documents/PaneSplit.h"

#include <QSettings>
#include <QString>

namespace PaneSplit {

QString kindKey(DocumentKind kind, const char* group, const char* value) {
  const char* name = kind == KindReceipt ? "Receipt" : kind == KindMaterial ? "Material" : "Norm";
  return QStringLiteral("view_state/-%1-%2/%3")
      .arg(QLatin1String(group), QLatin1String(name), QLatin1String(value));
}

namespace {

QString keyOf(DocumentKind kind) { return kindKey(kind, "Split", "GridCY"); }

} // namespace

std::optional<int> remembered(DocumentKind kind) {
  bool read = false;
  const int height = QSettings().value(keyOf(kind)).toInt(&read);
  if (!read || height <= 0)
    return std::nullopt;
  return height;
}

void remember(DocumentKind kind, int gridHeight) { QSettings().setValue(keyOf(kind), gridHeight); }

} // namespace PaneSplit
