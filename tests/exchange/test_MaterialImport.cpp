#include "Cp1251.h"
#include "CsvExport.h"
#include "MaterialImport.h"
#include "Storages.h"
#include "TableCells.h"
#include "TableFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string dataPath(const char* name) { return std::string(KORVELL_EXCHANGE_DATA) + "/" + name; }

Table tableOf(const std::string& csv) { return readTableBytes(csv).table; }

// LibreOffice's ODS and XLSX and the CSV they were made from give the same
// materials: headings "0,14" and 0.14 alike, the blank row passed over, the
// row with text in a sieve refused by its file row.
TEST(MaterialImport, TheThreeFormatsOfOneTableGiveTheSameMaterials) {
  for (const char* file : {"materials.csv", "materials.ods", "materials.xlsx"}) {
    SCOPED_TRACE(file);
    const Table table = readTableFile(dataPath(file)).table;
    const MaterialColumns columns = guessMaterialColumns(table);
    EXPECT_EQ(columns.name, 0);
    for (int i = 0; i < SieveCount; ++i)
      EXPECT_EQ(columns.sieves[i], i + 1) << SieveLabels[i];
    EXPECT_EQ(columns.price, 12);
    EXPECT_EQ(columns.trueDensity, 13);
    EXPECT_EQ(columns.bulkDensity, 14);
    EXPECT_EQ(columns.values, SieveValues::Passing);
    const MaterialRows rows = mapMaterials(table, columns);
    ASSERT_EQ(rows.materials.size(), 3u);
    EXPECT_EQ(rows.fileRows, (std::vector<std::size_t>{2, 3, 6}));
    EXPECT_EQ(utf8FromCp1251(rows.materials[1].name), "Песок речной");
    EXPECT_EQ(rows.materials[1].passing,
              (Grading{4.2, 12, 35, 60, 78, 89, 96, 100, 100, 100, 100}));
    EXPECT_EQ(rows.materials[1].pricePerTonne, 430.5);
    EXPECT_EQ(rows.materials[0].trueDensity, 2.65);
    EXPECT_EQ(rows.materials[2].bulkDensity, 1.1);
    ASSERT_EQ(rows.refused.size(), 1u);
    EXPECT_EQ(rows.refused[0].fileRow, 5u);
    EXPECT_EQ(rows.refused[0].reason, RowRefusal::Reason::NotANumber);
    EXPECT_EQ(rows.refused[0].column, 2);
    EXPECT_EQ(rows.refused[0].text, "abc");
  }
}

// Residues under headings of another wording, sieves missing and in another
// order: passing is what the coarser sieves leave, 100 above the coarsest.
TEST(MaterialImport, ResiduesBecomePassingFromTheCoarseSide) {
  const Table table = tableOf("Остаток 20 мм;Материал;ОСТАТОК 5;Остаток, 0.071 мм;"
                              "Мин. порошок;Стоимость\n"
                              "10;Щебень;60;5;нет;12,5\n"
                              ";Порошок;;20;да;\n");
  const MaterialColumns columns = guessMaterialColumns(table);
  EXPECT_EQ(columns.values, SieveValues::Residues);
  EXPECT_EQ(columns.name, 1);
  EXPECT_EQ(columns.mineralPowder, 4);
  EXPECT_EQ(columns.price, 5);
  const MaterialRows rows = mapMaterials(table, columns);
  ASSERT_EQ(rows.materials.size(), 2u) << (rows.refused.empty() ? 0 : int(rows.refused[0].reason));
  EXPECT_EQ(rows.materials[0].passing, (Grading{25, 30, 30, 30, 30, 30, 30, 90, 90, 90, 100}));
  EXPECT_FALSE(rows.materials[0].mineralPowder);
  EXPECT_EQ(rows.materials[0].pricePerTonne, 12.5);
  EXPECT_EQ(rows.materials[1].passing,
            (Grading{80, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}));
  EXPECT_TRUE(rows.materials[1].mineralPowder);
}

// Every fault of a row refuses that row alone, naming the first bad cell.
TEST(MaterialImport, FaultyRowsAreRefusedWithTheirReason) {
  using R = RowRefusal::Reason;
  struct Case {
    const char* row;
    R reason;
    int column;
    SieveValues values = SieveValues::Passing;
  };
  const Case cases[] = {
      {";1;2;3", R::NoName, 0},
      {"  ;1;2;3", R::NoName, 0},
      {"\"две\nстроки\";1;2;3", R::NameLineBreak, 0},
      {"Щебень ✓;1;2;3", R::NameNotCp1251, 0},
      {"Щебень;1;пять;3", R::NotANumber, 2},
      {"Щебень;1;2;-3", R::Negative, 3},
      {"Щебень;1;101;3", R::PassingRange, 2},
      {"Щебень;50;40;3", R::PassingFalls, 1},
      {"Щебень;60;50;3", R::ResiduesOver, 1, SieveValues::Residues},
      {"Щебень;-1;50;3", R::Negative, 1, SieveValues::Residues},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Table table = tableOf(std::string("Имя;Проход 0.071;Проход 0.14;Цена\nГравий;1;2;3\n") + c.row +
                          "\nПесок;1;2;3\n");
    MaterialColumns columns = guessMaterialColumns(table);
    columns.values = c.values;
    const MaterialRows rows = mapMaterials(table, columns);
    EXPECT_EQ(rows.materials.size(), 2u);
    ASSERT_EQ(rows.refused.size(), 1u);
    EXPECT_EQ(rows.refused[0].reason, c.reason);
    EXPECT_EQ(rows.refused[0].column, c.column);
    EXPECT_EQ(rows.refused[0].fileRow, 3u);
  }
  const Table flag = tableOf("Имя,Минеральный порошок\nМП,может быть\n");
  const MaterialRows rows = mapMaterials(flag, guessMaterialColumns(flag));
  ASSERT_EQ(rows.refused.size(), 1u);
  EXPECT_EQ(rows.refused[0].reason, R::NotAFlag);
}

