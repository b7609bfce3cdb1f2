#include "Table.h"

#include <algorithm>

void Table::addRow(std::size_t fileRow, std::vector<TableCell> cells) {
  if (!cells.empty())
    width = std::max(width, cells.back().column + 1);
  rows.push_back(std::move(cells));
  fileRows.push_back(fileRow);
}

const TableCell* Table::cell(std::size_t row, int column) const {
  if (row >= rows.size())
    return nullptr;
  const std::vector<TableCell>& cells = rows[row];
  const auto found = std::lower_bound(cells.begin(), cells.end(), column,
                                      [](const TableCell& c, int col) { return c.column < col; });
  return found != cells.end() && found->column == column ? &*found : nullptr;
}

const std::string& Table::text(std::size_t row, int column) const {
  static const std::string none;
  const TableCell* found = cell(row, column);
  return found ? found->text : none;
}

Table transposed(const Table& table) {
  std::vector<std::vector<TableCell>> columns(static_cast<std::size_t>(table.width));
  for (std::size_t r = 0; r < table.rows.size(); ++r)
    for (const TableCell& cell : table.rows[r])
      columns[static_cast<std::size_t>(cell.column)].push_back(
          {static_cast<int>(table.fileRows[r]) - 1, cell.text, cell.noValue});
  Table turned;
  for (std::size_t c = 0; c < columns.size(); ++c)
    turned.addRow(c + 1, std::move(columns[c]));
  return turned;
}
