#include "undo/Edit.h"

#include "Libraries.h"
#include "Material.h"
#include "Receipt.h"
#include "Storage.h"
#include "Storages.h"
#include "undo/EditSteps.h"

#include <QUndoStack>

#include <memory>
#include <utility>

namespace {

void recordStep(QUndoStack* history, QUndoCommand* step) {
  if (history) {
    history->push(step);
    return;
  }
  std::unique_ptr<QUndoCommand> done(step);
  done->redo();
}

// The changes begun before a command and done by it as one step; none when
// the command changed nothing.
void recordChanges(QUndoStack* history, const QString& name, std::vector<DocumentChange> changes) {
  auto step = std::make_unique<ChangeStep>(name, std::move(changes));
  if (!step->changesNothing())
    recordStep(history, step.release());
}

// A document of a library that is there (a dialog under test may have none).
void beginChangeIn(std::vector<DocumentChange>& changes, Storage* storage,
                   const Document& document) {
  if (storage)
    changes.push_back(beginChange(*storage, document));
}

QString batchStepName(const MaterialRef& material, const std::vector<ReceiptRef>& receipts) {
  if (material)
    return stepOf(QStringLiteral("что если"), material->name());
  if (receipts.size() == 1)
    return stepOf(QStringLiteral("переоптимизация"), receipts.front()->name());
  return QStringLiteral("переоптимизация рецептов: %1").arg(receipts.size());
}

} // namespace

namespace Edit {

void setField(const Target& target, const QString& what, const std::function<void()>& edit) {
  if (!target.document || !target.storage) {
    edit();
    return;
  }
  std::vector<DocumentChange> changes{beginChange(*target.storage, *target.document.get())};
  const QString name = stepOf(what, target.document->name());
  try {
    edit();
  } catch (...) {
    recordChanges(target.history, name, std::move(changes));
    throw;
  }
  recordChanges(target.history, name, std::move(changes));
}

void setField(const Target& target, const char* field, const std::string& chosenName,
              const std::function<void()>& edit) {
  setField(target, stepName(field, chosenName), edit);
}

void addEntry(const Target& receipt, const std::string& materialName,
              const std::function<void()>& add) {
  setField(receipt, stepName("добавление", materialName), add);
}

void removeEntry(const Target& receipt, const std::string& materialName,
                 const std::function<void()>& remove) {
  setField(receipt, stepName("удаление из рецепта", materialName), remove);
}

void rename(QUndoStack* history, Storage& storage, const std::string& id, const std::string& name) {
  const DocRef document = storage.lookup(id);
  if (!document) {
    storage.rename(id, name);
    return;
  }
  recordStep(history, new RenameStep(storage, id, document->name(), name, false));
}

void noteRename(QUndoStack* history, Storage& storage, const std::string& id,
                const std::string& oldName, const std::string& newName) {
  if (oldName != newName)
    recordStep(history, new RenameStep(storage, id, oldName, newName, true));
}

void remove(QUndoStack* history, Storage& storage, const DocRef& document) {
  recordStep(history, new DeleteStep(storage, document));
}

void noteImport(QUndoStack* history, const QString& fileName, Storage& storage,
                std::vector<std::string> ids) {
  noteArrival(history, QStringLiteral("импорт «%1»").arg(fileName), storage, std::move(ids));
}

void noteArrival(QUndoStack* history, const QString& what, Storage& storage,
                 std::vector<std::string> ids) {
  recordStep(history, new ArrivalStep(what, storage, std::move(ids)));
}

void applyBatch(QUndoStack* history, const Libraries* libraries, const MaterialRef& material,
                const std::vector<ReceiptRef>& receipts, const std::function<void()>& apply) {
  std::vector<DocumentChange> changes;
  if (material)
    beginChangeIn(changes, libraries ? libraries->materials() : nullptr, *material);
  for (const ReceiptRef& receipt : receipts)
    beginChangeIn(changes, libraries ? libraries->receipts() : nullptr, *receipt);
  apply();
  recordChanges(history, batchStepName(material, receipts), std::move(changes));
}

} // namespace Edit
