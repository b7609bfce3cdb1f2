#include "grid/GridTable.h"

#include "grid/Grid.h"
#include "grid/GridDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

GridTable::GridTable(Grid* owner) : QTableWidget(owner), owner_(owner) {
  setItemDelegate(new GridDelegate(this));
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 6);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  column0Width = verticalHeader()->sizeHint().width();
  row0Height = horizontalHeader()->sizeHint().height();
  verticalHeader()->viewport()->installEventFilter(this);
  verticalHeader()->viewport()->setMouseTracking(true);
  connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    if (owner_)
      emit owner_->doubleClicked(row + fixedRows, column + fixedColumns);
  });
}

void GridTable::applyCounts() {
  const int bodyRows = std::max(0, gridRows - fixedRows);
  const int bodyColumns = std::max(0, gridColumns - fixedColumns);
  setRowCount(bodyRows);
  setColumnCount(bodyColumns);
  // Without an item a header section shows its number; header cells start empty.
  for (int r = 0; r < bodyRows; ++r)
    if (!verticalHeaderItem(r))
      setVerticalHeaderItem(r, new QTableWidgetItem());
  for (int c = 0; c < bodyColumns; ++c)
    if (!horizontalHeaderItem(c))
      setHorizontalHeaderItem(c, new QTableWidgetItem());
  horizontalHeader()->setVisible(fixedRows > 0);
  verticalHeader()->setVisible(fixedColumns > 0);
}

bool GridTable::onColumn0Edge(const QMouseEvent& event) const {
  constexpr int Grip = 4;
  return column0Resizable && event.position().x() >= verticalHeader()->viewport()->width() - Grip;
}

bool GridTable::eventFilter(QObject* object, QEvent* event) {
  QWidget* edge = verticalHeader()->viewport();
  if (object != edge)
    return QTableWidget::eventFilter(object, event);
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !onColumn0Edge(*mouse))
      break;
    column0Dragged_ = true;
    return true;
  }
  case QEvent::MouseMove: {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (column0Dragged_) {
      column0Width = std::max(verticalHeader()->minimumSectionSize() + 8,
                              static_cast<int>(mouse->position().x()));
      applyHeaderSizes();
      updateGeometries();
      return true;
    }
    if (onColumn0Edge(*mouse))
      edge->setCursor(Qt::SplitHCursor);
    else
      edge->unsetCursor();
    break;
  }
  case QEvent::MouseButtonRelease:
    if (std::exchange(column0Dragged_, false))
      return true;
    break;
  default:
    break;
  }
  return QTableWidget::eventFilter(object, event);
}

void GridTable::applyHeaderSizes() {
  verticalHeader()->setFixedWidth(column0Width);
  horizontalHeader()->setFixedHeight(row0Height);
  if (owner_)
    emit owner_->extentChanged();
}

QTableWidgetItem* GridTable::cell(int row, int column, bool create) {
  if (row < 0 || column < 0 || row >= gridRows || column >= gridColumns)
    return nullptr;
  const bool headerRow = row < fixedRows;
  const bool headerColumn = column < fixedColumns;
  if (headerRow && headerColumn)
    return corner.get();
  if (headerRow) {
    QTableWidgetItem* item = horizontalHeaderItem(column - fixedColumns);
    if (!item && create) {
      item = new QTableWidgetItem();
      setHorizontalHeaderItem(column - fixedColumns, item);
    }
    return item;
  }
  if (headerColumn) {
    QTableWidgetItem* item = verticalHeaderItem(row - fixedRows);
    if (!item && create) {
      item = new QTableWidgetItem();
      setVerticalHeaderItem(row - fixedRows, item);
    }
    return item;
  }
  QTableWidgetItem* item = QTableWidget::item(row - fixedRows, column - fixedColumns);
  if (!item && create) {
    item = new QTableWidgetItem();
    setItem(row - fixedRows, column - fixedColumns, item);
  }
  return item;
}

void GridTable::clearFocusCell() {
  const bool was = deleting;
  deleting = true;
  selectionModel()->clearCurrentIndex();
  deleting = was;
}

void GridTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (!editor || editor != activeEditor_) {
    QTableWidget::closeEditor(editor, hint);
    return;
  }
  Move move = pendingMove_;
  pendingMove_ = Move::None;
  activeEditor_ = nullptr;
  if (hint == QAbstractItemDelegate::EditNextItem)
    move = Move::Next;
  else if (hint == QAbstractItemDelegate::EditPreviousItem)
    move = Move::Previous;
  // The next editor may only open after the owner has heard that this edit ended.
  QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (owner_) {
    owner_->widenToFit(editRow_, editColumn_);
    emit owner_->afterEdit(editRow_, editColumn_);
  }
  if (move != Move::None)
    moveAndEdit(move);
}

