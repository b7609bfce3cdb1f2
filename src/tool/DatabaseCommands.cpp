#include "DatabaseCommands.h"

#include "ConnectionString.h"
#include "DatabaseError.h"
#include "DatabaseLoad.h"
#include "ImageLoad.h"
#include "ExitCode.h"
#include "File.h"
#include "FolderLoad.h"
#include "Libraries.h"
#include "PgConnection.h"
#include "Schema.h"
#include "Storages.h"
#include "Utf8Text.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const Help =
    "Usage: korvell-tool db init URL\n"
    "       korvell-tool db push DIR URL [--replace]\n"
    "       korvell-tool db pull URL DIR [--replace]\n"
    "URL is a libpq connection string (postgresql://user@host/db or key=value);\n"
    "~/.pgpass, PGSERVICE, sslmode and the other libpq settings apply, and a\n"
    "password is never printed.\n"
    "  init  creates the tables of the libraries (nothing changes where they are)\n"
    "  push  the three libraries of DIR into a database that holds no document,\n"
    "        in one transaction; --replace replaces the documents it holds\n"
    "  pull  the database's libraries into DIR, written the program's way (all\n"
    "        three or none), byte for byte what the program would save; a DIR\n"
    "        holding documents only with --replace\n"
    "Exit: 0 done, 1 a library would lose something (nothing written), 2 the\n"
    "database or the folder cannot be read, 3 the program holds the folder,\n"
    "4 not written, 64 wrong command line.\n";

int fromError(const DatabaseError& error, std::string& err) {
  err += std::string(error.what()) + "\n";
  switch (error.kind) {
  case DatabaseError::Kind::BadConnectionString:
  case DatabaseError::Kind::Refused:
  case DatabaseError::Kind::NoSchema:
  case DatabaseError::Kind::NewerSchema:
    return Unreadable;
  case DatabaseError::Kind::Conflict:
  case DatabaseError::Kind::NamedGone:
    return Conflict;
  case DatabaseError::Kind::ReadOnly:
  case DatabaseError::Kind::NotEmpty:
  case DatabaseError::Kind::Statement:
  case DatabaseError::Kind::InUse:
  case DatabaseError::Kind::Lost:
    break;
  }
  return NotSaved;
}

std::string counts(const Libraries& libraries) {
  return "материалов " + std::to_string(libraries.materials()->count()) + ", ГОСТов " +
         std::to_string(libraries.norms()->count()) + ", рецептов " +
         std::to_string(libraries.receipts()->count());
}

// A loss found in what is to be copied stops the copy: the copy would drop it.
int refuseLosses(const Libraries& libraries, std::string& err) {
  const std::vector<DataLoss> losses = libraries.dataLosses();
  for (const DataLoss& loss : losses)
    err += lossText(loss, LoadMode::Check) + "\n";
  if (losses.empty())
    return Success;
  err += "Ничего не записано: копия потеряла бы то, чего программа не прочитала.\n";
  return WouldLose;
}

int init(const std::string& url, std::string& out, std::string& err) {
  try {
    PgConnection connection(url);
    const bool created = createSchema(connection);
    out +=
        (created ? "Библиотеки Korvell созданы в базе " : "Библиотеки Korvell уже есть в базе ") +
        connection.shown() + " (схема " + std::to_string(SchemaVersion) + ").\n";
  } catch (const DatabaseError& error) {
    return fromError(error, err);
  }
  return Success;
}

int push(const std::string& dir, const std::string& url, bool replace, Libraries& libraries,
         std::string& out, std::string& err) {
  try {
    checkConnectionString(url);
  } catch (const DatabaseError& error) {
    return fromError(error, err);
  }
  if (const int loaded = loadFolder(libraries, folderPath(dir), LoadMode::Check, err);
      loaded != Success)
    return loaded;
  if (const int lost = refuseLosses(libraries, err); lost != Success)
    return lost;
  try {
    LibraryDatabase database(url);
    database.push(libraries, replace);
    out += "В базу " + database.shown() + " записано: " + counts(libraries) + ".\n";
  } catch (const DatabaseError& error) {
    return fromError(error, err);
  }
  return Success;
}

