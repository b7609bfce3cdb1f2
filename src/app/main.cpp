#include "Application.h"
#include "GuardedApplication.h"
#include "TerminationSignals.h"

int main(int argc, char** argv) {
  GuardedApplication qtApplication(argc, argv);
  Application::installTranslations(qtApplication);
  Application application;
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::received, &application,
                   &Application::requestExit);
  application.start();
  return qtApplication.exec();
}
