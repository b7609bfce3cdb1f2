// The material reader: the input is materials.storage; the other libraries are empty.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkLibraryCycle({std::string(reinterpret_cast<const char*>(data), size), {}, {}});
  return 0;
}
