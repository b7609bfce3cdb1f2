#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "FolderLoad.h"
#include "Storages.h"
#include "ToolCommands.h"
#include "Utf8Text.h"

int runCheck(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err) {
  const int loaded = loadFolder(libraries, line.folder, LoadMode::Check, err);
  if (loaded != Success)
    return loaded;
  const Storage* storages[] = {libraries.materials(), libraries.norms(), libraries.receipts()};
  for (const Storage* storage : storages)
    out +=
        shownLibrary(storage->path()) + ": документов " + std::to_string(storage->count()) + "\n";
  const std::vector<DataLoss> losses = libraries.dataLosses();
  for (const DataLoss& loss : losses)
    out += lossText(loss, LoadMode::Check) + "\n";
  if (losses.empty())
    out += "Загрузка ничего не потеряет.\n";
  return losses.empty() ? Success : WouldLose;
}
