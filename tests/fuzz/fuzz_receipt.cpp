// The receipt reader: the input is receipts.storage, over small fixed libraries
// of materials m1..m3 and norms n1, n2 that the seeds refer to.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkLibraryCycle(
      {fixedMaterials(), fixedNorms(), std::string(reinterpret_cast<const char*>(data), size)});
  return 0;
}
