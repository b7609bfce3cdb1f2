#include "Material.h"

#include "ChangeFlags.h"
#include "Cp1251.h"
#include "File.h"
#include "NumberText.h"

namespace {

double readNumber(File& file, bool& damaged) { return parseNumber(file.nextLine(), damaged); }

void appendLine(std::string& text, double x) {
  appendFixed4(text, x);
  text += '\n';
}

const std::string PowderWord = "pouder";
const std::string RegularWord = "regular";

// Converted once: a library's load makes thousands of documents before naming them.
const std::string& defaultName() {
  static const std::string name = cp1251("Безымянный материал");
  return name;
}

} // namespace

const std::string Material::Keyword = "material";

Material::Material() : Document(defaultName()) {}

double Material::setPassing(int sieve, double x) {
  if (sieve < 0 || sieve >= SieveCount)
    return 0;
  // The comparison is with the unclamped value, as users of the file format expect.
  if (!differs(x, passing_[sieve]))
    return passing_[sieve];
  x = clampTo(x, 0, 100);
  for (int i = 0; i < sieve; ++i) {
    if (passing_[i] > x) {
      passing_[i] = x;
      notifyChanged(PassingChanged, i);
    }
  }
  for (int i = sieve + 1; i < SieveCount; ++i) {
    if (passing_[i] < x) {
      passing_[i] = x;
      notifyChanged(PassingChanged, i);
    }
  }
  passing_[sieve] = x;
  notifyChanged(PassingChanged | CurveChanged, sieve);
  return passing_[sieve];
}

double Material::residue(int position) const {
  if (position == 0)
    return 100 - passing_[SieveCount - 1];
  if (position >= 1 && position <= SieveCount - 1)
    return passing_[SieveCount - position] - passing_[SieveCount - 1 - position];
  if (position == SieveCount)
    return passing_[0];
  return 0;
}

double Material::setResidue(int position, double x) {
  if (position < 0 || position >= ResidueCount)
    return 0;
  std::array<double, ResidueCount> before;
  for (int p = 0; p < ResidueCount; ++p)
    before[p] = residue(p);
  if (position == ResidueCount - 1)
    return passing_[0];
  const double u = position == 0 ? 100 : passing_[SieveCount - position];
  setPassing(SieveCount - 1 - position, u - x);
  for (int p = 0; p < ResidueCount; ++p) {
    if (differs(residue(p), before[p]))
      notifyChanged(ResidueChanged, p);
  }
  return residue(position);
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
  for (const double value : passing_)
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
  for (int i = 0; i < SieveCount; ++i)
    setPassing(i, readNumber(file, damaged));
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
