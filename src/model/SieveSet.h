#pragma once

#include "Sieves.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The most sieves a series may have.
inline constexpr int MaxSieveCount = 16;

// A series of sieves a grading is measured or a norm is set on: sizes in mm,
// finest first, strictly increasing, each within 0.01..125 mm, at most
// MaxSieveCount. The default is the eleven of SieveSeries, which every
// document has unless it says otherwise.
class SieveSet {
public:
  SieveSet();
  // The sizes, when they make a series (sieveSetRefusal finds nothing).
  static std::optional<SieveSet> of(std::span<const double> sizes);

  int count() const { return count_; }
  double size(int sieve) const { return sizes_[static_cast<std::size_t>(sieve)]; }
  std::span<const double> sizes() const {
    return {sizes_.data(), static_cast<std::size_t>(count_)};
  }
  // The index of the sieve of exactly that size, or -1.
  int find(double size) const;
  bool isDefault() const;
  // The size as the grids head its column: "0.071", "11.2", "40".
  std::string label(int sieve) const;

  bool operator==(const SieveSet& other) const;

private:
  std::array<double, MaxSieveCount> sizes_{};
  int count_ = 0;
};

// The default series, made once.
const SieveSet& defaultSieves();

// The one process-wide instance equal to sieves: the default series for the
// default, otherwise a series kept for the life of the process. Documents on
// the same series point at one instance instead of holding a copy each; a
// library holds few distinct series. Safe to call from any thread.
const SieveSet& sharedSieves(const SieveSet& sieves);

// Why typed sizes are no series, and at which of them (index into the sizes).
struct SieveSetRefusal {
  enum class Reason { Empty, TooMany, OutOfRange, Repeated, Falls };
  Reason reason = Reason::Empty;
  int index = 0;
};

// The first fault found, finest size first: no sizes, more than MaxSieveCount,
// a size outside 0.01..125 mm (or no number), a size given twice, a size below
// the one before it.
std::optional<SieveSetRefusal> sieveSetRefusal(std::span<const double> sizes);
// The refusal in Russian, naming the size (code page 1251).
std::string sieveSetRefusalText(const SieveSetRefusal& refusal, std::span<const double> sizes);

// The sizes as the files write them: each as its shortest exact text, one blank between.
std::string sieveSetText(const SieveSet& sieves);
// The sizes of such a text, each read as parseNumber reads it; leftover is
// set for anything that is no number. Up to MaxSieveCount + 1 sizes are read.
std::vector<double> parseSieveSizes(std::string_view text, bool& leftover);
// The shared series (sharedSieves) of a record's series line, or none when its
// sizes make no series (damaged is then set, as for leftover text); sizes is
// how many sizes the line has, so many value lines follow it. The last line's
// answer is kept per thread: a library's records on one series repeat it.
const SieveSet* sharedSeriesOfLine(std::string_view line, std::size_t& sizes, bool& damaged);

// A series a standard sets, by the name a new norm offers it under (code page 1251).
struct NamedSieveSet {
  std::string name;
  SieveSet sieves;
};
// The default first, then the series of GOST R 58406 (0.063 … 45 mm, of which
// each mix type uses a run of sieves).
const std::vector<NamedSieveSet>& standardSieveSets();
