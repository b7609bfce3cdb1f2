#include "IdIndex.h"

#include "Document.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr std::size_t MinimumSlots = 64;

std::uint64_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }

} // namespace

std::size_t IdIndex::probe(std::string_view id, std::uint64_t hash) const {
  std::size_t i = home(hash);
  while (slots_[i].document && !(slots_[i].hash == hash && slots_[i].document->idText() == id))
    i = next(i);
  return i;
}

Document* IdIndex::find(std::string_view id) const {
  if (slots_.empty())
    return nullptr;
  return slots_[probe(id, hashOf(id))].document;
}

std::size_t IdIndex::probeHash(std::uint64_t hash) const {
  std::size_t i = home(hash);
  while (slots_[i].document && slots_[i].hash != hash)
    i = next(i);
  return i;
}

void IdIndex::prefetch(std::string_view id) const {
  if (!slots_.empty())
    __builtin_prefetch(&slots_[home(hashOf(id))]);
}

void IdIndex::findMany(const IdLookup* lookups, std::size_t count, Document** found) {
  constexpr std::size_t Batch = 16;
  std::uint64_t hashes[Batch];
  // The slot where each probe's first hash match (or its end) lies; null for an empty index.
  const Slot* slots[Batch];
  for (std::size_t start = 0; start < count; start += Batch) {
    const std::size_t n = std::min(Batch, count - start);
    const IdLookup* const batch = lookups + start;
    // Each round only prefetches what the one before brought in; the lookups
    // at the end find everything in the cache.
    for (std::size_t i = 0; i < n; ++i) {
      const IdIndex& index = *batch[i].index;
      hashes[i] = hashOf(batch[i].id);
      slots[i] = index.slots_.empty() ? nullptr : &index.slots_[index.home(hashes[i])];
      if (slots[i])
        __builtin_prefetch(slots[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!slots[i])
        continue;
      const IdIndex& index = *batch[i].index;
      slots[i] = &index.slots_[index.probeHash(hashes[i])];
      if (const Document* document = slots[i]->document)
        prefetchDocument(document);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const IdIndex& index = *batch[i].index;
      found[start + i] =
          slots[i] ? index.slots_[index.probe(batch[i].id, hashes[i])].document : nullptr;
    }
  }
}

void IdIndex::grow() {
  std::vector<Slot> old(std::max(MinimumSlots, 2 * slots_.size()));
  old.swap(slots_);
  // The ids are distinct, so each goes to the first free slot from its home.
  for (const Slot& slot : old) {
    if (!slot.document)
      continue;
    std::size_t i = home(slot.hash);
    while (slots_[i].document)
      i = next(i);
    slots_[i] = slot;
  }
}

bool IdIndex::insert(Document* document) {
  if (2 * (count_ + 1) > slots_.size())
    grow();
  const std::string_view id = document->idText();
  const std::uint64_t hash = hashOf(id);
  const std::size_t i = probe(id, hash);
  if (slots_[i].document)
    return false;
  slots_[i] = Slot{hash, document};
  ++count_;
  return true;
}

void IdIndex::erase(std::string_view id) {
  if (slots_.empty())
    return;
  std::size_t hole = probe(id, hashOf(id));
  if (!slots_[hole].document)
    return;
  // Close the gap: pull back every later slot of the run whose home is not
  // between the hole and itself, so no probe stops early at the hole.
  for (std::size_t j = next(hole); slots_[j].document; j = next(j)) {
    const std::size_t h = home(slots_[j].hash);
    const bool staysPut = hole < j ? hole < h && h <= j : hole < h || h <= j;
    if (!staysPut) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = Slot{};
  --count_;
}

void IdIndex::clear() {
  slots_.clear();
  count_ = 0;
}
