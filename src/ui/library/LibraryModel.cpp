#include "library/LibraryModel.h"

#include "library/NameOrder.h"
#include "library/NameSort.h"
#include "platform/QtText.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

namespace {

// Code page 1251 case folding as Qt folds, byte for byte: every character of
// the code page folds to one character. A folded character the code page
// lacks (µ folds to the Greek μ) is stood in for by its own byte.
struct Folding {
  std::array<unsigned char, 256> byte{};
  QHash<char16_t, unsigned char> ofFolded; // a folded character to the byte that stands for it
};

const Folding& folding() {
  static const Folding table = [] {
    Folding f;
    for (int b = 0; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      const QString folded = toQt(one).toCaseFolded();
      std::optional<std::string> back = folded.size() == 1 ? fromQt(folded) : std::nullopt;
      const bool single = back && back->size() == 1;
      f.byte[static_cast<std::size_t>(b)] =
          single ? static_cast<unsigned char>((*back)[0]) : static_cast<unsigned char>(b);
      if (folded.size() == 1)
        f.ofFolded.insert(folded[0].unicode(), f.byte[static_cast<std::size_t>(b)]);
    }
    return f;
  }();
  return table;
}

// The sort keys of many names laid end to end in one buffer, so ordering a
// fill of 400,000 names makes no string a name; each key is made once.
class SortKeys {
public:
  explicit SortKeys(std::size_t count) { items_.reserve(count); }

  void add(const Document* document) {
    const auto at = static_cast<std::uint32_t>(keys_.size());
    appendNameSortKey(document->name(), keys_);
    items_.push_back({document, at, static_cast<std::uint32_t>(keys_.size() - at),
                      static_cast<std::uint32_t>(items_.size())});
  }
  // Puts the names added in the name order.
  void sort() {
    // The names are read only when keys tie: reading them for every
    // comparison would cost a document's cache miss each time.
    std::sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
      const int byKey = key(a).compare(key(b));
      return byKey != 0 ? byKey < 0
                        : compareNameBytes({}, a.document->name(), {}, b.document->name()) < 0;
    });
  }
  std::size_t size() const { return items_.size(); }
  // The i-th name: in the order added, or in the name order after sort.
  std::uint32_t number(std::size_t i) const { return items_[i].number; }
  std::string_view key(std::size_t i) const { return key(items_[i]); }
  const std::string& name(std::size_t i) const { return items_[i].document->name(); }

private:
  struct Item {
    const Document* document;
    std::uint32_t at;
    std::uint32_t length;
    std::uint32_t number; // in the order added
  };
  std::string_view key(const Item& item) const {
    return std::string_view(keys_).substr(item.at, item.length);
  }

  std::string keys_;
  std::vector<Item> items_;
};

// The first place in [from, to) where stop holds, stop being false before
// some place and true from there on: steps that double from from, then a
// binary search of the last step, so a place d further on costs 2 log d tests.
template <class Stop>
std::size_t gallop(std::size_t from, std::size_t to, Stop stop) {
  std::size_t low = from, step = 1;
  std::size_t high = from;
  while (high < to && !stop(high)) {
    low = high + 1;
    high = std::min(to, high + step);
    step *= 2;
  }
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (stop(middle))
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

// A name's sort key, made in a buffer kept from call to call.
std::string_view keyOf(const Document* document, std::string& buffer) {
  buffer.clear();
  appendNameSortKey(document->name(), buffer);
  return buffer;
}
} // namespace

LibraryModel::LibraryModel(const QIcon& icon, QObject* parent)
    : QAbstractListModel(parent), icon_(icon) {}

int LibraryModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid())
    return 0;
  return static_cast<int>(filtered_ ? shown_.size() : entries_.size());
}

std::size_t LibraryModel::entryAt(int row) const {
  return filtered_ ? shown_[static_cast<std::size_t>(row)] : static_cast<std::size_t>(row);
}

const Document* LibraryModel::document(int row) const {
  if (row < 0 || row >= rowCount())
    return nullptr;
  return entries_[entryAt(row)].document;
}

std::size_t LibraryModel::entryOf(const Document* document) const {
  // By its name in the name order: the first entry not before it, then past
  // the others of the very same name.
  const std::string& name = document->name();
  for (std::size_t e = boundOf(document, false); e < entries_.size() && entries_[e].document->name() == name; ++e)
    if (entries_[e].document == document)
      return e;
  // Not here, or renamed without the model hearing of it yet.
  return scannedEntryOf(document);
}

std::size_t LibraryModel::scannedEntryOf(const Document* document) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [document](const Entry& e) { return e.document == document; });
  return static_cast<std::size_t>(it - entries_.begin());
}

