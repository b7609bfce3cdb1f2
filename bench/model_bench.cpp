// Speed of the three libraries: load and save of a large library against the
// floor the same bytes allow, and the cost of one material change spreading to
// every receipt that uses it.
//
// The load floor is one read() of the whole file, its lines split and every
// number converted with std::from_chars; the save floor formats the same
// numbers with std::to_chars, copies the same texts and writes, syncs and
// renames the file the way Storage::save does. Both run in the same process on
// the same files, so the ratios hold whatever the machine.

#include "BenchLibraries.h"
#include "BenchStatistics.h"
#include "Cp1251.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "Storages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int MaterialCount = BenchLibrarySize::Full.materials;
constexpr int NormCount = BenchLibrarySize::Full.norms;
constexpr int ReceiptCount = BenchLibrarySize::Full.receipts;
constexpr int EntriesPerReceipt = BenchLibrarySize::Full.entriesPerReceipt;
// The sieve whose passing the recompute case changes on the shared material.
constexpr int ChangedSieve = 5;

using Clock = std::chrono::steady_clock;

double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// One step's time two ways: the thread's processor time (user and system),
// which other work on a busy machine hardly inflates, and the wall-clock time,
// which also counts waiting for the disk.
struct Seconds {
  double cpu = 0;
  double wall = 0;
};

template <class Action>
Seconds timeOnce(Action&& action) {
  const double cpu = processorSeconds();
  const Clock::time_point wall = Clock::now();
  action();
  return {processorSeconds() - cpu, std::chrono::duration<double>(Clock::now() - wall).count()};
}

double median(const std::vector<Seconds>& times, double Seconds::*which) {
  std::vector<double> values;
  for (const Seconds& t : times)
    values.push_back(t.*which);
  return ::median(values);
}

std::string readWhole(const std::string& path) {
  std::string bytes(fs::file_size(path), '\0');
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in || std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
    throw std::runtime_error("can't read " + path);
  std::fclose(in);
  return bytes;
}

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvell-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("can't create a temporary folder");
    path_ = pattern;
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string file(const char* name) const { return (path_ / name).string(); }

private:
  fs::path path_;
};

// One line of a library file as the save floor rebuilds it: numbers separated
// by blanks, or a text.
struct Line {
  std::uint32_t first; // index into the numbers, or the text's offset in the file
  std::uint32_t count; // how many numbers; 0 for a text
  std::uint32_t textLength;
};

struct Layout {
  std::vector<Line> lines;
  std::vector<double> numbers;
  std::string bytes; // the file, for the texts and for checking the rebuild
};

// Fields of a line that from_chars reads whole; empty when any field is a text.
bool readNumbers(std::string_view line, std::vector<double>& numbers) {
  const std::size_t before = numbers.size();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end) {
    const char* fieldEnd = static_cast<const char*>(std::memchr(p, ' ', end - p));
    if (!fieldEnd)
      fieldEnd = end;
    double value = 0;
    const auto result = std::from_chars(p, fieldEnd, value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != fieldEnd) {
      numbers.resize(before);
      return false;
    }
    numbers.push_back(value);
    p = fieldEnd + 1;
  }
  return numbers.size() > before;
}

Layout layoutOf(const std::string& path) {
  Layout layout;
  layout.bytes = readWhole(path);
  std::string_view rest = layout.bytes;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    const std::string_view line = rest.substr(0, feed);
    const auto offset = static_cast<std::uint32_t>(line.data() - layout.bytes.data());
    const auto first = static_cast<std::uint32_t>(layout.numbers.size());
    if (readNumbers(line, layout.numbers))
      layout.lines.push_back({first, static_cast<std::uint32_t>(layout.numbers.size() - first), 0});
    else
      layout.lines.push_back({offset, 0, static_cast<std::uint32_t>(line.size())});
    rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
  }
  return layout;
}

