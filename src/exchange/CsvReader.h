#pragma once

#include "Table.h"

#include <cstddef>

#include <string_view>

enum class TextEncoding { Utf8, Cp1251 };

struct CsvRead {
  Table table;
  char separator = ',';
  TextEncoding encoding = TextEncoding::Utf8;
  std::size_t brokenBytes = 0; // of a UTF-8 text, each now BrokenByteMark
};

// Reads CSV bytes: fields between commas, semicolons or tabs (whichever the
// first row holds most of, outside quotes), quoted with doubled quotes inside,
// rows ended by CR LF, LF or CR. Text that is UTF-8 (a byte order mark
// dropped) is taken as UTF-8, also when a few bytes break it: each such byte
// becomes BrokenByteMark, for the import to refuse the row it is in. Text with
// more broken bytes than UTF-8 letters is code page 1251. Blank lines are
// skipped; empty fields give no cell. Throws ExchangeError for an empty or
// binary text, a quote never closed, a row whose field count differs from the
// first row's, more than MaxInflatedBytes or more than MaxTableCells fields.
CsvRead readCsv(std::string_view bytes);

// Whether the bytes are valid UTF-8.
bool isUtf8(std::string_view bytes);
