#include "CompositionAnalysis.h"
#include "CompositionProblem.h"
#include "Corridor.h"
#include "Cp1251.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using Analysis = CompositionAnalysis;

constexpr std::uint64_t Problems = 2000;

AnalysisInput inputOf(const CompositionProblem& p, double formFactor) {
  return analysisInputOf(p, formFactor);
}

CompositionProblem atFactor(const AnalysisInput& input, double f) {
  return problemAtFactor(input.problem, f);
}

double factorOf(std::uint64_t seed) { return seed % 2 ? 0.8 : 1.0; }

// The same composition: another price takes the solver another way to the same
// vertex, and the shares it reads there may differ in their last bits.
bool sameVertex(const std::vector<double>& a, const std::vector<double>& b) {
  for (std::size_t k = 0; k < a.size(); ++k)
    if (std::fabs(a[k] - b[k]) > 1e-12)
      return false;
  return true;
}

// Moves one limit of the problem outwards by amount (a fraction).
void loosen(CompositionProblem& p, const Analysis::Limit& l, double amount) {
  const bool lower = l.side == Analysis::Side::Lower;
  if (l.kind == Analysis::Kind::Sieve) {
    auto& bound = lower ? p.lower : p.upper;
    bound[static_cast<std::size_t>(l.sieve)] += lower ? -amount : amount;
  } else {
    auto& bound = lower ? p.minShare : p.maxShare;
    bound[static_cast<std::size_t>(l.material)] += lower ? -amount : amount;
  }
}

} // namespace

// On the solver's seeded problems: the same verdict; a solved one costs what
// the solver's shares cost, and its shares are the optimisation's bit for bit;
// the saving of each binding limit is what the solver saves with it loosened.
TEST(CompositionAnalysisAgainstSolver, OptimumAndSavingsOnRandomProblems) {
  int solved = 0, impossible = 0, limitsChecked = 0;
  for (std::uint64_t seed = 1; seed <= Problems; ++seed) {
    const CompositionProblem problem = randomProblem(seed, 1 + static_cast<unsigned>(seed % 25));
    const AnalysisInput input = inputOf(problem, factorOf(seed));
    const CompositionProblem solverProblem = atFactor(input, factorOf(seed));
    std::vector<double> shares;
    const SolveResult result = solverProblem.solve(shares);
    if (result == NumericFailure)
      continue;
    const Analysis a = analyzeComposition(input);
    ASSERT_EQ(a.status == Analysis::Status::Solved, result == Solved) << "seed " << seed;
    if (result != Solved) {
      ++impossible;
      continue;
    }
    ++solved;
    const double ours = cost(solverProblem, shares);
    EXPECT_LE(std::fabs(a.cost - ours), 1e-9 * std::fabs(ours))
        << "seed " << seed << " analysis " << a.cost << " solver " << ours;
    const CompositionOutcome outcome = optimizeComposition(input.problem);
    for (std::size_t k = 0; k < shares.size(); ++k)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(a.materials[k].share),
                std::bit_cast<std::uint64_t>(outcome.shares[k] * 100))
          << "seed " << seed << " material " << k;
    for (const Analysis::BindingLimit& l : a.limits) {
      CompositionProblem looser = solverProblem;
      loosen(looser, l, 0.01);
      std::vector<double> looserShares;
      if (looser.solve(looserShares) != Solved)
        continue;
      ++limitsChecked;
      const double saving = ours - cost(looser, looserShares);
      EXPECT_NEAR(l.saving, saving, 1e-7 * std::max(1.0, std::fabs(ours)))
          << "seed " << seed << " limit at " << l.value;
    }
  }
  EXPECT_GT(solved, 500);
  EXPECT_GT(impossible, 500);
  EXPECT_GT(limitsChecked, 1000);
}

