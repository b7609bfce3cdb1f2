#pragma once

#include "CChildView.h"

// The grid of a receipt. For now it lays out only the header corner and
// claims the receipt commands, which do nothing yet; the rows, the edits and
// the commands' work are still to come.
class CReceiptView : public CChildView {
  Q_OBJECT

public:
  explicit CReceiptView(CChildFrame* ownerFrame);

  void fillGrid() override;

  bool handlesCommand(int id) const override;
  bool commandEnabled(int id) const override;
  void runCommand(int id) override;
};
