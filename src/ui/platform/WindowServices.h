#pragma once

#include <QString>

#include <functional>

class Interaction;
class Libraries;
class QUndoStack;

// What a view or dialog works with, handed to it by the shell, which alone
// knows the program object: the one history behind Undo and Redo, the busy
// cursor and boxes of the main window, the libraries, the program's folder
// and the status bar's line of what a command has done. A window made on its
// own (in a test, say) gets none of them: its steps are done and dropped, it
// speaks with boxes of its own and says nothing in a status bar.
struct WindowServices {
  QUndoStack* history = nullptr;
  Interaction* interaction = nullptr;
  const Libraries* libraries = nullptr;
  // With a trailing separator; empty until the libraries are loaded.
  QString programFolder;
  // The libraries may only be read (a database role without the right to
  // write): no view edits its document.
  bool readOnly = false;
  // One line in the main window's status bar ("Импортировано материалов: 3").
  std::function<void(const QString&)> showDone;

  void done(const QString& text) const {
    if (showDone)
      showDone(text);
  }
  // The services of a window made without a program.
  static const WindowServices& none();
};
