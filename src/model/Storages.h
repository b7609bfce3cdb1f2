#pragma once

#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "ReceiptBatchRead.h"
#include "Storage.h"

// The three libraries are process-wide: each registers itself as the one
// instance of its kind while it exists, so receipts and windows can reach it.
// Tests make and destroy them freely, one of each kind at a time.
template <class Kind>
class TypedStorage : public Storage {
public:
  TypedStorage() : Storage(Kind::Keyword) {}
  Ref<Kind> lookupTyped(const std::string& id) const { return Ref<Kind>(lookup(id)); }

protected:
  Document* makeDocument() const override { return new Kind; }
};

class MaterialStorage : public TypedStorage<Material> {
public:
  static constexpr const char* FileName = "materials.storage";
  MaterialStorage();
  ~MaterialStorage() override;
  static MaterialStorage* instance();
};

class NormStorage : public TypedStorage<Norm> {
public:
  static constexpr const char* FileName = "norms.storage";
  NormStorage();
  ~NormStorage() override;
  static NormStorage* instance();
};

class ReceiptStorage : public TypedStorage<Receipt> {
public:
  static constexpr const char* FileName = "receipts.storage";
  ReceiptStorage();
  ~ReceiptStorage() override;
  static ReceiptStorage* instance();

protected:
  bool readBody(File& file, Document& document) override;
  void finishRecords(const DocRef* records, std::size_t count) override;

private:
  void leaveObserverLists();

  ReceiptBatchRead batch_;
  std::vector<Receipt*> group_;
};
