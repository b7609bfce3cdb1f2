#include "Storages.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {
MaterialStorage* materials = nullptr;
NormStorage* norms = nullptr;
ReceiptStorage* receipts = nullptr;
} // namespace

MaterialStorage::MaterialStorage() { materials = this; }
MaterialStorage::~MaterialStorage() {
  if (materials == this)
    materials = nullptr;
}
MaterialStorage* MaterialStorage::instance() { return materials; }

NormStorage::NormStorage() { norms = this; }
NormStorage::~NormStorage() {
  if (norms == this)
    norms = nullptr;
}
NormStorage* NormStorage::instance() { return norms; }

ReceiptStorage::ReceiptStorage(const ReceiptSources& sources) : sources_(sources), batch_(sources) {
  receipts = this;
}
ReceiptStorage::~ReceiptStorage() {
  if (receipts == this)
    receipts = nullptr;
  leaveObserverLists();
}

// Each receipt dying takes itself out of the observer list of every material
// it names, a scan of that list each: with one material in all of them the
// close of a large library was quadratic, seconds at the exit. The receipts
// only the library holds leave every list in one pass first; their
// destructors then find nothing of theirs left to take out.
void ReceiptStorage::leaveObserverLists() {
  std::vector<DocumentObserver*> dying;
  for (const DocRef& ref : entries().refs())
    if (ref->refCount() == 1)
      dying.push_back(static_cast<Receipt*>(ref.get()));
  if (dying.empty())
    return;
  std::sort(dying.begin(), dying.end(), std::less<>());
  const auto leave = [&dying](const Storage* storage) {
    if (storage)
      for (const DocRef& ref : storage->entries().refs())
        ref->removeObservers(dying);
  };
  leave(MaterialStorage::instance());
  leave(NormStorage::instance());
}
ReceiptStorage* ReceiptStorage::instance() { return receipts; }

Document* ReceiptStorage::makeDocument() const { return new Receipt(sources_); }

// The records' lines are read one by one and the receipts set a group at a time.
bool ReceiptStorage::readBody(File& file, Document& document) {
  batch_.readLines(file, static_cast<Receipt&>(document));
  return true;
}

void ReceiptStorage::finishRecords(const DocRef* records, std::size_t count) {
  group_.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    group_[i] = static_cast<Receipt*>(records[i].get());
  batch_.finish(group_.data(), count);
}
