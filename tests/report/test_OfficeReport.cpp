#include "AutomationError.h"
#include "CellAddress.h"
#include "OfficeConnection.h"
#include "OfficeDriver.h"
#include "ReceiptReport.h"
#include "RecordingDriver.h"
#include "NumberText.h"
#include "ReceiptSeries.h"
#include "ReportTestSupport.h"

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/chart/ChartAxisAssign.hpp>
#include <com/sun/star/chart/ChartDataCaption.hpp>
#include <com/sun/star/chart/XAxisXSupplier.hpp>
#include <com/sun/star/chart/XChartDataArray.hpp>
#include <com/sun/star/chart/XChartDocument.hpp>
#include <com/sun/star/chart/XTwoAxisYSupplier.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XTableChart.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <sys/mount.h>
#include <thread>

using namespace css;

namespace {

const std::string TemplatePath = KORVELL_TEMPLATE_XLS;

// A connection of the test's own, as each report makes one: an office that
// refuses a hand-over is asked again by the connection itself.
uno::Reference<uno::XComponentContext> officeContext() { return office::connect().context; }

uno::Reference<frame::XDesktop2> desktop() { return frame::Desktop::create(officeContext()); }

std::vector<uno::Reference<sheet::XSpreadsheetDocument>> openWorkbooks() {
  std::vector<uno::Reference<sheet::XSpreadsheetDocument>> found;
  const auto components = desktop()->getComponents()->createEnumeration();
  while (components->hasMoreElements()) {
    uno::Reference<sheet::XSpreadsheetDocument> document(components->nextElement(), uno::UNO_QUERY);
    if (document.is())
      found.push_back(document);
  }
  return found;
}

// The first report of the run starts the office; it is ended after the last test.
class OfficeEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    try {
      desktop()->terminate();
    } catch (const uno::Exception&) {
      // The bridge goes down with the office; that is the point.
    }
  }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

// The report as the program runs it: through an office driver of its own,
// whose references go when the run ends.
void reportInOffice(const ReceiptRef& receipt, const std::string& templatePath,
                    Interaction& interaction) {
  OfficeDriver driver;
  ReceiptReport().run(receipt, templatePath, driver, interaction);
}

std::string utf8(const rtl::OUString& text) {
  const rtl::OString bytes = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return std::string(bytes.getStr(), bytes.getLength());
}

// The size axis shows no numbers of its own; the fourth series, on a hidden
// axis tall enough to lay every point on the foot, shows each size as its label.
void expectSieveLabels(const uno::Reference<chart::XChartDocument>& chart) {
  const auto diagram = chart->getDiagram();
  const uno::Reference<beans::XPropertySet> xAxis(
      uno::Reference<chart::XAxisXSupplier>(diagram, uno::UNO_QUERY_THROW)->getXAxis(),
      uno::UNO_QUERY_THROW);
  EXPECT_FALSE(xAxis->getPropertyValue("DisplayLabels").get<bool>());
  EXPECT_TRUE(xAxis->getPropertyValue("ReverseDirection").get<bool>());
  // Row 0 of an XY diagram is its x values.
  const auto labels = diagram->getDataRowProperties(4);
  EXPECT_EQ(labels->getPropertyValue("Axis").get<sal_Int32>(), chart::ChartAxisAssign::SECONDARY_Y);
  EXPECT_EQ(labels->getPropertyValue("DataCaption").get<sal_Int32>(),
            chart::ChartDataCaption::VALUE);
  const uno::Reference<beans::XPropertySet> hidden(
      uno::Reference<chart::XTwoAxisYSupplier>(diagram, uno::UNO_QUERY_THROW)->getSecondaryYAxis(),
      uno::UNO_QUERY_THROW);
  EXPECT_GE(hidden->getPropertyValue("Max").get<double>(), 1000 * SieveSeries.back());
  EXPECT_EQ(hidden->getPropertyValue("Min").get<double>(), 0);
  EXPECT_FALSE(hidden->getPropertyValue("DisplayLabels").get<bool>());
}

void exportPdf(const uno::Reference<uno::XInterface>& document, const std::string& path) {
  beans::PropertyValue filter;
  filter.Name = "FilterName";
  filter.Value <<= rtl::OUString("calc_pdf_Export");
  uno::Reference<frame::XStorable>(document, uno::UNO_QUERY_THROW)
      ->storeToURL(office::fileUrl(path), uno::Sequence<beans::PropertyValue>(&filter, 1));
}

// What a poppler tool prints for the file.
std::string poppler(const std::string& tool, const std::filesystem::path& pdf) {
  const std::string command = tool + " '" + pdf.string() + "'" + (tool == "pdfinfo" ? "" : " -");
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string output;
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
    output.append(buffer, n);
  return output;
}

