#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One cell a file gave, never an empty one unless its formula gave no value.
struct TableCell {
  int column = 0;
  std::string text; // UTF-8; a number cell of a spreadsheet is the shortest text of its value
  // A formula whose cached result is empty or an error ("#DIV/0!", "Err:502"):
  // no value at all, which the import must never take for an empty cell.
  bool noValue = false;
};

// Cells of one sheet or one CSV file, row by row, sparse: each row holds only
// its cells that have something, in column order, so a stray cell far to the
// right costs one cell and not a padded row.
struct Table {
  std::vector<std::vector<TableCell>> rows;
  // The file's row of each row above, counted from 1: a CSV field may span
  // lines. For a table turned so that materials run in columns, the file's column.
  std::vector<std::size_t> fileRows;
  int width = 0; // one past the last column of any cell

  void addRow(std::size_t fileRow, std::vector<TableCell> cells);
  // The cell at row and column; nothing for an empty one or one outside the table.
  const TableCell* cell(std::size_t row, int column) const;
  // Its text, empty for an empty cell.
  const std::string& text(std::size_t row, int column) const;
};

// The table turned over: the file's columns become its rows, each row's
// fileRows the column's number from 1, each cell's column its file row less 1.
Table transposed(const Table& table);
