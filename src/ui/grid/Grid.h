#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractItemView;
class GridTable;

// The editable table of every document view. Cells are addressed (row, column)
// from 0; with one fixed row and column, row 0 and column 0 are header cells
// that stay in place while the data cells scroll, are drawn as headers and
// never take part in editing or selection.
//
// An editor opens on a double-click, on typing, on Enter and on a click on
// the focus cell (also where selection is off). Editing ends by Enter, Tab,
// an arrow or page key, a click elsewhere or Escape (which keeps the text
// that was there); Tab, arrow and page keys then move the focus cell and open
// its editor. Delete on an editable focus cell empties it, a drop-down one
// too. Every edit is bracketed by beforeEdit and afterEdit, also one that
// Escape cancelled.
//
// Columns never cut a text the grid was given after sizing: setItem, setText
// and a finished edit widen a column its new text does not fit; nothing but
// setColumnWidth and autoSize narrows one.
class Grid : public QWidget {
  Q_OBJECT

public:
  // Drawing flags of a cell's text: any Qt::Alignment combined with WordBreak
  // or SingleLine. A word-break text is shown and measured line by line at its
  // line feeds.
  enum TextFormat : int {
    WordBreak = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
    SingleLine = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
    VCenterSingleLine = SingleLine,
    DefaultFormat = SingleLine,
  };

  // Cell state bits. A read-only cell without a colour of its own is drawn as a disabled field.
  enum CellState : unsigned {
    ReadOnly = 0x1, // refuses in-place editing
    Fixed = 0x2,    // a data cell drawn with the raised edge of a header cell
  };

  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;

  // The size of the grid; new cells start empty, cells beyond the new size are gone.
  void setRowCount(int rows);
  void setColumnCount(int columns);
  int rowCount() const;
  int columnCount() const;
  // 0 or 1 each: the header row and header column.
  void setFixedRowCount(int rows);
  void setFixedColumnCount(int columns);
  int fixedRowCount() const;
  int fixedColumnCount() const;

  // Width of a column (column 0 included) until the next autoSize or a text wider than it.
  void setColumnWidth(int column, int pixels);
  int columnWidth(int column) const;
  int rowHeight(int row) const;

  // One cell at once: text, drawing flags (TextFormat) and font.
  void setItem(int row, int column, const QString& text, int format, const QFont& font);
  // Plain text; a cell keeps its font and flags. Only that cell is redrawn.
  void setText(int row, int column, const QString& text);
  QString text(int row, int column) const;
  int textFormat(int row, int column) const;
  QFont font(int row, int column) const;

  // An invalid colour gives the cell back the grid's default background.
  void setBackground(int row, int column, const QColor& colour);
  QColor background(int row, int column) const;

  // A text shown when the pointer rests on the cell; empty shows none.
  void setToolTip(int row, int column, const QString& text);
  QString toolTip(int row, int column) const;

  unsigned cellState(int row, int column) const;
  void setCellState(int row, int column, unsigned state);
  // Whether an in-place editor may open on the cell: a data cell without
  // ReadOnly, in a grid that is not read-only as a whole.
  bool isEditable(int row, int column) const;
  // No cell opens an editor, takes a Delete or a paste, whatever its own
  // state: for documents this user may only read.
  void setReadOnly(bool on);
  bool isReadOnly() const;

  // A cell that edits by choosing one of the texts; with listOnly nothing else can be typed.
  void setDropDown(int row, int column, const QStringList& options, bool listOnly = true);
  QStringList dropDownOptions(int row, int column) const;

  // Appends a row with the header text in column 0; answers its row number.
  int insertRow(const QString& header);
  // Rows below move up by one; afterwards there is no focus cell.
  void deleteRow(int row);

  void redrawCell(int row, int column);
  void redrawAll();

  // Every column as wide and every row as high as its widest and highest text.
  void autoSize();

  // The kit's switches; all on by default.
  void setListMode(bool on);         // a click selects whole rows
  void setHeaderSelection(bool on);  // a click on a header cell selects its row or column
  void setRowResize(bool on);        // rows resized with the mouse
  void setColumnResize(bool on);     // columns resized with the mouse
  void setSelectionEnabled(bool on); // cell selection at all; the focus cell moves regardless
  void clearSelection();

  // The focus cell, (-1, -1) when there is none.
  int focusRow() const;
  int focusColumn() const;
  void setFocusCell(int row, int column);

  // Opens the in-place editor of the focus cell if it is editable; answers whether it opened.
  bool editFocusCell();
  bool isEditing() const;
  // Ends an open in-place edit as Enter would, keeping the typed text and
  // notifying; answers whether one was open. For a window that goes away
  // with an editor still open, so the value is not lost.
  bool endEdit();

  // The selected data cells, or the focus cell without a selection, as a
  // spreadsheet takes them from the clipboard: cells of a row apart by tabs,
  // rows by line feeds, a cell of the box the selection spans but not in it empty.
  QString selectionText() const;

  // The height this grid, made width wide, needs to show every row without a
  // vertical scroll bar: its frame, header row, rows and, when the columns are
  // wider than that, the horizontal scroll bar. extentChanged says when it may have changed.
  int heightForAllRows(int width) const;

  // Where a cell is drawn, in this widget's coordinates (empty when hidden or scrolled away).
  QRect cellRect(int row, int column) const;
  // The Qt view underneath, for focus handling and for tests that click or type.
  QAbstractItemView* view() const;

signals:
  // In-place editing of the cell is about to start (also for Delete).
  void beforeEdit(int row, int column);
  // In-place editing ended; the cell already holds the final text.
  void afterEdit(int row, int column);
  // A data cell was double-clicked.
  void doubleClicked(int row, int column);
  // The focus cell moved to (row, column).
  void focusCellChanged(int row, int column);
  // Ctrl+V outside an editor: the view pastes the clipboard from the focus cell on.
  void pasteRequested();
  // Rows or columns came or went, or one of them changed its size.
  void extentChanged();

private:
  friend class GridTable;
  friend class GridDelegate;

  // The room a cell's text takes with the margins the kit draws around it.
  QSize textExtent(int row, int column) const;
  void widenToFit(int row, int column);

  GridTable* table_;
};
