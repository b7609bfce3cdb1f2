#include "OfficeDriver.h"

#include "AutomationError.h"

// Built without the office: every report ends as if no office could be started.
struct OfficeDriver::Impl {};

OfficeDriver::OfficeDriver() = default;
OfficeDriver::OfficeDriver(Options) {}
OfficeDriver::~OfficeDriver() = default;

void OfficeDriver::start() { throw AutomationError(AutomationCode::InvalidPointer); }
void OfficeDriver::openWorkbook(const std::string&) {
  throw AutomationError(AutomationCode::InvalidPointer);
}
void OfficeDriver::selectSheet(const std::string&) {
  throw AutomationError(AutomationCode::InvalidPointer);
}
void OfficeDriver::setCell(const std::string&, double) {
  throw AutomationError(AutomationCode::InvalidPointer);
}
void OfficeDriver::setCell(const std::string&, const std::string&) {
  throw AutomationError(AutomationCode::InvalidPointer);
}
void OfficeDriver::setCells(const std::string&, const CellBlock&) {
  throw AutomationError(AutomationCode::InvalidPointer);
}
void OfficeDriver::setPrintRange(const std::string&) {
  throw AutomationError(AutomationCode::InvalidPointer);
}
void OfficeDriver::setFormula(const std::string&, const std::string&) {
  throw AutomationError(AutomationCode::InvalidPointer);
}
void OfficeDriver::markSaved() { throw AutomationError(AutomationCode::InvalidPointer); }
void OfficeDriver::exportPdf(const std::string&) {
  throw AutomationError(AutomationCode::InvalidPointer);
}
void OfficeDriver::abandon() noexcept {}
