#include "documents/DocumentWindow.h"

#include "documents/DocumentGrid.h"
#include "graph/GraphView.h"
#include "documents/MaterialWindow.h"
#include "documents/NormWindow.h"
#include "documents/ReceiptWindow.h"
#include "platform/DrawnIcons.h"
#include "undo/EditSteps.h"
#include "graph/GraphPicture.h"
#include "graph/GraphSaveDialog.h"
#include "grid/Grid.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "documents/PaneSplit.h"
#include "documents/GraphScaleChoice.h"
#include "platform/QtText.h"
#include "platform/WindowServices.h"
#include "Storage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>

#include <algorithm>
#include <utility>

namespace {
constexpr int GraphHeight = 150;
}

DocumentWindow* DocumentWindow::create(DocumentKind kind, const WindowServices& services) {
  DocumentWindow* frame = nullptr;
  switch (kind) {
  case KindReceipt:
    frame = new ReceiptWindow;
    break;
  case KindMaterial:
    frame = new MaterialWindow;
    break;
  case KindNorm:
    frame = new NormWindow;
    break;
  case KindNone:
    return nullptr;
  }
  frame->services_ = &services;
  frame->createPanes();
  return frame;
}

DocumentWindow::DocumentWindow(DocumentKind kind, int viewHeight)
    : kind_(kind), services_(&WindowServices::none()), viewHeight_(viewHeight), rememberedSplit_(PaneSplit::remembered(kind)) {
  setAttribute(Qt::WA_DeleteOnClose);
  const DrawnIcon icon = kind == KindReceipt    ? DrawnIcon::Receipt
                         : kind == KindMaterial ? DrawnIcon::Material
                                                : DrawnIcon::Norm;
  setWindowIcon(drawnIcon(icon));
}

DocumentWindow::~DocumentWindow() {
  detach();
  // The panes go while the document is still held: the graph and the view
  // point into it until their last moment.
  delete splitter_;
}

void DocumentWindow::createPanes() {
  splitter_ = new QSplitter(Qt::Vertical);
  splitter_->setChildrenCollapsible(false);
  graphPane_ = new GraphView(splitter_);
  graphPane_->setPowerScale(GraphScaleChoice::powerChosen(kind_));
  connect(graphPane_, &GraphView::powerScaleChosen, this,
          [this](bool power) { GraphScaleChoice::choosePower(kind_, power); });
  gridView_ = createView();
  splitter_->insertWidget(0, gridView_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({viewHeight_, GraphHeight});
  splitter_->setFocusProxy(gridView_);
  setWidget(splitter_);
  splitter_->installEventFilter(this);
  connect(splitter_, &QSplitter::splitterMoved, this, &DocumentWindow::splitDragged);
  connect(gridView_->grid(), &Grid::extentChanged, this, &DocumentWindow::fitSplitLater);
}

void DocumentWindow::fitSplit() {
  fitPending_ = false;
  const int handle = splitter_->handleWidth();
  const int height = splitter_->height() - handle;
  if (splitDragged_ || height <= 0)
    return;
  const int wanted = rememberedSplit_
                         ? *rememberedSplit_
                         : std::max(viewHeight_, gridView_->heightForAllRows(splitter_->width()));
  const int room = height - std::max(GraphHeight, graphPane_->minimumSizeHint().height());
  const int grid = std::min(wanted, std::max(room, std::min(wanted, viewHeight_)));
  splitter_->setSizes({grid, height - grid});
}

void DocumentWindow::fitSplitLater() {
  // A grid filled or sized cell by cell announces every row; one fit after them is enough.
  if (std::exchange(fitPending_, true))
    return;
  QMetaObject::invokeMethod(this, &DocumentWindow::fitSplit, Qt::QueuedConnection);
}

void DocumentWindow::splitDragged() {
  splitDragged_ = true;
  rememberedSplit_ = splitter_->sizes().at(0);
  PaneSplit::remember(kind_, *rememberedSplit_);
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
  // Before the splitter shares out its new height by its old sizes.
  if (watched == splitter_ && event->type() == QEvent::Resize)
    fitSplit();
  return QMdiSubWindow::eventFilter(watched, event);
}

bool DocumentWindow::event(QEvent* event) {
  const bool handled = QMdiSubWindow::event(event);
  // Kept as the least size itself, not only hinted, so that no placing of
  // the window (added, tiled, cascaded, maximised in a small area) squeezes the graph.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::WindowStateChange ||
      event->type() == QEvent::Polish)
    setMinimumSize(minimumSizeHint());
  return handled;
}

