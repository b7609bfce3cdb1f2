#include "CompositionAnalysis.h"

#include "Cp1251.h"
#include "JsonText.h"
#include "NumberText.h"

#include <cmath>
#include <string>

namespace {

using Analysis = CompositionAnalysis;

// As the receipt's cells write a number (FormatValue.cpp): "%0.2f", a point whatever the locale.
std::string cell(double x) { return fixedText(x, 2); }

// A factor the user can type and get: rounded up to the cell's two places.
std::string factorFrom(double f) { return cell(std::ceil(f * 100 - 1e-7) / 100); }

std::string sieveName(const Analysis& a, int s) { return a.series.label(s) + " мм"; }

// Whose limit it is, as a line starts: the sieve or the material.
std::string owner(const Analysis& a, const Analysis::Limit& l) {
  if (l.kind == Analysis::Kind::Sieve)
    return sieveName(a, l.sieve);
  return utf8FromCp1251(a.materialOf(l.material).name);
}

std::string limitWords(const Analysis& a, const Analysis::Limit& l) {
  const bool lower = l.side == Analysis::Side::Lower;
  if (l.kind == Analysis::Kind::Sieve)
    return owner(a, l) + (lower ? ": нижняя" : ": верхняя") + " граница коридора " + cell(l.value) +
           " %";
  return owner(a, l) + (lower ? ": доля не менее " : ": доля не более ") + cell(l.value) + " %";
}

// The lines are built in UTF-8, as the program's literals are, and given in code page 1251.
std::string violationUtf8(const Analysis& a, const Analysis::Violation& v, bool blocks) {
  if (blocks)
    return limitWords(a, v) + " мешает";
  const bool lower = v.side == Analysis::Side::Lower;
  return limitWords(a, v) + (lower ? ", достижимо не более " : ", достижимо не менее ") +
         cell(v.reachable) + (lower ? " % (не хватает " : " % (лишних ") + cell(v.missing) + " %)";
}

// A lower end below nothing, while the price is not, is no price anyone pays: the range is open
// there.
bool openBelow(const Analysis::MaterialRow& m) {
  return !m.priceLow || (*m.priceLow < 0 && m.price >= 0);
}

std::string priceWords(const Analysis::MaterialRow& m) {
  if (!m.ranged)
    return "при какой цене доли не меняются, найти не удалось";
  if (m.priceLow && m.priceHigh && *m.priceLow == m.price && *m.priceHigh == m.price)
    return "доли сохраняются только при нынешней цене";
  const bool below = openBelow(m);
  if (m.share == 0 && m.reducedCost > 0 && !below)
    return "войдёт в смесь, если подешевеет на " + cell(m.reducedCost);
  if (!below && m.priceHigh)
    return "доли не меняются при цене от " + cell(*m.priceLow) + " до " + cell(*m.priceHigh);
  if (!below)
    return "доли не меняются при любой цене выше " + cell(*m.priceLow);
  if (m.priceHigh)
    return "доли не меняются при любой цене ниже " + cell(*m.priceHigh);
  return "доли не меняются при любой цене";
}

// The materials whose share another composition of the same cost changes.
void tieLine(const Analysis& a, std::vector<std::string>& lines) {
  std::string names;
  for (const Analysis::MaterialRow& m : a.materials)
    if (m.tied)
      names += (names.empty() ? "" : ", ") + utf8FromCp1251(m.name);
  if (!names.empty())
    lines.push_back("Состав не единственный: смесь той же стоимости можно составить и с "
                    "другими долями материалов " +
                    names + ".");
}

void solvedLines(const Analysis& a, std::vector<std::string>& lines) {
  lines.push_back("Оптимальный состав при формфакторе " + cell(a.formFactor) +
                  ", стоимость ММ на тонну смеси (без битума): " + cell(a.cost));
  if (a.solverFailed)
    lines.push_back(fallbackNote());
  for (const Analysis::MaterialRow& m : a.materials)
    lines.push_back(utf8FromCp1251(m.name) + ": доля " + cell(m.share) + " %, цена " +
                    cell(m.price) + "; " + priceWords(m));
  tieLine(a, lines);
  if (!a.limitsPriced) {
    lines.push_back("Какие границы держат оптимум, найти не удалось.");
    return;
  }
  if (a.limits.empty()) {
    lines.push_back("Ни одна граница не держит оптимум.");
    return;
  }
  lines.push_back("Оптимум держат (экономия на тонне смеси при ослаблении на 1 %):");
  for (const Analysis::BindingLimit& l : a.limits)
    lines.push_back(limitWords(a, l) + " — " + cell(l.saving));
}

std::string sieveList(const Analysis& a) {
  std::string list;
  for (std::size_t i = 0; i < a.wideningSieves.size(); ++i)
    list += (i == 0 ? "" : ", ") + sieveName(a, a.wideningSieves[i]);
  return list;
}

// The least factor and what the optimisation's widening makes of it, in one sentence.
std::string factorSentence(const Analysis& a) {
  std::string line = "Рецепт невыполним при формфакторе " + cell(a.formFactor) +
                     "; выполним с формфактора " + factorFrom(*a.possibleFromFormFactor);
  if (!a.wideningSieves.empty())
    line += " (этого требуют сита " + sieveList(a) + ")";
  if (a.optimizedFormFactor)
    return line + ", и оптимизация, расширяя формфактор шагами по 0.1, найдёт состав при " +
           cell(*a.optimizedFormFactor) + ".";
  if (a.optimization == CompositionStatus::NumericFailure)
    return line + ", но оптимизация прервётся вычислительной ошибкой.";
  if (*a.possibleFromFormFactor > *a.lastWideningFactor)
    return line + ", но оптимизация расширяет формфактор шагами по 0.1 только до " +
           cell(*a.lastWideningFactor) + " и до него не дойдёт.";
  return line + ", но при формфакторах, которые пробует оптимизация (до " +
         cell(*a.lastWideningFactor) + "), состав не найдётся.";
}

// How to get a composition the widening does not reach from the receipt's factor.
std::string wayLine(const Analysis& a) {
  if (a.reachingFormFactor)
    return "Чтобы оптимизация нашла состав, задайте рецепту формфактор " +
           cell(*a.reachingFormFactor) + ", измените пределы долей или возьмите другой материал.";
  return "Чтобы оптимизация нашла состав, измените пределы долей или возьмите другой материал.";
}

void impossibleLines(const Analysis& a, std::vector<std::string>& lines) {
  if (a.possibleFromFormFactor)
    lines.push_back(factorSentence(a));
  else
    lines.push_back("Рецепт невыполним ни при каком формфакторе до " + cell(1.5) + ".");
  if (a.possibleFromFormFactor && !a.optimizedFormFactor &&
      a.optimization != CompositionStatus::NumericFailure)
    lines.push_back(wayLine(a));
  for (const Analysis::Violation& v : a.violations)
    lines.push_back(violationUtf8(a, v, false));
  for (const Analysis::Violation& v : a.blocking)
    lines.push_back(violationUtf8(a, v, true));
  if (a.nearestGrading)
    lines.push_back("Ближайшая возможная смесь показана на графике пунктиром.");
}

void number(std::string& out, double x) { appendJsonNumber(out, x); }

void number(std::string& out, const std::optional<double>& x) {
  if (x)
    number(out, *x);
  else
    out += "null";
}

// ,"key":value of an object after its first member.
template <class Value>
void field(std::string& out, const char* key, const Value& value) {
  out += ",\"";
  out += key;
  out += "\":";
  number(out, value);
}

void text(std::string& out, const std::string& utf8) { appendJsonUtf8(out, utf8); }

const char* statusName(Analysis::Status s) {
  switch (s) {
  case Analysis::Status::Solved:
    return "solved";
  case Analysis::Status::Impossible:
    return "impossible";
  case Analysis::Status::NoNorm:
    return "no-norm";
  case Analysis::Status::NoGrading:
    return "no-grading";
  case Analysis::Status::Empty:
    break;
  }
  return "empty";
}

void limitFields(std::string& out, const Analysis& a, const Analysis::Limit& l) {
  const bool sieve = l.kind == Analysis::Kind::Sieve;
  out += sieve ? "\"kind\":\"sieve\",\"sieve\":" : "\"kind\":\"share\",\"sieve\":";
  if (sieve)
    number(out, a.series.size(l.sieve));
  else
    out += "null";
  out += ",\"material\":";
  if (sieve)
    out += "null";
  else
    text(out, utf8FromCp1251(a.materialOf(l.material).id));
  out += l.side == Analysis::Side::Lower ? ",\"side\":\"lower\"" : ",\"side\":\"upper\"";
}

void violationsJson(std::string& out, const Analysis& a,
                    const std::vector<Analysis::Violation>& list, bool blocks) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Analysis::Violation& v = list[i];
    out += i ? ",{" : "{";
    limitFields(out, a, v);
    field(out, "limit", v.value);
    field(out, "reachable", v.reachable);
    field(out, "missing", v.missing);
    out += ",\"text\":";
    text(out, violationUtf8(a, v, blocks));
    out += '}';
  }
  out += ']';
}

