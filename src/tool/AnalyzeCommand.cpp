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
  int code = Success;
  const Receipt* receipt = readOneReceipt(line, libraries, "analyze", err, code);
  if (!receipt)
    return code;
  const CompositionAnalysis analysis = analyzeComposition(analysisInput(*receipt));
  releaseAnalysisMemory();
  if (line.value("--format", "text") == "json") {
    out += analysisJson(analysis) + "\n";
  } else {
    for (const std::string& text : analysisLines(analysis))
      out += utf8FromCp1251(text) + "\n";
  }
  return Success;
}
