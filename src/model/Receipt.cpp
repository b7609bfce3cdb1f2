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

// The next line, read into a buffer the caller reuses: a receipt has some
// thirty lines, most too long for a string's own small buffer.
const std::string& readLine(File& file, std::string& line) {
  line.clear();
  file.readLine(line);
  return line;
}

const std::string BeginMaterials = "begin_materials";
const std::string EndMaterials = "end_materials";

// A receipt's norm and entry lines as read() gathers them before resolving
// their references. Handed from one receipt to the next (a library's load reads tens
// of thousands); a read() nested in an announcement finds none and makes its own.
struct EntryLines {
  std::string normId;
  std::string text;              // each entry's id line, then its numbers line
  std::vector<std::size_t> ends; // where each of those lines ends in text
  std::vector<IdLookup> lookups; // the norm's, if it names one, then the entries'
  std::vector<Document*> found;
};
thread_local EntryLines spareEntryLines;

// Converted once: a library's load makes thousands of documents before naming them.
const std::string& defaultName() {
  static const std::string name = cp1251("Безимянный рецепт");
  return name;
}

} // namespace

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
  if (gradingDeferred_)
    return;
  for (int s = 0; s < SieveCount; ++s) {
    double sum = 0;
    for (const MaterialEntry& entry : entries_)
      sum += entry.material->passing[s] * entry.share;
    mixPassing[s] = sum * 0.01;
  }
  notifyChanged(CurveChanged, 0);
}

void Receipt::recomputePrice() {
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
  // Each entry's material, and the text of its id, is a cache miss away: the
  // materials and then their id texts are prefetched in rounds, so the misses
  // overlap instead of waiting one by one between the numbers.
  if (norm)
    prefetchDocument(norm.get());
  for (const MaterialEntry& entry : entries_)
    prefetchDocument(entry.material.get());
  if (norm)
    __builtin_prefetch(norm->id().data());
  for (const MaterialEntry& entry : entries_)
    __builtin_prefetch(entry.material->id().data());
  // One text for the whole record, kept from one receipt to the next.
  thread_local std::string text;
  text.clear();
  if (norm)
    text += norm->id();
  text += '\n';
  for (const double value : {bitumen, skipVolume, formFactor}) {
    appendFixed4(text, value);
    text += '\n';
  }
  text += BeginMaterials;
  text += '\n';
  for (const MaterialEntry& entry : entries_) {
    text += entry.material->id();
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
  droppedOnRead_ = 0;
  struct Deferral {
    bool& flag;
    ~Deferral() { flag = false; }
  } deferral{gradingDeferred_};
  gradingDeferred_ = observers().empty();
  // The lines up to the entries' end first, so that the norm and all the
  // materials are looked up together: one by one, each lookup waits for its
  // own cache misses. The values then go in through the setters in the order
  // of the lines.
  EntryLines lines = std::move(spareEntryLines);
  const std::string& normId = readLine(file, lines.normId);
  std::string line;
  const double readBitumen = parseNumber(readLine(file, line));
  const double readSkipVolume = parseNumber(readLine(file, line));
  const double readFormFactor = parseNumber(readLine(file, line));
  lines.text.clear();
  lines.ends.clear();
  if (readLine(file, line) == BeginMaterials) {
    for (;;) {
      const std::size_t start = lines.text.size();
      file.readLine(lines.text);
      const std::string_view id(lines.text.data() + start, lines.text.size() - start);
      if (id == EndMaterials || id.empty())
        break;
      lines.ends.push_back(lines.text.size());
      file.readLine(lines.text);
      lines.ends.push_back(lines.text.size());
    }
  }
  const std::size_t count = lines.ends.size() / 2;
  lines.lookups.clear();
  const NormStorage* const norms = NormStorage::instance();
  const bool normNamed = !normId.empty() && norms;
  if (normNamed)
    lines.lookups.push_back({&norms->index(), normId});
  static const IdIndex none;
  const MaterialStorage* const materials = MaterialStorage::instance();
  const IdIndex* const materialIndex = materials ? &materials->index() : &none;
  for (std::size_t i = 0, start = 0; i < count; start = lines.ends[2 * i + 1], ++i)
    lines.lookups.push_back(
        {materialIndex, std::string_view(lines.text.data() + start, lines.ends[2 * i] - start)});
  lines.found.resize(lines.lookups.size());
  IdIndex::findMany(lines.lookups.data(), lines.lookups.size(), lines.found.data());
  // Then the price and grading of the materials, which adding them reads.
  Document* const* const found = lines.found.data() + (normNamed ? 1 : 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (const Material* const material = static_cast<const Material*>(found[i])) {
      __builtin_prefetch(&material->passing.front());
      __builtin_prefetch(&material->passing.back());
      __builtin_prefetch(&material->pricePerTonne);
    }
  }

  if (!normId.empty()) {
    replaceNorm(NormRef(static_cast<Norm*>(normNamed ? lines.found[0] : nullptr)));
    if (!norm)
      ++droppedOnRead_;
  }
  setBitumen(readBitumen);
  setSkipVolume(readSkipVolume);
  setFormFactor(readFormFactor);
  entries_.reserve(entries_.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t numbersStart = lines.ends[2 * i];
    line.assign(lines.text, numbersStart, lines.ends[2 * i + 1] - numbersStart);
    Material* const material = static_cast<Material*>(found[i]);
    if (material)
      addEntry(MaterialRef(material));
    if (!material || line.size() >= LongNumbersLine) {
      ++droppedOnRead_;
    } else {
      // Numbers that cannot be read leave the entry's values as they are.
      float values[3];
      const int read = scanFloats(line, values, 3);
      const int last = entryCount() - 1;
      if (read > 0)
        setShare(last, values[0]);
      if (read > 1)
        setMinShare(last, values[1]);
      if (read > 2)
        setMaxShare(last, values[2]);
    }
  }
  spareEntryLines = std::move(lines);
  for (int i = 0; i < TestValueCount; ++i)
    setTestValue(i, parseNumber(readLine(file, line)));
  gradingDeferred_ = false;
  recomputeGrading();
  return true;
}
