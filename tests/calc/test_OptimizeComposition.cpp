#include "ChangeFlags.h"
#include "CompositionProblem.h"
#include "Cp1251.h"
#include "GlpkReference.h"
#include "Interaction.h"
#include "OptimizeComposition.h"
#include "PivotTwiceReceipt.h"
#include "Storages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Answers the busy cursor and the message boxes, and keeps one log with the receipt's
// share announcements so the order of the two shows.
class RecordingInteraction : public Interaction, public DocumentObserver {
public:
  struct Message {
    std::string text, caption; // UTF-8
    Icon icon;
    int waitDepth;
  };

  void beginWait() override {
    ++depth;
    log.push_back("wait");
  }
  void endWait() override {
    --depth;
    log.push_back("end wait");
  }
  void showMessage(const std::string& text, const std::string& caption, Icon icon) override {
    messages.push_back({utf8FromCp1251(text), utf8FromCp1251(caption), icon, depth});
    log.push_back("message");
  }
  void nameChanged(const std::string&) override {}
  void changed(const std::string&, std::uint32_t flags, std::int32_t index) override {
    if (flags & ShareChanged)
      log.push_back("share " + std::to_string(index));
  }

  int depth = 0;
  std::vector<Message> messages;
  std::vector<std::string> log;
};

struct OptimizeCompositionTest : ::testing::Test {
  OptimizeCompositionTest() { receipt->addObserver(ui); }
  ~OptimizeCompositionTest() override { receipt->removeObserver(ui); }

  // A material given by its passing in percent from sieve 0 upwards.
  void addMaterial(const std::vector<double>& passing, double price) {
    MaterialRef material = materials.lookupTyped(materials.create(""));
    for (int s = SieveCount - 1; s >= 0; --s)
      material->setPassing(s, passing[static_cast<std::size_t>(s)]);
    material->setPrice(price);
    receipt->addMaterial(material->id());
  }

  // A norm open from 0 to 100 % but at the sieves given; set as the receipt's norm.
  NormRef setNorm(const std::vector<std::tuple<int, double, double>>& bounds) {
    NormRef norm = norms.lookupTyped(norms.create(""));
    norm->setUpper(0, 100);
    for (const auto& [sieve, lower, upper] : bounds) {
      norm->setUpper(sieve, upper);
      norm->setLower(sieve, lower);
    }
    receipt->setNorm(norm->id());
    return norm;
  }

  std::vector<double> shares() const {
    std::vector<double> out;
    for (int k = 0; k < receipt->entryCount(); ++k)
      out.push_back(receipt->shareAt(k));
    return out;
  }

  void optimize() {
    ui.log.clear();
    optimizeComposition(*receipt, ui);
  }

  MaterialStorage materials;
  NormStorage norms;
  ReceiptRef receipt{new Receipt({&materials, &norms})};
  RecordingInteraction ui;
};

// Material 0 (price 100) passes 20 % and material 1 (price 200) 80 % of sieves 0 to 5;
// the norm asks 30 to 60 % there.
void twoMaterials(OptimizeCompositionTest& t) {
  t.addMaterial({20, 20, 20, 20, 20, 20, 100, 100, 100, 100, 100}, 100);
  t.addMaterial({80, 80, 80, 80, 80, 80, 100, 100, 100, 100, 100}, 200);
}

} // namespace

TEST_F(OptimizeCompositionTest, FeasibleAtTheStoredFormFactorWritesTheSharesSilently) {
  twoMaterials(*this);
  setNorm({{5, 30, 60}});
  optimize();
  // In the corridor of 0.8 sieve 5 needs at least 33 %: 0.2 a + 0.8 (1 - a) >= 0.33.
  EXPECT_NEAR(receipt->shareAt(0), 0.47 / 0.6 * 100, 1e-9);
  EXPECT_NEAR(receipt->shareAt(1), 0.13 / 0.6 * 100, 1e-9);
  EXPECT_NEAR(receipt->mixPrice(), (100 * receipt->shareAt(0) + 200 * receipt->shareAt(1)) / 103.5,
              1e-9);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.log, (std::vector<std::string>{"wait", "share 0", "share 1", "end wait"}));
  EXPECT_EQ(receipt->formFactor(), 0.8);
}

