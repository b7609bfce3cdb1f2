#include "grid/Grid.h"

#include "grid/GridKeys.h"
#include "grid/GridTable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <memory>

Grid::Grid(QWidget* parent) : QWidget(parent), table_(new GridTable(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table_);
  setFocusProxy(table_);
  table_->applyCounts();
  table_->applyHeaderSizes();
  for (const QHeaderView* header : {table_->horizontalHeader(), table_->verticalHeader()}) {
    connect(header, &QHeaderView::sectionResized, this, &Grid::extentChanged);
    connect(header, &QHeaderView::sectionCountChanged, this, &Grid::extentChanged);
  }
}

Grid::~Grid() { table_->detach(); }

void Grid::setRowCount(int rows) {
  table_->gridRows = std::max(0, rows);
  table_->applyCounts();
}

void Grid::setColumnCount(int columns) {
  table_->gridColumns = std::max(0, columns);
  table_->applyCounts();
}

int Grid::rowCount() const { return table_->gridRows; }
int Grid::columnCount() const { return table_->gridColumns; }

void Grid::setFixedRowCount(int rows) {
  table_->fixedRows = std::clamp(rows, 0, 1);
  table_->applyCounts();
}

void Grid::setFixedColumnCount(int columns) {
  table_->fixedColumns = std::clamp(columns, 0, 1);
  table_->applyCounts();
}

int Grid::fixedRowCount() const { return table_->fixedRows; }
int Grid::fixedColumnCount() const { return table_->fixedColumns; }

void Grid::setColumnWidth(int column, int pixels) {
  if (column < 0 || column >= table_->gridColumns)
    return;
  if (column < table_->fixedColumns) {
    table_->column0Width = pixels;
    table_->applyHeaderSizes();
  } else {
    table_->setColumnWidth(column - table_->fixedColumns, pixels);
  }
}

int Grid::columnWidth(int column) const {
  if (column < table_->fixedColumns)
    return table_->column0Width;
  return table_->columnWidth(column - table_->fixedColumns);
}

int Grid::rowHeight(int row) const {
  if (row < table_->fixedRows)
    return table_->row0Height;
  return table_->rowHeight(row - table_->fixedRows);
}

void Grid::setItem(int row, int column, const QString& text, int format, const QFont& font) {
  if (QTableWidgetItem* item = table_->cell(row, column, true)) {
    item->setText(text);
    item->setData(FormatRole, format);
    item->setTextAlignment(Qt::Alignment(format) &
                           (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask));
    item->setFont(font);
    widenToFit(row, column);
  }
}

void Grid::setText(int row, int column, const QString& text) {
  if (QTableWidgetItem* item = table_->cell(row, column, true)) {
    item->setText(text);
    widenToFit(row, column);
  }
}

QString Grid::text(int row, int column) const {
  const QTableWidgetItem* item = table_->cell(row, column, false);
  return item ? item->text() : QString();
}

int Grid::textFormat(int row, int column) const {
  const QTableWidgetItem* item = table_->cell(row, column, false);
  const QVariant format = item ? item->data(FormatRole) : QVariant();
  return format.isValid() ? format.toInt() : int(DefaultFormat);
}

QFont Grid::font(int row, int column) const {
  const QTableWidgetItem* item = table_->cell(row, column, false);
  if (item && item->data(Qt::FontRole).isValid())
    return item->font();
  const bool header = row < table_->fixedRows || column < table_->fixedColumns;
  return header ? table_->horizontalHeader()->font() : table_->font();
}

void Grid::setBackground(int row, int column, const QColor& colour) {
  if (QTableWidgetItem* item = table_->cell(row, column, true))
    item->setData(Qt::BackgroundRole, colour.isValid() ? QVariant(QBrush(colour)) : QVariant());
}

QColor Grid::background(int row, int column) const {
  const QTableWidgetItem* item = table_->cell(row, column, false);
  const QVariant brush = item ? item->data(Qt::BackgroundRole) : QVariant();
  return brush.isValid() ? brush.value<QBrush>().color() : QColor();
}

void Grid::setToolTip(int row, int column, const QString& text) {
  if (QTableWidgetItem* item = table_->cell(row, column, true))
    item->setToolTip(text);
}

QString Grid::toolTip(int row, int column) const {
  const QTableWidgetItem* item = table_->cell(row, column, false);
  return item ? item->toolTip() : QString();
}

