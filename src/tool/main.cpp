#include "Libraries.h"
#include "ToolCommands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// A fresh process spends a third of a large folder's check faulting in the
// heap page by page; the heap grown ahead in one piece of large pages takes
// the documents in a fraction of the faults. Only a hint: nothing depends on it.
void growHeapInLargePages() {
  constexpr std::uintptr_t LargePage = 2 << 20;
  ::mallopt(M_TOP_PAD, 256 << 20);
  const auto start = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  std::free(std::malloc(1));
  const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  const std::uintptr_t aligned = (start + LargePage - 1) & ~(LargePage - 1);
  if (end > aligned)
    ::madvise(reinterpret_cast<void*>(aligned), end - aligned, MADV_HUGEPAGE);
}

} // namespace

int main(int argc, char** argv) {
  growHeapInLargePages();
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  Libraries libraries;
  const int code = runTool(args, libraries, out, err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  std::fflush(stdout);
  std::fflush(stderr);
  // Freeing a large folder's documents one by one takes longer than reading
  // them. Whatever was to be written is saved by now, and the system releases
  // the memory and the locks of the whole process at once.
  std::_Exit(code);
}
