#include "Norm.h"

#include "ChangeFlags.h"
#include "Cp1251.h"
#include "File.h"
#include "NumberText.h"

namespace {

// Converted once: a library's load makes thousands of documents before naming them.
const std::string& defaultName() {
  static const std::string name = cp1251("Безимянный ГОСТ");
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
  notifyChanged(UpperChanged | CurveChanged, sieve);
  return upper[sieve];
}

double Norm::setLower(int sieve, double x) {
  if (sieve < 0 || sieve >= SieveCount)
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
  notifyChanged(LowerChanged | CurveChanged, sieve);
  return lower[sieve];
}

void Norm::setRequirement(int index, const std::string& text) {
  if (index >= 0 && index < RequirementCount)
    requirements[index] = singleLine(text);
}

void Norm::write(File& file) const {
  Document::write(file);
  // The record's lines in one text and one write.
  std::string text;
  text.reserve(512);
  for (int i = 0; i < SieveCount; ++i) {
    appendFixed4(text, lower[i]);
    text += ' ';
    appendFixed4(text, upper[i]);
    text += '\n';
  }
  for (const std::string& requirement : requirements) {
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
  for (std::string& requirement : requirements) {
    requirement.assign(file.nextLine());
  }
  if (damaged)
    noteDamageOnRead();
  return true;
}
