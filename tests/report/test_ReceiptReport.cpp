#include "AutomationError.h"
#include "CellAddress.h"
#include "ReceiptReport.h"
#include "RecordingDriver.h"
#include "ReportTestSupport.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

using Value = RecordingDriver::Value;
using Formula = RecordingDriver::Formula;

std::string show(const Value& value) {
  std::ostringstream out;
  out.precision(17);
  if (const auto* number = std::get_if<double>(&value))
    out << *number;
  else if (const auto* text = std::get_if<std::string>(&value))
    out << '"' << utf8FromCp1251(*text) << '"';
  else if (const auto* formula = std::get_if<Formula>(&value))
    out << "formula \"" << formula->text << '"';
  else
    out << "(none)";
  return out.str();
}

// One expected cell write; numbers match to a relative 1e-12.
struct Cell {
  std::string address;
  Value value;
};

void expectCells(const std::vector<RecordingDriver::Call>& written,
                 const std::vector<Cell>& expected) {
  const std::size_t n = std::min(written.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& got = written[i];
    const auto& want = expected[i];
    const auto* gotNumber = std::get_if<double>(&got.value);
    const auto* wantNumber = std::get_if<double>(&want.value);
    const bool same = got.argument == want.address &&
                      (gotNumber && wantNumber ? std::abs(*gotNumber - *wantNumber) <=
                                                     1e-12 * std::max(1.0, std::abs(*wantNumber))
                                               : got.value == want.value);
    EXPECT_TRUE(same) << "write #" << i << ": got " << got.argument << " = " << show(got.value)
                      << ", want " << want.address << " = " << show(want.value);
    if (!same)
      return; // the rest would only echo the first difference
  }
  EXPECT_EQ(written.size(), expected.size());
}

std::string text(const char* utf8) { return cp1251(utf8); }

std::string at(char column, int row) { return column + std::to_string(row); }

constexpr Grading Coarse{1, 2, 3, 4, 5, 6, 10, 60, 80, 95, 100};
constexpr Grading Sand{5, 10, 20, 40, 60, 80, 95, 100, 100, 100, 100};
constexpr Grading Dust{80, 90, 100, 100, 100, 100, 100, 100, 100, 100, 100};
constexpr Grading Lower{4, 6, 10, 15, 20, 28, 40, 60, 75, 90, 100};
constexpr Grading Upper{10, 14, 20, 28, 36, 46, 60, 80, 95, 100, 100};

// A template file that passes the report's own check; the recording driver never reads it.
struct TemplateFile {
  TemplateFile()
      : path((std::filesystem::temp_directory_path() /
              ("korvell-template-" + std::to_string(::getpid()) + ".xls"))
                 .string()) {
    std::ofstream(path, std::ios::binary) << "template";
  }
  ~TemplateFile() { std::filesystem::remove(path); }
  const std::string path;
};

struct ReceiptReportTest : ::testing::Test {
  // Two counted materials and a third at the threshold share, a norm, prices
  // and test values that give every property.
  ReceiptRef fullReceipt() {
    ReceiptRef r = libs.receipt("Смесь А-1");
    coarse = libs.material("Щебень 5-20", Coarse, 2.7, 1400, 50);
    coarse->setPrice(500);
    sand = libs.material("Песок", Sand, 2.65, 1500, 80);
    sand->setPrice(300);
    dust = libs.material("Пыль", Dust, 2.8, 1100, 999, true);
    libs.add(r, coarse, 50);
    libs.add(r, sand, 40);
    libs.add(r, dust, 0.001);
    norm = libs.norm("ГОСТ 9128", Lower, Upper);
    r->setNorm(norm->id());
    const double t[] = {250, 251, 140, 253, 12.5};
    for (int i = 0; i < TestValueCount; ++i)
      r->setTestValue(i, t[i]);
    return r;
  }

  RecordingDriver runReport(const ReceiptRef& r) {
    RecordingDriver driver;
    EXPECT_TRUE(ReceiptReport().run(r, templateFile.path, driver, interaction));
    return driver;
  }

