// The main window's menus, toolbar and actions, made from the command table, and their enabling.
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

#include <QMenuBar>
#include <QAction>
#include <QMenu>
#include <QToolBar>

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

CommandTargets MainWindow::commandTargets() {
  DocumentWindow* frame = activeDocumentWindow();
  return {&application_, this, frame, frame ? frame->gridView() : nullptr,
          application_.librariesReadOnly()};
}

void MainWindow::runCommand(CommandId id) {
  // Menus and toolbar buttons leave an open editor open: a command acts on
  // what was typed, and the edit must not land later over its result.
  finishEdits();
  const CommandInfo& info = commandInfo(id);
  const CommandTargets targets = commandTargets();
  if (commandEnabled(info, targets))
    info.handler.run(targets);
  updateCommands();
}

void MainWindow::updateCommands() {
  const CommandTargets targets = commandTargets();
  for (const CommandInfo& info : commandTable()) {
    QAction* action = actions_.value(info.id);
    const bool enabled = commandEnabled(info, targets);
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
