#include "BatchOptimize.h"
#include "CompositionAnalysis.h"
#include "CompositionProblem.h"
#include "Cp1251.h"
#include "GlpkReference.h"
#include "Interaction.h"
#include "OptimizeComposition.h"
#include "FormFactorCurve.h"
#include "ReceiptSeries.h"
#include "TargetCloseness.h"
#include "Storages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const SieveSet& newSeries() { return standardSieveSets()[1].sieves; }

class Messages : public Interaction {
public:
  void beginWait() override {}
  void endWait() override {}
  void showMessage(const std::string& text, const std::string&, Icon) override {
    texts.push_back(utf8FromCp1251(text));
  }
  std::vector<std::string> texts;
};

// A receipt on a norm of the new series, open from 0 to 100 % but where set.
struct NewSeriesReceipt : ::testing::Test {
  NewSeriesReceipt() {
    norm->setSieves(newSeries());
    for (int s = 0; s < newSeries().count(); ++s)
      norm->setUpperBound(s, 100);
    receipt->setNorm(norm->id());
  }
  MaterialRef addMaterial(const SieveSet& sieves, const std::vector<double>& passing,
                          double price) {
    MaterialRef material = materials.lookupTyped(materials.create(cp1251("Щебень")));
    material->setSieves(sieves);
    for (int s = sieves.count() - 1; s >= 0; --s)
      material->setMeasuredPassing(s, passing[static_cast<std::size_t>(s)]);
    material->setPrice(price);
    receipt->addMaterial(material->id());
    return material;
  }

  MaterialStorage materials;
  NormStorage norms;
  NormRef norm = norms.lookupTyped(norms.create(""));
  ReceiptRef receipt{new Receipt({&materials, &norms})};
};

} // namespace

// Seeded blend problems on the thirteen sieves, against GLPK on the programme
// as defined (its corridor from the definition, not from the code).
TEST(ThirteenSieves, TheOptimisationMeetsGlpk) {
  int solved = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    const CompositionProblem p = randomProblem(seed, 2 + seed % 7, 13);
    const CompositionInput in = analysisInputOf(p, 0.8, newSeries()).problem;
    const CompositionProblem defined = problemAtFactor(in, 0.8);
    ASSERT_EQ(defined.m, 13U);
    const ReferenceAnswer reference = solveWithGlpk(defined);
    const CompositionOutcome outcome = solveAtFormFactor(in, 0.8);
    if (reference.verdict == ReferenceAnswer::Infeasible) {
      EXPECT_EQ(outcome.status, CompositionStatus::NoSolution) << seed;
      continue;
    }
    ASSERT_EQ(reference.verdict, ReferenceAnswer::Optimal) << seed;
    ASSERT_EQ(outcome.status, CompositionStatus::Solved) << seed;
    EXPECT_LE(worstViolation(defined, outcome.shares), 1e-9) << seed;
    EXPECT_NEAR(cost(defined, outcome.shares), reference.cost, 1e-9 * reference.cost) << seed;
    ++solved;
  }
  EXPECT_GT(solved, 100);
}

// A material measured on the GOST series takes its carried values on the new
// one (11.2 mm: 70 + 12 · ln(1.12) / ln(1.5) = 73.354 %); one measured on the
// new series takes its own.
TEST_F(NewSeriesReceipt, MaterialsOfEitherSeriesGiveTheProblemItsSieves) {
  addMaterial(SieveSet(), {4, 8, 14, 20, 28, 38, 52, 70, 82, 92, 100}, 500);
  addMaterial(newSeries(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 50, 90, 100}, 300);
  norm->setLowerBound(8, 40);
  norm->setUpperBound(8, 60);
  // The finest sieve of the new series is below the GOST material's finest.
  Messages ui;
  optimizeComposition(*receipt, ui);
  ASSERT_EQ(ui.texts.size(), 1U);
  EXPECT_EQ(ui.texts[0], "Щебень: нет значения на сито 0.063 мм — материал просеян лишь с "
                         "0.071 мм, а через него проходит 4.00 %, не 0.");
  EXPECT_EQ(receipt->shareAt(0), 0);
  // The analysis says the same, and nothing computed on a value made up.
  const CompositionAnalysis refused = analyzeComposition(analysisInput(*receipt));
  EXPECT_EQ(refused.status, CompositionAnalysis::Status::NoGrading);
  EXPECT_EQ(utf8Lines(refused), std::vector<std::string>{ui.texts[0]});
  EXPECT_NE(analysisJson(refused).find("\"status\":\"no-grading\""), std::string::npos);
  // So do the curves of the price against closeness.
  EXPECT_EQ(formFactorCurve(analysisInput(*receipt)).status, FormFactorCurve::Status::NoGrading);
  const std::vector<double> anyTarget(13, 100.0);
  EXPECT_EQ(deviationFront(analysisInput(*receipt), anyTarget).status,
            DeviationFront::Status::NoGrading);
  // Measured with nothing through the finest sieve, it has a value everywhere.
  receipt->materialAt(0)->setMeasuredPassing(0, 0);
  EXPECT_EQ(missingGradingText(*receipt), "");
  const CompositionInput in = compositionInput(*receipt);
  ASSERT_EQ(in.series.count(), 13);
  EXPECT_NEAR(in.passing[8], 0.7335403514751076, 1e-12);
  EXPECT_EQ(in.passing[12], 1.0); // 45 mm, above a 40 mm sieve that passes all
  EXPECT_EQ(in.passing[13 + 10], 0.5);
  ui.texts.clear();
  optimizeComposition(*receipt, ui);
  EXPECT_TRUE(ui.texts.empty());
  EXPECT_EQ(analyzeComposition(analysisInput(*receipt)).status,
            CompositionAnalysis::Status::Solved);
  // 11.2 mm within 40 + 0.1·20 .. 60 - 0.1·20 at 0.8: the cheaper material as
  // far as 42 %, 0.73354 a + 0.09 (1 - a) = 0.42.
  EXPECT_NEAR(receipt->shareAt(0), (0.42 - 0.09) / (0.7335403514751076 - 0.09) * 100, 1e-9);
}

