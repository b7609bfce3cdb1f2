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

ReceiptStorage::ReceiptStorage() { receipts = this; }
ReceiptStorage::~ReceiptStorage() {
  if (receipts == this)
    receipts = nullptr;
}
ReceiptStorage* ReceiptStorage::instance() { return receipts; }

bool ReceiptStorage::readBody(File& file, Document& document) {
  static_cast<Receipt&>(document).readUnresolved(file);
  return true;
}

void ReceiptStorage::finishRecords(const DocRef* records, std::size_t count) {
  std::vector<Receipt*> group(count);
  for (std::size_t i = 0; i < count; ++i)
    group[i] = static_cast<Receipt*>(records[i].get());
  Receipt::resolveReads(group.data(), count);
}
