#include "Cp1251.h"
#include "CsvReader.h"
#include "CsvText.h"
#include "ExchangeError.h"
#include "ImportLimits.h"
#include "MaterialImport.h"
#include "TableCells.h"
#include "TableFile.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string dataFile(const char* name) {
  std::ifstream in(std::string(KORVELL_EXCHANGE_DATA) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

struct SeparatorCase {
  const char* label;
  std::string text;
  char separator;
};

class CsvSeparators : public ::testing::TestWithParam<SeparatorCase> {};

// Quotes keep separators, doubled quotes and line breaks inside a field, and
// the row numbers count the lines a field spans.
TEST_P(CsvSeparators, QuotedFieldsKeepWhatTheyHold) {
  const CsvRead read = readCsv(GetParam().text);
  EXPECT_EQ(read.separator, GetParam().separator);
  const Rows expected = {
      {"Имя", "Цена"}, {"a,b;c\td", "1,5"}, {"две\nстроки", "say \"x\""}, {"", "3"}};
  EXPECT_EQ(cellsOf(read.table), expected);
  EXPECT_EQ(read.table.fileRows, (std::vector<std::size_t>{1, 2, 3, 6}));
}

INSTANTIATE_TEST_SUITE_P(
    AllThree, CsvSeparators,
    ::testing::Values(
        SeparatorCase{"comma",
                      "Имя,Цена\r\n\"a,b;c\td\",\"1,5\"\r\n\"две\nстроки\",\"say \"\"x\"\"\"\r\n"
                      "\r\n,3",
                      ','},
        SeparatorCase{"semicolon",
                      "Имя;Цена\n\"a,b;c\td\";1,5\n\"две\nстроки\";\"say \"\"x\"\"\"\n\n;3\n", ';'},
        SeparatorCase{"tab",
                      "Имя\tЦена\r\"a,b;c\td\"\t1,5\r\"две\nстроки\"\t\"say \"\"x\"\"\"\r\r\t3",
                      '\t'}),
    [](const auto& param) { return std::string(param.param.label); });

// The same table in UTF-8, UTF-8 with a byte order mark and code page 1251 reads the same.
TEST(CsvEncodings, BothEncodingsGiveTheSameUtf8Cells) {
  const std::string utf8 = "Наименование;Цена\nЩебень «гранитный» №1;1250\nЁж;0\n";
  const CsvRead plain = readCsv(utf8);
  const CsvRead marked = readCsv("\xEF\xBB\xBF" + utf8);
  const CsvRead legacy = readCsv(cp1251(utf8));
  EXPECT_EQ(plain.encoding, TextEncoding::Utf8);
  EXPECT_EQ(marked.encoding, TextEncoding::Utf8);
  EXPECT_EQ(legacy.encoding, TextEncoding::Cp1251);
  EXPECT_EQ(cellsOf(plain.table), cellsOf(marked.table));
  EXPECT_EQ(cellsOf(plain.table), cellsOf(legacy.table));
  EXPECT_EQ(plain.table.text(1, 0), "Щебень «гранитный» №1");
}

struct BadCase {
  const char* label;
  std::string bytes;
  ExchangeError::Kind kind;
  std::size_t row;
};

class BadTables : public ::testing::TestWithParam<BadCase> {};

// Each fault is one error naming its kind and the file's first bad row.
TEST_P(BadTables, AreRefusedWithTheFirstBadRow) {
  try {
    readTableBytes(GetParam().bytes);
    FAIL() << "read without an error";
  } catch (const ExchangeError& error) {
    EXPECT_EQ(static_cast<int>(error.kind), static_cast<int>(GetParam().kind)) << error.what();
    EXPECT_EQ(error.row, GetParam().row) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadTables,
    ::testing::Values(
        BadCase{"empty", "", ExchangeError::Kind::Empty, 0},
        BadCase{"blanks", "\xEF\xBB\xBF \r\n\t\n", ExchangeError::Kind::Empty, 0},
        BadCase{"tooFewColumns", "a;b;c\n1;2;3\n\n4;5\n6;7;8\n", ExchangeError::Kind::ColumnCount,
                4},
        BadCase{"tooManyColumns", "a,b\n1,2\n3,4,5\n", ExchangeError::Kind::ColumnCount, 3},
        BadCase{"unclosedQuote", "a,b\n1,2\n\"3\n,4\n", ExchangeError::Kind::UnclosedQuote, 3},
        BadCase{"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
                ExchangeError::Kind::NotATable, 0},
        BadCase{"zipOfSomethingElse", std::string("PK\x03\x04\x14\0\0\0\0\0garbage", 17),
                ExchangeError::Kind::NotATable, 0},
        BadCase{"spreadsheetWithAnEmptySheet", dataFile("empty-sheet.ods"),
                ExchangeError::Kind::NoSheet, 0}),
    [](const auto& param) { return std::string(param.param.label); });

// LibreOffice's ODS and XLSX of the same table give the cells its CSV gives,
// numbers as the shortest text of their value.
TEST(Spreadsheets, OdsAndXlsxReadAsTheirCsv) {
  const TableFile csv = readTableBytes(dataFile("materials.csv"));
  const TableFile ods = readTableBytes(dataFile("materials.ods"));
  const TableFile xlsx = readTableBytes(dataFile("materials.xlsx"));
  EXPECT_EQ(ods.format, TableFile::Format::Ods);
  EXPECT_EQ(xlsx.format, TableFile::Format::Xlsx);
  ASSERT_EQ(ods.table.rows.size(), 5u); // the blank row left out
  EXPECT_EQ(cellsOf(ods.table), cellsOf(xlsx.table));
  EXPECT_EQ(ods.table.fileRows, (std::vector<std::size_t>{1, 2, 3, 5, 6}));
  EXPECT_EQ(ods.table.text(0, 2), "0.14");
  EXPECT_EQ(ods.table.text(2, 0), "Песок речной");
  EXPECT_EQ(ods.table.text(2, 12), "430.5");
  EXPECT_EQ(csv.table.text(2, 12), "430,5");
  EXPECT_EQ(ods.table.text(3, 2), "abc");
}

ExchangeError::Kind errorOf(const std::string& bytes) {
  return errorKind([&bytes] { readTableBytes(bytes); });
}

// 60,000 rows of one cell and one cell in the sheet's last column: read
// sparse, as the cells there are, never padded to the widest row; and no
// material in it, though numbers like 5 and 10 are sieve sizes.
TEST(HostileFiles, AStrayCellFarRightCostsOneCell) {
  std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                     "<c r=\"XFD1\"><v>7</v></c></row>";
  for (int r = 2; r <= 60000; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
            std::to_string(r) + "</v></c></row>";
  const TableFile file = readTableBytes(xlsxOf(rows));
  EXPECT_EQ(file.format, TableFile::Format::Xlsx);
  ASSERT_EQ(file.table.rows.size(), 60000u);
  EXPECT_EQ(file.table.width, 16384);
  EXPECT_EQ(file.table.rows[0].size(), 2u);
  EXPECT_EQ(file.table.text(0, 16383), "7");
  EXPECT_EQ(file.table.text(59999, 0), "60000");
  EXPECT_TRUE(chooseImport(file.table).rows.materials.empty());
}

// A sheet whose zip inflates past the limit is refused before it is
// inflated; so are a CSV that large and one of more fields than the cells
// allowed, however empty.
TEST(HostileFiles, TooLargeOrTooManyCellsAreRefused) {
  const std::string padding(MaxInflatedBytes + 1, ' ');
  EXPECT_EQ(errorOf(xlsxOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + padding)),
            ExchangeError::Kind::TooLarge);
  EXPECT_EQ(errorOf("a\n" + padding), ExchangeError::Kind::TooLarge);
  std::string fields(2 * MaxTableCells, ',');
  EXPECT_EQ(errorOf("a" + fields + "\n"), ExchangeError::Kind::TooManyCells);
  // Just within the limits it reads.
  fields.resize(MaxTableCells - 1);
  EXPECT_EQ(readTableBytes("a" + fields + "\n").table.width, 1);
}

TEST(CsvText, DecimalsWithPointOrCommaAndNothingElse) {
  const std::vector<std::pair<const char*, std::optional<double>>> cases = {
      {"12,5", 12.5}, {" 3.25 ", 3.25}, {"+4", 4},     {"-0.5", -0.5}, {"1e3", 1000},
      {"inf", {}},    {"-nan", {}},     {"0x10", {}},  {"1,2,3", {}},  {"", {}},
      {"-", {}},      {"12 руб", {}},   {"1.5,2", {}},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(parseDecimal(text), value) << '"' << text << '"';
}

TEST(CsvText, FormulaGuardComesOffAsItWentOn) {
  for (const char* text : {"=1+1", "+7", "-5", "@SUM(A1)", "\tx", "\rx", "'", "'=x", "''=x",
                           "'plain", "plain", "", "a=b"}) {
    const std::string guarded = guardedText(text);
    EXPECT_EQ(unguardedText(guarded), text) << '"' << text << '"';
    const bool runnable = std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
    if (text[0] != '\0' && runnable) {
      EXPECT_EQ(guarded.front(), '\'') << '"' << text << '"';
    }
  }
  EXPECT_EQ(guardedText("a=b"), "a=b");
}

} // namespace
