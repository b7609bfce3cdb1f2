#include "exchange/ReportDrivers.h"

#include "OfficeDriver.h"

namespace {

ReportDrivers::Factory& testFactory() {
  static ReportDrivers::Factory factory;
  return factory;
}

} // namespace

std::shared_ptr<SpreadsheetDriver> ReportDrivers::make(const std::function<void()>& whileWaiting,
                                                       Workbook workbook) {
  if (testFactory())
    return testFactory()(whileWaiting);
  OfficeDriver::Options options;
  options.whileWaiting = whileWaiting;
  options.hidden = workbook == Workbook::Hidden;
  return std::make_shared<OfficeDriver>(std::move(options));
}

void ReportDrivers::setFactory(Factory factory) { testFactory() = std::move(factory); }
