#include "ExitCode.h"
#include "FolderLoad.h"
#include "JsonPieces.h"
#include "ReceiptSeries.h"
#include "Storages.h"
#include "ToolCommands.h"

#ifdef KORVELL_TOOL_CSV
#include "CsvExport.h"
#endif

namespace {

// Every document starts with its id and name; the rest is its kind's.
void appendHead(std::string& out, const Document& document) {
  out += "{\"id\": ";
  appendJsonString(out, document.id());
  appendKey(out, "name");
  appendJsonString(out, document.name());
}

// The series a document's values are on, beside them: the file's own sieves
// at its head are the default series, which most documents are on.
void appendSieves(std::string& out, const SieveSet& sieves) {
  appendKey(out, "sieves");
  appendNumbers(out, sieves.sizes());
}

void appendMaterial(std::string& out, const Material& material) {
  appendHead(out, material);
  appendSieves(out, material.sieves());
  appendMaterialValues(out, std::get<MaterialState>(captureState(material)),
                       material.measuredPassing());
  out += '}';
}

void appendNorm(std::string& out, const Norm& norm) {
  appendHead(out, norm);
  appendSieves(out, norm.sieves());
  appendKey(out, "lower");
  appendNumbers(out, norm.lowerBounds());
  appendKey(out, "upper");
  appendNumbers(out, norm.upperBounds());
  appendKey(out, "requirements");
  out += '[';
  for (std::size_t i = 0; i < norm.requirements().size(); ++i) {
    if (i)
      out += ", ";
    appendJsonString(out, norm.requirements()[i]);
  }
  out += "]}";
}

void appendReceipt(std::string& out, const Receipt& receipt) {
  appendHead(out, receipt);
  appendKey(out, "norm");
  if (receipt.norm())
    appendJsonString(out, receipt.norm()->id());
  else
    out += "null";
  appendKey(out, "bitumen");
  appendJsonNumber(out, receipt.bitumen());
  appendKey(out, "skipVolume");
  appendJsonNumber(out, receipt.skipVolume());
  appendKey(out, "formFactor");
  appendJsonNumber(out, receipt.formFactor());
  appendKey(out, "testValues");
  appendNumbers(out, receipt.testValues());
  appendKey(out, "price");
  appendJsonNumber(out, receipt.mixPrice());
  // On the norm's series, with the sieves where a material's value is carried
  // from another series rather than measured there.
  const ReceiptGradings gradings = receiptGradings(receipt);
  appendSieves(out, gradings.sieves);
  appendKey(out, "mixPassing");
  appendNumbers(out, gradings.mix.passing());
  appendKey(out, "interpolated");
  out += '[';
  for (int s = 0; s < gradings.sieves.count(); ++s) {
    out += s ? ", " : "";
    out += gradings.isInterpolated(s) ? "true" : "false";
  }
  out += ']';
  // Only a receipt with a target has the key, as only its record has the lines.
  if (receipt.target()) {
    appendKey(out, "target");
    appendNumbers(out, receipt.target()->passing());
  }
  appendKey(out, "entries");
  out += '[';
  for (int k = 0; k < receipt.entryCount(); ++k) {
    out += k ? ", {\"material\": " : "{\"material\": ";
    appendJsonString(out, receipt.materialAt(k)->id());
    appendKey(out, "share");
    appendJsonNumber(out, receipt.shareAt(k));
    appendKey(out, "minShare");
    appendJsonNumber(out, receipt.minShareAt(k));
    appendKey(out, "maxShare");
    appendJsonNumber(out, receipt.maxShareAt(k));
    out += '}';
  }
  out += "]}";
}

// One document a line, in the library's order (by id, as the file has them).
template <class Kind>
std::string json(const TypedStorage<Kind>& storage, const char* key,
                 void (*append)(std::string&, const Kind&)) {
  std::string out = "{\"sieves\": ";
  appendNumbers(out, SieveSeries);
  out += ", \"";
  out += key;
  out += "\": [";
  bool first = true;
  for (const auto& [id, ref] : storage.entries()) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    append(out, *storage.lookupTyped(id));
  }
  out += "\n]}\n";
  return out;
}

} // namespace

int runExport(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err) {
  const std::string kind = line.value("--kind", "");
  const std::string format = line.value("--format", "json");
  if (kind != "materials" && kind != "norms" && kind != "receipts") {
    err += "korvell-tool export: --kind materials, norms or receipts is needed\n";
    return Usage;
  }
  if (format != "json" && format != "csv") {
    err += "korvell-tool export: --format is csv or json\n";
    return Usage;
  }
#ifndef KORVELL_TOOL_CSV
  if (format == "csv") {
    err += "korvell-tool export: the CSV format is not available in this build yet\n";
    return Unavailable;
  }
#endif
  const int loaded = loadFolder(libraries, line.folder, LoadMode::Check, err);
  if (loaded != Success)
    return loaded;
  for (const DataLoss& loss : libraries.dataLosses())
    err += lossText(loss, LoadMode::Check) + "\n";
#ifdef KORVELL_TOOL_CSV
  if (format == "csv") {
    out += kind == "materials" ? exportCsv(*libraries.materials())
           : kind == "norms"   ? exportCsv(*libraries.norms())
                               : exportCsv(*libraries.receipts());
    return Success;
  }
#endif
  out += kind == "materials" ? json(*libraries.materials(), "materials", appendMaterial)
         : kind == "norms"   ? json(*libraries.norms(), "norms", appendNorm)
                             : json(*libraries.receipts(), "receipts", appendReceipt);
  return Success;
}
