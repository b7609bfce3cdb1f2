// A library cut short anywhere, as a full disk or a killed copy leaves it: the
// input is a trio as fuzz_trio takes it (NUL bytes between the three files).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkCutsOfLibrary(splitTrio(data, size));
  return 0;
}
