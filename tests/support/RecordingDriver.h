#pragma once

#include "SpreadsheetDriver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A driver without a spreadsheet: it keeps every call in order, and can be
// told to fail at a given call to show how a run ends half-way.
class RecordingDriver : public SpreadsheetDriver {
public:
  struct Formula {
    std::string text;
    bool operator==(const Formula&) const = default;
  };
  using Value = std::variant<std::monostate, double, std::string, Formula>;

  // One call: the operation's name ("start", "setCell", "setCells", ...), its
  // address or argument, and the value or, for "setCells", the block written.
  struct Call {
    std::string operation;
    std::string argument;
    Value value;
    CellBlock block;
  };

  void start() override;
  void openWorkbook(const std::string& path) override;
  void selectSheet(const std::string& name) override;
  void setCell(const std::string& address, double value) override;
  void setCell(const std::string& address, const std::string& text) override;
  void setCells(const std::string& topLeft, const CellBlock& block) override;
  void setFormula(const std::string& address, const std::string& formula) override;
  void setPrintRange(const std::string& range) override;
  // Recorded as "x y" pairs joined by ", ".
  void setChartSeries(const std::vector<ChartSeries>& series) override;
  void markSaved() override;
  // Recorded with the path; writes no file.
  void exportPdf(const std::string& path) override;
  // Recorded, never failing, as the interface promises.
  void abandon() noexcept override;

  // The call with this index (0 the first) raises AutomationError with the code.
  void failAt(int callIndex, std::int32_t code);

  const std::vector<Call>& calls() const { return calls_; }
  // The cell writes alone, in order, a block's as single "setCell" calls
  // row by row, leaving out its empty cells.
  std::vector<Call> cells() const;
  // The last value written to a cell, or nothing.
  std::optional<Value> cell(const std::string& address) const;

private:
  void record(std::string operation, std::string argument, Value value, CellBlock block = {});

  std::vector<Call> calls_;
  int failIndex_ = -1;
  std::int32_t failCode_ = 0;
};
