#include "CChildView.h"

#include "CChildFrame.h"
#include "CGraphView.h"
#include "GridCtrl.h"

#include <QApplication>
#include <QVBoxLayout>

const QColor CChildView::RedTint{255, 225, 225};
const QColor CChildView::BlueTint{225, 225, 255};
const QColor CChildView::YellowTint{255, 255, 225};
const QColor CChildView::GreenTint{225, 255, 225};
const QColor CChildView::MagentaTint{255, 225, 255};
const QColor CChildView::CyanTint{225, 255, 255};
const QColor CChildView::PanGrey{192, 192, 192};

CChildView::CChildView(CChildFrame* ownerFrame) : ownerFrame_(ownerFrame) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new GridCtrl(this);
  layout->addWidget(grid_);
  setFocusProxy(grid_);

  grid_->setListMode(false);
  grid_->setHeaderSelection(false);
  grid_->setRowResize(false);
  grid_->setColumnResize(true);

  connect(grid_, &GridCtrl::beforeEdit, this,
          [this](int row, int col) { onGridNotify(GridNotification::BeforeEdit, row, col); });
  connect(grid_, &GridCtrl::afterEdit, this,
          [this](int row, int col) { onGridNotify(GridNotification::AfterEdit, row, col); });
  connect(grid_, &GridCtrl::doubleClicked, this,
          [this](int row, int col) { onGridNotify(GridNotification::DoubleClick, row, col); });
  connect(grid_, &GridCtrl::focusCellChanged, this,
          [this](int row, int col) { onGridNotify(GridNotification::FocusCellChanged, row, col); });
}

CChildView::~CChildView() = default;

const DocRef& CChildView::document() const { return ownerFrame_->shownDocument(); }

void CChildView::fillGrid() { grid_->autoSize(); }

void CChildView::documentNameChanged(const std::string&) {}

void CChildView::documentChanged(const std::string&, std::uint32_t flags, std::int32_t) {
  // The graph itself knows which bits it draws.
  if (CGraphView* graph = ownerFrame_->graphPane())
    graph->documentChanged(flags);
}

void CChildView::onGridNotify(GridNotification notification, int row, int col) {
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
      cellEdited(row, col);
    break;
  }
  case GridNotification::FocusCellChanged:
    focusCellChanged(row, col);
    break;
  }
}

void CChildView::cellActivated(int, int) {}

void CChildView::cellEdited(int, int) {}

void CChildView::focusCellChanged(int, int) {}

void CChildView::setCellText(int row, int col, const QString& text) {
  grid_->setText(row, col, text);
}

QFont CChildView::cellFont(bool bold) {
  QFont font = QApplication::font("QStatusBar");
  font.setWeight(bold ? QFont::ExtraBold : QFont::Normal);
  return font;
}
