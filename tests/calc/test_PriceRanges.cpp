#include "CompositionAnalysis.h"
#include "CompositionProblem.h"
#include "Cp1251.h"
#include "GlpkReference.h"
#include "PivotTwiceReceipt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The analysis's price ranges judged by their definition: the range of a
// material's price over which the shown shares stay optimal. At a price q the
// shares are optimal exactly when no mix is cheaper at q; GLPK on the tests'
// own model of the programme (LinearModel.cpp) tells the least cost at q.

namespace {

using Analysis = CompositionAnalysis;

struct Judge {
  CompositionProblem problem; // at the receipt's corridor
  std::vector<double> shown;  // the shares the optimisation writes, per entry

  // The least cost, and the shown shares' cost, with the material's price q.
  double optimumAt(const Analysis::MaterialRow& m, double q) const {
    CompositionProblem p = problem;
    for (const int k : m.entries)
      p.price[static_cast<std::size_t>(k)] = q;
    const ReferenceAnswer answer = solveWithGlpk(p);
    EXPECT_EQ(answer.verdict, ReferenceAnswer::Optimal) << "at price " << q;
    return answer.cost;
  }
  double shownCostAt(const Analysis::MaterialRow& m, double q) const {
    double sum = 0;
    for (std::size_t k = 0; k < shown.size(); ++k)
      sum +=
          (std::count(m.entries.begin(), m.entries.end(), static_cast<int>(k)) ? q
                                                                               : problem.price[k]) *
          shown[k];
    return sum;
  }
  // How much a mix at price q undercuts the shown shares: 0 while they are optimal.
  double undercut(const Analysis::MaterialRow& m, double q) const {
    return shownCostAt(m, q) - optimumAt(m, q);
  }
};

// Just inside every end, and well inside an open one, no mix is cheaper than
// the shown shares; just outside a finite end one is. An end at today's price
// is a tie, and the row says so.
void expectTrueRanges(const Judge& judge, const Analysis& a, const std::string& what) {
  for (const Analysis::MaterialRow& m : a.materials) {
    SCOPED_TRACE(what + ", material " + m.id);
    const double price = m.price;
    const double scale = std::max(1.0, std::fabs(price));
    const double step = 1e-4 * scale, slack = 1e-9 * scale;
    const double low = m.priceLow.value_or(price - 10 * scale);
    const double high = m.priceHigh.value_or(price + 10 * scale);
    ASSERT_LE(low, price);
    ASSERT_GE(high, price);
    for (const double q : {price, (low + price) / 2, (price + high) / 2,
                           std::min(low + step, price), std::max(high - step, price)})
      EXPECT_LE(judge.undercut(m, q), slack) << "inside " << low << ".." << high << " at " << q;
    // Past an end by a step of its own size: an end far from the price is found
    // to GLPK's relative accuracy, no better.
    const auto past = [&](double end) { return 1e-4 * std::max(scale, std::fabs(end)); };
    if (m.priceLow) {
      EXPECT_GT(judge.undercut(m, *m.priceLow - past(*m.priceLow)), slack)
          << "below " << *m.priceLow << ", the shares should have changed";
    }
    if (m.priceHigh) {
      EXPECT_GT(judge.undercut(m, *m.priceHigh + past(*m.priceHigh)), slack)
          << "above " << *m.priceHigh << ", the shares should have changed";
    }
    EXPECT_EQ(m.tied,
              (m.priceLow && *m.priceLow == price) || (m.priceHigh && *m.priceHigh == price));
  }
}

Judge judgeOf(const AnalysisInput& input) {
  Judge judge{problemAtFactor(input.problem, input.problem.formFactor), {}};
  const CompositionOutcome outcome = optimizeComposition(input.problem);
  EXPECT_EQ(outcome.status, CompositionStatus::Solved);
  judge.shown = outcome.shares;
  return judge;
}

// Materials on the two sieves that matter, 0.071 mm (sieve 0) and 0.315 mm
// (sieve 2); the norm asks nothing elsewhere.
struct Entry {
  const char* id;
  double fines, sand; // passing 0.071 and 0.315 mm, fractions
  double price;
  double minShare = 0, maxShare = 1;
};

AnalysisInput blend(const std::vector<Entry>& entries, double finesLow, double finesHigh,
                    double sandLow, double sandHigh) {
  AnalysisInput input;
  input.hasNorm = true;
  CompositionInput& in = input.problem;
  in.entries = static_cast<int>(entries.size());
  for (const Entry& e : entries) {
    input.ids.push_back(e.id);
    input.names.push_back(cp1251("Материал ") + e.id);
    for (int s = 0; s < SieveCount; ++s)
      in.passing.push_back(s == 0 ? e.fines : s <= 2 ? e.sand : 1.0);
    in.price.push_back(e.price);
    in.minShare.push_back(e.minShare);
    in.maxShare.push_back(e.maxShare);
  }
  for (int s = 0; s < SieveCount; ++s) {
    in.normLower[s] = 0;
    in.normUpper[s] = 1;
  }
  in.normLower[0] = finesLow;
  in.normUpper[0] = finesHigh;
  in.normLower[2] = in.normLower[1] = sandLow;
  in.normUpper[2] = in.normUpper[1] = sandHigh;
  in.formFactor = 1;
  return input;
}

bool saysNotUnique(const Analysis& a) {
  for (const std::string& line : utf8Lines(a))
    if (line.rfind("Состав не единственный: ", 0) == 0)
      return true;
  return false;
}

} // namespace

