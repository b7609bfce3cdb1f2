#include "Application.h"
#include "TerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication qtApplication(argc, argv);
  Application::installTranslations(qtApplication);
  Application application;
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::received, &application,
                   &Application::requestExit);
  application.start();
  return qtApplication.exec();
}
