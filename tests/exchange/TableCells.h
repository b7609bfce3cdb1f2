#pragma once

#include "ExchangeError.h"
#include "Table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The table's texts padded to its width, for comparing whole tables.
inline std::vector<std::vector<std::string>> cellsOf(const Table& table) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& cells : table.rows) {
    std::vector<std::string> row(static_cast<std::size_t>(table.width));
    for (const TableCell& cell : cells)
      row[static_cast<std::size_t>(cell.column)] = cell.text;
    rows.push_back(std::move(row));
  }
  return rows;
}

// The kind of the ExchangeError the call raises; a failure when it raises none.
template <class Call>
ExchangeError::Kind errorKind(Call call) {
  try {
    call();
  } catch (const ExchangeError& error) {
    return error.kind;
  }
  ADD_FAILURE() << "no ExchangeError raised";
  return ExchangeError::Kind::Empty;
}
