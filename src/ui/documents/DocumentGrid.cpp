#include "documents/DocumentGrid.h"

#include "documents/DocumentWindow.h"
#include "platform/WindowServices.h"
#include "undo/Edit.h"
#include "grid/Grid.h"
#include "platform/MessageBox.h"
#include "grid/TypedNumber.h"

#include <QApplication>
#include <QClipboard>
#include <QSize>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace {

// A spreadsheet's cells as they come from the clipboard: rows end in line
// feeds (Calc's own end with one too), cells are apart by tabs, or by
// semicolons in a text with no tab, as a Russian CSV has them.
QList<QStringList> pastedCells(QString text) {
  text.remove(QLatin1Char('\r'));
  if (text.endsWith(QLatin1Char('\n')))
    text.chop(1);
  const QChar separator = text.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(';');
  QList<QStringList> rows;
  if (text.isEmpty())
    return rows;
  for (const QString& line : text.split(QLatin1Char('\n')))
    rows.append(line.split(separator));
  return rows;
}

QList<QStringList> turned(const QList<QStringList>& rows) {
  qsizetype width = 0;
  for (const QStringList& row : rows)
    width = std::max(width, row.size());
  QList<QStringList> columns(width, QStringList(rows.size()));
  for (qsizetype r = 0; r < rows.size(); ++r)
    for (qsizetype c = 0; c < rows[r].size(); ++c)
      columns[c][r] = rows[r][c];
  return columns;
}

// How many rows and columns of the block hold a value: empty cells at its
// ends would change nothing wherever they fell.
QSize valueExtent(const QList<QStringList>& rows) {
  QSize extent(0, 0);
  for (qsizetype r = 0; r < rows.size(); ++r)
    for (qsizetype c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].trimmed().isEmpty()) {
        extent.setHeight(std::max(extent.height(), static_cast<int>(r) + 1));
        extent.setWidth(std::max(extent.width(), static_cast<int>(c) + 1));
      }
  return extent;
}

// Why a block reaching past the grid's last row or column is refused, counted
// as it was copied: a turned block's rows are the grid's columns.
QString overflowRefusal(QSize extent, QSize room, bool turned) {
  const auto text = [](const QString& what, int came, int fit) {
    return QStringLiteral("%1 во вставке: %2, от выбранной ячейки до конца таблицы помещается %3")
        .arg(what)
        .arg(came)
        .arg(fit);
  };
  const QString rows = QStringLiteral("Строк");
  const QString columns = QStringLiteral("Столбцов");
  if (extent.height() > room.height())
    return text(turned ? columns : rows, extent.height(), room.height());
  if (extent.width() > room.width())
    return text(turned ? rows : columns, extent.width(), room.width());
  return {};
}

} // namespace

const QColor DocumentGrid::RedTint{255, 225, 225};
const QColor DocumentGrid::BlueTint{225, 225, 255};
const QColor DocumentGrid::YellowTint{255, 255, 225};
const QColor DocumentGrid::GreenTint{225, 255, 225};
const QColor DocumentGrid::MagentaTint{255, 225, 255};
const QColor DocumentGrid::CyanTint{225, 255, 255};
const QColor DocumentGrid::PanGrey{192, 192, 192};
const QColor DocumentGrid::OutsideTint{255, 190, 100};

DocumentGrid::DocumentGrid(DocumentWindow* ownerWindow, const WindowServices& services)
    : ownerWindow_(ownerWindow), services_(services) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new Grid(this);
  grid_->setReadOnly(services.readOnly);
  layout->addWidget(grid_);
  setFocusProxy(grid_);

  grid_->setListMode(false);
  grid_->setHeaderSelection(false);
  grid_->setRowResize(false);
  grid_->setColumnResize(true);

  connect(grid_, &Grid::beforeEdit, this,
          [this](int row, int col) { onGridNotify(GridNotification::BeforeEdit, row, col); });
  connect(grid_, &Grid::afterEdit, this,
          [this](int row, int col) { onGridNotify(GridNotification::AfterEdit, row, col); });
  connect(grid_, &Grid::doubleClicked, this,
          [this](int row, int col) { onGridNotify(GridNotification::DoubleClick, row, col); });
  connect(grid_, &Grid::focusCellChanged, this,
          [this](int row, int col) { onGridNotify(GridNotification::FocusCellChanged, row, col); });
  connect(grid_, &Grid::pasteRequested, this,
          [this] { paste(QGuiApplication::clipboard()->text()); });
}

DocumentGrid::~DocumentGrid() = default;

const DocRef& DocumentGrid::document() const { return ownerWindow_->shownDocument(); }

int DocumentGrid::heightForAllRows(int width) const {
  const int frame = 2 * frameWidth();
  return frame + grid_->heightForAllRows(width - frame);
}

