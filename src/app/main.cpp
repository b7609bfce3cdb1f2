#include "shell/KorvellApp.h"
#include "shell/GuardedApplication.h"
#include "ProgramVersion.h"
#include "shell/TerminationSignals.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const Usage =
    "Использование: korvell [--version] [--help]\n"
    "Корвелл: подбор минеральной части асфальтобетонной смеси наименьшей стоимости.\n"
    "Без параметров открывает окно программы; библиотеки материалов, ГОСТов и рецептов\n"
    "(materials.storage, norms.storage, receipts.storage) читаются из папки программы\n"
    "при запуске и записываются при выходе.\n"
    "  --version  версия программы\n"
    "  --help     эта справка\n"
    "Работа с библиотеками без окна: korvell-tool --help.\n";

// Answered before Qt starts, so that neither needs a display.
bool answersWithoutWindow(int argc, char** argv, int& code) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("korvell %s (сборка %d)\n", ProgramVersion, ProgramBuild);
      code = 0;
      return true;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(Usage, stdout);
      code = 0;
      return true;
    }
  }
  return false;
}

} // namespace

int main(int argc, char** argv) {
  if (int code = 0; answersWithoutWindow(argc, argv, code))
    return code;
  GuardedApplication qtApplication(argc, argv);
  KorvellApp::installTranslations(qtApplication);
  KorvellApp application;
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::received, &application,
                   &KorvellApp::requestExit);
  application.start();
  return qtApplication.exec();
}
