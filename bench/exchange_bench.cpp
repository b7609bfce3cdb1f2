// The import of a 10,000-row material table: reading the CSV, finding its
// layout and columns, mapping the rows and building the preview window over
// them (limit 1 s). Then the hostile files, each read and laid out in a child
// process of its own, whose peak memory the system reports (limits 1 GB, 20 s).
// Run: build-dir/bench/exchange_bench [rows] [runs]

#include "Cp1251.h"
#include "ExchangeError.h"
#include "ImportLimits.h"
#include "exchange/ImportPreviewDialog.h"
#include "MaterialImport.h"
#include "TableFile.h"
#include "ZipFixture.h"

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A Russian spreadsheet's export: semicolons, decimal commas, code page 1251, a bad row in 100.
std::string makeTable(int rows) {
  std::string text = "Наименование;Проход 0,071 мм;0,14;0,315;0,63;1,25;2,5;5;10;15;20;40;"
                     "Цена, руб./т;Истинная плотность;Насыпная плотность\r\n";
  for (int r = 0; r < rows; ++r) {
    text += "Щебень фракции " + std::to_string(r);
    for (int s = 0; s < 11; ++s)
      text += ";" + std::to_string(s * 9 + r % 7) + "," + std::to_string(r % 10);
    text += r % 100 == 99 ? ";нет цены" : ";" + std::to_string(1000 + r) + ",5";
    text += ";2,65;1,38\r\n";
  }
  return cp1251(text);
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Rows of one cell and one cell in the sheet's last column.
std::string strayCellSheet() {
  std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>7</v></c></row>";
  for (int r = 2; r <= 60000; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
            std::to_string(r) + "</v></c></row>";
  return xlsxOf(rows);
}

// A small zip inflating to 400 MB of blanks inside the sheet.
std::string zipBomb() {
  return xlsxOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + std::string(400u << 20, ' '));
}

// A sheet of numbers, 100 a row, cells in all.
std::string numberSheet(std::size_t cells) {
  std::string rows;
  const int width = 100;
  for (int r = 1; static_cast<std::size_t>(r * width) <= cells; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < width; ++c)
      rows += "<c><v>" + std::to_string(c) + "</v></c>";
    rows += "</row>";
  }
  return xlsxOf(rows);
}

// A CSV just under the size limit, of rows with the given name.
std::string hugeCsv(const std::string& name) {
  std::string text = "Имя;0,071;0,14\n";
  const std::string line = name + ";1,5;2,5\n";
  while (text.size() + line.size() < MaxInflatedBytes)
    text += line;
  return text;
}

// A UTF-8 table of 10,000 rows with a broken byte in every tenth.
std::string brokenUtf8(int rows) {
  std::string text = "Наименование;0,071;0,14;0,315;0,63;1,25;2,5;5;10;15;20;40;Цена\n";
  for (int r = 0; r < rows; ++r)
    text += std::string(r % 10 == 9 ? "Щеб\xD0ень" : "Щебень") + ";1;2;3;4;5;6;7;45;80;97;100;" +
            std::to_string(1000 + r) + "\n";
  return text;
}

struct Hostile {
  const char* name;
  std::function<std::string()> make;
};

// The file read and laid out in a child process: its peak memory is its own.
bool measure(const Hostile& hostile) {
  const std::string bytes = hostile.make();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 0;
    try {
      const TableFile file = readTableBytes(bytes);
      code = chooseImport(file.table).rows.materials.empty() ? 2 : 3;
    } catch (const ExchangeError& error) {
      code = 10 + static_cast<int>(error.kind);
    }
    std::_Exit(code);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double seconds = millisecondsSince(start) / 1000;
  const double megabytes = static_cast<double>(usage.ru_maxrss) / 1024;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const char* outcome = code == 2    ? "read, no material"
                        : code == 3  ? "read, materials"
                        : code >= 10 ? "refused"
                                     : "killed";
  const bool within = code >= 2 && seconds <= 20 && megabytes <= 1024;
  std::printf("  %-34s %10zu bytes: %-18s %7.2f s %8.1f MB  %s\n", hostile.name, bytes.size(),
              outcome, seconds, megabytes, within ? "ok" : "OVER THE LIMIT");
  return within;
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string bytes = makeTable(rows);
  std::vector<double> core, whole;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    TableFile file = readTableBytes(bytes);
    ImportView view = chooseImport(file.table);
    const std::size_t mapped = view.rows.materials.size();
    core.push_back(millisecondsSince(start));
    // The dialog maps the rows once more itself, as the window does.
    ImportPreviewDialog preview(std::move(file.table), std::move(view),
                                QStringLiteral("bench.csv"));
    preview.rowsView()->resizeColumnsToContents();
    whole.push_back(millisecondsSince(start));
    if (preview.rows().materials.size() != mapped)
      return 1;
  }
  std::sort(core.begin(), core.end());
  std::sort(whole.begin(), whole.end());
  std::printf("%d rows (%zu bytes), median of %d runs: read and map %.1f ms; with the preview "
              "%.1f ms\n",
              rows, bytes.size(), runs, core[core.size() / 2], whole[whole.size() / 2]);

  std::printf("Hostile files (limits 20 s, 1024 MB peak memory of the reading process):\n");
  const Hostile hostiles[] = {
      {"60,000 rows and a cell in XFD", strayCellSheet},
      {"XLSX inflating to 400 MB", zipBomb},
      {"XLSX of 999,900 cells", [] { return numberSheet(MaxTableCells - 100); }},
      {"XLSX of 1,000,100 cells", [] { return numberSheet(MaxTableCells + 100); }},
      {"CSV of 100 MB, 760,000 cells", [] { return hugeCsv(std::string(400, 'x')); }},
      {"CSV of 100 MB, 4,900,000 cells", [] { return hugeCsv("Щебень 5-20 гранитный"); }},
      {"UTF-8 CSV, a broken byte a 10 rows", [rows] { return brokenUtf8(rows); }},
  };
  bool within = whole[whole.size() / 2] <= 1000;
  for (const Hostile& hostile : hostiles)
    within = measure(hostile) && within;
  return within ? 0 : 1;
}
