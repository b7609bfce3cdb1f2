#include "Cp1251.h"
#include "ExitCode.h"
#include "FolderLoad.h"
#include "JsonPieces.h"
#include "Norm.h"
#include "NumberText.h"
#include "ReceiptSeries.h"
#include "Storages.h"
#include "TargetCloseness.h"
#include "TargetGrading.h"
#include "ToolCommands.h"
#include "Utf8Text.h"

#include <optional>

// The price against closeness of one receipt: the optimum cost against the form
// factor, or with --target the least cost against the deviation from a target.
namespace {

const char* statusName(bool empty, bool noNorm, bool solved) {
  return empty ? "empty" : noNorm ? "no-norm" : solved ? "solved" : "impossible";
}

void appendPoint(std::string& out, const CurvePoint& p, const char* at) {
  out += "{\"";
  out += at;
  out += "\": ";
  appendJsonNumber(out, p.at);
  appendKey(out, "cost");
  appendJsonNumber(out, p.cost);
  appendKey(out, "shares");
  appendNumbers(out, p.shares);
  appendKey(out, "fallback");
  out += p.fallback ? "true" : "false";
  out += '}';
}

void appendPoints(std::string& out, const char* key, const std::vector<CurvePoint>& points,
                  const char* at) {
  appendKey(out, key);
  out += '[';
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i)
      out += ", ";
    appendPoint(out, points[i], at);
  }
  out += ']';
}

void appendOptionalPoint(std::string& out, const char* key, const std::optional<CurvePoint>& p,
                         const char* at) {
  appendKey(out, key);
  if (p)
    appendPoint(out, *p, at);
  else
    out += "null";
}

std::optional<CurvePoint> kneePoint(const std::vector<CurvePoint>& points,
                                    std::optional<std::size_t> knee) {
  if (!knee)
    return std::nullopt;
  return points[*knee];
}

std::string curveJson(const FormFactorCurve& c) {
  using S = FormFactorCurve::Status;
  std::string out = "{\"status\": \"";
  out += statusName(c.status == S::Empty, c.status == S::NoNorm, c.status == S::Solved);
  out += "\", \"curve\": \"formFactor\"";
  appendKey(out, "leastFormFactor");
  if (c.leastFormFactor)
    appendJsonNumber(out, *c.leastFormFactor);
  else
    out += "null";
  appendPoints(out, "points", c.points, "formFactor");
  appendPoints(out, "beyond", c.beyond, "formFactor");
  appendOptionalPoint(out, "knee", kneePoint(c.points, c.knee), "formFactor");
  appendOptionalPoint(out, "current", c.current, "formFactor");
  appendKey(out, "currentWidened");
  out += c.currentWidened ? "true" : "false";
  return out + "}";
}

std::string frontJson(const DeviationFront& f, const SieveGrading& target) {
  using S = DeviationFront::Status;
  std::string out = "{\"status\": \"";
  out += statusName(f.status == S::Empty, f.status == S::NoNorm, f.status == S::Solved);
  out += "\", \"curve\": \"deviation\"";
  appendKey(out, "target");
  appendNumbers(out, target.passing());
  appendKey(out, "targetInCorridor");
  out += f.targetInCorridor ? "true" : "false";
  appendPoints(out, "points", f.points, "deviation");
  appendOptionalPoint(out, "knee", kneePoint(f.points, f.knee), "deviation");
  appendOptionalPoint(out, "current", f.cheapest, "deviation");
  return out + "}";
}

// A point as a line: where, the cost and the shares, as the receipt's cells round them.
std::string pointLine(const char* what, const CurvePoint& p, int placesOfAt) {
  std::string line = std::string(what) + fixedText(p.at, placesOfAt) + "; стоимость " +
                     fixedText(p.cost, 2) + "; доли, %:";
  for (const double x : p.shares)
    line += " " + fixedText(x, 2);
  return line + (p.fallback ? " (резервный метод)" : "") + "\n";
}

std::string curveText(const FormFactorCurve& c) {
  if (const char* said = curveMessage(c.status))
    return std::string(said) + "\n";
  std::string out;
  for (const CurvePoint& p : c.points)
    out += pointLine("Формфактор ", p, 4);
  for (const CurvePoint& p : c.beyond)
    out += pointLine("За пределом 1, формфактор ", p, 4);
  if (c.knee)
    out += pointLine("Излом: формфактор ", c.points[*c.knee], 4);
  if (c.current)
    out += pointLine(c.currentWidened ? "Рецепт (формфактор расширен): " : "Рецепт: формфактор ",
                     *c.current, 4);
  return out;
}

