#pragma once

#include "CsvReader.h"
#include "Table.h"

#include <string>

// A table file of any format the import takes, told by its bytes, never by
// its name: a renamed file reads the same.
struct TableFile {
  enum class Format { Csv, Ods, Xlsx };
  Format format = Format::Csv;
  Table table;
  // For CSV only: what the reader found.
  char separator = ',';
  TextEncoding encoding = TextEncoding::Utf8;
  std::size_t brokenBytes = 0;
};

// Reads the file at path (bytes as the system spells it). Throws ExchangeError,
// also for a spreadsheet whose zip inflates past MaxInflatedBytes, which is
// refused before anything is inflated.
TableFile readTableFile(const std::string& path);
// The same for bytes already read.
TableFile readTableBytes(const std::string& bytes);
