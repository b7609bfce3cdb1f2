#include "CMaterialFrame.h"

#include "CGraphView.h"
#include "CMaterialView.h"
#include "Material.h"

CMaterialFrame::CMaterialFrame() : CChildFrame(KindMaterial, 100) {}

CChildView* CMaterialFrame::createView() { return new CMaterialView(this); }

void CMaterialFrame::bindGraph() {
  graphPane()->showMaterial(*static_cast<Material*>(shownDocument().get()));
}
