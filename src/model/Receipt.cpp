#include "Receipt.h"

#include "ChangeFlags.h"
#include "Cp1251.h"
#include "File.h"
#include "Material.h"
#include "Norm.h"
#include "NumberText.h"
#include "Storages.h"

#include <string_view>
#include <utility>

namespace {

const std::string BeginMaterials = "begin_materials";
const std::string EndMaterials = "end_materials";

// Handed from one record to the next: a library's load reads tens of
// thousands, and a read nested in an announcement simply takes another.
thread_local std::vector<std::unique_ptr<ReceiptLines>> spareLines;

// Converted once: a library's load makes thousands of documents before naming them.
const std::string& defaultName() {
  static const std::string name = cp1251("Безимянный рецепт");
  return name;
}

} // namespace

// A receipt's record as read, before its norm and materials are looked up.
struct ReceiptLines {
  std::string normId;
  double bitumen = 0;
  double skipVolume = 0;
  double formFactor = 0;
  std::string text;              // each entry's id line, then its numbers line
  std::vector<std::size_t> ends; // where each of those lines ends in text
  std::array<double, TestValueCount> testValues{};

  std::size_t entryCount() const { return ends.size() / 2; }
  std::string_view idLine(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends[2 * i - 1];
    return std::string_view(text).substr(start, ends[2 * i] - start);
  }
  std::string_view numbersLine(std::size_t i) const {
    return std::string_view(text).substr(ends[2 * i], ends[2 * i + 1] - ends[2 * i]);
  }
};

const std::string Receipt::Keyword = "receipt";

Receipt::Receipt() : Document(defaultName()) {
  envelopeUpper.fill(100);
  envelopeLower.fill(0);
}

Receipt::~Receipt() {
  if (norm) {
    norm->removeObserver(*this);
    norm->releaseUse();
  }
  for (MaterialEntry& entry : entries_) {
    entry.material->removeObserver(*this);
    entry.material->releaseUse();
  }
}

MaterialRef Receipt::addMaterial(const std::string& id) {
  MaterialStorage* storage = MaterialStorage::instance();
  MaterialRef material = storage ? storage->lookupTyped(id) : MaterialRef();
  if (material)
    addEntry(material);
  return material;
}

void Receipt::addEntry(const MaterialRef& material) {
  material->addUse();
  material->addObserver(*this);
  entries_.push_back(MaterialEntry{material});
  notifyChanged(MaterialAdded, entryCount() - 1);
  recomputeGrading();
  recomputePrice();
}

void Receipt::removeMaterial(int i) {
  if (!validEntry(i))
    return;
  const MaterialRef material = entries_[i].material;
  material->releaseUse();
  material->removeObserver(*this);
  entries_.erase(entries_.begin() + i);
  // removeObserver drops every registration; entries that still name the
  // material must keep hearing its changes, one registration each.
  for (const MaterialEntry& entry : entries_)
    if (entry.material.get() == material.get())
      material->addObserver(*this);
  notifyChanged(MaterialRemoved, i);
  recomputeGrading();
  recomputePrice();
}

void Receipt::setNorm(const std::string& id) {
  if (id.empty())
    return;
  NormStorage* storage = NormStorage::instance();
  replaceNorm(storage ? storage->lookupTyped(id) : NormRef());
}

void Receipt::replaceNorm(const NormRef& found) {
  if (norm) {
    norm->removeObserver(*this);
    norm->releaseUse();
  }
  norm = found;
  if (!norm)
    return;
  norm->addUse();
  norm->addObserver(*this);
  changed(norm->id(), LowerChanged | UpperChanged, 0);
}

double Receipt::setShare(int i, double x) {
  if (!validEntry(i))
    return 0;
  MaterialEntry& entry = entries_[i];
  if (!differs(x, entry.share))
    return entry.share;
  entry.share = clampTo(x, 0, 100);
  notifyChanged(ShareChanged, i);
  recomputeGrading();
  recomputePrice();
  return entries_[i].share;
}

double Receipt::setMaxShare(int i, double x) {
  if (!validEntry(i))
    return 0;
  MaterialEntry& entry = entries_[i];
  if (!differs(x, entry.maxShare))
    return entry.maxShare;
  x = clampTo(x, 0, 100);
  std::uint32_t bits = MaxShareChanged;
  if (x - 1 < entry.minShare) {
    entry.minShare = x - 1;
    bits |= MinShareChanged;
  }
  entry.maxShare = x;
  notifyChanged(bits, i);
  return entry.maxShare;
}

double Receipt::setMinShare(int i, double x) {
  if (!validEntry(i))
    return 0;
  MaterialEntry& entry = entries_[i];
  if (!differs(x, entry.minShare))
    return entry.minShare;
  x = clampTo(x, 0, 100);
  std::uint32_t bits = MinShareChanged;
  if (x + 1 > entry.maxShare) {
    entry.maxShare = x + 1;
    bits |= MaxShareChanged;
  }
  entry.minShare = x;
  notifyChanged(bits, i);
  return entry.minShare;
}

