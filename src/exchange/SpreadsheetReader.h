#pragma once

#include "Table.h"

#include <string>

enum class SpreadsheetFormat { Ods, Xlsx };

// The first sheet of an ODS or XLSX file, read by liborcus, as rows of texts
// from its first row to its last non-empty one, each as wide as the widest;
// empty rows are left out. Formula cells give their cached results. Throws
// ExchangeError: NotATable for a file orcus cannot read as the format,
// NoSheet for a workbook without a sheet or with an empty first sheet.
Table readSpreadsheet(const std::string& bytes, SpreadsheetFormat format);
