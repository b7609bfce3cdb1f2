// The import of a 10,000-row material table: reading the CSV, finding its
// columns, mapping the rows and building the preview window over them.
// Run: build-dir/bench/exchange_bench [rows] [runs]

#include "Cp1251.h"
#include "ImportPreviewDialog.h"
#include "MaterialImport.h"
#include "TableFile.h"

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    ImportPreviewDialog preview(std::move(file.table), std::move(view), QStringLiteral("bench.csv"));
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
  return 0;
}
