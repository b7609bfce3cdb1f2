// The main window's document windows: adding, activating, arranging them and the "Окна" list.
#include "shell/MainWindow.h"

#include "batch/AnalysisPanel.h"
#include "batch/TradeoffWindow.h"
#include "shell/KorvellApp.h"
#include "documents/DocumentWindow.h"
#include "documents/DocumentGrid.h"
#include "graph/GraphView.h"
#include "documents/ReceiptWindow.h"
#include "platform/DrawnIcons.h"
#include "library/FolderPanel.h"
#include "grid/Grid.h"
#include "library/LibraryTree.h"

#include <QMenu>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QScreen>

DocumentWindow* MainWindow::activeDocumentWindow() const {
  return qobject_cast<DocumentWindow*>(mdi_->currentSubWindow());
}

QList<DocumentWindow*> MainWindow::documentWindows() const {
  QList<DocumentWindow*> frames;
  for (QMdiSubWindow* window : mdi_->subWindowList(QMdiArea::CreationOrder))
    // A frame being destroyed no longer casts: it is not counted.
    if (auto* frame = qobject_cast<DocumentWindow*>(window))
      frames.append(frame);
  return frames;
}

void MainWindow::addDocumentWindow(DocumentWindow* frame) {
  // Sized first: the area finds the new window its place by the size it has
  // when added, and a small area gets no window larger than itself.
  const QSize area = mdi_->viewport()->size();
  frame->resize(QSize(std::max(480, area.width() * 3 / 4), std::max(340, area.height() * 3 / 4))
                    .boundedTo(area));
  mdi_->addSubWindow(frame);
  connect(
      frame, &QObject::destroyed, this,
      [this] {
        updateCommands();
        recoverFocus();
      },
      Qt::QueuedConnection);
  connect(frame, &QWidget::windowTitleChanged, this, [this] { updateCommands(); });
  if (DocumentGrid* view = frame->gridView())
    connect(view, &DocumentGrid::commandStateChanged, this, &MainWindow::updateCommands);
  // The graph's context menu switches its scale too: the View menu's check mark follows.
  if (GraphView* graph = frame->graphPane())
    connect(graph, &GraphView::powerScaleChosen, this, &MainWindow::updateCommands);
  frame->show();
  activateDocumentWindow(frame);
}

void MainWindow::recoverFocus() {
  // The focus leaves with a closed window; it comes back to the active child
  // window, or else to the panel, so the keyboard keeps working.
  if (!isActiveWindow() || QApplication::focusWidget())
    return;
  if (DocumentWindow* frame = activeDocumentWindow())
    frame->widget()->setFocus(Qt::OtherFocusReason);
  else if (panel_->isVisible() && panel_->currentTree())
    panel_->currentTree()->setFocus(Qt::OtherFocusReason);
}

void MainWindow::activateDocumentWindow(DocumentWindow* frame) {
  if (!frame)
    return;
  mdi_->setActiveSubWindow(frame);
  frame->widget()->setFocus(Qt::OtherFocusReason);
  updateCommands();
}

void MainWindow::destroyDocumentWindows() {
  for (DocumentWindow* frame : documentWindows())
    delete frame;
}

void MainWindow::finishEdits() {
  for (DocumentKind kind : {KindReceipt, KindMaterial, KindNorm})
    panel_->tree(kind)->endLabelEdit();
  for (DocumentWindow* frame : documentWindows())
    if (DocumentGrid* view = frame->gridView())
      view->grid()->endEdit();
  // A target typed into a receipt's price window, not yet entered.
  for (DocumentWindow* frame : documentWindows())
    if (auto* window = frame->findChild<TradeoffWindow*>(QString(), Qt::FindDirectChildrenOnly))
      window->finishEdit();
}

void MainWindow::cascadeWindows() { mdi_->cascadeSubWindows(); }

void MainWindow::tileWindows() { mdi_->tileSubWindows(); }

void MainWindow::activateNextWindow() { mdi_->activateNextSubWindow(); }

void MainWindow::activatePreviousWindow() { mdi_->activatePreviousSubWindow(); }

void MainWindow::rebuildWindowList() {
  qDeleteAll(windowListActions_);
  windowListActions_.clear();
  const QList<DocumentWindow*> frames = documentWindows();
  if (frames.isEmpty())
    return;
  windowListActions_.append(windowsMenu()->addSeparator());
  DocumentWindow* active = activeDocumentWindow();
  // A name of any length leaves the menu a third of the screen wide at most.
  const QScreen* screen = this->screen();
  const int widest = (screen ? screen->availableGeometry().width() : 1024) / 3;
  const QFontMetrics metrics(windowsMenu()->font());
  int number = 0;
  for (DocumentWindow* frame : frames) {
    ++number;
    QString title = metrics.elidedText(frame->caption(), Qt::ElideRight, widest);
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* entry = windowsMenu()->addAction(
        number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
    entry->setCheckable(true);
    entry->setChecked(frame == active);
    connect(entry, &QAction::triggered, this, [this, frame] {
      if (documentWindows().contains(frame))
        activateDocumentWindow(frame);
    });
    windowListActions_.append(entry);
  }
}

void MainWindow::arrangeIcons() {
  const QSize area = mdi_->viewport()->size();
  int x = 0;
  int y = area.height();
  int rowHeight = 0;
  for (DocumentWindow* frame : documentWindows()) {
    if (!frame->isMinimized())
      continue;
    const QSize size = frame->size();
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      y -= rowHeight;
      rowHeight = 0;
    }
    rowHeight = std::max(rowHeight, size.height());
    frame->move(x, y - size.height());
    x += size.width();
  }
}