bool Receipt::setClamped(double& field, double x, double low, double high, std::uint32_t flag) {
  if (!differs(x, field))
    return false;
  field = clampTo(x, low, high);
  notifyChanged(flag, 0);
  return true;
}

double Receipt::setBitumen(double x) {
  if (setClamped(bitumen, x, 0, 100, BitumenChanged))
    recomputePrice();
  return bitumen;
}

double Receipt::setSkipVolume(double x) {
  setClamped(skipVolume, x, 100, 10000, SkipVolumeChanged);
  return skipVolume;
}

double Receipt::setFormFactor(double x) {
  setClamped(formFactor, x, 0.1, 1, FormFactorChanged);
  return formFactor;
}

double Receipt::setTestValue(int i, double x) {
  if (i < 0 || i >= TestValueCount)
    return 0;
  if (differs(x, testValues[i])) {
    testValues[i] = x;
    notifyChanged(TestValueChanged, i);
  }
  return testValues[i];
}

void Receipt::recomputeGrading() {
  if (recomputeDeferred_)
    return;
  computeGrading();
  notifyChanged(CurveChanged, 0);
}

void Receipt::computeGrading() const {
  for (int s = 0; s < SieveCount; ++s) {
    double sum = 0;
    for (const MaterialEntry& entry : entries_)
      sum += entry.material->passing[s] * entry.share;
    mixPassing_[s] = sum * 0.01;
  }
  gradingPending_ = false;
}

void Receipt::recomputePrice() {
  if (recomputeDeferred_)
    return;
  double sum = 0;
  for (const MaterialEntry& entry : entries_)
    sum += entry.material->pricePerTonne * entry.share;
  const double price = sum / (bitumen + 100);
  if (differs(price, mixPrice)) {
    mixPrice = price;
    notifyChanged(PriceChanged, 0);
  }
}

MaterialRef Receipt::materialAt(int i) const {
  return validEntry(i) ? entries_[i].material : MaterialRef();
}

std::string Receipt::materialNameAt(int i) const {
  return validEntry(i) ? entries_[i].material->name() : std::string();
}

double Receipt::shareAt(int i) const { return validEntry(i) ? entries_[i].share : 0; }

double Receipt::maxShareAt(int i) const { return validEntry(i) ? entries_[i].maxShare : 0; }

double Receipt::minShareAt(int i) const { return validEntry(i) ? entries_[i].minShare : 0; }

MaterialRef Receipt::findMaterial(const std::string& id) const {
  for (const MaterialEntry& entry : entries_)
    if (entry.material->id() == id)
      return entry.material;
  return MaterialRef();
}

void Receipt::nameChanged(const std::string& id) {
  if (norm && norm->id() == id) {
    notifyChanged(NormNameChanged, 0);
    return;
  }
  for (int i = 0; i < entryCount(); ++i)
    if (entries_[i].material->id() == id)
      notifyChanged(MaterialNameChanged, i);
}

void Receipt::changed(const std::string&, std::uint32_t flags, std::int32_t) {
  if ((flags & (LowerChanged | UpperChanged | EnvelopeChanged)) && norm) {
    envelopeUpper = norm->upper;
    envelopeLower = norm->lower;
    notifyChanged(EnvelopeChanged, 0);
  }
  if (flags & PassingChanged)
    recomputeGrading();
  if (flags & PriceChanged)
    recomputePrice();
}

void Receipt::write(File& file) const {
  Document::write(file);
  // Each entry's material is a cache miss away: all are prefetched at once, so
  // the misses overlap instead of waiting one by one between the numbers. The
  // ids come from the bytes the documents keep beside their counts.
  if (norm)
    prefetchDocument(norm.get());
  for (const MaterialEntry& entry : entries_)
    prefetchDocument(entry.material.get());
  // One text for the whole record, kept from one receipt to the next.
  thread_local std::string text;
  text.clear();
  if (norm)
    text += norm->idText();
  text += '\n';
  for (const double value : {bitumen, skipVolume, formFactor}) {
    appendFixed4(text, value);
    text += '\n';
  }
  text += BeginMaterials;
  text += '\n';
  for (const MaterialEntry& entry : entries_) {
    text += entry.material->idText();
    text += '\n';
    appendFixed4(text, entry.share);
    text += ' ';
    appendFixed4(text, entry.minShare);
    text += ' ';
    appendFixed4(text, entry.maxShare);
    text += '\n';
  }
  text += EndMaterials;
  text += '\n';
  for (const double value : testValues) {
    appendFixed4(text, value);
    text += '\n';
  }
  file.writeText(text);
}

bool Receipt::read(File& file) {
  readUnresolved(file);
  Receipt* const self = this;
  resolveReads(&self, 1);
  return true;
}

