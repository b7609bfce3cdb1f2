#pragma once

#include "DocumentObserver.h"
#include "Libraries.h"
#include "Storage.h"

class DatabaseSync;

// What the sync hears of one library: it stands in as the storage's observer
// (passing everything on to the tree that was there) and observes each of
// its documents, so every setter, rename, insert and removal reaches it.
class DatabaseWatch : public StorageObserver, public DocumentObserver {
public:
  DatabaseWatch(DatabaseSync& sync, LibraryKind kind, Storage& storage);
  ~DatabaseWatch() override;
  DatabaseWatch(const DatabaseWatch&) = delete;
  DatabaseWatch& operator=(const DatabaseWatch&) = delete;

  // Stops observing the storage and its documents; the tree hears it again.
  void detach();

  void inserted(const DocRef& ref) override;
  void removed(const DocRef& ref) override;
  void nameChanged(const DocRef& ref) override;
  void insertedAll(const std::vector<DocRef>& refs) override;
  void removedAll(const std::vector<DocRef>& refs) override;
  void nameChanged(const std::string& id) override;
  void changed(const std::string& id, std::uint32_t flags, std::int32_t index) override;

private:
  DatabaseSync& sync_;
  LibraryKind kind_;
  Storage* storage_;
  StorageObserver* next_;
};
