#include "Cp1251.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "SieveGrading.h"
#include "Storages.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

const std::vector<double> Measured = {4, 8, 14, 20, 28, 38, 52, 70, 82, 92, 100};

SieveSet seriesOf(const std::vector<double>& sizes) { return SieveSet::of(sizes).value(); }

} // namespace

// The oracle: each value worked out from the definition (linear in passing
// against ln(size) between the two measured sieves around it), checked by hand,
// e.g. 11.2 mm: 70 + (82 - 70) · ln(11.2/10) / ln(15/10) = 73.354.
TEST(CarryGrading, TheGostSeriesCarriedToTheNewOneAgainstHandValues) {
  const SieveSet to = seriesOf({0.063, 0.125, 0.25, 0.5, 1, 2, 4, 8, 11.2, 16, 22.4, 31.5, 45});
  const CarriedGrading carried = carryGrading(SieveSet(), Measured, to);
  struct Expected {
    double value;
    bool missing;
  };
  const std::vector<Expected> expected = {
      {4, true}, // below 0.071 mm, which passes 4 %: no value, the finest's as a stand-in
      {7.332342050107065, false},
      {12.290025087176671, false},
      {17.99945759764885, false},
      {25.39462478843188, false},
      {34.780719051126376, false},
      {47.49300667157693, false},
      {64.20529429202747, false},
      {73.35403514751076, false},
      {84.24339739308533, false},
      {93.30798985826304, false},
      {97.24281462890043, false},
      {100, false}, // above 40 mm, which passes all
  };
  ASSERT_EQ(carried.grading.count, 13);
  for (int s = 0; s < 13; ++s) {
    EXPECT_NEAR(carried.grading[s], expected[s].value, 1e-9) << s;
    EXPECT_TRUE(carried.isInterpolated(s)) << s;
    EXPECT_EQ(carried.isMissing(s), expected[s].missing) << s;
  }
  EXPECT_EQ(carried.firstMissing(), 0);
}

TEST(CarryGrading, MeasuredSizesKeepTheirValuesAndTheEndsFollowTheRule) {
  struct Case {
    const char* what;
    std::vector<double> measured; // on 1, 2, 8 mm
    std::vector<double> to;
    std::vector<double> values;
    std::uint16_t interpolated, missing;
  };
  const std::vector<Case> cases = {
      {"the same sizes", {10, 40, 90}, {1, 2, 8}, {10, 40, 90}, 0, 0},
      {"between: halfway in ln", {10, 40, 100}, {2, 4}, {40, 70}, 0b10, 0},
      {"above a coarsest that passes all", {0, 40, 100}, {0.5, 16}, {0, 100}, 0b11, 0},
      {"above a coarsest that does not", {10, 40, 90}, {8, 16}, {90, 90}, 0b10, 0b10},
      {"below a finest that passes some", {10, 40, 90}, {0.5, 1}, {10, 10}, 0b01, 0b01},
  };
  const SieveSet from = seriesOf({1, 2, 8});
  for (const Case& c : cases) {
    const CarriedGrading carried = carryGrading(from, c.measured, seriesOf(c.to));
    ASSERT_EQ(carried.grading.count, static_cast<int>(c.to.size())) << c.what;
    for (int s = 0; s < carried.grading.count; ++s)
      EXPECT_NEAR(carried.grading[s], c.values[static_cast<std::size_t>(s)], 1e-12)
          << c.what << " " << s;
    EXPECT_EQ(carried.interpolated, c.interpolated) << c.what;
    EXPECT_EQ(carried.missing, c.missing) << c.what;
  }
}

TEST(CarryGrading, AMissingValueSaysWhichSieveAndWhy) {
  const SieveSet from = seriesOf({1, 2, 8});
  const std::vector<double> measured = {10, 40, 90};
  const std::string above = utf8FromCp1251(missingValueText(cp1251("Щебень"), 16, from, measured));
  EXPECT_EQ(above, "Щебень: нет значения на сито 16 мм — материал просеян лишь до 8 мм, "
                   "а через него проходит 90.00 %, не 100.");
  const std::string below = utf8FromCp1251(missingValueText(cp1251("Песок"), 0.5, from, measured));
  EXPECT_EQ(below, "Песок: нет значения на сито 0.5 мм — материал просеян лишь с 1 мм, "
                   "а через него проходит 10.00 %, не 0.");
}

// The receipt's gradings on its norm's series: bit for bit its own mix on the
// default series, the carried values marked on another.
TEST(ReceiptGradings, TheMixOnEitherSeriesAndWhereItIsInterpolated) {
  MaterialStorage materials;
  NormStorage norms;
  const ReceiptRef receipt(new Receipt({&materials, &norms}));
  const NormRef norm = norms.lookupTyped(norms.create(""));
  receipt->setNorm(norm->id());
  const MaterialRef gost = materials.lookupTyped(materials.create(""));
  for (int s = 0; s < SieveCount; ++s)
    gost->setPassing(s, Measured[static_cast<std::size_t>(s)] * 0.97);
  const MaterialRef own = materials.lookupTyped(materials.create(""));
  own->setSieves(seriesOf({0.071, 0.5, 5, 40}));
  for (int s = 0; s < 4; ++s)
    own->setMeasuredPassing(s, 10.0 + 30 * s);
  receipt->addMaterial(gost->id());
  receipt->addMaterial(own->id());
  receipt->setShare(0, 61.3);
  receipt->setShare(1, 38.7);

  ReceiptGradings on = receiptGradings(*receipt);
  EXPECT_TRUE(on.sieves.isDefault());
  ASSERT_EQ(on.mix.count, SieveCount);
  for (int s = 0; s < SieveCount; ++s)
    EXPECT_EQ(on.mix[s], receipt->mixPassing()[s]) << s;
  // The own series' 0.071 and 5 mm are measured; between them it is carried.
  EXPECT_EQ(on.interpolated, 0b01110111110);
  EXPECT_EQ(on.materials[0].interpolated, 0);
  EXPECT_EQ(on.missing, 0);

  norm->setSieves(seriesOf({0.063, 0.5, 4, 45}));
  on = receiptGradings(*receipt);
  ASSERT_EQ(on.mix.count, 4);
  // 4 mm from the GOST material: 0.97 · (38 + 14 · ln(4/2.5) / ln 2) = 46.3389...;
  // from its own: 10 + 30 + 30 · ln(4/0.5) / ln 10 = 58.6272...
  const double gost4 = 0.97 * (38 + 14 * 0.6780719051126378);
  const double own4 = 40 + 30 * 0.9030899869919434;
  EXPECT_NEAR(on.mix[2], (gost4 * 61.3 + own4 * 38.7) * 0.01, 1e-9);
  // Below 0.071 mm both pass some; above 40 mm the GOST material passes 97 %.
  EXPECT_EQ(on.missing, 0b1001);
  EXPECT_NE(utf8FromCp1251(missingGradingText(*receipt)).find("нет значения на сито 0.063 мм"),
            std::string::npos);
}
