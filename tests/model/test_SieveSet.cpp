#include "Cp1251.h"
#include "DocumentState.h"
#include "Material.h"
#include "ModelTestSupport.h"
#include "Norm.h"
#include "NumberText.h"
#include "SieveSet.h"
#include "Storages.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

const std::vector<double> GostSeries = {0.071, 0.14, 0.315, 0.63, 1.25, 2.5, 5, 10, 15, 20, 40};
const std::vector<double> NewSeries = {0.063, 0.125, 0.25, 0.5,  1,    2, 4,
                                       8,     11.2,  16,   22.4, 31.5, 45};

SieveSet seriesOf(const std::vector<double>& sizes) {
  const std::optional<SieveSet> sieves = SieveSet::of(sizes);
  EXPECT_TRUE(sieves.has_value());
  return sieves.value_or(SieveSet());
}

std::vector<double> sizesOf(const SieveSet& sieves) {
  return {sieves.sizes().begin(), sieves.sizes().end()};
}

} // namespace

TEST(SieveSet, TheDefaultIsTheElevenAndTheStandardsNameTheirs) {
  EXPECT_EQ(sizesOf(SieveSet()), GostSeries);
  EXPECT_TRUE(SieveSet().isDefault());
  const std::vector<NamedSieveSet>& standards = standardSieveSets();
  ASSERT_EQ(standards.size(), 2U);
  EXPECT_TRUE(standards[0].sieves.isDefault());
  EXPECT_EQ(sizesOf(standards[1].sieves), NewSeries);
  EXPECT_NE(utf8FromCp1251(standards[1].name).find("58406"), std::string::npos);
  EXPECT_EQ(standards[1].sieves.label(8), "11.2");
  EXPECT_EQ(standards[1].sieves.label(6), "4");
  EXPECT_EQ(standards[1].sieves.find(22.4), 10);
  EXPECT_EQ(standards[1].sieves.find(40), -1);
}

TEST(SieveSet, BadSeriesAreRefusedNamingTheFault) {
  using Reason = SieveSetRefusal::Reason;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> seventeen;
  for (int i = 1; i <= 17; ++i)
    seventeen.push_back(i);
  struct Case {
    std::vector<double> sizes;
    Reason reason;
    int index;
    const char* named; // a piece of the message
  };
  const std::vector<Case> cases = {
      {{}, Reason::Empty, 0, "ни одного"},
      {seventeen, Reason::TooMany, 16, "17 мм"},
      {{0.005, 1}, Reason::OutOfRange, 0, "0.005 мм"},
      {{1, 2, 126}, Reason::OutOfRange, 2, "от 0.01 до 125"},
      {{1, nan}, Reason::OutOfRange, 1, "Сито 2"},
      {{1, 2, 2, 4}, Reason::Repeated, 2, "уже есть"},
      {{1, 4, 2, 1}, Reason::Falls, 2, "меньше предыдущего 4 мм"},
      {{1, 4, 8, 1}, Reason::Repeated, 3, "Сито 4 (1 мм)"},
  };
  for (const Case& c : cases) {
    const std::optional<SieveSetRefusal> refusal = sieveSetRefusal(c.sizes);
    ASSERT_TRUE(refusal.has_value()) << c.named;
    EXPECT_EQ(refusal->reason, c.reason) << c.named;
    EXPECT_EQ(refusal->index, c.index) << c.named;
    EXPECT_FALSE(SieveSet::of(c.sizes).has_value()) << c.named;
    const std::string text = utf8FromCp1251(sieveSetRefusalText(*refusal, c.sizes));
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
  }
  // The edges of the range and sixteen sieves are a series.
  std::vector<double> sixteen(seventeen.begin(), seventeen.end() - 1);
  sixteen.front() = 0.01;
  sixteen.back() = 125;
  EXPECT_FALSE(sieveSetRefusal(sixteen).has_value());
}

TEST(SieveSet, SizesReadBackFromTheirText) {
  const SieveSet sieves = seriesOf({0.063, 0.1, 11.2, 31.5, 125});
  EXPECT_EQ(sieveSetText(sieves), "0.063 0.1 11.2 31.5 125");
  bool leftover = false;
  EXPECT_EQ(parseSieveSizes(sieveSetText(sieves), leftover), sizesOf(sieves));
  EXPECT_FALSE(leftover);
  parseSieveSizes("0.5 1,25 2", leftover);
  EXPECT_TRUE(leftover);
}