int LibraryModel::rowOf(const Document* document) const {
  return rowOfEntry(entryOf(document));
}

int LibraryModel::rowOfEntry(std::size_t entry) const {
  if (entry >= entries_.size())
    return -1;
  if (!filtered_)
    return static_cast<int>(entry);
  const auto it = std::lower_bound(shown_.begin(), shown_.end(), entry);
  return it != shown_.end() && *it == entry ? static_cast<int>(it - shown_.begin()) : -1;
}

int LibraryModel::rowOf(std::string_view id) const {
  for (const Entry& e : entries_)
    if (e.document->idText() == id)
      return rowOf(e.document);
  return -1;
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const {
  const Document* d = document(index.row());
  if (!d || index.column() != 0)
    return {};
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole:
    return toQt(d->name());
  case Qt::DecorationRole:
    return icon_;
  case IdRole: {
    const std::string_view id = d->idText();
    return QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()));
  }
  default:
    return {};
  }
}

Qt::ItemFlags LibraryModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

LibraryModel::Entry LibraryModel::foldInto(std::string& folded, const Document* document) {
  const Folding& f = folding();
  const std::string& name = document->name();
  const std::size_t start = folded.size();
  // A zero byte ends each name, so no match of a filter runs into the next.
  folded.resize(start + name.size() + 1, '\0');
  char* out = folded.data() + start;
  for (unsigned char c : name)
    *out++ = static_cast<char>(f.byte[c]);
  return {document, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(name.size())};
}

LibraryModel::Entry LibraryModel::makeEntry(const Document* document) {
  foldedInOrder_ = false; // appended, while its entry may go anywhere
  return foldInto(folded_, document);
}

std::string_view LibraryModel::foldedName(const Entry& entry) const {
  return std::string_view(folded_).substr(entry.folded, entry.length);
}

bool LibraryModel::passes(const Entry& entry) const {
  if (!filtered_)
    return true;
  return !unmatchable_ && foldedName(entry).find(foldedFilter_) != std::string_view::npos;
}

std::size_t LibraryModel::placeOf(const Document* document) const { return boundOf(document, true); }

