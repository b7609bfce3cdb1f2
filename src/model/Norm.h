#pragma once

#include "Document.h"
#include "SieveSet.h"

#include <array>
#include <memory>
#include <span>

inline constexpr int RequirementCount = 13;

// A norm ("ГОСТ"): the grading envelope of a mix and thirteen requirement texts.
class Norm : public Document {
public:
  static const std::string Keyword;
  Norm();

  const std::string& keyword() const override { return Keyword; }
  void write(File& file) const override;
  bool read(File& file) override;

  // Bounds at a sieve of the default series. A norm on another series keeps
  // its envelope: the call changes nothing and answers the carried bound.
  double setUpper(int sieve, double x);
  double setLower(int sieve, double x);
  // Bounds at a sieve of the norm's own series (sieves()), each curve kept
  // non-decreasing and the lower one never above the upper one.
  double setUpperBound(int sieve, double x);
  double setLowerBound(int sieve, double x);
  // Stored as typed (a line feed becomes a blank); announces nothing.
  void setRequirement(int index, const std::string& text);

  const std::array<std::string, RequirementCount>& requirements() const { return requirements_; }
  // The envelope at the default series' sieves; for a norm on another series
  // its bounds carried to them (carryGrading), for views of the default series only.
  const Grading& upper() const { return upper_; }
  const Grading& lower() const { return lower_; }
  // The series the envelope is set on: the default unless set.
  const SieveSet& sieves() const;
  // The bounds, one for each sieve of sieves().
  std::span<const double> upperBounds() const;
  std::span<const double> lowerBounds() const;
  // Puts the norm on another series: a sieve of a size both have keeps its
  // bounds, the others take them carried from the old series. Announced as
  // SievesChanged with both curves.
  void setSieves(const SieveSet& sieves);

private:
  void moveBounds(std::span<double> bounds, int sieve, double x, std::uint32_t flag);
  std::span<double> upperCurve();
  std::span<double> lowerCurve();
  void carryToDefault();
  void readBounds(File& file, int from, int count, bool& damaged);
  void readBoundsLine(int sieve, std::string_view line, bool& damaged);

  // An envelope on a series other than the default, with the series.
  struct OwnSeries {
    const SieveSet* sieves; // shared by every document on the series (sharedSieves)
    std::array<double, MaxSieveCount> upper{};
    std::array<double, MaxSieveCount> lower{};
  };

  std::array<std::string, RequirementCount> requirements_;
  Grading upper_{};
  Grading lower_{};
  std::unique_ptr<OwnSeries> own_; // only for a norm not on the default series
};
