#include "ExchangeError.h"

namespace {

const char* kindText(ExchangeError::Kind kind) {
  switch (kind) {
  case ExchangeError::Kind::Unreadable:
    return "file cannot be read";
  case ExchangeError::Kind::Empty:
    return "file is empty";
  case ExchangeError::Kind::NotATable:
    return "file is not a spreadsheet";
  case ExchangeError::Kind::NoSheet:
    return "spreadsheet has no sheet";
  case ExchangeError::Kind::ColumnCount:
    return "wrong number of columns";
  case ExchangeError::Kind::UnclosedQuote:
    return "quoted field is never closed";
  case ExchangeError::Kind::TooManyCells:
    return "table has too many cells";
  case ExchangeError::Kind::TooLarge:
    return "file is too large";
  case ExchangeError::Kind::NoMaterials:
    return "no layout of the table gives a material";
  case ExchangeError::Kind::BrokenHeading:
    return "headings hold bytes that are not UTF-8";
  case ExchangeError::Kind::NoSieveSeries:
    return "sieve headings make no sieve series";
  }
  return "bad table";
}

std::string whatText(ExchangeError::Kind kind, std::size_t row, const std::string& detail) {
  std::string text = kindText(kind);
  if (row != 0)
    text += " at row " + std::to_string(row);
  if (!detail.empty())
    text += ": " + detail;
  return text;
}

} // namespace

ExchangeError::ExchangeError(Kind k, std::size_t r, std::string d)
    : std::runtime_error(whatText(k, r, d)), kind(k), row(r), detail(std::move(d)) {}
