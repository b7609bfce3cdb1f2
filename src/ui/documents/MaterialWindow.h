#pragma once

#include "documents/DocumentWindow.h"

// The child window of a material.
class MaterialWindow : public DocumentWindow {
  Q_OBJECT

public:
  MaterialWindow();

protected:
  DocumentGrid* createView() override;
  void bindGraph() override;
};