void Receipt::readUnresolved(File& file) {
  if (spareLines.empty()) {
    unresolved_ = std::make_unique<ReceiptLines>();
  } else {
    unresolved_ = std::move(spareLines.back());
    spareLines.pop_back();
  }
  ReceiptLines& lines = *unresolved_;
  bool damaged = false;
  lines.normId.assign(file.nextLine());
  lines.bitumen = parseNumber(file.nextLine(), damaged);
  lines.skipVolume = parseNumber(file.nextLine(), damaged);
  lines.formFactor = parseNumber(file.nextLine(), damaged);
  lines.text.clear();
  lines.ends.clear();
  const bool listed = file.nextLine() == BeginMaterials;
  damaged |= !listed;
  if (listed) {
    for (;;) {
      const std::string_view id = file.nextLine();
      if (id == EndMaterials || id.empty())
        break;
      lines.text += id;
      lines.ends.push_back(lines.text.size());
      lines.text += file.nextLine();
      lines.ends.push_back(lines.text.size());
    }
  }
  for (double& value : lines.testValues)
    value = parseNumber(file.nextLine(), damaged);
  if (damaged)
    noteDamageOnRead();
}

void Receipt::resolveReads(Receipt* const* receipts, std::size_t count) {
  // Kept from call to call. A read nested in an announcement while the records
  // are set finds the lookups free again, and takes fresh room for what it finds.
  thread_local std::vector<IdLookup> lookups;
  thread_local std::vector<Document*> spareFound;
  lookups.clear();
  const NormStorage* const norms = NormStorage::instance();
  static const IdIndex none;
  const MaterialStorage* const materials = MaterialStorage::instance();
  const IdIndex* const materialIndex = materials ? &materials->index() : &none;
  for (std::size_t r = 0; r < count; ++r) {
    const ReceiptLines& lines = *receipts[r]->unresolved_;
    if (!lines.normId.empty() && norms)
      lookups.push_back({&norms->index(), lines.normId});
    for (std::size_t i = 0; i < lines.entryCount(); ++i)
      lookups.push_back({materialIndex, lines.idLine(i)});
  }
  std::vector<Document*> found = std::move(spareFound);
  found.resize(lookups.size());
  IdIndex::findMany(lookups.data(), lookups.size(), found.data());
  // Then the prices of the materials, which adding them reads.
  for (std::size_t i = 0; i < lookups.size(); ++i) {
    if (lookups[i].index != materialIndex || !found[i])
      continue;
    __builtin_prefetch(&static_cast<const Material*>(found[i])->pricePerTonne);
  }
  Document* const* next = found.data();
  for (std::size_t r = 0; r < count; ++r)
    next += receipts[r]->applyRead(next);
  spareFound = std::move(found);
}

std::size_t Receipt::applyRead(Document* const* found) {
  std::unique_ptr<ReceiptLines> record = std::move(unresolved_);
  const ReceiptLines& lines = *record;
  droppedOnRead_ = 0;
  struct Deferral {
    bool& flag;
    ~Deferral() { flag = false; }
  } deferral{recomputeDeferred_};
  recomputeDeferred_ = observers().empty();

  std::size_t taken = 0;
  if (!lines.normId.empty()) {
    Norm* const named = NormStorage::instance() ? static_cast<Norm*>(found[taken++]) : nullptr;
    replaceNorm(NormRef(named));
    if (!norm)
      ++droppedOnRead_;
  }
  setBitumen(lines.bitumen);
  setSkipVolume(lines.skipVolume);
  setFormFactor(lines.formFactor);
  const std::size_t count = lines.entryCount();
  entries_.reserve(entries_.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    Material* const material = static_cast<Material*>(found[taken++]);
    if (material)
      addEntry(MaterialRef(material));
    const std::string_view numbers = lines.numbersLine(i);
    if (!material || numbers.size() >= LongNumbersLine) {
      ++droppedOnRead_;
    } else {
      // As for a norm's bounds: the numbers read are kept, a missing one
      // leaves its value as it was and counts as damage.
      float values[3];
      bool leftover = false;
      const int read = scanFloats(numbers, values, 3, leftover);
      if (leftover || read < 3)
        noteDamageOnRead();
      const int last = entryCount() - 1;
      if (read > 0)
        setShare(last, values[0]);
      if (read > 1)
        setMinShare(last, values[1]);
      if (read > 2)
        setMaxShare(last, values[2]);
    }
  }
  for (int i = 0; i < TestValueCount; ++i)
    setTestValue(i, lines.testValues[i]);
  spareLines.push_back(std::move(record));
  // Nobody has seen this receipt yet: its grading waits for its first look.
  const bool unobserved = recomputeDeferred_;
  recomputeDeferred_ = false;
  if (unobserved)
    gradingPending_ = true;
  else
    recomputeGrading();
  recomputePrice();
  return taken;
}
