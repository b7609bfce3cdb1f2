#include "documents/CMaterialFrame.h"

#include "graph/CGraphView.h"
#include "documents/CMaterialView.h"
#include "Material.h"

CMaterialFrame::CMaterialFrame() : CChildFrame(KindMaterial, 100) {}

CChildView* CMaterialFrame::createView() { return new CMaterialView(this); }

void CMaterialFrame::bindGraph() {
  graphPane()->showMaterial(*static_cast<Material*>(shownDocument().get()));
}
