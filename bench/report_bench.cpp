// The receipt report against a real office: the office's own start, the
// template's load and the filling of its cells, each timed in the same run.
//
//   report_bench <korvell.xls> [runs]
//
// Run it as the office tests run, in a profile of its own:
//   tests/report/run_office_test.sh build-office/bench/report_bench
//   build-office/src/app/korvell.xls
// The first run starts the office; later runs reach the one already running.
#include "Interaction.h"
#include "OfficeDriver.h"
#include "ReceiptReport.h"
#include "Storages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class QuietInteraction : public Interaction {
public:
  void beginWait() override {}
  void endWait() override {}
  void showMessage(const std::string& text, const std::string&, Icon) override {
    std::fprintf(stderr, "report failed: %s\n", text.c_str());
    std::exit(1);
  }
};

// The office driver with a stopwatch on each step.
class TimedDriver : public SpreadsheetDriver {
public:
  struct Times {
    double start = 0, load = 0, fill = 0, markSaved = 0;
    int calls = 0;
    double slowest = 0;
    std::string slowestCall;
  };

  void start() override {
    timed(times.start, [&] { office_.start(); });
  }
  void openWorkbook(const std::string& path) override {
    timed(times.load, [&] { office_.openWorkbook(path); });
  }
  void selectSheet(const std::string& name) override {
    timed(times.load, [&] { office_.selectSheet(name); });
  }
  void setCell(const std::string& a, double v) override {
    fill(a, [&] { office_.setCell(a, v); });
  }
  void setCell(const std::string& a, const std::string& t) override {
    fill(a, [&] { office_.setCell(a, t); });
  }
  void setCells(const std::string& a, const CellBlock& b) override {
    fill(a, [&] { office_.setCells(a, b); });
  }
  void setFormula(const std::string& a, const std::string& f) override {
    fill(a, [&] { office_.setFormula(a, f); });
  }
  void markSaved() override {
    timed(times.markSaved, [&] { office_.markSaved(); });
  }
  void exportPdf(const std::string& path) override { office_.exportPdf(path); }
  void abandon() noexcept override { office_.abandon(); }

  Times times;

private:
  template <class Step>
  static void timed(double& seconds, Step&& step) {
    const auto begin = Clock::now();
    step();
    seconds += std::chrono::duration<double>(Clock::now() - begin).count();
  }
  template <class Step>
  void fill(const std::string& address, Step&& step) {
    ++times.calls;
    double seconds = 0;
    timed(seconds, step);
    times.fill += seconds;
    if (seconds > times.slowest) {
      times.slowest = seconds;
      times.slowestCall = address;
    }
  }

  OfficeDriver office_;
};

// Thirteen materials, the layout's most, with a norm and test values: every cell is written.
ReceiptRef fullReceipt(MaterialStorage& materials, NormStorage& norms, ReceiptStorage& receipts) {
  ReceiptRef receipt = receipts.lookupTyped(receipts.create("Receipt"));
  for (int i = 0; i < ReceiptReport::MaxEntries; ++i) {
    MaterialRef m = materials.lookupTyped(materials.create("Material " + std::to_string(i)));
    for (int s = SieveCount - 1; s >= 0; --s)
      m->setPassing(s, std::min(100.0, 8.0 * (s + 1) + i));
    m->setTrueDensity(2.6 + 0.01 * i);
    m->setBulkDensity(1400 + i);
    m->setPrice(300 + 10 * i);
    receipt->addMaterial(m->id());
    receipt->setShare(i, 100.0 / ReceiptReport::MaxEntries);
  }
  NormRef norm = norms.lookupTyped(norms.create("Norm"));
  for (int i = 0; i < RequirementCount; ++i)
    norm->setRequirement(i, "not less than " + std::to_string(i + 1));
  receipt->setNorm(norm->id());
  const double t[] = {250, 251, 140, 253, 12.5};
  for (int i = 0; i < TestValueCount; ++i)
    receipt->setTestValue(i, t[i]);
  return receipt;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: report_bench <korvell.xls> [runs]\n");
    return 2;
  }
  const std::string templatePath = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  MaterialStorage materials;
  NormStorage norms;
  ReceiptStorage receipts{{&materials, &norms}};
  const ReceiptRef receipt = fullReceipt(materials, norms, receipts);
  QuietInteraction interaction;
  std::printf("%-4s %12s %12s %12s %14s %7s  %s\n", "run", "start, s", "load, s", "fill, s",
              "mark saved, s", "calls", "slowest call");
  // The workbook's windows wait while the cells are filled and catch up when
  // it is marked saved, so the user waits for both.
  std::vector<double> fills, untilShown;
  for (int run = 1; run <= runs; ++run) {
    TimedDriver driver;
    ReceiptReport().run(receipt, templatePath, driver, interaction);
    const auto& t = driver.times;
    std::printf("%-4d %12.4f %12.4f %12.4f %14.4f %7d  %s %.4f s\n", run, t.start, t.load, t.fill,
                t.markSaved, t.calls, t.slowestCall.c_str(), t.slowest);
    fills.push_back(t.fill);
    untilShown.push_back(t.fill + t.markSaved);
  }
  std::sort(fills.begin(), fills.end());
  std::sort(untilShown.begin(), untilShown.end());
  std::printf("fill: median %.4f s, worst %.4f s over %d runs\n", fills[fills.size() / 2],
              fills.back(), runs);
  std::printf("fill and mark saved: median %.4f s, worst %.4f s\n",
              untilShown[untilShown.size() / 2], untilShown.back());
}
