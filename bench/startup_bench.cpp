// Start-up of the program from process start until the folder panel's trees
// are filled, on empty libraries and on a large laboratory's (20,000
// materials, 2,000 norms, 20,000 receipts of 10 entries), run side by side.
//
//   startup_bench [runs]
//   startup_bench --write <folder>   (only writes the large library there)
//   startup_bench --at-size [runs]   (the archives of 100 MB, 200 MB and a million documents)
//
// Each run starts this executable again as a child that brings the program up
// offscreen on one of the two folders and reports back through a pipe once the
// libraries are in the trees; the time is taken from just before the fork.
#include "shell/KorvellApp.h"
#include "BenchLibraries.h"
#include "BenchStatistics.h"
#include "shell/MainWindow.h"
#include "Cp1251.h"
#include "library/FolderPanel.h"
#include "Libraries.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "Storages.h"
#include "library/LibraryTree.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Materials = 20000;
constexpr int Norms = 2000;
constexpr int Receipts = 20000;
constexpr int EntriesPerReceipt = 10;

void writeLarge(const std::string& folder) {
  std::mt19937 random(71);
  std::uniform_real_distribution<double> share(1, 30);
  Libraries libraries;
  libraries.load(folder, {nullptr, nullptr, nullptr});
  MaterialStorage* materials = libraries.materials();
  NormStorage* norms = libraries.norms();
  ReceiptStorage* receipts = libraries.receipts();

  std::vector<std::string> materialIds;
  for (int i = 0; i < Materials; ++i) {
    const std::string id =
        materials->create(cp1251("Щебень гранитный, партия ") + std::to_string(random() % 100000));
    auto& m = *materials->lookupTyped(id);
    double passing = 0;
    for (int s = 0; s < SieveCount; ++s)
      m.setPassing(s, passing = std::min(100.0, passing + share(random) / 3));
    m.setPrice(500 + random() % 2000);
    materialIds.push_back(id);
  }
  std::vector<std::string> normIds;
  for (int i = 0; i < Norms; ++i) {
    const std::string id = norms->create(cp1251("ГОСТ 9128-2013, вариант ") + std::to_string(i));
    auto& n = *norms->lookupTyped(id);
    for (int s = 0; s < SieveCount; ++s) {
      n.setUpper(s, std::min(100.0, 10.0 + 9 * s));
      n.setLower(s, 5.0 * s);
    }
    normIds.push_back(id);
  }
  for (int i = 0; i < Receipts; ++i) {
    const std::string id =
        receipts->create(cp1251("Смесь № ") + std::to_string(random() % 1000000));
    auto& r = *receipts->lookupTyped(id);
    r.setNorm(normIds[random() % normIds.size()]);
    for (int e = 0; e < EntriesPerReceipt; ++e) {
      r.addMaterial(
          materialIds[(static_cast<std::size_t>(i) * EntriesPerReceipt + e) % materialIds.size()]);
      r.setShare(e, 10);
    }
  }
  libraries.saveAndClose();
}

int runChild(int argc, char** argv, const char* folder, int reportFd) {
  QApplication qtApplication(argc, argv);
  Modal::setScripted(true);
  KorvellApp application{QString::fromLocal8Bit(folder)};
  QObject::connect(&application, &KorvellApp::librariesLoaded, [&] {
    // The trees must really hold the documents, or the figure means nothing.
    const int items =
        application.mainWindow()->folderPanel()->tree(KindMaterial)->shownCount();
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%d\n", items);
    [[maybe_unused]] const ssize_t written = ::write(reportFd, line, static_cast<size_t>(n));
    // Only start-up is measured: leave without the exit's save.
    std::_Exit(0);
  });
  application.start();
  return qtApplication.exec();
}

