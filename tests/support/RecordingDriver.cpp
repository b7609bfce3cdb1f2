#include "RecordingDriver.h"

#include "AutomationError.h"
#include "CellAddress.h"

#include <stdexcept>

namespace {

RecordingDriver::Value recorded(const SpreadsheetDriver::CellValue& value) {
  return std::visit([](const auto& v) -> RecordingDriver::Value { return v; }, value);
}

} // namespace

void RecordingDriver::record(std::string operation, std::string argument, Value value,
                             CellBlock block) {
  if (static_cast<int>(calls_.size()) == failIndex_)
    throw AutomationError(failCode_);
  calls_.push_back({std::move(operation), std::move(argument), std::move(value), std::move(block)});
}

void RecordingDriver::start() { record("start", {}, {}); }
void RecordingDriver::openWorkbook(const std::string& path) { record("openWorkbook", path, {}); }
void RecordingDriver::selectSheet(const std::string& name) { record("selectSheet", name, {}); }
void RecordingDriver::setCell(const std::string& address, double value) {
  record("setCell", address, value);
}
void RecordingDriver::setCell(const std::string& address, const std::string& text) {
  record("setCell", address, text);
}
void RecordingDriver::setCells(const std::string& topLeft, const CellBlock& block) {
  for (const auto& row : block)
    if (row.size() != block.front().size())
      throw std::logic_error("a block's rows differ in length at " + topLeft);
  record("setCells", topLeft, {}, block);
}
void RecordingDriver::setPrintRange(const std::string& range) {
  record("setPrintRange", range, {});
}

void RecordingDriver::setChartSeries(const std::vector<ChartSeries>& series) {
  std::string ranges;
  for (const ChartSeries& one : series)
    ranges += (ranges.empty() ? "" : ", ") + one.x + " " + one.y;
  record("setChartSeries", ranges, {});
}

void RecordingDriver::setFormula(const std::string& address, const std::string& formula) {
  record("setCell", address, Formula{formula});
}
void RecordingDriver::markSaved() { record("markSaved", {}, {}); }
void RecordingDriver::exportPdf(const std::string& path) { record("exportPdf", path, {}); }
void RecordingDriver::abandon() noexcept { calls_.push_back({"abandon", {}, {}, {}}); }

void RecordingDriver::failAt(int callIndex, std::int32_t code) {
  failIndex_ = callIndex;
  failCode_ = code;
}

std::vector<RecordingDriver::Call> RecordingDriver::cells() const {
  std::vector<Call> writes;
  for (const Call& call : calls_) {
    if (call.operation == "setCell")
      writes.push_back(call);
    if (call.operation != "setCells")
      continue;
    for (std::size_t r = 0; r < call.block.size(); ++r)
      for (std::size_t c = 0; c < call.block[r].size(); ++c)
        if (!std::holds_alternative<std::monostate>(call.block[r][c]))
          writes.push_back({"setCell",
                            shiftedAddress(call.argument, static_cast<int>(c), static_cast<int>(r)),
                            recorded(call.block[r][c]),
                            {}});
  }
  return writes;
}

std::optional<RecordingDriver::Value> RecordingDriver::cell(const std::string& address) const {
  std::optional<Value> last;
  for (const Call& call : cells())
    if (call.argument == address)
      last = call.value;
  return last;
}
