#pragma once

#include "DocRef.h"
#include "Document.h"
#include "DocumentObserver.h"
#include "MaterialEntry.h"
#include "Sieves.h"

#include <array>
#include <vector>

inline constexpr int TestValueCount = 5;

// A mix recipe: materials with shares, a norm whose envelope it copies and
// follows, bitumen, skip volume, form factor, test values, and the derived mix
// grading and price. It observes its norm and materials.
class Receipt : public Document, public DocumentObserver {
public:
  static const std::string Keyword;
  Receipt();
  ~Receipt() override;

  const std::string& keyword() const override { return Keyword; }
  void write(File& file) const override;
  bool read(File& file) override;
  int droppedOnRead() const override { return droppedOnRead_; }

  MaterialRef addMaterial(const std::string& id);
  void removeMaterial(int i);
  void setNorm(const std::string& id);
  double setShare(int i, double x);
  double setMaxShare(int i, double x);
  double setMinShare(int i, double x);
  double setBitumen(double x);
  double setSkipVolume(double x);
  double setFormFactor(double x);
  double setTestValue(int i, double x);

  void recomputeGrading();
  void recomputePrice();

  int entryCount() const { return static_cast<int>(entries_.size()); }
  const std::vector<MaterialEntry>& entries() const { return entries_; }
  MaterialRef materialAt(int i) const;
  std::string materialNameAt(int i) const;
  double shareAt(int i) const;
  double maxShareAt(int i) const;
  double minShareAt(int i) const;
  MaterialRef findMaterial(const std::string& id) const;

  void nameChanged(const std::string& id) override;
  void changed(const std::string& id, std::uint32_t flags, std::int32_t index) override;

  NormRef norm;
  Grading mixPassing{};
  Grading envelopeUpper{};
  Grading envelopeLower{};
  double bitumen = 3.5;
  double skipVolume = 2000;
  double mixPrice = 0;
  double formFactor = 0.8;
  std::array<double, TestValueCount> testValues{};

private:
  bool validEntry(int i) const { return i >= 0 && i < entryCount(); }
  void addEntry(const MaterialRef& material);
  void replaceNorm(const NormRef& found);
  // Stores x clamped and announces flag when x differs from field; says whether it did.
  bool setClamped(double& field, double x, double low, double high, std::uint32_t flag);

  std::vector<MaterialEntry> entries_;
  int droppedOnRead_ = 0;
  // Set while read() fills a receipt nobody observes: each entry and share it
  // sets would recompute the whole grading, and only the last one is seen.
  bool gradingDeferred_ = false;
};
