#include "shell/KorvellApp.h"
#include "shell/GuardedApplication.h"
#include "ProgramVersion.h"
#include "shell/TerminationSignals.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

const char* const Usage =
    "Использование: korvell [--database СТРОКА] [--version] [--help]\n"
    "Корвелл: подбор минеральной части асфальтобетонной смеси наименьшей стоимости.\n"
    "Без параметров открывает окно программы; библиотеки материалов, ГОСТов и рецептов\n"
    "(materials.storage, norms.storage, receipts.storage) читаются из папки программы\n"
    "при запуске и записываются при выходе.\n"
    "  --database СТРОКА  библиотеки из базы PostgreSQL: строка подключения libpq\n"
    "                     (postgresql://сервер/база или host=… dbname=…), пароль — в\n"
    "                     ~/.pgpass; без неё — KORVELL_DATABASE или база, выбранная\n"
    "                     в прошлый раз\n"
    "  --version          версия программы\n"
    "  --help             эта справка\n"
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

// The connection string of --database STRING or --database=STRING; empty without one.
QString databaseArgument(int argc, char** argv) {
  constexpr std::string_view Option = "--database";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == Option && i + 1 < argc)
      return QString::fromLocal8Bit(argv[i + 1]);
    if (argument.substr(0, Option.size() + 1) == "--database=")
      return QString::fromLocal8Bit(argv[i] + Option.size() + 1);
  }
  return {};
}

} // namespace

int main(int argc, char** argv) {
  if (int code = 0; answersWithoutWindow(argc, argv, code))
    return code;
  GuardedApplication qtApplication(argc, argv);
  KorvellApp::installTranslations(qtApplication);
  KorvellApp application;
  application.setDatabase(databaseArgument(argc, argv));
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::received, &application,
                   &KorvellApp::requestExit);
  application.start();
  return qtApplication.exec();
}
