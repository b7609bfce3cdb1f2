#include "CChildFrame.h"

#include "CChildView.h"
#include "CGraphView.h"
#include "CMaterialFrame.h"
#include "CNormFrame.h"
#include "CReceiptFrame.h"
#include "DrawnIcons.h"
#include "EditSteps.h"
#include "GraphPicture.h"
#include "GraphSaveDialog.h"
#include "GridCtrl.h"
#include "MessageBox.h"
#include "ModalSeam.h"
#include "QtText.h"
#include "Storage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>

namespace {
constexpr int GraphHeight = 150;
}

CChildFrame* CChildFrame::create(DocumentKind kind) {
  CChildFrame* frame = nullptr;
  switch (kind) {
  case KindReceipt:
    frame = new CReceiptFrame;
    break;
  case KindMaterial:
    frame = new CMaterialFrame;
    break;
  case KindNorm:
    frame = new CNormFrame;
    break;
  case KindNone:
    return nullptr;
  }
  frame->createPanes();
  return frame;
}

CChildFrame::CChildFrame(DocumentKind kind, int viewHeight) : kind_(kind), viewHeight_(viewHeight) {
  setAttribute(Qt::WA_DeleteOnClose);
  const DrawnIcon icon = kind == KindReceipt    ? DrawnIcon::Receipt
                         : kind == KindMaterial ? DrawnIcon::Material
                                                : DrawnIcon::Norm;
  setWindowIcon(drawnIcon(icon));
}

CChildFrame::~CChildFrame() {
  detach();
  // The panes go while the document is still held: the graph and the view
  // point into it until their last moment.
  delete splitter_;
}

void CChildFrame::createPanes() {
  splitter_ = new QSplitter(Qt::Vertical);
  splitter_->setChildrenCollapsible(false);
  graphPane_ = new CGraphView(splitter_);
  gridView_ = createView();
  splitter_->insertWidget(0, gridView_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({viewHeight_, GraphHeight});
  splitter_->setFocusProxy(gridView_);
  setWidget(splitter_);
}

bool CChildFrame::attachDocument(Storage& storage, const std::string& id) {
  shownDocument_ = storage.lookup(id.empty() ? storage.create(std::string()) : id);
  if (!shownDocument_)
    return true;
  storage_ = &storage;
  shownDocument_->addObserver(*this);
  shownDocument_->setOpenFrame(this);
  attached_ = true;
  nameChanged(shownDocument_->id());
  if (gridView_)
    gridView_->fillGrid();
  bindGraph();
  return true;
}

void CChildFrame::recordEdit(const QString& what, const std::function<void()>& edit) {
  if (!shownDocument_ || !storage_) {
    edit();
    return;
  }
  ::recordEdit(what, *storage_, shownDocument_, edit);
}

QString CChildFrame::caption() const {
  return shownDocument_ ? labelText(shownDocument_->name()) : QString();
}

void CChildFrame::nameChanged(const std::string& id) {
  // Qt takes "[*]" in a title for the place of a modified mark and hides it;
  // doubled, it shows as the name has it.
  setWindowTitle(caption().replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
  if (gridView_)
    gridView_->documentNameChanged(id);
}

void CChildFrame::changed(const std::string& id, std::uint32_t flags, std::int32_t index) {
  if (gridView_)
    gridView_->documentChanged(id, flags, index);
}

void CChildFrame::detach() {
  if (!attached_)
    return;
  attached_ = false;
  shownDocument_->removeObserver(*this);
  if (shownDocument_->openFrame() == this)
    shownDocument_->setOpenFrame(nullptr);
}

void CChildFrame::destroyFrame() {
  detach();
  // The storage erases the entry right after; the window must be gone by then,
  // not on some later turn of the event loop.
  delete this;
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  // An edit still open is taken before the window lets go of its document.
  if (gridView_)
    gridView_->grid()->endEdit();
  detach();
  QMdiSubWindow::closeEvent(event);
}

void CChildFrame::saveGraph() {
  if (!graphPane_)
    return;
  GraphSaveDialog dialog(caption(), graphPane_->contentsRect().size(), this);
  if (Modal::run(dialog) != QDialog::Accepted)
    return;
  GraphPicture picture(*graphPane_, caption());
  if (!picture.write(dialog.path(), dialog.format(), dialog.pictureSize()))
    MessageBox::error(this, QStringLiteral("Ошибка!"), picture.errorString());
}

void CChildFrame::printGraph() {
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
