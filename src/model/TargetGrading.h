#pragma once

#include "SieveGrading.h"
#include "Sieves.h"

#include <span>

#include <optional>
#include <string>
#include <vector>

// A target grading a receipt may be brought near: percent passing at each
// sieve, as a lab types or pastes its job-mix formula.

// Why typed values are no grading, and at which sieve (index into SieveSeries).
struct GradingRefusal {
  enum class Reason { OutOfRange, Falls, Missing, TooMany };
  Reason reason = Reason::OutOfRange;
  int sieve = 0;
};

// Values from the finest sieve up: each within 0..100, none below the finer
// sieve's, one for every sieve. The first fault found, finest sieve first.
std::optional<GradingRefusal> gradingRefusal(const std::vector<double>& values);

// The refusal in Russian, naming the sieve (code page 1251).
std::string refusalText(const GradingRefusal& refusal);
// The same on any series: one value for each of its sieves, the sieve an index into it.
std::optional<GradingRefusal> gradingRefusal(const std::vector<double>& values,
                                             const SieveSet& sieves);
std::string refusalText(const GradingRefusal& refusal, const SieveSet& sieves);

// The middle of a norm's envelope, the target when none is set.
Grading envelopeMiddle(const Grading& lower, const Grading& upper);
// The same on any series: one value for each pair of bounds.
SieveGrading envelopeMiddleOn(std::span<const double> lower, std::span<const double> upper);
