#include "shell/MainWindow.h"

#include "batch/AnalysisPanel.h"
#include "shell/KorvellApp.h"
#include "documents/DocumentWindow.h"
#include "documents/DocumentGrid.h"
#include "documents/ReceiptWindow.h"
#include "shell/DrawnIcons.h"
#include "library/FolderPanel.h"
#include "grid/Grid.h"
#include "library/LibraryTree.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoStack>

namespace {

constexpr int LayoutVersion = 1;
const QSize DefaultPanelSize(150, 200);

// Where the bar layout lives in the settings store.
const QString LayoutKey = QStringLiteral("view_state/-Summary/Layout");
const QString StatusBarKey = QStringLiteral("view_state/-Summary/StatusBarVisible");
const QString PanelGroup = QStringLiteral("view_state/-SCBar-123");

QSize readSize(QSettings& settings, const QString& prefix, QSize fallback = DefaultPanelSize) {
  const int cx = settings.value(prefix + QStringLiteral("CX"), 0).toInt();
  const int cy = settings.value(prefix + QStringLiteral("CY"), 0).toInt();
  return cx > 0 && cy > 0 ? QSize(cx, cy) : fallback;
}

void writeSize(QSettings& settings, const QString& prefix, QSize size) {
  settings.setValue(prefix + QStringLiteral("CX"), size.width());
  settings.setValue(prefix + QStringLiteral("CY"), size.height());
}

} // namespace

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

void MainWindow::createActions() {
  for (const CommandInfo& info : commandTable()) {
    auto* action = new QAction(QString::fromUtf8(info.menuText), this);
    action->setStatusTip(QString::fromUtf8(info.prompt));
    action->setToolTip(QString::fromUtf8(info.tooltip));
    if (info.icon)
      action->setIcon(drawnIcon(*info.icon));
    action->setIconVisibleInMenu(false);
    action->setCheckable(info.handler.checked != nullptr);
    if (info.key.key() != Qt::Key_unknown) {
      QList<QKeySequence> keys = {QKeySequence(info.key)};
      if (info.alternateKey.key() != Qt::Key_unknown)
        keys.append(QKeySequence(info.alternateKey));
      action->setShortcuts(keys);
    }
    const CommandId id = info.id;
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    actions_.insert(id, action);
    // Keys of commands without a menu item (F6, Shift+F6) work from anywhere in the window.
    addAction(action);
  }
}

void MainWindow::createMenus() {
  for (const MenuInfo& info : menuTable()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(info.title));
    menus_[static_cast<std::size_t>(info.menu)] = menu;
    fillMenu(menu, menuLayout(info.menu));
  }
  connect(windowsMenu(), &QMenu::aboutToShow, this, &MainWindow::rebuildWindowList);
}

void MainWindow::fillMenu(QMenu* menu, const std::vector<int>& layout) {
  // The actions are this window's: clearing drops only the menu's separators.
  menu->clear();
  for (int id : layout) {
    if (id == 0)
      menu->addSeparator();
    else
      menu->addAction(actions_.value(id));
  }
}

void MainWindow::createToolBar() {
  toolBar_ = new QToolBar(QStringLiteral("Панель инструментов"), this);
  toolBar_->setObjectName(QStringLiteral("ToolBar"));
  toolBar_->setIconSize(QSize(16, 16));
  for (int id : toolbarLayout()) {
    if (id == 0)
      toolBar_->addSeparator();
    else
      toolBar_->addAction(actions_.value(id));
  }
  addToolBar(Qt::TopToolBarArea, toolBar_);
}

QList<QMenu*> MainWindow::shownMenus() const {
  QList<QMenu*> shown;
  for (const MenuInfo& info : menuTable())
    if (QMenu* menu = this->menu(info.menu); menu->menuAction()->isVisible())
      shown.append(menu);
  return shown;
}

void MainWindow::showMenusFor(DocumentKind kind) {
  // A material's or a norm's window has an edit menu of its own items only.
  const bool receipt = kind == KindReceipt || kind == KindNone;
  if (receipt != editMenuOfReceipt_) {
    editMenuOfReceipt_ = receipt;
    fillMenu(editMenu(), menuLayout(CommandMenu::Edit, receipt));
  }
  editMenu()->menuAction()->setVisible(kind != KindNone);
  windowsMenu()->menuAction()->setVisible(kind != KindNone);
}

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
}

CommandTargets MainWindow::commandTargets() {
  DocumentWindow* frame = activeDocumentWindow();
  return {&application_, this, frame, frame ? frame->gridView() : nullptr};
}

void MainWindow::runCommand(CommandId id) {
  // Menus and toolbar buttons leave an open editor open: a command acts on
  // what was typed, and the edit must not land later over its result.
  finishEdits();
  commandInfo(id).handler.run(commandTargets());
  updateCommands();
}

