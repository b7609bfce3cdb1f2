#pragma once

#include <functional>
#include <memory>

class SpreadsheetDriver;

// Where the window layer gets the spreadsheet each report writes to: the
// LibreOffice driver, unless a test has handed in a factory of its own.
namespace ReportDrivers {

// whileWaiting is called over and over while the spreadsheet starts, so the
// window can keep drawing itself.
using Factory =
    std::function<std::shared_ptr<SpreadsheetDriver>(const std::function<void()>& whileWaiting)>;

// A driver for one report; the office's lets go of its references when released.
// A hidden one fills a workbook nobody sees, for a report that becomes a PDF.
enum class Workbook { Shown, Hidden };
std::shared_ptr<SpreadsheetDriver> make(const std::function<void()>& whileWaiting,
                                        Workbook workbook = Workbook::Shown);

// Test seam. An empty factory brings the office driver back.
void setFactory(Factory factory);

} // namespace ReportDrivers
