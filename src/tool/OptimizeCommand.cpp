#include "Cp1251.h"
#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "FolderLoad.h"
#include "JsonText.h"
#include "NumberText.h"
#include "OptimizeComposition.h"
#include "ReceiptSeries.h"
#include "Storages.h"
#include "ToolCommands.h"
#include "Utf8Text.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// The window's message for each outcome that has one, with its caption: the
// same words optimizeComposition(Receipt&, Interaction&) shows in a box (where
// a window adds the factor reached and the sieves outside the norm).
struct Message {
  std::string text;
  const char* caption;
};
const Message NoNormMessage{"Для рецепта не выбран ГОСТ.", "Внимание!"};

std::optional<Message> messageOf(const CompositionOutcome& outcome) {
  switch (outcome.status) {
  case CompositionStatus::NoSolution:
    return Message{"Система не имеет решений.", "Внимание!"};
  case CompositionStatus::NumericFailure:
    return Message{"Произошла вычислительная ошибка.", "Ошибка!"};
  case CompositionStatus::Widened:
    return Message{withFallbackNote("Невыполнимый формфактор.", outcome), "Внимание!"};
  case CompositionStatus::Solved:
    if (outcome.fallback)
      return Message{withFallbackNote("", outcome), "Внимание!"};
    break;
  }
  return std::nullopt;
}

const char* statusName(CompositionStatus status) {
  switch (status) {
  case CompositionStatus::Solved:
    return "solved";
  case CompositionStatus::Widened:
    return "widened";
  case CompositionStatus::NoSolution:
    return "no-solution";
  case CompositionStatus::NumericFailure:
    return "numeric-failure";
  }
  return "";
}

struct Result {
  const Receipt* receipt = nullptr;
  const char* status = "";
  std::optional<double> formFactor; // none when nothing was solved
  bool fallback = false;            // the shares are the fallback method's
  double priceBefore = 0;
  double priceAfter = 0;
  std::optional<Message> message;
};

// The window's optimisation of one receipt, step for step: one solve of the
// receipt's plain copy, the shares written back through the setters only when
// a composition was found. The tool needs the outcome the window keeps to
// itself (the factor reached), so it makes the same calls in the same order
// rather than solving twice; a test holds both to the same bits.
Result optimize(Receipt& receipt) {
  Result result;
  result.receipt = &receipt;
  result.priceBefore = receipt.mixPrice();
  if (receipt.entryCount() == 0) {
    result.status = "empty";
  } else if (!receipt.norm()) {
    result.status = "no-norm";
    result.message = NoNormMessage;
  } else if (const std::string missing = missingGradingText(receipt); !missing.empty()) {
    // As the window refuses it: a material gives no value at a sieve of the norm.
    result.status = "no-grading";
    result.message = Message{utf8FromCp1251(missing), "Внимание!"};
  } else {
    const CompositionOutcome outcome = optimizeComposition(compositionInput(receipt));
    result.status = statusName(outcome.status);
    result.formFactor = outcome.formFactor;
    result.message = messageOf(outcome);
    result.fallback = outcome.fallback;
    if (outcome.status == CompositionStatus::Solved ||
        outcome.status == CompositionStatus::Widened) {
      for (int k = 0; k < receipt.entryCount(); ++k)
        receipt.setShare(k, outcome.shares[static_cast<std::size_t>(k)] * 100);
      receipt.recomputePrice();
    }
  }
  result.priceAfter = receipt.mixPrice();
  return result;
}

void appendJson(std::string& out, const Result& result) {
  const Receipt& receipt = *result.receipt;
  out += "{\"id\": ";
  appendJsonString(out, receipt.id());
  out += ", \"name\": ";
  appendJsonString(out, receipt.name());
  out += ", \"status\": \"";
  out += result.status;
  out += result.fallback ? "\", \"fallback\": true" : "\", \"fallback\": false";
  out += ", \"formFactor\": ";
  if (result.formFactor)
    appendJsonNumber(out, *result.formFactor);
  else
    out += "null";
  out += ", \"priceBefore\": ";
  appendJsonNumber(out, result.priceBefore);
  out += ", \"priceAfter\": ";
  appendJsonNumber(out, result.priceAfter);
  out += ", \"shares\": [";
  for (int k = 0; k < receipt.entryCount(); ++k) {
    if (k)
      out += ", ";
    appendJsonNumber(out, receipt.shareAt(k));
  }
  out += "], \"message\": ";
  if (result.message)
    appendJsonString(out, cp1251(result.message->text));
  else
    out += "null";
  out += '}';
}

