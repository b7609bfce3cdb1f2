#pragma once

#include "Storage.h"

#include <memory>
#include <string>
#include <vector>

class MaterialStorage;
class NormStorage;
class ReceiptStorage;
class StorageObserver;

// Which libraries a save writes: those whose files no longer say what they
// hold (Storage::needsSave), or every one loaded, so the writer's bytes can be
// compared with the reader's.
enum class SaveScope { Changed, Everything };

// Which of the three libraries a problem concerns.
enum class LibraryKind { Materials, Norms, Receipts };

// Something a load or a save could not do, as data: the window words it in
// Russian, a command-line tool in its own way.
struct LibraryProblem {
  enum class Kind {
    InUse,        // another running copy holds the file's lock
    NotAFile,     // the path names a pipe, a folder or a device
    Unreadable,   // the system or the reader refused; systemText says why
    Unknown,      // ended by something that is not an exception of ours
    OthersLeft,   // not opened because another library of the folder is in use
    ReceiptsLeft, // receipts not read because materials or norms were not
    NotSaved,     // a save could not be written or put in place
  };
  Kind kind;
  LibraryKind library;
  std::string path;       // the file's path as the file system spells it
  std::string systemText; // what() of the error, for Unreadable and NotSaved
};

// The three document libraries of one run and the rules that bind them: the
// load order, what is not read when another library failed, the save order.
// Problems are collected, never thrown, so one library's failure never keeps
// the others from loading or saving.
class Libraries {
public:
  Libraries();
  ~Libraries();
  Libraries(const Libraries&) = delete;
  Libraries& operator=(const Libraries&) = delete;
  // Takes the libraries another one loaded (on a worker, say), closing its
  // own first; the other is left with none.
  Libraries& operator=(Libraries&& other) noexcept;

  struct Observers {
    StorageObserver* materials;
    StorageObserver* norms;
    StorageObserver* receipts;
  };

  // Creates and loads materials, norms, receipts in that order from folder
  // (the bytes of its path, ending in a separator), each bound to its observer
  // before it reads. All three are locked before any is read; when another
  // copy holds one, none is loaded. Receipts are not read unless materials and
  // norms were: read against missing ones they would lose their entries.
  // A check (LoadMode::Check) reports the same problems and losses and writes
  // nothing; its libraries are never saved.
  std::vector<LibraryProblem> load(const std::string& folder, const Observers& observers = {},
                                   LoadMode mode = LoadMode::Edit);
  // The two halves of load: open creates the three libraries and takes every
  // lock, reading nothing; read reads those opened, each bound to its observer
  // first. Whatever open found (a copy holding the folder) read still honours:
  // when open answered InUse there is nothing to read.
  std::vector<LibraryProblem> open(const std::string& folder, LoadMode mode = LoadMode::Edit);
  std::vector<LibraryProblem> read(const Observers& observers = {});
  // What the loads had to drop, one per library that dropped something.
  std::vector<DataLoss> dataLosses() const;
  // Writes every loaded library in scope beside its file, then puts them in
  // place in the order materials, norms, receipts; when one cannot be written
  // none is replaced, and the one problem names it. The libraries stay open.
  // A library loaded whole and not changed since is left alone: its file
  // already holds what a save would write, and a million documents took seconds.
  std::vector<LibraryProblem> save(SaveScope scope = SaveScope::Changed);
  // Destroys receipts, materials, norms in that order, saving nothing.
  void close();
  // save(), then close(). Libraries that were never read are left untouched on disk.
  std::vector<LibraryProblem> saveAndClose(SaveScope scope = SaveScope::Changed);

  bool exists() const { return materials_ != nullptr; }
  // Each library once read; none before the load, after the close, or for a
  // library whose file could not be read.
  MaterialStorage* materials() const;
  NormStorage* norms() const;
  ReceiptStorage* receipts() const;
  // Whether the receipts were read: without them no use of a material or a
  // norm is counted.
  bool receiptsLoaded() const { return receipts() != nullptr; }

private:
  std::vector<Storage*> all() const;

  std::unique_ptr<MaterialStorage> materials_;
  std::unique_ptr<NormStorage> norms_;
  std::unique_ptr<ReceiptStorage> receipts_;
  std::string receiptsPath_; // for the problem of receipts left unread
  bool unread_ = false;      // open took every lock, and read has not run since
};
