#pragma once

#include "Sieves.h"

#include <optional>
#include <span>

// The geometry of the 0.45-power grading chart: sieve size raised to 0.45
// along the horizontal axis, and the maximum density line, the grading
// 100·(d/D)^0.45 that runs straight on this chart from the origin to 100 %
// at the nominal maximum size D.
namespace PowerChart {

inline constexpr double Exponent = 0.45;

// Where size lies on the axis from 0 (size 0) to 1 (the coarsest sieve of the series).
double axisFraction(double size);
// The same on a series whose coarsest sieve is coarsest mm.
double axisFraction(double size, double coarsest);

// The nominal maximum size of a grading, as the Superpave definition has it:
// one sieve larger than the first sieve, from the coarse end, to retain more
// than 10 % (cumulative, so passing below 90 %). None when no sieve retains
// that much or the coarsest already does, so that the size lies beyond the series.
std::optional<int> nominalMaximumSieve(const Grading& passing);
// The same on any series: passing holds one value for each of its sieves, finest first.
std::optional<int> nominalMaximumSieve(std::span<const double> passing);

// The maximum density line's passing at size for a nominal maximum size
// nominal, 100 at and above it.
double maximumDensityPassing(double size, double nominal);

} // namespace PowerChart
