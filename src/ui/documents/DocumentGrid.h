#pragma once

#include "DocRef.h"
#include "DocumentObserver.h"

#include <QColor>
#include <QFont>
#include <QFrame>

#include <cstdint>
#include <string>

class DocumentWindow;
class Grid;
struct WindowServices;

// Base of the document views in the upper pane of a child window: one grid
// that fills the view. The view observes its document itself: a kind lays
// the document out in fillGrid, rewrites the cells an announcement names in
// documentChanged, once, and writes finished edits back in cellEdited through
// the document's setters, as one step its window records; it never re-reads
// the document after laying it out.
//
// A kind overrides fillGrid and documentChanged and calls the base versions
// at the end of its own: the base fillGrid sizes rows and columns to their texts.
//
// cellEdited is called only for an edit that left the cell's text other than
// it was when the edit began, so an edit given up or undone by hand calls no
// setter. A kind makes every data cell it does not read ReadOnly.
class DocumentGrid : public QFrame, public DocumentObserver {
  Q_OBJECT

public:
  enum class GridNotification { BeforeEdit, AfterEdit, DoubleClick, FocusCellChanged };

  // services: the history, interaction, libraries and status line the view works with.
  DocumentGrid(DocumentWindow* ownerWindow, const WindowServices& services);
  ~DocumentGrid() override;

  DocumentWindow* ownerWindow() const { return ownerWindow_; }
  const WindowServices& services() const { return services_; }
  // The shown document, through the frame; the view holds no handle of its own.
  const DocRef& document() const;
  Grid* grid() const { return grid_; }
  // The height this view, made width wide, needs to show all of its grid's rows.
  int heightForAllRows(int width) const;

  // The document's announcements, taken as the view protocol's calls below.
  void nameChanged(const std::string& id) override { documentNameChanged(id); }
  void changed(const std::string& id, std::uint32_t flags, std::int32_t index) override {
    documentChanged(id, flags, index);
  }

  // The view protocol.
  virtual void fillGrid();
  virtual void documentNameChanged(const std::string& id);
  virtual void documentChanged(const std::string& id, std::uint32_t flags, std::int32_t index);
  virtual void onGridNotify(GridNotification notification, int row, int col);
  virtual void cellActivated(int row, int col);
  virtual void cellEdited(int row, int col);
  virtual void focusCellChanged(int row, int col);

  // What the menu calls a finished edit of the cell, said before it is made
  // ("доля «Песок»"): the step's name in the window's history.
  virtual QString editName(int row, int col) const;
  // A step of the window's history set the document back or forth; a kind
  // rewrites what its document keeps without announcing it.
  virtual void stateRestored();

  // Pastes cells of a spreadsheet's text (tabs or semicolons between cells,
  // line feeds between rows) into the editable cells from the focus cell on,
  // as one step; with any value the cell cannot take, or a value past the
  // grid's last row or column, nothing is pasted and one message says why.
  void paste(const QString& text);

  // One cell's text, redrawing that cell only; the cell keeps its font and flags.
  void setCellText(int row, int col, const QString& text);
  // For cellEdited: the cell being edited shows text unless the document's
  // announcement of the edit has rewritten it already, so it is written once.
  // A setter that keeps the old value announces nothing, and the cell would
  // go on showing what was typed.
  void showUnlessAnnounced(int row, int col, const QString& text);

  // The status-bar font, bold (weight 800) or normal (400).
  static QFont cellFont(bool bold);

  // Background tints, by what they mark.
  static const QColor RedTint;  // material price, receipt norm name, norm MAX row
  static const QColor BlueTint; // material densities, activity, powder flag; receipt MIN/MAX share
  static const QColor YellowTint;  // material residues; receipt bitumen, skip volume, form factor
  static const QColor GreenTint;   // norm MIN row; receipt share column
  static const QColor MagentaTint; // receipt test values
  static const QColor CyanTint;    // norm requirement texts
  static const QColor PanGrey;     // the material's computed pan residue
  static const QColor OutsideTint; // receipt norm name while the mix leaves the norm

signals:
  // The enabling of a command this view handles may have changed (its focus
  // cell moved, say). A kind's commands are its members named in the command table.
  void commandStateChanged();

protected:
  // Whether the cell holds a text, taken as pasted; every other cell takes numbers only.
  virtual bool takesText(int row, int col) const;
  // Why the cell cannot take a pasted value, or nothing when it can.
  virtual QString pasteRefusal(int row, int col, const QString& value) const;
  // Whether the grid lays sieves out across: a block pasted taller than wide
  // is turned, as sieve analyses list the sieves down a column.
  virtual bool sievesRunAcross() const { return false; }

private:
  void refusePaste(const QString& reason);
  // cellEdited, watching whether the announcements rewrite the cell.
  void editCell(int row, int col);

  DocumentWindow* ownerWindow_;
  const WindowServices& services_;
  Grid* grid_;
  // The cell of the edit under way and its text when the edit began.
  int editRow_ = -1;
  int editCol_ = -1;
  QString textBeforeEdit_;
  // The cell cellEdited is writing back, and whether an announcement rewrote it.
  int writingRow_ = -1;
  int writingCol_ = -1;
  bool writtenBack_ = false;
};