void materialsJson(std::string& out, const Analysis& a) {
  out += '[';
  for (std::size_t i = 0; i < a.materials.size(); ++i) {
    const Analysis::MaterialRow& m = a.materials[i];
    out += i ? ",{\"id\":" : "{\"id\":";
    text(out, utf8FromCp1251(m.id));
    out += ",\"name\":";
    text(out, utf8FromCp1251(m.name));
    field(out, "share", m.share);
    field(out, "price", m.price);
    field(out, "priceLow", m.priceLow);
    field(out, "priceHigh", m.priceHigh);
    field(out, "reducedCost", m.reducedCost);
    out += m.ranged ? ",\"ranged\":true" : ",\"ranged\":false";
    out += m.tied ? ",\"tied\":true,\"entries\":[" : ",\"tied\":false,\"entries\":[";
    for (std::size_t k = 0; k < m.entries.size(); ++k) {
      if (k)
        out += ',';
      out += std::to_string(m.entries[k]);
    }
    out += "]}";
  }
  out += ']';
}

void limitsJson(std::string& out, const Analysis& a) {
  out += '[';
  for (std::size_t i = 0; i < a.limits.size(); ++i) {
    const Analysis::BindingLimit& l = a.limits[i];
    out += i ? ",{" : "{";
    limitFields(out, a, l);
    field(out, "value", l.value);
    field(out, "saving", l.saving);
    out += '}';
  }
  out += ']';
}

} // namespace

