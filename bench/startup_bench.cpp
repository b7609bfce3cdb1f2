// Start-up of the program from process start until the folder panel's trees
// are filled, on empty libraries and on a large laboratory's (20,000
// materials, 2,000 norms, 20,000 receipts of 10 entries), run side by side.
//
//   startup_bench [runs]
//   startup_bench --write <folder>   (only writes the large library there)
//
// Each run starts this executable again as a child that brings the program up
// offscreen on one of the two folders and reports back through a pipe once the
// libraries are in the trees; the time is taken from just before the fork.
#include "shell/KorvellApp.h"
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
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child")
    return runChild(1, argv, argv[2], std::atoi(argv[3]));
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