// Each series a document can be on goes through its library's file and comes
// back the same: sizes, passing and bounds bit for bit.
TEST(SieveSet, DocumentsOnAnySeriesRoundTripThroughTheirFiles) {
  const std::vector<std::vector<double>> series = {
      GostSeries,
      {0.063, 0.125, 0.25, 0.5, 1, 2, 4, 8, 11.2, 16, 22.4}, // a mix type's run of the new series
      {0.05, 0.3, 0.7, 3.3, 12.5, 63, 100},                  // typed by a lab
  };
  TempFolder folder;
  const std::string materialsPath = folder.file(MaterialStorage::FileName);
  const std::string normsPath = folder.file(NormStorage::FileName);
  std::vector<std::string> materialIds, normIds;
  {
    MaterialStorage materials;
    NormStorage norms;
    materials.load(materialsPath);
    norms.load(normsPath);
    for (const std::vector<double>& sizes : series) {
      const SieveSet sieves = seriesOf(sizes);
      const std::string m = materials.create("m");
      const MaterialRef material = materials.lookupTyped(m);
      material->setSieves(sieves);
      const std::string n = norms.create("n");
      const NormRef norm = norms.lookupTyped(n);
      norm->setSieves(sieves);
      for (int s = 0; s < sieves.count(); ++s) {
        // Values the file's four decimals hold exactly.
        material->setMeasuredPassing(s, 7.5 * s + 0.125);
        norm->setLowerBound(s, 2.5 * s);
        norm->setUpperBound(s, 100 - 1.5 * (sieves.count() - 1 - s));
      }
      materialIds.push_back(m);
      normIds.push_back(n);
    }
    materials.save();
    norms.save();
  }
  MaterialStorage materials;
  NormStorage norms;
  materials.load(materialsPath);
  norms.load(normsPath);
  EXPECT_FALSE(materials.dataLoss().has_value());
  EXPECT_FALSE(norms.dataLoss().has_value());
  for (std::size_t i = 0; i < series.size(); ++i) {
    const MaterialRef material = materials.lookupTyped(materialIds[i]);
    const NormRef norm = norms.lookupTyped(normIds[i]);
    ASSERT_TRUE(material && norm);
    EXPECT_EQ(sizesOf(material->sieves()), series[i]);
    EXPECT_EQ(sizesOf(norm->sieves()), series[i]);
    const int count = static_cast<int>(series[i].size());
    ASSERT_EQ(material->measuredPassing().size(), series[i].size());
    for (int s = 0; s < count; ++s) {
      EXPECT_EQ(material->measuredPassing()[s], 7.5 * s + 0.125) << i << s;
      EXPECT_EQ(norm->lowerBounds()[s], 2.5 * s) << i << s;
      EXPECT_EQ(norm->upperBounds()[s], 100 - 1.5 * (count - 1 - s)) << i << s;
    }
  }
  // Only a document on another series has the series' lines.
  const std::string bytes = readBytes(materialsPath);
  EXPECT_EQ(bytes.find("sieves\n0.071"), std::string::npos);
  EXPECT_NE(bytes.find("sieves\n0.063 0.125 0.25 0.5 1 2 4 8 11.2 16 22.4\n"), std::string::npos);
  EXPECT_NE(readBytes(normsPath).find("sieves\n0.05 0.3 0.7 3.3 12.5 63 100\n"), std::string::npos);
}

TEST(SieveSet, ASeriesThatIsNoneIsDamageAndTheRecordsAfterItStillRead) {
  TempFolder folder;
  const std::string path = folder.file(MaterialStorage::FileName);
  std::string bad = "material\nid-1\nbad\nsieves\n1 0.5 2\n10\n20\n30\n0\nregular\n0\n0\n0\n";
  std::string good = "material\nid-2\ngood\n";
  for (int s = 0; s < SieveCount; ++s)
    good += "1.0000\n";
  good += "0.0000\nregular\n0.0000\n0.0000\n0.0000\n";
  writeBytes(path, bad + good);
  MaterialStorage materials;
  materials.load(path);
  const MaterialRef first = materials.lookupTyped("id-1");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->damagedOnRead());
  EXPECT_TRUE(first->sieves().isDefault());
  const MaterialRef second = materials.lookupTyped("id-2");
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->damagedOnRead());
  EXPECT_EQ(second->passing()[0], 1);
}

TEST(SieveSet, AMaterialMovedToAnotherSeriesKeepsItsCurve) {
  MaterialRef material(new Material);
  for (int s = 0; s < SieveCount; ++s)
    material->setPassing(s, 10.0 * s);
  const SieveSet wider = seriesOf({0.071, 0.5, 5, 40, 80});
  material->setSieves(wider);
  ASSERT_EQ(material->measuredPassing().size(), 5U);
  EXPECT_EQ(material->measuredPassing()[0], 0);
  EXPECT_EQ(material->measuredPassing()[2], 60);
  EXPECT_EQ(material->measuredPassing()[3], 100);
  EXPECT_EQ(material->measuredPassing()[4], 100); // past 40 mm, which passes all
  // The default view follows the grading as measured, and takes no edit of its own.
  material->setMeasuredPassing(2, 50);
  EXPECT_EQ(material->passing()[6], 50);
  EXPECT_EQ(material->setPassing(6, 20), 50);
  EXPECT_EQ(material->measuredPassing()[2], 50);
  NormRef norm(new Norm);
  norm->setSieves(wider);
  norm->setUpperBound(1, 30);
  EXPECT_EQ(norm->setUpper(1, 80), norm->upper()[1]);
  EXPECT_EQ(norm->upperBounds()[1], 30);
  material->setSieves(SieveSet());
  EXPECT_TRUE(material->sieves().isDefault());
  EXPECT_EQ(material->passing()[6], 50);
}

