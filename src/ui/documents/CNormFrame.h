#pragma once

#include "documents/CChildFrame.h"

// The child window of a norm.
class CNormFrame : public CChildFrame {
  Q_OBJECT

public:
  CNormFrame();

protected:
  CChildView* createView() override;
  void bindGraph() override;
};