std::string frontText(const DeviationFront& f) {
  using S = DeviationFront::Status;
  if (f.status == S::Empty)
    return "В рецепте нет материалов.\n";
  if (f.status == S::NoNorm)
    return "Для рецепта не выбран ГОСТ.\n";
  if (f.status == S::Impossible)
    return "При формфакторе рецепта ни одна смесь не укладывается в коридор.\n";
  std::string out;
  if (!f.targetInCorridor)
    out += "Цель выходит из коридора; ближе всего смесь подходит на " +
           fixedText(f.points.front().at, 4) + " п. п.\n";
  for (const CurvePoint& p : f.points)
    out += pointLine("Отклонение, п. п. ", p, 4);
  if (f.knee)
    out += pointLine("Излом: отклонение ", f.points[*f.knee], 4);
  if (f.cheapest)
    out += pointLine("Самая дешёвая смесь: отклонение ", *f.cheapest, 4);
  return out;
}

// The target a --target value names, on the receipt's series, or a message in
// err and the exit code. A receipt's own target of another count than its
// norm's sieves is taken for none: the middle stands for it.
std::optional<SieveGrading> targetOf(const std::string& value, const Receipt& receipt,
                                     const ReceiptStorage& receipts, std::string& err, int& code) {
  const Norm* norm = receipt.norm().get();
  const int sieveCount = norm ? norm->sieves().count() : SieveCount;
  if (value == "own" && receipt.target() && receipt.target()->count == sieveCount)
    return *receipt.target();
  if (value == "middle" || value == "own") {
    if (!norm)
      return sieveGrading(Grading{});
    return envelopeMiddleOn(norm->lowerBounds(), norm->upperBounds());
  }
  const std::string prefix = "receipt:";
  if (value.rfind(prefix, 0) != 0) {
    err += "korvell-tool tradeoff: --target is middle, own or receipt:ID\n";
    code = Usage;
    return std::nullopt;
  }
  const std::string id = value.substr(prefix.size());
  const Receipt* other = receipts.lookupTyped(id).get();
  if (!other) {
    err += noReceiptText(id, receipts.path());
    code = NoSuchReceipt;
    return std::nullopt;
  }
  const ReceiptGradings gradings = receiptGradings(*other);
  const SieveSet& series = norm ? norm->sieves() : defaultSieves();
  if (!(gradings.sieves == series)) {
    err += utf8FromCp1251(cp1251("Зерновой состав рецепта ") + other->name() +
                          cp1251(" задан на другом ряду сит, чем ГОСТ рецепта.")) +
           "\n";
    code = Usage;
    return std::nullopt;
  }
  if (series.isDefault()) {
    const Grading& mix = other->mixPassing();
    if (const auto refusal = gradingRefusal({mix.begin(), mix.end()})) {
      err += utf8FromCp1251(cp1251("Зерновой состав рецепта ") + other->name() +
                            cp1251(" не годится в цель. ") + refusalText(*refusal)) +
             "\n";
      code = Usage;
      return std::nullopt;
    }
  }
  return gradings.mix;
}

} // namespace

int runTradeoff(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err) {
  int code = Success;
  const Receipt* receipt = readOneReceipt(line, libraries, "tradeoff", err, code);
  if (!receipt)
    return code;
  const bool json = line.value("--format", "text") == "json";
  const AnalysisInput input = analysisInput(*receipt);
  // As the analysis and the optimisation: no curve on a value a material does not give.
  if (!input.missingGrading.empty()) {
    if (json) {
      out += "{\"status\": \"no-grading\", \"message\": ";
      appendJsonString(out, input.missingGrading);
      out += "}\n";
    } else {
      out += utf8FromCp1251(input.missingGrading) + "\n";
    }
    return Success;
  }
  if (!line.has("--target")) {
    const FormFactorCurve curve = formFactorCurve(input);
    releaseAnalysisMemory();
    out += json ? curveJson(curve) + "\n" : curveText(curve);
    return Success;
  }
  const auto target =
      targetOf(line.value("--target", ""), *receipt, *libraries.receipts(), err, code);
  if (!target)
    return code;
  const DeviationFront front = deviationFront(input, target->passing());
  releaseAnalysisMemory();
  out += json ? frontJson(front, *target) + "\n" : frontText(front);
  return Success;
}
