#pragma once

#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "ReceiptBatchRead.h"
#include "ReceiptSources.h"
#include "TypedStorage.h"

// Each library registers itself as the one instance of its kind while it
// exists, for the windows that reach it so; the model never does: receipts get
// their materials and norms from the ReceiptSources they are made with. Tests
// make and destroy libraries freely, one of each kind at a time.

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
  // Every receipt it makes, reads or restores finds its materials and norm in sources.
  explicit ReceiptStorage(const ReceiptSources& sources);
  ~ReceiptStorage() override;
  static ReceiptStorage* instance();

  const ReceiptSources& sources() const { return sources_; }

protected:
  Document* makeDocument() const override;
  bool readBody(File& file, Document& document) override;
  void finishRecords(const DocRef* records, std::size_t count) override;

private:
  void leaveObserverLists();

  ReceiptSources sources_;
  ReceiptBatchRead batch_;
  std::vector<Receipt*> group_;
};
