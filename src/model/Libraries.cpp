#include "Libraries.h"

#include "File.h"
#include "Storages.h"
#include "win32_error.h"

#include <cerrno>
#include <utility>

namespace {

// The problem the exception being handled stands for.
LibraryProblem currentFailure(LibraryKind library, const std::string& path) {
  try {
    throw;
  } catch (const win32::win32_error& error) {
    if (error.code() == EWOULDBLOCK)
      return {LibraryProblem::Kind::InUse, library, path, {}};
    if (error.code() == File::NotRegularFile)
      return {LibraryProblem::Kind::NotAFile, library, path, {}};
    return {LibraryProblem::Kind::Unreadable, library, path, error.what()};
  } catch (const std::exception& error) {
    return {LibraryProblem::Kind::Unreadable, library, path, error.what()};
  } catch (...) {
    return {LibraryProblem::Kind::Unknown, library, path, {}};
  }
}

} // namespace

Libraries::Libraries() = default;

Libraries::~Libraries() { close(); }

std::vector<Storage*> Libraries::all() const {
  return {materials_.get(), norms_.get(), receipts_.get()};
}

Libraries& Libraries::operator=(Libraries&& other) noexcept {
  if (this == &other)
    return *this;
  close();
  // The receipts keep pointing at the materials and norms they were made
  // with: those move along as the same objects.
  materials_ = std::move(other.materials_);
  norms_ = std::move(other.norms_);
  receipts_ = std::move(other.receipts_);
  receiptsPath_ = std::move(other.receiptsPath_);
  unread_ = std::exchange(other.unread_, false);
  return *this;
}

std::vector<LibraryProblem> Libraries::load(const std::string& folder, const Observers& observers,
                                            LoadMode mode) {
  std::vector<LibraryProblem> problems = open(folder, mode);
  std::vector<LibraryProblem> more = read(observers);
  problems.insert(problems.end(), more.begin(), more.end());
  return problems;
}

namespace {

struct LibraryFile {
  Storage* storage;
  LibraryKind kind;
  const char* fileName;
};

} // namespace

std::vector<LibraryProblem> Libraries::open(const std::string& folder, LoadMode mode) {
  const auto makeEmpty = [this] {
    close();
    materials_ = std::make_unique<MaterialStorage>();
    norms_ = std::make_unique<NormStorage>();
    receipts_ = std::make_unique<ReceiptStorage>(ReceiptSources{materials_.get(), norms_.get()});
  };
  makeEmpty();
  receiptsPath_ = folder + ReceiptStorage::FileName;
  const LibraryFile libraries[] = {
      {materials_.get(), LibraryKind::Materials, MaterialStorage::FileName},
      {norms_.get(), LibraryKind::Norms, NormStorage::FileName},
      {receipts_.get(), LibraryKind::Receipts, ReceiptStorage::FileName}};
  std::vector<LibraryProblem> problems;
  // Every lock is taken before anything is read, always in this order: of two
  // copies started together one gets all three libraries and the other none.
  for (const auto& library : libraries) {
    const std::string path = folder + library.fileName;
    try {
      library.storage->open(path, mode);
    } catch (...) {
      problems.push_back(currentFailure(library.kind, path));
      if (problems.back().kind != LibraryProblem::Kind::InUse)
        continue;
      // The files taken so far were only opened, never read or written.
      makeEmpty();
      problems.push_back({LibraryProblem::Kind::OthersLeft, library.kind, folder, {}});
      problems.push_back({LibraryProblem::Kind::ReceiptsLeft, LibraryKind::Receipts,
                          receiptsPath_, {}});
      return problems;
    }
  }
  unread_ = true;
  return problems;
}

std::vector<LibraryProblem> Libraries::read(const Observers& observers) {
  if (!std::exchange(unread_, false))
    return {};
  const struct {
    Storage* storage;
    StorageObserver* observer;
    LibraryKind kind;
  } libraries[] = {{materials_.get(), observers.materials, LibraryKind::Materials},
                   {norms_.get(), observers.norms, LibraryKind::Norms},
                   {receipts_.get(), observers.receipts, LibraryKind::Receipts}};
  std::vector<LibraryProblem> problems;
  for (const auto& library : libraries) {
    Storage& storage = *library.storage;
    if (&storage == receipts_.get() && !(materials_->isLoaded() && norms_->isLoaded())) {
      problems.push_back(
          {LibraryProblem::Kind::ReceiptsLeft, LibraryKind::Receipts, receiptsPath_, {}});
      return problems;
    }
    if (!storage.isOpen())
      continue; // its open failed, and said so
    storage.setObserver(library.observer);
    try {
      storage.read();
    } catch (...) {
      if (!storage.isLoaded())
        storage.setObserver(nullptr);
      problems.push_back(currentFailure(library.kind, storage.path()));
    }
  }
  return problems;
}

std::vector<DataLoss> Libraries::dataLosses() const {
  std::vector<DataLoss> losses;
  for (const Storage* storage : all())
    if (storage && storage->dataLoss())
      losses.push_back(*storage->dataLoss());
  return losses;
}

std::vector<LibraryProblem> Libraries::save(SaveScope scope) {
  if (!exists())
    return {};
  const LibraryKind kinds[] = {LibraryKind::Materials, LibraryKind::Norms, LibraryKind::Receipts};
  const std::vector<Storage*> storages = all();
  // All three are written before any is put in place, so a full disk never
  // leaves receipts on disk that name materials the disk does not have.
  for (std::size_t i = 0; i < storages.size(); ++i) {
    if (scope == SaveScope::Changed && !storages[i]->needsSave())
      continue; // commitSave leaves a library it did not prepare as it is
    try {
      storages[i]->prepareSave();
    } catch (const std::exception& error) {
      for (Storage* prepared : storages)
        prepared->abandonSave();
      return {{LibraryProblem::Kind::NotSaved, kinds[i], storages[i]->path(), error.what()}};
    }
  }
  std::vector<LibraryProblem> problems;
  for (std::size_t i = 0; i < storages.size(); ++i) {
    try {
      storages[i]->commitSave();
    } catch (const std::exception& error) {
      problems.push_back(
          {LibraryProblem::Kind::NotSaved, kinds[i], storages[i]->path(), error.what()});
    }
  }
  return problems;
}

void Libraries::close() {
  unread_ = false;
  // Released in the exit order: receipts first, as they hold materials and norms.
  receipts_.reset();
  materials_.reset();
  norms_.reset();
}

std::vector<LibraryProblem> Libraries::saveAndClose(SaveScope scope) {
  std::vector<LibraryProblem> problems = save(scope);
  close();
  return problems;
}

MaterialStorage* Libraries::materials() const {
  return materials_ && materials_->isLoaded() ? materials_.get() : nullptr;
}

NormStorage* Libraries::norms() const {
  return norms_ && norms_->isLoaded() ? norms_.get() : nullptr;
}

ReceiptStorage* Libraries::receipts() const {
  return receipts_ && receipts_->isLoaded() ? receipts_.get() : nullptr;
}
