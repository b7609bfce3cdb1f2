// The whole trio: the input is materials, norms and receipts, separated by NUL bytes
// (a part that is missing is an empty file), so references across files get fuzzed too.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkLibraryCycle(splitTrio(data, size));
  return 0;
}
