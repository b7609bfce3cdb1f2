#pragma once

#include "CompositionProgramme.h"
#include "OptimizeComposition.h"
#include "SieveGrading.h"
#include "Sieves.h"

#include <optional>
#include <string>
#include <vector>

class Receipt;

// What the analysis of a receipt reads: its composition problem and the words
// and numbers its texts need, copied so the analysis can run on another thread.
struct AnalysisInput {
  bool hasNorm = false;
  CompositionInput problem; // filled only with a norm and entries
  // Why the materials give no grading on the norm's series (missingGradingText), or empty.
  std::string missingGrading;
  std::vector<std::string> ids, names; // code page 1251, one per entry
  double bitumen = 0;                  // percent, for the price per tonne of mix
};

AnalysisInput analysisInput(const Receipt& receipt);

// Why a receipt cannot be made, or what its optimum costs and what holds it.
// Percentages are of the mix (sieves) or of its mineral part (shares), as the
// receipt's cells have them; prices are per tonne of material; savings are per
// tonne of mix as the graph writes the cost. Open ends are nullopt.
// Everything told of an optimum is told of the composition shown, the one the
// optimisation writes, even where another composition costs the same.
struct CompositionAnalysis {
  // NoGrading: a material gives no value at one of the norm's sieves (missingGrading says which).
  enum class Status { Solved, Impossible, NoNorm, Empty, NoGrading };
  using Kind = LimitKind;
  enum class Side { Lower, Upper };

  // One material, however many entries of the receipt name it: it has one price.
  struct MaterialRow {
    std::string id, name;
    std::vector<int> entries; // the receipt's entries of this material, in order
    double share = 0;         // its entries' shares added, as the optimisation would write them
    double price = 0;
    // Within these prices the shown shares stay optimal; both equal to the price
    // when any change of it makes another composition cheaper.
    std::optional<double> priceLow, priceHigh;
    double reducedCost = 0; // how much cheaper a material at its lower limit must be to grow
    // A composition of the same cost has another share of this material: the
    // price is an end of its range.
    bool tied = false;
    bool ranged = false; // the range was found; without it nothing is said of the price
  };
  // A limit as the solver has it: a corridor bound at a sieve, or a share limit.
  struct Limit {
    Kind kind = Kind::Sieve;
    int sieve = -1;    // index into SieveSeries, or -1
    int material = -1; // entry index, or -1
    Side side = Side::Lower;
    double value = 0; // percent
  };
  struct BindingLimit : Limit {
    double saving = 0; // of loosening by one percentage point, re-solved
  };
  struct Violation : Limit {
    double reachable = 0; // what the nearest mix has there
    double missing = 0;   // how far it stays from the limit; 0 for a limit that only blocks
  };

  Status status = Status::Empty;
  double formFactor = 0;     // the receipt's
  double cost = 0;           // per tonne of mix, of the optimum (Solved)
  bool solverFailed = false; // the solver broke down; shares are then the fallback's
  std::vector<MaterialRow> materials;
  std::vector<int> materialOfEntry;  // entry → its row in materials
  std::vector<BindingLimit> limits;  // binding limits with a price (Solved)
  bool limitsPriced = false;         // GLPK re-solved the optimum, so limits is all of them
  std::vector<Violation> violations; // what the nearest mix misses (Impossible)
  std::vector<Violation> blocking;   // limits the nearest mix keeps that stop it going nearer
  SieveSet series;                   // the norm's: what sieve indices name
  std::string missingGrading;        // NoGrading: which material, sieve and why (code page 1251)
  std::optional<Grading> nearestMix; // percent passing (Impossible), default series only
  std::optional<SieveGrading> nearestGrading;   // the same on any series
  std::optional<double> possibleFromFormFactor; // the least factor that works, up to the limit
  std::optional<double> optimizedFormFactor;    // where the optimisation's widening stops
  std::vector<int> wideningSieves;              // the sieves that set possibleFromFormFactor
  // What the optimisation does from the receipt's factor (Impossible): its
  // outcome, and the last factor its widening tries (wideningFactors).
  CompositionStatus optimization = CompositionStatus::NoSolution;
  std::optional<double> lastWideningFactor;
  // When the widening from the receipt's factor finds nothing: a factor the
  // receipt may be given (0.10 to 1.00) from which it finds a composition.
  std::optional<double> reachingFormFactor;

  // The row of the material of an entry.
  const MaterialRow& materialOf(int entry) const;
};

// The analysis of the input: GLPK on the solver's own linear programme, the
// solver once more for the shares it would write. Reads its input only.
CompositionAnalysis analyzeComposition(const AnalysisInput& input);

// The least form factor, from `from` up to the widening's limit, at which a
// composition fits, and the sieves that hold it there; none where none fits.
// The corridor's bounds move linearly with the factor, so GLPK takes the
// factor for one more variable.
struct LeastFormFactor {
  double factor = 0;
  std::vector<int> sieves;
};
std::optional<LeastFormFactor> leastFormFactor(const CompositionInput& input, double from);

// Frees what GLPK keeps for the calling thread: a worker thread calls it after
// its analyses, so no thread ends holding it.
void releaseAnalysisMemory();

// The panel's lines, code page 1251, numbers as the receipt's cells write them.
std::vector<std::string> analysisLines(const CompositionAnalysis& analysis);
// The text of one violation or blocking limit, code page 1251.
std::string violationText(const CompositionAnalysis& analysis,
                          const CompositionAnalysis::Violation& violation, bool blocks);
// The same analysis as JSON (UTF-8), every number in its shortest exact form.
std::string analysisJson(const CompositionAnalysis& analysis);
