#pragma once

#include <array>

inline constexpr int SieveCount = 11;

// Sieve sizes in millimetres, index 0 the finest.
extern const std::array<double, SieveCount> SieveSeries;

// The sizes as the grids and the report head their columns.
extern const std::array<const char*, SieveCount> SieveLabels;

using Grading = std::array<double, SieveCount>;
