#include "documents/MaterialWindow.h"

#include "graph/GraphView.h"
#include "documents/MaterialGrid.h"
#include "Material.h"

MaterialWindow::MaterialWindow() : DocumentWindow(KindMaterial, 100) {}

DocumentGrid* MaterialWindow::createView() { return new MaterialGrid(this, services()); }

void MaterialWindow::bindGraph() {
  graphPane()->showMaterial(*static_cast<Material*>(shownDocument().get()));
}
