/*
 * Moves A1 addresses by parsing them to numbers, adding the shift and formatting the result.
 * Columns count from 0 and rows from 1, so both helpers must agree on that.
 */
#include "CellAddress.h"

#include <charconv>
#include <stdexcept>

namespace {

struct Position {
  int column; // 0 for A
  int row;    // 1 for the first
};

Position parse(const std::string& address) {
  Position at{-1, 0};
  std::size_t i = 0;
  // Starting from -1 makes each added letter count the shorter names too: A is 0, Z is 25, AA is
  // (0 + 1) * 26 + 0 = 26.
  for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z'; ++i)
    at.column = (at.column + 1) * 26 + (address[i] - 'A');
  const char* end = address.data() + address.size();
  const auto [last, error] = std::from_chars(address.data() + i, end, at.row);
  if (i == 0 || i == address.size() || error != std::errc() || last != end || at.row < 1)
    throw std::invalid_argument("not a cell address: " + address);
  return at;
}

std::string format(Position at) {
  std::string letters;
  // Undoes parse from the last letter: 26 gives A, then 26 / 26 - 1 = 0 gives A, then -1 ends the
  // loop.
  for (int column = at.column; column >= 0; column = column / 26 - 1)
    letters.insert(letters.begin(), static_cast<char>('A' + column % 26));
  return letters + std::to_string(at.row);
}

} // namespace

std::string shiftedAddress(const std::string& address, int columns, int rows) {
  const Position at = parse(address);
  return format({at.column + columns, at.row + rows});
}

std::string blockRange(const std::string& topLeft, int columns, int rows) {
  return topLeft + ":" + shiftedAddress(topLeft, columns - 1, rows - 1);
}
