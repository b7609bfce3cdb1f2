#include "Cp1251.h"
#include "CsvExport.h"
#include "ExchangeError.h"
#include "ImportMessages.h"
#include "MaterialImport.h"
#include "SieveGrading.h"
#include "Storages.h"
#include "TableFile.h"

#include <gtest/gtest.h>

namespace {

std::string dataPath(const char* name) { return std::string(KORVELL_EXCHANGE_DATA) + "/" + name; }

Table tableOf(const std::string& csv) { return readTableBytes(csv).table; }

std::vector<double> sizesOf(const SieveSet& sieves) {
  return {sieves.sizes().begin(), sieves.sizes().end()};
}

const std::vector<double> Series58406 = {0.063, 0.125, 0.25, 0.5, 1,  2,   4,
                                         8,     11.2,  16,   22.4, 31.5, 45};

// A sheet headed by the newer standards' sizes, coarsest first as a lab
// writes them, gives materials measured on that series; the same in the
// CSV and in the spreadsheets LibreOffice made from it.
TEST(SeriesImport, ASheetOnTheNewSeriesGivesMaterialsMeasuredOnIt) {
  for (const char* file : {"series58406.csv", "series58406.ods", "series58406.xlsx"}) {
    SCOPED_TRACE(file);
    const ImportView view = chooseImport(readTableFile(dataPath(file)).table);
    EXPECT_EQ(view.layout, TableLayout::Rows);
    EXPECT_EQ(sizesOf(view.columns.series), Series58406);
    EXPECT_EQ(view.columns.sieveColumns()[0], 13); // 0,063 is the last sieve column
    EXPECT_EQ(view.columns.sieveColumns()[12], 1);
    ASSERT_EQ(view.rows.materials.size(), 2u);
    ASSERT_TRUE(view.rows.refused.empty());
    const MaterialValues& sand = view.rows.materials[1];
    ASSERT_TRUE(sand.own);
    EXPECT_EQ(sand.own->first, sieveGrading(std::vector<double>{9, 14, 22, 35, 52, 75, 98, 100,
                                                                100, 100, 100, 100, 100}));
    EXPECT_EQ(sand.pricePerTonne, 650.5);

    MaterialStorage storage;
    const auto ids = addMaterials(storage, view.rows.materials);
    const MaterialRef stone = storage.lookupTyped(ids[0]);
    EXPECT_EQ(sizesOf(stone->sieves()), Series58406);
    EXPECT_EQ(std::vector<double>(stone->measuredPassing().begin(), stone->measuredPassing().end()),
              (std::vector<double>{0.5, 0.8, 1, 1, 1.5, 2, 3, 8, 40, 95, 100, 100, 100}));
  }
}

// A run of the series down a protocol's first column (materials in columns),
// finest first: the sieves the sheet names, and none more.
TEST(SeriesImport, ASubsetDownAColumnIsItsOwnSeries) {
  const ImportView view = chooseImport(tableOf("Сито, мм;Щебень;Отсев\n"
                                               "4;2;70\n8;30;95\n11,2;85;100\n16;100;100\n"));
  EXPECT_EQ(view.layout, TableLayout::Columns);
  EXPECT_EQ(sizesOf(view.columns.series), (std::vector<double>{4, 8, 11.2, 16}));
  ASSERT_EQ(view.rows.materials.size(), 2u);
  EXPECT_EQ(view.rows.materials[0].own->first, sieveGrading(std::vector<double>{2, 30, 85, 100}));
  EXPECT_EQ(view.rows.materials[1].own->first, sieveGrading(std::vector<double>{70, 95, 100, 100}));
}

// Values that are sizes of the newer series, read across the grain, start no
// series: not in a line with other numbers, not on the last line.
TEST(SeriesImport, ValuesReadAcrossTheGrainStartNoSeries) {
  for (const char* csv : {"Материал;0,071\nПесок;4\n", "Материал;0,071;0,14\nПесок;4;8\n",
                          "Материал;0,071;0,14;Цена\nПесок;0,5;2;650,5\n"}) {
    SCOPED_TRACE(csv);
    const ImportView view = chooseImport(tableOf(csv));
    EXPECT_EQ(view.layout, TableLayout::Rows);
    EXPECT_TRUE(view.columns.series.isDefault());
    EXPECT_EQ(view.rows.materials.size(), 1u);
  }
}

struct FaultCase {
  const char* label;
  std::string csv;
  SeriesFault::Reason reason;
  int column;
  const char* message; // a part of the one message
  TableLayout layout = TableLayout::Rows;
};

class SeriesFaults : public ::testing::TestWithParam<FaultCase> {};

// Headings that make no series import nothing, and the message names the column.
TEST_P(SeriesFaults, ImportNothingAndNameTheColumn) {
  const FaultCase& c = GetParam();
  const Table table = tableOf(c.csv);
  try {
    chooseImport(table);
    FAIL() << "imported";
  } catch (const ExchangeError& error) {
    EXPECT_EQ(error.kind, ExchangeError::Kind::NoSieveSeries);
    const std::string text = tableErrorText(error, "сита.csv");
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_NE(text.find("Ничего не импортировано."), std::string::npos) << text;
  }
  const Table turned = orientedTable(table, c.layout);
  const MaterialColumns columns = guessMaterialColumns(turned);
  ASSERT_TRUE(columns.seriesFault);
  EXPECT_EQ(columns.seriesFault->reason, c.reason);
  EXPECT_EQ(columns.seriesFault->column, c.column);
  EXPECT_TRUE(mapMaterials(turned, columns).materials.empty());
}

std::string allSizesHeading() {
  std::string heading = "Имя";
  for (const char* size : {"0,063", "0,071", "0,125", "0,14", "0,25", "0,315", "0,5", "0,63", "1",
                           "1,25", "2", "2,5", "4", "5", "8", "10", "11,2", "15", "16", "20"})
    heading += std::string(";") + size;
  return heading + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Headings, SeriesFaults,
    ::testing::Values(
        FaultCase{"twoSeriesInterleaved", "Имя;0,071;0,063;0,14;0,125\nПесок;1;1;2;2\n",
                  SeriesFault::Reason::Falls, 3,
                  "заголовки сит (строка 1) не образуют ряд сит: в столбце D «0,14» сито 0,14 мм "
                  "нарушает порядок после в столбце C «0,063»"},
        FaultCase{"twoSeriesWhole", allSizesHeading() + "Песок" + std::string(20, ';') + "\n",
                  SeriesFault::Reason::TooMany, 17,
                  "в столбце R «11,2» сито 11,2 мм — лишнее: в ряду не больше 16 сит"},
        FaultCase{"aDefaultSizeTwice", "Имя;0,071;0,14;0,14 мм\nПесок;1;2;3\n",
                  SeriesFault::Reason::Repeated, 3,
                  "в столбце D «0,14 мм» сито 0,14 мм уже есть в столбце C «0,14»"},
        FaultCase{"aNewSizeTwice", "Имя;0,063;0,125;0,063\nПесок;1;2;3\n",
                  SeriesFault::Reason::Repeated, 3,
                  "в столбце D «0,063» сито 0,063 мм уже есть в столбце B «0,063»"},
        FaultCase{"twiceDownAColumn", "Сито;Песок\n0,063;1\n0,125;2\n0,063;3\n",
                  SeriesFault::Reason::Repeated, 3,
                  "заголовки сит (столбец A) не образуют ряд сит: в строке 4 «0,063» сито "
                  "0,063 мм уже есть в строке 2 «0,063»", TableLayout::Columns}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return param.param.label; });

} // namespace

