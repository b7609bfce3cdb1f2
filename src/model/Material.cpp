#include "Material.h"

#include "ChangeFlags.h"
#include "Cp1251.h"
#include "File.h"
#include "NumberText.h"
#include "SieveGrading.h"

namespace {

double readNumber(File& file, bool& damaged) { return parseNumber(file.nextLine(), damaged); }

void appendLine(std::string& text, double x) {
  appendFixed4(text, x);
  text += '\n';
}

// The partial residue at a position of a curve: 0 above its coarsest sieve,
// the count of its sieves the pan.
double residueOf(std::span<const double> passing, int position) {
  const int count = static_cast<int>(passing.size());
  if (position == 0)
    return 100 - passing[count - 1];
  if (position >= 1 && position <= count - 1)
    return passing[count - position] - passing[count - 1 - position];
  if (position == count)
    return passing[0];
  return 0;
}

const std::string PowderWord = "pouder";
// Opens a record's grading on a series other than the default: where every
// other record has its finest sieve's passing, a number.
const std::string SievesWord = "sieves";
const std::string RegularWord = "regular";

// Converted once: a library's load makes thousands of documents before naming them.
const std::string& defaultName() {
  static const std::string name = cp1251("Безымянный материал");
  return name;
}

} // namespace

const std::string Material::Keyword = "material";

Material::Material() : Document(defaultName()) {}

std::span<double> Material::curve() {
  if (own_)
    return {own_->passing.data(), static_cast<std::size_t>(own_->sieves->count())};
  return passing_;
}

double Material::setPassing(int sieve, double x) {
  if (own_)
    return sieve >= 0 && sieve < SieveCount ? passing_[sieve] : 0;
  return setMeasuredPassing(sieve, x);
}

double Material::setMeasuredPassing(int sieve, double x) {
  const std::span<double> passing = curve();
  const int count = static_cast<int>(passing.size());
  if (sieve < 0 || sieve >= count)
    return 0;
  // The comparison is with the unclamped value, as users of the file format expect.
  if (!differs(x, passing[sieve]))
    return passing[sieve];
  x = clampTo(x, 0, 100);
  for (int i = 0; i < sieve; ++i) {
    if (passing[i] > x) {
      passing[i] = x;
      notifyChanged(PassingChanged, i);
    }
  }
  for (int i = sieve + 1; i < count; ++i) {
    if (passing[i] < x) {
      passing[i] = x;
      notifyChanged(PassingChanged, i);
    }
  }
  passing[sieve] = x;
  if (own_ && !carryDeferred_)
    carryToDefault();
  notifyChanged(PassingChanged | CurveChanged, sieve);
  return passing[sieve];
}

const SieveSet& Material::sieves() const { return own_ ? *own_->sieves : defaultSieves(); }

std::span<const double> Material::measuredPassing() const {
  if (own_)
    return {own_->passing.data(), static_cast<std::size_t>(own_->sieves->count())};
  return passing_;
}

void Material::carryToDefault() {
  const CarriedGrading carried = carryGrading(*own_->sieves, measuredPassing(), defaultSieves());
  std::copy_n(carried.grading.values.begin(), SieveCount, passing_.begin());
}

void Material::setSieves(const SieveSet& sieves) {
  if (sieves == this->sieves())
    return;
  const CarriedGrading carried = carryGrading(this->sieves(), measuredPassing(), sieves);
  if (sieves.isDefault()) {
    own_.reset();
    std::copy_n(carried.grading.values.begin(), SieveCount, passing_.begin());
  } else {
    own_ = std::make_unique<OwnSeries>(OwnSeries{&sharedSieves(sieves), carried.grading.values});
    carryToDefault();
  }
  notifyChanged(SievesChanged | PassingChanged | CurveChanged, 0);
}

double Material::residue(int position) const { return residueOf(passing_, position); }

double Material::setResidue(int position, double x) {
  // On another series the default sieves' residues are carried, not set.
  if (own_)
    return residue(position);
  return setMeasuredResidue(position, x);
}

double Material::measuredResidue(int position) const {
  return residueOf(measuredPassing(), position);
}

double Material::setMeasuredResidue(int position, double x) {
  const std::span<const double> passing = measuredPassing();
  const int count = static_cast<int>(passing.size());
  if (position < 0 || position > count)
    return 0;
  std::array<double, MaxSieveCount + 1> before;
  for (int p = 0; p <= count; ++p)
    before[p] = measuredResidue(p);
  if (position == count)
    return passing[0];
  const double u = position == 0 ? 100 : passing[count - position];
  setMeasuredPassing(count - 1 - position, u - x);
  for (int p = 0; p <= count; ++p) {
    if (differs(measuredResidue(p), before[p]))
      notifyChanged(ResidueChanged, p);
  }
  return measuredResidue(position);
}

