#pragma once

#include "DocRef.h"
#include "DocumentState.h"

#include <QUndoCommand>

#include <string>
#include <vector>

class QUndoStack;
class Storage;

// The steps of the program's one history behind Undo and Redo (KorvellApp::
// history), made through the front door of Edit.h and kept in the order
// things were done, whichever window, panel or dialog did them; each names
// the document it changed. A step undone or redone never takes back what a
// later step did: a later step is undone before it, and a change step moves
// only the fields its own command set.

// What every step does when another user changed one of its documents: it
// leaves that document alone from then on, so an undo or redo never sets
// this user's old values over theirs; what it does to its other documents
// stays. A step left with nothing to move is obsolete (the history drops it
// at its next undo or redo, which then do nothing).
class ForgettingStep {
public:
  virtual ~ForgettingStep() = default;
  virtual void forget(const Storage& storage, const std::string& id) = 0;
};

// Every step of history that moves the document forgets it.
void forgetDocument(const QUndoStack& history, const Storage& storage, const std::string& id);

// The open window of a document, told when a step has set the document back
// or forth, so it rewrites what the document keeps without announcing it.
// A document's open frame that is one gets told; the steps know no window class.
class RestoredStateFollower {
public:
  virtual ~RestoredStateFollower() = default;
  virtual void stateRestored() = 0;
};

// One document's state before and after a command, found again by its
// library and id: a deleted document that comes back is a new object.
struct DocumentChange {
  Storage* storage = nullptr;
  std::string id;
  DocumentState before;
  DocumentState after; // taken when the step is made
};

// The start of a change of document: its state now is the one before.
DocumentChange beginChange(Storage& storage, const Document& document);

// What one command changed in one or more documents: an edit in a window, a
// batch apply. Undone or redone, each document in turn gets back (or again)
// the fields in which its states differ, through its setters, so every
// observer follows as for a typed change and the other fields keep what other
// commands set. The command is done before the step is made: the first redo
// does nothing. A document no longer in its library is passed over.
class ChangeStep : public QUndoCommand, public ForgettingStep {
public:
  void forget(const Storage& storage, const std::string& id) override;
  // Takes each document's state now as its state after; a document left as
  // it was drops out.
  ChangeStep(const QString& name, std::vector<DocumentChange> changes);

  bool changesNothing() const { return changes_.empty(); }
  void undo() override;
  void redo() override;

private:
  void move(bool back);

  std::vector<DocumentChange> changes_;
  bool done_ = true;
};

// A document's new name; undone, it takes the old one back.
class RenameStep : public QUndoCommand, public ForgettingStep {
public:
  void forget(const Storage& storage, const std::string& id) override;
  // done: the name is already the new one, so the first redo does nothing.
  RenameStep(Storage& storage, std::string id, std::string oldName, std::string newName, bool done);

  void undo() override;
  void redo() override;

private:
  Storage& storage_;
  std::string id_;
  std::string oldName_;
  std::string newName_;
  bool done_;
  bool forgotten_ = false;
};

// A document taken out of its library; undone, it comes back with its id,
// name and content, as the next save writes them. The first redo deletes.
// The steps before it that name the document are undone after it, so they
// find it back.
class DeleteStep : public QUndoCommand, public ForgettingStep {
public:
  void forget(const Storage& storage, const std::string& id) override;
  DeleteStep(Storage& storage, const DocRef& document);

  void undo() override;
  void redo() override;

private:
  Storage& storage_;
  std::string id_;
  std::string name_;
  DocumentState state_;
  bool forgotten_ = false;
};

// Documents brought into a library at once (an import), already there when
// the step is made. Undone they leave the library, each with its content as
// it is then; redone they come back with their ids. One that a receipt uses
// stays, as a delete of it would be refused. Both go through the library's
// batch calls by slices, under a busy cursor and past 0.3 s a progress line
// (LongWork), so many documents cost O(n log n), not a search each.
class ArrivalStep : public QUndoCommand, public ForgettingStep {
public:
  void forget(const Storage& storage, const std::string& id) override;
  ArrivalStep(const QString& name, Storage& storage, std::vector<std::string> ids);
  void undo() override;
  void redo() override;

private:
  struct Gone {
    std::string id;
    std::string name;
    DocumentState state;
  };
  Storage& storage_;
  std::vector<std::string> ids_;
  std::vector<Gone> gone_; // what the last undo took out, for the redo
  bool done_ = true;
};

// The name of a step about a document, in the words of the menu item:
// stepName gives "добавление «Песок»" (the other document a step is about),
// stepOf "цена — Песок" (the document the step changes).
QString stepName(const char* what, const std::string& documentName);
QString stepOf(const QString& what, const std::string& documentName);