namespace {

SieveSet seriesOf(const std::vector<double>& sizes) { return *SieveSet::of(sizes); }

// Materials on the newer series export under their own sieve heads and import
// back to the same series and values; norms head their bounds with their
// sizes. A document on a series of fewer sieves leaves the others' cells empty.
TEST(SeriesExport, OwnSievesRoundTripThroughTheImport) {
  MaterialStorage storage;
  std::vector<std::string> ids;
  for (int k = 0; k < 3; ++k) {
    const std::string id = storage.create(cp1251("Щебень " + std::to_string(k)));
    const MaterialRef m = storage.lookupTyped(id);
    m->setSieves(seriesOf(Series58406));
    for (int s = 12; s >= 0; --s)
      m->setMeasuredPassing(s, 100 - (12 - s) * (7.25 + k) / 1.5);
    m->setPrice(1000.1 + k);
    ids.push_back(id);
  }
  const std::string csv = exportCsv(storage, &ids);
  EXPECT_EQ(csv.find("\xEF\xBB\xBFНаименование,Проход 0.063 мм,Проход 0.125 мм,"), 0u);
  EXPECT_NE(csv.find(",Проход 45 мм,Цена за тонну,"), std::string::npos);

  const Table table = tableOf(csv);
  const ImportView view = chooseImport(table);
  ASSERT_TRUE(view.rows.refused.empty());
  const auto imported = addMaterials(storage, view.rows.materials);
  ASSERT_EQ(imported.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    EXPECT_TRUE(captureState(*storage.lookupTyped(imported[i])) ==
                captureState(*storage.lookupTyped(ids[i])))
        << i;

  // A norm on a subset beside one on the whole series: the subset's cells at the others' sizes empty.
  NormStorage norms;
  const NormRef whole = norms.lookupTyped(norms.create(cp1251("Вся")));
  whole->setSieves(seriesOf(Series58406));
  const NormRef part = norms.lookupTyped(norms.create(cp1251("Часть")));
  part->setSieves(seriesOf({4, 8, 11.2, 16}));
  part->setUpperBound(0, 30);
  const std::string normCsv = exportCsv(norms);
  EXPECT_NE(normCsv.find("Наименование,Верхняя граница 0.063 мм,"), std::string::npos);
  EXPECT_NE(normCsv.find("Верхняя граница 45 мм,Нижняя граница 0.063 мм,"), std::string::npos);
  // Часть: nothing at the six finer sizes, then its own 4 mm bound.
  EXPECT_NE(normCsv.find("\r\nЧасть,,,,,,,30,"), std::string::npos) << normCsv;
}

} // namespace
