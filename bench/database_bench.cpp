// Load of the benchmark's libraries (20,000 materials, 2,000 norms, 20,000
// receipts) from a PostgreSQL database against the load of the same files, in
// the same run: the rows read in one snapshot, made into the files they stand
// for and read by the program's readers, as korvell-tool reads a database.
// Then how soon a change reaches another listening copy (median of 100), and
// ten clients committing one document's change each, over and over, at once:
// commits per second and the 99th percentile of a commit's time.
// Needs a server: run through tests/db/run_database_test.sh, which starts one
// of its own and names it in KORVELL_TEST_PGHOST. Exits 1 past 3 x.

#include "BenchLibraries.h"
#include "BenchStatistics.h"
#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "Libraries.h"
#include "LibraryDatabase.h"
#include "PgConnection.h"
#include "Schema.h"
#include "Storages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

template <class Load>
double timed(Load&& load) {
  const Clock::time_point start = Clock::now();
  load();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// Seconds from one copy's commit of a material's change until another hears it.
std::vector<double> notifyDelays(const std::string& url, int count) {
  LibraryDatabase listener(url), writer(url);
  listener.listenForChanges();
  LibraryRow row = writer.read().materials.rows.at(0);
  std::vector<double> delays;
  for (int i = 0; i < count; ++i) {
    const Clock::time_point start = Clock::now();
    writer.update({{LibraryKind::Materials, row.id, "bench", row.record, row.revision++}});
    bool heard = false;
    while (!heard && Clock::now() - start < std::chrono::seconds(5)) {
      listener.connection().waitReadable(100);
      for (const LibraryDatabase::Changed& change : listener.changes())
        heard = heard || change.id == row.id;
    }
    delays.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return delays;
}

struct ClientFigures {
  std::vector<double> commits; // seconds each
};

// Ten clients, each changing receipts of its own in a loop of one-document
// transactions for the given time.
std::vector<double> concurrentCommits(const std::string& url, int clients, double seconds) {
  const DatabaseImage image = LibraryDatabase(url).read();
  std::vector<ClientFigures> figures(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds));
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      LibraryDatabase client(url);
      std::vector<LibraryRow> mine;
      for (std::size_t i = static_cast<std::size_t>(c); i < image.receipts.rows.size();
           i += static_cast<std::size_t>(clients))
        mine.push_back(image.receipts.rows[i]);
      for (std::size_t n = 0; Clock::now() < end; ++n) {
        LibraryRow& row = mine[n % mine.size()];
        const double took = timed([&] {
          client.update({{LibraryKind::Receipts, row.id, "bench", row.record, row.revision}});
        });
        ++row.revision;
        figures[static_cast<std::size_t>(c)].commits.push_back(took);
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  std::vector<double> all;
  for (const ClientFigures& client : figures)
    all.insert(all.end(), client.commits.begin(), client.commits.end());
  return all;
}

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (env("KORVELL_TEST_PGHOST").empty()) {
    std::fprintf(stderr, "run through tests/db/run_database_test.sh\n");
    return 2;
  }
  const std::string server =
      "host=" + env("KORVELL_TEST_PGHOST") + " user=" + env("KORVELL_TEST_PGUSER");
  const std::string name = "korvell_bench_" + std::to_string(::getpid());
  PgConnection(server + " dbname=postgres").exec(("CREATE DATABASE " + name).c_str());
  const std::string url = server + " dbname=" + name;

  const fs::path folder =
      fs::temp_directory_path() / ("korvell-dbbench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string dir = folder.string() + "/";
  generateLibraries({dir + MaterialStorage::FileName, dir + NormStorage::FileName,
                     dir + ReceiptStorage::FileName},
                    {20000, 2000, 20000, 10});
  {
    PgConnection connection(url);
    createSchema(connection);
    Libraries libraries;
    libraries.load(dir, {}, LoadMode::Check);
    const double pushed = timed([&] { LibraryDatabase(url).push(libraries, false); });
    std::printf("push of 20,000 / 2,000 / 20,000 documents: %.2f s\n", pushed);
  }

  std::vector<double> files, database;
  for (int run = 0; run < runs; ++run) {
    files.push_back(timed([&] {
      Libraries libraries;
      libraries.load(dir, {}, LoadMode::Check);
    }));
    database.push_back(timed([&] {
      Libraries libraries;
      std::string err;
      if (loadDatabase(libraries, url, err) != Success)
        std::fprintf(stderr, "%s", err.c_str());
    }));
  }
  const double fileLoad = median(files), databaseLoad = median(database);
  std::printf("load from files:    %.3f s (median of %d)\n", fileLoad, runs);
  std::printf("load from database: %.3f s (median of %d), %.2f x the files (limit 3 x)\n",
              databaseLoad, runs, databaseLoad / fileLoad);
  const std::vector<double> delays = notifyDelays(url, 100);
  std::printf("a change heard by another copy: median %.2f ms, slowest %.2f ms of 100 (goal 1 s)\n",
              median(delays) * 1e3, percentile(delays, 1.0) * 1e3);
  constexpr double Seconds = 5;
  const std::vector<double> commits = concurrentCommits(url, 10, Seconds);
  std::printf("ten clients at once: %.0f commits/s, 99th percentile of a commit %.2f ms\n",
              static_cast<double>(commits.size()) / Seconds, percentile(commits, 0.99) * 1e3);
  fs::remove_all(folder);
  return databaseLoad <= 3 * fileLoad ? 0 : 1;
}
