#pragma once

#include "Interaction.h"

class QWidget;

// The window layer's answer to the calculation and the report: the busy
// cursor of the whole program and modal boxes through the message-box seam.
class QtInteraction : public Interaction {
public:
  explicit QtInteraction(QWidget* owner) : owner_(owner) {}

  void beginWait() override;
  void endWait() override;
  void showMessage(const std::string& text, const std::string& caption, Icon icon) override;

private:
  QWidget* owner_;
};
