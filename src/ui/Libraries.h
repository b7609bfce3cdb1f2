#pragma once

#include "DocumentKind.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class MaterialStorage;
class NormStorage;
class ReceiptStorage;
class Storage;
class StorageObserver;

// The three document libraries of one run, from the deferred load at start-up
// to the save at exit. Errors are collected as texts for the caller to show,
// so one library's failure never keeps the others from loading or saving.
class Libraries {
public:
  Libraries();
  ~Libraries();
  Libraries(const Libraries&) = delete;
  Libraries& operator=(const Libraries&) = delete;

  struct Observers {
    StorageObserver* materials;
    StorageObserver* norms;
    StorageObserver* receipts;
  };

  // Creates and loads materials, norms, receipts in that order from folder
  // (the bytes of its path, ending in a separator), each bound to its observer
  // before it reads. All three are locked before any is read; when another
  // copy holds one, none is loaded.
  QStringList load(const std::string& folder, const Observers& observers);
  // What the loads had to drop, one text per library, with the kept copy named.
  QStringList dataLossNotices() const;
  // Writes every loaded library beside its file, then puts them in place in
  // the order materials, norms, receipts; when one cannot be written none is
  // replaced, and the one error names it. The libraries stay open.
  QStringList save();
  // Destroys receipts, materials, norms in that order, saving nothing.
  void close();
  // save(), then close(). Libraries that were never read are left untouched on disk.
  QStringList saveAndClose();
  // Whether the receipts were read: without them no use of a material or a
  // norm is counted.
  bool receiptsLoaded() const;

  bool exists() const { return materials_ != nullptr; }
  // The library of a kind, or none before the load, after the close, for
  // KindNone, and for a library whose file could not be read.
  Storage* storage(DocumentKind kind) const;

private:
  std::vector<Storage*> all() const;

  std::unique_ptr<MaterialStorage> materials_;
  std::unique_ptr<NormStorage> norms_;
  std::unique_ptr<ReceiptStorage> receipts_;
};

// The text of an exception for a message box. System texts come in the
// locale's encoding and paths as the file system spells them, so UTF-8 is
// tried first and code page 1251 taken otherwise.
QString errorText(const std::exception& error);
