#include "documents/GraphScaleChoice.h"

#include "documents/PaneSplit.h"

#include <QSettings>

namespace GraphScaleChoice {

bool powerChosen(DocumentKind kind) {
  return QSettings().value(PaneSplit::kindKey(kind, "Graph", "Power045"), false).toBool();
}

void choosePower(DocumentKind kind, bool power) {
  QSettings().setValue(PaneSplit::kindKey(kind, "Graph", "Power045"), power);
}

} // namespace GraphScaleChoice
