#pragma once

#include "Storage.h"

#include <string>

// A library of one kind of document: it makes documents of that kind and
// hands them out typed.
template <class Kind>
class TypedStorage : public Storage {
public:
  TypedStorage() : Storage(Kind::Keyword) {}
  Ref<Kind> lookupTyped(const std::string& id) const { return Ref<Kind>(lookup(id)); }

protected:
  Document* makeDocument() const override { return new Kind; }
};