// Padded to width characters as a terminal shows them: UTF-8 continuation bytes take no column.
std::string padded(std::string text, std::size_t width) {
  std::size_t columns = 0;
  for (const char c : text)
    columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (columns < width)
    text.append(width - columns, ' ');
  return text;
}

void appendRow(std::string& out, const Result& result) {
  const Receipt& receipt = *result.receipt;
  out += padded(receipt.id(), 38);
  out += padded(result.status, 17);
  out += padded(result.formFactor ? fixedText(*result.formFactor, 2) : "-", 12);
  out += padded(fixedText(result.priceBefore, 2), 14);
  out += padded(fixedText(result.priceAfter, 2), 14);
  out += utf8FromCp1251(receipt.name());
  out += '\n';
}

} // namespace

int runOptimize(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err) {
  const std::string format = line.value("--format", "text");
  if (format != "text" && format != "json") {
    err += "korvell-tool optimize: --format is text or json\n";
    return Usage;
  }
  if (line.has("--receipt") && line.has("--all")) {
    err += "korvell-tool optimize: --receipt and --all exclude each other\n";
    return Usage;
  }
  const bool write = line.has("--write");
  // Without --write nothing may change on disk, not even a copy of a damaged file.
  const LoadMode mode = write ? LoadMode::Edit : LoadMode::Check;
  const int loaded = loadFolder(libraries, line.folder, mode, err);
  if (loaded == InUse && write)
    err += "Ничего не записано: библиотеки этой папки открыты запущенной копией программы.\n";
  if (loaded != Success)
    return loaded;
  for (const DataLoss& loss : libraries.dataLosses())
    err += lossText(loss, mode) + "\n";
  const bool toDatabase = write && namesDatabase(line.folder);
  if (toDatabase) {
    if (const int refused = refuseDatabaseWrite(libraries, err); refused != Success)
      return refused;
  }

  ReceiptStorage& receipts = *libraries.receipts();
  std::vector<Receipt*> chosen;
  if (line.has("--receipt")) {
    for (const std::string& id : line.options.at("--receipt")) {
      Receipt* receipt = receipts.lookupTyped(id).get();
      if (!receipt) {
        err +=
            noReceiptText(id, receipts.path());
        return NoSuchReceipt;
      }
      chosen.push_back(receipt);
    }
  } else {
    for (const auto& [id, ref] : receipts.entries())
      chosen.push_back(static_cast<Receipt*>(ref.get()));
  }

  if (format == "json")
    out += "{\"receipts\": [";
  else
    out += padded("Идентификатор", 38) + padded("Итог", 17) + padded("Формфактор", 12) +
           padded("Цена до", 14) + padded("Цена после", 14) + "Название\n";
  bool first = true;
  for (Receipt* receipt : chosen) {
    const Result result = optimize(*receipt);
    if (result.message)
      err += std::string(result.message->caption) + " " + utf8FromCp1251(receipt->name()) + " (" +
             receipt->id() + "): " + result.message->text + "\n";
    if (format == "json") {
      out += first ? "\n  " : ",\n  ";
      appendJson(out, result);
    } else {
      appendRow(out, result);
    }
    first = false;
  }
  if (format == "json")
    out += "\n]}\n";

  if (!write)
    return Success;
  if (toDatabase)
    return saveToDatabase(libraries, err);
  const std::vector<LibraryProblem> problems = libraries.save();
  for (const LibraryProblem& problem : problems)
    err += problemText(problem) + "\n";
  return problems.empty() ? Success : NotSaved;
}
