#pragma once

#include "grid/Grid.h"
#include "grid/GridKeys.h"

#include <QBasicTimer>
#include <QPointer>
#include <QTableWidget>

#include <memory>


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
  bool readOnly = false; // the whole grid, over every cell's own state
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
  using QTableWidget::edit;
  bool editableIndex(const QModelIndex& index) const {
    return !readOnly && index.isValid() && (index.flags() & Qt::ItemIsEditable);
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
  // Qt's own triggers (a key typed, a double-click) open editors here too.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    return !readOnly && QTableWidget::edit(index, trigger, event);
  }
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