int pageCount(const std::filesystem::path& pdf) {
  const std::string info = poppler("pdfinfo", pdf);
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The PDF's text with every run of white space one blank: a cell's text that
// wraps reads as one line, a cell's text cut short does not.
std::string flatText(const std::filesystem::path& pdf) {
  std::string flat;
  for (const char c : poppler("pdftotext", pdf)) {
    const bool blank = c == ' ' || c == '\n' || c == '\f';
    if (!blank || (!flat.empty() && flat.back() != ' '))
      flat += blank ? ' ' : c;
  }
  return flat;
}

// The smallest height of a box poppler gives the word, in points: the size it is printed at.
double smallestWordHeight(const std::filesystem::path& pdf, const std::string& word) {
  const std::string boxes = poppler("pdftotext -bbox", pdf);
  double smallest = 1e9;
  for (std::size_t at = 0; (at = boxes.find(">" + word + "</word>", at)) != std::string::npos;
       ++at) {
    const auto begin = boxes.rfind("<word ", at);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    if (std::sscanf(boxes.c_str() + begin,
                    "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &xMin, &yMin,
                    &xMax, &yMax) == 4)
      smallest = std::min(smallest, yMax - yMin);
  }
  return smallest;
}

// Every cell of the workbook's sheets that holds an error value, as the office
// has it or as text that reads like one: "Receipt.O103 #DIV/0!".
std::vector<std::string> cellsWithErrors(const uno::Reference<sheet::XSpreadsheetDocument>& book) {
  std::vector<std::string> found;
  const auto sheets = book->getSheets();
  for (const rtl::OUString& name : sheets->getElementNames()) {
    const uno::Reference<sheet::XSpreadsheet> sheet(sheets->getByName(name), uno::UNO_QUERY_THROW);
    const auto cursor = sheet->createCursor();
    uno::Reference<sheet::XUsedAreaCursor>(cursor, uno::UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    const auto end = uno::Reference<sheet::XCellRangeAddressable>(cursor, uno::UNO_QUERY_THROW)
                         ->getRangeAddress();
    for (sal_Int32 row = 0; row <= end.EndRow; ++row)
      for (sal_Int32 column = 0; column <= end.EndColumn; ++column) {
        const auto c = sheet->getCellByPosition(column, row);
        const std::string shown =
            utf8(uno::Reference<text::XTextRange>(c, uno::UNO_QUERY_THROW)->getString());
        if ((c->getType() == table::CellContentType_FORMULA && c->getError() != 0) ||
            shown.starts_with("#") || shown.starts_with("Err:"))
          found.push_back(utf8(name) + "." + shiftedAddress("A1", column, row) + " " + shown);
      }
  }
  return found;
}

struct OfficeReportTest : ::testing::Test {
  // Every test starts and ends without a workbook open.
  void SetUp() override { closeWorkbooks(); }
  void TearDown() override { closeWorkbooks(); }

  static void closeWorkbooks() {
    for (const auto& workbook : openWorkbooks())
      uno::Reference<util::XCloseable>(workbook, uno::UNO_QUERY_THROW)->close(true);
  }

  static uno::Reference<sheet::XSpreadsheet>
  receiptSheet(const uno::Reference<sheet::XSpreadsheetDocument>& book) {
    return uno::Reference<sheet::XSpreadsheet>(book->getSheets()->getByName("Receipt"),
                                               uno::UNO_QUERY_THROW);
  }

  static uno::Reference<table::XCell> cell(const uno::Reference<sheet::XSpreadsheet>& sheet,
                                           const std::string& a) {
    return sheet->getCellRangeByName(rtl::OUString::createFromAscii(a.c_str()))
        ->getCellByPosition(0, 0);
  }

  static uno::Reference<chart::XChartDocument>
  onlyChart(const uno::Reference<sheet::XSpreadsheet>& sheet) {
    const auto charts =
        uno::Reference<table::XTableChartsSupplier>(sheet, uno::UNO_QUERY_THROW)->getCharts();
    const auto names = charts->getElementNames();
    EXPECT_EQ(names.getLength(), 1);
    const uno::Reference<document::XEmbeddedObjectSupplier> embedded(charts->getByName(names[0]),
                                                                     uno::UNO_QUERY_THROW);
    return uno::Reference<chart::XChartDocument>(embedded->getEmbeddedObject(),
                                                 uno::UNO_QUERY_THROW);
  }

  static std::string text(const uno::Reference<table::XCell>& c) {
    return utf8(uno::Reference<text::XTextRange>(c, uno::UNO_QUERY_THROW)->getString());
  }

  ReportLibraries libs;
  RecordingInteraction interaction;
};

} // namespace

TEST_F(OfficeReportTest, FilledReportHoldsEveryWrittenCell) {
  ReceiptRef receipt = libs.receipt("Смесь =А-1");
  MaterialRef coarse =
      libs.material("Щебень 5-20", {1, 2, 3, 4, 5, 6, 10, 60, 80, 95, 100}, 2.7, 1400, 50);
  coarse->setPrice(500);
  // A name from a library file that looks like a formula must stay text.
  MaterialRef sand =
      libs.material("=1+1", {5, 10, 20, 40, 60, 80, 95, 100, 100, 100, 100}, 2.65, 1500, 80);
  sand->setPrice(300);
  libs.add(receipt, coarse, 55);
  libs.add(receipt, sand, 45);
  NormRef norm = libs.norm("ГОСТ 9128", {4, 6, 10, 15, 20, 28, 40, 60, 75, 90, 100},
                           {10, 14, 20, 28, 36, 46, 60, 80, 95, 100, 100});
  receipt->setNorm(norm->id());
  const double t[] = {250, 251, 140, 253, 12.5};
  for (int i = 0; i < TestValueCount; ++i)
    receipt->setTestValue(i, t[i]);

  reportInOffice(receipt, TemplatePath, interaction);
  ASSERT_TRUE(interaction.messages.empty()) << utf8FromCp1251(interaction.messages[0].text);
  EXPECT_EQ(interaction.waits, 1);

  const auto workbooks = openWorkbooks();
  ASSERT_EQ(workbooks.size(), 1u);
  const auto& workbook = workbooks[0];
  // Untitled, so "Save" asks for a new name; unmodified, so closing asks nothing.
  EXPECT_FALSE(uno::Reference<frame::XStorable>(workbook, uno::UNO_QUERY_THROW)->hasLocation());
  EXPECT_FALSE(uno::Reference<util::XModifiable>(workbook, uno::UNO_QUERY_THROW)->isModified());

  // The cells the layout writes, as a recording run of the same receipt lists them.
  RecordingDriver recording;
  RecordingInteraction quiet;
  ReceiptReport().run(receipt, TemplatePath, recording, quiet);
  const auto sheet = receiptSheet(workbook);
  int formulas = 0;
  for (const auto& write : recording.cells()) {
    const auto c = cell(sheet, write.argument);
    if (const auto* number = std::get_if<double>(&write.value)) {
      EXPECT_EQ(c->getType(), table::CellContentType_VALUE) << write.argument;
      EXPECT_EQ(c->getValue(), *number) << write.argument;
    } else if (const auto* string = std::get_if<std::string>(&write.value)) {
      EXPECT_EQ(c->getType(),
                string->empty() ? table::CellContentType_EMPTY : table::CellContentType_TEXT)
          << write.argument;
      EXPECT_EQ(text(c), utf8FromCp1251(*string)) << write.argument;
    } else {
      ++formulas;
      EXPECT_EQ(c->getType(), table::CellContentType_FORMULA) << write.argument;
    }
  }
  EXPECT_EQ(formulas, 1);
  EXPECT_EQ(cellsWithErrors(workbook), std::vector<std::string>{});
  // What a block leaves out is empty, not an empty text: the bitumen row's
  // densities, the total row beside its one figure, a name's merged-over cells.
  for (const char* gap : {"E38", "G38", "G61", "O61", "B23", "D36"})
    EXPECT_EQ(cell(sheet, gap)->getType(), table::CellContentType_EMPTY) << gap;
  EXPECT_EQ(text(cell(sheet, "A24")), "=1+1");
  EXPECT_EQ(text(cell(sheet, "A10")), "Смесь =А-1");

  // KORVELL_REPORT_PDF=<file> keeps the filled report as a PDF, to look at it as a user would.
  if (const char* pdf = std::getenv("KORVELL_REPORT_PDF"))
    exportPdf(workbook, pdf);

  // The user's cells are left alone, and the one formula divides t4 by what the user enters in O99.
  for (const char* own : {"O99", "O100", "O101", "O102", "O104"})
    EXPECT_EQ(cell(sheet, own)->getType(), table::CellContentType_EMPTY) << own;
  // Until a strength is entered there is nothing to divide by: the cell shows
  // nothing, and holds no error value for the PDF to carry, drawn or not.
  const auto ratio = cell(sheet, "O103");
  const auto strength = cell(sheet, "O99");
  for (const char* entered : {"", "0", "нет"}) {
    strength->setFormula(rtl::OUString::fromUtf8(entered));
    EXPECT_EQ(ratio->getError(), 0) << entered;
    EXPECT_EQ(text(ratio), "") << entered;
  }
  strength->setValue(4);
  EXPECT_DOUBLE_EQ(ratio->getValue(), 3.125);

  // The template's chart reads the mix row that was written.
  const auto chart = onlyChart(sheet);
  const auto data =
      uno::Reference<chart::XChartDataArray>(chart->getData(), uno::UNO_QUERY_THROW)->getData();
  // One row of values per series, each followed by the sieve sizes it is drawn
  // against; the fourth series is the sizes themselves, the axis's labels.
  ASSERT_EQ(data.getLength(), 8);
  const Grading sizes = SieveSeries;
  const Grading* series[] = {&receipt->envelopeUpper(), &receipt->envelopeLower(),
                             &receipt->mixPassing(), &sizes};
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(data[2 * k].getLength(), SieveCount);
    ASSERT_EQ(data[2 * k + 1].getLength(), SieveCount);
    for (int column = 0; column < SieveCount; ++column) {
      const int sieve = SieveCount - 1 - column;
      EXPECT_EQ(data[2 * k][column], (*series[k])[sieve]) << "series " << k << ", sieve " << sieve;
      EXPECT_EQ(data[2 * k + 1][column], SieveSeries[sieve])
          << "series " << k << ", sieve " << sieve;
    }
  }
  expectSieveLabels(chart);
}

