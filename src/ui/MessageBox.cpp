#include "MessageBox.h"

#include <QWidget>

#include <optional>

namespace {

std::optional<MessageBox::Button> nextAnswer;
bool nonInteractiveMode = false;
QList<MessageBox::Record> records;

MessageBox::Button fallbackAnswer(MessageBox::Buttons buttons, MessageBox::Button defaultButton) {
  if (defaultButton != QMessageBox::NoButton)
    return defaultButton;
  if (buttons & QMessageBox::Ok)
    return QMessageBox::Ok;
  if (buttons & QMessageBox::No)
    return QMessageBox::No;
  if (buttons & QMessageBox::Cancel)
    return QMessageBox::Cancel;
  return QMessageBox::NoButton;
}

} // namespace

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
  Button answer;
  if (nextAnswer) {
    answer = *nextAnswer;
    nextAnswer.reset();
  } else if (nonInteractiveMode) {
    answer = fallbackAnswer(buttons, defaultButton);
  } else {
    QMessageBox box(icon, caption, text, buttons, parent);
    // Texts carry names between angle brackets; "<B 5-20>" must not turn bold.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
      box.setDefaultButton(defaultButton);
    const int pressed = box.exec();
    answer = static_cast<Button>(pressed);
  }
  records.append(Record{icon, caption, text, buttons, answer});
  return answer;
}

void MessageBox::setNextAnswer(Button answer) { nextAnswer = answer; }

void MessageBox::setNonInteractive(bool on) { nonInteractiveMode = on; }

bool MessageBox::nonInteractive() { return nonInteractiveMode; }

const QList<MessageBox::Record>& MessageBox::shownMessages() { return records; }

void MessageBox::clearShownMessages() { records.clear(); }
