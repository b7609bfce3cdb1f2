#include "Norm.h"

#include "ChangeFlags.h"
#include "Cp1251.h"
#include "File.h"
#include "NumberText.h"
#include "SieveGrading.h"

namespace {

// Converted once: a library's load makes thousands of documents before naming them.
const std::string& defaultName() {
  static const std::string name = cp1251("Безымянный ГОСТ");
  return name;
}

// Opens a record's envelope on a series other than the default: where every
// other record has its finest sieve's bounds, numbers.
const std::string SievesWord = "sieves";

} // namespace

const std::string Norm::Keyword = "norm";

Norm::Norm() : Document(defaultName()) {}

void Norm::moveBounds(std::span<double> bounds, int sieve, double x, std::uint32_t flag) {
  // Keep one curve non-decreasing around the sieve being set to x.
  for (int i = 0; i < sieve; ++i) {
    if (x < bounds[i]) {
      bounds[i] = x;
      notifyChanged(flag, i);
    }
  }
  for (int i = sieve + 1; i < static_cast<int>(bounds.size()); ++i) {
    if (x > bounds[i]) {
      bounds[i] = x;
      notifyChanged(flag, i);
    }
  }
}

std::span<double> Norm::upperCurve() {
  if (own_)
    return {own_->upper.data(), static_cast<std::size_t>(own_->sieves->count())};
  return upper_;
}

std::span<double> Norm::lowerCurve() {
  if (own_)
    return {own_->lower.data(), static_cast<std::size_t>(own_->sieves->count())};
  return lower_;
}

double Norm::setUpper(int sieve, double x) {
  if (own_)
    return sieve >= 0 && sieve < SieveCount ? upper_[sieve] : 0;
  return setUpperBound(sieve, x);
}

double Norm::setLower(int sieve, double x) {
  if (own_)
    return sieve >= 0 && sieve < SieveCount ? lower_[sieve] : 0;
  return setLowerBound(sieve, x);
}

double Norm::setUpperBound(int sieve, double x) {
  const std::span<double> upper = upperCurve();
  const std::span<double> lower = lowerCurve();
  if (sieve < 0 || sieve >= static_cast<int>(upper.size()))
    return 0;
  if (!differs(x, upper[sieve]))
    return upper[sieve];
  x = clampTo(x, 0, 100);
  moveBounds(upper, sieve, x, UpperChanged);
  if (x < lower[sieve]) {
    moveBounds(lower, sieve, x, LowerChanged);
    lower[sieve] = x;
    notifyChanged(LowerChanged, sieve);
  }
  upper[sieve] = x;
  if (own_)
    carryToDefault();
  notifyChanged(UpperChanged | CurveChanged, sieve);
  return upper[sieve];
}

double Norm::setLowerBound(int sieve, double x) {
  const std::span<double> upper = upperCurve();
  const std::span<double> lower = lowerCurve();
  if (sieve < 0 || sieve >= static_cast<int>(lower.size()))
    return 0;
  if (!differs(x, lower[sieve]))
    return lower[sieve];
  x = clampTo(x, 0, 100);
  moveBounds(lower, sieve, x, LowerChanged);
  if (x > upper[sieve]) {
    moveBounds(upper, sieve, x, UpperChanged);
    upper[sieve] = x;
    notifyChanged(UpperChanged, sieve);
  }
  lower[sieve] = x;
  if (own_)
    carryToDefault();
  notifyChanged(LowerChanged | CurveChanged, sieve);
  return lower[sieve];
}

const SieveSet& Norm::sieves() const { return own_ ? *own_->sieves : defaultSieves(); }

std::span<const double> Norm::upperBounds() const {
  if (own_)
    return {own_->upper.data(), static_cast<std::size_t>(own_->sieves->count())};
  return upper_;
}

std::span<const double> Norm::lowerBounds() const {
  if (own_)
    return {own_->lower.data(), static_cast<std::size_t>(own_->sieves->count())};
  return lower_;
}

void Norm::carryToDefault() {
  const SieveGrading upper = carryGrading(*own_->sieves, upperBounds(), defaultSieves()).grading;
  const SieveGrading lower = carryGrading(*own_->sieves, lowerBounds(), defaultSieves()).grading;
  std::copy_n(upper.values.begin(), SieveCount, upper_.begin());
  std::copy_n(lower.values.begin(), SieveCount, lower_.begin());
}

void Norm::setSieves(const SieveSet& sieves) {
  if (sieves == this->sieves())
    return;
  const SieveGrading upper = carryGrading(this->sieves(), upperBounds(), sieves).grading;
  const SieveGrading lower = carryGrading(this->sieves(), lowerBounds(), sieves).grading;
  if (sieves.isDefault()) {
    own_.reset();
    std::copy_n(upper.values.begin(), SieveCount, upper_.begin());
    std::copy_n(lower.values.begin(), SieveCount, lower_.begin());
  } else {
    own_ = std::make_unique<OwnSeries>(OwnSeries{&sharedSieves(sieves), upper.values, lower.values});
    carryToDefault();
  }
  notifyChanged(SievesChanged | UpperChanged | LowerChanged | CurveChanged, 0);
}

void Norm::setRequirement(int index, const std::string& text) {
  if (index >= 0 && index < RequirementCount) {
    requirements_[index] = singleLine(text);
    noteEdit();
  }
}

void Norm::write(File& file) const {
  Document::write(file);
  // The record's lines in one text and one write.
  std::string text;
  text.reserve(512);
  if (own_) {
    text += SievesWord;
    text += '\n';
    text += sieveSetText(*own_->sieves);
    text += '\n';
  }
  const std::span<const double> lower = lowerBounds();
  const std::span<const double> upper = upperBounds();
  for (std::size_t i = 0; i < lower.size(); ++i) {
    appendFixed4(text, lower[i]);
    text += ' ';
    appendFixed4(text, upper[i]);
    text += '\n';
  }
  for (const std::string& requirement : requirements_) {
    text += requirement;
    text += '\n';
  }
  file.writeText(text);
}

bool Norm::read(File& file) {
  bool damaged = false;
  const std::string_view first = file.nextLine();
  if (first == SievesWord) {
    // Sizes that make no series leave the norm on the default series, its
    // bounds' lines read past.
    std::size_t sizes = 0;
    const SieveSet* sieves = sharedSeriesOfLine(file.nextLine(), sizes, damaged);
    if (sieves) {
      setSieves(*sieves);
      readBounds(file, 0, sieves->count(), damaged);
    } else {
      for (std::size_t i = 0; i < sizes; ++i)
        file.nextLine();
    }
  } else {
    readBoundsLine(0, first, damaged);
    readBounds(file, 1, SieveCount, damaged);
  }
  for (std::string& requirement : requirements_) {
    requirement.assign(file.nextLine());
  }
  if (damaged)
    noteDamageOnRead();
  return true;
}

void Norm::readBounds(File& file, int from, int count, bool& damaged) {
  for (int i = from; i < count; ++i)
    readBoundsLine(i, file.nextLine(), damaged);
}

void Norm::readBoundsLine(int sieve, std::string_view line, bool& damaged) {
  if (line.size() >= LongNumbersLine) {
    damaged = true;
    return;
  }
  // As for a receipt's entry: the numbers read are kept, a missing one
  // leaves its bound as it was and counts as damage.
  float bounds[2];
  const int read = scanFloats(line, bounds, 2, damaged);
  if (read > 0)
    setLowerBound(sieve, bounds[0]);
  if (read > 1)
    setUpperBound(sieve, bounds[1]);
  if (read < 2)
    damaged = true;
}
