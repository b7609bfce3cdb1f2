#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// Every modal message box of the program goes through here, so a test can
// answer it in advance and read back what would have been shown; a GUI test
// then never waits on a box nobody will click.
class MessageBox {
public:
  using Button = QMessageBox::StandardButton;
  using Buttons = QMessageBox::StandardButtons;

  // One message as it was asked for, with the answer it got.
  struct Record {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    Buttons buttons;
    Button answer;
  };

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

  // Test hooks. The next box is not shown and answers `answer`.
  static void setNextAnswer(Button answer);
  // While on, no box is ever shown: each answers the queued next answer, or
  // else its default button (OK for one-button boxes, No for Yes/No).
  static void setNonInteractive(bool on);
  static bool nonInteractive();
  // Every box asked for since the last clear, shown or not.
  static const QList<Record>& shownMessages();
  static void clearShownMessages();
};
