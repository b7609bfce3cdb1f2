#include "platform/MessageBox.h"

#include "platform/ButtonTexts.h"
#include "platform/ModalSeam.h"

#include <QWidget>

void MessageBox::information(QWidget* parent, const QString& caption, const QString& text) {
  show(parent, QMessageBox::Information, caption, text);
}

void MessageBox::warning(QWidget* parent, const QString& caption, const QString& text) {
  show(parent, QMessageBox::Warning, caption, text);
}

void MessageBox::error(QWidget* parent, const QString& caption, const QString& text) {
  show(parent, QMessageBox::Critical, caption, text);
}

MessageBox::Button MessageBox::question(QWidget* parent, const QString& caption,
                                        const QString& text, QMessageBox::Icon icon,
                                        Buttons buttons, Button defaultButton) {
  return show(parent, icon, caption, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                    const QString& text, Buttons buttons, Button defaultButton) {
  QMessageBox box(icon, caption, text, buttons, parent);
  // Texts carry names between angle brackets; "<B 5-20>" must not turn bold.
  box.setTextFormat(Qt::PlainText);
  nameButtonsInRussian(box);
  if (defaultButton != QMessageBox::NoButton)
    box.setDefaultButton(defaultButton);
  return static_cast<Button>(Modal::run(box));
}