std::string violationText(const CompositionAnalysis& analysis,
                          const CompositionAnalysis::Violation& violation, bool blocks) {
  return cp1251(violationUtf8(analysis, violation, blocks));
}

std::vector<std::string> analysisLines(const CompositionAnalysis& analysis) {
  std::vector<std::string> lines;
  switch (analysis.status) {
  case Analysis::Status::Empty:
    lines.push_back("В рецепте нет материалов.");
    break;
  case Analysis::Status::NoNorm:
    lines.push_back("Для рецепта не выбран ГОСТ.");
    break;
  case Analysis::Status::NoGrading:
    lines.push_back(utf8FromCp1251(analysis.missingGrading));
    break;
  case Analysis::Status::Solved:
    solvedLines(analysis, lines);
    break;
  case Analysis::Status::Impossible:
    impossibleLines(analysis, lines);
    break;
  }
  for (std::string& line : lines)
    line = cp1251(line);
  return lines;
}

std::string analysisJson(const CompositionAnalysis& a) {
  std::string out = "{\"status\":\"";
  out += statusName(a.status);
  out += "\",\"formFactor\":";
  number(out, a.formFactor);
  field(out, "cost", a.cost);
  out += ",\"solverFailed\":";
  out += a.solverFailed ? "true" : "false";
  out += ",\"materials\":";
  materialsJson(out, a);
  out +=
      a.limitsPriced ? ",\"limitsPriced\":true,\"limits\":" : ",\"limitsPriced\":false,\"limits\":";
  limitsJson(out, a);
  out += ",\"violations\":";
  violationsJson(out, a, a.violations, false);
  out += ",\"blocking\":";
  violationsJson(out, a, a.blocking, true);
  field(out, "possibleFromFormFactor", a.possibleFromFormFactor);
  field(out, "optimizedFormFactor", a.optimizedFormFactor);
  field(out, "lastWideningFactor", a.lastWideningFactor);
  field(out, "reachingFormFactor", a.reachingFormFactor);
  out += ",\"wideningSieves\":[";
  for (std::size_t i = 0; i < a.wideningSieves.size(); ++i) {
    if (i)
      out += ',';
    number(out, a.series.size(a.wideningSieves[i]));
  }
  out += "],\"nearestMix\":";
  if (a.nearestGrading) {
    out += '[';
    for (int s = 0; s < a.nearestGrading->count; ++s) {
      if (s)
        out += ',';
      number(out, (*a.nearestGrading)[s]);
    }
    out += ']';
  } else {
    out += "null";
  }
  out += "}";
  return out;
}
