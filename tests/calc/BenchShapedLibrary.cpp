#include "BenchShapedLibrary.h"

#include "BenchLibraries.h"

BenchShapedLibrary::BenchShapedLibrary(const LibraryShape& shape)
    : norms(std::make_unique<NormStorage>()), materials(std::make_unique<MaterialStorage>()),
      receipts(std::make_unique<ReceiptStorage>(ReceiptSources{materials.get(), norms.get()})),
      sharedMaterial(
          fillLibraries(*materials, *norms, *receipts,
                        {shape.materials, shape.norms, shape.receipts, shape.entriesPerReceipt})) {}

BenchShapedLibrary::~BenchShapedLibrary() {
  receipts.reset();
  materials.reset();
  norms.reset();
}
