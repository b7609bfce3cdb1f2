// Load of the benchmark's libraries (20,000 materials, 2,000 norms, 20,000
// receipts) from a PostgreSQL database against the load of the same files, in
// the same run: the rows read in one snapshot, made into the files they stand
// for and read by the program's readers, as korvell-tool reads a database.
// Needs a server: run through tests/db/run_database_test.sh, which starts one
// of its own and names it in KORVELL_TEST_PGHOST. Exits 1 past 3 x.

#include "BenchLibraries.h"
#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "Libraries.h"
#include "LibraryDatabase.h"
#include "PgConnection.h"
#include "Schema.h"
#include "Storages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class Load>
double timed(Load&& load) {
  const Clock::time_point start = Clock::now();
  load();
  return std::chrono::duration<double>(Clock::now() - start).count();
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
  fs::remove_all(folder);
  return databaseLoad <= 3 * fileLoad ? 0 : 1;
}
