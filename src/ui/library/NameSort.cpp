#include "library/NameSort.h"

#include "library/NameOrder.h"
#include "platform/QtText.h"
#include "Document.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace {

// What nameSortKey makes of each byte of a code page 1251 name, read from Qt
// once: the byte's character lowered (ё as е), and the character itself for
// the tie-break. Valid only when every byte lowers to one character and only
// ASCII digits are digits, which holds for the code page; should a Qt ever
// differ, the order falls back to nameSortKey itself.
struct ByteUnits {
  std::array<char16_t, 256> lowered{};
  std::array<char16_t, 256> decoded{};
  bool exact = true;
};

const ByteUnits& byteUnits() {
  static const ByteUnits table = [] {
    ByteUnits t;
    for (int b = 0; b < 256; ++b) {
      const QString one = toQt(std::string(1, static_cast<char>(b)));
      const QString lower = one.toLower();
      const auto i = static_cast<std::size_t>(b);
      t.decoded[i] = one.size() == 1 ? one[0].unicode() : char16_t(0);
      if (one.size() != 1 || lower.size() != 1) {
        t.exact = false;
        continue;
      }
      const char16_t c = lower[0].unicode();
      t.lowered[i] = c == u'ё' ? u'е' : c;
      // A digit run starts at a byte that is an ASCII digit, lowered or not.
      const bool ascii = c >= u'0' && c <= u'9';
      if (lower[0].isDigit() != ascii || ascii != (b >= '0' && b <= '9'))
        t.exact = false;
    }
    return t;
  }();
  return table;
}

bool isDigit(unsigned char b) { return b >= '0' && b <= '9'; }

// nameSortKey's units for a name, each handed to unit, a run of digits as
// '0', its length (handed to length as well), then the digits without
// leading zeros.
template <class Unit, class Length>
void forEachKeyUnit(std::string_view name, const ByteUnits& units, Unit unit, Length length) {
  const std::size_t n = name.size();
  for (std::size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (!isDigit(c)) {
      unit(units.lowered[c]);
      ++i;
      continue;
    }
    while (i < n - 1 && name[i] == '0' && isDigit(static_cast<unsigned char>(name[i + 1])))
      ++i;
    std::size_t end = i;
    while (end < n && isDigit(static_cast<unsigned char>(name[end])))
      ++end;
    unit(u'0');
    length(static_cast<char16_t>(end - i));
    unit(static_cast<char16_t>(end - i));
    for (; i < end; ++i)
      unit(static_cast<char16_t>(name[i]));
  }
}

// How a key's units are written. Keys compare unit by unit, so any map of
// the units that keeps their order keeps the order of the keys: when the
// units that can occur (every byte's lowered character and the lengths of
// the runs met) are 256 or fewer, as they are but for runs of a hundred
// digits and more, each is written as its rank in one byte, else as itself
// in two, big-endian. Either way keys compare byte by byte at memcmp's speed.
struct KeyCode {
  bool narrow = false;
  std::vector<unsigned char> rank; // by unit, when narrow

  KeyCode(const std::vector<char>& lengthsMet, const ByteUnits& units) {
    std::vector<char> present = lengthsMet;
    for (char16_t u : units.lowered)
      present[u] = 1;
    rank.assign(present.size(), 0);
    std::size_t next = 0;
    for (std::size_t u = 0; u < present.size() && next <= 256; ++u)
      if (present[u])
        rank[u] = static_cast<unsigned char>(next++);
    narrow = next <= 256;
    if (!narrow)
      rank.clear();
  }
  std::size_t bytesPerUnit() const { return narrow ? 1 : 2; }
  char* write(char* out, char16_t u) const {
    if (narrow) {
      *out++ = static_cast<char>(rank[u]);
    } else {
      *out++ = static_cast<char>(u >> 8);
      *out++ = static_cast<char>(u & 0xFF);
    }
    return out;
  }
};

// QString::compare of the two names as Qt decodes them: code unit by code unit.
int compareDecoded(std::string_view a, std::string_view b, const ByteUnits& units) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = units.decoded[static_cast<unsigned char>(a[i])];
    const char16_t y = units.decoded[static_cast<unsigned char>(b[i])];
    if (x != y)
      return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void sortThroughQt(std::vector<const Document*>& documents) {
  struct Keyed {
    std::string key;
    QString name;
    const Document* document;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(documents.size());
  for (const Document* d : documents) {
    QString name = toQt(d->name());
    keyed.push_back({nameSortKey(name), std::move(name), d});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return compareNames(a.key, a.name, b.key, b.name) < 0;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i)
    documents[i] = keyed[i].document;
}

// std::sort on up to four threads for a large list: each sorts a part, then
// the parts are merged. The order is total (names equal in every unit are
// the same name), so the result is the one a single sort gives.
template <class T, class Less>
void sortInParts(std::vector<T>& items, Less less) {
  constexpr std::size_t PartAtLeast = 100000;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts = std::min<std::size_t>({4, cores, items.size() / PartAtLeast});
  if (parts < 2) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  std::vector<std::size_t> bounds;
  for (std::size_t p = 0; p <= parts; ++p)
    bounds.push_back(items.size() * p / parts);
  const auto at = [&items](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  {
    std::vector<std::jthread> sorters;
    for (std::size_t p = 1; p < parts; ++p)
      sorters.emplace_back([&, p] { std::sort(at(bounds[p]), at(bounds[p + 1]), less); });
    std::sort(at(bounds[0]), at(bounds[1]), less);
  }
  for (std::size_t p = 1; p < parts; ++p)
    std::inplace_merge(items.begin(), at(bounds[p]), at(bounds[p + 1]), less);
}

} // namespace

void sortByName(std::vector<const Document*>& documents) {
  const ByteUnits& units = byteUnits();
  if (!units.exact) {
    sortThroughQt(documents);
    return;
  }
  struct Key {
    std::uint32_t at;
    std::uint32_t length;
    const Document* document;
  };
  // Measured first, so the one buffer is taken once at its size: grown as it
  // fills, a million keys would briefly hold twice their room and more.
  std::size_t unitCount = 0;
  std::vector<char> lengthsMet(65536, 0);
  for (const Document* d : documents)
    forEachKeyUnit(d->name(), units, [&unitCount](char16_t) { ++unitCount; },
                   [&lengthsMet](char16_t length) { lengthsMet[length] = 1; });
  const KeyCode code(lengthsMet, units);
  std::string keys(unitCount * code.bytesPerUnit(), '\0');
  std::vector<Key> order;
  order.reserve(documents.size());
  char* out = keys.data();
  for (const Document* d : documents) {
    char* const start = out;
    forEachKeyUnit(d->name(), units, [&out, &code](char16_t u) { out = code.write(out, u); },
                   [](char16_t) {});
    order.push_back({static_cast<std::uint32_t>(start - keys.data()),
                     static_cast<std::uint32_t>(out - start), d});
  }
  const std::string_view all(keys);
  sortInParts(order, [&](const Key& a, const Key& b) {
    const int byKey = all.substr(a.at, a.length).compare(all.substr(b.at, b.length));
    if (byKey != 0)
      return byKey < 0;
    return compareDecoded(a.document->name(), b.document->name(), units) < 0;
  });
  for (std::size_t i = 0; i < order.size(); ++i)
    documents[i] = order[i].document;
}
