#include "Cp1251.h"
#include "ExchangeError.h"
#include "ImportMessages.h"
#include "MaterialImport.h"
#include "TableCells.h"
#include "TableFile.h"

#include <gtest/gtest.h>

namespace {

std::string dataPath(const char* name) { return std::string(KORVELL_EXCHANGE_DATA) + "/" + name; }

Table tableOf(const std::string& csv) { return readTableBytes(csv).table; }

ExchangeError::Kind refusalKind(const Table& table) {
  return errorKind([&table] { chooseImport(table); });
}

const char* const SieveHeadings = "0,071;0,14;0,315;0,63;1,25;2,5;5;10;15;20;40";

// A sieve heading is one number that is a sieve size, with only the words of
// a sieve heading beside it; anything else is text.
TEST(SieveHeadings, OneSieveSizeAmongSieveWordsOnly) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"0,071", 0},
      {"0.071", 0},
      {"Проход 0,071 мм", 0},
      {"ПРОХОД ЧЕРЕЗ СИТО 1,25 мм, %", 4},
      {"Остаток, 0.071 мм", 0},
      {"Частный остаток 2,5", 5},
      {"Полный проход 40 %", 10},
      {"проходы 5", 6},
      {"20мм", 9},
      {"Щебень 5-20", -1}, // two numbers, and a word of a name
      {"Щебень 5", -1},    // a word that no sieve heading has
      {"Сито, мм", -1},    // no number
      {"Протокол № 5", -1},
      {"3", -1}, // no sieve size
      {"0,07", -1},
      {"Остаток на сите 20 мм", -1}, // "на" and "сите" are not among the words
      {"5 10", -1},
  };
  for (const auto& [heading, sieve] : cases)
    EXPECT_EQ(sieveOfHeading(heading), sieve) << heading;
}

