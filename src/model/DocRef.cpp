#include "DocRef.h"

#include <utility>

DocRef::DocRef(Document* document) : document_(document) {
  if (document_)
    ++document_->refCount_;
}

DocRef::DocRef(const DocRef& other) : DocRef(other.document_) {}

DocRef::DocRef(DocRef&& other) noexcept : document_(std::exchange(other.document_, nullptr)) {}

DocRef& DocRef::operator=(const DocRef& other) {
  assign(other);
  return *this;
}

DocRef& DocRef::operator=(DocRef&& other) noexcept {
  if (this != &other) {
    reset();
    document_ = std::exchange(other.document_, nullptr);
  }
  return *this;
}

DocRef::~DocRef() { reset(); }

void DocRef::assign(const DocRef& other) {
  if (this == &other)
    return;
  // Take the new one first: releasing ours could destroy the document the other holds through us.
  Document* taken = other.document_;
  if (taken)
    ++taken->refCount_;
  reset();
  document_ = taken;
}

void DocRef::reset() {
  Document* released = std::exchange(document_, nullptr);
  if (released && --released->refCount_ == 0)
    delete released;
}
