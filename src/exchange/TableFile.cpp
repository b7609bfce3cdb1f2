#include "TableFile.h"

#include "ExchangeError.h"
#include "SpreadsheetReader.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw ExchangeError(ExchangeError::Kind::Unreadable, 0, std::strerror(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad())
    throw ExchangeError(ExchangeError::Kind::Unreadable, 0, std::strerror(errno));
  return std::move(bytes).str();
}

bool isZip(const std::string& bytes) { return bytes.rfind("PK\x03\x04", 0) == 0; }

// ODS or XLSX by what the zip holds; a damaged zip is no spreadsheet either.
TableFile::Format zipFormat(const std::string& bytes) {
  const auto* blob = reinterpret_cast<const unsigned char*>(bytes.data());
  try {
    if (orcus::orcus_ods::detect(blob, bytes.size()))
      return TableFile::Format::Ods;
    if (orcus::orcus_xlsx::detect(blob, bytes.size()))
      return TableFile::Format::Xlsx;
  } catch (const std::exception& error) {
    throw ExchangeError(ExchangeError::Kind::NotATable, 0, error.what());
  }
  throw ExchangeError(ExchangeError::Kind::NotATable);
}

} // namespace

TableFile readTableBytes(const std::string& bytes) {
  TableFile file;
  if (isZip(bytes)) {
    file.format = zipFormat(bytes);
    file.table =
        readSpreadsheet(bytes, file.format == TableFile::Format::Ods ? SpreadsheetFormat::Ods
                                                                     : SpreadsheetFormat::Xlsx);
    return file;
  }
  CsvRead csv = readCsv(bytes);
  file.table = std::move(csv.table);
  file.separator = csv.separator;
  file.encoding = csv.encoding;
  return file;
}

TableFile readTableFile(const std::string& path) { return readTableBytes(fileBytes(path)); }
