#include "library/NameOrder.h"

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