// A price moved inside its range leaves the solver's composition; moved just
// past an end, the solver takes another, on every problem without a tie (ties,
// where the solver may take either composition, are judged by the definition in
// test_PriceRanges.cpp).
TEST(CompositionAnalysisAgainstSolver, PriceRangesKeepTheShares) {
  int inside = 0, past = 0, pastChanged = 0;
  for (std::uint64_t seed = 1; seed <= Problems; ++seed) {
    const CompositionProblem problem = randomProblem(seed, 2 + static_cast<unsigned>(seed % 24));
    const AnalysisInput input = inputOf(problem, 1.0);
    const CompositionProblem ordered = atFactor(input, 1.0);
    std::vector<double> shares;
    if (ordered.solve(shares) != Solved)
      continue;
    const Analysis a = analyzeComposition(input);
    ASSERT_EQ(a.status, Analysis::Status::Solved) << "seed " << seed;
    // A price range ending at the price is a tie: another composition costs the
    // same, and which of them the solver takes is its own affair.
    bool tie = false;
    for (std::size_t k = 0; k < problem.n; ++k)
      for (const std::optional<double>& end : {a.materials[k].priceLow, a.materials[k].priceHigh})
        tie = tie || (end && std::fabs(*end - problem.price[k]) <= 1e-9 * problem.price[k]);
    if (tie)
      continue;
    for (std::size_t k = 0; k < problem.n; ++k) {
      const Analysis::MaterialRow& m = a.materials[k];
      const double price = problem.price[k];
      const double low = m.priceLow.value_or(price - 100);
      const double high = m.priceHigh.value_or(price + 100);
      ASSERT_LE(low, price + 1e-9 * std::fabs(price)) << "seed " << seed << " material " << k;
      ASSERT_GE(high, price - 1e-9 * std::fabs(price)) << "seed " << seed << " material " << k;
      for (const double moved : {low + (price - low) * 0.5, price + (high - price) * 0.5}) {
        CompositionProblem p = ordered;
        p.price[k] = moved;
        std::vector<double> again;
        if (p.solve(again) != Solved || !sameVertex(again, shares))
          ADD_FAILURE() << "seed " << seed << " material " << k << " price " << price
                        << " moved to " << moved << " within " << low << ".." << high;
        ++inside;
      }
      for (const std::optional<double>& end : {m.priceLow, m.priceHigh}) {
        if (!end)
          continue;
        CompositionProblem p = ordered;
        p.price[k] = *end + (*end - price) * 0.01 + (*end > price ? 1e-3 : -1e-3);
        std::vector<double> again;
        ++past;
        if (p.solve(again) == Solved && !sameVertex(again, shares))
          ++pastChanged;
      }
    }
  }
  EXPECT_GT(inside, 5000);
  EXPECT_GT(past, 3000);
  EXPECT_EQ(pastChanged, past);
}

