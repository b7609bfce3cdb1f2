/*
 * Tests the grading curve of a Material, the notices its setters send and the reading of its
 * record. The curve is stored as the percentage passing each sieve and never falls from one index
 * to the next; residues are differences between neighbouring passing values, counted from the
 * other end. A setter returns the value in effect, which may differ from the one asked for, and a
 * RecordingObserver keeps the notices in order.
 */
#include "ChangeFlags.h"
#include "DocRef.h"
#include "File.h"
#include "Material.h"
#include "ModelTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

struct MaterialTest : ::testing::Test {
  // The body runs after both members are built, so the observer exists here although it is
  // declared last.
  MaterialTest() { material->addObserver(observer); }
  MaterialRef material{new Material};
  RecordingObserver observer;
};

// Reads one material record body (the lines after keyword, id and name).
void readBody(Material& material, const std::string& body) {
  TempFolder folder;
  const std::string path = folder.file("m");
  writeBytes(path, body);
  File file;
  file.open(path, File::Read | File::Write | File::OpenExisting);
  material.read(file);
  file.seek(0, File::End);
}

} // namespace

TEST_F(MaterialTest, NewMaterialHasAllOnTheTopSieve) {
  // Residues run against the sieves: residue(0) is 100 minus passing()[10]. A new curve is zero
  // throughout, so everything stays on the top sieve.
  EXPECT_EQ(material->residue(0), 100);
  for (int p = 1; p < ResidueCount; ++p)
    EXPECT_EQ(material->residue(p), 0) << p;
}

TEST_F(MaterialTest, SetPassingKeepsTheCurveMonotonicAndAnnouncesOthersFirst) {
  EXPECT_EQ(material->setPassing(3, 150), 100);
  // 150 is cut to 100, and sieves 4 to 10 must rise from 0 to 100 to stay no lower than sieve 3.
  // They are announced first; the sieve that was set comes last and alone carries CurveChanged.
  Changes expected;
  for (int i = 4; i <= 10; ++i)
    expected.emplace_back(PassingChanged, i);
  expected.emplace_back(PassingChanged | CurveChanged, 3);
  EXPECT_EQ(observer.changes(), expected);
  for (int i = 0; i < SieveCount; ++i)
    EXPECT_EQ(material->passing()[i], i >= 3 ? 100 : 0) << i;

  observer.heard.clear();
  // This also raises sieve 2 from 0 to 40, which makes two notices, so the lowering of sieve 1 by
  // the next call is the third, at index 2.
  material->setPassing(1, 40);
  material->setPassing(2, 20); // lowers sieve 1
  EXPECT_EQ(material->passing()[1], 20);
  EXPECT_EQ(observer.changes().back(), Change(PassingChanged | CurveChanged, 2));
  EXPECT_EQ(observer.changes()[2], Change(PassingChanged, 1));
}

TEST_F(MaterialTest, UnchangedOrNaNValuesAnnounceNothing) {
  material->setPassing(5, 20);
  observer.heard.clear();
  EXPECT_EQ(material->setPassing(5, 20), 20);
  // NaN equals nothing, not even itself, so a comparison with the old value would not stop it; the
  // setter has to turn it away separately.
  EXPECT_EQ(material->setPassing(5, NAN), 20);
  EXPECT_EQ(material->setPrice(NAN), 0);
  EXPECT_EQ(material->setTrueDensity(0), 0);
  material->setMineralPowder(false);
  EXPECT_TRUE(observer.heard.empty());
}

TEST_F(MaterialTest, AboveHundredOnAFullSieveStillAnnounces) {
  material->setPassing(10, 100);
  observer.heard.clear();
  // The value asked for, 120, differs from the stored 100, and that decides the notice, although
  // the curve stays as it was.
  EXPECT_EQ(material->setPassing(10, 120), 100);
  EXPECT_EQ(observer.changes(), (Changes{{PassingChanged | CurveChanged, 10}}));
}

TEST_F(MaterialTest, NegativePassingBecomesZero) {
  material->setPassing(4, 30);
  EXPECT_EQ(material->setPassing(4, -5), 0);
}

