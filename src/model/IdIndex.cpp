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
  // Three batches in flight, each a round behind the one after it: one prefetches
  // the slots where its probes start, the one before reads those slots and
  // prefetches the documents they hold, and the one before that compares the ids,
  // which are in the cache by then. So each round's misses overlap with the work
  // of two others instead of waiting alone.
  struct Round {
    std::uint64_t hashes[Batch];
    // The slot where each probe's first hash match (or its end) lies; null for an empty index.
    const Slot* slots[Batch];
  };
  Round rounds[3];
  const std::size_t batches = (count + Batch - 1) / Batch;
  const auto sizeOf = [&](std::size_t b) { return std::min(Batch, count - b * Batch); };
  for (std::size_t step = 0; step < batches + 2; ++step) {
    if (step < batches) {
      Round& round = rounds[step % 3];
      const IdLookup* const batch = lookups + step * Batch;
      for (std::size_t i = 0; i < sizeOf(step); ++i) {
        const IdIndex& index = *batch[i].index;
        round.hashes[i] = hashOf(batch[i].id);
        round.slots[i] =
            index.slots_.empty() ? nullptr : &index.slots_[index.home(round.hashes[i])];
        if (round.slots[i])
          __builtin_prefetch(round.slots[i]);
      }
    }
    if (step >= 1 && step - 1 < batches) {
      const std::size_t b = step - 1;
      Round& round = rounds[b % 3];
      const IdLookup* const batch = lookups + b * Batch;
      for (std::size_t i = 0; i < sizeOf(b); ++i) {
        if (!round.slots[i])
          continue;
        const IdIndex& index = *batch[i].index;
        round.slots[i] = &index.slots_[index.probeHash(round.hashes[i])];
        if (const Document* document = round.slots[i]->document)
          prefetchDocument(document);
      }
    }
    if (step >= 2) {
      const std::size_t b = step - 2;
      const Round& round = rounds[b % 3];
      const IdLookup* const batch = lookups + b * Batch;
      for (std::size_t i = 0; i < sizeOf(b); ++i) {
        const IdIndex& index = *batch[i].index;
        found[b * Batch + i] =
            round.slots[i] ? index.slots_[index.probe(batch[i].id, round.hashes[i])].document
                           : nullptr;
      }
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
