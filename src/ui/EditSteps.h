#pragma once

#include "DocRef.h"
#include "DocumentState.h"

#include <QUndoCommand>

#include <functional>
#include <string>
#include <vector>

class CChildFrame;
class Storage;

// The steps of the histories behind Undo and Redo. A document window keeps
// the steps of its own document (DocumentStep); the program keeps the steps
// that change a library as a whole, renames and deletes, since a deleted
// document has no window left to keep them.

// An edit made in a document's window, as the document's state before and
// after it. Both ways the state is set through the document's setters, so
// every observer follows as for a typed change. The edit itself is done
// before the step is made: the first redo does nothing.
class DocumentStep : public QUndoCommand {
public:
  DocumentStep(CChildFrame& frame, const QString& name, DocumentState before, DocumentState after);

  void undo() override;
  void redo() override;
  // Whether either state refers to the document of id, which left its library.
  bool namesDocument(const std::string& id) const;

private:
  void show(const DocumentState& state);

  CChildFrame& frame_;
  DocumentState before_;
  DocumentState after_;
  bool done_ = true;
};

// A document's new name; undone, it takes the old one back.
class RenameStep : public QUndoCommand {
public:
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
};

// A document taken out of its library; undone, it comes back with its id,
// name and content, as the next save writes them. The first redo deletes.
class DeleteStep : public QUndoCommand {
public:
  // left is told the id each time the document leaves the library.
  DeleteStep(Storage& storage, const DocRef& document,
             std::function<void(const std::string&)> left);

  void undo() override;
  void redo() override;

private:
  Storage& storage_;
  std::string id_;
  std::string name_;
  DocumentState state_;
  std::function<void(const std::string&)> left_;
};

// Documents brought into a library at once (an import), already there when
// the step is made. Undone they leave the library, each with its content as
// it is then; redone they come back with their ids. One that a receipt has
// come to use meanwhile stays, as a delete of it would be refused.
class ArrivalStep : public QUndoCommand {
public:
  ArrivalStep(const QString& name, Storage& storage, std::vector<std::string> ids,
              std::function<void(const std::string&)> left);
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
  std::function<void(const std::string&)> left_;
  bool done_ = true;
};

// Renames the document of id as one step of the program's history (plainly
// without a program); noteRename records a rename already made.
void renameDocument(Storage& storage, const std::string& id, const std::string& name);
void noteRename(Storage& storage, const std::string& id, const std::string& oldName,
                const std::string& newName);

// The name of a step about a document, in the words of the menu item.
QString stepName(const char* what, const std::string& documentName);