// Small programmes whose optimum is not one plain vertex: the ranges of the shown
// composition hold by the definition, the materials are one row each, and the
// panel says when another composition costs the same.
TEST(PriceRangesOfTheShownComposition, DegenerateProgrammes) {
  struct Case {
    const char* what;
    AnalysisInput input;
    std::size_t rows; // materials in the panel
    bool notUnique;   // another composition costs the same
  };
  const Case cases[] = {
      {"a material twice",
       blend({{"stone", 0, 0.2, 800}, {"sand", 0.05, 0.9, 600, 0, 0.6}, {"stone", 0, 0.2, 800}}, 0,
             0.04, 0.45, 0.6),
       2, false},
      {"a material twice, its entries with their own limits",
       blend({{"stone", 0, 0.2, 800, 0.1, 0.3},
              {"sand", 0.05, 0.9, 600},
              {"powder", 0.8, 1, 1500},
              {"stone", 0, 0.2, 800, 0, 0.5}},
             0.06, 0.1, 0.3, 0.7),
       3, false},
      {"two identical materials",
       blend({{"sand-a", 0.05, 0.9, 600}, {"sand-b", 0.05, 0.9, 600}, {"stone", 0, 0.2, 800}}, 0,
             0.1, 0.5, 0.6),
       3, true},
      {"a tie at a bound: the powder's limit and the fines' bound meet",
       blend({{"stone", 0, 0.3, 800}, {"powder", 0.8, 1, 1500, 0, 0.1}}, 0.08, 0.14, 0, 1), 2,
       false},
      {"two prices equal along an edge of the corridor",
       blend({{"sand", 0.02, 0.9, 600}, {"screenings", 0.08, 0.6, 600}, {"stone", 0, 0.1, 900}},
             0.02, 0.1, 0.55, 0.7),
       3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Analysis a = analyzeComposition(c.input);
    ASSERT_EQ(a.status, Analysis::Status::Solved);
    ASSERT_EQ(a.materials.size(), c.rows);
    const Judge judge = judgeOf(c.input);
    for (const Analysis::MaterialRow& m : a.materials) {
      double total = 0;
      for (const int k : m.entries)
        total += judge.shown[static_cast<std::size_t>(k)] * 100;
      EXPECT_NEAR(m.share, total, 1e-12) << m.id;
    }
    expectTrueRanges(judge, a, c.what);
    EXPECT_EQ(saysNotUnique(a), c.notUnique);
    const ReferenceAnswer reference = solveWithGlpk(judge.problem);
    EXPECT_NEAR(a.cost, reference.cost, 1e-9 * reference.cost);
  }
}

// The same judgement on the seeded problems, degenerate vertices included: a
// third of them list their first material twice, a third have a twin of it (the
// same grading and price under another name), which makes ties.
TEST(PriceRangesOfTheShownComposition, SeededProblems) {
  int judged = 0, ties = 0;
  for (std::uint64_t seed = 1; seed <= 500; ++seed) {
    const CompositionProblem problem = randomProblem(seed, 2 + static_cast<unsigned>(seed % 12));
    AnalysisInput input = analysisInputOf(problem, 1.0);
    if (seed % 3 != 2)
      input = withFirstAgain(input, seed % 3 == 0 ? input.ids[0] : "twin");
    if (optimizeComposition(input.problem).status != CompositionStatus::Solved)
      continue;
    const Analysis a = analyzeComposition(input);
    ASSERT_EQ(a.status, Analysis::Status::Solved) << "seed " << seed;
    expectTrueRanges(judgeOf(input), a, "seed " + std::to_string(seed));
    ++judged;
    ties += std::any_of(a.materials.begin(), a.materials.end(),
                        [](const Analysis::MaterialRow& m) { return m.tied; });
    if (HasFailure())
      return;
  }
  EXPECT_GT(judged, 300);
  EXPECT_GT(ties, 50);
}

// Where the solver's method breaks down, the panel shows the fallback's
// composition, the one the optimisation writes, says who found it, and prices it.
TEST(PriceRangesOfTheShownComposition, FallbackComposition) {
  MaterialStorage materials;
  NormStorage norms;
  const ReceiptRef receipt{new Receipt({&materials, &norms})};
  PivotTwiceReceipt::fill(*receipt, materials, norms);
  const AnalysisInput input = analysisInput(*receipt);
  const Analysis a = analyzeComposition(input);
  ASSERT_EQ(a.status, Analysis::Status::Solved);
  EXPECT_TRUE(a.solverFailed);
  const CompositionOutcome outcome = optimizeComposition(input.problem);
  ASSERT_TRUE(outcome.fallback);
  for (std::size_t k = 0; k < a.materials.size(); ++k)
    EXPECT_EQ(a.materials[k].share, outcome.shares[k] * 100) << k;
  EXPECT_EQ(utf8Lines(a)[1],
            "Основной метод прервался вычислительной ошибкой; состав найден резервным методом.");
  expectTrueRanges(judgeOf(input), a, "fallback");
}

// A price range's words: an open end, an end below nothing, a single point.
TEST(PriceRangesOfTheShownComposition, Words) {
  struct Case {
    std::optional<double> low, high;
    double share, reducedCost;
    const char* words;
  };
  const Case cases[] = {
      {434.92, 900, 20, 0, "доли не меняются при цене от 434.92 до 900.00"},
      {std::nullopt, 434.92, 20, 0, "доли не меняются при любой цене ниже 434.92"},
      {-21720.97, 434.92, 20, 0, "доли не меняются при любой цене ниже 434.92"},
      {200, std::nullopt, 20, 0, "доли не меняются при любой цене выше 200.00"},
      {300, 300, 20, 0, "доли сохраняются только при нынешней цене"},
      {120, std::nullopt, 0, 180, "войдёт в смесь, если подешевеет на 180.00"},
      {std::nullopt, std::nullopt, 20, 0, "доли не меняются при любой цене"},
  };
  for (const Case& c : cases) {
    Analysis a;
    a.status = Analysis::Status::Solved;
    a.limitsPriced = true;
    a.formFactor = 1;
    Analysis::MaterialRow m;
    m.name = "M";
    m.entries = {0};
    m.price = 300;
    m.share = c.share;
    m.priceLow = c.low;
    m.priceHigh = c.high;
    m.reducedCost = c.reducedCost;
    m.ranged = true;
    a.materials = {m};
    a.materialOfEntry = {0};
    EXPECT_EQ(utf8Lines(a)[1], std::string("M: доля ") + (c.share ? "20.00" : "0.00") +
                                   " %, цена 300.00; " + c.words);
  }
}
