#include "IdOrder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>

namespace {

constexpr std::size_t MaxHoles = 1024;

bool before(const DocRef& a, const DocRef& b) { return a->idText() < b->idText(); }

// The first handle at or after id in sorted refs.
std::vector<DocRef>::iterator findIn(std::vector<DocRef>& refs, std::string_view id) {
  return std::lower_bound(refs.begin(), refs.end(), id,
                          [](const DocRef& ref, std::string_view key) { return ref->idText() < key; });
}

// The first eight bytes of an id as a number that orders as the bytes do.
std::uint64_t leadOf(std::string_view id) {
  std::uint64_t lead = 0;
  for (std::size_t i = 0; i < 8; ++i)
    lead = lead << 8 | (i < id.size() ? static_cast<unsigned char>(id[i]) : 0u);
  return lead;
}

// The handles of [from, to) moved out and sorted by id. Each is sorted by
// its id's first bytes, read once, and only a tie reads the documents again:
// a comparison that read both ids would cost two cache misses, which for an
// import of 200,000 is most of the sort.
std::vector<DocRef> sortedApart(std::vector<DocRef>::iterator from, std::vector<DocRef>::iterator to) {
  std::vector<std::pair<std::uint64_t, DocRef>> led;
  led.reserve(static_cast<std::size_t>(to - from));
  for (auto it = from; it != to; ++it) {
    const std::uint64_t lead = leadOf((*it)->idText());
    led.emplace_back(lead, std::move(*it));
  }
  std::sort(led.begin(), led.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : before(a.second, b.second);
  });
  std::vector<DocRef> sorted;
  sorted.reserve(led.size());
  for (auto& [lead, ref] : led)
    sorted.push_back(std::move(ref));
  return sorted;
}

} // namespace

std::span<const DocRef> IdOrder::refs() const {
  settle();
  return refs_;
}

void IdOrder::add(DocRef ref) {
  // A library read from its file comes in id order: such an addition stays sorted.
  const bool inOrder =
      holes_ == 0 && sorted_ == refs_.size() && (refs_.empty() || before(refs_.back(), ref));
  refs_.push_back(std::move(ref));
  if (inOrder)
    sorted_ = refs_.size();
}

std::size_t IdOrder::lowerBound(std::string_view id) const {
  std::size_t low = 0, high = sorted_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    std::size_t probe = middle;
    while (probe < high && !refs_[probe])
      ++probe;
    if (probe < high && refs_[probe]->idText() < id)
      low = probe + 1;
    else
      high = middle;
  }
  while (low < sorted_ && !refs_[low])
    ++low;
  return low;
}

void IdOrder::closeHoles() const {
  if (holes_ == 0)
    return;
  // The added ones after the sorted part have no holes: holes are made only
  // in a settled order.
  const auto end = std::remove_if(refs_.begin(), refs_.begin() + static_cast<std::ptrdiff_t>(sorted_),
                                  [](const DocRef& ref) { return !ref; });
  const std::size_t kept = static_cast<std::size_t>(end - refs_.begin());
  std::move(refs_.begin() + static_cast<std::ptrdiff_t>(sorted_), refs_.end(), end);
  refs_.resize(refs_.size() - holes_);
  sorted_ = kept;
  holes_ = 0;
}

void IdOrder::settle() const {
  closeHoles();
  if (sorted_ == refs_.size())
    return;
  // The new ones are sorted apart, then each finds its place by a binary
  // search of the old: a merge that compared every old id would read every
  // document, a cache miss apiece. When the new are so many that their
  // searches would read more ids than there are old ones, the merge it is.
  const auto old = refs_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  std::vector<DocRef> added = sortedApart(old, refs_.end());
  if (static_cast<double>(added.size()) * std::log2(static_cast<double>(sorted_) + 1) >
      static_cast<double>(sorted_)) {
    std::vector<DocRef> merged;
    merged.reserve(refs_.size());
    std::merge(std::make_move_iterator(refs_.begin()), std::make_move_iterator(old),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), before);
    refs_ = std::move(merged);
    sorted_ = refs_.size();
    return;
  }
  auto high = refs_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  auto write = refs_.end();
  for (auto next = added.rbegin(); next != added.rend(); ++next) {
    const auto place = std::upper_bound(refs_.begin(), high, *next, before);
    write = std::move_backward(place, high, write);
    *--write = std::move(*next);
    high = place;
  }
  sorted_ = refs_.size();
}

void IdOrder::remove(std::string_view id) {
  // Added ones are merged in first, so a hole is only ever among sorted ones.
  if (sorted_ != refs_.size())
    settle();
  const std::size_t place = lowerBound(id);
  if (place < sorted_ && refs_[place]->idText() == id) {
    refs_[place].reset();
    // A search walks over the holes it lands in: closed once there are
    // MaxHoles, they cost a removal at most that many steps, and their
    // closing n / MaxHoles moves a removal.
    if (++holes_ >= MaxHoles)
      closeHoles();
  }
}

void IdOrder::removeAll(std::vector<std::string_view> ids) {
  settle();
  std::sort(ids.begin(), ids.end());
  // Each one's place found by a binary search; the handles between kept ones
  // then move down in one pass.
  std::vector<std::size_t> places;
  places.reserve(ids.size());
  for (const std::string_view id : ids) {
    const auto found = findIn(refs_, id);
    if (found != refs_.end() && (*found)->idText() == id)
      places.push_back(static_cast<std::size_t>(found - refs_.begin()));
  }
  places.erase(std::unique(places.begin(), places.end()), places.end());
  std::size_t write = places.empty() ? refs_.size() : places.front();
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::size_t end = i + 1 < places.size() ? places[i + 1] : refs_.size();
    for (std::size_t read = places[i] + 1; read < end; ++read)
      refs_[write++] = std::move(refs_[read]);
  }
  refs_.resize(write);
  sorted_ = refs_.size();
}

void IdOrder::removeAll(std::vector<const Document*> documents) {
  settle();
  std::sort(documents.begin(), documents.end());
  const auto gone = [&documents](const DocRef& ref) {
    return std::binary_search(documents.begin(), documents.end(), ref.get());
  };
  refs_.erase(std::remove_if(refs_.begin(), refs_.end(), gone), refs_.end());
  sorted_ = refs_.size();
}

void IdOrder::clear() {
  refs_.clear();
  sorted_ = 0;
  holes_ = 0;
}
