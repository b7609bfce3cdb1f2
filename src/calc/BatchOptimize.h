#pragma once

#include "OptimizeComposition.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class Material;
class Receipt;

// One receipt's problem with what its mix price is computed from, copied on
// the window's thread: the workers see no document.
struct BatchItem {
  CompositionInput problem;
  std::vector<double> shares; // the receipt's shares now, percent
  double bitumen = 0;
  double price = 0; // the receipt's mix price now
};

// What the receipt would hold after the window's optimisation of it.
struct BatchOutcome {
  CompositionStatus status = CompositionStatus::NoSolution;
  double formFactor = 0;      // the factor of the last corridor tried
  std::vector<double> shares; // percent as setShare stores them; the old ones without a composition
  double price = 0;           // the mix price the receipt would show
  // The solver's fractions: applying writes each ×100 through setShare, as the window does.
  std::vector<double> solved;
  bool fallback = false; // the composition is the fallback method's (CompositionOutcome)
};

struct BatchResult {
  // By item; an item not reached before a cancel keeps a default outcome.
  std::vector<BatchOutcome> outcomes;
  bool cancelled = false;
};

// Called from the workers, possibly from two at once, with how many items are done.
using BatchProgress = std::function<void(std::size_t done)>;

// Whether the window's optimisation would solve the receipt: it has entries, a
// norm, and a value at each of the norm's sieves (missingGradingText).
bool canOptimize(const Receipt& receipt);
// The copy of a receipt that canOptimize accepts.
BatchItem batchItem(const Receipt& receipt);

// Every item solved as the window solves one receipt, on `threads` threads (0:
// one per core). Each outcome depends on its own item only, so the answers are
// the same bits whatever the number of threads. A set cancel flag stops the
// workers at their next item. Every thread it runs on, the caller's included,
// ends it without GLPK memory, so the caller holds no LinearProgramme across it.
BatchResult optimizeBatch(const std::vector<BatchItem>& items, unsigned threads,
                          const BatchProgress& progress = {},
                          const std::atomic<bool>* cancel = nullptr);

// A new price and/or grading for one material; what is not given stays.
struct MaterialChange {
  std::optional<double> price;
  std::optional<Grading> passing; // percent, sieve 0 the finest
};

// The price after a change by percent, as the what-if dialog offers it.
double changedByPercent(double price, double percent);
// The change through the material's own setters, price first, then the sieves
// from the finest: what-if and apply both go this road, so they agree.
void applyChange(Material& material, const MaterialChange& change);
// The price and grading the material would have after applyChange, found on a
// scratch copy: the material itself is not touched.
struct ChangedMaterial {
  double price = 0;
  Grading passing{};
};
ChangedMaterial valuesAfter(const Material& material, const MaterialChange& change);

bool usesMaterial(const Receipt& receipt, const Material& material);
// The copy of a receipt that uses the material, with the material's entries
// holding `values` as compositionInput would read them after the change; its
// price is the one the receipt shows once the change is made, before any
// re-optimisation.
BatchItem whatIfItem(const Receipt& receipt, const Material& material,
                     const ChangedMaterial& values);
