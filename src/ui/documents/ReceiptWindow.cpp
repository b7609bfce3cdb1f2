#include "documents/ReceiptWindow.h"

#include "graph/GraphView.h"
#include "documents/ReceiptGrid.h"
#include "Receipt.h"

ReceiptWindow::ReceiptWindow() : DocumentWindow(KindReceipt, 150) {}

DocumentGrid* ReceiptWindow::createView() { return new ReceiptGrid(this, services()); }

void ReceiptWindow::bindGraph() {
  graphPane()->showReceipt(*static_cast<Receipt*>(shownDocument().get()));
}
