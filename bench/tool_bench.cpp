// Speed of korvell-tool on the benchmark's libraries (100,000 materials, 2,000
// norms, 20,000 receipts): `check` as a whole process against the model's own
// load of the same files in this process, in the same run, and `optimize --all`
// as receipts per second. The tool runs single-threaded, so the figures are
// one core's.

#include "BenchLibraries.h"
#include "Libraries.h"
#include "Storages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Seconds {
  double cpu = 0; // user and system time
  double wall = 0;
};

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

// Runs the tool with its output thrown away; its processor time comes from the kernel.
Seconds runTool(const std::vector<std::string>& args, int expectedCode) {
  const Clock::time_point start = Clock::now();
  rusage usage{};
  const int status = runQuietly(args, usage);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedCode)
    throw std::runtime_error(args[1] + " ended with " + std::to_string(WEXITSTATUS(status)));
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), wall};
}

Seconds modelLoad(const std::string& folder) {
  const double cpu = threadSeconds();
  const Clock::time_point start = Clock::now();
  Libraries libraries;
  if (!libraries.load(folder).empty() || !libraries.dataLosses().empty())
    throw std::runtime_error("the benchmark's libraries do not load whole");
  const Seconds taken{threadSeconds() - cpu,
                      std::chrono::duration<double>(Clock::now() - start).count()};
  libraries.close();
  return taken;
}

double median(std::vector<Seconds> times, double Seconds::*which) {
  std::sort(times.begin(), times.end(),
            [which](const Seconds& a, const Seconds& b) { return a.*which < b.*which; });
  const std::size_t n = times.size();
  return n % 2 ? times[n / 2].*which : (times[n / 2 - 1].*which + times[n / 2].*which) / 2;
}

} // namespace

int main(int argc, char** argv) {
  // The model's load alone in a fresh process, as the tool's check runs: a
  // process of its own pays for its memory's first touch, which a load
  // repeated in this process does not.
  if (argc == 3 && std::string(argv[1]) == "--load-only")
    loadOnlyAndLeave(argv[2]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string pattern = (fs::temp_directory_path() / "korvell-tool-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 1;
  const std::string folder = pattern + "/";
  const Paths paths{folder + MaterialStorage::FileName, folder + NormStorage::FileName,
                    folder + ReceiptStorage::FileName};
  std::printf("generating %d materials, %d norms, %d receipts of %d entries...\n",
              BenchLibrarySize::Full.materials, BenchLibrarySize::Full.norms,
              BenchLibrarySize::Full.receipts, BenchLibrarySize::Full.entriesPerReceipt);
  generateLibraries(paths);

  int failures = 0;
  try {
    std::vector<Seconds> load, freshLoad, check;
    // Taken in turns, so a slower stretch of the machine weighs on all alike.
    for (int run = 0; run < runs; ++run) {
      load.push_back(modelLoad(folder));
      freshLoad.push_back(runTool({"/proc/self/exe", "--load-only", folder}, 0));
      check.push_back(runTool({KORVELL_TOOL, "check", folder}, 0));
    }
    std::printf("%-36s %10s %10s\n", "median of runs", "cpu ms", "wall ms");
    for (const auto& [name, times] :
         {std::pair{"model load, in this process", &load},
          std::pair{"model load, a process of its own", &freshLoad},
          std::pair{"korvell-tool check", &check}})
      std::printf("%-36s %10.1f %10.1f\n", name, 1000 * median(*times, &Seconds::cpu),
                  1000 * median(*times, &Seconds::wall));
    // Like with like: both are a fresh process that loads the same files and exits.
    const double ratio = median(check, &Seconds::wall) / median(freshLoad, &Seconds::wall);
    const bool fast = ratio <= 1.2;
    failures += !fast;
    std::printf("check / load (wall): %.3f, limit 1.2: %s\n", ratio, fast ? "ok" : "TOO SLOW");

    std::vector<Seconds> optimize;
    for (int run = 0; run < std::min(runs, 3); ++run)
      optimize.push_back(
          runTool({KORVELL_TOOL, "optimize", folder, "--all", "--format", "json"}, 0));
    const double wall = median(optimize, &Seconds::wall);
    std::printf(
        "korvell-tool optimize --all: %d receipts in %.2f s (cpu %.2f s): %.0f receipts/s\n",
        BenchLibrarySize::Full.receipts, wall, median(optimize, &Seconds::cpu),
        BenchLibrarySize::Full.receipts / wall);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    failures = 1;
  }
  fs::remove_all(pattern);
  return failures ? 1 : 0;
}
