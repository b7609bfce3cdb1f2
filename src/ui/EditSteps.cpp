#include "EditSteps.h"

#include "Application.h"
#include "CChildFrame.h"
#include "CChildView.h"
#include "QtText.h"
#include "Storage.h"

#include <QUndoStack>

#include <utility>

DocumentStep::DocumentStep(CChildFrame& frame, const QString& name, DocumentState before,
                           DocumentState after)
    : QUndoCommand(name), frame_(frame), before_(std::move(before)), after_(std::move(after)) {}

void DocumentStep::undo() { show(before_); }

void DocumentStep::redo() {
  if (std::exchange(done_, false))
    return;
  show(after_);
}

void DocumentStep::show(const DocumentState& state) {
  if (Document* document = frame_.shownDocument().get())
    restoreState(*document, state);
  if (CChildView* view = frame_.gridView())
    view->stateRestored();
}

bool DocumentStep::namesDocument(const std::string& id) const {
  return ::namesDocument(before_, id) || ::namesDocument(after_, id);
}

RenameStep::RenameStep(Storage& storage, std::string id, std::string oldName, std::string newName,
                       bool done)
    : QUndoCommand(stepName("переименование", oldName)), storage_(storage), id_(std::move(id)),
      oldName_(std::move(oldName)), newName_(std::move(newName)), done_(done) {}

void RenameStep::undo() { storage_.rename(id_, oldName_); }

void RenameStep::redo() {
  if (std::exchange(done_, false))
    return;
  storage_.rename(id_, newName_);
}

DeleteStep::DeleteStep(Storage& storage, const DocRef& document,
                       std::function<void(const std::string&)> left)
    : QUndoCommand(stepName("удаление", document->name())), storage_(storage), id_(document->id()),
      name_(document->name()), state_(captureState(*document.get())), left_(std::move(left)) {}

void DeleteStep::undo() {
  const DocRef document = storage_.restore(id_, name_);
  restoreState(*document.get(), state_);
}

void DeleteStep::redo() {
  storage_.remove(id_);
  if (left_)
    left_(id_);
}

ArrivalStep::ArrivalStep(const QString& name, Storage& storage, std::vector<std::string> ids,
                         std::function<void(const std::string&)> left)
    : QUndoCommand(name), storage_(storage), ids_(std::move(ids)), left_(std::move(left)) {}

void ArrivalStep::undo() {
  gone_.clear();
  for (auto id = ids_.rbegin(); id != ids_.rend(); ++id) {
    const DocRef document = storage_.lookup(*id);
    if (!document || document->useCount() != 0)
      continue;
    gone_.push_back({*id, document->name(), captureState(*document.get())});
    storage_.remove(*id);
    if (left_)
      left_(*id);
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

void renameDocument(Storage& storage, const std::string& id, const std::string& name) {
  const Application* application = Application::instance();
  const DocRef document = storage.lookup(id);
  if (!application || !document) {
    storage.rename(id, name);
    return;
  }
  application->libraryHistory()->push(new RenameStep(storage, id, document->name(), name, false));
}

void noteRename(Storage& storage, const std::string& id, const std::string& oldName,
                const std::string& newName) {
  if (const Application* application = Application::instance(); application && oldName != newName)
    application->libraryHistory()->push(new RenameStep(storage, id, oldName, newName, true));
}

QString stepName(const char* what, const std::string& documentName) {
  return QStringLiteral("%1 «%2»").arg(QString::fromUtf8(what), labelText(documentName));
}