bool holdsDocuments(const Libraries& libraries) {
  return libraries.materials()->count() + libraries.norms()->count() +
             libraries.receipts()->count() >
         0;
}

// Empties each library of the folder and reads the database's records into it,
// through the same reader a load uses.
void replaceDocuments(Libraries& folder, const DatabaseImage& image, const std::string& scratch) {
  Storage* storages[] = {folder.receipts(), folder.materials(), folder.norms()};
  for (Storage* storage : storages) {
    std::vector<std::string> ids;
    for (const auto& [id, ref] : storage->entries())
      ids.push_back(id);
    for (const std::string& id : ids)
      storage->remove(id);
  }
  writeImageFolder(image, scratch);
  const std::pair<Storage*, const char*> kinds[] = {{folder.materials(), MaterialStorage::FileName},
                                                    {folder.norms(), NormStorage::FileName},
                                                    {folder.receipts(), ReceiptStorage::FileName}};
  for (const auto& [storage, name] : kinds) {
    File file;
    file.open(scratch + name, File::Read | File::OpenExisting);
    storage->readAll(file);
  }
}

int pull(const std::string& url, const std::string& dir, bool replace, Libraries& libraries,
         std::string& out, std::string& err) {
  if (!namesDatabase(url)) {
    err += "korvell-tool db pull: " + printableText(url) + " is no connection string\n";
    return Usage;
  }
  if (const int loaded = loadDatabase(libraries, url, err); loaded != Success)
    return loaded;
  if (const int lost = refuseLosses(libraries, err); lost != Success)
    return lost;
  const DatabaseImage image = databaseSession()->image;
  const std::string shown = databaseSession()->database->shown();
  libraries.close();
  const std::string folder = folderPath(dir);
  std::error_code ignored;
  std::filesystem::create_directory(folder, ignored); // a new folder is a pull's usual target
  if (const int loaded = loadFolder(libraries, folder, LoadMode::Edit, err); loaded != Success) {
    if (loaded == InUse)
      err += "Ничего не записано: библиотеки этой папки открыты запущенной копией программы.\n";
    return loaded;
  }
  if (holdsDocuments(libraries) && !replace) {
    err += "Ничего не записано: в папке " + printableText(folder) +
           " уже есть документы; замените их с --replace.\n";
    return NotSaved;
  }
  std::string scratch;
  try {
    scratch = privateFolder();
    replaceDocuments(libraries, image, scratch);
  } catch (const std::exception& error) {
    if (!scratch.empty())
      std::filesystem::remove_all(scratch, ignored);
    err += "Ничего не записано: " + std::string(error.what()) + "\n";
    return NotSaved;
  }
  std::filesystem::remove_all(scratch, ignored);
  // Every library is written: the folder's files become the database's, changed or not.
  const std::vector<LibraryProblem> problems = libraries.save(SaveScope::Everything);
  for (const LibraryProblem& problem : problems)
    err += problemText(problem) + "\n";
  if (!problems.empty())
    return NotSaved;
  out += "Из базы " + shown + " в папку " + printableText(folder) +
         " записано: " + counts(libraries) + ".\n";
  return Success;
}

} // namespace

int runDatabaseCommand(const std::vector<std::string>& args, Libraries& libraries, std::string& out,
                       std::string& err) {
  std::vector<std::string> words;
  bool replace = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      out += Help;
      return Success;
    }
    if (args[i] == "--replace")
      replace = true;
    else if (args[i].rfind("--", 0) == 0) {
      err += "korvell-tool db: unknown option " + printableText(args[i]) + "\n" + Help;
      return Usage;
    } else
      words.push_back(args[i]);
  }
  if (words.size() == 2 && words[0] == "init" && !replace)
    return init(words[1], out, err);
  if (words.size() == 3 && words[0] == "push")
    return push(words[1], words[2], replace, libraries, out, err);
  if (words.size() == 3 && words[0] == "pull")
    return pull(words[1], words[2], replace, libraries, out, err);
  err += Help;
  return Usage;
}
