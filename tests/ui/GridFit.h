#pragma once

// Whether a grid cell shows its whole text: the width the kit itself asks for
// to draw it without an ellipsis.

#include "GridCtrl.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace gridfit {

inline int widthToShow(const GridCtrl* grid, int row, int col) {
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

inline bool showsWholeText(const GridCtrl* grid, int row, int col) {
  return grid->columnWidth(col) >= widthToShow(grid, row, col);
}

} // namespace gridfit
