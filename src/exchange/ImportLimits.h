#pragma once

#include <cstddef>

// How much of a file the import reads at most. A lab's sheet is a few
// thousand cells; these keep a hostile or broken file from taking the
// memory of the window, and with it everything edited since it started.
inline constexpr std::size_t MaxTableCells = 1'000'000;
// Bytes of a CSV file, or of what a spreadsheet's zip inflates to.
inline constexpr std::size_t MaxInflatedBytes = 100u << 20;

// What a byte that begins no UTF-8 sequence becomes in a UTF-8 text: U+FFFD.
inline constexpr const char* BrokenByteMark = "\xEF\xBF\xBD";
