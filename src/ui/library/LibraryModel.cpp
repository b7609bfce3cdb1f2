#include "library/LibraryModel.h"

#include "library/NameOrder.h"
#include "library/NameSort.h"
#include "platform/QtText.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <unordered_set>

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

// A name's sort key with its text, so equal keys fall back to the names.
struct Keyed {
  std::string key;
  QString name;
};

Keyed keyed(const Document* document) {
  QString name = toQt(document->name());
  std::string key = nameSortKey(name);
  return {std::move(key), std::move(name)};
}

bool before(const Keyed& a, const Keyed& b) {
  return compareNames(a.key, a.name, b.key, b.name) < 0;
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
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [document](const Entry& e) { return e.document == document; });
  return static_cast<std::size_t>(it - entries_.begin());
}

int LibraryModel::rowOf(const Document* document) const {
  const std::size_t entry = entryOf(document);
  if (entry == entries_.size())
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

std::size_t LibraryModel::placeOf(const Document* document) const {
  const Keyed key = keyed(document);
  const auto it = std::upper_bound(entries_.begin(), entries_.end(), key,
                                   [](const Keyed& k, const Entry& e) {
                                     return before(k, keyed(e.document));
                                   });
  return static_cast<std::size_t>(it - entries_.begin());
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
  const int row = rowOf(ref.get());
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

void LibraryModel::nameChanged(const DocRef& ref) {
  if (!ref)
    return;
  const std::size_t entry = entryOf(ref.get());
  if (entry == entries_.size())
    return;
  // The renamed name keeps its row shown whatever the filter, as a rename
  // typed under a filter should not make the name vanish under the cursor.
  changeLayout([&] {
    const bool wasShown = rowOf(ref.get()) >= 0;
    foldedGarbage_ += entries_[entry].length + 1;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(entry));
    const std::size_t place = placeOf(ref.get());
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(place), makeEntry(ref.get()));
    if (!filtered_)
      return;
    std::vector<std::uint32_t> shown;
    shown.reserve(shown_.size() + 1);
    for (std::uint32_t e : shown_) {
      if (e == entry)
        continue;
      shown.push_back(e > entry ? e - 1 : e);
    }
    for (std::uint32_t& e : shown)
      e += e >= place ? 1 : 0;
    if (wasShown || passes(entries_[place]))
      shown.insert(std::lower_bound(shown.begin(), shown.end(), place),
                   static_cast<std::uint32_t>(place));
    shown_ = std::move(shown);
  });
  compactFolded();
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
    std::vector<std::pair<Keyed, Entry>> added;
    added.reserve(refs.size());
    for (const DocRef& ref : refs)
      if (ref)
        added.emplace_back(keyed(ref.get()), makeEntry(ref.get()));
    std::sort(added.begin(), added.end(),
              [](const auto& a, const auto& b) { return before(a.first, b.first); });
    // A merge reads each old name's key once: O(N + k log k) in all. The
    // names shown stay shown, a renamed one too; the new ones by the filter.
    const std::vector<char> wasShown = shownFlags();
    std::vector<Entry> merged;
    std::vector<char> shown;
    merged.reserve(entries_.size() + added.size());
    shown.reserve(entries_.size() + added.size());
    const auto add = [&](const Entry& e, bool show) {
      merged.push_back(e);
      shown.push_back(show ? 1 : 0);
    };
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Keyed old = keyed(entries_[i].document);
      for (; next < added.size() && !before(old, added[next].first); ++next)
        add(added[next].second, passes(added[next].second));
      add(entries_[i], wasShown[i] != 0);
    }
    for (; next < added.size(); ++next)
      add(added[next].second, passes(added[next].second));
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