void DocumentGrid::fillGrid() { grid_->autoSize(); }

void DocumentGrid::documentNameChanged(const std::string&) {}

void DocumentGrid::documentChanged(const std::string&, std::uint32_t, std::int32_t) {}

void DocumentGrid::onGridNotify(GridNotification notification, int row, int col) {
  switch (notification) {
  case GridNotification::BeforeEdit:
    editRow_ = row;
    editCol_ = col;
    textBeforeEdit_ = grid_->text(row, col);
    cellActivated(row, col);
    break;
  case GridNotification::DoubleClick:
    cellActivated(row, col);
    break;
  case GridNotification::AfterEdit: {
    const bool unchanged =
        row == editRow_ && col == editCol_ && grid_->text(row, col) == textBeforeEdit_;
    editRow_ = editCol_ = -1;
    if (!unchanged)
      Edit::setField(ownerWindow_->editTarget(), editName(row, col), [&] { editCell(row, col); });
    break;
  }
  case GridNotification::FocusCellChanged:
    focusCellChanged(row, col);
    break;
  }
}

QString DocumentGrid::editName(int, int) const { return QStringLiteral("правка"); }

void DocumentGrid::stateRestored() {}

bool DocumentGrid::takesText(int, int) const { return false; }

QString DocumentGrid::pasteRefusal(int row, int col, const QString& value) const {
  if (takesText(row, col) || plainNumberText(value))
    return {};
  return QStringLiteral("«%1» — не число").arg(value);
}

void DocumentGrid::refusePaste(const QString& reason) {
  MessageBox::warning(this, QStringLiteral("Внимание!"),
                      QStringLiteral("%1: ничего не вставлено.").arg(reason));
}

void DocumentGrid::paste(const QString& text) {
  const int top = grid_->focusRow();
  const int left = grid_->focusColumn();
  QList<QStringList> rows = pastedCells(text);
  if (top < 0 || left < 0 || rows.isEmpty())
    return;
  qsizetype width = 0;
  for (const QStringList& row : rows)
    width = std::max(width, row.size());
  const bool turn = sievesRunAcross() && rows.size() > width;
  if (turn)
    rows = turned(rows);
  // A value past the last row or column would be dropped unseen: the shares
  // pasted would then sum to less than was copied.
  const QSize room(grid_->columnCount() - left, grid_->rowCount() - top);
  if (const QString refusal = overflowRefusal(valueExtent(rows), room, turn); !refusal.isEmpty()) {
    refusePaste(refusal);
    return;
  }
  struct Cell {
    int row, col;
    QString text;
  };
  std::vector<Cell> cells;
  // Every value is looked at before any is taken, so a refused paste changes nothing.
  for (qsizetype r = 0; r < rows.size(); ++r) {
    for (qsizetype c = 0; c < rows[r].size(); ++c) {
      const int row = top + static_cast<int>(r);
      const int col = left + static_cast<int>(c);
      const QString value = rows[r][c].trimmed();
      // An empty spreadsheet cell keeps what is there; a cell nobody types into takes nothing.
      if (value.isEmpty() || !grid_->isEditable(row, col))
        continue;
      if (const QString refusal = pasteRefusal(row, col, value); !refusal.isEmpty()) {
        refusePaste(refusal);
        return;
      }
      cells.push_back({row, col, takesText(row, col) ? value : *plainNumberText(value)});
    }
  }
  Edit::setField(ownerWindow_->editTarget(), QStringLiteral("вставка"), [&] {
    for (const Cell& cell : cells) {
      if (grid_->text(cell.row, cell.col) == cell.text)
        continue;
      grid_->setText(cell.row, cell.col, cell.text);
      editCell(cell.row, cell.col);
    }
  });
}

void DocumentGrid::cellActivated(int, int) {}

void DocumentGrid::cellEdited(int, int) {}

void DocumentGrid::focusCellChanged(int, int) {}

void DocumentGrid::editCell(int row, int col) {
  writingRow_ = row;
  writingCol_ = col;
  writtenBack_ = false;
  cellEdited(row, col);
  writingRow_ = writingCol_ = -1;
}

void DocumentGrid::setCellText(int row, int col, const QString& text) {
  if (row == writingRow_ && col == writingCol_)
    writtenBack_ = true;
  grid_->setText(row, col, text);
}

void DocumentGrid::showUnlessAnnounced(int row, int col, const QString& text) {
  if (row == writingRow_ && col == writingCol_ && writtenBack_)
    return;
  setCellText(row, col, text);
}

QFont DocumentGrid::cellFont(bool bold) {
  QFont font = QApplication::font("QStatusBar");
  font.setWeight(bold ? QFont::ExtraBold : QFont::Normal);
  return font;
}
