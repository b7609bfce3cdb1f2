#include "SieveSet.h"

#include "Cp1251.h"
#include "NumberText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace {

constexpr double SmallestSize = 0.01;
constexpr double LargestSize = 125;

} // namespace

SieveSet::SieveSet() : count_(SieveCount) {
  std::copy(SieveSeries.begin(), SieveSeries.end(), sizes_.begin());
}

std::optional<SieveSet> SieveSet::of(std::span<const double> sizes) {
  if (sieveSetRefusal(sizes))
    return std::nullopt;
  SieveSet sieves;
  sieves.sizes_.fill(0);
  std::copy(sizes.begin(), sizes.end(), sieves.sizes_.begin());
  sieves.count_ = static_cast<int>(sizes.size());
  return sieves;
}

int SieveSet::find(double size) const {
  for (int s = 0; s < count_; ++s)
    if (sizes_[static_cast<std::size_t>(s)] == size)
      return s;
  return -1;
}

bool SieveSet::isDefault() const { return *this == defaultSieves(); }

std::string SieveSet::label(int sieve) const { return shortestText(size(sieve)); }

bool SieveSet::operator==(const SieveSet& other) const {
  // Most documents share the one default series.
  if (this == &other)
    return true;
  return count_ == other.count_ &&
         std::equal(sizes_.begin(), sizes_.begin() + count_, other.sizes_.begin());
}

const SieveSet& defaultSieves() {
  static const SieveSet sieves;
  return sieves;
}

namespace {

std::size_t hashOf(const SieveSet& sieves) {
  std::uint64_t h = static_cast<std::uint64_t>(sieves.count());
  for (const double size : sieves.sizes())
    h = (h ^ std::bit_cast<std::uint64_t>(size)) * 0x100000001b3ULL;
  return static_cast<std::size_t>(h);
}

} // namespace

const SieveSet& sharedSieves(const SieveSet& sieves) {
  if (sieves.isDefault())
    return defaultSieves();
  // A deque keeps every instance where it was made; the series are never let go.
  static std::mutex lock;
  static std::deque<SieveSet> kept;
  static std::unordered_multimap<std::size_t, const SieveSet*> byHash;
  const std::size_t hash = hashOf(sieves);
  const std::scoped_lock guard(lock);
  const auto [first, last] = byHash.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (*it->second == sieves)
      return *it->second;
  const SieveSet& made = kept.emplace_back(sieves);
  byHash.emplace(hash, &made);
  return made;
}

const SieveSet* sharedSeriesOfLine(std::string_view line, std::size_t& sizes, bool& damaged) {
  thread_local std::string lastLine;
  thread_local const SieveSet* lastSeries = nullptr;
  thread_local std::size_t lastSizes = 0;
  thread_local bool lastDamaged = false;
  if (line != lastLine || lastLine.empty()) {
    lastLine.assign(line);
    lastDamaged = false;
    const std::vector<double> read = parseSieveSizes(line, lastDamaged);
    const std::optional<SieveSet> series = SieveSet::of(read);
    lastSeries = series ? &sharedSieves(*series) : nullptr;
    lastSizes = read.size();
  }
  sizes = lastSizes;
  damaged |= lastDamaged || !lastSeries;
  return lastSeries;
}

std::optional<SieveSetRefusal> sieveSetRefusal(std::span<const double> sizes) {
  using Reason = SieveSetRefusal::Reason;
  if (sizes.empty())
    return SieveSetRefusal{Reason::Empty, 0};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double x = sizes[i];
    const int index = static_cast<int>(i);
    if (i == MaxSieveCount)
      return SieveSetRefusal{Reason::TooMany, index};
    // Written so that a size that is no number is out of range too.
    if (!(x >= SmallestSize && x <= LargestSize))
      return SieveSetRefusal{Reason::OutOfRange, index};
    if (std::find(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(i), x) !=
        sizes.begin() + static_cast<std::ptrdiff_t>(i))
      return SieveSetRefusal{Reason::Repeated, index};
    if (i > 0 && x < sizes[i - 1])
      return SieveSetRefusal{Reason::Falls, index};
  }
  return std::nullopt;
}

std::string sieveSetRefusalText(const SieveSetRefusal& refusal, std::span<const double> sizes) {
  using Reason = SieveSetRefusal::Reason;
  const auto at = [&](int i) {
    return i >= 0 && static_cast<std::size_t>(i) < sizes.size()
               ? shortestText(sizes[static_cast<std::size_t>(i)])
               : std::string("?");
  };
  const std::string place =
      "Сито " + std::to_string(refusal.index + 1) + " (" + at(refusal.index) + " мм): ";
  switch (refusal.reason) {
  case Reason::Empty:
    return cp1251("Не задано ни одного сита.");
  case Reason::TooMany:
    return cp1251("Сит больше " + std::to_string(MaxSieveCount) + ": лишнее начинается с " +
                  at(refusal.index) + " мм.");
  case Reason::OutOfRange:
    return cp1251(place + "размер должен быть от 0.01 до 125 мм.");
  case Reason::Repeated:
    return cp1251(place + "этот размер уже есть в ряду.");
  case Reason::Falls:
    return cp1251(place + "размер меньше предыдущего " + at(refusal.index - 1) +
                  " мм; сита идут от мелкого к крупному.");
  }
  return {};
}

std::string sieveSetText(const SieveSet& sieves) {
  std::string text;
  for (int s = 0; s < sieves.count(); ++s) {
    if (s)
      text += ' ';
    text += shortestText(sieves.size(s));
  }
  return text;
}

std::vector<double> parseSieveSizes(std::string_view text, bool& leftover) {
  std::vector<double> sizes;
  while (sizes.size() <= MaxSieveCount) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
      break;
    text.remove_prefix(start);
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    sizes.push_back(parseNumber(text.substr(0, end), leftover));
    text.remove_prefix(end);
  }
  if (text.find_first_not_of(" \t") != std::string_view::npos)
    leftover = true;
  return sizes;
}

namespace {

SieveSet series(std::initializer_list<double> sizes) {
  return *SieveSet::of(std::span<const double>(sizes.begin(), sizes.size()));
}

} // namespace

const std::vector<NamedSieveSet>& standardSieveSets() {
  static const std::vector<NamedSieveSet> sets = {
      {cp1251("ГОСТ 9128 (0.071–40 мм)"), defaultSieves()},
      {cp1251("ГОСТ Р 58406 (0.063–45 мм)"),
       series({0.063, 0.125, 0.25, 0.5, 1, 2, 4, 8, 11.2, 16, 22.4, 31.5, 45})},
  };
  return sets;
}
