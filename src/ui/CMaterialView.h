#pragma once

#include "CChildView.h"

// The grid of a material. For now it lays out only the header corner; the
// material's own rows and columns and its edits are still to come.
class CMaterialView : public CChildView {
  Q_OBJECT

public:
  explicit CMaterialView(CChildFrame* ownerFrame);

  void fillGrid() override;
};
