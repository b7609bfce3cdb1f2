#pragma once

#include "SpreadsheetDriver.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// The spreadsheet driver over LibreOffice Calc, reached through UNO. It holds
// the office, its desktop, the workbook, its sheets and the sheet, and lets
// them all go when destroyed, leaving the office open in the user's hands.
class OfficeDriver : public SpreadsheetDriver {
public:
  // After the fill the workbook is kept unmodified until the office has left it
  // alone this long, and no longer than the limit (markSaved).
  static constexpr std::chrono::milliseconds SavedQuietSpell{750};
  static constexpr std::chrono::milliseconds SavedWaitLimit{5000};

  struct Options {
    // How long a starting office may take to answer before it is ended.
    std::chrono::milliseconds startTimeout = std::chrono::seconds(30);
    // Called every few tens of milliseconds while the office starts, so the
    // caller's window can keep drawing itself.
    std::function<void()> whileWaiting;
    // The workbook opens without a window: a report that only becomes a PDF.
    bool hidden = false;
    // When given, an office of this driver's own is started headless (no
    // display needed) with its profile in this folder, never the user's.
    std::string profileFolder;
  };

  OfficeDriver();
  explicit OfficeDriver(Options options);
  ~OfficeDriver() override;
  OfficeDriver(const OfficeDriver&) = delete;
  OfficeDriver& operator=(const OfficeDriver&) = delete;

  void start() override;
  void openWorkbook(const std::string& path) override;
  void selectSheet(const std::string& name) override;
  void setCell(const std::string& address, double value) override;
  void setCell(const std::string& address, const std::string& text) override;
  void setCells(const std::string& topLeft, const CellBlock& block) override;
  void setPrintRange(const std::string& range) override;
  // Through the chart's data provider, so the chart follows those cells as it
  // followed the template's.
  void setChartSeries(const std::vector<ChartSeries>& series) override;
  void setFormula(const std::string& address, const std::string& formula) override;
  void markSaved() override;
  // Raises AutomationError (write fault) with the reason in Russian when the
  // file cannot be written; the temporary file beside it is removed then.
  void exportPdf(const std::string& path) override;
  // Ends the office when this driver's start() started it; an office that
  // ran before, with the user's documents, is left alone, but a hidden
  // workbook is closed in it.
  void abandon() noexcept override;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
