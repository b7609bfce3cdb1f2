#pragma once

#include "DocRef.h"
#include "File.h"
#include "IdIndex.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Told when a document enters or leaves a library or is renamed.
class StorageObserver {
public:
  virtual ~StorageObserver() = default;
  virtual void inserted(const DocRef& ref) = 0;
  virtual void removed(const DocRef& ref) = 0;
  virtual void nameChanged(const DocRef& ref) = 0;
};

// What a load had to leave behind, and where the untouched copy of the file is.
struct DataLoss {
  std::string path;          // the library file
  std::string backupPath;    // byte-identical copy taken right after loading
  int droppedReferences = 0; // receipt entries or norms naming nothing
  bool unreadTail = false;   // records after the first one that did not begin properly
  bool duplicateId = false;
};

// One library: the documents of one kind keyed by id, backed by one file that
// stays locked from load until the storage is destroyed.
class Storage {
public:
  using Entries = std::map<std::string, DocRef>;

  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  virtual ~Storage();

  virtual std::string create(const std::string& name);
  virtual DocRef lookup(const std::string& id) const;
  // The documents by id, for a load resolving many references at once.
  const IdIndex& index() const { return index_; }
  virtual void remove(const std::string& id);
  virtual void rename(const std::string& id, const std::string& newName);
  virtual int count() const { return static_cast<int>(entries_.size()); }
  virtual bool readAll(File& file);
  virtual bool writeAll(File& file) const;

  void load(const std::string& path);
  void save();
  StorageObserver* setObserver(StorageObserver* observer);

  const Entries& entries() const { return entries_; }
  const std::string& keyword() const { return keyword_; }
  const std::string& path() const { return path_; }
  // Set when the last load dropped something the file held.
  const std::optional<DataLoss>& dataLoss() const { return dataLoss_; }
  // False until the file has been opened and read; such a storage is never saved.
  bool isLoaded() const { return loaded_; }

protected:
  explicit Storage(std::string keyword);
  virtual Document* makeDocument() const = 0;
  // Reads the kind's own lines of a record. A kind whose records name documents
  // of other libraries may leave those for finishRecords, which the load calls
  // with the records in file order, a group at a time, before putting them in.
  virtual bool readBody(File& file, Document& document) { return document.read(file); }
  virtual void finishRecords(const DocRef* /*records*/, std::size_t /*count*/) {}

private:
  bool readRecord(File& file, Document& document, std::string& line);
  void putIn(std::vector<DocRef>& records);
  bool restIsBlank(File& file) const;
  void keepCopyOfFile();

  std::string keyword_;
  File file_;
  std::string path_;
  StorageObserver* observer_ = nullptr;
  Entries entries_;
  IdIndex index_; // the same documents, for lookup by id
  bool loaded_ = false;
  std::optional<DataLoss> dataLoss_;
  int droppedWhileReading_ = 0; // by the records readAll put in
  bool tailLost_ = false;
  bool duplicateFound_ = false;
};
