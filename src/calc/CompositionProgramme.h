#pragma once

#include "LinearProgramme.h"

#include <utility>
#include <vector>

// The arguments of one call of solveComposition, read in place: the corridor
// in lower and upper (m values), passing as n rows of m, prices and share limits.
struct ProgrammeArrays {
  int n = 0, m = 0;
  const double *lower = nullptr, *upper = nullptr, *passing = nullptr;
  const double *price = nullptr, *minShare = nullptr, *maxShare = nullptr;

  double passingAt(int k, int s) const { return passing[k * m + s]; }
};

enum class LimitKind { Sieve, Share };

// One constraint of the solver's programme as the solver makes it from its
// arguments: a sieve row or a share limit. The sum of the shares is apart.
struct ProgrammeLimit {
  LimitKind kind = LimitKind::Sieve;
  int index = 0; // sieve or entry
  bool hasLower = false, hasUpper = false;
  double lower = 0, upper = 0;

  // A sieve whose corridor has no width: its passing is one value.
  bool fixed() const { return hasLower && hasUpper && lower == upper; }
};

// The solver's rows by its own rules: the sieves from the last closed at 0 to
// the first closed at 1, used sieves only unless fixed, share limits that differ
// and lie inside 0..1.
std::vector<ProgrammeLimit> programmeLimits(const ProgrammeArrays& a);
// (entry, coefficient) of the limit's row.
std::vector<std::pair<int, double>> limitCoefficients(const ProgrammeArrays& a,
                                                      const ProgrammeLimit& limit);
// Adds the row of the shares' sum, equal to 1, and returns it.
int addSumRow(LinearProgramme& lp, int entries);

// The solver's programme in GLPK, priced. Share limits are column bounds, unless
// they cross: GLPK takes no such bounds, so they become rows.
struct CostProgramme {
  LinearProgramme lp;
  std::vector<ProgrammeLimit> limits;
  std::vector<int> rowOf;    // limit → its row, or -1 for a column's bounds
  std::vector<int> secondOf; // the upper side's row of a limit split in two, or -1
};
void buildCostProgramme(CostProgramme& programme, const ProgrammeArrays& a);
