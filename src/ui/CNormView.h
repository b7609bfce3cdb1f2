#pragma once

#include "CChildView.h"

// The grid of a norm. For now it lays out only the header corner; the
// norm's own rows and columns and its edits are still to come.
class CNormView : public CChildView {
  Q_OBJECT

public:
  explicit CNormView(CChildFrame* ownerFrame);

  void fillGrid() override;
};