double Material::setProperty(double& field, double x, std::uint32_t flag) {
  if (differs(x, field)) {
    field = x;
    notifyChanged(flag, 0);
  }
  return field;
}

double Material::setPrice(double x) { return setProperty(pricePerTonne_, x, PriceChanged); }

void Material::setMineralPowder(bool flag) {
  if (flag != isMineralPowder_) {
    isMineralPowder_ = flag;
    notifyChanged(KindChanged, 0);
  }
}

double Material::setTrueDensity(double x) {
  return setProperty(trueDensity_, x, TrueDensityChanged);
}

double Material::setBulkDensity(double x) {
  return setProperty(bulkDensity_, x, BulkDensityChanged);
}

double Material::setSpecificActivity(double x) {
  return setProperty(specificActivity_, x, ActivityChanged);
}

void Material::write(File& file) const {
  Document::write(file);
  // The record's lines in one text and one write: a library holds a hundred thousand.
  std::string text;
  text.reserve(256);
  if (own_) {
    text += SievesWord;
    text += '\n';
    text += sieveSetText(*own_->sieves);
    text += '\n';
  }
  for (const double value : measuredPassing())
    appendLine(text, value);
  appendLine(text, pricePerTonne_);
  text += isMineralPowder_ ? PowderWord : RegularWord;
  text += '\n';
  appendLine(text, trueDensity_);
  appendLine(text, bulkDensity_);
  appendLine(text, specificActivity_);
  file.writeText(text);
}

bool Material::read(File& file) {
  bool damaged = false;
  const std::string_view first = file.nextLine();
  if (first == SievesWord) {
    readOwnSeries(file, damaged);
  } else {
    setPassing(0, parseNumber(first, damaged));
    for (int i = 1; i < SieveCount; ++i)
      setPassing(i, readNumber(file, damaged));
  }
  const double price = readNumber(file, damaged);
  if (differs(price, pricePerTonne_))
    pricePerTonne_ = price;
  const std::string_view kind = file.nextLine();
  isMineralPowder_ = kind == PowderWord;
  damaged |= !isMineralPowder_ && kind != RegularWord;
  setTrueDensity(readNumber(file, damaged));
  setBulkDensity(readNumber(file, damaged));
  setSpecificActivity(readNumber(file, damaged));
  if (damaged)
    noteDamageOnRead();
  return true;
}

// The series' line, then a passing line for each size on it. Sizes that make
// no series leave the material on the default series, its passing lines read
// past, and count as damage.
void Material::readOwnSeries(File& file, bool& damaged) {
  std::size_t sizes = 0;
  const SieveSet* sieves = sharedSeriesOfLine(file.nextLine(), sizes, damaged);
  if (sieves && sieves->isDefault()) {
    setSieves(*sieves);
  } else if (sieves) {
    // A record is read into a new material: there is no grading to carry yet.
    if (!own_)
      own_ = std::make_unique<OwnSeries>(OwnSeries{sieves, {}});
    else
      setSieves(*sieves);
  }
  std::array<double, MaxSieveCount + 1> read{};
  for (std::size_t i = 0; i < sizes; ++i)
    read[i] = readNumber(file, damaged);
  if (!sieves)
    return;
  const std::span<const double> values(read.data(), sizes);
  if (!takeAsRead(values)) {
    carryDeferred_ = true;
    for (std::size_t i = 0; i < sizes; ++i)
      setMeasuredPassing(static_cast<int>(i), values[i]);
  }
  carryDeferred_ = false;
  if (own_)
    carryToDefault();
}

// A curve as files hold it, non-decreasing within 0..100, is what setting its
// sieves one by one would leave: taken whole (a -0 kept as the 0 it is).
// Anything else (a NaN, a fall, a value past 0..100) goes through the setter's rules.
bool Material::takeAsRead(std::span<const double> values) {
  double before = 0;
  for (const double x : values) {
    if (!(x >= before && x <= 100))
      return false;
    before = x;
  }
  const std::span<double> passing = curve();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (differs(values[i], passing[i])) {
      passing[i] = values[i];
      notifyChanged(PassingChanged | CurveChanged, static_cast<std::int32_t>(i));
    }
  }
  return true;
}
