#include "documents/CReceiptFrame.h"

#include "graph/CGraphView.h"
#include "documents/CReceiptView.h"
#include "Receipt.h"

CReceiptFrame::CReceiptFrame() : CChildFrame(KindReceipt, 150) {}

CChildView* CReceiptFrame::createView() { return new CReceiptView(this); }

void CReceiptFrame::bindGraph() {
  graphPane()->showReceipt(*static_cast<Receipt*>(shownDocument().get()));
}