namespace {

// Receipts the user has not finished: the report leaves what it cannot work
// out empty, and an empty cell must print as nothing.
struct MissingInputsCase {
  const char* what;
  ReceiptRef (*receipt)(ReportLibraries&);
};
void PrintTo(const MissingInputsCase& c, std::ostream* out) { *out << c.what; }

// Weighed samples, with no strength entered yet for the water resistance to divide by.
void weighed(const ReceiptRef& receipt) {
  const double t[] = {250, 251, 140, 253, 12.5};
  for (int i = 0; i < TestValueCount; ++i)
    receipt->setTestValue(i, t[i]);
}

const MissingInputsCase missingInputs[] = {
    {"emptyReceipt", [](ReportLibraries& libs) { return libs.receipt("Пустой"); }},
    {"noDensities",
     [](ReportLibraries& libs) {
       ReceiptRef receipt = libs.receipt("Без плотностей");
       libs.add(receipt, libs.material("Песок", {5, 10, 20, 40, 60, 80, 95, 100, 100, 100, 100}),
                100);
       receipt->setNorm(libs.norm("ГОСТ", {}, {})->id());
       weighed(receipt);
       return receipt;
     }},
    {"zeroShares",
     [](ReportLibraries& libs) {
       ReceiptRef receipt = libs.receipt("Доли не заданы");
       libs.add(receipt,
                libs.material("Щебень", {1, 2, 3, 4, 5, 6, 10, 60, 80, 95, 100}, 2.7, 1400), 0);
       libs.add(receipt,
                libs.material("Песок", {5, 10, 20, 40, 60, 80, 95, 100, 100, 100, 100}, 2.65), 0);
       weighed(receipt);
       return receipt;
     }},
    {"coarserThan40",
     [](ReportLibraries& libs) {
       ReceiptRef receipt = libs.receipt("Валуны");
       libs.add(receipt, libs.material("Камень", {}, 2.7, 1500), 100);
       weighed(receipt);
       return receipt;
     }},
};

} // namespace

