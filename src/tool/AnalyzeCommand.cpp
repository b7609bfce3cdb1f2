#include "CompositionAnalysis.h"
#include "Cp1251.h"
#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "FolderLoad.h"
#include "Storages.h"
#include "ToolCommands.h"
#include "Utf8Text.h"

// The analysis panel's view of one receipt: the same three calls the panel
// makes, so a script reads what the user sees, line for line.
int runAnalyze(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err) {
  const std::string format = line.value("--format", "text");
  if (format != "text" && format != "json") {
    err += "korvell-tool analyze: --format is text or json\n";
    return Usage;
  }
  if (!line.has("--receipt") || line.options.at("--receipt").size() != 1) {
    err += "korvell-tool analyze: name one receipt with --receipt ID\n";
    return Usage;
  }
  // An analysis only reads: nothing may change on disk, not even a copy of a damaged file.
  const int loaded = loadFolder(libraries, line.folder, LoadMode::Check, err);
  if (loaded != Success)
    return loaded;
  for (const DataLoss& loss : libraries.dataLosses())
    err += lossText(loss, LoadMode::Check) + "\n";

  const std::string id = line.value("--receipt", "");
  const ReceiptStorage& receipts = *libraries.receipts();
  const Receipt* receipt = receipts.lookupTyped(id).get();
  if (!receipt) {
    err += "Рецепт " + printableText(id) + " не найден в " + shownLibrary(receipts.path()) + ".\n";
    return NoSuchReceipt;
  }
  const CompositionAnalysis analysis = analyzeComposition(analysisInput(*receipt));
  releaseAnalysisMemory();
  if (format == "json") {
    out += analysisJson(analysis) + "\n";
  } else {
    for (const std::string& text : analysisLines(analysis))
      out += utf8FromCp1251(text) + "\n";
  }
  return Success;
}
