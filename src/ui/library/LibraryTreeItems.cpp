// The library tree's items: kept in step with the storage, sorted by name and filtered.
#include "library/LibraryTree.h"

#include "platform/MessageBox.h"
#include "library/NameOrder.h"
#include "platform/QtText.h"


#include <algorithm>
#include <string>

namespace {

constexpr int IdRole = Qt::UserRole;

// An item that keeps its name case-folded beside it: comparing 20,000 names
// without case on every keystroke would fold each of them every time.
class NameItem : public QTreeWidgetItem {
public:
  void setData(int column, int role, const QVariant& value) override {
    QTreeWidgetItem::setData(column, role, value);
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
      folded_ = text(0).toCaseFolded();
  }
  const QString& folded() const { return folded_; }

private:
  QString folded_;
};

} // namespace

void LibraryTree::clear() {
  for (QTreeWidgetItem* item : items_)
    if (!shown(item))
      delete item;
  items_.clear();
  QTreeWidget::clear();
  updateNothingFound();
}

void LibraryTree::bindStorage(Storage* storage) {
  if (storage_) {
    // Leave a storage alone that has been given another observer meanwhile.
    StorageObserver* previous = storage_->setObserver(nullptr);
    if (previous != this)
      storage_->setObserver(previous);
  }
  storage_ = storage;
  if (storage_)
    storage_->setObserver(this);
}

void LibraryTree::beginBulkInsert() { bulk_ = true; }

void LibraryTree::endBulkInsert() {
  bulk_ = false;
  if (pending_.empty())
    return;
  if (items_.empty()) {
    struct Keyed {
      std::string key;
      QString name;
      QTreeWidgetItem* item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(pending_.size());
    for (QTreeWidgetItem* item : pending_) {
      const QString name = item->text(0);
      keyed.push_back({nameSortKey(name), name, item});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      return compareNames(a.key, a.name, b.key, b.name) < 0;
    });
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(keyed.size()));
    items_.reserve(keyed.size());
    for (const Keyed& k : keyed) {
      items_.push_back(k.item);
      if (passesFilter(k.item))
        items.append(k.item);
    }
    addTopLevelItems(items);
  } else {
    for (QTreeWidgetItem* item : pending_)
      insertSorted(item);
  }
  pending_.clear();
  updateNothingFound();
}

QTreeWidgetItem* LibraryTree::makeItem(const DocRef& ref) const {
  auto* item = new NameItem;
  item->setText(0, toQt(ref->name()));
  item->setData(0, IdRole,
                QString::fromLatin1(ref->id().data(), static_cast<qsizetype>(ref->id().size())));
  item->setIcon(0, icon_);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
  return item;
}

void LibraryTree::updateNothingFound() {
  nothingFound_->setVisible(!filter_.isEmpty() && topLevelItemCount() == 0);
}

void LibraryTree::insertSorted(QTreeWidgetItem* item, bool show) {
  // Binary search over the items, which a rename keeps in order.
  const QString name = item->text(0);
  const std::string key = nameSortKey(name);
  std::size_t low = 0;
  std::size_t high = items_.size();
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    const QString other = items_[middle]->text(0);
    if (compareNames(nameSortKey(other), other, key, name) <= 0)
      low = middle + 1;
    else
      high = middle;
  }
  const bool everyItemShown = static_cast<std::size_t>(topLevelItemCount()) == items_.size();
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(low), item);
  if (!show && !passesFilter(item))
    return;
  // Among the items shown it goes after the nearest shown one before it.
  int row = static_cast<int>(low);
  if (!everyItemShown) {
    row = 0;
    for (std::size_t i = low; i-- > 0;)
      if (shown(items_[i])) {
        row = indexOfTopLevelItem(items_[i]) + 1;
        break;
      }
  }
  insertTopLevelItem(row, item);
  updateNothingFound();
}

void LibraryTree::inserted(const DocRef& ref) {
  if (!ref)
    return;
  QTreeWidgetItem* item = makeItem(ref);
  if (bulk_) {
    pending_.push_back(item);
    return;
  }
  insertSorted(item);
}

bool LibraryTree::passesFilter(const QTreeWidgetItem* item) const {
  return foldedFilter_.isEmpty() ||
         static_cast<const NameItem*>(item)->folded().contains(foldedFilter_);
}