  TemplateFile templateFile;
  ReportLibraries libs;
  RecordingInteraction interaction;
  MaterialRef coarse, sand, dust;
  NormRef norm;
};

} // namespace

TEST_F(ReceiptReportTest, WritesEveryCellInOrder) {
  ReceiptRef r = fullReceipt();
  const RecordingDriver driver = runReport(r);

  // Every table in one call: a call to the office costs more than the cells in it.
  std::vector<std::string> calls;
  for (const auto& call : driver.calls())
    calls.push_back(call.operation + " " + call.argument);
  const std::vector<std::string> wantCalls{"start ",
                                           "openWorkbook " + templateFile.path,
                                           "selectSheet Receipt",
                                           "setCell A10",
                                           "setCell B14",
                                           "setCells A23",
                                           "setCells A36",
                                           "setCells F50",
                                           "setCells E59",
                                           "setCells M96",
                                           "setCells O96",
                                           "setCell O103",
                                           "setCells O105",
                                           "setCell L111",
                                           "markSaved "};
  EXPECT_EQ(calls, wantCalls);

  const double b = 3.5;
  std::vector<Cell> want{{"A10", text("Смесь А-1")}, {"B14", text("ГОСТ 9128")}};
  // Partial residues, 40 mm first, then the pan.
  const double coarseResidues[] = {0, 5, 15, 20, 50, 4, 1, 1, 1, 1, 1, 1};
  const double sandResidues[] = {0, 0, 0, 0, 5, 15, 20, 20, 20, 10, 5, 5};
  // Block by block, each row by row.
  want.push_back({"A23", text("Щебень 5-20")});
  for (int k = 0; k < 12; ++k)
    want.push_back({at(static_cast<char>('E' + k), 23), coarseResidues[k]});
  want.push_back({"A24", text("Песок")});
  for (int k = 0; k < 12; ++k)
    want.push_back({at(static_cast<char>('E' + k), 24), sandResidues[k]});
  // Composition, then bitumen right below it.
  want.insert(want.end(), {{"A36", text("Щебень 5-20")},
                           {"E36", 2.7},
                           {"G36", 1400.0},
                           {"I36", 50.0},
                           {"K36", 50 * 100 / 103.5},
                           {"M36", 50 * 1000 / 103.5}});
  want.insert(want.end(), {{"A37", text("Песок")},
                           {"E37", 2.65},
                           {"G37", 1500.0},
                           {"I37", 40.0},
                           {"K37", 40 * 100 / 103.5},
                           {"M37", 40 * 1000 / 103.5}});
  want.insert(want.end(), {{"A38", text("Битум")},
                           {"I38", b},
                           {"K38", 3.5 * 100 / 103.5},
                           {"M38", 3.5 * 1000 / 103.5}});
  // Upper bound, lower bound, then the mix, each from 40 mm.
  for (int s = 10; s >= 0; --s)
    want.push_back({at(static_cast<char>('F' + 10 - s), 50), Upper[s]});
  for (int s = 10; s >= 0; --s)
    want.push_back({at(static_cast<char>('F' + 10 - s), 51), Lower[s]});
  for (int s = 10; s >= 0; --s) {
    const double mix = (Coarse[s] * 50 + Sand[s] * 40 + Dust[s] * 0.001) * 0.01;
    want.push_back({at(static_cast<char>('F' + 10 - s), 52), mix});
  }
  // Fraction groups over the counted, non-powder materials.
  const double k = 100 / 103.5;
  const double d = (100 * 50 + 100 * 40 + 100 * 0.001) * 0.01 / k;
  const double groups[] = {250 / d, 1750 / d, 2700 / d, 4300 / d, 0, b * k};
  const char columns[] = {'E', 'G', 'I', 'K', 'M', 'O'};
  for (int g = 0; g < 6; ++g)
    want.push_back({at(columns[g], 59), groups[g]});
  double total = 0;
  for (int g = 0; g < 6; ++g) {
    want.push_back({at(columns[g], 60), 2000 * groups[g] * 0.01});
    total += 2000 * groups[g] * 0.01;
  }
  want.push_back({"E61", total});
  for (int i = 0; i < 13; ++i)
    want.push_back({at('M', 96 + i), cp1251("не менее ") + std::to_string(i + 1)});
  // Properties from the test values.
  const double rho = 250.0 / 111;
  const double rhoTrue = 100 / (50 / 2.7 + 40 / 2.65);
  const double rhoMix = 103.5 / (100 / rhoTrue + b);
  want.insert(want.end(), {{"O96", (1 - rho * 100 / 103.5 / rhoTrue) * 100},
                           {"O97", (1 - rho / rhoMix) * 100},
                           {"O98", 300.0 / 111},
                           {"O103", Formula{"=IF(N(O99)=0;\"\";12.500000 / O99)"}},
                           {"O105", rho},
                           {"O106", 80.0},
                           {"L111", (500 * 50 + 300 * 40) / 103.5}});
  expectCells(driver.cells(), want);

  // The Part's own worked figures.
  EXPECT_NEAR(std::get<double>(*driver.cell("K36")), 48.3092, 5e-5);
  EXPECT_NEAR(std::get<double>(*driver.cell("M36")), 483.092, 5e-4);
  EXPECT_NEAR(std::get<double>(*driver.cell("K38")), 3.3816, 5e-5);
  EXPECT_NEAR(std::get<double>(*driver.cell("M38")), 33.816, 5e-4);
  EXPECT_NEAR(std::get<double>(*driver.cell("O105")), 2.2523, 5e-5);
  EXPECT_NEAR(std::get<double>(*driver.cell("O98")), 2.7027, 5e-5);

  EXPECT_EQ(interaction.waits, 1);
  EXPECT_EQ(interaction.depth, 0);
  EXPECT_TRUE(interaction.messages.empty());
}

