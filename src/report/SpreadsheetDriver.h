#pragma once

#include <string>
#include <variant>
#include <vector>

// The few spreadsheet operations the report needs, in the order it calls them.
// Every failure is raised as AutomationError. Texts are code page 1251 bytes;
// addresses are A1 cell addresses such as "A10".
class SpreadsheetDriver {
public:
  // One cell of a block: left empty, a number, or literal text.
  using CellValue = std::variant<std::monostate, double, std::string>;
  // Rows of equal length, top row first.
  using CellBlock = std::vector<std::vector<CellValue>>;

  virtual ~SpreadsheetDriver() = default;

  // Reaches a running spreadsheet application, starting one when needed.
  virtual void start() = 0;
  // Opens the template so that the user cannot overwrite it by saving. The
  // path is in the file system's bytes, as the storages' paths are.
  virtual void openWorkbook(const std::string& path) = 0;
  virtual void selectSheet(const std::string& name) = 0;
  virtual void setCell(const std::string& address, double value) = 0;
  // Always literal text, also when it begins with "=": a name from a library
  // file must never run as a formula in the user's spreadsheet.
  virtual void setCell(const std::string& address, const std::string& text) = 0;
  // The block whose top left cell is the address, in one call. Its empty
  // cells end up empty, so a block may only span cells the template leaves
  // empty (merged-over ones among them); its texts stay literal as above.
  virtual void setCells(const std::string& topLeft, const CellBlock& block) = 0;
  virtual void setFormula(const std::string& address, const std::string& formula) = 0;
  // Sets the sheet's print range ("A1:Q130"), which the PDF and a print take;
  // a driver without printing keeps nothing.
  virtual void setPrintRange(const std::string& range) { (void)range; }
  // One series of a chart: the cells of its x values and of its y values ("B115:B127").
  struct ChartSeries {
    std::string x, y;
  };
  // Draws the sheet's chart from other cells: its first series.size() series,
  // in the chart's own order, take these ranges; their names, looks and axes
  // stay. A sheet without a chart, or series beyond the chart's, keep nothing;
  // so does a driver without charts.
  virtual void setChartSeries(const std::vector<ChartSeries>& series) { (void)series; }
  // Closing the workbook then asks nothing, also once the spreadsheet has
  // finished whatever the writes left it to do (a chart redrawn later).
  virtual void markSaved() = 0;
  // Writes the workbook as a PDF file (a path in the file system's bytes)
  // that is there whole or not at all, replacing one of that name, then
  // closes the workbook and ends an office this run started: nothing is
  // left open on the screen.
  virtual void exportPdf(const std::string& path) = 0;
  // After a failed step: lets go of what this run started itself (an office
  // that was not running before), so nothing is left without a window.
  // Raises nothing.
  virtual void abandon() noexcept = 0;
};
