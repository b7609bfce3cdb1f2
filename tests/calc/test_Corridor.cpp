#include "Corridor.h"

#include <gtest/gtest.h>

TEST(Corridor, NarrowsAndWidensAboutTheMiddleKeepingTheEdges) {
  struct Case {
    double f, lo, hi, edge, expectLo, expectHi;
  };
  const Case cases[] = {
      {0.8, 20, 40, 100, 22, 38},     {1.2, 20, 40, 100, 18, 42}, {1.0, 20, 40, 100, 20, 40},
      {0.8, 0, 10, 100, 0, 9},                                    // the 0 % edge stays
      {0.8, 90, 100, 100, 91, 100},                               // the 100 % edge stays
      {1.5, 0, 100, 100, 0, 100},     {1.3, 35, 35, 100, 35, 35}, // no width, nothing moves
      {0.8, 0.2, 0.4, 1, 0.22, 0.38}, {1.4, 0, 0.1, 1, 0, 0.12},  {1.2, 0.9, 1, 1, 0.89, 1},
  };
  for (const Case& c : cases) {
    const auto [lo, hi] = corridor(c.f, c.lo, c.hi, c.edge);
    EXPECT_NEAR(lo, c.expectLo, 1e-12) << c.f << " " << c.lo << " " << c.hi;
    EXPECT_NEAR(hi, c.expectHi, 1e-12) << c.f << " " << c.lo << " " << c.hi;
  }
}
