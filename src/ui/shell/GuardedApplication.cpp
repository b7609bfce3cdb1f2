#include "shell/GuardedApplication.h"

#include "library/LibraryMessages.h"
#include "platform/MessageBox.h"

#include <QThread>

#include <exception>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    showEscaped(errorText(error));
  } catch (...) {
    showEscaped(QStringLiteral("неизвестная ошибка"));
  }
  return false;
}

void GuardedApplication::showEscaped(const QString& what) {
  // One message at a time: a handler that throws again while it is up (a
  // paint, say) would otherwise stack boxes without end.
  static bool showing = false;
  if (showing || QThread::currentThread() != thread()) {
    qCritical("Korvell: %s", qUtf8Printable(what));
    return;
  }
  showing = true;
  MessageBox::error(activeWindow(), QStringLiteral("Ошибка"),
                    QStringLiteral("Действие прервано ошибкой: %1.\nПрограмма продолжает работу; "
                                   "проверьте результат последнего действия.")
                        .arg(what));
  showing = false;
}