void MainWindow::updateCommands() {
  const CommandTargets targets = commandTargets();
  for (const CommandInfo& info : commandTable()) {
    QAction* action = actions_.value(info.id);
    const bool enabled = info.handler.enabled(targets);
    action->setEnabled(enabled);
    // A style that highlights disabled menu items would show their prompts too.
    action->setStatusTip(enabled ? QString::fromUtf8(info.prompt) : QString());
    if (info.handler.checked)
      action->setChecked(info.handler.checked(targets));
    if (info.handler.text) {
      const QString text = info.handler.text(targets);
      action->setText(text.isEmpty() ? QString::fromUtf8(info.menuText) : text);
    }
  }
  showMenusFor(targets.activeFrame ? targets.activeFrame->kind() : KindNone);
  // Here, as every change of the active window and of its document ends here.
  analysis_->follow(qobject_cast<ReceiptWindow*>(targets.activeFrame));
}

void MainWindow::exitProgram() { close(); }

void MainWindow::toggleToolBar() { toolBar_->setVisible(toolBar_->isHidden()); }

void MainWindow::showDone(const QString& text) { statusBar()->showMessage(text); }

void MainWindow::toggleStatusBar() { statusBar()->setVisible(statusBar()->isHidden()); }

void MainWindow::toggleFolderPanel() { panel_->setVisible(panel_->isHidden()); }

bool MainWindow::toolBarShown() const { return !toolBar_->isHidden(); }

bool MainWindow::statusBarShown() const { return !statusBar()->isHidden(); }

bool MainWindow::folderPanelShown() const { return !panel_->isHidden(); }

void MainWindow::toggleAnalysisPanel() { analysis_->setVisible(analysis_->isHidden()); }

bool MainWindow::analysisPanelShown() const { return !analysis_->isHidden(); }

void MainWindow::cascadeWindows() { mdi_->cascadeSubWindows(); }

void MainWindow::tileWindows() { mdi_->tileSubWindows(); }

void MainWindow::activateNextWindow() { mdi_->activateNextSubWindow(); }

void MainWindow::activatePreviousWindow() { mdi_->activatePreviousSubWindow(); }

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

void MainWindow::notePanelSize() {
  if (panel_->isFloating())
    panelFloat_ = panel_->size();
  else if (const Qt::DockWidgetArea area = dockWidgetArea(panel_);
           area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
    panelHorz_ = panel_->size();
  else
    panelVert_ = panel_->size();
}

void MainWindow::restoreLayout() {
  // The main window's place is not kept: it gets most of the screen, and the
  // docks are sized within that.
  if (const QScreen* screen = QApplication::primaryScreen())
    resize(screen->availableSize() * 3 / 4);

  QSettings settings;
  settings.beginGroup(PanelGroup);
  panelHorz_ = readSize(settings, QStringLiteral("sizeHorz"));
  // The first start docks the panel along the side as wide as its tabs need.
  const QSize firstVert(std::max(DefaultPanelSize.width(), panel_->widthForWholeTabs()),
                        DefaultPanelSize.height());
  panelVert_ = readSize(settings, QStringLiteral("sizeVert"), firstVert);
  panelFloat_ = readSize(settings, QStringLiteral("sizeFloat"));
  settings.endGroup();

  // The panel's own size first; a saved layout then wins over it.
  resizeDocks({panel_}, {panelVert_.width()}, Qt::Horizontal);
  const QByteArray layout = settings.value(LayoutKey).toByteArray();
  if (!layout.isEmpty())
    restoreState(layout, LayoutVersion);
  if (panel_->isFloating())
    panel_->resize(panelFloat_);
  statusBar()->setVisible(settings.value(StatusBarKey, true).toBool());
}

void MainWindow::saveLayout() {
  notePanelSize();
  QSettings settings;
  settings.beginGroup(PanelGroup);
  writeSize(settings, QStringLiteral("sizeHorz"), panelHorz_);
  writeSize(settings, QStringLiteral("sizeVert"), panelVert_);
  writeSize(settings, QStringLiteral("sizeFloat"), panelFloat_);
  settings.endGroup();
  settings.setValue(LayoutKey, saveState(LayoutVersion));
  settings.setValue(StatusBarKey, !statusBar()->isHidden());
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

void MainWindow::showTreeMenu(DocumentKind kind, const QPoint& global) {
  std::vector<CommandId> ids;
  if (kind == KindMaterial)
    ids = {IdWhatIf};
  else if (kind == KindReceipt)
    ids = {IdReoptimize, IdCompareReceipts};
  if (ids.empty())
    return;
  updateCommands();
  QMenu menu(this);
  for (CommandId id : ids)
    menu.addAction(action(id));
  menu.exec(global);
}
