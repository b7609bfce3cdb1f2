#include "Norm.h"

#include "ChangeFlags.h"
#include "Cp1251.h"
#include "File.h"
#include "NumberText.h"

namespace {

// Converted once: a library's load makes thousands of documents before naming them.
const std::string& defaultName() {
  static const std::string name = cp1251("Безымянный ГОСТ");
  return name;
}

} // namespace

const std::string Norm::Keyword = "norm";

Norm::Norm() : Document(defaultName()) {}

void Norm::moveBounds(Grading& bounds, int sieve, double x, std::uint32_t flag) {
  // Keep one curve non-decreasing around the sieve being set to x.
  for (int i = 0; i < sieve; ++i) {
    if (x < bounds[i]) {
      bounds[i] = x;
      notifyChanged(flag, i);
    }
  }
  for (int i = sieve + 1; i < SieveCount; ++i) {
    if (x > bounds[i]) {
      bounds[i] = x;
      notifyChanged(flag, i);
    }
  }
}

double Norm::setUpper(int sieve, double x) {
  if (sieve < 0 || sieve >= SieveCount)
    return 0;
  if (!differs(x, upper_[sieve]))
    return upper_[sieve];
  x = clampTo(x, 0, 100);
  moveBounds(upper_, sieve, x, UpperChanged);
  if (x < lower_[sieve]) {
    moveBounds(lower_, sieve, x, LowerChanged);
    lower_[sieve] = x;
    notifyChanged(LowerChanged, sieve);
  }
  upper_[sieve] = x;
  notifyChanged(UpperChanged | CurveChanged, sieve);
  return upper_[sieve];
}

double Norm::setLower(int sieve, double x) {
  if (sieve < 0 || sieve >= SieveCount)
    return 0;
  if (!differs(x, lower_[sieve]))
    return lower_[sieve];
  x = clampTo(x, 0, 100);
  moveBounds(lower_, sieve, x, LowerChanged);
  if (x > upper_[sieve]) {
    moveBounds(upper_, sieve, x, UpperChanged);
    upper_[sieve] = x;
    notifyChanged(UpperChanged, sieve);
  }
  lower_[sieve] = x;
  notifyChanged(LowerChanged | CurveChanged, sieve);
  return lower_[sieve];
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
  for (int i = 0; i < SieveCount; ++i) {
    appendFixed4(text, lower_[i]);
    text += ' ';
    appendFixed4(text, upper_[i]);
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
  for (int i = 0; i < SieveCount; ++i) {
    const std::string_view line = file.nextLine();
    if (line.size() >= LongNumbersLine) {
      damaged = true;
      continue;
    }
    // As for a receipt's entry: the numbers read are kept, a missing one
    // leaves its bound as it was and counts as damage.
    float bounds[2];
    const int read = scanFloats(line, bounds, 2, damaged);
    if (read > 0)
      setLower(i, bounds[0]);
    if (read > 1)
      setUpper(i, bounds[1]);
    if (read < 2)
      damaged = true;
  }
  for (std::string& requirement : requirements_) {
    requirement.assign(file.nextLine());
  }
  if (damaged)
    noteDamageOnRead();
  return true;
}
