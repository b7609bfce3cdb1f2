#include "platform/QtInteraction.h"

#include "platform/MessageBox.h"
#include "platform/NormDepartureText.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QCursor>

void QtInteraction::beginWait() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void QtInteraction::endWait() { QApplication::restoreOverrideCursor(); }

void QtInteraction::showMessage(const std::string& text, const std::string& caption, Icon icon) {
  showBox(icon, toQt(caption), toQt(text));
}

void QtInteraction::showWidened(const std::string& text, const std::string& caption,
                                const WidenedComposition& what) {
  showBox(Exclamation, toQt(caption), widenedText(toQt(text), what));
}

void QtInteraction::showBox(Icon icon, const QString& caption, const QString& text) {
  const QMessageBox::Icon boxIcon = icon == Error         ? QMessageBox::Critical
                                    : icon == Information ? QMessageBox::Information
                                                          : QMessageBox::Warning;
  // The calculation asks while its busy cursor is up; over a box that waits
  // for a click the hourglass would say the program is still at work.
  const bool busy = QApplication::overrideCursor() != nullptr;
  if (busy)
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  MessageBox::show(owner_, boxIcon, caption, text);
  if (busy)
    QApplication::restoreOverrideCursor();
}
