#pragma once

// The largest values a user's entry or an imported table may give a
// material; beyond them a number is a slip of the keyboard or a broken file,
// never a real price or density. The least of each is 0. Both roads refuse
// the same values, so nothing typed can be what no import takes.
inline constexpr double MinValue = 0;
inline constexpr double MaxPrice = 10'000'000; // per tonne
inline constexpr double MaxDensity = 100'000;  // true and bulk
inline constexpr double MaxActivity = 100'000; // specific effective activity
inline constexpr double MaxPercent = 100;      // passing, or a residue