void LibraryTree::setFilter(const QString& text) {
  if (text == filter_)
    return;
  // A longer text of the same start can only hide more, a shorter one only show more.
  const bool narrowing = !filter_.isEmpty() && text.startsWith(filter_, Qt::CaseInsensitive);
  const bool widening = !text.isEmpty() && filter_.startsWith(text, Qt::CaseInsensitive);
  filter_ = text;
  foldedFilter_ = text.toCaseFolded();
  QList<QTreeWidgetItem*> show;
  show.reserve(static_cast<qsizetype>(items_.size()));
  int moved = 0;
  for (QTreeWidgetItem* item : items_) {
    const bool was = shown(item);
    const bool is = narrowing  ? was && passesFilter(item)
                    : widening ? was || passesFilter(item)
                               : passesFilter(item);
    moved += is != was;
    if (is)
      show.append(item);
  }
  // A few rows in or out go one at a time, the rest staying where they are;
  // more than that, and taking all out at once and putting back is cheaper.
  constexpr int FewMoves = 64;
  if (moved > FewMoves)
    showOnly(show);
  else if (moved > 0)
    moveFew(show);
  updateNothingFound();
}

void LibraryTree::moveFew(const QList<QTreeWidgetItem*>& show) {
  setUpdatesEnabled(false);
  int row = 0;
  qsizetype next = 0;
  for (QTreeWidgetItem* item : items_) {
    const bool is = next < show.size() && show[next] == item;
    next += is;
    if (shown(item) == is)
      row += is;
    else if (is)
      insertTopLevelItem(row++, item);
    else
      takeTopLevelItem(row);
  }
  setUpdatesEnabled(true);
}

void LibraryTree::showOnly(const QList<QTreeWidgetItem*>& show) {
  QTreeWidgetItem* const current = currentItem();
  const QList<QTreeWidgetItem*> selectedBefore = selectedItems();
  QTreeWidgetItem* const selected = selectedBefore.isEmpty() ? nullptr : selectedBefore.first();
  // Taken out and put back whole, the selection passes through nothing: the
  // panel hears of it only when the selected item is gone.
  const bool wasBlocked = blockSignals(true);
  setUpdatesEnabled(false);
  invisibleRootItem()->takeChildren();
  addTopLevelItems(show);
  if (current && shown(current))
    selectionModel()->setCurrentIndex(indexFromItem(current), QItemSelectionModel::NoUpdate);
  if (selected && shown(selected))
    selected->setSelected(true);
  setUpdatesEnabled(true);
  blockSignals(wasBlocked);
  if (selected && !shown(selected))
    emit itemSelectionChanged();
}

void LibraryTree::selectFirstShown() {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (!selected.isEmpty() && !selected.first()->isHidden())
    return;
  for (int i = 0, n = topLevelItemCount(); i < n; ++i) {
    if (QTreeWidgetItem* item = topLevelItem(i); !item->isHidden()) {
      setCurrentItem(item);
      return;
    }
  }
}

void LibraryTree::removed(const DocRef& ref) {
  if (!ref)
    return;
  if (QTreeWidgetItem* item = itemById(ref->id())) {
    items_.erase(std::find(items_.begin(), items_.end(), item));
    delete item;
  }
  updateNothingFound();
}

void LibraryTree::nameChanged(const DocRef& ref) {
  if (!ref)
    return;
  QTreeWidgetItem* item = itemById(ref->id());
  if (!item)
    return;
  item->setText(0, toQt(ref->name()));
  // To its place under the new name, shown as it was and keeping the
  // selection; a label still being edited is moved once its edit has ended.
  if (state() == EditingState) {
    QTimer::singleShot(0, this, [this, id = ref->id()] {
      if (QTreeWidgetItem* renamed = itemById(id))
        moveToItsPlace(renamed);
    });
    return;
  }
  moveToItsPlace(item);
}

void LibraryTree::moveToItsPlace(QTreeWidgetItem* item) {
  const bool wasShown = shown(item);
  const bool wasCurrent = currentItem() == item;
  const bool wasSelected = item->isSelected();
  const bool wasBlocked = blockSignals(true);
  items_.erase(std::find(items_.begin(), items_.end(), item));
  if (wasShown)
    takeTopLevelItem(indexOfTopLevelItem(item));
  insertSorted(item, wasShown);
  if (wasCurrent)
    setCurrentItem(item);
  item->setSelected(wasSelected);
  blockSignals(wasBlocked);
  if (wasShown)
    scrollToItem(item);
}

QTreeWidgetItem* LibraryTree::itemById(const std::string& id) const {
  const QString key = QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()));
  for (QTreeWidgetItem* item : items_)
    if (item->data(0, IdRole).toString() == key)
      return item;
  return nullptr;
}

std::string LibraryTree::itemId(const QTreeWidgetItem* item) {
  return item ? item->data(0, IdRole).toString().toLatin1().toStdString() : std::string();
}
