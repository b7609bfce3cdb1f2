#include "CMainFrame.h"

#include "Application.h"
#include "CChildFrame.h"
#include "CChildView.h"
#include "DrawnIcons.h"
#include "FolderPanel.h"
#include "GridCtrl.h"
#include "StorageTreeView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

namespace {

constexpr int LayoutVersion = 1;
const QSize DefaultPanelSize(150, 200);

// Where the bar layout lives in the settings store.
const QString LayoutKey = QStringLiteral("view_state/-Summary/Layout");
const QString StatusBarKey = QStringLiteral("view_state/-Summary/StatusBarVisible");
const QString PanelGroup = QStringLiteral("view_state/-SCBar-123");

QIcon commandIcon(int id) {
  switch (id) {
  case IdNewReceipt:
    return drawnIcon(DrawnIcon::NewReceipt);
  case IdNewMaterial:
    return drawnIcon(DrawnIcon::NewMaterial);
  case IdNewNorm:
    return drawnIcon(DrawnIcon::NewNorm);
  case IdDeleteDocument:
    return drawnIcon(DrawnIcon::Delete);
  case IdAddMaterial:
    return drawnIcon(DrawnIcon::AddMaterial);
  case IdRemoveMaterial:
    return drawnIcon(DrawnIcon::RemoveMaterial);
  case IdOptimize:
    return drawnIcon(DrawnIcon::Optimize);
  case IdReport:
    return drawnIcon(DrawnIcon::Report);
  case IdAppAbout:
    return drawnIcon(DrawnIcon::About);
  default:
    return {};
  }
}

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

CMainFrame::CMainFrame(Application& application)
    : application_(application), interaction_(this), mdi_(new QMdiArea(this)) {
  setWindowTitle(QStringLiteral("Корвелл"));
  setWindowIcon(drawnIcon(DrawnIcon::Application));
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  setCentralWidget(mdi_);
  mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);

  createActions();

  // Status bar first, as the prompts of everything after it land there.
  idleLabel_ = new QLabel(QStringLiteral("Готов"));
  statusBar()->addWidget(idleLabel_, 1);
  statusBar()->setSizeGripEnabled(true);

  createToolBar();

  panel_ = new FolderPanel(this);
  addDockWidget(Qt::LeftDockWidgetArea, panel_);

  createMenus();
  restoreLayout();

  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { updateCommands(); });
  connect(panel_, &QDockWidget::visibilityChanged, this, [this] { updateCommands(); });
  connect(toolBar_, &QToolBar::visibilityChanged, this, [this] { updateCommands(); });
  updateCommands();
}

CMainFrame::~CMainFrame() {
  destroyChildFrames();
  // The bars still report their hiding while the base class takes the window
  // down, after this object's members are gone.
  for (QObject* sender : {static_cast<QObject*>(panel_), static_cast<QObject*>(toolBar_),
                          static_cast<QObject*>(mdi_)})
    disconnect(sender, nullptr, this, nullptr);
}

void CMainFrame::createActions() {
  for (const CommandInfo& info : commandTable()) {
    auto* action = new QAction(QString::fromUtf8(info.menuText), this);
    action->setStatusTip(QString::fromUtf8(info.prompt));
    action->setToolTip(QString::fromUtf8(info.tooltip));
    action->setIcon(commandIcon(info.id));
    action->setIconVisibleInMenu(false);
    if (info.key.key() != Qt::Key_unknown)
      action->setShortcut(QKeySequence(info.key));
    const int id = info.id;
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    actions_.insert(id, action);
    // Keys of commands without a menu item (F6, Shift+F6) work from anywhere in the window.
    addAction(action);
  }
  for (CommandId id : {IdViewToolbar, IdViewStatusBar, IdViewFolderPanel})
    actions_.value(id)->setCheckable(true);
}

