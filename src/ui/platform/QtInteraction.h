#pragma once

#include "Interaction.h"

#include <QString>

class QWidget;

// The window layer's answer to the calculation and the report: the busy
// cursor of the whole program and modal boxes through the message-box seam.
class QtInteraction : public Interaction {
public:
  explicit QtInteraction(QWidget* owner) : owner_(owner) {}

  void beginWait() override;
  void endWait() override;
  void showMessage(const std::string& text, const std::string& caption, Icon icon) override;
  // The plain text, then the factor reached and where the mix leaves the norm.
  void showWidened(const std::string& text, const std::string& caption,
                   const WidenedComposition& what) override;

private:
  void showBox(Icon icon, const QString& caption, const QString& text);

  QWidget* owner_;
};
