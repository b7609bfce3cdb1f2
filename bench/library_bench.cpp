// The libraries at the size of a large laboratory's archive: the exit of a
// run that changed nothing, the peak memory of a load against the size of the
// files (in a process that only loads, as the program's model does, and in
// korvell-tool check), and the storage's add and removal of many documents at
// once, as an import and its undo make them.
//
//   library_bench [runs]                  everything, median of runs (3 when not given)
//   library_bench --write <folder> <MB>   only writes a library trio of about that size
//   library_bench --write-million <folder>  only writes the trio of a million documents
//   library_bench --batch                 only the import, undo and redo of many materials
//
// The trios are the benchmark generator's documents (BenchLibraries), its
// sizes scaled: 100 MB and 200 MB, and one of a million documents.

#include "BenchLibraries.h"
#include "BenchStatistics.h"
#include "Cp1251.h"
#include "Libraries.h"
#include "Storages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The generator's proportions, scaled: about 0.33 MB of files per thousand
// materials with their share of norms and receipts.
BenchLibrarySize sizeOf(double megabytes) {
  const double scale = megabytes / 41.0;
  return {static_cast<int>(BenchLibrarySize::Full.materials * scale),
          static_cast<int>(BenchLibrarySize::Full.norms * scale),
          static_cast<int>(BenchLibrarySize::Full.receipts * scale),
          BenchLibrarySize::Full.entriesPerReceipt};
}

// A million documents, nearly all of them materials.
constexpr BenchLibrarySize Million{1000000, 2000, 20000, 10};

struct Trio {
  std::string label;
  BenchLibrarySize size;
  std::string folder;
  std::size_t bytes = 0;
  int documents() const { return size.materials + size.norms + size.receipts; }
};

Paths pathsIn(const std::string& folder) {
  return {folder + MaterialStorage::FileName, folder + NormStorage::FileName,
          folder + ReceiptStorage::FileName};
}

std::size_t bytesOf(const std::string& folder) {
  const Paths paths = pathsIn(folder);
  return fs::file_size(paths.materials) + fs::file_size(paths.norms) +
         fs::file_size(paths.receipts);
}

void write(Trio& trio) {
  fs::create_directories(trio.folder);
  generateLibraries(pathsIn(trio.folder), trio.size);
  trio.bytes = bytesOf(trio.folder);
}

