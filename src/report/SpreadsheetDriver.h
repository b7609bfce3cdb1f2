#pragma once

#include <string>

// The few spreadsheet operations the report needs, in the order it calls them.
// Every failure is raised as AutomationError. Texts are code page 1251 bytes;
// addresses are A1 cell addresses such as "A10".
class SpreadsheetDriver {
public:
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
  virtual void setFormula(const std::string& address, const std::string& formula) = 0;
  // Closing the workbook then asks nothing.
  virtual void markSaved() = 0;
};