class ReportWithMissingInputs : public OfficeReportTest,
                                public ::testing::WithParamInterface<MissingInputsCase> {};

TEST_P(ReportWithMissingInputs, HoldsNoErrorValue) {
  reportInOffice(GetParam().receipt(libs), TemplatePath, interaction);
  ASSERT_TRUE(interaction.messages.empty()) << utf8FromCp1251(interaction.messages[0].text);
  const auto workbooks = openWorkbooks();
  ASSERT_EQ(workbooks.size(), 1u);
  EXPECT_EQ(cellsWithErrors(workbooks[0]), std::vector<std::string>{});
  const std::string name = text(cell(receiptSheet(workbooks[0]), "A10"));

  // Nor does the printed report carry one, drawn in any colour.
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-empties-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  exportPdf(workbooks[0], (folder / "report.pdf").string());
  const std::string text = flatText(folder / "report.pdf");
  std::filesystem::remove_all(folder);
  ASSERT_NE(text.find(name), std::string::npos) << text;
  for (const char* error : {"#", "Err:"})
    EXPECT_EQ(text.find(error), std::string::npos) << error << " in\n" << text;
}

INSTANTIATE_TEST_SUITE_P(, ReportWithMissingInputs, ::testing::ValuesIn(missingInputs),
                         [](const auto& param) { return std::string(param.param.what); });

namespace {

// A receipt on a 58406 norm of thirteen sieves: one material measured on that
// series, one on the default sieves and carried to it.
ReceiptRef thirteenSieveReceipt(ReportLibraries& libs) {
  const SieveSet series = standardSieveSets().at(1).sieves;
  NormRef norm = libs.norms.lookupTyped(libs.norms.create(cp1251("ГОСТ Р 58406.2 ЩМА-16")));
  norm->setSieves(series);
  for (int s = series.count() - 1; s >= 0; --s) {
    norm->setUpperBound(s, std::min(100.0, 12.0 + 7 * s));
    norm->setLowerBound(s, std::min(100.0, 2.0 + 6 * s));
  }
  MaterialRef stone = libs.materials.lookupTyped(libs.materials.create(cp1251("Щебень 11-16")));
  stone->setSieves(series);
  for (int s = series.count() - 1; s >= 0; --s)
    stone->setMeasuredPassing(s, std::min(100.0, 1.0 + 8.5 * s));
  // Passing nothing at 0.071 mm, it passes nothing at 0.063 mm either.
  MaterialRef sand = libs.material("Песок старый", {0, 10, 20, 40, 60, 80, 95, 100, 100, 100, 100});
  ReceiptRef receipt = libs.receipt("ЩМА-16");
  libs.add(receipt, stone, 70);
  libs.add(receipt, sand, 30);
  receipt->setNorm(norm->id());
  return receipt;
}

} // namespace

