#pragma once

#include "documents/CChildFrame.h"

// The child window of a receipt: its view is taller, for the material rows.
class CReceiptFrame : public CChildFrame {
  Q_OBJECT

public:
  CReceiptFrame();

protected:
  CChildView* createView() override;
  void bindGraph() override;
};
