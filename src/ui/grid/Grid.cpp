#include "grid/Grid.h"

#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QComboBox>
#include <qdrawutil.h>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace {

enum GridRole {
  FormatRole = Qt::UserRole + 1,
  StateRole,
  OptionsRole,
  ListOnlyRole,
};

// Where an editor that ended by a key sends the focus cell next.
enum class Move { None, Next, Previous, Up, Down, Left, Right, PageUp, PageDown };

Move moveForKey(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier))
    return Move::None;
  switch (key.key()) {
  case Qt::Key_Tab:
    return (key.modifiers() & Qt::ShiftModifier) ? Move::Previous : Move::Next;
  case Qt::Key_Backtab:
    return Move::Previous;
  case Qt::Key_Up:
    return Move::Up;
  case Qt::Key_Down:
    return Move::Down;
  case Qt::Key_Left:
    return Move::Left;
  case Qt::Key_Right:
    return Move::Right;
  case Qt::Key_PageUp:
    return Move::PageUp;
  case Qt::Key_PageDown:
    return Move::PageDown;
  default:
    return Move::None;
  }
}

bool isEnter(const QKeyEvent& key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

bool isJumpKey(int key) {
  switch (key) {
  case Qt::Key_Home:
  case Qt::Key_End:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
    return true;
  default:
    return false;
  }
}

} // namespace

// The Qt table under the grid: row 0 and column 0 of the grid are its header
// sections, so they stay put while the data scrolls.
class GridTable : public QTableWidget {
public:
  explicit GridTable(Grid* owner);

  void detach() { owner_ = nullptr; }

  int fixedRows = 1;
  int fixedColumns = 1;
  int gridRows = 0;
  int gridColumns = 0;
  int column0Width = 0;
  int row0Height = 0;
  std::unique_ptr<QTableWidgetItem> corner = std::make_unique<QTableWidgetItem>();

  void applyCounts();
  void applyHeaderSizes();
  QTableWidgetItem* cell(int row, int column, bool create);
  QModelIndex bodyIndex(int row, int column) const {
    return model()->index(row - fixedRows, column - fixedColumns);
  }
  bool isBodyCell(int row, int column) const {
    return row >= fixedRows && row < gridRows && column >= fixedColumns && column < gridColumns;
  }
  bool editableIndex(const QModelIndex& index) const {
    return index.isValid() && (index.flags() & Qt::ItemIsEditable);
  }

  // Called by the delegate just before an editor is made for index.
  void editorStarting(const QModelIndex& index) {
    editRow_ = index.row() + fixedRows;
    editColumn_ = index.column() + fixedColumns;
    if (owner_)
      emit owner_->beforeEdit(editRow_, editColumn_);
  }
  void editorMade(QWidget* editor) { activeEditor_ = editor; }
  void endEditBy(QWidget* editor, Move move) {
    if (editor == activeEditor_)
      pendingMove_ = move;
  }
  bool editing() const { return state() == EditingState; }
  bool finishEdit() {
    QWidget* editor = activeEditor_;
    if (!editor)
      return false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
  }
  void clearFocusCell();
  bool deleting = false;
  // Column 0 is the vertical header, which Qt does not let the mouse widen:
  // its right edge is dragged here, as any other column's is.
  bool column0Resizable = true;

protected:
  bool eventFilter(QObject* object, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

private:
  void moveAndEdit(Move move);
  bool onColumn0Edge(const QMouseEvent& event) const;
  bool column0Dragged_ = false;

  Grid* owner_;
  QPointer<QWidget> activeEditor_;
  int editRow_ = -1;
  int editColumn_ = -1;
  Move pendingMove_ = Move::None;
  // A click that began on the focus cell, and the wait that tells it from a double-click.
  bool pressedOnFocus_ = false;
  QBasicTimer secondClick_;
};

// Draws the fixed state and word breaks per cell, and makes line and drop-down editors.
class GridDelegate : public QStyledItemDelegate {
public:
  explicit GridDelegate(GridTable* table) : QStyledItemDelegate(table), table_(table) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!(index.data(StateRole).toUInt() & Grid::Fixed)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QBrush fill = opt.backgroundBrush.style() == Qt::NoBrush
                            ? opt.palette.brush(QPalette::Button)
                            : opt.backgroundBrush;
    qDrawWinPanel(painter, opt.rect, opt.palette, false, &fill);
    opt.backgroundBrush = Qt::NoBrush;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style)
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    table_->editorStarting(index);
    QWidget* editor = nullptr;
    const QStringList options = index.data(OptionsRole).toStringList();
    if (!options.isEmpty()) {
      auto* combo = new QComboBox(parent);
      combo->addItems(options);
      combo->setEditable(!index.data(ListOnlyRole).toBool());
      if (combo->lineEdit())
        combo->lineEdit()->installEventFilter(const_cast<GridDelegate*>(this));
      // Choosing from the list is the whole edit.
      connect(combo, &QComboBox::activated, this, [this, combo] {
        auto* self = const_cast<GridDelegate*>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
      });
      editor = combo;
    } else {
      editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    table_->editorMade(editor);
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const QString text = index.data(Qt::EditRole).toString();
      const int found = combo->findText(text);
      if (found >= 0)
        combo->setCurrentIndex(found);
      else if (combo->isEditable())
        combo->setEditText(text);
      else
        combo->setCurrentIndex(-1);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      model->setData(index, combo->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // A cell that takes no typing must not look like one that does.
    const unsigned state = index.data(StateRole).toUInt();
    if ((state & Grid::ReadOnly) && !(state & Grid::Fixed) &&
        option->backgroundBrush.style() == Qt::NoBrush)
      option->backgroundBrush = option->palette.brush(QPalette::Disabled, QPalette::Base);
    const QVariant format = index.data(FormatRole);
    const int flags = format.isValid() ? format.toInt() : int(Grid::DefaultFormat);
    if (flags & Qt::TextWordWrap)
      option->features |= QStyleOptionViewItem::WrapText;
    else
      option->features &= ~QStyleOptionViewItem::WrapText;
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      QWidget* editor = qobject_cast<QWidget*>(object);
      // The line edit inside an editable combo box speaks for the combo box.
      if (editor && qobject_cast<QComboBox*>(editor->parentWidget()))
        editor = editor->parentWidget();
      const Move move = moveForKey(*key);
      if (editor && (move != Move::None || isEnter(*key))) {
        table_->endEditBy(editor, move);
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

private:
  GridTable* table_;
};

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
  return table_->isBodyCell(row, column) && !(cellState(row, column) & ReadOnly);
}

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