// An impossible problem's nearest mix is real and nearest: with every violated
// limit loosened by what it misses the solver finds a composition, with each
// loosened by nine tenths of it none exists. The least form factor is where the
// solver starts to find one.
TEST(CompositionAnalysisAgainstSolver, NearestMixAndLeastFormFactor) {
  int explained = 0, factors = 0;
  for (std::uint64_t seed = 1; seed <= Problems; ++seed) {
    const CompositionProblem problem = randomProblem(seed, 1 + static_cast<unsigned>(seed % 25));
    const AnalysisInput input = inputOf(problem, factorOf(seed));
    const CompositionProblem solverProblem = atFactor(input, factorOf(seed));
    std::vector<double> shares;
    if (solverProblem.solve(shares) != NoSolution)
      continue;
    const Analysis a = analyzeComposition(input);
    ASSERT_EQ(a.status, Analysis::Status::Impossible) << "seed " << seed;
    ASSERT_TRUE(a.nearestMix) << "seed " << seed;
    double total = 0, missing = 0;
    for (const Analysis::MaterialRow& m : a.materials)
      total += m.share;
    EXPECT_NEAR(total, 100, 1e-7) << "seed " << seed;
    CompositionProblem reached = solverProblem, short_ = solverProblem;
    bool edge = false;
    for (const Analysis::Violation& v : a.violations) {
      missing += v.missing;
      // A sieve held at 0 or 100 % ends the solver's rows there: loosened, it
      // brings back rows the analysis never saw, so the solver's answer says nothing.
      edge = edge || (v.kind == Analysis::Kind::Sieve && (v.value == 0 || v.value == 100));
      EXPECT_NEAR(std::fabs(v.value - v.reachable), v.missing, 1e-9) << "seed " << seed;
      loosen(reached, v, v.missing / 100 + 1e-9);
      loosen(short_, v, v.missing / 100 * 0.9);
    }
    if (missing > 1e-4 && !edge) {
      ++explained;
      EXPECT_NE(reached.solve(shares), NoSolution) << "seed " << seed << "\n" << analysisJson(a);
      // The method's breakdowns (SolverAgainstGlpk) are no composition either.
      EXPECT_NE(short_.solve(shares), Solved) << "seed " << seed << "\n" << problem.describe();
    }
    if (a.possibleFromFormFactor) {
      const double f = *a.possibleFromFormFactor;
      ++factors;
      EXPECT_GT(f, input.problem.formFactor - 1e-12) << "seed " << seed;
      EXPECT_NE(atFactor(input, f + 1e-6).solve(shares), NoSolution) << "seed " << seed;
      if (f - 1e-6 > input.problem.formFactor) {
        EXPECT_NE(atFactor(input, f - 1e-6).solve(shares), Solved) << "seed " << seed;
      }
      if (a.optimizedFormFactor) {
        EXPECT_GE(*a.optimizedFormFactor, f - 1e-9) << "seed " << seed;
      }
    } else {
      EXPECT_NE(atFactor(input, 1.5).solve(shares), Solved) << "seed " << seed;
      EXPECT_FALSE(a.optimizedFormFactor) << "seed " << seed;
    }
  }
  EXPECT_GT(explained, 300);
  EXPECT_GT(factors, 50);
}

namespace {

// Crushed stone with no fines and a mineral powder of 80 % fines, whose share
// may not pass 10 %; the norm asks 8 to 14 % at 0.071 mm and nothing elsewhere.
AnalysisInput powderShortOfFines() {
  AnalysisInput input;
  input.hasNorm = true;
  input.ids = {"stone", "powder"};
  input.names = {cp1251("Щебень 5-20"), cp1251("Минеральный порошок МП-1")};
  CompositionInput& in = input.problem;
  in.entries = 2;
  for (int s = 0; s < SieveCount; ++s) {
    in.passing.push_back(s == 0 ? 0.0 : 1.0);
    in.normLower[s] = 0;
    in.normUpper[s] = 1;
  }
  for (int s = 0; s < SieveCount; ++s)
    in.passing.push_back(s == 0 ? 0.8 : 1.0);
  in.normLower[0] = 0.08;
  in.normUpper[0] = 0.14;
  in.price = {800, 1500};
  in.minShare = {0, 0};
  in.maxShare = {1, 0.1};
  in.formFactor = 0.8;
  return input;
}

} // namespace