unsigned Grid::cellState(int row, int column) const {
  const QTableWidgetItem* item = table_->cell(row, column, false);
  return item ? item->data(StateRole).toUInt() : 0u;
}

void Grid::setCellState(int row, int column, unsigned state) {
  QTableWidgetItem* item = table_->cell(row, column, true);
  if (!item)
    return;
  item->setData(StateRole, state);
  if (table_->isBodyCell(row, column)) {
    Qt::ItemFlags flags = item->flags();
    flags.setFlag(Qt::ItemIsEditable, !(state & ReadOnly));
    item->setFlags(flags);
  }
}

bool Grid::isEditable(int row, int column) const {
  return !table_->readOnly && table_->isBodyCell(row, column) &&
         !(cellState(row, column) & ReadOnly);
}

void Grid::setReadOnly(bool on) { table_->readOnly = on; }

bool Grid::isReadOnly() const { return table_->readOnly; }

void Grid::setDropDown(int row, int column, const QStringList& options, bool listOnly) {
  if (!table_->isBodyCell(row, column))
    return;
  QTableWidgetItem* item = table_->cell(row, column, true);
  item->setData(OptionsRole, options);
  item->setData(ListOnlyRole, listOnly);
}

QStringList Grid::dropDownOptions(int row, int column) const {
  const QTableWidgetItem* item = table_->cell(row, column, false);
  return item ? item->data(OptionsRole).toStringList() : QStringList();
}

int Grid::insertRow(const QString& header) {
  const int row = table_->gridRows;
  ++table_->gridRows;
  table_->applyCounts();
  setText(row, 0, header);
  return row;
}

void Grid::deleteRow(int row) {
  if (row < table_->fixedRows || row >= table_->gridRows)
    return;
  table_->deleting = true;
  table_->removeRow(row - table_->fixedRows);
  --table_->gridRows;
  table_->deleting = false;
  table_->clearFocusCell();
}

void Grid::redrawCell(int row, int column) {
  const QRect rect = cellRect(row, column);
  if (!rect.isEmpty())
    update(rect);
  if (table_->isBodyCell(row, column))
    table_->viewport()->update(table_->visualRect(table_->bodyIndex(row, column)));
}

void Grid::redrawAll() {
  table_->viewport()->update();
  table_->horizontalHeader()->viewport()->update();
  table_->verticalHeader()->viewport()->update();
}

QSize Grid::textExtent(int row, int column) const {
  QStyle* style = table_->style();
  const bool header = row < table_->fixedRows || column < table_->fixedColumns;
  // Room the delegate and the header keep around their texts.
  const int marginX =
      header ? 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table_) + 4
             : 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1) + 3;
  const int marginY =
      header ? 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table_) + 4
             : 2 * (style->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, table_) + 1) + 2;
  const QFontMetrics metrics(font(row, column));
  const QString content = text(row, column);
  const QStringList lines =
      (textFormat(row, column) & Qt::TextWordWrap)
          ? content.split(QLatin1Char('\n'))
          : QStringList{QString(content).replace(QLatin1Char('\n'), QLatin1Char(' '))};
  int width = 0;
  for (const QString& line : lines)
    width = std::max(width, metrics.horizontalAdvance(line));
  return {width + marginX, static_cast<int>(lines.size()) * metrics.lineSpacing() + marginY};
}

void Grid::widenToFit(int row, int column) {
  const int needed = textExtent(row, column).width();
  if (needed > columnWidth(column))
    setColumnWidth(column, needed);
}

void Grid::autoSize() {
  const int rows = table_->gridRows;
  const int columns = table_->gridColumns;
  std::vector<int> widths(static_cast<size_t>(columns), 0);
  std::vector<int> heights(static_cast<size_t>(rows), 0);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const QSize extent = textExtent(r, c);
      widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], extent.width());
      heights[static_cast<size_t>(r)] = std::max(heights[static_cast<size_t>(r)], extent.height());
    }
  }
  for (int c = 0; c < columns; ++c)
    setColumnWidth(c, widths[static_cast<size_t>(c)]);
  for (int r = 0; r < rows; ++r) {
    if (r < table_->fixedRows)
      table_->row0Height = heights[static_cast<size_t>(r)];
    else
      table_->setRowHeight(r - table_->fixedRows, heights[static_cast<size_t>(r)]);
  }
  table_->applyHeaderSizes();
}