// On the default norm, a material measured on another series is carried to
// its sieves: the template's tables are written as always, but that
// material's residues (carried values) are left out, and the sieves' table
// below marks each carried sieve and names the material.
TEST_F(ReceiptReportTest, AMaterialOnAnotherSeriesIsMarkedBelowTheTemplate) {
  ReceiptRef r = fullReceipt();
  coarse->setSieves(*SieveSet::of(std::vector<double>{0.063, 0.5, 4, 8, 16, 31.5, 45}));
  const RecordingDriver driver = runReport(r);
  std::vector<std::string> calls;
  for (const auto& call : driver.calls())
    if (call.operation.starts_with("set"))
      calls.push_back(call.operation + " " + call.argument);
  for (const char* call : {"setCells F50", "setCells A113", "setPrintRange A1:Q125"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
  EXPECT_EQ(driver.cell("A23"), RecordingDriver::Value(cp1251("Щебень 5-20")));
  EXPECT_FALSE(driver.cell("E23"));
  EXPECT_TRUE(std::holds_alternative<double>(*driver.cell("E24"))); // the sand, measured there
  // 40 mm first; 0.071 mm is between the stone's 0.063 and 0.5: carried.
  EXPECT_EQ(driver.cell("A115"), RecordingDriver::Value(std::string("40*")));
  EXPECT_EQ(driver.cell("A125"), RecordingDriver::Value(cp1251("0,071*")));
  EXPECT_EQ(driver.cell("K125"), RecordingDriver::Value(cp1251("интерполировано: Щебень 5-20")));
}

// The fraction groups are cut at 40, 20, 10 and 5 mm: a group whose share
// uses a material's passing carried to one of those (or to 40 mm, by which
// every share but the bitumen's is divided) is marked, the others are not.
struct CarriedGroupsCase {
  const char* what;
  std::vector<double> coarseSeries;
  std::vector<const char*> marked; // the heads E57, G57, I57, K57, M57 that get "*"
};
void PrintTo(const CarriedGroupsCase& c, std::ostream* out) { *out << c.what; }

class CarriedGroups : public ReceiptReportTest,
                      public ::testing::WithParamInterface<CarriedGroupsCase> {};

TEST_P(CarriedGroups, MarkTheGroupsTheyReach) {
  ReceiptRef r = fullReceipt();
  coarse->setSieves(*SieveSet::of(GetParam().coarseSeries));
  const RecordingDriver driver = runReport(r);
  const std::pair<const char*, const char*> heads[] = {{"E57", "Фракция 20–40 мм"},
                                                       {"G57", "Фракция 10–20 мм"},
                                                       {"I57", "Фракция 5–10 мм"},
                                                       {"K57", "Фракция 0–5 мм"},
                                                       {"M57", "Минеральный порошок"}};
  const auto& marked = GetParam().marked;
  for (const auto& [address, head] : heads) {
    const bool mark = std::find_if(marked.begin(), marked.end(), [&](const char* m) {
                        return std::string(m) == address;
                      }) != marked.end();
    if (mark)
      EXPECT_EQ(driver.cell(address), Value(cp1251(head) + "*")) << address;
    else
      EXPECT_FALSE(driver.cell(address)) << address;
  }
  if (marked.empty())
    EXPECT_FALSE(driver.cell("G61"));
  else
    EXPECT_EQ(driver.cell("G61"),
              Value(cp1251("* по проходам, интерполированным на сита 40, 20, 10 и 5 мм")));
  // The norm is on the default sieves: the template's chart draws them as before.
  for (const auto& call : driver.calls())
    EXPECT_NE(call.operation, "setChartSeries");
}

INSTANTIATE_TEST_SUITE_P(
    , CarriedGroups,
    ::testing::Values(
        CarriedGroupsCase{
            "noneOfTheCuts", {0.063, 0.5, 4, 8, 16, 31.5, 45}, {"E57", "G57", "I57", "K57", "M57"}},
        CarriedGroupsCase{"everyCutMeasured", {0.063, 0.5, 5, 10, 20, 40}, {}},
        CarriedGroupsCase{"fiveCarried", {0.063, 0.5, 4, 10, 20, 40}, {"I57", "K57"}},
        CarriedGroupsCase{"twentyCarried", {0.063, 0.5, 5, 10, 22.4, 40}, {"E57", "G57"}}),
    [](const auto& param) { return std::string(param.param.what); });

TEST_F(ReceiptReportTest, ShareAboveThresholdCountsEverywhere) {
  ReceiptRef r = libs.receipt("Порог");
  libs.add(r, libs.material("Ровно порог", Coarse, 2.5, 0, 500), 0.001);
  libs.add(r, libs.material("Чуть выше", Sand, 2.5, 0, 7, true), 0.0011);
  r->setTestValue(1, 2);
  r->setTestValue(3, 1);
  const RecordingDriver driver = runReport(r);

  EXPECT_EQ(driver.cell("A23"), Value(text("Чуть выше")));
  EXPECT_EQ(driver.cell("A36"), Value(text("Чуть выше")));
  EXPECT_EQ(driver.cell("I36"), Value(0.0011));
  EXPECT_EQ(driver.cell("A37"), Value(text("Битум")));
  EXPECT_FALSE(driver.cell("A24"));
  EXPECT_FALSE(driver.cell("E37"));
  // The powder at 0.0011 is the only powder; the one at 0.001 adds no activity.
  const double d = (100 * 0.001 + 100 * 0.0011) * 0.01 / (100 / 103.5);
  EXPECT_DOUBLE_EQ(std::get<double>(*driver.cell("M59")), 0.0011 / (d * 0.01));
  EXPECT_EQ(driver.cell("O106"), Value(7.0));
}

TEST_F(ReceiptReportTest, ReceiptWithoutNormWritesEmptyNormTexts) {
  ReceiptRef r = libs.receipt("Без ГОСТа");
  libs.add(r, libs.material("Щебень", Coarse), 100);
  const RecordingDriver driver = runReport(r);

  EXPECT_EQ(driver.cell("B14"), Value(std::string()));
  for (int row = 96; row <= 108; ++row)
    EXPECT_EQ(driver.cell(at('M', row)), Value(std::string())) << "M" << row;
  for (char column = 'F'; column <= 'P'; ++column) {
    EXPECT_EQ(driver.cell(at(column, 50)), Value(100.0)) << column;
    EXPECT_EQ(driver.cell(at(column, 51)), Value(0.0)) << column;
  }
}

struct TestValueCase {
  const char* what;
  std::array<double, TestValueCount> t;
  double bitumen;
  bool written;
};

class TestValueCondition : public ReceiptReportTest,
                           public ::testing::WithParamInterface<TestValueCase> {};

TEST_P(TestValueCondition, PropertiesOnlyWhenDefined) {
  const TestValueCase& c = GetParam();
  ReceiptRef r = libs.receipt("Испытания");
  libs.add(r, libs.material("Щебень", Coarse, 2.7), 100);
  r->setBitumen(c.bitumen);
  for (int i = 0; i < TestValueCount; ++i)
    r->setTestValue(i, c.t[i]);
  const RecordingDriver driver = runReport(r);

  for (const char* cell : {"O96", "O97", "O98", "O103", "O105", "O106"})
    EXPECT_EQ(driver.cell(cell).has_value(), c.written) << cell;
  // The template's and the user's cells are never touched.
  for (const char* cell : {"O99", "O100", "O101", "O102", "O104"})
    EXPECT_FALSE(driver.cell(cell)) << cell;
  EXPECT_EQ(driver.calls().back().operation, "markSaved");
}

INSTANTIATE_TEST_SUITE_P(
    , TestValueCondition,
    ::testing::Values(TestValueCase{"met", {250, 251, 140, 253, 12.5}, 3.5, true},
                      TestValueCase{"allZero", {0, 0, 0, 0, 0}, 3.5, false},
                      TestValueCase{"t1EqualsT2", {250, 140, 140, 253, 12.5}, 3.5, false},
                      TestValueCase{"t2EqualsT3", {250, 251, 140, 140, 12.5}, 3.5, false},
                      TestValueCase{"bitumen100", {250, 251, 140, 253, 12.5}, 100, false},
                      TestValueCase{"bitumen0", {250, 251, 140, 253, 12.5}, 0, true}),
    [](const auto& param) { return std::string(param.param.what); });

TEST_F(ReceiptReportTest, FormulaTextIgnoresTheProcessLocale) {
  ReceiptRef r = libs.receipt("Локаль");
  libs.add(r, libs.material("Щебень", Coarse, 2.7), 100);
  const double t[] = {250, 251, 140, 253, 1234.0625};
  for (int i = 0; i < TestValueCount; ++i)
    r->setTestValue(i, t[i]);
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const bool russian = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
  const RecordingDriver driver = runReport(r);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(driver.cell("O103"), Value(Formula{"=IF(N(O99)=0;\"\";1234.062500 / O99)"}))
      << "Russian locale: " << russian;
}

TEST_F(ReceiptReportTest, UndefinedQuotientsLeaveTheirCellsEmpty) {
  // Nothing passes 40 mm (a new material keeps everything on the top sieve),
  // and no material has a true density.
  ReceiptRef r = libs.receipt("Пусто");
  libs.add(r, libs.material("Камень", Grading{}), 60);
  libs.add(r, libs.material("Порошок", Grading{}, 0, 0, 0, true), 40);
  const double t[] = {250, 251, 140, 253, 12.5};
  for (int i = 0; i < TestValueCount; ++i)
    r->setTestValue(i, t[i]);
  const RecordingDriver driver = runReport(r);

  for (const char* cell :
       {"E59", "G59", "I59", "K59", "M59", "E60", "G60", "I60", "K60", "M60", "E61", "O96", "O97"})
    EXPECT_FALSE(driver.cell(cell)) << cell << " = " << show(driver.cell(cell).value_or(Value{}));
  const double bitumenShare = 3.5 * (100 / 103.5);
  EXPECT_EQ(driver.cell("O59"), Value(bitumenShare));
  EXPECT_EQ(driver.cell("O60"), Value(2000 * bitumenShare * 0.01));
  EXPECT_NEAR(std::get<double>(*driver.cell("O98")), 2.7027, 5e-5);
  EXPECT_TRUE(driver.cell("O103"));
  for (const auto& write : driver.cells()) {
    const auto* number = std::get_if<double>(&write.value);
    EXPECT_TRUE(!number || std::isfinite(*number)) << write.argument;
  }
}

TEST_F(ReceiptReportTest, ThirteenEntriesFillTheLayout) {
  ReceiptRef r = libs.receipt("Тринадцать");
  for (int i = 0; i < 13; ++i)
    libs.add(r, libs.material("М" + std::to_string(i + 1), Sand), 5);
  libs.add(r, libs.material("Ноль", Sand), 0);
  const RecordingDriver driver = runReport(r);

  EXPECT_EQ(driver.cell("A35"), Value(text("М13")));
  EXPECT_EQ(driver.cell("A48"), Value(text("М13")));
  EXPECT_EQ(driver.cell("A49"), Value(text("Битум")));
  EXPECT_TRUE(interaction.messages.empty());
}

TEST_F(ReceiptReportTest, FourteenEntriesAreRefusedBeforeAnythingStarts) {
  ReceiptRef r = libs.receipt("Четырнадцать");
  for (int i = 0; i < 14; ++i)
    libs.add(r, libs.material("М" + std::to_string(i + 1), Sand), 5);
  const RecordingDriver driver = runReport(r);

  EXPECT_TRUE(driver.calls().empty());
  EXPECT_EQ(interaction.waits, 0);
  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(interaction.messages[0].caption, text("Внимание!"));
  EXPECT_EQ(interaction.messages[0].icon, Interaction::Exclamation);
  EXPECT_NE(interaction.messages[0].text.find("14"), std::string::npos)
      << utf8FromCp1251(interaction.messages[0].text);
}

struct FailureCase {
  const char* what;
  int failingCall; // index among the driver's calls
  std::int32_t code;
  const char* text;
};

class ReportFailure : public ReceiptReportTest,
                      public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReportFailure, EndsTheRunWithOneErrorMessage) {
  const FailureCase& c = GetParam();
  ReceiptRef r = fullReceipt();
  RecordingDriver driver;
  driver.failAt(c.failingCall, c.code);
  EXPECT_TRUE(ReceiptReport().run(r, templateFile.path, driver, interaction));

  // What the run started is let go, and nothing is marked saved.
  ASSERT_EQ(static_cast<int>(driver.calls().size()), c.failingCall + 1);
  EXPECT_EQ(driver.calls().back().operation, "abandon");
  for (const auto& call : driver.calls())
    EXPECT_NE(call.operation, "markSaved");
  ASSERT_EQ(interaction.messages.size(), 1u);
  const auto& message = interaction.messages[0];
  EXPECT_EQ(message.caption, text("Ошибка!"));
  EXPECT_EQ(message.icon, Interaction::Error);
  EXPECT_EQ(utf8FromCp1251(message.text), c.text);
  EXPECT_FALSE(message.whileWaiting);
  EXPECT_EQ(interaction.depth, 0);
}

INSTANTIATE_TEST_SUITE_P(
    , ReportFailure,
    ::testing::Values(FailureCase{"noOffice", 0, AutomationCode::InvalidPointer,
                                  "Oops - hit an error!\n\nCode = 80004003\nCode meaning = "
                                  "Недопустимый указатель\nSource = (null)\nDescription = (null)"},
                      FailureCase{"noSheet", 2, AutomationCode::BadIndex,
                                  "Oops - hit an error!\n\nCode = 8002000b\nCode meaning = "
                                  "Недопустимый индекс.\nSource = (null)\nDescription = (null)"},
                      FailureCase{"midway", 6, static_cast<std::int32_t>(0x80040201),
                                  "Oops - hit an error!\n\nCode = 80040201\nCode meaning = "
                                  "Ошибка IDispatch № 1\nSource = (null)\nDescription = (null)"}),
    [](const auto& param) { return std::string(param.param.what); });

// The PDF is the same filled workbook, exported once the office has caught
// up with it; a write that fails is the run's one message, and nothing of the
// run is left behind.
TEST_F(ReceiptReportTest, PdfRunExportsTheFilledWorkbookLast) {
  const ReceiptRef r = fullReceipt();
  RecordingDriver shown;
  ReceiptReport().run(r, templateFile.path, shown, interaction);
  RecordingDriver driver;
  EXPECT_TRUE(
      ReceiptReport().runToPdf(r, templateFile.path, "/out/Смесь.pdf", driver, interaction));
  ASSERT_EQ(driver.calls().size(), shown.calls().size() + 1);
  EXPECT_EQ(driver.cells().size(), shown.cells().size());
  EXPECT_EQ(driver.calls().end()[-2].operation, "markSaved");
  EXPECT_EQ(driver.calls().back().operation, "exportPdf");
  EXPECT_EQ(driver.calls().back().argument, "/out/Смесь.pdf");
  EXPECT_TRUE(interaction.messages.empty());

  RecordingDriver failing;
  failing.failAt(static_cast<int>(shown.calls().size()), AutomationCode::WriteFault);
  EXPECT_FALSE(
      ReceiptReport().runToPdf(r, templateFile.path, "/out/Смесь.pdf", failing, interaction));
  EXPECT_EQ(failing.calls().back().operation, "abandon");
  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_NE(utf8FromCp1251(interaction.messages[0].text)
                .find("Системе не удается произвести запись на указанное устройство."),
            std::string::npos);
}

TEST(AutomationErrorTest, CodeMeanings) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x80004003, "Недопустимый указатель"},
      {0x8002000B, "Недопустимый индекс."},
      {0x80020009, "Исключение."},
      {0x8007000E, "Недостаточно ресурсов памяти для завершения операции."},
      {0x80070002, "Не удается найти указанный файл."},
      {0x8007000D, "Недопустимые данные."},
      {0x8007001E, "Системе не удается произвести чтение с указанного устройства."},
      {0x800705B4, "Операция возвращена из-за превышения времени ожидания."},
      {0x80040201, "Ошибка IDispatch № 1"},
      {0x8004FFFF, "Ошибка IDispatch № 65023"},
      {0x80040200, "Неизвестная ошибка 0x80040200"},
      {0x80050000, "Неизвестная ошибка 0x80050000"},
      {0x0000ABCD, "Неизвестная ошибка 0xABCD"},
  };
  for (const auto& [code, meaning] : cases)
    EXPECT_EQ(utf8FromCp1251(codeMeaning(static_cast<std::int32_t>(code))), meaning)
        << std::hex << code;
}

