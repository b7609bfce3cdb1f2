// The re-optimisation window's table over 20,000 receipts: the fill and a
// sort by every column each way, with a few rows chosen, each timed until the
// view has painted it. The view is set up as BatchDialog sets up its own; the
// dialog itself would look up receipts behind the chosen rows, and there are none.
// Run: QT_QPA_PLATFORM=offscreen build-dir/bench/batch_table_bench [rows] [runs]

#include "batch/BatchTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Names as a library has them: shared words, numbers that sort by value, and repeats.
std::vector<BatchTableModel::Row> makeRows(int count) {
  static const char* const kinds[] = {"Смесь А-20", "Смесь Б-15", "ЩМА-20", "Смесь Г песчаная",
                                      "Ёмкая смесь"};
  std::vector<BatchTableModel::Row> rows;
  rows.reserve(static_cast<std::size_t>(count));
  unsigned seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int r = 0; r < count; ++r) {
    BatchTableModel::Row row;
    row.receipt = QString::fromUtf8(kinds[next() % 5]) + QStringLiteral(" № %1").arg(next() % 5000);
    row.norm = QStringLiteral("ГОСТ 9128-2013, тип %1")
                   .arg(QChar(u'А' + static_cast<char16_t>(next() % 4)));
    row.before = 1000 + (next() % 100000) / 100.0;
    row.outcome.price = row.before - (next() % 5000) / 100.0;
    row.outcome.formFactor = 0.5 + (next() % 100) / 100.0;
    row.outcome.status = static_cast<CompositionStatus>(next() % 3);
    rows.push_back(std::move(row));
  }
  return rows;
}

} // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  BatchTableModel model;
  QTableView view;
  view.setModel(&model);
  view.setSortingEnabled(true);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.verticalHeader()->hide();
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.horizontalHeader()->setSectionResizeMode(BatchTableModel::ReceiptColumn,
                                                QHeaderView::Stretch);
  view.resize(860, 400);
  view.show();
  QApplication::processEvents();

  double worstFill = 0, worstSort = 0, sumFill = 0, sumSort = 0;
  int sorts = 0;
  for (int run = 0; run < runs; ++run) {
    std::vector<BatchTableModel::Row> rows = makeRows(count);
    Clock::time_point start = Clock::now();
    model.setRows(std::move(rows));
    view.viewport()->repaint();
    QApplication::processEvents();
    const double fill = millisecondsSince(start);
    worstFill = std::max(worstFill, fill);
    sumFill += fill;
    // Chosen rows are carried through every sort, as the user's choice is.
    for (int r : {0, 7, count / 2, count - 1})
      view.selectionModel()->select(model.index(r, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (int column = 0; column < BatchTableModel::ColumnCount; ++column)
      for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        start = Clock::now();
        view.sortByColumn(column, order);
        view.viewport()->repaint();
        QApplication::processEvents();
        const double sort = millisecondsSince(start);
        worstSort = std::max(worstSort, sort);
        sumSort += sort;
        ++sorts;
      }
  }
  std::printf("%d rows, %d runs: fill %.1f ms mean, %.1f ms worst; sort (%d) %.1f ms mean, "
              "%.1f ms worst\n",
              count, runs, sumFill / runs, worstFill, sorts, sumSort / std::max(sorts, 1),
              worstSort);
  return worstFill < 100 && worstSort < 100 ? 0 : 1;
}
