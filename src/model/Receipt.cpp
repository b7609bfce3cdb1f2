#include "Receipt.h"

#include "ChangeFlags.h"
#include "Cp1251.h"
#include "File.h"
#include "Material.h"
#include "Norm.h"
#include "NumberText.h"
#include "ReceiptBatchRead.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// Converted once: a library's load makes thousands of documents before naming them.
const std::string& defaultName() {
  static const std::string name = cp1251("Безымянный рецепт");
  return name;
}

Grading filledGrading(double value) {
  Grading grading;
  grading.fill(value);
  return grading;
}

} // namespace

const std::string Receipt::Keyword = "receipt";
const std::string Receipt::BeginMaterials = "begin_materials";
const std::string Receipt::EndMaterials = "end_materials";
const std::string Receipt::TargetLine = "target";

Receipt::Receipt(const ReceiptSources& sources) : Document(defaultName()), sources_(sources) {}

const Grading& Receipt::envelopeUpper() const {
  static const Grading open = filledGrading(100);
  return norm_ ? norm_->upper() : keptEnvelope_ ? keptEnvelope_->upper : open;
}

const Grading& Receipt::envelopeLower() const {
  static const Grading open = filledGrading(0);
  return norm_ ? norm_->lower() : keptEnvelope_ ? keptEnvelope_->lower : open;
}

Receipt::~Receipt() {
  if (norm_) {
    norm_->removeObserver(*this);
    norm_->releaseUse();
  }
  for (MaterialEntry& entry : entries_) {
    entry.material->removeObserver(*this);
    entry.material->releaseUse();
  }
}

MaterialRef Receipt::addMaterial(const std::string& id) {
  const MaterialRef material =
      sources_.materials ? sources_.materials->lookupTyped(id) : MaterialRef();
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
  replaceNorm(sources_.norms ? sources_.norms->lookupTyped(id) : NormRef());
}

void Receipt::clearNorm() {
  if (!norm_)
    return;
  replaceNorm(NormRef());
  keptEnvelope_.reset();
  // The name goes too: views show a norm's name on the envelope only while there is one.
  notifyChanged(EnvelopeChanged | NormNameChanged, 0);
}

void Receipt::replaceNorm(const NormRef& found) {
  if (norm_) {
    if (!found)
      keptEnvelope_ = std::make_unique<const KeptEnvelope>(KeptEnvelope{norm_->upper(), norm_->lower()});
    norm_->removeObserver(*this);
    norm_->releaseUse();
  }
  norm_ = found;
  if (!norm_)
    return;
  keptEnvelope_.reset();
  norm_->addUse();
  norm_->addObserver(*this);
  changed(norm_->id(), LowerChanged | UpperChanged, 0);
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

void Receipt::setShares(const std::vector<double>& shares) {
  bool changed = false;
  const int n = std::min(entryCount(), static_cast<int>(shares.size()));
  for (int i = 0; i < n; ++i) {
    MaterialEntry& entry = entries_[static_cast<std::size_t>(i)];
    const double x = shares[static_cast<std::size_t>(i)];
    if (!differs(x, entry.share))
      continue;
    entry.share = clampTo(x, 0, 100);
    notifyChanged(ShareChanged, i);
    changed = true;
  }
  if (changed) {
    recomputeGrading();
    recomputePrice();
  }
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
  if (setClamped(bitumen_, x, 0, 100, BitumenChanged))
    recomputePrice();
  return bitumen_;
}

double Receipt::setSkipVolume(double x) {
  setClamped(skipVolume_, x, 100, 10000, SkipVolumeChanged);
  return skipVolume_;
}

double Receipt::setFormFactor(double x) {
  setClamped(formFactor_, x, 0.1, 1, FormFactorChanged);
  return formFactor_;
}

const std::optional<SieveGrading>& Receipt::target() const {
  static const std::optional<SieveGrading> none;
  return target_ ? *target_ : none;
}

void Receipt::setTarget(const std::optional<SieveGrading>& target) {
  if (target == this->target())
    return;
  target_ = target ? std::make_unique<const std::optional<SieveGrading>>(target) : nullptr;
  notifyChanged(TargetChanged, 0);
}

double Receipt::setTestValue(int i, double x) {
  if (i < 0 || i >= TestValueCount)
    return 0;
  if (differs(x, testValues_[i])) {
    testValues_[i] = x;
    notifyChanged(TestValueChanged, i);
  }
  return testValues_[i];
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
      sum += entry.material->passing()[s] * entry.share;
    mixPassing_[s] = sum * 0.01;
  }
  gradingPending_ = false;
}

void Receipt::recomputePrice() {
  if (recomputeDeferred_)
    return;
  double sum = 0;
  for (const MaterialEntry& entry : entries_)
    sum += entry.material->pricePerTonne() * entry.share;
  const double price = sum / (bitumen_ + 100);
  if (differs(price, mixPrice_)) {
    mixPrice_ = price;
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
  if (norm_ && norm_->id() == id) {
    notifyChanged(NormNameChanged, 0);
    return;
  }
  for (int i = 0; i < entryCount(); ++i)
    if (entries_[i].material->id() == id)
      notifyChanged(MaterialNameChanged, i);
}

void Receipt::changed(const std::string&, std::uint32_t flags, std::int32_t) {
  if ((flags & (LowerChanged | UpperChanged | EnvelopeChanged)) && norm_)
    notifyChanged(EnvelopeChanged, 0);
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
  if (norm_)
    prefetchDocument(norm_.get());
  for (const MaterialEntry& entry : entries_)
    prefetchDocument(entry.material.get());
  // One text for the whole record, kept from one receipt to the next.
  thread_local std::string text;
  text.clear();
  if (norm_)
    text += norm_->idText();
  text += '\n';
  for (const double value : {bitumen_, skipVolume_, formFactor_}) {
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
  // Only a receipt with a target has these lines: every other record keeps its bytes.
  if (target_) {
    const SieveGrading& target = **target_;
    // A target on another series than the default eleven says how many values it has.
    text += TargetLine;
    if (target.count != SieveCount) {
      text += ' ';
      text += std::to_string(target.count);
    }
    text += '\n';
    for (int s = 0; s < target.count; ++s) {
      if (s)
        text += ' ';
      appendFixed4(text, target[s]);
    }
    text += '\n';
  }
  for (const double value : testValues_) {
    appendFixed4(text, value);
    text += '\n';
  }
  file.writeText(text);
}

bool Receipt::read(File& file) {
  ReceiptBatchRead batch(sources_);
  batch.readLines(file, *this);
  Receipt* const self = this;
  batch.finish(&self, 1);
  return true;
}

void Receipt::openRead(std::size_t entryCount) {
  droppedOnRead_ = 0;
  recomputeDeferred_ = observers().empty();
  entries_.reserve(entries_.size() + entryCount);
}

void Receipt::closeRead(bool completed) {
  const bool unobserved = recomputeDeferred_;
  recomputeDeferred_ = false;
  if (!completed)
    return;
  // Nobody has seen this receipt yet: its grading waits for its first look.
  if (unobserved)
    gradingPending_ = true;
  else
    recomputeGrading();
  recomputePrice();
}