TEST(AutomationErrorTest, MessageCarriesTheOfficeTexts) {
  const AutomationError error(AutomationCode::Exception,
                              std::string("com.sun.star.lang.IllegalArgumentException"),
                              cp1251("Файл не найден"));
  RecordingInteraction interaction;
  reportAutomationError(error, interaction);
  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(interaction.messages[0].text,
            cp1251("Oops - hit an error!\n\nCode = 80020009\nCode meaning = Исключение.\n"
                   "Source = com.sun.star.lang.IllegalArgumentException\nDescription = "
                   "Файл не найден"));
  EXPECT_EQ(interaction.messages[0].caption, cp1251("Ошибка!"));
}

TEST_F(ReceiptReportTest, NamesAreTextsAndTheStrengthRatioTheOnlyFormula) {
  ReceiptRef r = libs.receipt("=A1*2");
  libs.add(r, libs.material("=1+1", Sand, 2.65), 100);
  NormRef n = libs.norm("=СУММ(E23:P23)", Lower, Upper);
  n->setRequirement(0, "=O96");
  r->setNorm(n->id());
  const double t[] = {250, 251, 140, 253, 12.5};
  for (int i = 0; i < TestValueCount; ++i)
    r->setTestValue(i, t[i]);
  const RecordingDriver driver = runReport(r);

  EXPECT_EQ(driver.cell("A10"), Value(std::string("=A1*2")));
  EXPECT_EQ(driver.cell("A23"), Value(std::string("=1+1")));
  EXPECT_EQ(driver.cell("A36"), Value(std::string("=1+1")));
  EXPECT_EQ(driver.cell("B14"), Value(text("=СУММ(E23:P23)")));
  EXPECT_EQ(driver.cell("M96"), Value(std::string("=O96")));
  std::vector<std::string> formulas;
  for (const auto& write : driver.cells())
    if (std::holds_alternative<Formula>(write.value))
      formulas.push_back(write.argument);
  EXPECT_EQ(formulas, std::vector<std::string>{"O103"});
}

