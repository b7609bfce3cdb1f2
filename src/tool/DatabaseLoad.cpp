#include "DatabaseLoad.h"

#include "ConnectionString.h"
#include "DatabaseError.h"
#include "ExitCode.h"
#include "FolderLoad.h"
#include "ImageLoad.h"
#include "Libraries.h"
#include "Storages.h"
#include "Utf8Text.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::unique_ptr<DatabaseSession>& current() {
  static std::unique_ptr<DatabaseSession> session;
  return session;
}

} // namespace

namespace {

const char* const FileNames[] = {MaterialStorage::FileName, NormStorage::FileName,
                                 ReceiptStorage::FileName};

// Each library the load read, with its rows as they were read.
struct KindPair {
  const Storage* storage;
  const LibraryRows* rows;
  LibraryKind kind;
};

} // namespace

bool namesDatabase(const std::string& argument) {
  struct stat folder {};
  if (::stat(argument.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
    return false;
  return isConnectionString(argument);
}

DatabaseSession* databaseSession() { return current().get(); }

int loadDatabase(Libraries& libraries, const std::string& connection, std::string& err) {
  current().reset();
  auto session = std::make_unique<DatabaseSession>();
  try {
    session->database = std::make_unique<LibraryDatabase>(connection);
    session->writable = session->database->canWrite();
    session->image = session->database->read();
  } catch (const DatabaseError& error) {
    err += std::string(error.what()) + "\n";
    return Unreadable;
  }
  if (!session->writable)
    err += "База " + session->database->shown() +
           " открыта только для чтения: роли не дано право изменять библиотеки.\n";
  current() = std::move(session);
  DatabaseSession& opened = *current();
  int loaded = Unreadable;
  try {
    loadThroughFolder(opened.image, [&](const std::string& folder) {
      opened.folder = folder; // the messages name the files of this folder by the database
      loaded = loadFolder(libraries, folder, LoadMode::Check, err);
    });
  } catch (const std::exception& error) {
    err += "База " + opened.database->shown() + " не прочитана: " + error.what() + "\n";
  }
  return loaded;
}

int refuseDatabaseWrite(const Libraries& libraries, std::string& err) {
  const DatabaseSession& session = *current();
  if (!session.writable) {
    err +=
        "Ничего не записано: база " + session.database->shown() + " открыта только для чтения.\n";
    return NotSaved;
  }
  if (!libraries.dataLosses().empty()) {
    err += "Ничего не записано: записи базы, прочитанные не полностью, потеряли бы то, "
           "чего программа не прочитала.\n";
    return WouldLose;
  }
  return Success;
}

int saveToDatabase(const Libraries& libraries, std::string& err) {
  DatabaseSession& session = *current();
  std::vector<LibraryDatabase::Change> changes;
  const KindPair kinds[] = {
      {libraries.materials(), &session.image.materials, LibraryKind::Materials},
      {libraries.norms(), &session.image.norms, LibraryKind::Norms},
      {libraries.receipts(), &session.image.receipts, LibraryKind::Receipts}};
  for (const KindPair& kind : kinds) {
    for (const auto& [id, ref] : kind.storage->entries()) {
      if (!ref)
        continue;
      std::string record = recordOf(*kind.storage, *ref.get());
      const LibraryRow* row = kind.rows->find(id);
      if (row && row->record == record)
        continue;
      // A receipt is written only while what it names is there, held against a delete.
      changes.push_back({kind.kind, id, ref->name(), std::move(record), row ? row->revision : 0,
                         namesOf(*ref.get())});
    }
  }
  try {
    session.database->update(changes);
  } catch (const DatabaseError& error) {
    err += std::string(error.what()) + "\n";
    // A material deleted since the read is the database changed since, as a revision is.
    const bool changed = error.kind == DatabaseError::Kind::Conflict ||
                         error.kind == DatabaseError::Kind::NamedGone;
    return changed ? Conflict : NotSaved;
  }
  err += "Записано в базу документов: " + std::to_string(changes.size()) + "\n";
  return Success;
}

std::string shownLibrary(const std::string& path) {
  const DatabaseSession* session = databaseSession();
  if (session && !session->folder.empty() && path.rfind(session->folder, 0) == 0) {
    const std::string file = path.substr(session->folder.size());
    for (int i = 0; i < 3; ++i)
      if (file == FileNames[i])
        return printableText(session->database->shown()) + " (таблица " + tableOf(AllKinds[i]) +
               ")";
  }
  return printableText(path);
}

std::string toolFolder() {
  std::error_code failed;
  const fs::path self = fs::read_symlink("/proc/self/exe", failed);
  return failed ? std::string("./") : self.parent_path().string() + "/";
}
