#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The program's message boxes, plain-text and run through the modal seam
// (ModalSeam.h), where tests answer them and read them back.
class MessageBox {
public:
  using Button = QMessageBox::StandardButton;
  using Buttons = QMessageBox::StandardButtons;

  // One OK button each.
  static void information(QWidget* parent, const QString& caption, const QString& text);
  static void warning(QWidget* parent, const QString& caption, const QString& text);
  static void error(QWidget* parent, const QString& caption, const QString& text);

  // Yes/No unless told otherwise; answers the button pressed.
  static Button question(QWidget* parent, const QString& caption, const QString& text,
                         QMessageBox::Icon icon = QMessageBox::Question,
                         Buttons buttons = Buttons(QMessageBox::Yes | QMessageBox::No),
                         Button defaultButton = QMessageBox::No);

  // The general form the others use.
  static Button show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                     const QString& text, Buttons buttons = QMessageBox::Ok,
                     Button defaultButton = QMessageBox::NoButton);
};
