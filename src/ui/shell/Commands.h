#pragma once

#include "platform/DrawnIcons.h"

#include <QKeySequence>
#include <QString>

#include <optional>
#include <span>
#include <vector>

class KorvellApp;
class DocumentWindow;
class DocumentGrid;
class MainWindow;

// The program's commands, by the numbers they have always had: the window and
// its tests find a command's action by them.
enum CommandId : int {
  IdNewReceipt = 32773,
  IdNewMaterial = 32772,
  IdNewNorm = 32774,
  IdRenameDocument = 32784,
  IdDeleteDocument = 32775,
  IdOpenDocument = 32776,
  IdAppExit = 57665,
  IdViewToolbar = 59392,
  IdViewStatusBar = 59393,
  IdViewFolderPanel = 32771,
  IdAddMaterial = 32777,
  IdRemoveMaterial = 32779,
  IdOptimize = 32781,
  IdReport = 32782,
  IdPdfReport = 32783,
  IdWindowCascade = 57650,
  IdWindowTile = 57651,
  IdWindowArrange = 57649,
  IdAppAbout = 57664,
  IdNextPane = 57680,
  IdPrevPane = 57681,
  IdAnalysisPanel = 32820,
  IdImportMaterials = 32810,
  IdExportLibrary = 32811,
  IdExportSelected = 32812,
  IdUndo = 32900,
  IdRedo = 32901,
  IdFindDocument = 32902,
  IdSaveGraph = 32800,
  IdPrintGraph = 32801,
  IdWhatIf = 32950,
  IdReoptimize = 32951,
  IdCompareReceipts = 32952,
  IdTradeoff = 32953,
  IdPowerScale = 32954,
  IdStandardNorms = 32955,
  IdDatabase = 32956,
  IdSieveSeries = 32957,
};

// The menus of the menu bar; a command names the one it is an item of.
enum class CommandMenu { None, File, Edit, View, Windows, Help };
constexpr std::size_t CommandMenuCount = static_cast<std::size_t>(CommandMenu::Help) + 1;

struct MenuInfo {
  CommandMenu menu;
  const char* title; // UTF-8
};

// What a command may act on at the moment it is asked about, found afresh by
// the main window each time: the active window changes between two asks.
struct CommandTargets {
  KorvellApp* application;
  MainWindow* mainWindow;
  DocumentWindow* activeFrame; // none without a child window
  DocumentGrid* activeView;   // the active frame's grid view, or none
  // The libraries may only be read: every command that changes a document is off.
  bool librariesReadOnly = false;
};

// Who handles a command and when it may run, as one member function of the
// handling class and its rule; the class alone says which target that is:
// the application, the main window, or the active child window or its view
// when it is of that class (a receipt command is off over a material).
struct CommandHandler {
  // The target is there and its rule holds; a command without a rule is on
  // whenever its target is there.
  bool (*enabled)(const CommandTargets&);
  // Does nothing unless enabled, whoever calls it.
  void (*run)(const CommandTargets&);
  // Whether the item shows checked; none for a command without a check mark.
  bool (*checked)(const CommandTargets&);
  // The item's text of the moment ("Отменить: доля «Песок»"); none, or an
  // empty text, for the table's own.
  QString (*text)(const CommandTargets&) = nullptr;
};

// One command. The table's order is the order of the items within each menu
// and of the buttons on the toolbar; a separator goes before an item that
// starts a group, except at the very start.
struct CommandInfo {
  CommandId id;
  const char* menuText; // UTF-8; empty for commands without a menu item
  const char* prompt;   // shown in the status bar while highlighted
  const char* tooltip;
  // Given for each command, with no default, so a new entry cannot forget it.
  std::optional<DrawnIcon> icon;
  CommandHandler handler;
  QKeyCombination key = Qt::Key_unknown;
  // A second key for the same command, as Ctrl+Shift+Z beside Ctrl+Y.
  QKeyCombination alternateKey = Qt::Key_unknown;
  CommandMenu menu = CommandMenu::None;
  bool menuGroupStart = false;
  // Listed at the top of its menu, a group of its own, wherever the entry
  // stands in the table (whose order is the toolbar's too).
  bool menuFirst = false;
  // Listed at the bottom of its menu, a group of its own, as "Выход" ends "Файл".
  bool menuLast = false;
  // An item of the edit menu of every document's window; the others are a receipt's.
  bool inEveryWindow = false;
  bool onToolbar = false;
  bool toolbarGroupStart = false;
  // Writes to a document or a library (new, rename, delete, an edit, an
  // undo): off while the libraries may only be read.
  bool changesDocuments = false;
};

// Every command once, in the order described above.
std::span<const CommandInfo> commandTable();
// Whether the command may run now: its handler's rule, and no change to
// libraries that may only be read.
bool commandEnabled(const CommandInfo& info, const CommandTargets& targets);
// Throws std::logic_error for a number that is no command.
const CommandInfo& commandInfo(CommandId id);
// The menus in the menu bar's order.
std::span<const MenuInfo> menuTable();

// The items of a menu and toolbar 128 in their order; 0 stands for a separator.
// Without receiptItems only the items of every document's window are listed.
std::vector<int> menuLayout(CommandMenu menu, bool receiptItems = true);
std::span<const int> toolbarLayout();