// The load floor: what any reader of this file has to do at the least.
double loadFloor(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (fd < 0 || ::fstat(fd, &status) != 0)
    throw std::runtime_error("can't open " + path);
  const auto size = static_cast<std::size_t>(status.st_size);
  std::unique_ptr<char[]> bytes(new char[size]);
  if (::read(fd, bytes.get(), size) != static_cast<ssize_t>(size))
    throw std::runtime_error("can't read " + path);
  ::close(fd);
  double sum = 0;
  const char* p = bytes.get();
  const char* const end = p + size;
  while (p < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (!lineEnd)
      lineEnd = end;
    while (p < lineEnd) {
      const char* fieldEnd = static_cast<const char*>(std::memchr(p, ' ', lineEnd - p));
      if (!fieldEnd)
        fieldEnd = lineEnd;
      double value = 0;
      if (std::from_chars(p, fieldEnd, value, std::chars_format::fixed).ptr == fieldEnd)
        sum += value;
      p = fieldEnd + 1;
    }
    p = lineEnd + 1;
  }
  return sum;
}

char* toChars(char* out, double x) {
  return std::to_chars(out, out + 340, x, std::chars_format::fixed, 4).ptr;
}

char* printfFixed4(char* out, double x) { return out + std::snprintf(out, 340, "%0.4f", x); }

// Rebuilds the file's bytes from its numbers and texts; out has room for them.
template <class Format>
std::size_t rebuild(const Layout& layout, char* out, Format format) {
  char* p = out;
  for (const Line& line : layout.lines) {
    if (line.count == 0) {
      std::memcpy(p, layout.bytes.data() + line.first, line.textLength);
      p += line.textLength;
    } else {
      for (std::uint32_t i = 0; i < line.count; ++i) {
        if (i > 0)
          *p++ = ' ';
        p = format(p, layout.numbers[line.first + i]);
      }
    }
    *p++ = '\n';
  }
  return static_cast<std::size_t>(p - out);
}

// The save floor: the same bytes formatted with to_chars and written in one
// call; durable, it is also synced and renamed over the file, and the folder
// synced so that the rename lasts, as Storage::save does.
void saveFloor(const Layout& layout, const std::string& path, bool durable, std::string* rebuilt) {
  // Room for the file plus the longest number text a last line could take.
  std::unique_ptr<char[]> out(new char[layout.bytes.size() + 400]);
  const std::size_t size = rebuild(layout, out.get(), toChars);
  const std::string target = durable ? path + ".floor" : path;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, out.get(), size) != static_cast<ssize_t>(size) ||
      (durable && ::fsync(fd) != 0))
    throw std::runtime_error("can't write " + target);
  ::close(fd);
  if (durable) {
    if (::rename(target.c_str(), path.c_str()) != 0)
      throw std::runtime_error("can't rename " + target);
    const int folder =
        ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0)
      throw std::runtime_error("can't sync the folder of " + path);
    ::close(folder);
  }
  if (rebuilt)
    rebuilt->assign(out.get(), size);
}

// The model's writing alone, through its buffered File, without waiting for the disk.
void writeThroughModel(const Storage& storage, const std::string& path) {
  File file;
  file.open(path, File::Write | File::CreateAlways);
  storage.writeAll(file);
  file.flush();
  file.close();
}

// The times of each step and of its floor, one a run.
struct Timings {
  std::vector<Seconds> load, loadFloor, write, writeFloor, save, saveFloor;
};