// Seconds from fork to the child's report; items is what the child found in the tree.
double timeOneStart(const char* self, const std::string& folder, int& items) {
  int report[2];
  if (::pipe(report) != 0)
    std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const std::string fd = std::to_string(report[1]);
    ::execl(self, self, "--child", folder.c_str(), fd.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(report[1]);
  char buffer[32] = {};
  const ssize_t n = ::read(report[0], buffer, sizeof buffer - 1);
  const auto end = std::chrono::steady_clock::now();
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  items = n > 0 ? std::atoi(buffer) : -1;
  return std::chrono::duration<double>(end - start).count();
}

// --- start-up at the size of a large laboratory's archive -----------------
//
// The child brings the program up on the folder and writes two lines to the
// pipe: "shown" at the event loop's first turn with the window up, then
// "loaded <materials in the tree> <longest stall ms> <close ms> <hidden ms>"
// once the trees are filled and the window closed again. The longest stall
// is the longest the event loop did not turn between the two, which is the
// longest the window could not repaint or answer. The close is the exit with
// nothing changed: hidden is when the window left the screen, close when the
// libraries were released as well.
int runSizedChild(int argc, char** argv, const char* folder, int reportFd) {
  QApplication qtApplication(argc, argv);
  Modal::setScripted(true);
  KorvellApp application{QString::fromLocal8Bit(folder)};
  const auto say = [reportFd](const std::string& line) {
    [[maybe_unused]] const ssize_t written = ::write(reportFd, line.data(), line.size());
  };
  using Clock = std::chrono::steady_clock;
  QTimer turns;
  turns.setInterval(5);
  Clock::time_point lastTurn;
  bool turned = false;
  double longestStall = 0;
  QObject::connect(&turns, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    if (!turned)
      say("shown\n");
    turned = true;
    longestStall = std::max(longestStall, std::chrono::duration<double>(now - lastTurn).count());
    lastTurn = now;
  });
  QObject::connect(&application, &KorvellApp::librariesLoaded, [&] {
    // A load that holds the loop from the start shows the window only after it.
    if (!turned)
      say("shown\n");
    const double stall =
        std::max(longestStall, std::chrono::duration<double>(Clock::now() - lastTurn).count());
    turns.stop();
    const int items = application.mainWindow()->folderPanel()->tree(KindMaterial)->shownCount();
    QMetaObject::invokeMethod(&application, [&, stall, items] {
      MainWindow* window = application.mainWindow();
      const Clock::time_point start = Clock::now();
      double hidden = -1;
      // When the window leaves the screen: before the libraries go, or after.
      struct HideWatch : QObject {
        double& hidden;
        Clock::time_point start;
        HideWatch(double& h, Clock::time_point s) : hidden(h), start(s) {}
        bool eventFilter(QObject*, QEvent* event) override {
          if (event->type() == QEvent::Hide && hidden < 0)
            hidden = std::chrono::duration<double>(Clock::now() - start).count();
          return false;
        }
      } watch(hidden, start);
      window->installEventFilter(&watch);
      window->close();
      const double closed = std::chrono::duration<double>(Clock::now() - start).count();
      window->removeEventFilter(&watch);
      char line[128];
      std::snprintf(line, sizeof line, "loaded %d %.1f %.1f %.1f\n", items, stall * 1000,
                    closed * 1000, (hidden < 0 ? closed : hidden) * 1000);
      say(line);
      std::_Exit(0);
    }, Qt::QueuedConnection);
  });
  application.start();
  turns.start();
  lastTurn = Clock::now();
  return qtApplication.exec();
}

struct SizedStart {
  double shown = 0, loaded = 0, stallMs = 0, closeMs = 0, hiddenMs = 0, peakMiB = 0;
  int items = -1;
};

