#pragma once

#include "NormDepartures.h"

#include <QString>

#include <vector>

struct WidenedComposition;

// Where a mix leaves its norm, in words: a heading, then one line a sieve
// with the mix's passing and the norm's bounds there. Empty for none.
QString departureText(const std::vector<SieveDeparture>& departures);

// The message of an optimisation that had to widen the corridor: the plain
// text, the factor the shares were found at, and where their mix leaves the norm.
QString widenedText(const QString& plain, const WidenedComposition& what);
