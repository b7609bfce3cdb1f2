#include "LibraryRows.h"

#include "Document.h"
#include "File.h"
#include "Storage.h"
#include "Storages.h"

#include <algorithm>

void LibraryRows::sortById() {
  std::sort(rows.begin(), rows.end(),
            [](const LibraryRow& a, const LibraryRow& b) { return a.id < b.id; });
}

std::string LibraryRows::fileImage() const {
  std::size_t size = 0;
  for (const LibraryRow& row : rows)
    size += row.record.size();
  std::string image;
  image.reserve(size);
  for (const LibraryRow& row : rows)
    image += row.record;
  return image;
}

const LibraryRow* LibraryRows::find(const std::string& id) const {
  const auto found =
      std::lower_bound(rows.begin(), rows.end(), id,
                       [](const LibraryRow& row, const std::string& key) { return row.id < key; });
  return found != rows.end() && found->id == id ? &*found : nullptr;
}

const LibraryRows& DatabaseImage::of(LibraryKind kind) const {
  switch (kind) {
  case LibraryKind::Materials:
    return materials;
  case LibraryKind::Norms:
    return norms;
  case LibraryKind::Receipts:
    break;
  }
  return receipts;
}

LibraryRows& DatabaseImage::of(LibraryKind kind) {
  return const_cast<LibraryRows&>(static_cast<const DatabaseImage&>(*this).of(kind));
}

const char* tableOf(LibraryKind kind) {
  switch (kind) {
  case LibraryKind::Materials:
    return "materials";
  case LibraryKind::Norms:
    return "norms";
  case LibraryKind::Receipts:
    break;
  }
  return "receipts";
}

std::string recordOf(const Storage& storage, const Document& document) {
  std::string bytes;
  File memory;
  memory.collectInto(bytes);
  memory.writeText(storage.keyword());
  memory.writeText("\n");
  document.write(memory);
  memory.flush();
  return bytes;
}

void writeImageFolder(const DatabaseImage& image, const std::string& folder) {
  const char* const names[] = {MaterialStorage::FileName, NormStorage::FileName,
                               ReceiptStorage::FileName};
  int i = 0;
  for (const LibraryKind kind : AllKinds) {
    File file;
    file.open(folder + names[i++], File::Read | File::Write | File::CreateNew);
    file.writeText(image.of(kind).fileImage());
    file.flush();
  }
}
