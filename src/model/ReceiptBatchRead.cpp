#include "ReceiptBatchRead.h"

#include "File.h"
#include "Material.h"
#include "Norm.h"
#include "NumberText.h"
#include "Receipt.h"
#include "TargetGrading.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// A receipt's record as read, before its norm and materials are looked up.
struct ReceiptLines {
  std::string normId;
  double bitumen = 0;
  double skipVolume = 0;
  double formFactor = 0;
  std::string text;              // each entry's id line, then its numbers line
  std::vector<std::size_t> ends; // where each of those lines ends in text
  std::array<double, TestValueCount> testValues{};
  std::optional<SieveGrading> target;

  std::size_t entryCount() const { return ends.size() / 2; }
  std::string_view idLine(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends[2 * i - 1];
    return std::string_view(text).substr(start, ends[2 * i] - start);
  }
  std::string_view numbersLine(std::size_t i) const {
    return std::string_view(text).substr(ends[2 * i], ends[2 * i + 1] - ends[2 * i]);
  }
};

namespace {

// Values within 0..100, none below the one before: a grading on a series of as many sieves.
bool isGrading(const std::vector<double>& values) {
  for (std::size_t s = 0; s < values.size(); ++s)
    if (!(values[s] >= 0 && values[s] <= 100) || (s > 0 && values[s] < values[s - 1]))
      return false;
  return true;
}

// A target's line: a number per sieve, finest first. Anything else is damage,
// and the receipt reads without a target.
// count is the number of values the target line announced: 11 for a bare
// "target" line, the default series' count, as every older file has it.
std::optional<SieveGrading> parseTarget(std::string_view line, std::size_t count, bool& damaged) {
  std::vector<double> values;
  bool leftover = false;
  for (;;) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
      break;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    values.push_back(parseNumber(line.substr(0, end), leftover));
    line.remove_prefix(end);
  }
  const bool refused = count == SieveCount
                           ? gradingRefusal(values).has_value()
                           : values.size() != count || !isGrading(values);
  if (leftover || refused) {
    damaged = true;
    return std::nullopt;
  }
  return sieveGrading(values);
}

// The count a "target N" line announces, for a target on another series; 0 for no such line.
std::size_t announcedCount(std::string_view line) {
  const std::string_view head = Receipt::TargetLine;
  if (line.size() <= head.size() + 1 || line.substr(0, head.size()) != head ||
      line[head.size()] != ' ')
    return 0;
  std::size_t count = 0;
  for (const char c : line.substr(head.size() + 1)) {
    if (c < '0' || c > '9' || count > MaxSieveCount)
      return 0;
    count = count * 10 + static_cast<std::size_t>(c - '0');
  }
  return count >= 1 && count <= MaxSieveCount ? count : 0;
}

} // namespace

ReceiptBatchRead::ReceiptBatchRead(const ReceiptSources& sources) : sources_(sources) {}
ReceiptBatchRead::~ReceiptBatchRead() = default;

void ReceiptBatchRead::readLines(File& file, Receipt& receipt) {
  if (spareLines_.empty()) {
    pending_.push_back({&receipt, std::make_unique<ReceiptLines>()});
  } else {
    pending_.push_back({&receipt, std::move(spareLines_.back())});
    spareLines_.pop_back();
  }
  ReceiptLines& lines = *pending_.back().lines;
  bool damaged = false;
  lines.normId.assign(file.nextLine());
  lines.bitumen = parseNumber(file.nextLine(), damaged);
  lines.skipVolume = parseNumber(file.nextLine(), damaged);
  lines.formFactor = parseNumber(file.nextLine(), damaged);
  lines.text.clear();
  lines.ends.clear();
  const bool listed = file.nextLine() == Receipt::BeginMaterials;
  damaged |= !listed;
  if (listed) {
    for (;;) {
      const std::string_view id = file.nextLine();
      if (id == Receipt::EndMaterials || id.empty())
        break;
      lines.text += id;
      lines.ends.push_back(lines.text.size());
      lines.text += file.nextLine();
      lines.ends.push_back(lines.text.size());
    }
  }
  std::string_view line = file.nextLine();
  lines.target.reset();
  if (line == Receipt::TargetLine) {
    lines.target = parseTarget(file.nextLine(), SieveCount, damaged);
    line = file.nextLine();
  } else if (const std::size_t count = announcedCount(line)) {
    lines.target = parseTarget(file.nextLine(), count, damaged);
    line = file.nextLine();
  }
  // Each line is read before the next is asked for: a line lasts until then.
  lines.testValues[0] = parseNumber(line, damaged);
  for (std::size_t i = 1; i < lines.testValues.size(); ++i)
    lines.testValues[i] = parseNumber(file.nextLine(), damaged);
  if (damaged)
    receipt.noteDamageOnRead();
}

