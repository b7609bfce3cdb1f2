#pragma once

#include "shell/Commands.h"
#include "platform/DocumentKind.h"
#include "platform/QtInteraction.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSize>

#include <array>

class AnalysisPanel;
class KorvellApp;
class LoadProgress;
class DocumentWindow;
class FolderPanel;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

// The main window "Корвелл": menus that follow the kind of the active child
// window, toolbar, status bar, the docked folder panel and the child windows.
// Its menus, toolbar and actions come from the command table; a command runs
// on the target its table entry names, found among this window's targets.
//
// Its command bars, window list and kept layout are each in a file of their
// own (MainWindowCommandBars.cpp, MainWindowWindowList.cpp, MainWindowLayout.cpp).
class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit MainWindow(KorvellApp& application);
  ~MainWindow() override;

  FolderPanel* folderPanel() const { return panel_; }
  QMdiArea* mdiArea() const { return mdi_; }
  QToolBar* toolBar() const { return toolBar_; }
  // The idle text "Готов"; hidden while a prompt is shown.
  QLabel* idleLabel() const { return idleLabel_; }
  QAction* action(CommandId id) const { return actions_.value(id); }
  QMenu* menu(CommandMenu which) const { return menus_[static_cast<std::size_t>(which)]; }
  QMenu* fileMenu() const { return menu(CommandMenu::File); }
  QMenu* editMenu() const { return menu(CommandMenu::Edit); }
  QMenu* viewMenu() const { return menu(CommandMenu::View); }
  QMenu* windowsMenu() const { return menu(CommandMenu::Windows); }
  QMenu* helpMenu() const { return menu(CommandMenu::Help); }
  // The popups the menu bar shows now, in order.
  QList<QMenu*> shownMenus() const;
  Interaction& interaction() { return interaction_; }

  DocumentWindow* activeDocumentWindow() const;
  QList<DocumentWindow*> documentWindows() const;
  // Shows a new frame in the client area and makes it the active one.
  void addDocumentWindow(DocumentWindow* frame);
  void activateDocumentWindow(DocumentWindow* frame);
  // Destroys every child window at once, each detaching from its document.
  void destroyDocumentWindows();

  // Runs the command on its target when it is enabled there, then re-reads the enabling.
  void runCommand(CommandId id);
  // Takes every cell and tree label still being typed into as entered.
  void finishEdits();
  // Re-reads every command's enabling and check mark and the menus to show.
  void updateCommands();
  // One line in the status bar of what a command has done, until the next prompt.
  void showDone(const QString& text);
  // While the libraries load: the busy arrow over the window, which still
  // answers, and after a moment the progress line in the status bar.
  void beginLoadProgress();
  void endLoadProgress();
  LoadProgress* loadProgress() const { return loadProgress_; }

  // The commands this window handles, reached through the command table.
  void exitProgram();
  void toggleToolBar();
  void toggleStatusBar();
  void toggleFolderPanel();
  bool toolBarShown() const;
  bool statusBarShown() const;
  bool folderPanelShown() const;
  void toggleAnalysisPanel();
  bool analysisPanelShown() const;
  AnalysisPanel* analysisPanel() const { return analysis_; }
  bool hasDocumentWindows() const { return !documentWindows().isEmpty(); }
  void cascadeWindows();
  void tileWindows();
  // Lines the minimised child windows up along the bottom of the client area.
  void arrangeIcons();
  void activateNextWindow();
  void activatePreviousWindow();
  // Undo and Redo act on the program's one history, wherever the keyboard
  // is: the step done last, in any window, the panel or a dialog, goes first.
  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;
  QString undoText() const;
  QString redoText() const;
  // Whether the shown folder panel had the keyboard last, rather than a document window.
  bool folderPanelWorkedIn() const;
  // Ctrl+F: the filter of the panel's tree that is shown.
  void findDocument();

  // The folder panel's sizes docked across (top, bottom), docked along (left,
  // right) and floating.
  QSize panelSizeHorz() const { return panelHorz_; }
  QSize panelSizeVert() const { return panelVert_; }
  QSize panelSizeFloat() const { return panelFloat_; }

  // The folder panel's context menu of a tree: the batch commands of its kind.
  void showTreeMenu(DocumentKind kind, const QPoint& global);

signals:
  // The window is closing and its child windows are gone: time to save.
  void closing();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // What the commands act on now: the application, this window, and the
  // active child window and its view.
  CommandTargets commandTargets();
  void createActions();
  void createMenus();
  void createToolBar();
  void rebuildWindowList();
  void restoreLayout();
  void saveLayout();
  void notePanelSize();
  void recoverFocus();
  void showMenusFor(DocumentKind kind);
  void fillMenu(QMenu* menu, const std::vector<int>& layout);

  KorvellApp& application_;
  QtInteraction interaction_;
  QMdiArea* mdi_;
  QToolBar* toolBar_ = nullptr;
  QLabel* idleLabel_ = nullptr;
  LoadProgress* loadProgress_ = nullptr;
  FolderPanel* panel_ = nullptr;
  AnalysisPanel* analysis_ = nullptr;
  QHash<int, QAction*> actions_;
  std::array<QMenu*, CommandMenuCount> menus_{};
  QList<QAction*> windowListActions_;
  QSize panelHorz_;
  QSize panelVert_;
  QSize panelFloat_;
  bool closed_ = false;
  // Whether the folder panel had the keyboard last, rather than a document window.
  bool panelWorkedIn_ = false;
  // Whether the folder panel had the keyboard last, rather than a document window.
  // Whether the edit menu holds the receipt's items or only those of every window.
  bool editMenuOfReceipt_ = true;
};
