#pragma once

#include "DocRef.h"
#include "Document.h"
#include "DocumentObserver.h"
#include "MaterialEntry.h"
#include "ReceiptSources.h"
#include "SieveGrading.h"
#include "Sieves.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

inline constexpr int TestValueCount = 5;

// A mix recipe: materials with shares, a norm whose envelope it follows, bitumen, skip volume, form factor, test values, and the derived mix
// grading and price. It observes its norm and materials, and finds them by id
// in the libraries it is made with.
class Receipt : public Document, public DocumentObserver {
public:
  static const std::string Keyword;
  // The lines a record's entries stand between.
  static const std::string BeginMaterials;
  static const std::string EndMaterials;
  // The line after EndMaterials that opens a target grading's line: every
  // record written without a target has a test value there, a number.
  static const std::string TargetLine;
  explicit Receipt(const ReceiptSources& sources = {});
  ~Receipt() override;

  const std::string& keyword() const override { return Keyword; }
  void write(File& file) const override;
  bool read(File& file) override;
  int droppedOnRead() const override { return droppedOnRead_; }

  // Adds the material of that id from the receipt's materials; nothing when none has it.
  MaterialRef addMaterial(const std::string& id);
  void removeMaterial(int i);
  // The norm of that id from the receipt's norms; without one, no norm.
  void setNorm(const std::string& id);
  // Leaves the receipt without a norm and its envelope 0..100, as a new
  // receipt has them; for an undone choice of its first norm.
  void clearNorm();
  double setShare(int i, double x);
  // The first shares.size() shares set as setShare sets them, each announced,
  // with the mix grading and price recomputed once at the end: an undo of 25
  // shares would otherwise recompute and redraw the mix 25 times. The sums run
  // over the same final shares, so they come out the same bits (but for a
  // price that is no number, as with a deferred read).
  void setShares(const std::vector<double>& shares);
  double setMaxShare(int i, double x);
  double setMinShare(int i, double x);
  double setBitumen(double x);
  double setSkipVolume(double x);
  double setFormFactor(double x);
  double setTestValue(int i, double x);
  // The grading the receipt is to come near, percent passing; none for the
  // middle of its norm. Announced as TargetChanged; checked by the caller
  // (gradingRefusal), as a file may hold anything.
  void setTarget(const std::optional<SieveGrading>& target);
  // A target on the default series.
  void setTarget(const Grading& target) { setTarget(std::optional(sieveGrading(target))); }

  void recomputeGrading();
  void recomputePrice();
  // The mix grading. A receipt read from a library has it computed on first
  // look: a load would otherwise fetch every material's grading for it.
  const Grading& mixPassing() const {
    if (gradingPending_)
      computeGrading();
    return mixPassing_;
  }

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

  const NormRef& norm() const { return norm_; }
  // The norm's bounds as last announced; 0..100 without a norm.
  // The norm's envelope while there is a norm; once setNorm has dropped it,
  // the last one it had, until clearNorm or another norm; 0..100 before any.
  const Grading& envelopeUpper() const;
  const Grading& envelopeLower() const;
  double bitumen() const { return bitumen_; }
  double skipVolume() const { return skipVolume_; }
  double mixPrice() const { return mixPrice_; }
  double formFactor() const { return formFactor_; }
  const std::array<double, TestValueCount>& testValues() const { return testValues_; }
  const ReceiptSources& sources() const { return sources_; }
  const std::optional<SieveGrading>& target() const;

private:
  ReceiptSources sources_;
  NormRef norm_;
  // The envelope is read from the norm: a copy in each receipt cost 176 bytes
  // and a copy at every load. Only a norm setNorm drops leaves one here.
  struct KeptEnvelope {
    Grading upper;
    Grading lower;
  };
  std::unique_ptr<const KeptEnvelope> keptEnvelope_;
  double bitumen_ = 3.5;
  double skipVolume_ = 2000;
  double mixPrice_ = 0;
  double formFactor_ = 0.8;
  std::array<double, TestValueCount> testValues_{};
  // Out of line: few receipts have a target, and in place it would cost every
  // receipt of a library 144 bytes.
  std::unique_ptr<const std::optional<SieveGrading>> target_;

  // A library's load sets each record through the setters and, for the norm
  // and materials it has looked up itself, through the members below.
  friend class ReceiptBatchRead;

  bool validEntry(int i) const { return i >= 0 && i < entryCount(); }
  void addEntry(const MaterialRef& material);
  void replaceNorm(const NormRef& found);
  // Stores x clamped and announces flag when x differs from field; says whether it did.
  bool setClamped(double& field, double x, double low, double high, std::uint32_t flag);
  // Around the setters' calls of a read, with room made for the entries it
  // lists: closeRead(true) computes what openRead held back, closeRead(false)
  // after an exception only stops holding back.
  void openRead(std::size_t entryCount);
  void closeRead(bool completed);
  void noteDropped() { ++droppedOnRead_; }
  void computeGrading() const;

  std::vector<MaterialEntry> entries_;
  mutable Grading mixPassing_{};
  // Beside the flags below, where it fills what would be padding.
  int droppedOnRead_ = 0;
  // Set by a read nobody observed; every later change of the grading
  // recomputes it at once and announces it, as without this.
  mutable bool gradingPending_ = false;
  // Set while read() fills a receipt nobody observes: each entry and share it
  // sets would recompute the whole grading and price, and only the last of
  // them is seen. Computed once at the end, they come out the same, as each
  // sum runs over the same values in the same order (a price that is no
  // number, from prices near the largest double, is the one exception: the
  // calls one by one would have kept the last price that was a number).
  bool recomputeDeferred_ = false;
};
