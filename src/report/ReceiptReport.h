#pragma once

#include "DocRef.h"

#include <string>

class Interaction;
class SpreadsheetDriver;

// Writes a receipt, its materials, its norm and the values derived from them
// into fixed cells of the template's sheet "Receipt". A receipt on a norm of
// another series, or with a material carried to the norm's sieves, also gets
// the norm's sieves as rows below the template's last, carried values marked.
class ReceiptReport {
public:
  // The layout has rows for this many materials; more would overwrite the next table.
  static constexpr int MaxEntries = 13;
  // Shares up to this are left out of every table and sum.
  static constexpr double MinShare = 0.001;

  // Runs the report through the driver; the one message of a failure, or of a
  // receipt the layout cannot hold, goes through the interaction. Always true.
  bool run(const ReceiptRef& receipt, const std::string& templatePath, SpreadsheetDriver& driver,
           Interaction& interaction);

  // The same report, filled the same way, then written as the PDF file pdfPath
  // and closed. True when the file was written; else its one message was shown.
  bool runToPdf(const ReceiptRef& receipt, const std::string& templatePath,
                const std::string& pdfPath, SpreadsheetDriver& driver, Interaction& interaction);

private:
  bool fill(const ReceiptRef& receipt, const std::string& templatePath, const std::string* pdfPath,
            SpreadsheetDriver& driver, Interaction& interaction);
};
