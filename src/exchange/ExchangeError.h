#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// Why a file could not be read as a table at all, and where. The window words
// it in Russian with the file's name; nothing of such a file is imported.
class ExchangeError : public std::runtime_error {
public:
  enum class Kind {
    Unreadable,    // the system refused to open or read it; detail says why
    Empty,         // no byte, or only blanks
    NotATable,     // neither CSV text nor an ODS or XLSX spreadsheet
    NoSheet,       // a spreadsheet without a sheet, or with nothing in it
    ColumnCount,   // a row with another number of fields than the header row
    UnclosedQuote, // a quoted field runs to the end of the file
    TooManyCells,  // more than MaxTableCells cells
    TooLarge,      // more than MaxInflatedBytes of text, or a zip inflating past them
    NoMaterials,   // neither materials in rows nor in columns give one material
    BrokenHeading, // the heading row holds bytes that are no UTF-8
    NoSieveSeries, // the sieve headings make no series; detail says at which column
  };

  ExchangeError(Kind kind, std::size_t row = 0, std::string detail = {});

  Kind kind;
  std::size_t row;    // the file's first bad row, from 1; 0 when none applies
  std::string detail; // UTF-8: the system's words, or "expected/found" counts
};
