#include "CNormView.h"

#include "GridCtrl.h"

CNormView::CNormView(CChildFrame* ownerFrame) : CChildView(ownerFrame) {}

void CNormView::fillGrid() {
  grid()->setRowCount(1);
  grid()->setColumnCount(1);
  grid()->setFixedRowCount(1);
  grid()->setFixedColumnCount(1);
  CChildView::fillGrid();
}
