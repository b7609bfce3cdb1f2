#include "Storages.h"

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