void CMainFrame::createMenus() {
  const auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
    for (int id : ids) {
      if (id == 0)
        menu->addSeparator();
      else
        menu->addAction(actions_.value(id));
    }
  };
  QMenuBar* bar = menuBar();
  fileMenu_ = bar->addMenu(QStringLiteral("&Файл"));
  add(fileMenu_, {IdNewReceipt, IdNewMaterial, IdNewNorm, 0, IdRenameDocument, IdDeleteDocument, 0,
                  IdAppExit});
  editMenu_ = bar->addMenu(QStringLiteral("П&равка"));
  add(editMenu_, {IdAddMaterial, IdRemoveMaterial, 0, IdOptimize, IdReport});
  viewMenu_ = bar->addMenu(QStringLiteral("&Вид"));
  add(viewMenu_, {IdViewToolbar, IdViewStatusBar, IdViewFolderPanel});
  windowsMenu_ = bar->addMenu(QStringLiteral("&Окна"));
  add(windowsMenu_, {IdWindowCascade, IdWindowTile, IdWindowArrange});
  connect(windowsMenu_, &QMenu::aboutToShow, this, &CMainFrame::rebuildWindowList);
  helpMenu_ = bar->addMenu(QStringLiteral("&Помощь"));
  add(helpMenu_, {IdAppAbout});
}

