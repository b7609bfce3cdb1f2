#include "CMaterialView.h"

#include "GridCtrl.h"

CMaterialView::CMaterialView(CChildFrame* ownerFrame) : CChildView(ownerFrame) {}

void CMaterialView::fillGrid() {
  grid()->setRowCount(1);
  grid()->setColumnCount(1);
  grid()->setFixedRowCount(1);
  grid()->setFixedColumnCount(1);
  CChildView::fillGrid();
}