class ExportRoundTrip : public ::testing::Test {
protected:
  MaterialStorage storage;

  std::string make(const std::string& utf8Name, double seed) {
    const std::string id = storage.create(cp1251(utf8Name));
    const MaterialRef m = storage.lookupTyped(id);
    for (int i = SieveCount - 1; i >= 0; --i)
      m->setPassing(i, 100 - seed * (SieveCount - 1 - i));
    m->setPrice(seed * 1234.5678 + 0.1 + 0.2);
    m->setMineralPowder(seed > 3);
    m->setTrueDensity(2.6 + seed / 3);
    m->setBulkDensity(seed * 1e-5);
    m->setSpecificActivity(seed * 7.25);
    return id;
  }
};

// A CSV written by the export imports to the same names and values, also
// names a spreadsheet would run as formulas, which the file keeps as text.
TEST_F(ExportRoundTrip, ImportGivesBackEveryNameAndValue) {
  const std::vector<std::string> names = {"Щебень «гранитный», фр. 5-20",
                                          "=1+1",
                                          "+7 (495)",
                                          "-5",
                                          "@SUM(A1)",
                                          "\tтаб",
                                          "\rвозврат",
                                          "'апостроф",
                                          "скажи \"да\"; нет"};
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < names.size(); ++i)
    ids.push_back(make(names[i], double(i) + 0.5));
  const std::string csv = exportCsv(storage, &ids);
  EXPECT_NE(csv.find("\r\n'=1+1,"), std::string::npos);
  EXPECT_NE(csv.find("\r\n\"'\r"), std::string::npos);

  const Table table = tableOf(csv);
  const MaterialRows rows = mapMaterials(table, guessMaterialColumns(table));
  ASSERT_TRUE(rows.refused.empty())
      << rows.refused[0].fileRow << ' ' << int(rows.refused[0].reason);
  const std::vector<std::string> imported = addMaterials(storage, rows.materials);
  ASSERT_EQ(imported.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const MaterialRef a = storage.lookupTyped(ids[i]);
    const MaterialRef b = storage.lookupTyped(imported[i]);
    EXPECT_NE(a->id(), b->id());
    EXPECT_EQ(utf8FromCp1251(b->name()), names[i]);
    // The whole state, so that a field the material gains is compared too.
    EXPECT_TRUE(captureState(*b) == captureState(*a)) << names[i];
  }
  EXPECT_EQ(storage.count(), int(2 * ids.size()));
}

// Norms and receipts: a row per norm, a row per receipt entry with its
// material's name, and the header rows in Russian.
TEST(CsvExport, NormsAndReceiptsRowByRow) {
  MaterialStorage materials;
  NormStorage norms;
  ReceiptStorage receipts{{&materials, &norms}};
  const std::string gravel = materials.create(cp1251("Щебень"));
  const std::string sand = materials.create(cp1251("=Песок"));
  const std::string normId = norms.create(cp1251("ГОСТ 9128"));
  norms.lookupTyped(normId)->setUpper(SieveCount - 1, 100);
  norms.lookupTyped(normId)->setRequirement(0, cp1251("+ не менее 2,5"));
  const std::string two = receipts.create(cp1251("Смесь А"));
  const std::string none = receipts.create(cp1251("Пустой"));
  const ReceiptRef mix = receipts.lookupTyped(two);
  mix->setNorm(normId);
  mix->addMaterial(gravel);
  mix->addMaterial(sand);
  mix->setShare(0, 60);

  const std::string normCsv = exportCsv(norms);
  EXPECT_EQ(normCsv.rfind("\xEF\xBB\xBFНаименование,Верхняя граница 0.071 мм,", 0), 0u);
  EXPECT_NE(normCsv.find(",\"'+ не менее 2,5\","), std::string::npos);

  const std::vector<std::string> both = {two, none};
  const Table table = tableOf(exportCsv(receipts, &both));
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_EQ(table.text(0, 0), "Рецепт");
  EXPECT_EQ(table.text(1, 0), "Смесь А");
  EXPECT_EQ(table.text(1, 1), "ГОСТ 9128");
  EXPECT_EQ(table.text(1, 6), "Щебень");
  EXPECT_EQ(table.text(1, 7), "60");
  EXPECT_EQ(table.text(2, 6), "'=Песок");
  EXPECT_EQ(table.text(2, 11), sand);
  EXPECT_EQ(table.text(3, 0), "Пустой");
  EXPECT_EQ(table.text(3, 6), "");
}

} // namespace