// A limit every mix keeps anyway (a sieve that every material passes whole, held
// at 100 %) holds nothing back and is not named, whatever multiplier it gets.
TEST(CompositionAnalysisTexts, ImpossibleReceiptNamesWhatMissesAndWhatBlocks) {
  const std::vector<std::string> expected = {
      "Рецепт невыполним при формфакторе 0.80; выполним с формфактора 1.00 (этого требуют сита "
      "0.071 мм), и оптимизация, расширяя формфактор шагами по 0.1, найдёт состав при 1.00.",
      "0.071 мм: нижняя граница коридора 8.60 %, достижимо не более 8.00 % (не хватает 0.60 %)",
      "Минеральный порошок МП-1: доля не более 10.00 % мешает",
      "Ближайшая возможная смесь показана на графике пунктиром.",
  };
  const Analysis a = analyzeComposition(powderShortOfFines());
  ASSERT_EQ(a.status, Analysis::Status::Impossible);
  EXPECT_EQ(utf8Lines(a), expected);
  // Seeded problems whose every material passes 40 mm whole and whose norm holds
  // it at 100 %, where the nearest mix's multipliers fall on that row (1276) or
  // the least factor's do (1701).
  for (const auto& [seed, factor] : {std::pair{1276, 1.0}, std::pair{1701, 0.8}}) {
    const std::vector<std::string> lines =
        utf8Lines(analyzeComposition(inputOf(randomProblem(seed, 2), factor)));
    for (const std::string& line : lines)
      EXPECT_EQ(line.find("40 мм"), std::string::npos) << seed << ": " << line;
  }
  ASSERT_TRUE(a.nearestMix);
  EXPECT_NEAR((*a.nearestMix)[0], 8.0, 1e-9);
  const std::string json = analysisJson(a);
  for (const char* part :
       {"{\"status\":\"impossible\",\"formFactor\":0.8,", "\"kind\":\"sieve\",\"sieve\":0.071,",
        "\"kind\":\"share\",\"sieve\":null,\"material\":\"powder\",\"side\":\"upper\",\"limit\":"
        "10,",
        "\"wideningSieves\":[0.071]"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

TEST(CompositionAnalysisTexts, SolvedReceiptPricesItsMaterialsAndLimits) {
  AnalysisInput input = powderShortOfFines();
  input.problem.maxShare[1] = 0.2;
  input.bitumen = 5;
  const Analysis a = analyzeComposition(input);
  ASSERT_EQ(a.status, Analysis::Status::Solved);
  // The least powder that gives 8.6 % fines: 10.75 %; its lower bound holds the optimum.
  EXPECT_NEAR(a.materials[1].share, 10.75, 1e-9);
  ASSERT_EQ(a.limits.size(), 1u);
  EXPECT_EQ(a.limits[0].side, Analysis::Side::Lower);
  // A point less fines is 1.25 % powder less, each dearer by 700 a tonne; per tonne of mix.
  EXPECT_NEAR(a.limits[0].saving, 0.0125 * 700 * 100 / 105, 1e-9);
  const std::vector<std::string> lines = utf8Lines(a);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Оптимальный состав при формфакторе 0.80, стоимость ММ на тонну смеси (без "
                      "битума): 833.57");
  EXPECT_EQ(lines[4], "0.071 мм: нижняя граница коридора 8.60 % — 8.33");
  // The shares are fixed by the fines whatever either price is, while the powder stays dearer.
  EXPECT_EQ(lines[1],
            "Щебень 5-20: доля 89.25 %, цена 800.00; доли не меняются при любой цене ниже 1500.00");
  EXPECT_EQ(lines[2], "Минеральный порошок МП-1: доля 10.75 %, цена 1500.00; доли не меняются при "
                      "любой цене выше 800.00");
  const std::string json = analysisJson(a);
  EXPECT_NE(json.find("\"priceLow\":null,\"priceHigh\":1500"), std::string::npos) << json;
}

TEST(CompositionAnalysisTexts, ReceiptWithoutNormOrMaterialsSaysSoInOneLine) {
  AnalysisInput none;
  EXPECT_EQ(utf8Lines(analyzeComposition(none)),
            std::vector<std::string>{"В рецепте нет материалов."});
  AnalysisInput noNorm = powderShortOfFines();
  noNorm.hasNorm = false;
  const Analysis a = analyzeComposition(noNorm);
  EXPECT_EQ(utf8Lines(a), std::vector<std::string>{"Для рецепта не выбран ГОСТ."});
  EXPECT_EQ(analysisJson(a).rfind("{\"status\":\"no-norm\"", 0), 0u);
}

namespace {

// One material, 50 % through the 2.5 mm sieve, against a norm of low to low + 10 %
// there and nothing elsewhere: the corridor's lower bound, low + 5 (1 - f) %,
// comes down to 50 % at f = 1 + (low - 50) / 5.
AnalysisInput oneSieveShort(double low, double formFactor) {
  AnalysisInput input;
  input.hasNorm = true;
  input.ids = {"sand"};
  input.names = {cp1251("Песок")};
  CompositionInput& in = input.problem;
  in.entries = 1;
  for (int s = 0; s < SieveCount; ++s) {
    in.passing.push_back(s < 5 ? 0.0 : s == 5 ? 0.5 : 1.0);
    in.normLower[s] = 0;
    in.normUpper[s] = 1;
  }
  in.normLower[5] = low / 100;
  in.normUpper[5] = (low + 10) / 100;
  in.price = {500};
  in.minShare = {0};
  in.maxShare = {1};
  in.formFactor = formFactor;
  return input;
}

} // namespace

// The least form factor against the factors the widening tries from the
// receipt's own: reached between two steps, said as one sentence; beyond the
// last step, said so, with a factor to give the receipt from which the
// optimisation does find the composition. The solver at each factor is the judge.
TEST(CompositionAnalysisTexts, LeastFormFactorAgainstTheWidening) {
  struct Case {
    double low, formFactor;
    const char* first;
    const char* second; // the line after, or none when empty
  };
  const Case cases[] = {
      {50.95, 0.8,
       "Рецепт невыполним при формфакторе 0.80; выполним с формфактора 1.19 (этого требуют сита "
       "2.5 мм), и оптимизация, расширяя формфактор шагами по 0.1, найдёт состав при 1.20.",
       "0.071 мм"},
      {52.2, 0.8,
       "Рецепт невыполним при формфакторе 0.80; выполним с формфактора 1.44 (этого требуют сита "
       "2.5 мм), но оптимизация расширяет формфактор шагами по 0.1 только до 1.40 и до него не "
       "дойдёт.",
       "Чтобы оптимизация нашла состав, задайте рецепту формфактор 0.95, измените пределы долей "
       "или возьмите другой материал."},
      {52.2, 0.95,
       "Рецепт невыполним при формфакторе 0.95; выполним с формфактора 1.44 (этого требуют сита "
       "2.5 мм), и оптимизация, расширяя формфактор шагами по 0.1, найдёт состав при 1.45.",
       "0.071 мм"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const AnalysisInput input = oneSieveShort(c.low, c.formFactor);
    const Analysis a = analyzeComposition(input);
    ASSERT_EQ(a.status, Analysis::Status::Impossible);
    const std::vector<std::string> lines = utf8Lines(a);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.first);
    if (c.second[0] != '0')
      EXPECT_EQ(lines[1], c.second);
    else
      EXPECT_EQ(lines[1].rfind("2.5 мм: нижняя граница коридора", 0), 0u) << lines[1];
    // What the sentence claims, by the solver: nothing at any factor the widening
    // tries before the one it names; a composition there.
    std::vector<double> shares;
    std::optional<double> found;
    for (const double f : wideningFactors(c.formFactor))
      if (!found && problemAtFactor(input.problem, f).solve(shares) == Solved)
        found = f;
    EXPECT_EQ(found, a.optimizedFormFactor);
    if (a.reachingFormFactor) {
      EXPECT_FALSE(found);
      CompositionInput from = input.problem;
      from.formFactor = *a.reachingFormFactor;
      const CompositionOutcome outcome = optimizeComposition(from);
      EXPECT_EQ(outcome.status, CompositionStatus::Widened);
      EXPECT_EQ(problemAtFactor(input.problem, outcome.formFactor).solve(shares), Solved);
    }
  }
}
