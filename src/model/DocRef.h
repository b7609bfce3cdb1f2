#pragma once

#include "Document.h"

// Counted handle to a document; the last handle destroys it.
class DocRef {
public:
  DocRef() = default;
  explicit DocRef(Document* document);
  DocRef(const DocRef& other);
  DocRef(DocRef&& other) noexcept;
  DocRef& operator=(const DocRef& other);
  DocRef& operator=(DocRef&& other) noexcept;
  ~DocRef();

  void assign(const DocRef& other);
  void reset();
  Document* get() const { return document_; }
  Document* operator->() const { return document_; }
  explicit operator bool() const { return document_ != nullptr; }

private:
  Document* document_ = nullptr;
};

// The typed form of a handle, for callers that know the kind.
template <class Kind>
class Ref : public DocRef {
public:
  Ref() = default;
  explicit Ref(Kind* document) : DocRef(document) {}
  // Only for handles known to hold a Kind (or nothing).
  explicit Ref(const DocRef& other) : DocRef(other) {}

  Kind* get() const { return static_cast<Kind*>(DocRef::get()); }
  Kind* operator->() const { return get(); }
  Kind& operator*() const { return *get(); }
};

class Material;
class Norm;
class Receipt;
using MaterialRef = Ref<Material>;
using NormRef = Ref<Norm>;
using ReceiptRef = Ref<Receipt>;
