// Speed of re-optimising every receipt of the benchmark's library at once, on
// one thread and on up to eight cores, with the scaling between the two. The
// copies are made once, outside the timing, as the window makes them before
// it hands them to the workers.
//
// Run: build-dir/bench/batch_bench [runs]

#include "BatchOptimize.h"
#include "BenchShapedLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double bestSeconds(const std::vector<BatchItem>& items, unsigned threads, int runs) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    const BatchResult result = optimizeBatch(items, threads);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    if (result.outcomes.size() != items.size())
      std::abort();
  }
  return best;
}

// The one-thread answers, so a run on more threads that disagreed would show.
bool sameBits(const BatchResult& a, const BatchResult& b) {
  for (std::size_t i = 0; i < a.outcomes.size(); ++i) {
    const BatchOutcome& x = a.outcomes[i];
    const BatchOutcome& y = b.outcomes[i];
    if (x.status != y.status || std::memcmp(&x.price, &y.price, sizeof x.price) != 0 ||
        std::memcmp(x.shares.data(), y.shares.data(), x.shares.size() * sizeof(double)) != 0)
      return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("generating the benchmark's library...\n");
  BenchShapedLibrary library{LibraryShape{}};
  std::vector<BatchItem> items;
  items.reserve(static_cast<std::size_t>(library.receipts->count()));
  const Clock::time_point copyStart = Clock::now();
  for (const auto& [id, ref] : library.receipts->entries())
    items.push_back(batchItem(static_cast<const Receipt&>(*ref.get())));
  std::printf("copies of %zu receipts: %.1f ms\n", items.size(),
              std::chrono::duration<double>(Clock::now() - copyStart).count() * 1e3);

  const unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  if (!sameBits(optimizeBatch(items, 1), optimizeBatch(items, threads))) {
    std::printf("the answers on %u threads differ from those on one\n", threads);
    return 1;
  }
  const double one = bestSeconds(items, 1, runs);
  const double many = bestSeconds(items, threads, runs);
  const double n = static_cast<double>(items.size());
  std::printf("best of %d runs; %u cores seen\n", runs, std::thread::hardware_concurrency());
  std::printf("reoptimize: %zu receipts, 1 thread %.0f/s, %u threads %.0f/s, scaling %.2f, "
              "wall %.3f s\n",
              items.size(), n / one, threads, n / many, one / many, many);
}
