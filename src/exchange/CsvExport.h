#pragma once

#include <string>
#include <vector>

class MaterialStorage;
class NormStorage;
class ReceiptStorage;

// A library, or the documents of ids in the order given, as CSV text: UTF-8
// with a byte order mark, a header row in Russian, commas between fields,
// numbers with a decimal point, rows ended by CR LF. Materials and norms give
// one row per document, receipts one row per entry (a receipt without entries
// still gets a row). A text a spreadsheet would take for a formula is written
// with a leading apostrophe, which the import takes off again. An id that
// names no document of the library is skipped. The sieve columns are the
// default eleven while every material or norm written is on them; else every
// size of their series, finest first, each document's values as measured
// under its own sizes and empty cells under the others' (nothing is carried
// from one series to another, so no value in the file is interpolated).
std::string exportCsv(const MaterialStorage& materials,
                      const std::vector<std::string>* ids = nullptr);
std::string exportCsv(const NormStorage& norms, const std::vector<std::string>* ids = nullptr);
std::string exportCsv(const ReceiptStorage& receipts,
                      const std::vector<std::string>* ids = nullptr);
