#include "Interaction.h"
#include "NormDepartures.h"
#include "OptimizeComposition.h"
#include "Storages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

Grading filled(double value) {
  Grading g{};
  g.fill(value);
  return g;
}

struct Case {
  const char* what;
  double mix, lower, upper;
  bool outside;
};

} // namespace

// One sieve at a time against bounds 40..60 and their edges: outside is
// strictly below the smaller or above the larger bound, beyond the sums' rounding.
TEST(NormDepartures, OutsideIsBeyondEitherBoundInEitherOrder) {
  const Case cases[] = {
      {"inside", 50, 40, 60, false},
      {"on the upper bound", 60, 40, 60, false},
      {"on the lower bound", 40, 40, 60, false},
      {"a rounding above the bound", 60 + 1e-10, 40, 60, false},
      {"a hundredth above", 60.01, 40, 60, true},
      {"below", 39.5, 40, 60, true},
      {"bounds reversed, above", 61, 60, 40, true},
      {"bounds reversed, inside", 45, 60, 40, false},
      {"an open sieve", 0, 0, 100, false},
      {"a fixed sieve, off it", 99, 100, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Grading mix = filled(50);
    Grading lower = filled(0);
    Grading upper = filled(100);
    mix[6] = c.mix;
    lower[6] = c.lower;
    upper[6] = c.upper;
    const std::vector<SieveDeparture> found = normDepartures(mix, lower, upper);
    ASSERT_EQ(found.size(), c.outside ? 1u : 0u);
    if (!c.outside)
      continue;
    EXPECT_EQ(found[0].sieve, 6);
    EXPECT_EQ(found[0].passing, c.mix);
    EXPECT_EQ(found[0].lower, std::min(c.lower, c.upper));
    EXPECT_EQ(found[0].upper, std::max(c.lower, c.upper));
  }
}

namespace {

// Keeps what a widened optimisation tells the window, and nothing else.
class WidenedLog : public Interaction {
public:
  void beginWait() override {}
  void endWait() override {}
  void showMessage(const std::string&, const std::string&, Icon) override { ++plain; }
  void showWidened(const std::string&, const std::string&,
                   const WidenedComposition& what) override {
    widened = what;
  }
  int plain = 0;
  std::optional<WidenedComposition> widened;
};

} // namespace

// A composition found at 1.3: the window hears the factor and the mix the
// shares give, the same bits the receipt holds once they are written, and
// the norm's own bounds, against which the receipt then departs at 5 and 10 mm.
TEST(NormDepartures, AWidenedOptimisationTellsTheMixItsSharesGive) {
  MaterialStorage materials;
  NormStorage norms;
  const MaterialRef coarse = materials.lookupTyped(materials.create(""));
  const MaterialRef fine = materials.lookupTyped(materials.create(""));
  for (int s = SieveCount - 1; s >= 0; --s) {
    coarse->setPassing(s, s >= 6 ? 63 : 10);
    fine->setPassing(s, s >= 6 ? 70 : 30);
  }
  coarse->setPrice(100);
  fine->setPrice(300);
  const NormRef norm = norms.lookupTyped(norms.create(""));
  norm->setUpper(0, 100);
  for (int s : {6, 7}) {
    norm->setUpper(s, 60);
    norm->setLower(s, 40);
  }
  ReceiptRef receipt(new Receipt({&materials, &norms}));
  receipt->addMaterial(coarse->id());
  receipt->addMaterial(fine->id());
  receipt->setNorm(norm->id());

  WidenedLog window;
  const CompositionOutcome outcome = optimizeComposition(*receipt, window);
  ASSERT_EQ(outcome.status, CompositionStatus::Widened);
  ASSERT_TRUE(window.widened);
  EXPECT_EQ(window.plain, 0);
  EXPECT_EQ(window.widened->formFactor, outcome.formFactor);
  EXPECT_NEAR(outcome.formFactor, 1.3, 1e-9);
  EXPECT_EQ(0, std::memcmp(window.widened->mixPassing.data(), receipt->mixPassing().data(),
                           sizeof(Grading)));
  EXPECT_EQ(window.widened->normLower, norm->lower());
  EXPECT_EQ(window.widened->normUpper, norm->upper());
  EXPECT_EQ(receipt->formFactor(), 0.8);

  const std::vector<SieveDeparture> found = normDepartures(*receipt);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].sieve, 6);
  EXPECT_EQ(found[1].sieve, 7);
  EXPECT_DOUBLE_EQ(found[0].passing, 63);
  EXPECT_EQ(found[0].upper, 60);
  receipt->clearNorm();
  EXPECT_TRUE(normDepartures(*receipt).empty());
}
