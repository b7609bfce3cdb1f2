#include "undo/EditSteps.h"

#include "platform/QtText.h"
#include "Storage.h"

#include <QUndoStack>

#include <utility>

DocumentChange beginChange(Storage& storage, const Document& document) {
  return {&storage, document.id(), captureState(document), std::monostate()};
}

ChangeStep::ChangeStep(const QString& name, std::vector<DocumentChange> changes)
    : QUndoCommand(name) {
  for (DocumentChange& change : changes) {
    const DocRef document = change.storage->lookup(change.id);
    if (!document)
      continue;
    change.after = captureState(*document.get());
    if (change.after != change.before)
      changes_.push_back(std::move(change));
  }
}

void ChangeStep::undo() { move(true); }

void ChangeStep::redo() {
  if (std::exchange(done_, false))
    return;
  move(false);
}

void ChangeStep::move(bool back) {
  // In the order of the command: a material before the receipts that use it,
  // so their prices follow its new values.
  for (const DocumentChange& change : changes_) {
    const DocRef document = change.storage->lookup(change.id);
    if (!document)
      continue;
    const DocumentState& from = back ? change.after : change.before;
    const DocumentState& to = back ? change.before : change.after;
    restoreState(*document.get(), patchState(captureState(*document.get()), from, to));
    if (auto* follower = dynamic_cast<RestoredStateFollower*>(document->openFrame()))
      follower->stateRestored();
  }
}

RenameStep::RenameStep(Storage& storage, std::string id, std::string oldName, std::string newName,
                       bool done)
    : QUndoCommand(stepOf(QStringLiteral("переименование"), oldName)), storage_(storage),
      id_(std::move(id)), oldName_(std::move(oldName)), newName_(std::move(newName)), done_(done) {}

void RenameStep::undo() { storage_.rename(id_, oldName_); }

void RenameStep::redo() {
  if (std::exchange(done_, false))
    return;
  storage_.rename(id_, newName_);
}

DeleteStep::DeleteStep(Storage& storage, const DocRef& document)
    : QUndoCommand(stepOf(QStringLiteral("удаление"), document->name())), storage_(storage),
      id_(document->id()), name_(document->name()), state_(captureState(*document.get())) {}

void DeleteStep::undo() {
  const DocRef document = storage_.restore(id_, name_);
  restoreState(*document.get(), state_);
}

void DeleteStep::redo() { storage_.remove(id_); }

ArrivalStep::ArrivalStep(const QString& name, Storage& storage, std::vector<std::string> ids)
    : QUndoCommand(name), storage_(storage), ids_(std::move(ids)) {}

void ArrivalStep::undo() {
  gone_.clear();
  for (auto id = ids_.rbegin(); id != ids_.rend(); ++id) {
    const DocRef document = storage_.lookup(*id);
    if (!document || document->useCount() != 0)
      continue;
    gone_.push_back({*id, document->name(), captureState(*document.get())});
    storage_.remove(*id);
  }
}

void ArrivalStep::redo() {
  // The documents came in before the step was made.
  if (std::exchange(done_, false))
    return;
  for (auto gone = gone_.rbegin(); gone != gone_.rend(); ++gone) {
    const DocRef document = storage_.restore(gone->id, gone->name);
    restoreState(*document.get(), gone->state);
  }
  gone_.clear();
}

QString stepName(const char* what, const std::string& documentName) {
  return QStringLiteral("%1 «%2»").arg(QString::fromUtf8(what), labelText(documentName));
}

QString stepOf(const QString& what, const std::string& documentName) {
  return QStringLiteral("%1 — %2").arg(what, labelText(documentName));
}