void GridTable::moveAndEdit(Move move) {
  const QModelIndex from = currentIndex();
  if (!from.isValid())
    return;
  CursorAction action = MoveNext;
  switch (move) {
  case Move::Next:
    action = MoveNext;
    break;
  case Move::Previous:
    action = MovePrevious;
    break;
  case Move::Up:
    action = MoveUp;
    break;
  case Move::Down:
    action = MoveDown;
    break;
  case Move::Left:
    action = MoveLeft;
    break;
  case Move::Right:
    action = MoveRight;
    break;
  case Move::PageUp:
    action = MovePageUp;
    break;
  case Move::PageDown:
    action = MovePageDown;
    break;
  case Move::None:
    return;
  }
  const QModelIndex to = moveCursor(action, Qt::NoModifier);
  if (!to.isValid() || to == from)
    return;
  setCurrentIndex(to);
  if (editableIndex(to))
    edit(to, AllEditTriggers, nullptr);
}

void GridTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The base closes an editor left open on the previous cell, which reports that edit first.
  QTableWidget::currentChanged(current, previous);
  if (owner_ && !deleting && current.isValid())
    emit owner_->focusCellChanged(current.row() + fixedRows, current.column() + fixedColumns);
}

void GridTable::keyPressEvent(QKeyEvent* event) {
  // Copy and paste are the program's, in a spreadsheet's text; the kit's cut
  // and select-all are not the program's.
  if (event->matches(QKeySequence::Copy)) {
    if (owner_)
      QGuiApplication::clipboard()->setText(owner_->selectionText());
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    if (owner_)
      emit owner_->pasteRequested();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::SelectAll)) {
    event->accept();
    return;
  }
  const QModelIndex current = currentIndex();
  if (!editing() && editableIndex(current)) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
      // A choice from a list is emptied too; its view says what no choice means.
      const int row = current.row() + fixedRows;
      const int column = current.column() + fixedColumns;
      if (owner_)
        emit owner_->beforeEdit(row, column);
      if (QTableWidgetItem* item = cell(row, column, true))
        item->setText(QString());
      if (owner_)
        emit owner_->afterEdit(row, column);
      event->accept();
      return;
    }
    if (isEnter(*event)) {
      edit(current, EditKeyPressed, event);
      event->accept();
      return;
    }
  }
  QTableWidget::keyPressEvent(event);
}

void GridTable::mousePressEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  pressedOnFocus_ =
      event->button() == Qt::LeftButton && at.isValid() && at == currentIndex() && !editing();
  QTableWidget::mousePressEvent(event);
}

void GridTable::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  const bool onFocus = pressedOnFocus_ && at == currentIndex();
  pressedOnFocus_ = false;
  QTableWidget::mouseReleaseEvent(event);
  // The kit edits on a click on a selected cell; where nothing is ever
  // selected, the focus cell stands for it, after the same wait for a double-click.
  if (onFocus && selectionMode() == NoSelection && editableIndex(at) && !editing())
    secondClick_.start(QApplication::doubleClickInterval(), this);
}

void GridTable::mouseDoubleClickEvent(QMouseEvent* event) {
  secondClick_.stop();
  pressedOnFocus_ = false;
  QTableWidget::mouseDoubleClickEvent(event);
}

void GridTable::timerEvent(QTimerEvent* event) {
  if (event->timerId() != secondClick_.timerId()) {
    QTableWidget::timerEvent(event);
    return;
  }
  secondClick_.stop();
  const QModelIndex current = currentIndex();
  if (editableIndex(current) && !editing())
    edit(current);
}

QItemSelectionModel::SelectionFlags GridTable::selectionCommand(const QModelIndex& index,
                                                                const QEvent* event) const {
  // Ctrl with a moving key would move the focus cell and leave the highlight
  // on the old one; without Shift it selects the new cell as the plain key does.
  if (event && event->type() == QEvent::KeyPress && selectionMode() == ExtendedSelection) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if ((key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::ShiftModifier) &&
        isJumpKey(key->key())) {
      QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
      if (selectionBehavior() == SelectRows)
        flags |= QItemSelectionModel::Rows;
      else if (selectionBehavior() == SelectColumns)
        flags |= QItemSelectionModel::Columns;
      return flags;
    }
  }
  return QTableWidget::selectionCommand(index, event);
}
