#pragma once

#include "documents/DocumentWindow.h"

// The child window of a norm.
class NormWindow : public DocumentWindow {
  Q_OBJECT

public:
  NormWindow();

protected:
  DocumentGrid* createView() override;
  void bindGraph() override;
};