void Grid::setListMode(bool on) {
  table_->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void Grid::setHeaderSelection(bool on) {
  table_->horizontalHeader()->setSectionsClickable(on);
  table_->verticalHeader()->setSectionsClickable(on);
}

void Grid::setRowResize(bool on) {
  table_->verticalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive
                                                    : QHeaderView::Fixed);
}

void Grid::setColumnResize(bool on) {
  table_->column0Resizable = on;
  table_->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive
                                                      : QHeaderView::Fixed);
}

void Grid::setSelectionEnabled(bool on) {
  table_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                              : QAbstractItemView::NoSelection);
}

void Grid::clearSelection() { table_->clearSelection(); }

int Grid::focusRow() const {
  const QModelIndex current = table_->currentIndex();
  return current.isValid() ? current.row() + table_->fixedRows : -1;
}

int Grid::focusColumn() const {
  const QModelIndex current = table_->currentIndex();
  return current.isValid() ? current.column() + table_->fixedColumns : -1;
}

void Grid::setFocusCell(int row, int column) {
  if (table_->isBodyCell(row, column))
    table_->setCurrentIndex(table_->bodyIndex(row, column));
}

bool Grid::editFocusCell() {
  const QModelIndex current = table_->currentIndex();
  if (!table_->editableIndex(current))
    return false;
  table_->edit(current);
  return table_->editing();
}

bool Grid::isEditing() const { return table_->editing(); }

bool Grid::endEdit() { return table_->finishEdit(); }

int Grid::heightForAllRows(int width) const {
  const GridTable& table = *table_;
  const int frame = 2 * table.frameWidth();
  int height = frame + (table.fixedRows > 0 ? table.row0Height : 0);
  for (int r = 0; r < table.rowCount(); ++r)
    height += table.rowHeight(r);
  int columns = table.fixedColumns > 0 ? table.column0Width : 0;
  for (int c = 0; c < table.columnCount(); ++c)
    columns += table.columnWidth(c);
  if (columns > width - frame)
    height += table.horizontalScrollBar()->sizeHint().height();
  return height;
}

QRect Grid::cellRect(int row, int column) const {
  if (row < 0 || column < 0 || row >= table_->gridRows || column >= table_->gridColumns)
    return {};
  QHeaderView* top = table_->horizontalHeader();
  QHeaderView* left = table_->verticalHeader();
  // A header cell spans the other header's widget; a data cell spans its section.
  const QPoint x =
      column < table_->fixedColumns
          ? QPoint(left->mapTo(this, QPoint()).x(), left->width())
          : QPoint(
                top->viewport()
                    ->mapTo(this,
                            QPoint(top->sectionViewportPosition(column - table_->fixedColumns), 0))
                    .x(),
                top->sectionSize(column - table_->fixedColumns));
  const QPoint y =
      row < table_->fixedRows
          ? QPoint(top->mapTo(this, QPoint()).y(), top->height())
          : QPoint(
                left->viewport()
                    ->mapTo(this, QPoint(0, left->sectionViewportPosition(row - table_->fixedRows)))
                    .y(),
                left->sectionSize(row - table_->fixedRows));
  return QRect(x.x(), y.x(), x.y(), y.y());
}

QAbstractItemView* Grid::view() const { return table_; }

QString Grid::selectionText() const {
  QModelIndexList cells = table_->selectionModel()->selectedIndexes();
  if (cells.isEmpty() && table_->currentIndex().isValid())
    cells.append(table_->currentIndex());
  if (cells.isEmpty())
    return {};
  int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
  for (const QModelIndex& index : cells) {
    top = std::min(top, index.row());
    bottom = std::max(bottom, index.row());
    left = std::min(left, index.column());
    right = std::max(right, index.column());
  }
  const auto width = static_cast<qsizetype>(right - left + 1);
  QList<QStringList> rows(bottom - top + 1, QStringList(width));
  const int fixedRows = table_->fixedRows;
  const int fixedColumns = table_->fixedColumns;
  for (const QModelIndex& index : cells)
    rows[index.row() - top][index.column() - left] =
        text(index.row() + fixedRows, index.column() + fixedColumns);
  // The cells already show a decimal point, as every spreadsheet reads one.
  QStringList lines;
  for (const QStringList& row : rows)
    lines.append(row.join(QLatin1Char('\t')));
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
