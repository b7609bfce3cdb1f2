#include "documents/CNormFrame.h"

#include "graph/CGraphView.h"
#include "documents/CNormView.h"
#include "Norm.h"

CNormFrame::CNormFrame() : CChildFrame(KindNorm, 100) {}

CChildView* CNormFrame::createView() { return new CNormView(this); }

void CNormFrame::bindGraph() { graphPane()->showNorm(*static_cast<Norm*>(shownDocument().get())); }
