#include "shell/MainWindow.h"

#include "batch/AnalysisPanel.h"
#include "shell/KorvellApp.h"
#include "documents/DocumentWindow.h"
#include "documents/DocumentGrid.h"
#include "documents/ReceiptWindow.h"
#include "platform/DrawnIcons.h"
#include "library/FolderPanel.h"
#include "grid/Grid.h"
#include "library/LibraryTree.h"
#include "shell/LoadProgress.h"

#include <QStatusBar>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QToolBar>
#include <QUndoStack>


MainWindow::MainWindow(KorvellApp& application)
    : application_(application), interaction_(this), mdi_(new QMdiArea(this)) {
  setWindowTitle(QStringLiteral("Корвелл"));
  setWindowIcon(drawnIcon(DrawnIcon::Application));
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  setCentralWidget(mdi_);
  mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  // A window is never smaller than its graph can be read in; whatever of it
  // an area too small cannot show is scrolled to.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  createActions();

  // Status bar first, as the prompts of everything after it land there.
  idleLabel_ = new QLabel(QStringLiteral("Готов"));
  statusBar()->addWidget(idleLabel_, 1);
  loadProgress_ = new LoadProgress([this] { return application_.documentsLoaded(); });
  statusBar()->addPermanentWidget(loadProgress_);
  statusBar()->setSizeGripEnabled(true);

  createToolBar();

  panel_ = new FolderPanel(application_.history(), this);
  addDockWidget(Qt::LeftDockWidgetArea, panel_);
  // Hidden until asked for; a saved layout may show it again.
  analysis_ = new AnalysisPanel(this);
  addDockWidget(Qt::BottomDockWidgetArea, analysis_);
  analysis_->hide();

  createMenus();
  restoreLayout();

  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { updateCommands(); });
  connect(panel_, &QDockWidget::visibilityChanged, this, [this] { updateCommands(); });
  connect(panel_, &FolderPanel::contextMenuRequested, this, &MainWindow::showTreeMenu);
  connect(toolBar_, &QToolBar::visibilityChanged, this, [this] { updateCommands(); });
  connect(analysis_, &QDockWidget::visibilityChanged, this, [this] { updateCommands(); });
  connect(application_.history(), &QUndoStack::indexChanged, this, &MainWindow::updateCommands);
  // The document commands act on what was worked in last: the tree or a window.
  // A menu or the menu bar taking the keyboard leaves that as it was.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    const bool inPanel = now && panel_->isAncestorOf(now);
    if (now && (inPanel || mdi_->isAncestorOf(now)) && inPanel != panelWorkedIn_) {
      panelWorkedIn_ = inPanel;
      updateCommands();
    }
  });
  updateCommands();
}

MainWindow::~MainWindow() {
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  destroyDocumentWindows();
  // The bars still report their hiding while the base class takes the window
  // down, after this object's members are gone.
  for (QObject* sender : {static_cast<QObject*>(panel_), static_cast<QObject*>(toolBar_),
                          static_cast<QObject*>(mdi_), static_cast<QObject*>(analysis_)})
    disconnect(sender, nullptr, this, nullptr);
}

void MainWindow::exitProgram() { close(); }

void MainWindow::toggleToolBar() { toolBar_->setVisible(toolBar_->isHidden()); }

void MainWindow::showDone(const QString& text) { statusBar()->showMessage(text); }

void MainWindow::beginLoadProgress() {
  setCursor(Qt::BusyCursor);
  loadProgress_->begin();
}

void MainWindow::endLoadProgress() {
  loadProgress_->end();
  unsetCursor();
}

void MainWindow::toggleStatusBar() { statusBar()->setVisible(statusBar()->isHidden()); }

void MainWindow::toggleFolderPanel() { panel_->setVisible(panel_->isHidden()); }

bool MainWindow::toolBarShown() const { return !toolBar_->isHidden(); }

bool MainWindow::statusBarShown() const { return !statusBar()->isHidden(); }

bool MainWindow::folderPanelShown() const { return !panel_->isHidden(); }

void MainWindow::toggleAnalysisPanel() { analysis_->setVisible(analysis_->isHidden()); }

bool MainWindow::analysisPanelShown() const { return !analysis_->isHidden(); }

void MainWindow::undo() { application_.history()->undo(); }

void MainWindow::redo() { application_.history()->redo(); }

bool MainWindow::folderPanelWorkedIn() const { return panelWorkedIn_ && !panel_->isHidden(); }

bool MainWindow::canUndo() const { return application_.history()->canUndo(); }

bool MainWindow::canRedo() const { return application_.history()->canRedo(); }

namespace {

// "Отменить: доля «Песок»", the verb with the item's letter from the command
// table; a name's own ampersands are no mnemonics.
QString stepText(CommandId command, const QString& step) {
  if (step.isEmpty())
    return {};
  return QStringLiteral("%1: %2").arg(
      QString::fromUtf8(commandInfo(command).menuText),
      QString(step).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

} // namespace

QString MainWindow::undoText() const {
  const QUndoStack* history = application_.history();
  return history->canUndo() ? stepText(IdUndo, history->undoText()) : QString();
}

QString MainWindow::redoText() const {
  const QUndoStack* history = application_.history();
  return history->canRedo() ? stepText(IdRedo, history->redoText()) : QString();
}

void MainWindow::findDocument() {
  panel_->show();
  panel_->focusFilter();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    // The exit must not drop what the user saw on the screen.
    finishEdits();
    // Saved while every window is still open, so a user who stays finds all as it was.
    if (!application_.saveLibraries()) {
      event->ignore();
      return;
    }
    closed_ = true;
    saveLayout();
    destroyDocumentWindows();
    emit closing();
  }
  QMainWindow::closeEvent(event);
}