// A receipt on a norm of thirteen sieves: its gradings as a table of their
// own below the template's, one row a sieve, coarsest first, the sieves where
// the material measured on the old sieves is interpolated marked and the
// material named; the print range holds the table, the template's chart
// draws it, the fraction groups are marked, and the PDF prints them.
TEST_F(OfficeReportTest, ThirteenSieveNormGetsTheSeriesRows) {
  const SieveSet series = standardSieveSets().at(1).sieves;
  ASSERT_EQ(series.count(), 13);
  ReceiptRef receipt = thirteenSieveReceipt(libs);
  const ReceiptGradings g = receiptGradings(*receipt);

  reportInOffice(receipt, TemplatePath, interaction);
  ASSERT_TRUE(interaction.messages.empty()) << utf8FromCp1251(interaction.messages[0].text);
  const auto workbook = openWorkbooks().at(0);
  const auto sheet = receiptSheet(workbook);
  EXPECT_EQ(text(cell(sheet, "A113")), "Зерновой состав на ситах нормы (13 сит); * — по интерполяции");
  EXPECT_EQ(text(cell(sheet, "I114")), "Смесь, %");
  for (int k = 0; k < 13; ++k) {
    const int s = 12 - k;
    const std::string row = std::to_string(115 + k);
    SCOPED_TRACE(row);
    std::string size = shortestText(series.size(s));
    std::replace(size.begin(), size.end(), '.', ',');
    // 45 mm is above the old series' 40 mm, where the sand passes 100: carried too.
    EXPECT_TRUE(g.isInterpolated(s));
    EXPECT_EQ(text(cell(sheet, "A" + row)), size + "*");
    EXPECT_EQ(cell(sheet, "E" + row)->getValue(), g.upper[s]);
    EXPECT_EQ(cell(sheet, "G" + row)->getValue(), g.lower[s]);
    EXPECT_EQ(cell(sheet, "I" + row)->getValue(), g.mix[s]);
    EXPECT_EQ(text(cell(sheet, "K" + row)), "интерполировано: Песок старый");
  }
  EXPECT_EQ(cell(sheet, "A128")->getType(), table::CellContentType_EMPTY);
  // The template's tables of the eleven sieves hold no carried values.
  for (const char* empty : {"F50", "P52", "E23", "P23"})
    EXPECT_EQ(cell(sheet, empty)->getType(), table::CellContentType_EMPTY) << empty;
  EXPECT_EQ(text(cell(sheet, "A23")), "Щебень 11-16");
  const auto areas =
      uno::Reference<sheet::XPrintAreas>(sheet, uno::UNO_QUERY_THROW)->getPrintAreas();
  ASSERT_EQ(areas.getLength(), 1);
  EXPECT_EQ(areas[0].EndRow, 126);
  EXPECT_EQ(areas[0].EndColumn, 16);
  EXPECT_EQ(cellsWithErrors(workbook), std::vector<std::string>{});

  // The template's chart draws the table's rows: the bounds and the mix
  // against the sizes, coarsest first, and the sizes against themselves as
  // the axis's labels, its looks and series names those of the template.
  const auto chart = onlyChart(sheet);
  const uno::Reference<chart::XChartDataArray> array(chart->getData(), uno::UNO_QUERY_THROW);
  const auto data = array->getData();
  // The table runs down the sheet, so the chart's data array has a row for
  // each sieve and a column for each series' y values and then its x values.
  ASSERT_EQ(data.getLength(), 13);
  const SieveGrading* drawn[] = {&g.upper, &g.lower, &g.mix};
  for (int row = 0; row < 13; ++row) {
    const int s = 12 - row;
    ASSERT_EQ(data[row].getLength(), 8);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(data[row][2 * k], k < 3 ? (*drawn[k])[s] : series.size(s))
          << "series " << k << ", sieve " << s;
      EXPECT_EQ(data[row][2 * k + 1], series.size(s)) << "series " << k << ", sieve " << s;
    }
  }
  expectSieveLabels(chart);
  const auto names = array->getColumnDescriptions();
  ASSERT_GE(names.getLength(), 5);
  EXPECT_EQ(utf8(names[4]), "Смесь: полные проходы, %");
  EXPECT_EQ(uno::Reference<util::XModifiable>(workbook, uno::UNO_QUERY_THROW)->isModified(), false);

  // Every fraction group rests on the material carried to 40, 20, 10 and 5 mm.
  for (const char* head : {"E57", "G57", "I57", "K57", "M57"})
    EXPECT_TRUE(text(cell(sheet, head)).ends_with("*")) << head;
  EXPECT_EQ(text(cell(sheet, "E57")), "Фракция 20–40 мм*");
  EXPECT_EQ(text(cell(sheet, "O57")), "Битум");
  EXPECT_EQ(text(cell(sheet, "G61")), "* по проходам, интерполированным на сита 40, 20, 10 и 5 мм");

  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-series-pdf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  exportPdf(workbook, (folder / "report.pdf").string());
  const std::string printed = flatText(folder / "report.pdf");
  // The chart's page labels the size axis with the series' sizes.
  std::string chartPage = poppler("pdftotext -f 2 -l 2", folder / "report.pdf");
  std::filesystem::remove_all(folder);
  EXPECT_NE(printed.find("Зерновой состав на ситах нормы (13 сит)"), std::string::npos);
  EXPECT_NE(printed.find("0,063*"), std::string::npos);
  std::replace(chartPage.begin(), chartPage.end(), ',', '.');
  for (const char* label : {"45", "31.5", "22.4", "11.2", "0.063"})
    EXPECT_NE(chartPage.find(std::string(label) + "\n"), std::string::npos) << label << " in\n"
                                                                            << chartPage;
}

