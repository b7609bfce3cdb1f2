/*
 * Keeps a list of the calls made on it instead of driving an office, and can throw at a chosen
 * call. Every step goes through record(), so the list holds them in order for cells() and cell()
 * to search.
 */
#include "RecordingDriver.h"

#include "AutomationError.h"

void RecordingDriver::record(std::string operation, std::string argument, Value value) {
  // Checked before the call is stored, so index 0 fails the first call. The failing call is not
  // listed, and as the count then stays put, later calls throw too.
  if (static_cast<int>(calls_.size()) == failIndex_)
    throw AutomationError(failCode_);
  calls_.push_back({std::move(operation), std::move(argument), std::move(value)});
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
void RecordingDriver::setFormula(const std::string& address, const std::string& formula) {
  // Listed as "setCell" so both searches find formulas; the Formula wrapper tells it from plain
  // text.
  record("setCell", address, Formula{formula});
}
void RecordingDriver::markSaved() { record("markSaved", {}, {}); }

void RecordingDriver::failAt(int callIndex, std::int32_t code) {
  failIndex_ = callIndex;
  failCode_ = code;
}

std::vector<RecordingDriver::Call> RecordingDriver::cells() const {
  std::vector<Call> writes;
  for (const Call& call : calls_)
    if (call.operation == "setCell")
      writes.push_back(call);
  return writes;
}

// The last write to the address wins; nullopt means it was never written.
std::optional<RecordingDriver::Value> RecordingDriver::cell(const std::string& address) const {
  std::optional<Value> last;
  for (const Call& call : calls_)
    if (call.operation == "setCell" && call.argument == address)
      last = call.value;
  return last;
}
