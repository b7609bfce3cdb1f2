#pragma once

#include <QApplication>

// Qt's application object for the program. An exception that escapes an
// event handler (a slot, a timer, a paint) on the window's thread is shown in
// one message and the program goes on: ending it would lose every edit made
// since the start, as the libraries are written at the exit.
class GuardedApplication : public QApplication {
  Q_OBJECT

public:
  GuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

private:
  void showEscaped(const QString& what);
};