TEST_F(OfficeReportTest, LongestTextsPrintWholeAndReadable) {
  // 60 and 30 characters, the longest a material's name and a requirement may be.
  const std::string name = "Щебень из плотных горных пород доломитовый фракции 5-20 мм Г";
  const std::string requirement = "не менее 1,2 МПа при 50 °С ±2%";
  ASSERT_EQ(cp1251(name).size(), 60u);
  ASSERT_EQ(cp1251(requirement).size(), 30u);
  ReceiptRef receipt = libs.receipt("Смесь");
  libs.add(receipt, libs.material(name, {5, 10, 20, 40, 60, 80, 95, 100, 100, 100, 100}, 2.65),
           100);
  NormRef norm = libs.norm("ГОСТ", {}, {});
  norm->setRequirement(0, cp1251(requirement));
  receipt->setNorm(norm->id());
  reportInOffice(receipt, TemplatePath, interaction);
  ASSERT_TRUE(interaction.messages.empty()) << utf8FromCp1251(interaction.messages[0].text);

  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-pdf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  exportPdf(openWorkbooks().at(0), (folder / "report.pdf").string());
  beans::PropertyValue hidden;
  hidden.Name = "Hidden";
  hidden.Value <<= true;
  const auto empty = desktop()->loadComponentFromURL(
      office::fileUrl(TemplatePath), "_blank", 0, uno::Sequence<beans::PropertyValue>(&hidden, 1));
  exportPdf(empty, (folder / "template.pdf").string());
  uno::Reference<util::XCloseable>(empty, uno::UNO_QUERY_THROW)->close(true);

  const std::string text = flatText(folder / "report.pdf");
  // Once in the residues, once in the composition.
  const auto first = text.find(name);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(name, first + 1), std::string::npos) << text;
  EXPECT_NE(text.find(requirement), std::string::npos) << text;
  // Shrunk to its cell a name printed at about 4 points; the type of the
  // requirements, 6.5 points, gives boxes of about 8.
  EXPECT_GE(smallestWordHeight(folder / "report.pdf", "доломитовый"), 7.5);
  EXPECT_GE(smallestWordHeight(folder / "report.pdf", "МПа"), 7.5);
  EXPECT_EQ(pageCount(folder / "report.pdf"), pageCount(folder / "template.pdf"));
  EXPECT_GT(pageCount(folder / "template.pdf"), 0);

  // The chart's size axis reads as the sieves on the second page, the chart's.
  std::string chartPage = poppler("pdftotext -f 2 -l 2", folder / "report.pdf");
  std::replace(chartPage.begin(), chartPage.end(), ',', '.');
  std::size_t at = 0;
  for (const char* label :
       {"40", "20", "15", "10", "5", "2.5", "1.25", "0.63", "0.315", "0.14", "0.071"}) {
    at = chartPage.find(std::string(label) + "\n", at);
    EXPECT_NE(at, std::string::npos) << label << " in\n" << chartPage;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(OfficeReportTest, MissingTemplateShowsOneMessage) {
  ReceiptRef receipt = libs.receipt("Смесь");
  reportInOffice(receipt, "/nonexistent/korvell.xls", interaction);

  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(interaction.messages[0].caption, cp1251("Ошибка!"));
  // Said by the program, which looked before asking the office.
  EXPECT_EQ(utf8FromCp1251(interaction.messages[0].text),
            "Oops - hit an error!\n\nCode = 80070002\nCode meaning = Не удается найти указанный "
            "файл.\nSource = (null)\nDescription = Нет файла шаблона отчёта "
            "/nonexistent/korvell.xls");
  EXPECT_TRUE(openWorkbooks().empty());
}

namespace {

// A workbook in the folder (made here) of one empty sheet of that name: no chart, no layout.
std::filesystem::path oneSheetWorkbook(const std::filesystem::path& folder,
                                       const std::string& sheet) {
  std::filesystem::create_directories(folder);
  const auto path = folder / "plain.fods";
  std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name=")"
                      << sheet << R"("><table:table-row><table:table-cell/>
 </table:table-row></table:table></office:spreadsheet></office:body></office:document>
)";
  return path;
}

} // namespace

// A template of the user's own without the chart still reports a receipt on
// another series: its table is there, and nothing is said.
TEST_F(OfficeReportTest, TemplateWithoutAChartTakesAnotherSeries) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-nochart-" + std::to_string(::getpid()));
  const auto path = oneSheetWorkbook(folder, "Receipt");
  reportInOffice(thirteenSieveReceipt(libs), path.string(), interaction);
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(interaction.messages.empty()) << utf8FromCp1251(interaction.messages[0].text);
  const auto sheet = receiptSheet(openWorkbooks().at(0));
  EXPECT_EQ(text(cell(sheet, "A115")), "45*");
  EXPECT_EQ(cell(sheet, "R115")->getValue(), 45);
}

TEST_F(OfficeReportTest, TemplateWithoutTheSheetShowsOneMessage) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-sheet-" + std::to_string(::getpid()));
  const auto path = oneSheetWorkbook(folder, "Sheet1");
  ReceiptRef receipt = libs.receipt("Смесь");
  reportInOffice(receipt, path.string(), interaction);
  std::filesystem::remove_all(folder);

  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(interaction.messages[0].caption, cp1251("Ошибка!"));
  EXPECT_EQ(utf8FromCp1251(interaction.messages[0].text),
            "Oops - hit an error!\n\nCode = 8002000b\nCode meaning = Недопустимый индекс.\n"
            "Source = (null)\nDescription = (null)");
  // The workbook stays open for the user, with nothing written and not marked saved.
  EXPECT_EQ(openWorkbooks().size(), 1u);
}

TEST(OfficeUnreachableTest, NoOfficeShowsInvalidPointer) {
  const std::string previous = std::getenv("UNO_PATH") ? std::getenv("UNO_PATH") : "";
  ::setenv("UNO_PATH", "/nonexistent/libreoffice/program", 1);
  ReportLibraries libs;
  RecordingInteraction interaction;
  reportInOffice(libs.receipt("Смесь"), TemplatePath, interaction);
  ::setenv("UNO_PATH", previous.c_str(), 1);

  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(utf8FromCp1251(interaction.messages[0].text),
            "Oops - hit an error!\n\nCode = 80004003\nCode meaning = Недопустимый указатель\n"
            "Source = (null)\nDescription = (null)");
  EXPECT_EQ(interaction.messages[0].icon, Interaction::Error);
}

