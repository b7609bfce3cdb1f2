#pragma once

#include "DocRef.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class Libraries;
class QUndoStack;
class Storage;

// The one front door for a change of documents: views, dialogs and the shell
// say what they change, and these functions make the step of the history
// (EditSteps.h) and name it in the words of the menu's Undo item. Without a
// history (a window made on its own) the change is done and no step is kept.
namespace Edit {

// The document an edit changes, in the library that holds it, and the history
// the step goes to: what a document window hands its grid and panels.
struct Target {
  QUndoStack* history = nullptr;
  Storage* storage = nullptr;
  DocRef document;
};

// Runs edit as one step, "what — the document's name". An edit that leaves
// the document as it was adds none; a step is kept even when edit throws.
// Without a document or library the edit is only run.
void setField(const Target& target, const QString& what, const std::function<void()>& edit);
// A field set to another document, "ГОСТ «ГОСТ 8267» — Рецепт".
void setField(const Target& target, const char* field, const std::string& chosenName,
              const std::function<void()>& edit);
// A receipt's entry of material added or taken out, by add or remove.
void addEntry(const Target& receipt, const std::string& materialName,
              const std::function<void()>& add);
void removeEntry(const Target& receipt, const std::string& materialName,
                 const std::function<void()>& remove);

// Renames the document of id as one step (plainly when it is not there);
// noteRename records a rename already made, and none when the name stayed.
void rename(QUndoStack* history, Storage& storage, const std::string& id, const std::string& name);
void noteRename(QUndoStack* history, Storage& storage, const std::string& id,
                const std::string& oldName, const std::string& newName);

// Takes document out of its library as one step; undone, it comes back.
void remove(QUndoStack* history, Storage& storage, const DocRef& document);
// Documents of ids, already brought into storage from fileName, as one step.
void noteImport(QUndoStack* history, const QString& fileName, Storage& storage,
                std::vector<std::string> ids);
// Documents of ids, already added to storage by the command named what, as one step.
void noteArrival(QUndoStack* history, const QString& what, Storage& storage,
                 std::vector<std::string> ids);

// A batch apply as one step: material's change (when there is one) and the
// new shares of receipts, all done by apply. Named after the material tried,
// else the receipt, else how many receipts.
void applyBatch(QUndoStack* history, const Libraries* libraries, const MaterialRef& material,
                const std::vector<ReceiptRef>& receipts, const std::function<void()>& apply);

} // namespace Edit