TEST_F(ReceiptReportTest, NoCountedEntryPutsTheBitumenRowAt36) {
  ReceiptRef r = libs.receipt("Почти пусто");
  libs.add(r, libs.material("Следы", Sand, 2.65, 1500, 40), 0.001);
  const RecordingDriver driver = runReport(r);

  EXPECT_FALSE(driver.cell("A23"));
  EXPECT_EQ(driver.cell("A36"), Value(text("Битум")));
  EXPECT_EQ(driver.cell("I36"), Value(3.5));
  EXPECT_FALSE(driver.cell("E36"));
  EXPECT_FALSE(driver.cell("A37"));
  // The uncounted share still weighs in the mix grading the receipt computed.
  EXPECT_EQ(driver.cell("F52"), Value(r->mixPassing()[10]));
  EXPECT_EQ(driver.calls().back().operation, "markSaved");
}

struct TemplateCase {
  const char* what;
  // Makes the template at the path given, or leaves it absent.
  void (*make)(const std::filesystem::path&);
  const char* text; // the message, with <path> for the template's path
};

class BadTemplate : public ReceiptReportTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(BadTemplate, IsRefusedBeforeTheOfficeIsAsked) {
  const TemplateCase& c = GetParam();
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-bad-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "korvell.xls";
  c.make(path);
  RecordingDriver driver;
  ReceiptReport().run(fullReceipt(), path.string(), driver, interaction);
  std::filesystem::remove_all(folder);