TEST_F(OfficeReportTest, TemplateInAFolderWithACyrillicNameOpens) {
  // The program folder comes as the file system spells it (UTF-8 here), not as code page 1251.
  // An office started under a locale without UTF-8 cannot name such a file at all.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "");
  const bool utf8Locale = std::string(nl_langinfo(CODESET)) == "UTF-8";
  std::setlocale(LC_CTYPE, previous.c_str());
  if (!utf8Locale)
    GTEST_SKIP() << "the office would run under a locale without UTF-8";
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-отчёт-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(TemplatePath, folder / "korvell.xls");
  ReceiptRef receipt = libs.receipt("Смесь");
  reportInOffice(receipt, (folder / "korvell.xls").string(), interaction);
  std::filesystem::remove_all(folder);

  EXPECT_TRUE(interaction.messages.empty())
      << (interaction.messages.empty() ? "" : interaction.messages[0].text);
  const auto workbooks = openWorkbooks();
  ASSERT_EQ(workbooks.size(), 1u);
  EXPECT_EQ(text(cell(receiptSheet(workbooks[0]), "A10")), "Смесь");
}

namespace {

// The office processes running under this test's profile, which run_office_test.sh made for it.
int officeProcesses() {
  const std::string home = std::string("HOME=") + std::getenv("HOME");
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != "soffice.bin")
      continue;
    std::ifstream environ(entry.path() / "environ");
    for (std::string variable; std::getline(environ, variable, '\0');)
      if (variable == home)
        ++found;
  }
  return found;
}

void endOffice() {
  try {
    desktop()->terminate();
  } catch (const uno::Exception&) {
  }
  for (int i = 0; i < 200 && officeProcesses() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A copy of the template cut short, as a broken download or a full disk leaves it.
std::filesystem::path damagedTemplate(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::ifstream in(TemplatePath, std::ios::binary);
  std::string bytes(4096, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto path = folder / "korvell.xls";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

} // namespace

struct ShortReceiptCase {
  const char* what;
  double share;
};
void PrintTo(const ShortReceiptCase& c, std::ostream* out) { *out << c.what; }

class ShortReceipt : public OfficeReportTest,
                     public ::testing::WithParamInterface<ShortReceiptCase> {};

TEST_P(ShortReceipt, StaysSavedAfterTheOfficeCaughtUp) {
  ReceiptRef receipt = libs.receipt("Короткий");
  libs.add(receipt, libs.material("Песок", {5, 10, 20, 40, 60, 80, 95, 100, 100, 100, 100}, 2.65),
           GetParam().share);
  reportInOffice(receipt, TemplatePath, interaction);
  ASSERT_TRUE(interaction.messages.empty()) << utf8FromCp1251(interaction.messages[0].text);

  // The chart's late updates come within a fraction of a second of the fill:
  // the workbook is watched, through the office's idle passes, for twice the
  // quiet spell the driver waits out, and must stay unmodified all along.
  const auto office = officeContext();
  const uno::Reference<awt::XToolkitExperimental> toolkit(awt::Toolkit::create(office),
                                                          uno::UNO_QUERY_THROW);
  const auto workbooks = openWorkbooks();
  ASSERT_EQ(workbooks.size(), 1u);
  const uno::Reference<util::XModifiable> workbook(workbooks[0], uno::UNO_QUERY_THROW);
  const auto until = std::chrono::steady_clock::now() + 2 * OfficeDriver::SavedQuietSpell;
  do {
    toolkit->processEventsToIdle();
    ASSERT_FALSE(workbook->isModified());
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  } while (std::chrono::steady_clock::now() < until);
}

INSTANTIATE_TEST_SUITE_P(, ShortReceipt,
                         ::testing::Values(ShortReceiptCase{"oneEntry", 100},
                                           ShortReceiptCase{"zeroShare", 0}),
                         [](const auto& param) { return std::string(param.param.what); });

TEST_F(OfficeReportTest, DamagedTemplateIsNamedAsSuch) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-damaged-" + std::to_string(::getpid()));
  const auto path = damagedTemplate(folder);
  reportInOffice(libs.receipt("Смесь"), path.string(), interaction);
  std::filesystem::remove_all(folder);

  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(utf8FromCp1251(interaction.messages[0].text),
            "Oops - hit an error!\n\nCode = 8007000d\nCode meaning = Недопустимые данные.\n"
            "Source = (null)\nDescription = Файл шаблона отчёта повреждён или не является "
            "книгой: " +
                path.string());
  EXPECT_TRUE(openWorkbooks().empty());
}

TEST_F(OfficeReportTest, FailedReportEndsTheOfficeItStarted) {
  endOffice();
  ASSERT_EQ(officeProcesses(), 0);
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-started-" + std::to_string(::getpid()));
  const auto path = damagedTemplate(folder);
  reportInOffice(libs.receipt("Смесь"), path.string(), interaction);
  std::filesystem::remove_all(folder);

  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(officeProcesses(), 0);
}

TEST_F(OfficeReportTest, FailedReportLeavesAnOfficeThatRanBefore) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-before-" + std::to_string(::getpid()));
  const auto path = damagedTemplate(folder);
  reportInOffice(libs.receipt("Смесь"), path.string(), interaction);
  std::filesystem::remove_all(folder);

  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(officeProcesses(), 1);
}

TEST_F(OfficeReportTest, HangingOfficeIsEndedAtTheTimeLimit) {
  // An "office" that never answers, with a child as soffice has the real one.
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-hang-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto pids = folder / "pids";
  std::ofstream(folder / "soffice")
      << "#!/bin/sh\nsleep 300 &\necho $$ $! > " << pids.string() << "\nwait\n";
  std::filesystem::permissions(folder / "soffice", std::filesystem::perms::owner_all);
  const std::string previous = std::getenv("UNO_PATH");
  ::setenv("UNO_PATH", folder.c_str(), 1);
  int waits = 0;
  OfficeDriver::Options options;
  options.startTimeout = std::chrono::milliseconds(1500);
  options.whileWaiting = [&] { ++waits; };
  OfficeDriver driver(std::move(options));
  const auto begin = std::chrono::steady_clock::now();
  ReceiptReport().run(libs.receipt("Смесь"), TemplatePath, driver, interaction);
  const auto took = std::chrono::steady_clock::now() - begin;
  ::setenv("UNO_PATH", previous.c_str(), 1);

  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(utf8FromCp1251(interaction.messages[0].text),
            "Oops - hit an error!\n\nCode = 800705b4\nCode meaning = Операция возвращена из-за "
            "превышения времени ожидания.\nSource = (null)\nDescription = LibreOffice не ответил "
            "за 1 с после запуска и был остановлен.");
  EXPECT_LT(took, std::chrono::seconds(6));
  // The window was given its turns all along the wait.
  EXPECT_GE(waits, 10);
  pid_t shell = 0, child = 0;
  std::ifstream(pids) >> shell >> child;
  std::filesystem::remove_all(folder);
  ASSERT_GT(child, 0);
  for (const pid_t pid : {shell, child}) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    EXPECT_TRUE(!std::getline(stat, line) || line.find(") Z") != std::string::npos) << line;
  }
}