bool DocumentWindow::attachDocument(Storage& storage, const std::string& id) {
  shownDocument_ = storage.lookup(id.empty() ? storage.create(std::string()) : id);
  if (!shownDocument_)
    return true;
  storage_ = &storage;
  shownDocument_->addObserver(*this);
  shownDocument_->setOpenFrame(this);
  attached_ = true;
  nameChanged(shownDocument_->id());
  if (gridView_) {
    gridView_->documentNameChanged(shownDocument_->id());
    gridView_->fillGrid();
    shownDocument_->addObserver(*gridView_);
  }
  bindGraph();
  if (graphPane_)
    shownDocument_->addObserver(*graphPane_);
  fitSplit();
  return true;
}

void DocumentWindow::recordEdit(const QString& what, const std::function<void()>& edit) {
  Edit::setField(editTarget(), what, edit);
}

Edit::Target DocumentWindow::editTarget() const {
  return {services_->history, storage_, shownDocument_};
}

QString DocumentWindow::caption() const {
  return shownDocument_ ? labelText(shownDocument_->name()) : QString();
}

void DocumentWindow::nameChanged(const std::string&) {
  // Qt takes "[*]" in a title for the place of a modified mark and hides it;
  // doubled, it shows as the name has it.
  setWindowTitle(caption().replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void DocumentWindow::detach() {
  if (!attached_)
    return;
  attached_ = false;
  if (graphPane_)
    shownDocument_->removeObserver(*graphPane_);
  if (gridView_)
    shownDocument_->removeObserver(*gridView_);
  shownDocument_->removeObserver(*this);
  if (shownDocument_->openFrame() == this)
    shownDocument_->setOpenFrame(nullptr);
}

void DocumentWindow::stateRestored() {
  if (gridView_)
    gridView_->stateRestored();
}

void DocumentWindow::destroyFrame() {
  detach();
  // The storage erases the entry right after; the window must be gone by then,
  // not on some later turn of the event loop.
  delete this;
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
  // An edit still open is taken before the window lets go of its document.
  if (gridView_)
    gridView_->grid()->endEdit();
  detach();
  QMdiSubWindow::closeEvent(event);
}

void DocumentWindow::saveGraph() {
  if (!graphPane_)
    return;
  GraphSaveDialog dialog(caption(), graphPane_->contentsRect().size(), this);
  if (Modal::run(dialog) != QDialog::Accepted)
    return;
  GraphPicture picture(*graphPane_, caption());
  if (!picture.write(dialog.path(), dialog.format(), dialog.pictureSize()))
    MessageBox::error(this, QStringLiteral("Ошибка!"), picture.errorString());
}

void DocumentWindow::togglePowerScale() {
  if (!graphPane_)
    return;
  graphPane_->powerScaleAction()->trigger();
}

bool DocumentWindow::powerScaleShown() const { return graphPane_ && graphPane_->showsPowerScale(); }

void DocumentWindow::printGraph() {
  if (!graphPane_)
    return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(caption());
  printer.setCreator(QCoreApplication::applicationName());
  // A graph wider than high fills more of a page laid on its side.
  const QSize shown = graphPane_->contentsRect().size();
  printer.setPageOrientation(shown.width() > shown.height() ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Печать графика"));
  // One page: there is no range or selection to choose.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (Modal::run(dialog) != QDialog::Accepted)
    return;
  GraphPicture picture(*graphPane_, caption());
  if (!picture.print(printer))
    MessageBox::error(this, QStringLiteral("Ошибка!"), picture.errorString());
}
