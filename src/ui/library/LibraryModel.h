#pragma once

#include "Storage.h"

#include <QAbstractListModel>
#include <QIcon>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The names of one library as a list for a view, kept in step with its storage
// as its observer. Names are read from the documents when drawn; the order by
// name and the filter are kept as row numbers. A document costs a handle and
// the place of its case-folded name in one shared buffer: no item, string or
// icon of its own, and a keystroke of the filter scans contiguous bytes
// instead of folding every name again.
//
// Single changes move the rows they touch; a batch (an import, its undo, a
// load) and a filter change the layout once, so views keep their current and
// selected rows when those stay.
class LibraryModel : public QAbstractListModel, public StorageObserver {
  struct Entry {
    const Document* document;
    std::uint32_t folded; // where its folded name starts in folded_
    std::uint32_t length;
  };

public:
  static constexpr int IdRole = Qt::UserRole;

  explicit LibraryModel(const QIcon& icon, QObject* parent = nullptr);

  // The rows of a library in name order with their folded names, worked out
  // apart from any model: a worker that loaded the library makes them while
  // the documents are still its own, and the window's thread only takes them.
  class Rows {
  public:
    Rows() = default;

  private:
    friend class LibraryModel;
    const Storage* storage_ = nullptr;
    std::vector<Entry> entries_;
    std::string folded_;
  };
  static Rows prepare(const Storage* storage);

  // Lists every document of storage (none lists nothing); it does not observe
  // the storage, whose observer should pass its calls on here.
  void fill(const Storage* storage);
  // The same from rows prepared for it.
  void fill(Rows rows);
  // The storage the rows were prepared from.
  static const Storage* storageOf(const Rows& rows) { return rows.storage_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The document a row shows, or null.
  const Document* document(int row) const;
  // The row that shows a document, or -1 when it is filtered out or not here.
  int rowOf(const Document* document) const;
  int rowOf(std::string_view id) const;
  // Every document, the filtered-out ones among them.
  std::size_t documentCount() const { return entries_.size(); }

  // Shows only the names that hold text in any case; empty shows all. A name
  // inserted later is shown by the same rule; a renamed one stays shown.
  void setFilter(const QString& text);
  const QString& filter() const { return filter_; }

  void inserted(const DocRef& ref) override;
  void removed(const DocRef& ref) override;
  void nameAboutToChange(const DocRef& ref) override;
  void nameChanged(const DocRef& ref) override;
  void insertedAll(const std::vector<DocRef>& refs) override;
  void removedAll(const std::vector<DocRef>& refs) override;

private:
  std::size_t entryAt(int row) const;
  // Found by binary search in the name order, by its name as it is now.
  std::size_t entryOf(const Document* document) const;
  std::size_t scannedEntryOf(const Document* document) const;
  int rowOfEntry(std::size_t entry) const;
  // Moves a renamed document's entry from entry to its new place.
  void moveRenamed(std::size_t entry, const Document* document);
  Entry makeEntry(const Document* document);
  static Entry foldInto(std::string& folded, const Document* document);
  std::string_view foldedName(const Entry& entry) const;
  bool passes(const Entry& entry) const;
  // The entry index before which a document goes by the name order.
  std::size_t placeOf(const Document* document) const;
  // The first entry not before document by its name as it is now, or with
  // pastEqual the first after it.
  std::size_t boundOf(const Document* document, bool pastEqual) const;
  // Recomputes the rows shown from the whole list, or from those shown when
  // the filter can only hide more.
  void refilter(bool narrowing);
  // Runs change as one layout change, keeping the views' persistent indexes
  // on their documents.
  template <class Change>
  void changeLayout(Change change);
  // The entries whose folded names hold the filter, ascending.
  std::vector<std::uint32_t> matches();
  void compactFolded();
  // Lays the folded names out anew in the list's order, each ended by a zero byte.
  void rewriteFolded();
  // Whether each entry is shown, and back: a batch keeps the shown ones shown.
  std::vector<char> shownFlags() const;
  void setShown(const std::vector<char>& flags);

  QIcon icon_;
  QString filter_;
  std::string foldedFilter_; // code page 1251 bytes, folded; empty shows all
  bool filtered_ = false;
  bool unmatchable_ = false; // the filter holds a character no name can
  std::vector<Entry> entries_;       // every document, in name order
  std::vector<std::uint32_t> shown_; // the entries shown, ascending, while filtered_
  std::string folded_;               // every folded name, end to end
  std::size_t foldedGarbage_ = 0;    // bytes of names renamed or removed since
  bool foldedInOrder_ = true;        // folded_ holds the names in entries_' order
  const Document* renaming_ = nullptr; // told of by nameAboutToChange, with its entry then
  std::size_t renamingEntry_ = 0;
};
