#pragma once

#include "Sieves.h"

#include <vector>

class Receipt;

// A sieve where a mix leaves its norm's envelope, in percent passing.
struct SieveDeparture {
  int sieve = 0;
  double passing = 0;
  double lower = 0; // the smaller of the norm's two bounds at the sieve
  double upper = 0; // the larger
};

// The sieves, finest first, where mix lies below the smaller or above the
// larger of the two bounds by more than the sums' rounding: a mix the solver
// put on a bound is inside. The bounds may come in either order.
std::vector<SieveDeparture> normDepartures(const Grading& mix, const Grading& lower,
                                           const Grading& upper);

// A receipt's mix against its norm's envelope; none without a norm.
std::vector<SieveDeparture> normDepartures(const Receipt& receipt);

// The mix the receipt's entries would give with shares (fractions, entry
// order) in place of their own: the same sum, in the same order, as the
// receipt makes once they are set, so both come out the same bits.
Grading mixPassingWith(const Receipt& receipt, const std::vector<double>& shares);
