#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Cells of one sheet or one CSV file as UTF-8 texts, row by row; a number cell
// of a spreadsheet is the shortest text that reads back as its value.
struct Table {
  std::vector<std::vector<std::string>> rows;
  // The file's row of each row above, counted from 1: a CSV field may span lines.
  std::vector<std::size_t> fileRows;
};
