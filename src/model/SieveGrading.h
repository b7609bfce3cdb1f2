#pragma once

#include "SieveSet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

// Percent passing on a series of up to MaxSieveCount sieves, finest first:
// the form a grading takes where the series can differ. The eleven-sieve
// Grading stays the form of the default series.
struct SieveGrading {
  std::array<double, MaxSieveCount> values{};
  int count = 0;

  std::span<const double> passing() const {
    return {values.data(), static_cast<std::size_t>(count)};
  }
  double operator[](int sieve) const { return values[static_cast<std::size_t>(sieve)]; }
  const double* begin() const { return values.data(); }
  const double* end() const { return values.data() + count; }
  bool operator==(const SieveGrading& other) const;
  // The same values, as many: a grading on the default series compares with its Grading.
  bool operator==(std::span<const double> other) const {
    return std::equal(passing().begin(), passing().end(), other.begin(), other.end());
  }
};

SieveGrading sieveGrading(std::span<const double> passing);

// A grading measured on one series, brought to the sieves of another.
// At a sieve of a size the measuring series has, the value is the measured
// one. Between two measured sieves it is interpolated linearly in passing
// against the logarithm of the size, from the two nearest. Past the ends
// nothing is extrapolated: above the coarsest measured sieve the passing is
// 100 when that sieve passes 100 %, below the finest it is 0 when that sieve
// passes 0 %; otherwise the sieve has no value (its bit in missing, and the
// end's passing as a stand-in so that the curve stays whole). Every value not
// measured at its own size has its bit in interpolated.
struct CarriedGrading {
  SieveGrading grading;
  std::uint16_t interpolated = 0; // bit s: sieve s was not measured at its size
  std::uint16_t missing = 0;      // bit s: sieve s has no value (a subset of interpolated)

  bool isInterpolated(int sieve) const { return (interpolated >> sieve) & 1U; }
  bool isMissing(int sieve) const { return (missing >> sieve) & 1U; }
  // The finest sieve with no value, or -1.
  int firstMissing() const;
};

// measured holds one value for each sieve of from.
CarriedGrading carryGrading(const SieveSet& from, std::span<const double> measured,
                            const SieveSet& to);

// Why a material measured on from gives no value at the sieve of that size
// (code page 1251): measured only up to its coarsest sieve, which does not
// pass all, or only down to its finest, which passes some.
std::string missingValueText(const std::string& materialName, double size, const SieveSet& from,
                             std::span<const double> measured);
