#pragma once

// The ranges a value may be given in, by a user or by an imported file: both
// roads refuse the same values, so nothing typed can be what no import takes.

// Roubles per tonne of material, inclusive.
inline constexpr double MinPricePerTonne = 0;
inline constexpr double MaxPricePerTonne = 10'000'000;