namespace {

// The window's PDF run, through a hidden workbook.
bool pdfInOffice(const ReceiptRef& receipt, const std::filesystem::path& pdf,
                 Interaction& interaction) {
  OfficeDriver::Options options;
  options.hidden = true;
  OfficeDriver driver(std::move(options));
  return ReceiptReport().runToPdf(receipt, TemplatePath, pdf.string(), driver, interaction);
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

} // namespace

// The filled template as a PDF in place of an older one, readable, and nothing
// left: no workbook, no office this run started, no temporary file beside it.
TEST_F(OfficeReportTest, PdfReportIsReadableAndLeavesNothingOpen) {
  endOffice();
  ASSERT_EQ(officeProcesses(), 0);
  ReceiptRef receipt = libs.receipt("Смесь А-20 плотная");
  libs.add(receipt, libs.material("Щебень гранитный", {1, 2, 3, 4, 5, 6, 10, 60, 80, 95, 100}, 2.7),
           100);
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvell-pdf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto pdf = folder / "отчёт.pdf";
  std::ofstream(pdf) << "an older report";

  EXPECT_TRUE(pdfInOffice(receipt, pdf, interaction));
  const std::string text = flatText(pdf);
  const std::vector<std::string> names = namesIn(folder);
  std::filesystem::remove_all(folder);

  EXPECT_TRUE(interaction.messages.empty()) << utf8FromCp1251(interaction.messages[0].text);
  EXPECT_NE(text.find("Смесь А-20 плотная"), std::string::npos) << text;
  EXPECT_NE(text.find("Щебень гранитный"), std::string::npos) << text;
  EXPECT_EQ(names, std::vector<std::string>{"отчёт.pdf"});
  EXPECT_EQ(officeProcesses(), 0);
}

// A folder that takes no file, or a disk that fills up halfway through the
// PDF: one message naming the file and why, the older report of that name
// left as it was with nothing beside it, and the hidden workbook closed in the
// office that ran before.
struct UnwritableCase {
  const char* name;
  bool fullDisk;
  const char* reason;
};

class PdfThatCannotBeWritten : public OfficeReportTest,
                               public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(PdfThatCannotBeWritten, IsOneMessageAndNoFile) {
  const UnwritableCase& c = GetParam();
  const auto folder = std::filesystem::temp_directory_path() /
                      ("korvell-pdf-" + std::string(c.name) + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const bool root = ::geteuid() == 0;
  // Only root may mount; permissions alone stop everyone else.
  if (root && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, c.fullDisk ? "size=32k" : "") != 0)
    GTEST_SKIP() << "no tmpfs: " << std::strerror(errno);
  if (!root && c.fullDisk) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "a small disk needs root";
  }
  const auto pdf = folder / "отчёт.pdf";
  std::ofstream(pdf) << "an older report";
  if (!c.fullDisk) {
    if (root)
      ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
    else
      std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_exec);
  }

  EXPECT_FALSE(pdfInOffice(libs.receipt("Смесь"), pdf, interaction));
  const std::vector<std::string> names = namesIn(folder);
  std::ifstream older(pdf);
  const std::string kept{std::istreambuf_iterator<char>(older), std::istreambuf_iterator<char>()};
  if (root)
    ::umount2(folder.c_str(), MNT_DETACH);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  std::filesystem::remove_all(folder);

  ASSERT_EQ(interaction.messages.size(), 1u);
  EXPECT_EQ(utf8FromCp1251(interaction.messages[0].text),
            "Oops - hit an error!\n\nCode = 8007001d\nCode meaning = Системе не удается "
            "произвести запись на указанное устройство.\nSource = (null)\nDescription = Файл PDF "
            "не записан: " +
                pdf.string() + " (" + c.reason + ").");
  EXPECT_EQ(names, std::vector<std::string>{"отчёт.pdf"});
  EXPECT_EQ(kept, "an older report");
  EXPECT_TRUE(openWorkbooks().empty());
}

INSTANTIATE_TEST_SUITE_P(, PdfThatCannotBeWritten,
                         ::testing::Values(UnwritableCase{"readOnly", false,
                                                          "в папку нельзя записывать"},
                                           UnwritableCase{"fullDisk", true, "на диске нет места"}),
                         [](const auto& param) { return std::string(param.param.name); });