// A deleted document comes back from its state on its own series, and a step
// taken back restores the series with its values.
TEST(SieveSet, AStateCarriesTheSeriesAndItsValues) {
  const SieveSet newer = standardSieveSets()[1].sieves;
  MaterialRef material(new Material);
  material->setSieves(newer);
  for (int s = 0; s < newer.count(); ++s)
    material->setMeasuredPassing(s, 7.0 * s + 0.5);
  NormRef norm(new Norm);
  norm->setSieves(newer);
  for (int s = 0; s < newer.count(); ++s) {
    norm->setUpperBound(s, 20 + 6.0 * s);
    norm->setLowerBound(s, 3.0 * s);
  }
  const DocumentState materialState = captureState(*material);
  const DocumentState normState = captureState(*norm);

  MaterialRef again(new Material);
  restoreState(*again, materialState);
  EXPECT_EQ(again->sieves(), newer);
  EXPECT_EQ(sieveGrading(again->measuredPassing()), sieveGrading(material->measuredPassing()));
  EXPECT_EQ(captureState(*again), materialState);
  NormRef normAgain(new Norm);
  restoreState(*normAgain, normState);
  EXPECT_EQ(captureState(*normAgain), normState);
  EXPECT_EQ(normAgain->lowerBounds()[12], 36);

  // Back to the default series and forth again: the step is the series with its values.
  const DocumentState before = captureState(*again);
  again->setSieves(SieveSet());
  const DocumentState after = captureState(*again);
  EXPECT_FALSE(std::get<MaterialState>(after).own.has_value());
  restoreState(*again, patchState(after, after, before));
  EXPECT_EQ(captureState(*again), before);
}

namespace {

std::string materialRecord(const std::string& id, const std::string& sizes,
                           const std::vector<std::string>& values) {
  std::string text = "material\n" + id + "\nm\nsieves\n" + sizes + "\n";
  for (const std::string& value : values)
    text += value + "\n";
  return text + "0.0000\nregular\n0.0000\n0.0000\n0.0000\n";
}

bool sameBits(std::span<const double> a, std::span<const double> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

} // namespace

// A record's curve is read as setting its sieves one by one, finest first,
// would leave it, whether it rises as files hold it or not; and every document
// on one series holds the same series, not a copy.
TEST(SieveSet, RecordsOnASeriesReadAsTheSettersSetThemAndShareIt) {
  const std::vector<double> four = {0.5, 1, 2, 4};
  const std::vector<std::vector<std::string>> curves = {
      {"10.0000", "20.0000", "20.0000", "100.0000"}, // rises, with a repeat
      {"30.0000", "20.0000", "40.0000", "50.0000"},  // falls once
      {"-0", "0", "5.0000", "5.0000"},               // a signed zero
      {"-5.0000", "50.0000", "60.0000", "90.0000"},  // below 0
      {"10.0000", "50.0000", "120.0000", "130.0000"}, // rises past 100
      {"0.0000", "nan", "30.0000", "40.0000"},       // a value that is no number
  };
  TempFolder folder;
  const std::string path = folder.file(MaterialStorage::FileName);
  std::string text;
  for (std::size_t i = 0; i < curves.size(); ++i)
    text += materialRecord("id-" + std::to_string(i), "0.5 1 2 4", curves[i]);
  text += materialRecord("id-default", "0.071 0.14 0.315 0.63 1.25 2.5 5 10 15 20 40",
                         std::vector<std::string>(SieveCount, "7.0000"));
  writeBytes(path, text);
  MaterialStorage materials;
  materials.load(path);
  const SieveSet& shared = sharedSieves(seriesOf(four));
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const MaterialRef read = materials.lookupTyped("id-" + std::to_string(i));
    ASSERT_TRUE(read);
    EXPECT_EQ(&read->sieves(), &shared) << i;
    MaterialRef set(new Material);
    set->setSieves(seriesOf(four));
    for (int s = 0; s < 4; ++s) {
      bool leftover = false;
      set->setMeasuredPassing(s, parseNumber(curves[i][static_cast<std::size_t>(s)], leftover));
    }
    EXPECT_TRUE(sameBits(read->measuredPassing(), set->measuredPassing())) << i;
    EXPECT_TRUE(sameBits(read->passing(), set->passing())) << i;
  }
  const MaterialRef onDefault = materials.lookupTyped("id-default");
  ASSERT_TRUE(onDefault);
  EXPECT_EQ(&onDefault->sieves(), &defaultSieves());
  EXPECT_EQ(onDefault->passing()[3], 7);
  EXPECT_EQ(&sharedSieves(SieveSet()), &defaultSieves());
  EXPECT_EQ(&sharedSieves(seriesOf(NewSeries)), &sharedSieves(seriesOf(NewSeries)));
  EXPECT_NE(&sharedSieves(seriesOf(NewSeries)), &shared);
  // A norm set on the series shares it too.
  NormRef norm(new Norm);
  norm->setSieves(seriesOf(four));
  EXPECT_EQ(&norm->sieves(), &shared);
}
