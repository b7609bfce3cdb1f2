#include "library/NameOrder.h"

#include "platform/QtText.h"

#include <array>

// The order of the names: case-folded, ё as е, so Cyrillic names follow the
// alphabet, and runs of digits by their value (ГОСТ 9128 before ГОСТ 31015).
// Each name becomes a key of big-endian UTF-16 bytes that compares byte by
// byte (memcmp); a run of digits is written as '0', its length, then its
// digits without leading zeros. A locale collator would cost more than all
// the rest of filling a large tree.
std::string nameSortKey(const QString& name) {
  const QString folded = name.toLower();
  std::string key;
  key.reserve(2 * static_cast<std::size_t>(folded.size()) + 8);
  const auto push = [&key](char16_t c) {
    key.push_back(static_cast<char>(c >> 8));
    key.push_back(static_cast<char>(c & 0xFF));
  };
  const qsizetype n = folded.size();
  for (qsizetype i = 0; i < n;) {
    const char16_t c = folded[i].unicode();
    if (c < u'0' || c > u'9') {
      push(c == u'ё' ? u'е' : c);
      ++i;
      continue;
    }
    while (i < n - 1 && folded[i] == u'0' && folded[i + 1].isDigit())
      ++i;
    qsizetype end = i;
    while (end < n && folded[end] >= u'0' && folded[end] <= u'9')
      ++end;
    push(u'0');
    push(static_cast<char16_t>(end - i));
    for (; i < end; ++i)
      push(folded[i].unicode());
  }
  return key;
}

// Keys first; the names as typed break ties, so the order is total.
int compareNames(const std::string& keyA, const QString& a, const std::string& keyB,
                 const QString& b) {
  const int byKey = keyA.compare(keyB);
  return byKey != 0 ? byKey : QString::compare(a, b);
}

namespace {

// Each byte's character as nameSortKey reads it: lowered, and whether it is a
// digit by Qt's rule. A byte whose character lowers to more than one (none in
// code page 1251 today) sends its names down nameSortKey's own road.
struct ByteOrder {
  std::array<char16_t, 256> lowered{};
  std::array<char16_t, 256> character{}; // as typed, for the tie
  std::array<bool, 256> digit{};
  std::array<bool, 256> plain{}; // lowers to one character
};

const ByteOrder& byteOrder() {
  static const ByteOrder table = [] {
    ByteOrder t;
    for (int b = 0; b < 256; ++b) {
      const std::size_t at = static_cast<std::size_t>(b);
      const QString one = toQt(std::string(1, static_cast<char>(b)));
      const QString lowered = one.toLower();
      t.character[at] = one.at(0).unicode();
      t.plain[at] = lowered.size() == 1;
      t.lowered[at] = t.plain[at] ? lowered.at(0).unicode() : t.character[at];
      t.digit[at] = t.plain[at] && lowered.at(0).isDigit();
    }
    return t;
  }();
  return table;
}

unsigned char byteAt(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

} // namespace

// nameSortKey's loop, step for step, on the lowered characters the table gives.
void appendNameSortKey(std::string_view cp1251, std::string& key) {
  const ByteOrder& t = byteOrder();
  for (unsigned char b : cp1251)
    if (!t.plain[b]) {
      key += nameSortKey(toQt(std::string(cp1251)));
      return;
    }
  const std::size_t n = cp1251.size();
  // Two bytes a character, and a run of digits four more: six a byte at most,
  // written in place and cut to size after.
  const std::size_t start = key.size();
  key.resize(start + 6 * n);
  char* out = key.data() + start;
  const auto push = [&out](char16_t c) {
    *out++ = static_cast<char>(c >> 8);
    *out++ = static_cast<char>(c & 0xFF);
  };
  const auto lowered = [&](std::size_t i) { return t.lowered[byteAt(cp1251, i)]; };
  for (std::size_t i = 0; i < n;) {
    const char16_t c = lowered(i);
    if (c < u'0' || c > u'9') {
      push(c == u'ё' ? u'е' : c);
      ++i;
      continue;
    }
    while (i + 1 < n && lowered(i) == u'0' && t.digit[byteAt(cp1251, i + 1)])
      ++i;
    std::size_t end = i;
    while (end < n && lowered(end) >= u'0' && lowered(end) <= u'9')
      ++end;
    push(u'0');
    push(static_cast<char16_t>(end - i));
    for (; i < end; ++i)
      push(lowered(i));
  }
  key.resize(static_cast<std::size_t>(out - key.data()));
}

int compareNameBytes(std::string_view keyA, std::string_view a, std::string_view keyB,
                     std::string_view b) {
  const int byKey = keyA.compare(keyB);
  if (byKey != 0)
    return byKey;
  // QString::compare's order: UTF-16 code units, the shorter first.
  const ByteOrder& t = byteOrder();
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t ca = t.character[byteAt(a, i)], cb = t.character[byteAt(b, i)];
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
