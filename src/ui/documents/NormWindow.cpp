#include "documents/NormWindow.h"

#include "graph/GraphView.h"
#include "documents/NormGrid.h"
#include "Norm.h"

NormWindow::NormWindow() : DocumentWindow(KindNorm, 100) {}

DocumentGrid* NormWindow::createView() { return new NormGrid(this, services()); }

void NormWindow::bindGraph() { graphPane()->showNorm(*static_cast<Norm*>(shownDocument().get())); }
