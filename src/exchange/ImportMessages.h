#pragma once

#include "ExchangeError.h"
#include "MaterialImport.h"
#include "Table.h"

#include <string>

// The import's faults in Russian (UTF-8), each naming where it is, the same
// in the window and in korvell-tool.

// A file that could not be read as a table: one message, with the first bad
// row, ending in "Ничего не импортировано."
std::string tableErrorText(const ExchangeError& error, const std::string& fileName);

// Why the view's sieve headings make no series (its columns' seriesFault),
// naming the heading row and the column: "заголовки сит в строке 1 не
// образуют ряд сит: в столбце D («0,125») ...", without the final stop.
std::string seriesFaultText(const ImportView& view);

// Why a view gives no material: its first refused row, or that it has none.
std::string noMaterialsText(const ImportView& view, const std::string& fileName);

// Why a row (or, materials in columns, a column) gave no material, beginning
// with where it is in the file.
std::string refusalText(const RowRefusal& refusal, const Table& table,
                        TableLayout layout = TableLayout::Rows, std::size_t headerRow = 0);

// The heading of a column of the turned table as its heading row has it, else
// its letter (its row number for materials in columns).
std::string columnTitle(const Table& table, int column, std::size_t headerRow = 0,
                        TableLayout layout = TableLayout::Rows);

// Where a material's line is: "Строка 5", or "Столбец C" for materials in columns.
std::string lineTitle(std::size_t fileLine, TableLayout layout);

// A spreadsheet's letters for a column counted from 0: A, B, ..., Z, AA, ...
std::string columnLetters(int column);

// The layout as the preview and the tool name it.
std::string layoutText(TableLayout layout);