TEST_F(MaterialTest, SetResidueGoesThroughThePassingOfItsSieve) {
  EXPECT_EQ(material->setResidue(0, 30), 30);
  EXPECT_EQ(material->passing()[10], 70);
  // Passing 10 goes from 0 to 70, which changes the residues on both sides of it: residue 0 from
  // 100 to 30 and residue 1 from 0 to 70.
  EXPECT_EQ(
      observer.changes(),
      (Changes{{PassingChanged | CurveChanged, 10}, {ResidueChanged, 0}, {ResidueChanged, 1}}));
  EXPECT_EQ(material->residue(1), 70);
}

TEST_F(MaterialTest, ResidueInEffectCanDifferFromTheOneAsked) {
  material->setResidue(0, 30); // 70 % passes 40 mm
  // Sieve 9 would need 70 - 90 = -20 and stops at 0, so the residue becomes 70 - 0 = 70.
  EXPECT_EQ(material->setResidue(1, 90), 70) << "cannot retain more than passes the coarser sieve";
  EXPECT_EQ(material->passing()[9], 0);
  EXPECT_EQ(material->setResidue(2, -10), 0);
  double sum = 0;
  for (int p = 0; p < ResidueCount; ++p)
    sum += material->residue(p);
  // Each residue is the difference of two neighbouring passing values, so they cancel out in the
  // sum and leave 100 whatever the curve is.
  EXPECT_DOUBLE_EQ(sum, 100);
}

TEST_F(MaterialTest, ThePanCannotBeSet) {
  material->setPassing(0, 5);
  observer.heard.clear();
  // The last residue is what passes the finest sieve, passing()[0], so it follows from the curve
  // and the call returns the present 5.
  EXPECT_EQ(material->setResidue(11, 50), 5);
  EXPECT_TRUE(observer.heard.empty());
}

TEST_F(MaterialTest, PropertySettersAnnounceTheirBits) {
  material->setPrice(500);
  material->setMineralPowder(true);
  material->setTrueDensity(2.7);
  material->setBulkDensity(1500);
  material->setSpecificActivity(12);
  EXPECT_EQ(observer.changes(), (Changes{{PriceChanged, 0},
                                         {KindChanged, 0},
                                         {TrueDensityChanged, 0},
                                         {BulkDensityChanged, 0},
                                         {ActivityChanged, 0}}));
}

TEST(MaterialRecord, ReadMakesTheCurveMonotonicEachLaterSieveWinning) {
  Material material;
  // The lines go from sieve 0 upwards: 50 is read first, then 30 for sieve 1 pulls sieve 0 down to
  // 30.
  readBody(material,
           "50\n30\n60\n70\n80\n90\n95\n100\n100\n100\n100\n250.5\npouder\n2.7\n1500\n12\n");
  EXPECT_EQ(material.passing()[0], 30);
  EXPECT_EQ(material.passing()[1], 30);
  EXPECT_EQ(material.pricePerTonne(), 250.5);
  EXPECT_TRUE(material.isMineralPowder());
  EXPECT_EQ(material.specificActivity(), 12);
}

TEST(MaterialRecord, CutShortOrOddLinesReadAsZeroAndFalse) {
  // Only the exact word marks a powder: a capital letter, a trailing space or a carriage return is
  // enough to make it false.
  for (const char* kind : {"Pouder\n", "pouder \n", "pouder\r\n", "\n"}) {
    Material material;
    readBody(material, std::string("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n0\n") + kind);
    EXPECT_FALSE(material.isMineralPowder()) << kind;
  }
  Material cut;
  // The five missing sieves read as 0, and as later sieves win, they pull the six values already
  // read down to 0.
  readBody(cut, "10\n20\n30\n40\n50\n60\n");
  for (int i = 0; i < SieveCount; ++i)
    EXPECT_EQ(cut.passing()[i], 0) << i;
  EXPECT_EQ(cut.pricePerTonne(), 0);
  EXPECT_FALSE(cut.isMineralPowder());
}