// A record the load left out was read but is not passed, and its receipt is
// gone: the next one made may well have its address. Every receipt passed is
// alive, so none read after it can have its address; the last lines read for
// that address are its own, and they are found searching from the back.
const ReceiptLines* ReceiptBatchRead::takePending(std::size_t& from, const Receipt* receipt) const {
  while (from > 0) {
    const Pending& candidate = pending_[--from];
    if (candidate.receipt == receipt)
      return candidate.lines.get();
  }
  throw std::logic_error("a receipt set by a batch read was never read by it");
}

void ReceiptBatchRead::finish(Receipt* const* receipts, std::size_t count) {
  try {
    matched_.resize(count);
    std::size_t from = pending_.size();
    for (std::size_t r = count; r-- > 0;)
      matched_[r] = takePending(from, receipts[r]);
    lookUp(matched_.data(), count);
    Document* const* next = found_.data();
    for (std::size_t r = 0; r < count; ++r)
      next += apply(*receipts[r], *matched_[r], next);
  } catch (...) {
    pending_.clear();
    throw;
  }
  recycle();
}

std::size_t ReceiptBatchRead::apply(Receipt& receipt, const ReceiptLines& lines,
                                    Document* const* found) const {
  receipt.openRead(lines.entryCount());
  std::size_t taken = 0;
  try {
    taken = setRecord(receipt, lines, found);
  } catch (...) {
    receipt.closeRead(false);
    throw;
  }
  receipt.closeRead(true);
  return taken;
}

// found holds the norm, if the record names one and norms are loaded, then each
// entry's material, in the order the setters would have looked them up.
std::size_t ReceiptBatchRead::setRecord(Receipt& receipt, const ReceiptLines& lines,
                                        Document* const* found) const {
  std::size_t taken = 0;
  if (!lines.normId.empty()) {
    Norm* const named = sources_.norms ? static_cast<Norm*>(found[taken++]) : nullptr;
    receipt.replaceNorm(NormRef(named));
    if (!receipt.norm())
      receipt.noteDropped();
  }
  receipt.setBitumen(lines.bitumen);
  receipt.setSkipVolume(lines.skipVolume);
  receipt.setFormFactor(lines.formFactor);
  for (std::size_t i = 0; i < lines.entryCount(); ++i) {
    Material* const material = static_cast<Material*>(found[taken++]);
    if (material)
      receipt.addEntry(MaterialRef(material));
    const std::string_view numbers = lines.numbersLine(i);
    if (!material || numbers.size() >= LongNumbersLine) {
      receipt.noteDropped();
      continue;
    }
    // As for a norm's bounds: the numbers read are kept, a missing one
    // leaves its value as it was and counts as damage.
    float values[3];
    bool leftover = false;
    const int read = scanFloats(numbers, values, 3, leftover);
    if (leftover || read < 3)
      receipt.noteDamageOnRead();
    const int last = receipt.entryCount() - 1;
    if (read > 0)
      receipt.setShare(last, values[0]);
    if (read > 1)
      receipt.setMinShare(last, values[1]);
    if (read > 2)
      receipt.setMaxShare(last, values[2]);
  }
  for (int i = 0; i < TestValueCount; ++i)
    receipt.setTestValue(i, lines.testValues[i]);
  receipt.setTarget(lines.target);
  return taken;
}

void ReceiptBatchRead::lookUp(const ReceiptLines* const* lines, std::size_t count) {
  lookups_.clear();
  const Storage* const norms = sources_.norms;
  static const IdIndex none;
  const Storage* const materials = sources_.materials;
  const IdIndex* const materialIndex = materials ? &materials->index() : &none;
  for (std::size_t r = 0; r < count; ++r) {
    const ReceiptLines& record = *lines[r];
    if (!record.normId.empty() && norms)
      lookups_.push_back({&norms->index(), record.normId});
    for (std::size_t i = 0; i < record.entryCount(); ++i)
      lookups_.push_back({materialIndex, record.idLine(i)});
  }
  found_.resize(lookups_.size());
  IdIndex::findMany(lookups_.data(), lookups_.size(), found_.data());
  // Then the prices of the materials, which adding them reads.
  for (std::size_t i = 0; i < lookups_.size(); ++i) {
    if (lookups_[i].index != materialIndex || !found_[i])
      continue;
    __builtin_prefetch(&static_cast<const Material*>(found_[i])->pricePerTonne_);
  }
}

void ReceiptBatchRead::recycle() {
  for (Pending& record : pending_)
    spareLines_.push_back(std::move(record.lines));
  pending_.clear();
}