// A what-if of a price alone keeps a material measured on the norm's series as
// measured: its problem rows are the receipt's own, not its values carried to
// the default sieves and back (which would lose its 0.063 mm value). A new
// grading, typed on the default sieves, is carried to the norm's.
TEST_F(NewSeriesReceipt, WhatIfKeepsTheRowsOfAMaterialOnTheNormsSeries) {
  const MaterialRef own = addMaterial(newSeries(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 50, 90, 100}, 300);
  addMaterial(newSeries(), {0, 0, 0, 0, 0, 0, 0, 5, 30, 60, 90, 100, 100}, 500);
  const BatchItem plain = batchItem(*receipt);
  const BatchItem cheaper =
      whatIfItem(*receipt, *own, valuesAfter(*own, MaterialChange{.price = 200, .passing = {}}));
  EXPECT_EQ(cheaper.problem.passing, plain.problem.passing);
  EXPECT_EQ(cheaper.problem.price[0], 200);

  const Grading typed{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  const BatchItem regraded =
      whatIfItem(*receipt, *own, valuesAfter(*own, MaterialChange{.price = {}, .passing = typed}));
  const SieveGrading carried = carryGrading(defaultSieves(), typed, newSeries()).grading;
  for (int s = 0; s < 13; ++s)
    EXPECT_EQ(regraded.problem.passing[static_cast<std::size_t>(s)], carried[s] * 0.01) << s;
  EXPECT_EQ(regraded.problem.passing[13 + 7], plain.problem.passing[13 + 7]);
}

// Crushed stone without fines and a powder of 80 % fines held to 10 %; the norm
// asks 8 to 14 % at the finest sieve, which on this series is 0.063 mm.
TEST(ThirteenSieves, TheAnalysisNamesTheSievesOfTheSeries) {
  AnalysisInput input;
  input.hasNorm = true;
  input.ids = {"stone", "powder"};
  input.names = {cp1251("Щебень 5-20"), cp1251("Минеральный порошок МП-1")};
  CompositionInput& in = input.problem;
  in.series = newSeries();
  in.entries = 2;
  for (const double fines : {0.0, 0.8})
    for (int s = 0; s < 13; ++s)
      in.passing.push_back(s == 0 ? fines : 1.0);
  for (int s = 0; s < 13; ++s) {
    in.normLower[s] = 0;
    in.normUpper[s] = 1;
  }
  in.normLower[0] = 0.08;
  in.normUpper[0] = 0.14;
  in.price = {800, 1500};
  in.minShare = {0, 0};
  in.maxShare = {1, 0.1};
  in.formFactor = 0.8;
  const CompositionAnalysis a = analyzeComposition(input);
  ASSERT_EQ(a.status, CompositionAnalysis::Status::Impossible);
  const std::vector<std::string> lines = utf8Lines(a);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(
      lines[1],
      "0.063 мм: нижняя граница коридора 8.60 %, достижимо не более 8.00 % (не хватает 0.60 %)");
  ASSERT_TRUE(a.nearestGrading);
  EXPECT_EQ(a.nearestGrading->count, 13);
  EXPECT_NEAR((*a.nearestGrading)[0], 8.0, 1e-9);
  EXPECT_FALSE(a.nearestMix); // the eleven-sieve form is for the default series alone
  const std::string json = analysisJson(a);
  EXPECT_NE(json.find("\"kind\":\"sieve\",\"sieve\":0.063,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"wideningSieves\":[0.063]"), std::string::npos) << json;
}
