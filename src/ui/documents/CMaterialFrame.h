#pragma once

#include "documents/CChildFrame.h"

// The child window of a material.
class CMaterialFrame : public CChildFrame {
  Q_OBJECT

public:
  CMaterialFrame();

protected:
  CChildView* createView() override;
  void bindGraph() override;
};
