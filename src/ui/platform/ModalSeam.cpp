#include "platform/ModalSeam.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace {

struct Answer {
  const QMetaObject* kind;
  std::function<void(QDialog&)> act;
  Modal::Show show;
  bool standing; // answers every window of the kind, never taken off the queue
};

std::deque<Answer> answers;
bool scriptedMode = false;
QList<Modal::Shown> record;

// The first one-off answer for a window of this kind, taken off the queue;
// else the standing one for its kind.
std::function<void(QDialog&)> takeAnswer(const QDialog& dialog, Modal::Show& show) {
  const auto fits = [&dialog](const Answer& answer) {
    return dialog.metaObject()->inherits(answer.kind);
  };
  for (auto it = answers.begin(); it != answers.end(); ++it) {
    if (!it->standing && fits(*it)) {
      std::function<void(QDialog&)> act = std::move(it->act);
      show = it->show;
      answers.erase(it);
      return act;
    }
  }
  for (const Answer& answer : answers) {
    if (answer.standing && fits(answer)) {
      show = answer.show;
      return answer.act;
    }
  }
  return {};
}

// What a user pressing Enter or Escape would leave: the default button of a
// box, else its OK, No or Cancel; Cancel for any other dialog.
void closeWithDefault(QDialog& dialog) {
  auto* box = qobject_cast<QMessageBox*>(&dialog);
  if (!box) {
    dialog.reject();
    return;
  }
  QMessageBox::StandardButton answer = QMessageBox::NoButton;
  if (QAbstractButton* byDefault = box->defaultButton())
    answer = box->standardButton(byDefault);
  const QMessageBox::StandardButtons buttons = box->standardButtons();
  for (const QMessageBox::StandardButton fallback :
       {QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel})
    if (answer == QMessageBox::NoButton && (buttons & fallback))
      answer = fallback;
  box->done(answer);
}

Modal::Shown describe(const QDialog& dialog) {
  Modal::Shown shown;
  shown.kind = QString::fromLatin1(dialog.metaObject()->className());
  shown.caption = dialog.windowTitle();
  if (const auto* box = qobject_cast<const QMessageBox*>(&dialog)) {
    shown.text = box->text();
    shown.icon = box->icon();
    shown.buttons = box->standardButtons();
  }
  shown.answer = dialog.result();
  return shown;
}

} // namespace

int Modal::run(QDialog& dialog) {
  Show show = Show::Hidden;
  if (std::function<void(QDialog&)> act = takeAnswer(dialog, show)) {
    if (show == Show::Visible) {
      QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
      dialog.exec();
    } else {
      act(dialog);
    }
  } else if (scriptedMode) {
    closeWithDefault(dialog);
  } else {
    dialog.exec();
  }
  record.append(describe(dialog));
  return dialog.result();
}

void Modal::answerNextBox(QMessageBox::StandardButton button) {
  answerNext<QMessageBox>([button](QMessageBox& box) { box.done(button); });
}

void Modal::queue(const QMetaObject* kind, std::function<void(QDialog&)> act, Show show,
                  bool standing) {
  answers.push_back({kind, std::move(act), show, standing});
}

void Modal::clearAnswers() { answers.clear(); }

void Modal::setScripted(bool on) { scriptedMode = on; }

bool Modal::scripted() { return scriptedMode; }

const QList<Modal::Shown>& Modal::shown() { return record; }

QList<Modal::Shown> Modal::shownBoxes() {
  QList<Shown> boxes;
  for (const Shown& window : record)
    if (window.kind == QLatin1String("QMessageBox"))
      boxes.append(window);
  return boxes;
}

void Modal::clearShown() { record.clear(); }

int Modal::pendingAnswers() {
  return static_cast<int>(
      std::count_if(answers.begin(), answers.end(), [](const Answer& a) { return !a.standing; }));
}