// One start under GNU time for its peak memory (a child forked from this
// process's memory would report this process's peak as its own).
SizedStart timeSizedStart(const char* self, const std::string& folder) {
  int report[2];
  if (::pipe(report) != 0)
    std::exit(1);
  const std::string peakFile = folder + "peak";
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const std::string fd = std::to_string(report[1]);
    ::execl("/usr/bin/time", "/usr/bin/time", "-f", "%M", "-o", peakFile.c_str(), self,
            "--sized-child", folder.c_str(), fd.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(report[1]);
  SizedStart result;
  std::FILE* lines = ::fdopen(report[0], "r");
  char line[256];
  while (lines && std::fgets(line, sizeof line, lines)) {
    const double at =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (std::strncmp(line, "shown", 5) == 0) {
      result.shown = at;
    } else if (std::sscanf(line, "loaded %d %lf %lf %lf", &result.items, &result.stallMs,
                           &result.closeMs, &result.hiddenMs) == 4) {
      result.loaded = at;
    }
  }
  if (lines)
    std::fclose(lines);
  ::waitpid(child, nullptr, 0);
  if (std::FILE* peak = std::fopen(peakFile.c_str(), "r")) {
    long kibibytes = 0;
    if (std::fscanf(peak, "%ld", &kibibytes) == 1)
      result.peakMiB = kibibytes / 1024.0;
    std::fclose(peak);
  }
  return result;
}

std::size_t fileBytes(const std::string& folder) {
  std::size_t bytes = 0;
  for (const char* name : {MaterialStorage::FileName, NormStorage::FileName, ReceiptStorage::FileName})
    if (std::FILE* f = std::fopen((folder + name).c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      bytes += static_cast<std::size_t>(std::ftell(f));
      std::fclose(f);
    }
  return bytes;
}

int measureAtSize(const char* self, int runs) {
  struct Archive {
    const char* label;
    BenchLibrarySize size;
  };
  // The library generator's proportions scaled to about 100 MB and 200 MB of
  // files, and a million documents, nearly all materials.
  const Archive archives[] = {{"100 MB", {243902, 4878, 48780, 10}},
                              {"200 MB", {487804, 9756, 97560, 10}},
                              {"1 M documents", {1000000, 2000, 20000, 10}}};
  QTemporaryDir root;
  int failures = 0;
  std::printf("start-up of the program on large archives, median of %d runs each\n", runs);
  std::printf("%-14s %9s %8s %9s %8s %9s %9s %8s %10s\n", "archive", "files", "window",
              "usable", "stall", "peak", "x files", "hidden", "exit done");
  for (const Archive& archive : archives) {
    const std::string folder = root.path().toStdString() + "/" + std::to_string(archive.size.materials) + "/";
    QDir().mkpath(QString::fromStdString(folder));
    generateLibraries({folder + MaterialStorage::FileName, folder + NormStorage::FileName,
                       folder + ReceiptStorage::FileName},
                      archive.size);
    const double mebibytes = fileBytes(folder) / 1048576.0;
    std::vector<double> shown, loaded, stall, peak, hidden, closed;
    int items = -1;
    for (int i = 0; i < runs; ++i) {
      const SizedStart run = timeSizedStart(self, folder);
      shown.push_back(run.shown);
      loaded.push_back(run.loaded);
      stall.push_back(run.stallMs);
      peak.push_back(run.peakMiB);
      hidden.push_back(run.hiddenMs);
      closed.push_back(run.closeMs);
      items = run.items;
    }
    if (items != archive.size.materials)
      ++failures;
    std::printf("%-14s %5.1f MiB %6.3f s %7.3f s %5.0f ms %5.0f MiB %8.2fx %5.0f ms %7.0f ms\n",
                archive.label, mebibytes, median(shown), median(loaded), median(stall),
                median(peak), median(peak) / mebibytes, median(hidden), median(closed));
    std::fflush(stdout);
    QDir(QString::fromStdString(folder)).removeRecursively();
  }
  std::printf("goals: usable within 2 s at a million documents, the window never still for\n"
              "long (stall), peak memory at most 2x the files, the exit gone within 0.1 s\n");
  return failures;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child")
    return runChild(1, argv, argv[2], std::atoi(argv[3]));
  if (argc == 4 && std::string(argv[1]) == "--sized-child")
    return runSizedChild(1, argv, argv[2], std::atoi(argv[3]));
  if (argc >= 2 && std::string(argv[1]) == "--at-size") {
    QTemporaryDir home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    return measureAtSize(argv[0], argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
  }
  // Leaves the large library in a folder, to profile a start on it.
  if (argc == 3 && std::string(argv[1]) == "--write") {
    writeLarge(std::string(argv[2]) + "/");
    return 0;
  }

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // Offscreen, and with settings of its own, so nothing of the user's is read or written.
  QTemporaryDir home;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
  QTemporaryDir emptyDir;
  QTemporaryDir largeDir;
  const std::string empty = emptyDir.path().toStdString() + "/";
  const std::string large = largeDir.path().toStdString() + "/";
  std::printf("writing the large library...\n");
  std::fflush(stdout);
  writeLarge(large);

  std::vector<double> emptyTimes;
  std::vector<double> largeTimes;
  int emptyItems = 0;
  int largeItems = 0;
  for (int i = 0; i < runs; ++i) {
    emptyTimes.push_back(timeOneStart(argv[0], empty, emptyItems));
    largeTimes.push_back(timeOneStart(argv[0], large, largeItems));
  }
  const double e = median(emptyTimes);
  const double l = median(largeTimes);
  std::printf("start-up until the trees are filled, median of %d runs each:\n", runs);
  std::printf("  empty libraries                 %7.3f s  (%d materials in the tree)\n", e,
              emptyItems);
  std::printf("  20,000 / 2,000 / 20,000 x 10    %7.3f s  (%d materials in the tree)\n", l,
              largeItems);
  std::printf("  the large library adds         %7.3f s  (target: at most 0.500 s)\n", l - e);
  return largeItems == Materials && emptyItems == 0 ? 0 : 1;
}