TEST_F(OptimizeCompositionTest, NormBoundsInReverseOrderAreUsedAsIfOrdered) {
  twoMaterials(*this);
  setNorm({{5, 30, 60}});
  optimize();
  const std::vector<double> ordered = shares();
  EXPECT_TRUE(ui.messages.empty());
  // The setters keep lower below upper; bounds from elsewhere need not.
  CompositionInput reversed = compositionInput(*receipt);
  std::swap(reversed.normLower, reversed.normUpper);
  const CompositionOutcome outcome = optimizeComposition(reversed);
  EXPECT_EQ(outcome.status, CompositionStatus::Solved);
  std::vector<double> percent;
  for (const double share : outcome.shares)
    percent.push_back(share * 100);
  EXPECT_EQ(percent, ordered);
}

// One material must take the whole mix; it passes P % of sieve 5, where the norm allows
// 20 to 40 %. The corridor's top there is 40 + 10 (f - 1) %, so P decides the first
// factor that fits: tries go 0.8, 0.9, ... up to about 1.4, and 1.5 is never tried.
TEST_F(OptimizeCompositionTest, WideningTriesFactorsUpToAbout1Point4) {
  struct Case {
    double formFactor;
    double passing;
    const char* message; // none when empty
    double share;        // after the call; the user's 50 when nothing was found
  };
  const Case cases[] = {
      {0.8, 37.0, "", 100},
      {0.8, 38.5, "Невыполнимый формфактор.", 100},
      {0.8, 43.5, "Невыполнимый формфактор.", 100},
      {0.8, 44.5, "Система не имеет решений.", 50},
      {1.0, 39.5, "", 100},
      {1.0, 43.5, "Невыполнимый формфактор.", 100},
      {1.0, 44.5, "Система не имеет решений.", 50},
      {0.1, 30.0, "", 100},
      {0.1, 43.5, "Невыполнимый формфактор.", 100},
      {0.1, 44.5, "Система не имеет решений.", 50},
  };
  addMaterial({0, 0, 0, 0, 0, 0, 100, 100, 100, 100, 100}, 100);
  setNorm({{5, 20, 40}});
  MaterialRef material = receipt->materialAt(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "form factor " << c.formFactor << ", passing " << c.passing);
    material->setPassing(5, c.passing);
    receipt->setFormFactor(c.formFactor);
    receipt->setShare(0, 50);
    ui.messages.clear();
    optimize();
    EXPECT_EQ(receipt->shareAt(0), c.share);
    EXPECT_EQ(receipt->formFactor(), c.formFactor);
    if (*c.message == 0) {
      EXPECT_TRUE(ui.messages.empty());
      continue;
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].caption, "Внимание!");
    EXPECT_EQ(ui.messages[0].icon, Interaction::Exclamation);
    EXPECT_EQ(ui.messages[0].waitDepth, 1);
    // The message is closed before any share changes, all under the busy cursor.
    const std::vector<std::string> shown{"wait", "message", "share 0", "end wait"};
    const std::vector<std::string> alone{"wait", "message", "end wait"};
    EXPECT_EQ(ui.log, c.share == 100 ? shown : alone);
  }
}

