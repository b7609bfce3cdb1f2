#include "undo/EditSteps.h"

#include "platform/LongWork.h"
#include "platform/QtText.h"
#include "Slices.h"
#include "Storage.h"

#include <QUndoStack>

#include <algorithm>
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

void ChangeStep::forget(const Storage& storage, const std::string& id) {
  std::erase_if(changes_, [&](const DocumentChange& change) {
    return change.storage == &storage && change.id == id;
  });
  if (changes_.empty())
    setObsolete(true);
}

RenameStep::RenameStep(Storage& storage, std::string id, std::string oldName, std::string newName,
                       bool done)
    : QUndoCommand(stepOf(QStringLiteral("переименование"), oldName)), storage_(storage),
      id_(std::move(id)), oldName_(std::move(oldName)), newName_(std::move(newName)), done_(done) {}

void RenameStep::forget(const Storage& storage, const std::string& id) {
  if (&storage != &storage_ || id != id_)
    return;
  forgotten_ = true;
  setObsolete(true);
}

void RenameStep::undo() {
  if (!forgotten_)
    storage_.rename(id_, oldName_);
}

void RenameStep::redo() {
  if (std::exchange(done_, false) || forgotten_)
    return;
  storage_.rename(id_, newName_);
}

DeleteStep::DeleteStep(Storage& storage, const DocRef& document)
    : QUndoCommand(stepOf(QStringLiteral("удаление"), document->name())), storage_(storage),
      id_(document->id()), name_(document->name()), state_(captureState(*document.get())) {}

void DeleteStep::forget(const Storage& storage, const std::string& id) {
  if (&storage != &storage_ || id != id_)
    return;
  forgotten_ = true;
  setObsolete(true);
}

void DeleteStep::undo() {
  if (forgotten_)
    return;
  const DocRef document = storage_.restore(id_, name_);
  restoreState(*document.get(), state_);
}

void DeleteStep::redo() {
  if (!forgotten_)
    storage_.remove(id_);
}

ArrivalStep::ArrivalStep(const QString& name, Storage& storage, std::vector<std::string> ids)
    : QUndoCommand(name), storage_(storage), ids_(std::move(ids)) {}

void ArrivalStep::forget(const Storage& storage, const std::string& id) {
  if (&storage != &storage_)
    return;
  std::erase(ids_, id);
  std::erase_if(gone_, [&](const Gone& gone) { return gone.id == id; });
  if (ids_.empty())
    setObsolete(true);
}

void ArrivalStep::undo() {
  // The states are taken first, then the documents leave a slice at a time
  // through the library's batch call: one pass over the library and the tree
  // a slice, never a search of them a document.
  std::vector<std::string> leaving;
  leaving.reserve(ids_.size());
  gone_.clear();
  gone_.reserve(ids_.size());
  LongWork work(QStringLiteral("Отменяется: %1").arg(text()), 2 * ids_.size());
  work.reached(0);
  for (auto id = ids_.rbegin(); id != ids_.rend(); ++id) {
    const DocRef document = storage_.lookup(*id);
    if (!document || document->useCount() != 0)
      continue;
    gone_.push_back({*id, document->name(), captureState(*document.get())});
    leaving.push_back(*id);
    if (leaving.size() % FirstSlice == 0)
      work.reached(leaving.size());
  }
  const std::size_t taken = ids_.size();
  inDoublingSlices(leaving.size(), [&](std::size_t begin, std::size_t end) {
    storage_.removeAll(std::vector<std::string>(leaving.begin() + static_cast<std::ptrdiff_t>(begin),
                                                leaving.begin() + static_cast<std::ptrdiff_t>(end)));
    work.reached(taken + end);
  });
}

void ArrivalStep::redo() {
  // The documents came in before the step was made.
  if (std::exchange(done_, false))
    return;
  // Back in the order they came in, a slice at a time: each slice put in by
  // one batch call, then given its content through the setters.
  std::reverse(gone_.begin(), gone_.end());
  LongWork work(QStringLiteral("Повторяется: %1").arg(text()), gone_.size());
  work.reached(0);
  inDoublingSlices(gone_.size(), [&](std::size_t begin, std::size_t end) {
    std::vector<std::pair<std::string, std::string>> idsAndNames;
    idsAndNames.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
      idsAndNames.emplace_back(gone_[i].id, gone_[i].name);
    const std::vector<DocRef> back = storage_.restoreAll(idsAndNames);
    for (std::size_t i = begin; i < end; ++i)
      restoreState(*back[i - begin].get(), gone_[i].state);
    work.reached(end);
  });
  gone_.clear();
}

void forgetDocument(const QUndoStack& history, const Storage& storage, const std::string& id) {
  // The history hands its steps out as const; forgetting is theirs to do.
  for (int i = 0; i < history.count(); ++i)
    if (auto* step = dynamic_cast<ForgettingStep*>(const_cast<QUndoCommand*>(history.command(i))))
      step->forget(storage, id);
}

QString stepName(const char* what, const std::string& documentName) {
  return QStringLiteral("%1 «%2»").arg(QString::fromUtf8(what), labelText(documentName));
}

QString stepOf(const QString& what, const std::string& documentName) {
  return QStringLiteral("%1 — %2").arg(what, labelText(documentName));
}
