#pragma once

#include "documents/DocumentWindow.h"

// The child window of a receipt: its view is taller, for the material rows.
class ReceiptWindow : public DocumentWindow {
  Q_OBJECT

public:
  ReceiptWindow();

protected:
  DocumentGrid* createView() override;
  void bindGraph() override;
};