double megabytesPerSecond(std::size_t bytes, const std::vector<Seconds>& times,
                          double Seconds::*which) {
  return bytes / 1e6 / median(times, which);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

bool fail(const char* library, const char* what) {
  std::fprintf(stderr, "%s: %s\n", library, what);
  return false;
}

// One load, write and save of each library, beside its floors; false when a
// step did not give back the bytes it was given.
bool measureOnce(const std::vector<std::pair<const char*, std::string>>& libraries,
                 const std::vector<Layout>& layouts, std::vector<Timings>& timings, bool check) {
  BenchLibraries trio;
  const std::array<Storage*, 3> storages = trio.all();
  double checksum = 0;
  for (int k = 0; k < 3; ++k) {
    const std::string& path = libraries[k].second;
    timings[k].loadFloor.push_back(timeOnce([&] { checksum += loadFloor(path); }));
    timings[k].load.push_back(timeOnce([&] { storages[k]->load(path); }));
    if (storages[k]->dataLoss())
      return fail(libraries[k].first, "the load dropped data");
  }
  for (int k = 0; k < 3; ++k) {
    const char* const library = libraries[k].first;
    const std::string& path = libraries[k].second;
    const std::string scratch = path + ".scratch";
    std::string rebuilt;
    // Both write a new file, so neither pays for cutting the other's.
    fs::remove(scratch);
    timings[k].writeFloor.push_back(
        timeOnce([&] { saveFloor(layouts[k], scratch, false, check ? &rebuilt : nullptr); }));
    if (check && rebuilt != layouts[k].bytes)
      return fail(library, "the floor wrote other bytes");
    fs::remove(scratch);
    timings[k].write.push_back(timeOnce([&] { writeThroughModel(*storages[k], scratch); }));
    if (check && readWhole(scratch) != layouts[k].bytes)
      return fail(library, "writeAll did not write back the bytes loaded");
    // The floor replaces a library file of its own: renamed over the model's,
    // it would leave the model's save to free two replaced files (the
    // floor's, and its own old one it still held open) and itself none.
    const std::string floorLibrary = path + ".floor-library";
    timings[k].saveFloor.push_back(
        timeOnce([&] { saveFloor(layouts[k], floorLibrary, true, nullptr); }));
    timings[k].save.push_back(timeOnce([&] { storages[k]->save(); }));
    if (check && readWhole(path) != layouts[k].bytes)
      return fail(library, "save did not write back the bytes loaded");
  }
  // Keeps the floor's conversions from being optimised away.
  return checksum != -1;
}

// The milliseconds until every receipt has followed one passing value of the
// material they all share, changed back and forth; receiptsFollowing counts the
// receipts whose mix grading moved in the worst run.
Seconds recomputeSeconds(const Paths& paths, const std::string& sharedId, int runs,
                         int& receiptsFollowing) {
  BenchLibraries libraries;
  libraries.load(paths);
  const ReceiptStorage& receipts = libraries.receipts;
  Material& shared = *libraries.materials.lookupTyped(sharedId);
  const double low = shared.passing()[ChangedSieve - 1];
  const double high = shared.passing()[ChangedSieve + 1];
  std::vector<Seconds> seconds;
  std::vector<double> before;
  receiptsFollowing = ReceiptCount;
  for (int run = 0; run < runs; ++run) {
    before.clear();
    for (const auto& [id, ref] : receipts.entries())
      before.push_back(static_cast<Receipt*>(ref.get())->mixPassing()[ChangedSieve]);
    // Between its neighbours, so the change moves no other sieve.
    const double x = low + (high - low) * (run % 2 ? 0.25 : 0.75);
    seconds.push_back(timeOnce([&] { shared.setPassing(ChangedSieve, x); }));
    int following = 0;
    std::size_t r = 0;
    for (const auto& [id, ref] : receipts.entries())
      following += static_cast<Receipt*>(ref.get())->mixPassing()[ChangedSieve] != before[r++];
    receiptsFollowing = std::min(receiptsFollowing, following);
  }
  return {median(seconds, &Seconds::cpu), median(seconds, &Seconds::wall)};
}

// One step against its floor: "model / floor MB/s ratio"; false when the
// step is under 100 MB/s or under the share of its floor it must reach.
bool printStep(std::size_t bytes, const std::vector<Seconds>& step,
               const std::vector<Seconds>& floor, double Seconds::*which, double share) {
  const double model = megabytesPerSecond(bytes, step, which);
  const double best = megabytesPerSecond(bytes, floor, which);
  std::printf(" | %7.1f / %7.1f %4.0f%%", model, best, 100 * model / best);
  return model >= 100 && model >= share * best;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  TempFolder folder;
  const Paths paths{folder.file(MaterialStorage::FileName), folder.file(NormStorage::FileName),
                    folder.file(ReceiptStorage::FileName)};
  const std::vector<std::pair<const char*, std::string>> libraries = {
      {"materials", paths.materials}, {"norms", paths.norms}, {"receipts", paths.receipts}};

  std::printf("generating %d materials, %d norms, %d receipts of %d entries...\n", MaterialCount,
              NormCount, ReceiptCount, EntriesPerReceipt);
  const std::string sharedMaterialId = generateLibraries(paths);

  std::vector<Layout> layouts;
  for (const auto& [name, path] : libraries) {
    layouts.push_back(layoutOf(path));
    // Every number must read back to the very bytes "%0.4f" prints.
    const Layout& layout = layouts.back();
    std::string printed(layout.bytes.size() + 400, '\0');
    printed.resize(rebuild(layout, printed.data(), printfFixed4));
    if (printed != layout.bytes)
      return fail(name, "the file is not what \"%0.4f\" prints") ? 0 : 1;
  }

  std::vector<Timings> timings(3);
  for (int run = 0; run < runs; ++run)
    if (!measureOnce(libraries, layouts, timings, run == 0))
      return 1;
  int receiptsFollowing = 0;
  const int recomputeRuns = 4 * runs + 1;
  const Seconds recompute =
      recomputeSeconds(paths, sharedMaterialId, recomputeRuns, receiptsFollowing);

  std::printf("\nmedian of %d runs; MB = 10^6 bytes; one thread\n"
              "load floor:  one read(), lines split, numbers converted with from_chars\n"
              "write floor: the same bytes rebuilt with to_chars, one write()\n"
              "save:        Storage::save (write, fsync, rename, fsync of the folder); its floor: "
              "the write floor and the same\n"
              "processor time of the thread for load and write, wall-clock time for save; "
              "wall-clock load and write below\n\n",
              runs);
  std::printf("%-15s | %-24s | %-24s | %-24s\n", "", "load / floor MB/s  ratio",
              "write / floor MB/s ratio", "save / floor MB/s  ratio");
  bool loadMet = true, writeMet = true, saveMet = true;
  for (int k = 0; k < 3; ++k) {
    const Timings& t = timings[k];
    const std::size_t bytes = layouts[k].bytes.size();
    std::printf("%-9s %4.1fMB", libraries[k].first, bytes / 1e6);
    loadMet = printStep(bytes, t.load, t.loadFloor, &Seconds::cpu, 0.5) && loadMet;
    writeMet = printStep(bytes, t.write, t.writeFloor, &Seconds::cpu, 0.6) && writeMet;
    saveMet = printStep(bytes, t.save, t.saveFloor, &Seconds::wall, 0.6) && saveMet;
    std::printf("\n%15s", "wall clock");
    printStep(bytes, t.load, t.loadFloor, &Seconds::wall, 0.5);
    printStep(bytes, t.write, t.writeFloor, &Seconds::wall, 0.6);
    std::printf("\n");
  }
  std::printf("\nshared material changed: %d of %d receipts recomputed in %.2f ms "
              "(processor; %.2f ms wall clock; median of %d)\n",
              receiptsFollowing, ReceiptCount, 1000 * recompute.cpu, 1000 * recompute.wall,
              recomputeRuns);
  std::printf("\ntargets: load >= 100 MB/s and >= 50%% of floor: %s\n"
              "         write >= 100 MB/s and >= 60%% of floor: %s\n"
              "         save >= 100 MB/s and >= 60%% of floor: %s\n"
              "         recompute <= 20 ms: %s\n",
              verdict(loadMet), verdict(writeMet), verdict(saveMet),
              verdict(1000 * recompute.cpu <= 20 && receiptsFollowing == ReceiptCount));
  return 0;
}
