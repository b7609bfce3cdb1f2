#pragma once

#include "platform/DocumentKind.h"
#include "Storage.h"

#include <QLabel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <string>
#include <vector>

// One tab of the folder panel: the names of one library, kept in step with it
// as its storage's observer. Items stay sorted: inserted in place, and moved
// to their new place when renamed.
//
// A label is edited on F2, or on a slow second click: a plain click on the
// item the previous click of this tree selected, at least a double-click
// interval later, and not itself the start of a double-click. A click that
// brings the focus to the tree never edits.
//
// Its widget events are in LibraryTree.cpp; its items, sorted, filtered and
// kept in step with the storage, in LibraryTreeItems.cpp.
class QUndoStack;

class LibraryTree : public QTreeWidget, public StorageObserver {
  Q_OBJECT

public:
  // history: where a rename typed in the tree is recorded.
  LibraryTree(DocumentKind kind, const QIcon& icon, QUndoStack* history, QWidget* parent = nullptr);
  ~LibraryTree() override;

  DocumentKind kind() const { return kind_; }
  Storage* storage() const { return storage_; }
  // Becomes the storage's observer; none unbinds.
  void bindStorage(Storage* storage);

  // While a library loads, items are gathered and sorted once at the end:
  // tens of thousands of single sorted insertions would dominate the start.
  void beginBulkInsert();
  void endBulkInsert();

  void inserted(const DocRef& ref) override;
  void removed(const DocRef& ref) override;
  void nameChanged(const DocRef& ref) override;

  // The selected item's id; false with nothing selected or an item without an id.
  bool readSelection(DocumentKind& kind, std::string& id) const;
  void openSelected();

  // The item that carries id, or none.
  QTreeWidgetItem* itemById(const std::string& id) const;
  static std::string itemId(const QTreeWidgetItem* item);

  // Shows only the items whose names hold text, in any case; empty shows all.
  // An item inserted later is shown by the same rule, a renamed one stays
  // shown until the filter changes. A selected item hidden is deselected.
  // A filter nothing passes says so in a grey line over the empty tree.
  // Hidden items are out of the tree but still this view's: itemById, the
  // storage's announcements and a rename reach them.
  void setFilter(const QString& text);
  const QString& filter() const { return filter_; }
  // The line "Ничего не найдено", shown only while a filter hides every item.
  QLabel* nothingFound() const { return nothingFound_; }
  // Selects the first item shown when nothing shown is selected.
  void selectFirstShown();

  // Deletes every item, the hidden ones too; it hides QTreeWidget::clear,
  // which knows only the items in the tree.
  void clear();

  // Takes a name typed into a label: refused with a message when the library
  // cannot store it, else given to the document. Answers whether it was taken.
  bool commitLabel(QTreeWidgetItem* item, const QString& text);
  // Takes a label still being edited as if Enter ended the edit, so an exit
  // does not drop the typed name.
  void endLabelEdit();

signals:
  void focusGained();
  void focusLost();
  void selectionMoved();
  void openRequested(DocumentKind kind, const QString& id);

protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  friend class LabelDelegate;

  QTreeWidgetItem* makeItem(const DocRef& ref) const;
  // Puts item in its place by name; shown when the filter passes it or show says so.
  void insertSorted(QTreeWidgetItem* item, bool show = false);
  void updateNothingFound();
  void moveToItsPlace(QTreeWidgetItem* item);
  void startSlowClickRename();

  bool passesFilter(const QTreeWidgetItem* item) const;
  bool shown(const QTreeWidgetItem* item) const { return item->treeWidget() == this; }
  // Puts exactly the items of show, in their order, into the tree, keeping
  // the current and selected item when they stay.
  void showOnly(const QList<QTreeWidgetItem*>& show);
  // The same for a few items, taken out or put in one by one.
  void moveFew(const QList<QTreeWidgetItem*>& show);

  DocumentKind kind_;
  QIcon icon_;
  QString filter_;
  QLabel* nothingFound_;
  QString foldedFilter_;
  Storage* storage_ = nullptr;
  QUndoStack* history_ = nullptr;
  bool bulk_ = false;
  QPointer<QWidget> labelEditor_;
  std::vector<QTreeWidgetItem*> pending_;
  // Every item in the tree's order, the filtered-out ones among them: hiding
  // 20,000 rows one by one costs far more than taking them out at once.
  std::vector<QTreeWidgetItem*> items_;
  // The item of the last plain click while the tree kept the focus, and when.
  QPersistentModelIndex clicked_;
  quint64 clickedAt_ = 0;
  // Waits out a double-click interval before a slow second click edits.
  QTimer slowClick_;
};
