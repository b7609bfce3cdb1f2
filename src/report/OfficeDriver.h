#pragma once

#include "SpreadsheetDriver.h"

#include <memory>

// The spreadsheet driver over LibreOffice Calc, reached through UNO. It holds
// the office, its desktop, the workbook, its sheets and the sheet, and lets
// them all go when destroyed, leaving the office open in the user's hands.
class OfficeDriver : public SpreadsheetDriver {
public:
  OfficeDriver();
  ~OfficeDriver() override;
  OfficeDriver(const OfficeDriver&) = delete;
  OfficeDriver& operator=(const OfficeDriver&) = delete;

  void start() override;
  void openWorkbook(const std::string& path) override;
  void selectSheet(const std::string& name) override;
  void setCell(const std::string& address, double value) override;
  void setCell(const std::string& address, const std::string& text) override;
  void setFormula(const std::string& address, const std::string& formula) override;
  void markSaved() override;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
