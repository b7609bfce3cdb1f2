#pragma once

#include "DocRef.h"
#include "File.h"
#include "IdIndex.h"
#include "IdOrder.h"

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
  // Just before a rename, the old name still on: a list kept in name order
  // finds the document's place by it instead of scanning for it.
  virtual void nameAboutToChange(const DocRef& /*ref*/) {}
  // Many documents at once, for an import and its undo; each one as above
  // unless an observer takes them together.
  virtual void insertedAll(const std::vector<DocRef>& refs) {
    for (const DocRef& ref : refs)
      inserted(ref);
  }
  virtual void removedAll(const std::vector<DocRef>& refs) {
    for (const DocRef& ref : refs)
      removed(ref);
  }
};

// What a load had to leave behind, and where the untouched copy of the file is.
struct DataLoss {
  std::string path;          // the library file
  std::string backupPath;    // byte-identical copy taken right after loading
  int droppedReferences = 0; // receipt entries or norms naming nothing
  bool unreadTail = false;   // records after the first one that did not begin properly
  bool duplicateId = false;  // reading stopped at the second record of an id
  int damagedRecords = 0;    // read with less than their lines said: cut short, odd numbers
  int droppedRecords = 0;    // left out whole: an id or a name too long to be one
  std::string duplicatedId;  // the id found twice, when duplicateId
};

// How the next save will put the new library in place of the old.
enum class SaveMethod {
  Replace, // written beside the file, then renamed over it
  InPlace, // the file rewritten: its folder takes no new file, or it has other names
};

// How a load treats the folder. A check reads as a load does and reports the
// same losses, but writes nothing at all: no copy of a damaged file, no empty
// file for a missing library (it is simply empty), no removal of an abandoned
// save. Its files are still locked while open, so a folder in use says so.
// A library loaded for a check is never saved.
enum class LoadMode { Edit, Check };

// One library: the documents of one kind keyed by id, backed by one file that
// stays locked from load until the storage is destroyed.
class Storage {
public:
  using Entries = IdOrder;

  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  virtual ~Storage();

  virtual std::string create(const std::string& name);
  virtual DocRef lookup(const std::string& id) const;
  // The documents by id, for a load resolving many references at once.
  const IdIndex& index() const { return index_; }
  virtual void remove(const std::string& id);
  virtual void rename(const std::string& id, const std::string& newName);
  // Puts a new document with this id and name into the library, for a delete
  // undone; the caller gives it back its content through its setters. Throws
  // std::logic_error when the id is empty or taken.
  DocRef restore(const std::string& id, const std::string& name);
  // The same for many documents at once, as an import, its undo and its redo
  // make them: O(k log k + n) for k documents in a library of n, where one at
  // a time costs a shift of the library's order each. The observer hears
  // them together (insertedAll, removedAll). createAll answers the new ids
  // in the order of the names; restoreAll the documents in the order given,
  // and adds none when an id is empty, taken or given twice.
  std::vector<std::string> createAll(const std::vector<std::string>& names);
  std::vector<DocRef> restoreAll(const std::vector<std::pair<std::string, std::string>>& idsAndNames);
  // Ids not in the library are passed over.
  void removeAll(const std::vector<std::string>& ids);
  virtual int count() const { return static_cast<int>(entries_.size()); }
  virtual bool readAll(File& file);
  virtual bool writeAll(File& file) const;

  // Opens and locks the file (created empty when missing), then reads it.
  // Whatever ends a load early, the file on disk is left as it was.
  void load(const std::string& path, LoadMode mode = LoadMode::Edit);
  // The two halves of load: a caller holding several libraries takes every
  // lock before reading any, so two copies started together never split them.
  void open(const std::string& path, LoadMode mode = LoadMode::Edit);
  void read();
  // prepareSave writes the new library beside the file (or, where it is to be
  // rewritten in place, ready in memory); commitSave puts it in the file's
  // place; abandonSave drops it and leaves the file as it is. A caller saving
  // several libraries prepares them all before committing any, so a full disk
  // never leaves one saved and another not. save() is both halves.
  void prepareSave();
  void commitSave();
  void abandonSave();
  void save();
  SaveMethod saveMethod() const { return saveMethod_; }
  // Whether a save would write anything new: a document edited, added, removed
  // or renamed since the load or the last save, or a load that dropped or mended
  // something. A library loaded whole and left alone would be written back as
  // it is, so an exit leaves its file untouched.
  bool needsSave() const { return edited_; }
  StorageObserver* setObserver(StorageObserver* observer);

  const Entries& entries() const { return entries_; }
  const std::string& keyword() const { return keyword_; }
  const std::string& path() const { return path_; }
  // Set when the last load dropped something the file held.
  const std::optional<DataLoss>& dataLoss() const { return dataLoss_; }
  // Whether open() took the file and its lock; a check of a missing library
  // counts as open, with nothing to read.
  bool isOpen() const { return file_.isOpen() || absent_; }
  LoadMode loadMode() const { return mode_; }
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
  enum class Record { Rejected, Accepted, Dropped };
  Record readRecord(File& file, Document& document, std::string& line);
  void putIn(std::vector<DocRef>& records);
  bool restIsBlank(File& file) const;
  void noteLoss(int droppedBefore);
  void chooseSaveMethod();
  void openAbsent(const std::string& path);
  // A document held by the library reports its edits here; one let go no longer does.
  void adopt(Document& document) { document.edited_ = &edited_; }
  static void release(Document& document) { document.edited_ = nullptr; }

  std::string keyword_;
  File file_;
  std::string path_;
  std::string target_; // the file the path names, through any symbolic links
  SaveMethod saveMethod_ = SaveMethod::Replace;
  LoadMode mode_ = LoadMode::Edit;
  bool absent_ = false; // a check found no file: the library is empty
  File replacement_;    // a prepared save's new file, or closed
  std::string replacementPath_;
  std::string inPlace_; // a prepared in-place save's bytes
  bool prepared_ = false;
  StorageObserver* observer_ = nullptr;
  Entries entries_;
  IdIndex index_; // the same documents, for lookup by id
  bool loaded_ = false;
  bool edited_ = false; // see needsSave
  std::optional<DataLoss> dataLoss_;
  int droppedWhileReading_ = 0; // by the records readAll put in
  int damagedWhileReading_ = 0;
  int droppedRecords_ = 0;
  bool tailLost_ = false;
  bool duplicateFound_ = false;
  std::string duplicatedId_;
};
