#include "BatchOptimize.h"

#include "Document.h"
#include "LinearProgramme.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "SieveGrading.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Small enough to keep every core busy to the end, large enough that the
// shared counter is touched rarely.
constexpr std::size_t ChunkSize = 16;

// The fallback solver leaves GLPK's memory with the thread that ran it: each
// worker frees it on its way out, however it leaves.
struct ReleasesSolverMemory {
  ReleasesSolverMemory() = default;
  ReleasesSolverMemory(const ReleasesSolverMemory&) = delete;
  ReleasesSolverMemory& operator=(const ReleasesSolverMemory&) = delete;
  ~ReleasesSolverMemory() { LinearProgramme::releaseThreadMemory(); }
};

// Receipt::recomputePrice over plain values: the same sum in the same order
// and the same division.
double mixPrice(const std::vector<double>& price, const std::vector<double>& shares,
                double bitumen) {
  double sum = 0;
  for (std::size_t k = 0; k < shares.size(); ++k)
    sum += price[k] * shares[k];
  return sum / (bitumen + 100);
}

// The receipt's price after a recompute, which keeps the old one when the
// new one does not differ (a NaN, or -0 against 0).
double recomputed(double before, double computed) {
  return differs(computed, before) ? computed : before;
}

// The window writes each share through setShare, which recomputes the price
// after every change, then recomputes it once more.
BatchOutcome outcomeOf(const BatchItem& item) {
  const CompositionOutcome solved = optimizeComposition(item.problem);
  BatchOutcome outcome;
  outcome.status = solved.status;
  outcome.formFactor = solved.formFactor;
  outcome.shares = item.shares;
  outcome.price = item.price;
  outcome.solved = solved.shares;
  outcome.fallback = solved.fallback;
  if (solved.status == CompositionStatus::NoSolution ||
      solved.status == CompositionStatus::NumericFailure)
    return outcome;
  const std::vector<double>& price = item.problem.price;
  for (std::size_t k = 0; k < outcome.shares.size(); ++k) {
    const double x = solved.shares[k] * 100;
    if (!differs(x, outcome.shares[k]))
      continue;
    outcome.shares[k] = clampTo(x, 0, 100);
    outcome.price = recomputed(outcome.price, mixPrice(price, outcome.shares, item.bitumen));
  }
  outcome.price = recomputed(outcome.price, mixPrice(price, outcome.shares, item.bitumen));
  return outcome;
}

} // namespace

bool canOptimize(const Receipt& receipt) {
  return receipt.entryCount() > 0 && receipt.norm() && missingGradingText(receipt).empty();
}

BatchItem batchItem(const Receipt& receipt) {
  assert(canOptimize(receipt));
  BatchItem item;
  item.problem = compositionInput(receipt);
  item.shares.reserve(receipt.entries().size());
  for (const MaterialEntry& entry : receipt.entries())
    item.shares.push_back(entry.share);
  item.bitumen = receipt.bitumen();
  item.price = receipt.mixPrice();
  return item;
}

BatchResult optimizeBatch(const std::vector<BatchItem>& items, unsigned threads,
                          const BatchProgress& progress, const std::atomic<bool>* cancel) {
  if (threads == 0)
    threads = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t count = items.size();
  threads = static_cast<unsigned>(std::min<std::size_t>(
      threads, std::max<std::size_t>(1, (count + ChunkSize - 1) / ChunkSize)));
  BatchResult result;
  result.outcomes.resize(count);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::atomic<bool> stopped{false};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    const ReleasesSolverMemory release;
    try {
      for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
          stopped = true;
          return;
        }
        const std::size_t first = next.fetch_add(ChunkSize, std::memory_order_relaxed);
        if (first >= count)
          return;
        const std::size_t last = std::min(count, first + ChunkSize);
        for (std::size_t i = first; i < last; ++i)
          result.outcomes[i] = outcomeOf(items[i]);
        const std::size_t finished = done.fetch_add(last - first) + (last - first);
        if (progress)
          progress(finished);
      }
    } catch (...) {
      const std::lock_guard lock(failureLock);
      if (!failure)
        failure = std::current_exception();
      next = count;
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t)
      helpers.emplace_back(work);
    work();
  }
  if (failure)
    std::rethrow_exception(failure);
  result.cancelled = stopped && done < count;
  return result;
}

double changedByPercent(double price, double percent) { return price + price * percent / 100; }

void applyChange(Material& material, const MaterialChange& change) {
  if (change.price)
    material.setPrice(*change.price);
  if (change.passing)
    for (int s = 0; s < SieveCount; ++s)
      material.setPassing(s, (*change.passing)[s]);
}

ChangedMaterial valuesAfter(const Material& material, const MaterialChange& change) {
  // A stored grading never falls, so setting it from the finest sieve up
  // copies it exactly; the scratch material then takes the change as the
  // real one would.
  Material scratch;
  scratch.setPrice(material.pricePerTonne());
  for (int s = 0; s < SieveCount; ++s)
    scratch.setPassing(s, material.passing()[s]);
  assert(scratch.passing() == material.passing());
  applyChange(scratch, change);
  return {scratch.pricePerTonne(), scratch.passing()};
}

bool usesMaterial(const Receipt& receipt, const Material& material) {
  return std::any_of(
      receipt.entries().begin(), receipt.entries().end(),
      [&material](const MaterialEntry& entry) { return entry.material.get() == &material; });
}

BatchItem whatIfItem(const Receipt& receipt, const Material& material,
                     const ChangedMaterial& values) {
  BatchItem item = batchItem(receipt);
  // An unchanged grading keeps the rows the receipt's own problem has: a
  // material measured on another series is carried there from its own sieves,
  // not from its values on the default ones.
  const bool regraded = values.passing != material.passing();
  for (std::size_t k = 0; k < receipt.entries().size(); ++k) {
    if (receipt.entries()[k].material.get() != &material)
      continue;
    item.problem.price[k] = values.price;
    if (!regraded)
      continue;
    // The changed grading is on the default series; a norm on another takes it carried.
    const SieveSet& series = item.problem.series;
    const SieveGrading passing = carryGrading(defaultSieves(), values.passing, series).grading;
    const auto m = static_cast<std::size_t>(series.count());
    for (std::size_t s = 0; s < m; ++s)
      item.problem.passing[k * m + s] = passing.values[s] * 0.01;
  }
  // A new price is announced once and the receipt recomputes its price with
  // its old shares; a grading alone leaves the price as it was.
  if (differs(values.price, material.pricePerTonne()))
    item.price = recomputed(item.price, mixPrice(item.problem.price, item.shares, item.bitumen));
  return item;
}
