#pragma once

#include "DocRef.h"

#include <QDialog>

class QUndoStack;
class QLineEdit;
class QPushButton;
class Storage;

// Gives a document a new name through its storage, which tells the tree and the open window.
class RenameDialog : public QDialog {
  Q_OBJECT

public:
  // The caller keeps the document alive while the dialog runs.
  // history: where the rename is recorded; none does it plainly.
  RenameDialog(Storage& storage, const DocRef& document, QUndoStack* history, QWidget* owner);

  QLineEdit* oldNameField() const { return oldName_; }
  QLineEdit* newNameField() const { return newName_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Renames, unless the name cannot be stored; then it says why and stays open.
  void accept() override;

private:
  Storage& storage_;
  QUndoStack* history_;
  DocRef document_;
  QLineEdit* oldName_;
  QLineEdit* newName_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
