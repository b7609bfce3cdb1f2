#include "Storages.h"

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