struct LayoutCase {
  const char* label;
  std::string csv;
  TableLayout layout;
  std::size_t headerRow;
  std::vector<const char*> names;
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

// The layout and the heading row are found from where the sieve headings are.
TEST_P(Layouts, AreFoundFromTheSieveHeadings) {
  const LayoutCase& c = GetParam();
  const ImportView view = chooseImport(tableOf(c.csv));
  EXPECT_EQ(view.layout, c.layout);
  EXPECT_EQ(view.columns.headerRow, c.headerRow);
  std::vector<std::string> names;
  for (const MaterialValues& m : view.rows.materials)
    names.push_back(utf8FromCp1251(m.name));
  EXPECT_EQ(names, std::vector<std::string>(c.names.begin(), c.names.end()));
  EXPECT_TRUE(view.rows.refused.empty());
  for (int i = 0; i < SieveCount; ++i)
    EXPECT_NE(view.columns.sieves[i], MaterialColumns::None) << SieveLabels[i];
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Layouts,
    ::testing::Values(
        LayoutCase{"rows",
                   std::string("Наименование;") + SieveHeadings + ";Цена\n" +
                       "Щебень 5-20;1;2;3;4;5;6;7;45;80;97;100;1250\n",
                   TableLayout::Rows,
                   0,
                   {"Щебень 5-20"}},
        // A title and a blank row above the headings are no material.
        LayoutCase{"titleRow",
                   std::string("Протокол испытаний № 5;;;;;;;;;;;;\n;;;;;;;;;;;;\nНаименование;") +
                       SieveHeadings + ";Цена\nПесок;4;12;35;60;78;89;96;100;100;100;100;430\n",
                   TableLayout::Rows,
                   2,
                   {"Песок"}},
        // Sieves down the first column, a material a column: names with
        // numbers in them stay names, and no sieve is read from them.
        LayoutCase{"columns",
                   "Сито, мм;Щебень 5-20;Песок 0-5\n0,071;0,5;4\n0,14;1;12\n0,315;1,5;35\n"
                   "0,63;2;60\n1,25;2,5;78\n2,5;3;89\n5;8;96\n10;45;100\n15;80;100\n"
                   "20;97;100\n40;100;100\nЦена;1250;430\n",
                   TableLayout::Columns,
                   0,
                   {"Щебень 5-20", "Песок 0-5"}}),
    [](const auto& param) { return std::string(param.param.label); });

// LibreOffice's sieve-analysis protocol, sieves down the column under a
// title: two materials with the values of their columns, not eleven named
// after the sieves; a refusal names the file's column.
TEST(Layouts, ProtocolOfLibreOfficeReadsAsMaterialsInColumns) {
  const ImportView view = chooseImport(readTableFile(dataPath("protocol.ods")).table);
  EXPECT_EQ(view.layout, TableLayout::Columns);
  ASSERT_EQ(view.rows.materials.size(), 2u);
  EXPECT_EQ(view.rows.fileRows, (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(utf8FromCp1251(view.rows.materials[1].name), "Песок речной");
  EXPECT_EQ(view.rows.materials[1].passing,
            (Grading{4.2, 12, 35, 60, 78, 89, 96, 100, 100, 100, 100}));
  EXPECT_EQ(view.rows.materials[1].pricePerTonne, 430.5);
  EXPECT_EQ(view.rows.materials[0].passing[6], 8);

  ImportView refused = view;
  for (TableCell& cell : refused.table.rows[2]) // Песок речной, in column C
    if (cell.column == 3)                       // at 0.071, in row 4
      cell.text = "много";
  refused.rows = mapMaterials(refused.table, refused.columns);
  ASSERT_EQ(refused.rows.refused.size(), 1u);
  EXPECT_EQ(refusalText(refused.rows.refused[0], refused.table, refused.layout,
                        refused.columns.headerRow),
            "Столбец C: в строке «0.071» не число: «много».");
}

// A sheet without sieve headings, or whose headings give no material in
// either layout, imports nothing and says so.
TEST(Layouts, NoLayoutWithAMaterialIsRefused) {
  EXPECT_EQ(refusalKind(tableOf("Имя;Цена\nЩебень;1250\n")), ExchangeError::Kind::NoMaterials);
  EXPECT_EQ(refusalKind(tableOf(std::string("Имя;") + SieveHeadings + "\n;;;;;;;;;;;\n")),
            ExchangeError::Kind::NoMaterials);
}

// A formula that gave no value refuses its row, whatever column it is in;
// a formula with a value is that value. The same in ODS and XLSX.
TEST(Formulas, WithoutAValueRefuseTheirRow) {
  for (const char* file : {"formulas.ods", "formulas.xlsx"}) {
    SCOPED_TRACE(file);
    const ImportView view = chooseImport(readTableFile(dataPath(file)).table);
    ASSERT_EQ(view.rows.materials.size(), 1u);
    EXPECT_EQ(view.rows.materials[0].passing[0], 80);
    EXPECT_EQ(view.rows.materials[0].pricePerTonne, 2200);
    ASSERT_EQ(view.rows.refused.size(), 3u);
    const std::vector<std::pair<std::size_t, int>> where = {{2, 3}, {3, 12}, {4, 1}};
    for (std::size_t k = 0; k < where.size(); ++k) {
      EXPECT_EQ(view.rows.refused[k].reason, RowRefusal::Reason::NoValue);
      EXPECT_EQ(view.rows.refused[k].fileRow, where[k].first);
      EXPECT_EQ(view.rows.refused[k].column, where[k].second);
    }
    EXPECT_EQ(refusalText(view.rows.refused[0], view.table),
              "Строка 2: в столбце «0.315» формула без значения.");
  }
}

// An empty sieve between two with values refuses the row; empty sieves
// coarser or finer than all of them do not, but a row without one is no material. Numbers past
// their limits refuse the row and say the limit; the limits themselves are taken.
TEST(Values, GapsAndNumbersOutOfBoundsAreRefused) {
  using R = RowRefusal::Reason;
  struct Case {
    const char* row;
    std::optional<R> reason;
    int column = 0;
    double limit = 0;
  };
  const Case cases[] = {
      {"Щебень;1;;3;;;;;;;;;0;0;0;0", R::SieveGap, 2},
      {"Щебень;;;3;4;;;;;;;;0;0;0;0", {}},
      {"Примечание;;;;;;;;;;;;1;0;0;0", R::NoSieveValues, -1},
      {"Щебень;1;2;3;4;5;6;7;8;9;10;11;1e308;0;0;0", R::TooLarge, 12, 10'000'000},
      {"Щебень;1;2;3;4;5;6;7;8;9;10;11;10000000;100000;100000;100000", {}},
      {"Щебень;1;2;3;4;5;6;7;8;9;10;11;1;100001;0;0", R::TooLarge, 13, 100'000},
      {"Щебень;1;2;3;4;5;6;7;8;9;10;11;1;0;1e9;0", R::TooLarge, 14, 100'000},
      {"Щебень;1;2;3;4;5;6;7;8;9;10;11;1;0;0;100000,5", R::TooLarge, 15, 100'000},
      {"Щебень;1;2;3;4;5;6;7;8;9;10;11;-1;0;0;0", R::Negative, 12},
      {"Щебень;1;2;3;4;5;6;7;8;9;10;1e300;1;0;0;0", R::PassingRange, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const Table table = tableOf(std::string("Имя;") + SieveHeadings +
                                ";Цена;Истинная плотность;Насыпная плотность;"
                                "Удельная активность\n" +
                                c.row + "\n");
    const MaterialRows rows = mapMaterials(table, guessMaterialColumns(table));
    if (!c.reason) {
      EXPECT_EQ(rows.materials.size(), 1u);
      continue;
    }
    ASSERT_EQ(rows.refused.size(), 1u);
    EXPECT_EQ(rows.refused[0].reason, *c.reason);
    EXPECT_EQ(rows.refused[0].column, c.column);
    EXPECT_EQ(rows.refused[0].limit, c.limit);
  }
  const Table table =
      tableOf(std::string("Имя;") + SieveHeadings + ";Цена\nЩ;1;2;3;4;5;6;7;8;9;10;11;1e308\n");
  EXPECT_EQ(refusalText(mapMaterials(table, guessMaterialColumns(table)).refused[0], table),
            "Строка 2: в столбце «Цена» число 1e308 больше допустимого 10000000.");
}

// A UTF-8 file with one broken byte stays UTF-8: the price is still found,
// the row with the byte is refused and the others come in. A broken byte in
// the headings refuses the whole file, naming the line.
TEST(BrokenUtf8, RefusesTheRowWithTheByteAndKeepsTheRest) {
  const std::string heading = std::string("Наименование;") + SieveHeadings + ";Цена\n";
  const std::string good = "Песок;4;12;35;60;78;89;96;100;100;100;100;430\n";
  const std::string broken = "Щеб\xD0ень;1;2;3;4;5;6;7;45;80;97;100;1250\n";
  const TableFile file = readTableBytes(heading + good + broken + good);
  EXPECT_EQ(file.encoding, TextEncoding::Utf8);
  EXPECT_EQ(file.brokenBytes, 1u);
  const ImportView view = chooseImport(file.table);
  ASSERT_EQ(view.rows.materials.size(), 2u);
  EXPECT_EQ(view.rows.materials[0].pricePerTonne, 430);
  ASSERT_EQ(view.rows.refused.size(), 1u);
  EXPECT_EQ(view.rows.refused[0].reason, RowRefusal::Reason::BrokenText);
  EXPECT_EQ(view.rows.refused[0].fileRow, 3u);

  const Table brokenHeading =
      readTableBytes("Наименование;" + std::string(SieveHeadings) + ";Це\xD0на\n" + good + good)
          .table;
  try {
    chooseImport(brokenHeading);
    ADD_FAILURE() << "a heading with a broken byte was taken";
  } catch (const ExchangeError& error) {
    EXPECT_EQ(error.kind, ExchangeError::Kind::BrokenHeading);
    EXPECT_EQ(error.row, 1u);
  }
  // Code page 1251 text is still code page 1251.
  EXPECT_EQ(readTableBytes(cp1251(heading + good)).encoding, TextEncoding::Cp1251);
}

} // namespace
