#include "ChangeFlags.h"
#include "Cp1251.h"
#include "Interaction.h"
#include "OptimizeComposition.h"
#include "Storages.h"

#include <gtest/gtest.h>

#include <string>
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
  ReceiptRef receipt{new Receipt};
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

// Four materials against lower bounds only: the method breaks down at once (the same
// phase-1 pivot twice), so there is no widening and the shares stay.
TEST_F(OptimizeCompositionTest, NumericFailureKeepsTheSharesAndShowsTheError) {
  addMaterial({0, 0, 0, 1, 2, 4, 7, 13, 24, 38, 56}, 260);
  addMaterial({0, 0, 0, 0, 0, 0, 0, 0, 1, 5, 22}, 220);
  addMaterial({83, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, 480);
  addMaterial({0, 0, 2, 12, 49, 87, 98, 100, 100, 100, 100}, 550);
  const double lower[SieveCount] = {0, 0, 0, 0, 9, 13, 19, 19, 35, 46, 63};
  std::vector<std::tuple<int, double, double>> bounds;
  for (int s = 0; s < SieveCount; ++s)
    bounds.emplace_back(s, lower[s], 100);
  setNorm(bounds);
  receipt->setFormFactor(1);
  for (int k = 0; k < 4; ++k)
    receipt->setShare(k, 25);
  const double price = receipt->mixPrice();
  optimize();
  EXPECT_EQ(shares(), (std::vector<double>{25, 25, 25, 25}));
  EXPECT_EQ(receipt->mixPrice(), price);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Произошла вычислительная ошибка.");
  EXPECT_EQ(ui.messages[0].caption, "Ошибка!");
  EXPECT_EQ(ui.messages[0].icon, Interaction::Error);
  EXPECT_EQ(ui.log, (std::vector<std::string>{"wait", "message", "end wait"}));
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
