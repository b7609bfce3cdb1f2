#include "PowerChart.h"

#include <gtest/gtest.h>

// Values worked by hand: (1/4)^0.45 = e^(-0.45·ln 4) = 0.535887, its square (1/16)^0.45 = 0.287175,
// (1/8)^0.45 = e^(-0.45·ln 8) = 0.392292.
TEST(PowerChart, PlacesSizesAtTheirPowerOnTheAxis) {
  EXPECT_DOUBLE_EQ(PowerChart::axisFraction(0), 0);
  EXPECT_DOUBLE_EQ(PowerChart::axisFraction(40), 1);
  EXPECT_NEAR(PowerChart::axisFraction(10), 0.535887, 1e-5);
  EXPECT_NEAR(PowerChart::axisFraction(2.5), 0.287175, 1e-5);
}

TEST(PowerChart, TheMaximumDensityLineRunsFromTheOriginToTheFullNominalSize) {
  EXPECT_DOUBLE_EQ(PowerChart::maximumDensityPassing(0, 20), 0);
  EXPECT_NEAR(PowerChart::maximumDensityPassing(5, 20), 53.5887, 1e-3);
  EXPECT_NEAR(PowerChart::maximumDensityPassing(2.5, 20), 39.2292, 1e-3);
  EXPECT_DOUBLE_EQ(PowerChart::maximumDensityPassing(20, 20), 100);
  EXPECT_DOUBLE_EQ(PowerChart::maximumDensityPassing(40, 20), 100);
}

TEST(PowerChart, TheNominalMaximumSizeIsOneSieveAboveTheFirstToRetainOverTenPercent) {
  //                      0.071 0.14 0.315 0.63 1.25 2.5  5    10   15   20   40
  const struct {
    Grading passing;
    std::optional<int> sieve;
  } cases[] = {
      // 15 mm retains 20 %: the size is 20 mm.
      {{5, 8, 12, 18, 25, 33, 45, 65, 80, 95, 100}, 9},
      // Exactly 90 % passing retains 10 %, not more: 15 mm does not count, 10 mm does.
      {{5, 8, 12, 18, 25, 33, 45, 70, 90, 97, 100}, 8},
      // The coarsest sieve already retains more: the size lies beyond the series.
      {{5, 8, 12, 18, 25, 33, 45, 65, 70, 80, 85}, std::nullopt},
      // A filler passes nearly all on every sieve: no sieve retains 10 %.
      {{92, 96, 99, 100, 100, 100, 100, 100, 100, 100, 100}, std::nullopt},
      // Only the finest sieve retains over 10 %.
      {{60, 95, 99, 100, 100, 100, 100, 100, 100, 100, 100}, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PowerChart::nominalMaximumSieve(c.passing), c.sieve) << c.passing[8];
}
