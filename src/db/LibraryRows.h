#pragma once

#include "Libraries.h"

#include <cstdint>
#include <string>
#include <vector>

class Document;
class Storage;

// One document as the database holds it: its id as the model spells it (code
// page 1251 bytes), its record exactly as the library file holds it, keyword
// line included, and the revision it was read at.
struct LibraryRow {
  std::string id;
  std::string record;
  std::int64_t revision = 0;
};

// The rows of one kind, in the library file's order (by id, byte for byte).
struct LibraryRows {
  std::vector<LibraryRow> rows;

  void sortById();
  // The library file these records make: the program's own save of the same
  // documents, since it writes each record so, in id order.
  std::string fileImage() const;
  // The row of an id (model bytes), or null.
  const LibraryRow* find(const std::string& id) const;
};

// The three kinds, read at one moment.
struct DatabaseImage {
  LibraryRows materials, norms, receipts;

  const LibraryRows& of(LibraryKind kind) const;
  LibraryRows& of(LibraryKind kind);
};

// The server's table of a kind.
const char* tableOf(LibraryKind kind);
constexpr LibraryKind AllKinds[] = {LibraryKind::Materials, LibraryKind::Norms,
                                    LibraryKind::Receipts};

// The bytes a save of storage writes for document: its keyword line, then its lines.
std::string recordOf(const Storage& storage, const Document& document);

// Writes the three library files of image into folder (ending in a separator),
// created new; for a load in LoadMode::Check of what the database holds.
void writeImageFolder(const DatabaseImage& image, const std::string& folder);
