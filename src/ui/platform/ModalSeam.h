#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;

// Every modal window of the program, message boxes and dialogs alike, runs
// through Modal::run. A test queues the answer of the next window of a kind
// and reads back what was shown, so a window test never waits on a window
// nobody will close.
class Modal {
public:
  // One window as it was run, with the answer it ended with.
  struct Shown {
    QString kind;    // the dialog's class: "QMessageBox", "RenameDialog", ...
    QString caption; // its title
    QString text;    // a message box's text; empty for other dialogs
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons; // a message box's buttons
    int answer = 0; // the dialog's result: a standard button for a box, else Accepted or Rejected
  };

  // Shows the dialog modally and answers its result; a scripted answer instead when one is queued.
  static int run(QDialog& dialog);

  // Test hooks. The next window of the kind is handed to act, which must
  // close it (accept, reject, done or a button's click); Visible shows it
  // first and acts from inside its own event loop, for what only a shown
  // window can tell.
  enum class Show { Hidden, Visible };
  template <class Dialog>
  static void answerNext(std::function<void(Dialog&)> act, Show show = Show::Hidden) {
    queue(&Dialog::staticMetaObject, wrap<Dialog>(std::move(act)), show, false);
  }
  // The same for every window of the kind that no answerNext claims, until clearAnswers.
  template <class Dialog>
  static void answerEvery(std::function<void(Dialog&)> act, Show show = Show::Hidden) {
    queue(&Dialog::staticMetaObject, wrap<Dialog>(std::move(act)), show, true);
  }
  static void clearAnswers();
  // The next message box answers button.
  static void answerNextBox(QMessageBox::StandardButton button);
  // While on, no window without a queued answer is shown: it takes its
  // default (a box's default button, else OK, No or Cancel; Cancel for a dialog).
  static void setScripted(bool on);
  static bool scripted();
  // Every window run since the last clear, in order, shown or not.
  static const QList<Shown>& shown();
  // The message boxes among them.
  static QList<Shown> shownBoxes();
  static void clearShown();
  // Answers queued by answerNext and not yet taken; a test ending with some
  // left expected a window it never got.
  static int pendingAnswers();

private:
  template <class Dialog>
  static std::function<void(QDialog&)> wrap(std::function<void(Dialog&)> act) {
    return [act = std::move(act)](QDialog& dialog) { act(static_cast<Dialog&>(dialog)); };
  }
  static void queue(const QMetaObject* kind, std::function<void(QDialog&)> act, Show show,
                    bool standing);
};
