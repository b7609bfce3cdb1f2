#include "CReceiptView.h"

#include "Commands.h"
#include "GridCtrl.h"

CReceiptView::CReceiptView(CChildFrame* ownerFrame) : CChildView(ownerFrame) {}

void CReceiptView::fillGrid() {
  grid()->setRowCount(1);
  grid()->setColumnCount(1);
  grid()->setFixedRowCount(1);
  grid()->setFixedColumnCount(1);
  CChildView::fillGrid();
}

bool CReceiptView::handlesCommand(int id) const {
  return id == IdAddMaterial || id == IdRemoveMaterial || id == IdOptimize || id == IdReport;
}

bool CReceiptView::commandEnabled(int id) const {
  // Removing needs a material row under the focus cell, and there are none yet.
  return id != IdRemoveMaterial;
}

void CReceiptView::runCommand(int) {}
