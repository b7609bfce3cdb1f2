#pragma once

#include "Document.h"
#include "SieveSet.h"

#include <memory>
#include <span>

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

  // Sets the passing at a sieve of the default series. A material measured on
  // another series keeps its grading as measured: the call changes nothing
  // and answers the carried value, so a view of the default series cannot
  // write one series' value into another's sieve.
  double setPassing(int sieve, double x);
  // Sets the passing at a sieve of the material's own series (sieves()), the
  // finer sieves lowered and the coarser raised to keep the curve.
  double setMeasuredPassing(int sieve, double x);
  // Partial residues, position 0 the 40 mm sieve, 11 the pan: of the default
  // series, as passing() (setResidue changes nothing on another series).
  double residue(int position) const;
  double setResidue(int position, double x);
  // The same on the material's own series: position 0 its coarsest sieve,
  // sieves().count() the pan.
  double measuredResidue(int position) const;
  double setMeasuredResidue(int position, double x);
  double setPrice(double x);
  void setMineralPowder(bool flag);
  double setTrueDensity(double x);
  double setBulkDensity(double x);
  double setSpecificActivity(double x);

  double pricePerTonne() const { return pricePerTonne_; }
  // The passing at the default series' sieves. For a material measured on
  // another series it is that grading carried to them (carryGrading, a
  // sieve with no value given its end's passing), for the views that show
  // the default series only; the mix of a receipt carries it itself.
  const Grading& passing() const { return passing_; }
  // The series the grading was measured on: the default unless set.
  const SieveSet& sieves() const;
  // The grading as measured, one value for each sieve of sieves().
  std::span<const double> measuredPassing() const;
  // Moves the material to another series: a sieve of a size both have keeps
  // its value, the others take the grading carried to them (carryGrading).
  // Announced as SievesChanged with the passing.
  void setSieves(const SieveSet& sieves);
  bool isMineralPowder() const { return isMineralPowder_; }
  double trueDensity() const { return trueDensity_; }
  double bulkDensity() const { return bulkDensity_; }
  double specificActivity() const { return specificActivity_; }

private:
  // A receipts load prefetches the price of each material it is about to add.
  friend class ReceiptBatchRead;

  double setProperty(double& field, double x, std::uint32_t flag);
  std::span<double> curve();
  void readOwnSeries(File& file, bool& damaged);
  bool takeAsRead(std::span<const double> values);
  void carryToDefault();

  // A grading on a series other than the default, with the series.
  struct OwnSeries {
    const SieveSet* sieves; // shared by every document on the series (sharedSieves)
    std::array<double, MaxSieveCount> passing{};
  };

  // The flags first: they take the bytes the document's own fields leave at
  // their end, where a field of eight bytes would start past them (a library
  // holds a million materials).
  bool isMineralPowder_ = false;
  bool carryDeferred_ = false; // while a record is read: carried once at its end
  // Then the price: a library's load computes every receipt's price from it,
  // and the grading only when a receipt's mix is first looked at.
  double pricePerTonne_ = 0;
  Grading passing_{};
  double trueDensity_ = 0;
  double bulkDensity_ = 0;
  double specificActivity_ = 0;
  std::unique_ptr<OwnSeries> own_; // only for a material not on the default series
};