// Where the solver's method breaks down on a corridor that has a composition, the
// fallback's optimum is written, and the one message says which method found it:
// the receipt a search found (PivotTwiceReceipt.h), and four materials against
// lower bounds only. GLPK on the same programme, built by the tests' own model
// of it, is the judge of the optimum.
TEST_F(OptimizeCompositionTest, NumericFailureIsMendedByTheFallback) {
  struct Case {
    const char* what;
    std::function<void(OptimizeCompositionTest&)> make;
  };
  const Case cases[] = {
      {"generated",
       [](OptimizeCompositionTest& t) {
         PivotTwiceReceipt::fill(*t.receipt, t.materials, t.norms);
       }},
      {"four materials",
       [](OptimizeCompositionTest& t) {
         t.addMaterial({0, 0, 0, 1, 2, 4, 7, 13, 24, 38, 56}, 260);
         t.addMaterial({0, 0, 0, 0, 0, 0, 0, 0, 1, 5, 22}, 220);
         t.addMaterial({83, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, 480);
         t.addMaterial({0, 0, 2, 12, 49, 87, 98, 100, 100, 100, 100}, 550);
         const double lower[SieveCount] = {0, 0, 0, 0, 9, 13, 19, 19, 35, 46, 63};
         std::vector<std::tuple<int, double, double>> bounds;
         for (int s = 0; s < SieveCount; ++s)
           bounds.emplace_back(s, lower[s], 100);
         t.setNorm(bounds);
         t.receipt->setFormFactor(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    receipt = ReceiptRef(new Receipt({&materials, &norms}));
    receipt->addObserver(ui);
    c.make(*this);
    const CompositionInput input = compositionInput(*receipt);
    const CompositionProblem problem = problemAtFactor(input, input.formFactor);
    std::vector<double> solver;
    ASSERT_EQ(problem.solve(solver), NumericFailure);
    const ReferenceAnswer reference = solveWithGlpk(problem);
    ASSERT_EQ(reference.verdict, ReferenceAnswer::Optimal);
    optimize();
    receipt->removeObserver(ui);
    std::vector<double> fractions;
    for (const double share : shares())
      fractions.push_back(share * 0.01);
    EXPECT_LE(worstViolation(problem, fractions), 1e-9);
    EXPECT_NEAR(cost(problem, fractions), reference.cost, 1e-9 * reference.cost);
    EXPECT_EQ(receipt->formFactor(), input.formFactor);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Основной метод прервался вычислительной ошибкой; состав найден резервным методом.");
    EXPECT_EQ(ui.messages[0].caption, "Внимание!");
    EXPECT_EQ(ui.messages[0].icon, Interaction::Exclamation);
    EXPECT_EQ(ui.log.front(), "wait");
    EXPECT_EQ(ui.log[1], "message");
    ui.messages.clear();
  }
}

// The factors tried, as the widening adds 0.1 unrounded while at most 1.5: where
// it starts decides whether 1.45 is ever tried.
TEST(WideningFactors, DependOnTheStart) {
  struct Case {
    double start;
    std::vector<double> factors;
  };
  const Case cases[] = {
      {0.8, {0.8, 0.9, 1.0, 1.1, 1.2000000000000002, 1.3000000000000003, 1.4000000000000004}},
      {1.0, {1.0, 1.1, 1.2000000000000002, 1.3000000000000003, 1.4000000000000004}},
      {0.95,
       {0.95, 1.05, 1.1500000000000001, 1.2500000000000002, 1.3500000000000003,
        1.4500000000000004}},
      {0.75,
       {0.75, 0.85, 0.95, 1.05, 1.1500000000000001, 1.2500000000000002, 1.3500000000000003,
        1.4500000000000004}},
      {1.5, {1.5}},
      {1.7, {1.7}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wideningFactors(c.start), c.factors) << "from " << c.start;
}

TEST_F(OptimizeCompositionTest, ReceiptWithoutEntriesIsLeftAloneQuietly) {
  setNorm({{5, 30, 60}});
  optimize();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.log, (std::vector<std::string>{"wait", "end wait"}));
}

TEST_F(OptimizeCompositionTest, ReceiptWithoutNormSaysSoAndKeepsTheShares) {
  twoMaterials(*this);
  receipt->setShare(0, 70);
  optimize();
  EXPECT_EQ(shares(), (std::vector<double>{70, 0}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Для рецепта не выбран ГОСТ.");
  EXPECT_EQ(ui.messages[0].caption, "Внимание!");
  EXPECT_EQ(ui.messages[0].icon, Interaction::Exclamation);
  EXPECT_EQ(ui.log, (std::vector<std::string>{"wait", "message", "end wait"}));
}