void CMainFrame::createToolBar() {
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

QList<QMenu*> CMainFrame::shownMenus() const {
  QList<QMenu*> shown;
  for (QMenu* menu : {fileMenu_, editMenu_, viewMenu_, windowsMenu_, helpMenu_})
    if (menu->menuAction()->isVisible())
      shown.append(menu);
  return shown;
}

void CMainFrame::showMenusFor(DocumentKind kind) {
  editMenu_->menuAction()->setVisible(kind == KindReceipt);
  windowsMenu_->menuAction()->setVisible(kind != KindNone);
}

CChildFrame* CMainFrame::activeChildFrame() const {
  return qobject_cast<CChildFrame*>(mdi_->currentSubWindow());
}

QList<CChildFrame*> CMainFrame::childFrames() const {
  QList<CChildFrame*> frames;
  for (QMdiSubWindow* window : mdi_->subWindowList(QMdiArea::CreationOrder))
    // A frame being destroyed no longer casts: it is not counted.
    if (auto* frame = qobject_cast<CChildFrame*>(window))
      frames.append(frame);
  return frames;
}

void CMainFrame::addChildFrame(CChildFrame* frame) {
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
  if (CChildView* view = frame->gridView())
    connect(view, &CChildView::commandStateChanged, this, &CMainFrame::updateCommands);
  frame->show();
  activateChildFrame(frame);
}

void CMainFrame::recoverFocus() {
  // The focus leaves with a closed window; it comes back to the active child
  // window, or else to the panel, so the keyboard keeps working.
  if (!isActiveWindow() || QApplication::focusWidget())
    return;
  if (CChildFrame* frame = activeChildFrame())
    frame->widget()->setFocus(Qt::OtherFocusReason);
  else if (panel_->isVisible() && panel_->currentTree())
    panel_->currentTree()->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::activateChildFrame(CChildFrame* frame) {
  if (!frame)
    return;
  mdi_->setActiveSubWindow(frame);
  frame->widget()->setFocus(Qt::OtherFocusReason);
  updateCommands();
}

void CMainFrame::destroyChildFrames() {
  for (CChildFrame* frame : childFrames())
    delete frame;
}

void CMainFrame::finishEdits() {
  for (DocumentKind kind : {KindReceipt, KindMaterial, KindNorm})
    panel_->tree(kind)->endLabelEdit();
  for (CChildFrame* frame : childFrames())
    if (CChildView* view = frame->gridView())
      view->grid()->endEdit();
}

void CMainFrame::runCommand(int id) {
  // Menus and toolbar buttons leave an open editor open: a command acts on
  // what was typed, and the edit must not land later over its result.
  finishEdits();
  CChildFrame* frame = activeChildFrame();
  if (CChildView* view = frame ? frame->gridView() : nullptr; view && view->handlesCommand(id)) {
    if (view->commandEnabled(id))
      view->runCommand(id);
    return;
  }
  switch (id) {
  case IdAppExit:
    close();
    return;
  case IdViewToolbar:
    toolBar_->setVisible(toolBar_->isHidden());
    break;
  case IdViewStatusBar:
    statusBar()->setVisible(statusBar()->isHidden());
    break;
  case IdViewFolderPanel:
    panel_->setVisible(panel_->isHidden());
    break;
  case IdWindowCascade:
    mdi_->cascadeSubWindows();
    break;
  case IdWindowTile:
    mdi_->tileSubWindows();
    break;
  case IdWindowArrange:
    arrangeIcons();
    break;
  case IdNextPane:
    mdi_->activateNextSubWindow();
    break;
  case IdPrevPane:
    mdi_->activatePreviousSubWindow();
    break;
  default:
    if (Application::handlesCommand(id) && application_.commandEnabled(id))
      application_.runCommand(id);
    return;
  }
  updateCommands();
}

void CMainFrame::updateCommands() {
  CChildFrame* frame = activeChildFrame();
  CChildView* view = frame ? frame->gridView() : nullptr;
  const bool anyChild = !childFrames().isEmpty();
  for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
    const int id = it.key();
    bool enabled = false;
    if (view && view->handlesCommand(id)) {
      enabled = view->commandEnabled(id);
    } else {
      switch (id) {
      case IdAppExit:
      case IdViewToolbar:
      case IdViewStatusBar:
      case IdViewFolderPanel:
        enabled = true;
        break;
      case IdWindowCascade:
      case IdWindowTile:
      case IdWindowArrange:
      case IdNextPane:
      case IdPrevPane:
        enabled = anyChild;
        break;
      default:
        // Commands of a kind's view are off while no such view is active.
        enabled = Application::handlesCommand(id) && application_.commandEnabled(id);
        break;
      }
    }
    it.value()->setEnabled(enabled);
    // A style that highlights disabled menu items would show their prompts too.
    it.value()->setStatusTip(
        enabled ? QString::fromUtf8(commandInfo(static_cast<CommandId>(id)).prompt) : QString());
  }
  actions_.value(IdViewToolbar)->setChecked(!toolBar_->isHidden());
  actions_.value(IdViewStatusBar)->setChecked(!statusBar()->isHidden());
  actions_.value(IdViewFolderPanel)->setChecked(!panel_->isHidden());
  showMenusFor(frame ? frame->kind() : KindNone);
}

void CMainFrame::rebuildWindowList() {
  qDeleteAll(windowListActions_);
  windowListActions_.clear();
  const QList<CChildFrame*> frames = childFrames();
  if (frames.isEmpty())
    return;
  windowListActions_.append(windowsMenu_->addSeparator());
  CChildFrame* active = activeChildFrame();
  // A name of any length leaves the menu a third of the screen wide at most.
  const QScreen* screen = this->screen();
  const int widest = (screen ? screen->availableGeometry().width() : 1024) / 3;
  const QFontMetrics metrics(windowsMenu_->font());
  int number = 0;
  for (CChildFrame* frame : frames) {
    ++number;
    QString title = metrics.elidedText(frame->caption(), Qt::ElideRight, widest);
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* entry = windowsMenu_->addAction(
        number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
    entry->setCheckable(true);
    entry->setChecked(frame == active);
    connect(entry, &QAction::triggered, this, [this, frame] {
      if (childFrames().contains(frame))
        activateChildFrame(frame);
    });
    windowListActions_.append(entry);
  }
}

void CMainFrame::arrangeIcons() {
  const QSize area = mdi_->viewport()->size();
  int x = 0;
  int y = area.height();
  int rowHeight = 0;
  for (CChildFrame* frame : childFrames()) {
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

void CMainFrame::notePanelSize() {
  if (panel_->isFloating())
    panelFloat_ = panel_->size();
  else if (const Qt::DockWidgetArea area = dockWidgetArea(panel_);
           area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
    panelHorz_ = panel_->size();
  else
    panelVert_ = panel_->size();
}

void CMainFrame::restoreLayout() {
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

void CMainFrame::saveLayout() {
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

void CMainFrame::closeEvent(QCloseEvent* event) {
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
    destroyChildFrames();
    emit closing();
  }
  QMainWindow::closeEvent(event);
}
