#pragma once

#include <utility>

// The envelope [lo, hi] of one sieve narrowed (f < 1) or widened (f > 1)
// about its middle; bounds on an edge (0 and edge) never move.
// edge is 100 for percentages, 1 for fractions.
std::pair<double, double> corridor(double f, double lo, double hi, double edge = 100.0);
