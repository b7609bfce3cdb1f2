#pragma once

#include "TypedStorage.h"

class Material;
class Norm;

// Where a receipt finds the documents its ids name: the material and norm
// libraries it belongs beside. It is given them when it is made, by its own
// library or by whoever makes it alone, so a receipt never looks for a library
// of its own accord. Without one (nullptr) the receipt finds nothing of that
// kind: an id it reads there is dropped, one it is asked to add is not added.
struct ReceiptSources {
  const TypedStorage<Material>* materials = nullptr;
  const TypedStorage<Norm>* norms = nullptr;
};
