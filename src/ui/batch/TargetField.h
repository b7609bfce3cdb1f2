#pragma once

#include <QLineEdit>

class QContextMenuEvent;
class QKeyEvent;

// The field of a target grading. A paste of several values, a row or a
// column copied from a spreadsheet (tabs, line breaks, blanks or «;» between
// them), replaces the whole field rather than landing at the cursor: a lab
// pastes its whole job-mix formula, never part of one into another. A column
// running from the coarse sieve down, as the program's own grids list sieves,
// is turned to run from the finest sieve, as the field reads. One value is
// pasted as a line edit pastes it.
class TargetField : public QLineEdit {
  Q_OBJECT

public:
  using QLineEdit::QLineEdit;

  // The values of a pasted text, joined by blanks from the finest sieve up;
  // empty when it holds fewer than two.
  static QString pastedValues(const QString& clipboard);

signals:
  // The field took a paste of several values: it is the whole entry.
  void valuesPasted();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  // Pastes the clipboard's values over the whole text; false when it holds fewer than two.
  bool pasteValues();
};
