#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "FolderLoad.h"
#include "StandardNorms.h"
#include "Storages.h"
#include "ToolCommands.h"
#include "Utf8Text.h"

#include <filesystem>

namespace {

// The data file installed beside the tool, as the install step puts it.
std::string installedNormsFile() {
  std::error_code error;
  const std::filesystem::path tool = std::filesystem::read_symlink("/proc/self/exe", error);
  return (tool.parent_path() / "standard-norms" / "gost-9128-2013.csv").string();
}

int addAndSave(Libraries& libraries, const std::vector<StandardNorm>& norms, std::string& err) {
  const std::vector<std::string> ids = addStandardNorms(*libraries.norms(), norms);
  // Nothing new leaves every file as it was: a second run changes no byte.
  if (!ids.empty()) {
    const std::vector<LibraryProblem> problems = libraries.save();
    for (const LibraryProblem& problem : problems)
      err += problemText(problem) + "\n";
    if (!problems.empty())
      return NotSaved;
  }
  err += "Добавлено норм из стандартов: " + std::to_string(ids.size()) + "\n";
  return Success;
}

} // namespace

// Makes the folder's libraries where missing, as the program's first start
// does, and with --standard-norms adds the norms of the standards' tables.
int runInit(const CommandLine& line, Libraries& libraries, std::string&, std::string& err) {
  if (namesDatabase(line.folder)) {
    err += "korvell-tool init: DIR is a program folder, not a database\n";
    return Usage;
  }
  StandardNormsRead read;
  if (line.has("--standard-norms")) {
    const std::string file = line.value("--norms-file", installedNormsFile());
    read = readStandardNormsFile(file);
    if (!read.error.empty()) {
      err += "Нормы из стандартов не прочитаны (" + printableText(file) + "): " + read.error +
             ". Ничего не записано.\n";
      return NoNormsFile;
    }
  }
  const int loaded = loadFolder(libraries, line.folder, LoadMode::Edit, err);
  if (loaded == InUse)
    err += "Ничего не записано: библиотеки этой папки открыты запущенной копией программы.\n";
  if (loaded != Success)
    return loaded;
  for (const DataLoss& loss : libraries.dataLosses())
    err += lossText(loss, LoadMode::Edit) + "\n";
  return line.has("--standard-norms") ? addAndSave(libraries, read.norms, err) : Success;
}
