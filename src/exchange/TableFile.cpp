#include "TableFile.h"

#include "ExchangeError.h"
#include "ImportLimits.h"
#include "SpreadsheetReader.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw ExchangeError(ExchangeError::Kind::Unreadable, 0, std::strerror(errno));
  // Neither a CSV nor a zip holding a sheet of that much can be imported.
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (in && size > 0 && static_cast<std::uint64_t>(size) > MaxInflatedBytes)
    throw ExchangeError(ExchangeError::Kind::TooLarge);
  in.clear();
  in.seekg(0, std::ios::beg);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad())
    throw ExchangeError(ExchangeError::Kind::Unreadable, 0, std::strerror(errno));
  return std::move(bytes).str();
}

bool isZip(const std::string& bytes) { return bytes.rfind("PK\x03\x04", 0) == 0; }

std::uint64_t little(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int k = size - 1; k >= 0; --k)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  return value;
}

// What the zip's central directory says its members inflate to, in all; the
// reader inflates each member into a buffer of its stated size, so this is
// what reading it would take. Nothing for a directory it cannot walk, or one
// in the 64-bit form, whose sizes no sheet of a lab needs.
std::optional<std::uint64_t> inflatedSize(const std::string& bytes) {
  constexpr std::size_t EndSize = 22;
  if (bytes.size() < EndSize)
    return std::nullopt;
  // The end record is last but for a comment of at most 65535 bytes.
  const std::size_t lowest = bytes.size() > EndSize + 0xFFFF ? bytes.size() - EndSize - 0xFFFF : 0;
  std::size_t end = bytes.size() - EndSize;
  while (little(bytes, end, 4) != 0x06054b50) {
    if (end == lowest)
      return std::nullopt;
    --end;
  }
  const std::uint64_t entries = little(bytes, end + 10, 2);
  std::uint64_t at = little(bytes, end + 16, 4);
  std::uint64_t total = 0;
  for (std::uint64_t k = 0; k < entries; ++k) {
    if (at + 46 > bytes.size() || little(bytes, at, 4) != 0x02014b50)
      return std::nullopt;
    const std::uint64_t size = little(bytes, at + 24, 4);
    if (size == 0xFFFFFFFF)
      return std::nullopt;
    total += size;
    at += 46 + little(bytes, at + 28, 2) + little(bytes, at + 30, 2) + little(bytes, at + 32, 2);
  }
  return total;
}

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
    const auto inflated = inflatedSize(bytes);
    if (!inflated)
      throw ExchangeError(ExchangeError::Kind::NotATable);
    if (*inflated > MaxInflatedBytes)
      throw ExchangeError(ExchangeError::Kind::TooLarge);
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
  file.brokenBytes = csv.brokenBytes;
  return file;
}

TableFile readTableFile(const std::string& path) { return readTableBytes(fileBytes(path)); }