std::size_t LibraryModel::boundOf(const Document* document, bool pastEqual) const {
  std::string key, probe;
  keyOf(document, key);
  const std::string& name = document->name();
  std::size_t low = 0, high = entries_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const Document* at = entries_[middle].document;
    const int order = compareNameBytes(keyOf(at, probe), at->name(), key, name);
    if (order < 0 || (pastEqual && order == 0))
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

void LibraryModel::refilter(bool narrowing) {
  if (!filtered_) {
    shown_.clear();
    shown_.shrink_to_fit();
    return;
  }
  std::vector<std::uint32_t> shown = matches();
  if (narrowing) {
    // Only those shown before can stay: a renamed one shown only because it
    // was renamed goes once the filter narrows.
    std::vector<std::uint32_t> kept;
    std::set_intersection(shown.begin(), shown.end(), shown_.begin(), shown_.end(),
                          std::back_inserter(kept));
    shown = std::move(kept);
  }
  shown_ = std::move(shown);
}

std::vector<std::uint32_t> LibraryModel::matches() {
  std::vector<std::uint32_t> found;
  if (unmatchable_ || entries_.empty())
    return found;
  if (foldedFilter_.find('\0') != std::string::npos) {
    for (std::size_t entry = 0; entry < entries_.size(); ++entry)
      if (passes(entries_[entry]))
        found.push_back(static_cast<std::uint32_t>(entry));
    return found;
  }
  // One search through the whole buffer, laid out in the list's order with
  // no gaps, runs at the speed of memchr; the entry of each match lies at or
  // after the previous one's, so a walk forward names them all in O(N).
  if (!foldedInOrder_ || foldedGarbage_ > 0)
    rewriteFolded();
  const std::string_view all(folded_);
  std::size_t entry = 0;
  for (std::size_t at; (at = all.find(foldedFilter_, entries_[entry].folded)) != std::string_view::npos;) {
    while (entry + 1 < entries_.size() && entries_[entry + 1].folded <= at)
      ++entry;
    found.push_back(static_cast<std::uint32_t>(entry));
    if (++entry == entries_.size())
      break;
  }
  return found;
}

template <class Change>
void LibraryModel::changeLayout(Change change) {
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  std::vector<const Document*> held;
  held.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before)
    held.push_back(document(index.row()));
  change();
  QModelIndexList after;
  after.reserve(before.size());
  for (std::size_t i = 0; i < held.size(); ++i) {
    const int row = held[i] ? rowOf(held[i]) : -1;
    after.append(row < 0 ? QModelIndex() : index(row, before[static_cast<qsizetype>(i)].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

LibraryModel::Rows LibraryModel::prepare(const Storage* storage) {
  Rows rows;
  rows.storage_ = storage;
  if (!storage)
    return rows;
  std::vector<const Document*> documents;
  documents.reserve(storage->entries().size());
  for (const DocRef& ref : storage->entries().refs())
    documents.push_back(ref.get());
  sortByName(documents);
  // Folded in the list's order, so the first filter needs no rewrite.
  std::size_t bytes = 0;
  for (const Document* d : documents)
    bytes += d->name().size() + 1;
  rows.folded_.reserve(bytes);
  rows.entries_.reserve(documents.size());
  // The documents come in name order, scattered in memory: each and then its
  // name are fetched ahead, or a million names cost two cache misses each.
  constexpr std::size_t Ahead = 8;
  const std::size_t n = documents.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 2 * Ahead < n)
      __builtin_prefetch(documents[i + 2 * Ahead]);
    if (i + Ahead < n)
      __builtin_prefetch(documents[i + Ahead]->name().data());
    rows.entries_.push_back(foldInto(rows.folded_, documents[i]));
  }
  return rows;
}

void LibraryModel::fill(const Storage* storage) { fill(prepare(storage)); }

void LibraryModel::fill(Rows rows) {
  beginResetModel();
  entries_ = std::move(rows.entries_);
  folded_ = std::move(rows.folded_);
  foldedGarbage_ = 0;
  foldedInOrder_ = true;
  refilter(false);
  endResetModel();
}

void LibraryModel::setFilter(const QString& text) {
  if (text == filter_)
    return;
  const bool narrowing = filtered_ && text.startsWith(filter_, Qt::CaseInsensitive);
  filter_ = text;
  const QString folded = text.toCaseFolded();
  const Folding& f = folding();
  foldedFilter_.clear();
  unmatchable_ = false;
  for (QChar c : folded) {
    const auto it = f.ofFolded.constFind(c.unicode());
    if (it == f.ofFolded.cend())
      unmatchable_ = true;
    else
      foldedFilter_.push_back(static_cast<char>(*it));
  }
  changeLayout([&] {
    filtered_ = !text.isEmpty();
    refilter(narrowing);
  });
}

void LibraryModel::inserted(const DocRef& ref) {
  if (!ref)
    return;
  const std::size_t place = placeOf(ref.get());
  const Entry entry = makeEntry(ref.get());
  if (!filtered_) {
    beginInsertRows(QModelIndex(), static_cast<int>(place), static_cast<int>(place));
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(place), entry);
    endInsertRows();
    return;
  }
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), place);
  const int row = static_cast<int>(at - shown_.begin());
  const bool show = passes(entry);
  if (show)
    beginInsertRows(QModelIndex(), row, row);
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(place), entry);
  for (auto it = at; it != shown_.end(); ++it)
    ++*it;
  if (show)
    shown_.insert(shown_.begin() + row, static_cast<std::uint32_t>(place));
  if (show)
    endInsertRows();
}

void LibraryModel::removed(const DocRef& ref) {
  if (!ref)
    return;
  const std::size_t entry = entryOf(ref.get());
  if (entry == entries_.size())
    return;
  const int row = rowOfEntry(entry);
  if (row >= 0)
    beginRemoveRows(QModelIndex(), row, row);
  foldedGarbage_ += entries_[entry].length + 1;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(entry));
  if (filtered_) {
    auto at = std::lower_bound(shown_.begin(), shown_.end(), entry);
    if (row >= 0)
      at = shown_.erase(at);
    for (auto it = at; it != shown_.end(); ++it)
      --*it;
  }
  if (row >= 0)
    endRemoveRows();
  compactFolded();
}

void LibraryModel::nameAboutToChange(const DocRef& ref) {
  renaming_ = ref.get();
  renamingEntry_ = ref ? entryOf(ref.get()) : entries_.size();
}

void LibraryModel::nameChanged(const DocRef& ref) {
  if (!ref)
    return;
  // Found by its old name before the rename, else (a caller that did not say
  // beforehand) by a scan.
  std::size_t entry = std::exchange(renaming_, nullptr) == ref.get() ? renamingEntry_ : entries_.size();
  if (entry >= entries_.size() || entries_[entry].document != ref.get())
    entry = scannedEntryOf(ref.get());
  if (entry == entries_.size())
    return;
  // The renamed name keeps its row shown whatever the filter, as a rename
  // typed under a filter should not make the name vanish under the cursor.
  changeLayout([&] { moveRenamed(entry, ref.get()); });
  compactFolded();
}

