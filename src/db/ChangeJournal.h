#pragma once

#include "LibraryDatabase.h"

#include <string>
#include <vector>

// The edits a running copy could not yet send to its database, kept in a file
// of the user's so that nothing typed is lost while the server is gone, nor
// when the program ends before it is back. Each is appended and flushed to
// disk as it is made; once all are sent the file is emptied.
class ChangeJournal {
public:
  struct Entry {
    enum class Op { Update, Remove };
    Op op = Op::Update;
    LibraryDatabase::Change change; // for a remove: kind, id, name and revision
  };

  explicit ChangeJournal(std::string path) : path_(std::move(path)) {}

  // Throws std::runtime_error when the file cannot be written.
  void append(const Entry& entry);
  // The journal becomes entries, whole or not at all: written beside it
  // (tempPath), flushed to disk, then renamed over it, so a crash in the
  // middle leaves the old journal. None removes it. Throws as append.
  void rewrite(const std::vector<Entry>& entries);
  // Every entry in the order appended; none for a missing file. A tail cut by
  // a crash mid-append is left out.
  std::vector<Entry> read() const;
  void clear();
  const std::string& path() const { return path_; }
  std::string tempPath() const { return path_ + ".new"; }

private:
  std::string path_;
};
