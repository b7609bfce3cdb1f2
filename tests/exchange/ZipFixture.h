#pragma once

#include <string>
#include <utility>
#include <vector>

// A zip archive of the members (name, content), each deflated, as a
// spreadsheet program writes one; for sheets no office would save.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members);

// The smallest XLSX workbook orcus reads: one sheet whose <sheetData> is rows.
std::string xlsxOf(const std::string& sheetData);
