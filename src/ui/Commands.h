#pragma once

#include <QKeySequence>
#include <QString>

#include <span>

// The program's commands. Menus, the toolbar and the views address them by
// these numbers, so a view can claim a command without knowing the menus.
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
  IdWindowCascade = 57650,
  IdWindowTile = 57651,
  IdWindowArrange = 57649,
  IdAppAbout = 57664,
  IdNextPane = 57680,
  IdPrevPane = 57681,
};

struct CommandInfo {
  CommandId id;
  const char* menuText; // UTF-8; empty for commands without a menu item
  const char* prompt;   // shown in the status bar while highlighted
  const char* tooltip;
  QKeyCombination key; // Qt::Key_unknown when none
};

std::span<const CommandInfo> commandTable();
const CommandInfo& commandInfo(CommandId id);

// Toolbar 128 in its order; 0 stands for a separator.
std::span<const int> toolbarLayout();
