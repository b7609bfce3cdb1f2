// A library cut short anywhere, as a full disk or a killed copy leaves it: the
// input is a trio as fuzz_trio takes it (NUL bytes between the three files).
#include "FuzzSupport.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? rest.find('\0') : std::string_view::npos;
    parts[i] = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  checkCutsOfLibrary({parts[0], parts[1], parts[2]});
  return 0;
}
