#pragma once

#include "Document.h"
#include "Sieves.h"

inline constexpr int ResidueCount = SieveCount + 1;

// One mineral material: cumulative passing per sieve (0..100, never
// decreasing), price and physical properties.
class Material : public Document {
public:
  static const std::string Keyword;
  Material();

  const std::string& keyword() const override { return Keyword; }
  void write(File& file) const override;
  bool read(File& file) override;

  double setPassing(int sieve, double x);
  // Partial residues, position 0 the 40 mm sieve, 11 the pan.
  double residue(int position) const;
  double setResidue(int position, double x);
  double setPrice(double x);
  void setMineralPowder(bool flag);
  double setTrueDensity(double x);
  double setBulkDensity(double x);
  double setSpecificActivity(double x);

  double pricePerTonne() const { return pricePerTonne_; }
  const Grading& passing() const { return passing_; }
  bool isMineralPowder() const { return isMineralPowder_; }
  double trueDensity() const { return trueDensity_; }
  double bulkDensity() const { return bulkDensity_; }
  double specificActivity() const { return specificActivity_; }

private:
  // A receipts load prefetches the price of each material it is about to add.
  friend class ReceiptBatchRead;

  double setProperty(double& field, double x, std::uint32_t flag);

  // The price first: a library's load computes every receipt's price from it,
  // and the grading only when a receipt's mix is first looked at.
  double pricePerTonne_ = 0;
  Grading passing_{};
  bool isMineralPowder_ = false;
  double trueDensity_ = 0;
  double bulkDensity_ = 0;
  double specificActivity_ = 0;
};