void LibraryModel::moveRenamed(std::size_t entry, const Document* document) {
  const auto shownAt = std::lower_bound(shown_.begin(), shown_.end(), entry);
  const bool wasShown = !filtered_ || (shownAt != shown_.end() && *shownAt == entry);
  foldedGarbage_ += entries_[entry].length + 1;
  const Entry renamed = makeEntry(document);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(entry));
  const std::size_t place = placeOf(document);
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(place), renamed);
  if (!filtered_)
    return;
  if (wasShown)
    shown_.erase(shownAt);
  // Only the entries between its old and new place move, by one.
  const std::size_t low = std::min(entry, place), high = std::max(entry, place);
  const auto first = std::lower_bound(shown_.begin(), shown_.end(), low + (entry < place ? 1 : 0));
  for (auto it = first; it != shown_.end() && *it <= high; ++it)
    *it = entry < place ? *it - 1 : *it + 1;
  if (wasShown || passes(entries_[place]))
    shown_.insert(std::lower_bound(shown_.begin(), shown_.end(), place),
                  static_cast<std::uint32_t>(place));
}

std::vector<char> LibraryModel::shownFlags() const {
  std::vector<char> flags(entries_.size(), filtered_ ? 0 : 1);
  if (filtered_)
    for (std::uint32_t e : shown_)
      flags[e] = 1;
  return flags;
}

void LibraryModel::setShown(const std::vector<char>& flags) {
  if (!filtered_)
    return;
  shown_.clear();
  for (std::size_t e = 0; e < flags.size(); ++e)
    if (flags[e])
      shown_.push_back(static_cast<std::uint32_t>(e));
}

void LibraryModel::insertedAll(const std::vector<DocRef>& refs) {
  if (refs.empty())
    return;
  changeLayout([&] {
    SortKeys added(refs.size());
    std::vector<Entry> made;
    made.reserve(refs.size());
    for (const DocRef& ref : refs)
      if (ref) {
        added.add(ref.get());
        made.push_back(makeEntry(ref.get()));
      }
    added.sort();
    // Each new name finds its place among the old by a galloping search from
    // the place of the one before: O(k log(N / k)) keys made, where a merge
    // reading every old key would make N, again for each slice of an import.
    // The names shown stay shown, a renamed one too; the new ones by the filter.
    const std::vector<char> wasShown = shownFlags();
    std::vector<Entry> merged;
    std::vector<char> shown;
    merged.reserve(entries_.size() + made.size());
    shown.reserve(entries_.size() + made.size());
    std::size_t copied = 0;
    std::string probe;
    for (std::size_t next = 0; next < added.size(); ++next) {
      const auto newBefore = [&](std::size_t old) {
        const Document* at = entries_[old].document;
        return compareNameBytes(keyOf(at, probe), at->name(), added.key(next), added.name(next)) >= 0;
      };
      const std::size_t place = gallop(copied, entries_.size(), newBefore);
      for (; copied < place; ++copied) {
        merged.push_back(entries_[copied]);
        shown.push_back(wasShown[copied]);
      }
      const Entry& e = made[added.number(next)];
      merged.push_back(e);
      shown.push_back(passes(e) ? 1 : 0);
    }
    for (; copied < entries_.size(); ++copied) {
      merged.push_back(entries_[copied]);
      shown.push_back(wasShown[copied]);
    }
    entries_ = std::move(merged);
    rewriteFolded();
    setShown(shown);
  });
}

void LibraryModel::removedAll(const std::vector<DocRef>& refs) {
  if (refs.empty())
    return;
  std::unordered_set<const Document*> gone;
  gone.reserve(refs.size());
  for (const DocRef& ref : refs)
    gone.insert(ref.get());
  changeLayout([&] {
    const std::vector<char> wasShown = shownFlags();
    std::vector<char> shown;
    shown.reserve(wasShown.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (gone.contains(entries_[i].document)) {
        foldedGarbage_ += entries_[i].length + 1;
        continue;
      }
      entries_[kept++] = entries_[i];
      shown.push_back(wasShown[i]);
    }
    entries_.resize(kept);
    setShown(shown);
  });
  compactFolded();
}

void LibraryModel::compactFolded() {
  // Renames and removals leave their old folded names behind; once those are
  // half the buffer, it is rewritten from the names still listed.
  if (foldedGarbage_ >= 4096 && foldedGarbage_ * 2 >= folded_.size())
    rewriteFolded();
}

void LibraryModel::rewriteFolded() {
  std::string compact;
  compact.reserve(folded_.size() - foldedGarbage_);
  for (Entry& e : entries_) {
    const std::string_view name = foldedName(e);
    e.folded = static_cast<std::uint32_t>(compact.size());
    compact.append(name);
    compact.push_back('\0');
  }
  folded_ = std::move(compact);
  foldedGarbage_ = 0;
  foldedInOrder_ = true;
}
