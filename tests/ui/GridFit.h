#pragma once

// Whether a grid cell shows its whole text: the width the kit itself asks for
// to draw it without an ellipsis. The same for a column of a plain table view.

#include "grid/Grid.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>

namespace gridfit {

inline int widthToShow(const Grid* grid, int row, int col) {
  QAbstractItemView* view = grid->view();
  if (row < grid->fixedRowCount() || col < grid->fixedColumnCount()) {
    const int margin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
    return QFontMetrics(grid->font(row, col)).horizontalAdvance(grid->text(row, col)) + 2 * margin;
  }
  const QModelIndex index =
      view->model()->index(row - grid->fixedRowCount(), col - grid->fixedColumnCount());
  QStyleOptionViewItem option;
  option.initFrom(view);
  // No bounds, so a word-break text is measured on one line as the cell draws it.
  option.rect = QRect();
  return view->itemDelegate()->sizeHint(option, index).width() + 1; // the grid line
}

inline bool showsWholeText(const Grid* grid, int row, int col) {
  return grid->columnWidth(col) >= widthToShow(grid, row, col);
}

// The width a column of table needs for its header and each of its cells to show whole.
inline int columnWidthToShow(const QTableView* table, int column) {
  const QAbstractItemModel* model = table->model();
  const QHeaderView* header = table->horizontalHeader();
  QStyleOptionHeader title;
  title.initFrom(header);
  title.section = column;
  title.text = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  title.icon = qvariant_cast<QIcon>(model->headerData(column, Qt::Horizontal, Qt::DecorationRole));
  int width = header->isHidden()
                  ? 0
                  : header->style()
                        ->sizeFromContents(QStyle::CT_HeaderSection, &title, QSize(), header)
                        .width();
  QStyleOptionViewItem option;
  option.initFrom(table);
  option.rect = QRect();
  const int gridLine = table->showGrid() ? 1 : 0;
  for (int row = 0; row < model->rowCount(); ++row)
    width =
        std::max(width, table->itemDelegate()->sizeHint(option, model->index(row, column)).width() +
                            gridLine);
  return width;
}

} // namespace gridfit