  for (const auto& call : driver.calls())
    EXPECT_EQ(call.operation, "abandon");
  ASSERT_EQ(interaction.messages.size(), 1u);
  std::string want = c.text;
  want.replace(want.find("<path>"), 6, path.string());
  EXPECT_EQ(utf8FromCp1251(interaction.messages[0].text), want);
  EXPECT_EQ(interaction.messages[0].icon, Interaction::Error);
}

INSTANTIATE_TEST_SUITE_P(
    , BadTemplate,
    ::testing::Values(
        TemplateCase{"missing", [](const std::filesystem::path&) {},
                     "Oops - hit an error!\n\nCode = 80070002\nCode meaning = Не удается найти "
                     "указанный файл.\nSource = (null)\nDescription = Нет файла шаблона отчёта "
                     "<path>"},
        TemplateCase{"empty", [](const std::filesystem::path& p) { std::ofstream{p}; },
                     "Oops - hit an error!\n\nCode = 8007000d\nCode meaning = Недопустимые "
                     "данные.\nSource = (null)\nDescription = Файл шаблона отчёта пуст: <path>"},
        TemplateCase{"folder",
                     [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
                     "Oops - hit an error!\n\nCode = 8007001e\nCode meaning = Системе не удается "
                     "произвести чтение с указанного устройства.\nSource = (null)\nDescription = "
                     "Файл шаблона отчёта не читается: <path>"}),
    [](const auto& param) { return std::string(param.param.what); });

TEST(CellAddressTest, ShiftsAndSpans) {
  EXPECT_EQ(shiftedAddress("E23", 11, 1), "P24");
  EXPECT_EQ(shiftedAddress("Z1", 1, 0), "AA1");
  EXPECT_EQ(shiftedAddress("AZ9", 1, 1), "BA10");
  EXPECT_EQ(blockRange("M96", 1, 13), "M96:M108");
  EXPECT_EQ(blockRange("A36", 13, 1), "A36:M36");
  for (const char* bad : {"", "A", "23", "A0", "a1", "A1B", "A-1"})
    EXPECT_THROW(shiftedAddress(bad, 0, 0), std::invalid_argument) << '"' << bad << '"';
}