// The peak resident memory of a command in MiB, as GNU time reports it. Not
// the kernel's count for a child of this process: a child spawned from this
// process's memory starts with this process's peak as its own.
double peakMebibytes(const std::vector<std::string>& command, const std::string& report) {
  std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", report};
  args.insert(args.end(), command.begin(), command.end());
  rusage usage{};
  const int status = runQuietly(args, usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(command[0] + " " + command[1] + " failed");
  std::FILE* file = std::fopen(report.c_str(), "r");
  long kibibytes = 0;
  const bool read = file && std::fscanf(file, "%ld", &kibibytes) == 1;
  if (file)
    std::fclose(file);
  if (!read)
    throw std::runtime_error("no peak memory reported for " + command[0]);
  return kibibytes / 1024.0;
}

void load(Libraries& libraries, const std::string& folder) {
  if (!libraries.load(folder).empty() || !libraries.dataLosses().empty())
    throw std::runtime_error("the benchmark's libraries do not load whole: " + folder);
}

// A run that loads and leaves: the save its exit makes, then the release of
// the documents. Nothing changed, so nothing may be written.
void measureExit(const Trio& trio, int runs) {
  std::vector<double> loads, saves, closes, everything;
  for (int run = 0; run < runs; ++run) {
    Libraries libraries;
    Clock::time_point start = Clock::now();
    load(libraries, trio.folder);
    loads.push_back(secondsSince(start));
    const auto before = fs::last_write_time(trio.folder + MaterialStorage::FileName);
    start = Clock::now();
    if (!libraries.save().empty())
      throw std::runtime_error("the exit's save failed");
    saves.push_back(secondsSince(start));
    if (fs::last_write_time(trio.folder + MaterialStorage::FileName) != before)
      throw std::runtime_error("an unchanged library was written");
    // What every exit did before it knew what had changed: all three rewritten.
    start = Clock::now();
    if (!libraries.save(SaveScope::Everything).empty())
      throw std::runtime_error("the save of everything failed");
    everything.push_back(secondsSince(start));
    start = Clock::now();
    libraries.close();
    closes.push_back(secondsSince(start));
  }
  const double save = median(saves);
  std::printf("%-22s %7.1f MB %9d docs | load %6.2f s | exit save %8.4f s (%s <= 0.1 s)"
              " | release %5.2f s | all rewritten %5.2f s\n",
              trio.label.c_str(), trio.bytes / 1e6, trio.documents(), median(loads), save,
              save <= 0.1 ? "met" : "MISSED", median(closes), median(everything));
}

std::string self() { return fs::read_symlink("/proc/self/exe").string(); }

void measureMemory(const Trio& trio, int runs) {
  const double mebibytes = trio.bytes / 1048576.0;
  std::vector<double> model, tool;
  for (int run = 0; run < runs; ++run) {
    const std::string report = trio.folder + "peak";
    model.push_back(peakMebibytes({self(), "--load-only", trio.folder}, report));
    tool.push_back(peakMebibytes({KORVELL_TOOL, "check", trio.folder}, report));
  }
  const double m = median(model), t = median(tool);
  std::printf("%-22s %7.1f MiB files | model load %7.1f MiB (%.2fx, %s <= 2x)"
              " | korvell-tool check %7.1f MiB (%.2fx, %s <= 1.5x)\n",
              trio.label.c_str(), mebibytes, m, m / mebibytes, m <= 2 * mebibytes ? "met" : "MISSED",
              t, t / mebibytes, t <= 1.5 * mebibytes ? "met" : "MISSED");
}

// An import of count materials into a library of Base, its undo and its redo,
// each followed by a walk of the library in id order as a tree's refill makes
// it: through the batch calls, and (for the smaller count) one at a time.
void measureBatch(int count, int runs, bool oneAtATime) {
  constexpr int Base = 100000;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    names.push_back(cp1251("Песок карьерный № ") + std::to_string(i));
  const auto walk = [](const MaterialStorage& materials) {
    std::size_t seen = 0;
    for (const DocRef& ref : materials.entries().refs())
      seen += ref->idText().size();
    return seen;
  };
  struct Times {
    std::vector<double> import, undo, redo;
  } batch, single;
  for (int run = 0; run < runs; ++run) {
    MaterialStorage materials;
    materials.createAll(std::vector<std::string>(Base, "base"));
    walk(materials);
    Clock::time_point start = Clock::now();
    const std::vector<std::string> ids = materials.createAll(names);
    walk(materials);
    batch.import.push_back(secondsSince(start));
    std::vector<std::pair<std::string, std::string>> back;
    for (std::size_t i = 0; i < ids.size(); ++i)
      back.emplace_back(ids[i], names[i]);
    start = Clock::now();
    materials.removeAll(ids);
    walk(materials);
    batch.undo.push_back(secondsSince(start));
    start = Clock::now();
    materials.restoreAll(back);
    walk(materials);
    batch.redo.push_back(secondsSince(start));
    if (!oneAtATime)
      continue;
    start = Clock::now();
    std::vector<std::string> singleIds;
    for (const std::string& name : names)
      singleIds.push_back(materials.create(name));
    walk(materials);
    single.import.push_back(secondsSince(start));
    start = Clock::now();
    for (const std::string& id : singleIds)
      materials.remove(id);
    walk(materials);
    single.undo.push_back(secondsSince(start));
    start = Clock::now();
    for (std::size_t i = 0; i < singleIds.size(); ++i)
      materials.restore(singleIds[i], names[i]);
    walk(materials);
    single.redo.push_back(secondsSince(start));
  }
  std::printf("%7d materials into %d | batch: import %6.3f s, undo %6.3f s, redo %6.3f s",
              count, Base, median(batch.import), median(batch.undo), median(batch.redo));
  if (oneAtATime)
    std::printf(" | one at a time: import %6.3f s, undo %6.3f s, redo %6.3f s",
                median(single.import), median(single.undo), median(single.redo));
  std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load-only")
    loadOnlyAndLeave(argv[2]);
  if (argc == 2 && std::string(argv[1]) == "--batch") {
    measureBatch(20000, 3, true);
    measureBatch(200000, 3, false);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--write") {
    Trio trio{"", sizeOf(std::atof(argv[3])), std::string(argv[2]) + "/"};
    write(trio);
    std::printf("%.1f MB, %d documents\n", trio.bytes / 1e6, trio.documents());
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--write-million") {
    Trio trio{"", Million, std::string(argv[2]) + "/"};
    write(trio);
    std::printf("%.1f MB, %d documents\n", trio.bytes / 1e6, trio.documents());
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string pattern = (fs::temp_directory_path() / "korvell-library-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 1;
  std::vector<Trio> trios = {
      {"100 MB", sizeOf(100), pattern + "/100/"},
      {"200 MB", sizeOf(200), pattern + "/200/"},
      {"1 M documents", Million, pattern + "/million/"},
  };
  int failures = 0;
  try {
    for (Trio& trio : trios) {
      std::printf("generating %s: %d materials, %d norms, %d receipts...\n", trio.label.c_str(),
                  trio.size.materials, trio.size.norms, trio.size.receipts);
      std::fflush(stdout);
      write(trio);
    }
    std::printf("\nmedian of %d runs\n\n", runs);
    for (const Trio& trio : trios)
      measureExit(trio, runs);
    std::printf("\n");
    for (std::size_t i = 0; i < 2; ++i)
      measureMemory(trios[i], runs);
    std::printf("\n");
    measureBatch(20000, runs, true);
    measureBatch(200000, runs, false);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    failures = 1;
  }
  fs::remove_all(pattern);
  return failures;
}
