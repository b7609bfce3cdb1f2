#pragma once

#include "Table.h"

#include <string_view>

enum class TextEncoding { Utf8, Cp1251 };

struct CsvRead {
  Table table;
  char separator = ',';
  TextEncoding encoding = TextEncoding::Utf8;
};

// Reads CSV bytes: fields between commas, semicolons or tabs (whichever the
// first row holds most of, outside quotes), quoted with doubled quotes inside,
// rows ended by CR LF, LF or CR. Text that is valid UTF-8 (a byte order mark
// dropped) is taken as UTF-8, any other as code page 1251. Blank lines are
// skipped. Throws ExchangeError for an empty or binary text, a quote never
// closed, or a row whose field count differs from the first row's.
CsvRead readCsv(std::string_view bytes);

// Whether the bytes are valid UTF-8.
bool isUtf8(std::string_view bytes);
