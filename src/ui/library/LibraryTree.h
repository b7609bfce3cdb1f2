#pragma once

#include "library/LibraryModel.h"
#include "platform/DocumentKind.h"
#include "Storage.h"

#include <QLabel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <string>
#include <vector>

// One tab of the folder panel: a view over the names of one library, kept in
// step with it as its storage's observer through a LibraryModel, which holds
// the order and the filter. A renamed name moves to its place and stays
// current and selected.
//
// A label is edited on F2, or on a slow second click: a plain click on the
// row the previous click of this tree selected, at least a double-click
// interval later, and not itself the start of a double-click. A click that
// brings the focus to the tree never edits.
//
// Its widget events are in LibraryTree.cpp; its binding to the storage and
// the filter, in LibraryTreeItems.cpp.
class QUndoStack;

class LibraryTree : public QTreeView, public StorageObserver {
  Q_OBJECT

public:
  // history: where a rename typed in the tree is recorded.
  LibraryTree(DocumentKind kind, const QIcon& icon, QUndoStack* history, QWidget* parent = nullptr);
  ~LibraryTree() override;

  DocumentKind kind() const { return kind_; }
  Storage* storage() const { return storage_; }
  // Becomes the storage's observer and lists its documents; none unbinds and
  // lists nothing.
  void bindStorage(Storage* storage);
  // The same, listing the rows prepared for the storage (LibraryModel::prepare),
  // so a large library is sorted before it reaches the window's thread.
  void bindStorage(Storage* storage, LibraryModel::Rows rows);

  void inserted(const DocRef& ref) override;
  void removed(const DocRef& ref) override;
  void nameChanged(const DocRef& ref) override;
  void nameAboutToChange(const DocRef& ref) override;
  void insertedAll(const std::vector<DocRef>& refs) override;
  void removedAll(const std::vector<DocRef>& refs) override;

  // The selected row's id; false with nothing selected.
  bool readSelection(DocumentKind& kind, std::string& id) const;
  void openSelected();

  // The row shown for id, or an invalid index when it is filtered out or absent.
  QModelIndex indexById(const std::string& id) const;
  static std::string indexId(const QModelIndex& index);
  // The rows shown, under the filter.
  int shownCount() const;

  // Shows only the names that hold text, in any case; empty shows all. A
  // name inserted later is shown by the same rule, a renamed one stays shown
  // until the filter changes. A selected row hidden is deselected. A filter
  // nothing passes says so in a grey line over the empty tree.
  void setFilter(const QString& text);
  const QString& filter() const;
  // The line "Ничего не найдено", shown only while a filter hides every row.
  QLabel* nothingFound() const { return nothingFound_; }
  // Selects the first row shown when nothing is selected.
  void selectFirstShown();

  // Lists nothing, for a library that could not be read.
  void clear();

  // Takes a name typed into a label: refused with a message when the library
  // cannot store it, else given to the document. Answers whether it was taken.
  bool commitLabel(const QModelIndex& index, const QString& text);
  // Takes a label still being edited as if Enter ended the edit, so an exit
  // does not drop the typed name.
  void endLabelEdit();
  // No name is typed into a label (F2, a slow click): for libraries this user may only read.
  void setReadOnly(bool on) { readOnly_ = on; }
  bool isReadOnly() const { return readOnly_; }
  using QTreeView::edit;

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
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    return !readOnly_ && QTreeView::edit(index, trigger, event);
  }

private:
  friend class LabelDelegate;

  void updateNothingFound();
  void startSlowClickRename();

  DocumentKind kind_;
  LibraryModel* model_;
  QLabel* nothingFound_;
  Storage* storage_ = nullptr;
  QUndoStack* history_ = nullptr;
  bool readOnly_ = false;
  QPointer<QWidget> labelEditor_;
  // The row of the last plain click while the tree kept the focus, and when.
  QPersistentModelIndex clicked_;
  quint64 clickedAt_ = 0;
  // Waits out a double-click interval before a slow second click edits.
  QTimer slowClick_;
};
