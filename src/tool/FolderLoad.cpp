#include "FolderLoad.h"

#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "Storages.h"
#include "ToolCommands.h"
#include "Utf8Text.h"

#include <algorithm>

namespace {

// The system's words end in a line break; the line is the tool's to end.
std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

} // namespace

// The window's (src/ui/library/LibraryMessages.cpp), so a message reads the same
// in the window and in a terminal.
std::string problemText(const LibraryProblem& problem) {
  // A folder's name may be in any encoding: its bytes go out escaped, never raw.
  const std::string path = shownLibrary(problem.path);
  switch (problem.kind) {
  case LibraryProblem::Kind::InUse:
    return "Библиотека " + path + " открыта другой запущенной копией программы.";
  case LibraryProblem::Kind::NotAFile:
    return "Библиотека " + path + " не является обычным файлом и не прочитана.";
  case LibraryProblem::Kind::Unreadable:
    return "Библиотека " + path + " не прочитана: " + printableText(trimmed(problem.systemText));
  case LibraryProblem::Kind::Unknown:
    return "Неизвестная ошибка при чтении библиотеки " + path + ".";
  case LibraryProblem::Kind::OthersLeft:
    return "Остальные библиотеки этой папки тоже не загружены: "
           "копии программы не делят их между собой.";
  case LibraryProblem::Kind::ReceiptsLeft:
    return "Рецепты не загружены: они ссылаются на материалы и ГОСТы, "
           "которые не удалось прочитать.";
  case LibraryProblem::Kind::NotSaved:
    return "Библиотека " + path + " не сохранена: " + printableText(trimmed(problem.systemText));
  }
  return {};
}

std::string folderPath(const std::string& argument) {
  if (argument.empty())
    return "./";
  return argument.back() == '/' ? argument : argument + "/";
}

int loadFolder(Libraries& libraries, const std::string& folder, LoadMode mode, std::string& err) {
  if (namesDatabase(folder))
    return loadDatabase(libraries, folder, err);
  const std::vector<LibraryProblem> problems = libraries.load(folder, {}, mode);
  for (const LibraryProblem& problem : problems)
    err += problemText(problem) + "\n";
  if (problems.empty())
    return Success;
  const bool inUse = std::any_of(problems.begin(), problems.end(), [](const LibraryProblem& p) {
    return p.kind == LibraryProblem::Kind::InUse;
  });
  return inUse ? InUse : Unreadable;
}

std::string lossText(const DataLoss& loss, LoadMode mode) {
  std::vector<std::string> what;
  if (loss.unreadTail)
    what.push_back("записи после первой неправильной записи не прочитаны");
  if (loss.duplicateId)
    what.push_back("найден повторяющийся идентификатор документа " +
                   printableText(loss.duplicatedId));
  if (loss.droppedReferences > 0)
    what.push_back("ссылок на отсутствующие материалы и ГОСТы удалено: " +
                   std::to_string(loss.droppedReferences));
  if (loss.damagedRecords > 0)
    what.push_back("повреждённых записей прочитано не полностью: " +
                   std::to_string(loss.damagedRecords));
  if (loss.droppedRecords > 0)
    what.push_back("записей со слишком длинным названием пропущено: " +
                   std::to_string(loss.droppedRecords));
  std::string joined;
  for (const std::string& item : what)
    joined += (joined.empty() ? "" : "; ") + item;
  const std::string shown = shownLibrary(loss.path);
  if (shown != printableText(loss.path))
    return "Библиотека " + shown + " прочитана не полностью (" + joined +
           "). Записи в базе оставлены как есть.";
  const std::string copy = mode == LoadMode::Check
                               ? "Исходный файл при загрузке будет сохранён как "
                               : "Исходный файл сохранён как ";
  return "Библиотека " + printableText(loss.path) + " прочитана не полностью (" + joined + "). " +
         copy + printableText(loss.backupPath) + ".";
}

std::string noReceiptText(const std::string& id, const std::string& libraryPath) {
  return "Рецепт " + printableText(id) + " не найден в " + shownLibrary(libraryPath) + ".\n";
}

const Receipt* readOneReceipt(const CommandLine& line, Libraries& libraries, const char* command,
                              std::string& err, int& code) {
  const std::string prefix = std::string("korvell-tool ") + command + ": ";
  const std::string format = line.value("--format", "text");
  code = Usage;
  if (format != "text" && format != "json") {
    err += prefix + "--format is text or json\n";
    return nullptr;
  }
  if (!line.has("--receipt") || line.options.at("--receipt").size() != 1) {
    err += prefix + "name one receipt with --receipt ID\n";
    return nullptr;
  }
  // Only read: nothing may change on disk, not even a copy of a damaged file.
  code = loadFolder(libraries, line.folder, LoadMode::Check, err);
  if (code != Success)
    return nullptr;
  for (const DataLoss& loss : libraries.dataLosses())
    err += lossText(loss, LoadMode::Check) + "\n";
  const std::string id = line.value("--receipt", "");
  const ReceiptStorage& receipts = *libraries.receipts();
  const Receipt* receipt = receipts.lookupTyped(id).get();
  if (!receipt) {
    err += noReceiptText(id, receipts.path());
    code = NoSuchReceipt;
  }
  return receipt;
}
