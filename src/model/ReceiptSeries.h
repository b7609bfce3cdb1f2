#pragma once

#include "SieveGrading.h"

#include <cstdint>
#include <string>
#include <vector>

class Receipt;

// A receipt's gradings on its norm's series (the default without a norm):
// each entry's material carried to it where measured on another series, the
// mix of them at the receipt's shares, and the envelope. On the default series
// with every material measured on it, the mix is mixPassing() bit for bit.
struct ReceiptGradings {
  SieveSet sieves;
  std::vector<CarriedGrading> materials; // one for each entry, in order
  SieveGrading mix;
  SieveGrading lower, upper;      // the norm's bounds; 0 and 100 without a norm
  std::uint16_t interpolated = 0; // bit s: some material's value at sieve s is not measured there
  std::uint16_t missing = 0;      // bit s: some material has no value at sieve s

  bool isInterpolated(int sieve) const { return (interpolated >> sieve) & 1U; }
};

ReceiptGradings receiptGradings(const Receipt& receipt);

// Why the receipt's materials give no grading on its norm's sieves: the first
// entry and sieve without a value, in Russian (code page 1251); empty when
// every sieve has one.
std::string missingGradingText(const Receipt& receipt);
