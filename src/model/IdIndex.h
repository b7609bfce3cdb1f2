#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class Document;
class IdIndex;

// One id to look for in one index, for IdIndex::findMany.
struct IdLookup {
  const IdIndex* index;
  std::string_view id;
};

// A library's documents by id, for the lookups a load makes by the hundred
// thousand (every receipt entry names a material). One flat table probed in
// line, so a lookup costs about one cache miss where a node-based map costs
// several: the library's order (IdOrder) is kept apart, this only finds.
class IdIndex {
public:
  Document* find(std::string_view id) const;
  // found[i] = lookups[i].index->find(lookups[i].id) for count lookups, with
  // the cache misses of the probes (slot, then the document, which holds the
  // bytes of its id) overlapping instead of following one another. Whoever
  // finds many at once is about to count and observe them, which the same
  // lines of the documents serve.
  static void findMany(const IdLookup* lookups, std::size_t count, Document** found);
  // Brings the slot where id's probe starts into the cache, ahead of a find or insert.
  void prefetch(std::string_view id) const;
  // False, changing nothing, when the id is already there. The document must
  // keep its id and stay alive until it is erased.
  bool insert(Document* document);
  void erase(std::string_view id);
  void clear();

private:
  struct Slot {
    std::uint64_t hash = 0;
    Document* document = nullptr;
  };
  std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }
  std::size_t home(std::uint64_t hash) const { return hash & (slots_.size() - 1); }
  // The slot holding id, or the empty slot that ends its probe.
  std::size_t probe(std::string_view id, std::uint64_t hash) const;
  // The first slot from hash's home holding that hash, or the empty one ending the run.
  std::size_t probeHash(std::uint64_t hash) const;
  void grow();

  std::vector<Slot> slots_; // a power of two long, never more than half full
  std::size_t count_ = 0;
};
