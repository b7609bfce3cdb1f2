// The library tree's binding to its storage and its filter; the rows
// themselves, sorted and filtered, are the LibraryModel's.
#include "library/LibraryTree.h"

#include "library/LibraryModel.h"

void LibraryTree::bindStorage(Storage* storage) {
  bindStorage(storage, LibraryModel::prepare(storage));
}

void LibraryTree::bindStorage(Storage* storage, LibraryModel::Rows rows) {
  if (storage_) {
    // Leave a storage alone that has been given another observer meanwhile.
    StorageObserver* previous = storage_->setObserver(nullptr);
    if (previous != this)
      storage_->setObserver(previous);
  }
  storage_ = storage;
  // The model holds no handles: it must list nothing of a storage it no longer hears.
  model_->fill(LibraryModel::storageOf(rows) == storage_ ? std::move(rows)
                                                          : LibraryModel::prepare(storage_));
  if (storage_)
    storage_->setObserver(this);
}

void LibraryTree::clear() { model_->fill(nullptr); }

void LibraryTree::inserted(const DocRef& ref) { model_->inserted(ref); }

void LibraryTree::insertedAll(const std::vector<DocRef>& refs) { model_->insertedAll(refs); }

void LibraryTree::removed(const DocRef& ref) { model_->removed(ref); }

void LibraryTree::removedAll(const std::vector<DocRef>& refs) { model_->removedAll(refs); }

void LibraryTree::nameAboutToChange(const DocRef& ref) { model_->nameAboutToChange(ref); }

void LibraryTree::nameChanged(const DocRef& ref) {
  if (!ref)
    return;
  const bool wasCurrent = model_->document(currentIndex().row()) == ref.get();
  // The model moves the row to its place; the current and selected row follow it.
  model_->nameChanged(ref);
  if (wasCurrent)
    scrollTo(currentIndex());
}

void LibraryTree::updateNothingFound() {
  nothingFound_->setVisible(!model_->filter().isEmpty() && model_->rowCount() == 0);
}

const QString& LibraryTree::filter() const { return model_->filter(); }

void LibraryTree::setFilter(const QString& text) {
  const bool hadSelection = selectionModel()->hasSelection();
  model_->setFilter(text);
  // A selected row filtered out leaves nothing selected, which the panel must hear of.
  if (hadSelection && !selectionModel()->hasSelection())
    emit selectionMoved();
  updateNothingFound();
}

void LibraryTree::selectFirstShown() {
  if (selectionModel()->hasSelection() || model_->rowCount() == 0)
    return;
  setCurrentIndex(model_->index(0));
}

QModelIndex LibraryTree::indexById(const std::string& id) const {
  const int row = model_->rowOf(std::string_view(id));
  return row < 0 ? QModelIndex() : model_->index(row);
}

std::string LibraryTree::indexId(const QModelIndex& index) {
  return index.data(LibraryModel::IdRole).toString().toLatin1().toStdString();
}

int LibraryTree::shownCount() const { return model_->rowCount(); }
