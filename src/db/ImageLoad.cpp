#include "ImageLoad.h"

#include "DatabaseError.h"
#include "File.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

void removeFolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// Removes the folder however the reading ends.
struct FolderGone {
  std::string folder;
  ~FolderGone() { removeFolder(folder); }
};

template <class Kind, class... Made>
DocumentState readInto(File& file, Made&&... made) {
  Kind document(std::forward<Made>(made)...);
  document.read(file);
  return captureState(document);
}

} // namespace

std::string privateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvell-db-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw DatabaseError(DatabaseError::Kind::Statement,
                        "Не удалось создать временную папку для чтения базы.");
  return pattern + "/";
}

void loadThroughFolder(const DatabaseImage& image,
                       const std::function<void(const std::string& folder)>& load) {
  const FolderGone folder{privateFolder()};
  writeImageFolder(image, folder.folder);
  // The libraries keep their files open; their names are not needed after.
  load(folder.folder);
}

DocumentState stateOfRecord(LibraryKind kind, const std::string& record,
                            const ReceiptSources& sources, std::string& name) {
  // The kinds' readers read files; one record is a file of one.
  const FolderGone folder{privateFolder()};
  const std::string path = folder.folder + "record";
  File file;
  file.open(path, File::Read | File::Write | File::CreateNew);
  file.writeText(record);
  file.flush();
  file.seek(0, File::Begin);
  std::string line;
  for (int header = 0; header < 3; ++header) { // keyword, id, name
    line.clear();
    file.readLine(line);
  }
  name = line;
  switch (kind) {
  case LibraryKind::Materials:
    return readInto<Material>(file);
  case LibraryKind::Norms:
    return readInto<Norm>(file);
  case LibraryKind::Receipts:
    break;
  }
  return readInto<Receipt>(file, sources);
}

std::vector<std::string> namesOf(const Document& document) {
  std::vector<std::string> names;
  const DocumentState state = captureState(document);
  if (const auto* receipt = std::get_if<ReceiptState>(&state)) {
    if (!receipt->normId.empty())
      names.push_back(receipt->normId);
    for (const EntryState& entry : receipt->entries)
      names.push_back(entry.materialId);
  }
  return names;
}
