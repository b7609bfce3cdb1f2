#pragma once

#include "DocRef.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A library's documents in id order, the order its file is written in and its
// lists are walked in: one handle each in a sorted vector, where a map's node
// and its copy of the id cost some 130 bytes a document. Documents added since
// the order was last read wait at the end and are merged in, all at once, when
// it is read again, so adding many costs O(k log k + n), never a shift each.
// Finding by id is the library's IdIndex's work.
class IdOrder {
public:
  // What a walk over the library gives: the id and the handle, as a map's
  // entries did, so `for (const auto& [id, ref] : storage.entries())` reads
  // the same. The id is Document::id(), a string made on first use: a walk
  // that needs no id reads the handles (refs()) or idText.
  using value_type = std::pair<const std::string&, const DocRef&>;

  class const_iterator {
  public:
    using value_type = IdOrder::value_type;
    using difference_type = std::ptrdiff_t;
    explicit const_iterator(const DocRef* at = nullptr) : at_(at) {}
    value_type operator*() const { return {at_->get()->id(), *at_}; }
    // For entries().begin()->second: the pair lives as long as the expression.
    struct Arrow {
      value_type pair;
      const value_type* operator->() const { return &pair; }
    };
    Arrow operator->() const { return {**this}; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(at_++); }
    bool operator==(const const_iterator&) const = default;

  private:
    const DocRef* at_;
  };
  using iterator = const_iterator;

  const_iterator begin() const { return const_iterator(refs().data()); }
  const_iterator end() const { return const_iterator(refs().data() + refs_.size()); }
  std::size_t size() const { return refs_.size() - holes_; }
  bool empty() const { return size() == 0; }
  // The handles in id order.
  std::span<const DocRef> refs() const;

  // Adds a document whose id none here has (the caller's index makes sure).
  void add(DocRef ref);
  // Takes out the document with this id, if it is here: O(log n), and an
  // n / 1024 share of a pass. Its handle is released at once and leaves a
  // hole, closed with the others when the order is next read or 1,024 are
  // open, so an undo taking out many one at a time shifts the handles once
  // a thousand, not once each, and a search never walks far over holes.
  void remove(std::string_view id);
  // Takes out every document named in ids (sorted or not, any not here
  // ignored) in one pass over the handles: O(k log n + n).
  void removeAll(std::vector<std::string_view> ids);
  // The same for documents known to be here, found by their addresses alone:
  // one pass over the handles that reads no document, O(n log k).
  void removeAll(std::vector<const Document*> documents);
  void clear();

private:
  // Closes the holes, then sorts the documents added since the order was
  // last read and merges them in.
  void settle() const;
  void closeHoles() const;
  // The place of the first document at or after id among the sorted ones,
  // passing over holes; sorted_ when there is none.
  std::size_t lowerBound(std::string_view id) const;

  mutable std::vector<DocRef> refs_; // a hole is an empty handle
  mutable std::size_t sorted_ = 0;   // refs_[0, sorted_) is in id order, holes aside
  mutable std::size_t holes_ = 0;
};
