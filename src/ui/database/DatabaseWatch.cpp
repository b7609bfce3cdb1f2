#include "database/DatabaseWatch.h"

#include "database/DatabaseSync.h"
#include "Document.h"

DatabaseWatch::DatabaseWatch(DatabaseSync& sync, LibraryKind kind, Storage& storage)
    : sync_(sync), kind_(kind), storage_(&storage), next_(storage.setObserver(this)) {
  for (const DocRef& ref : storage.entries().refs())
    ref->addObserver(*this);
}

DatabaseWatch::~DatabaseWatch() { detach(); }

void DatabaseWatch::detach() {
  if (!storage_)
    return;
  for (const DocRef& ref : storage_->entries().refs())
    ref->removeObserver(*this);
  // Only while still the storage's observer: a tree bound since keeps its place.
  StorageObserver* const now = storage_->setObserver(next_);
  if (now != this)
    storage_->setObserver(now);
  storage_ = nullptr;
}

void DatabaseWatch::inserted(const DocRef& ref) {
  if (next_)
    next_->inserted(ref);
  ref->addObserver(*this);
  sync_.edited(kind_, ref->id());
}

void DatabaseWatch::removed(const DocRef& ref) {
  if (next_)
    next_->removed(ref);
  ref->removeObserver(*this);
  sync_.removed(kind_, ref->id());
}

void DatabaseWatch::nameChanged(const DocRef& ref) {
  if (next_)
    next_->nameChanged(ref);
  sync_.edited(kind_, ref->id());
}

void DatabaseWatch::insertedAll(const std::vector<DocRef>& refs) {
  if (next_)
    next_->insertedAll(refs);
  for (const DocRef& ref : refs) {
    ref->addObserver(*this);
    sync_.edited(kind_, ref->id());
  }
}

void DatabaseWatch::removedAll(const std::vector<DocRef>& refs) {
  if (next_)
    next_->removedAll(refs);
  for (const DocRef& ref : refs) {
    ref->removeObserver(*this);
    sync_.removed(kind_, ref->id());
  }
}

void DatabaseWatch::nameChanged(const std::string& id) { sync_.edited(kind_, id); }

void DatabaseWatch::changed(const std::string& id, std::uint32_t, std::int32_t) {
  sync_.edited(kind_, id);
}
