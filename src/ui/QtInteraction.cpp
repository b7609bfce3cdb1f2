#include "QtInteraction.h"

#include "MessageBox.h"
#include "QtText.h"

#include <QApplication>
#include <QCursor>

void QtInteraction::beginWait() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void QtInteraction::endWait() { QApplication::restoreOverrideCursor(); }

void QtInteraction::showMessage(const std::string& text, const std::string& caption, Icon icon) {
  const QMessageBox::Icon boxIcon = icon == Error         ? QMessageBox::Critical
                                    : icon == Information ? QMessageBox::Information
                                                          : QMessageBox::Warning;
  MessageBox::show(owner_, boxIcon, toQt(caption), toQt(text));
}
