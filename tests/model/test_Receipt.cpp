#include "ChangeFlags.h"
#include "ModelTestSupport.h"
#include "Storages.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Libraries without files, enough for receipts to find their materials and norm.
struct ReceiptTest : ::testing::Test {
  ReceiptTest() { receipt->addObserver(observer); }

  MaterialRef newMaterial(std::initializer_list<double> passing, double price) {
    MaterialRef material = materials.lookupTyped(materials.create(""));
    int sieve = 0;
    for (const double p : passing)
      material->setPassing(sieve++, p);
    material->setPrice(price);
    return material;
  }

  MaterialStorage materials;
  NormStorage norms;
  ReceiptRef receipt{new Receipt({&materials, &norms})};
  RecordingObserver observer;
};

} // namespace

TEST_F(ReceiptTest, NewReceiptDefaults) {
  EXPECT_EQ(receipt->entryCount(), 0);
  EXPECT_FALSE(receipt->norm());
  for (int s = 0; s < SieveCount; ++s) {
    EXPECT_EQ(receipt->envelopeUpper()[s], 100);
    EXPECT_EQ(receipt->envelopeLower()[s], 0);
    EXPECT_EQ(receipt->mixPassing()[s], 0);
  }
  EXPECT_EQ(receipt->bitumen(), 3.5);
  EXPECT_EQ(receipt->skipVolume(), 2000);
  EXPECT_EQ(receipt->formFactor(), 0.8);
  EXPECT_EQ(receipt->mixPrice(), 0);
}

TEST_F(ReceiptTest, MixGradingAndPriceFollowSharesAndMaterials) {
  MaterialRef a = newMaterial({10}, 500);
  MaterialRef b = newMaterial({60}, 200);
  EXPECT_EQ(receipt->addMaterial(a->id()).get(), a.get());
  receipt->addMaterial(b->id());
  observer.heard.clear();
  receipt->setShare(0, 60);
  EXPECT_EQ(observer.changes(), (Changes{{ShareChanged, 0}, {CurveChanged, 0}, {PriceChanged, 0}}));
  receipt->setShare(1, 40);
  EXPECT_DOUBLE_EQ(receipt->mixPassing()[0], 30);
  EXPECT_DOUBLE_EQ(receipt->mixPrice(), 38000 / 103.5);

  observer.heard.clear();
  a->setPrice(600);
  EXPECT_EQ(observer.changes(), (Changes{{PriceChanged, 0}}));
  observer.heard.clear();
  b->setPassing(0, 70); // also raises sieves 1 to 10: each announcement recomputes
  EXPECT_EQ(observer.changes(), Changes(SieveCount, {CurveChanged, 0}));
  EXPECT_DOUBLE_EQ(receipt->mixPassing()[0], 34);

  observer.heard.clear();
  receipt->setBitumen(5);
  EXPECT_EQ(observer.changes(), (Changes{{BitumenChanged, 0}, {PriceChanged, 0}}));
}

TEST_F(ReceiptTest, SharesThatDoNotAddUpAreNotScaled) {
  MaterialRef a = newMaterial({50}, 0);
  receipt->addMaterial(a->id());
  receipt->setShare(0, 80);
  EXPECT_DOUBLE_EQ(receipt->mixPassing()[0], 40);
}

TEST_F(ReceiptTest, UnknownMaterialAndOutOfRangeIndicesChangeNothing) {
  EXPECT_FALSE(receipt->addMaterial("no-such-id"));
  receipt->removeMaterial(0);
  EXPECT_EQ(receipt->setShare(0, 5), 0);
  EXPECT_EQ(receipt->setTestValue(5, 1), 0);
  EXPECT_EQ(receipt->materialNameAt(0), "");
  EXPECT_TRUE(observer.heard.empty());
}

TEST_F(ReceiptTest, SettersClampAndAnnounceOnlyChanges) {
  EXPECT_EQ(receipt->setFormFactor(0.05), 0.1);
  EXPECT_EQ(receipt->setSkipVolume(20000), 10000);
  EXPECT_EQ(receipt->setBitumen(-1), 0);
  EXPECT_EQ(receipt->setTestValue(4, -7.5), -7.5);
  observer.heard.clear();
  receipt->setFormFactor(0.1);
  receipt->setBitumen(NAN);
  EXPECT_TRUE(observer.heard.empty());
}

TEST_F(ReceiptTest, ShareLimitsPushEachOther) {
  MaterialRef a = newMaterial({}, 0);
  receipt->addMaterial(a->id());
  receipt->setMinShare(0, 49.5);
  observer.heard.clear();
  EXPECT_EQ(receipt->setMaxShare(0, 50), 50);
  EXPECT_EQ(receipt->minShareAt(0), 49);
  EXPECT_EQ(observer.changes(), (Changes{{MaxShareChanged | MinShareChanged, 0}}));
  EXPECT_EQ(receipt->setMinShare(0, 100), 100);
  EXPECT_EQ(receipt->maxShareAt(0), 101);
  receipt->setMaxShare(0, 0);
  EXPECT_EQ(receipt->minShareAt(0), -1);
}

TEST_F(ReceiptTest, SameMaterialTwiceCountsAndHearsTwice) {
  MaterialRef a = newMaterial({}, 0);
  receipt->addMaterial(a->id());
  receipt->addMaterial(a->id());
  EXPECT_EQ(a->useCount(), 2);
  observer.heard.clear();
  materials.rename(a->id(), "renamed");
  EXPECT_EQ(observer.changes(), (Changes{{MaterialNameChanged, 0},
                                         {MaterialNameChanged, 1},
                                         {MaterialNameChanged, 0},
                                         {MaterialNameChanged, 1}}));
}

TEST_F(ReceiptTest, RemovingOneOfTwoEntriesOfAMaterialKeepsFollowingIt) {
  MaterialRef a = newMaterial({20}, 100);
  receipt->addMaterial(a->id());
  receipt->addMaterial(a->id());
  receipt->setShare(1, 50);
  receipt->removeMaterial(0);
  EXPECT_EQ(a->useCount(), 1);
  a->setPassing(0, 40);
  EXPECT_DOUBLE_EQ(receipt->mixPassing()[0], 20) << "the remaining entry's grading went stale";
  a->setPrice(207);
  EXPECT_DOUBLE_EQ(receipt->mixPrice(), 207 * 50 / 103.5);
  receipt->removeMaterial(0);
  EXPECT_EQ(a->useCount(), 0);
  EXPECT_TRUE(a->observers().empty());
}

TEST_F(ReceiptTest, NormEnvelopeIsCopiedAndFollowed) {
  NormRef norm = norms.lookupTyped(norms.create(""));
  receipt->setNorm(norm->id());
  EXPECT_EQ(norm->useCount(), 1);
  EXPECT_EQ(observer.changes(), (Changes{{EnvelopeChanged, 0}}));
  EXPECT_EQ(receipt->envelopeUpper()[0], 0);

  observer.heard.clear();
  norm->setUpper(7, 80); // adjusts sieves 8 to 10 too: four copies
  EXPECT_EQ(observer.changes(), Changes(4, {EnvelopeChanged, 0}));
  EXPECT_EQ(receipt->envelopeUpper()[10], 80);

  observer.heard.clear();
  receipt->setNorm(norm->id()); // the same norm again
  EXPECT_EQ(norm->useCount(), 1);
  EXPECT_EQ(norm->observers().size(), 1u);
  EXPECT_EQ(observer.changes(), (Changes{{EnvelopeChanged, 0}}));

  observer.heard.clear();
  norms.rename(norm->id(), "other");
  EXPECT_EQ(observer.changes(), (Changes{{NormNameChanged, 0}}));

  receipt->setNorm("missing");
  EXPECT_FALSE(receipt->norm());
  EXPECT_EQ(norm->useCount(), 0);
  EXPECT_EQ(receipt->envelopeUpper()[10], 80) << "the envelope stays";
  receipt->setNorm("");
  norm->setUpper(10, 90);
  EXPECT_EQ(receipt->envelopeUpper()[10], 80) << "a dropped norm is no longer followed";

  NormRef other = norms.lookupTyped(norms.create(""));
  other->setLower(0, 30);
  receipt->setNorm(other->id());
  EXPECT_EQ(receipt->envelopeLower()[0], 30);
  EXPECT_EQ(receipt->envelopeUpper()[10], 30) << "the new norm's, not the one kept";
  receipt->clearNorm();
  EXPECT_EQ(receipt->envelopeUpper(), Receipt().envelopeUpper());
  EXPECT_EQ(receipt->envelopeLower(), Receipt().envelopeLower());
}

TEST_F(ReceiptTest, DestructionUndoesCountsAndRegistrations) {
  MaterialRef a = newMaterial({}, 0);
  NormRef norm = norms.lookupTyped(norms.create(""));
  receipt->addMaterial(a->id());
  receipt->setNorm(norm->id());
  receipt.reset();
  EXPECT_EQ(a->useCount(), 0);
  EXPECT_EQ(norm->useCount(), 0);
  EXPECT_TRUE(a->observers().empty());
  EXPECT_TRUE(norm->observers().empty());
}

namespace {

const std::string RecordMaterial = "00000000-0000-4000-8000-0000000000aa";

std::string oneMaterialRecord(const std::string& id) {
  std::string r = "material\n" + id + "\nA\n";
  for (int i = 0; i < SieveCount; ++i)
    r += std::to_string(i * 10) + ".0000\n";
  return r + "100.0000\nregular\n2.6500\n1450.0000\n0.0000\n";
}

// Receipt records read from a library beside a one-material library.
struct ReceiptRecordTest : ::testing::Test {
  TempFolder folder;
  MaterialStorage materials;
  NormStorage norms;
  ReceiptStorage receipts{{&materials, &norms}};

  void SetUp() override {
    writeBytes(folder.file("materials.storage"), oneMaterialRecord(RecordMaterial));
    materials.load(folder.file("materials.storage"));
  }
  ReceiptRef loadReceipt(const std::string& body) {
    writeBytes(folder.file("receipts.storage"), "receipt\nr1\nR\n" + body);
    receipts.load(folder.file("receipts.storage"));
    return receipts.lookupTyped("r1");
  }
};

} // namespace

TEST_F(ReceiptRecordTest, OtherTextInPlaceOfBeginMaterialsIsConsumedAndTestValuesFollow) {
  const ReceiptRef r =
      loadReceipt("\n3.5000\n2000.0000\n0.8000\nmaterials\n1.5\n2.5\n3.5\n4.5\n5.5\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->entryCount(), 0);
  EXPECT_EQ(r->testValues(), (std::array<double, 5>{1.5, 2.5, 3.5, 4.5, 5.5}));
}

TEST_F(ReceiptRecordTest, EmptyMaterialLineEndsTheEntriesAndTestValuesFollowIt) {
  const ReceiptRef r = loadReceipt("\n3.5000\n2000.0000\n0.8000\nbegin_materials\n" + RecordMaterial +
                                   "\n40.0000 10.0000 90.0000\n\n7\n8\n9\n10\n11\n");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->entryCount(), 1);
  EXPECT_EQ(r->shareAt(0), 40);
  EXPECT_EQ(r->minShareAt(0), 10);
  EXPECT_EQ(r->maxShareAt(0), 90);
  EXPECT_EQ(r->testValues(), (std::array<double, 5>{7, 8, 9, 10, 11}));
}

TEST_F(ReceiptRecordTest, LongNumbersLineKeepsTheEntryWithItsDefaults) {
  const std::string longLine = "40.0000 10.0000 90.0000" + std::string(127 - 23, ' ');
  const ReceiptRef r = loadReceipt("\n3.5000\n2000.0000\n0.8000\nbegin_materials\n" + RecordMaterial +
                                   "\n" + longLine + "\nend_materials\n0\n0\n0\n0\n0\n");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->entryCount(), 1);
  EXPECT_EQ(r->shareAt(0), 0);
  EXPECT_EQ(r->minShareAt(0), 0);
  EXPECT_EQ(r->maxShareAt(0), 100);
}

TEST_F(ReceiptRecordTest, SettingTheSameNormAgainAnnouncesTheEnvelopeAndKeepsTheCount) {
  const NormRef norm = norms.lookupTyped(norms.create("N"));
  const ReceiptRef r = receipts.lookupTyped(receipts.create(""));
  r->setNorm(norm->id());
  RecordingObserver heard;
  r->addObserver(heard);
  r->setNorm(norm->id());
  EXPECT_EQ(norm->useCount(), 1);
  EXPECT_EQ(heard.changes(), (Changes{{EnvelopeChanged, 0}}));
  r->removeObserver(heard);
}

// Two libraries side by side, as a check of one folder beside the one open: a
// receipt finds its materials and norm in the libraries it is made with, read
// or edited, never in those made last; one made alone finds nothing.
TEST(ReceiptSources, AReceiptFindsOnlyWhatItsOwnLibrariesHold) {
  MaterialStorage materials;
  NormStorage norms;
  ReceiptStorage receipts{{&materials, &norms}};
  const std::string material = materials.create("A");
  const std::string norm = norms.create("N");
  MaterialStorage otherMaterials;
  NormStorage otherNorms;
  const std::string elsewhere = otherMaterials.create("B");
  const std::string otherNorm = otherNorms.create("M");

  TempFolder folder;
  writeBytes(folder.file("r"), "receipt\nr1\nR\n" + norm + "\n3.5000\n2000.0000\n0.8000\n" +
                                   "begin_materials\n" + material + "\n40.0000 10.0000 90.0000\n" +
                                   elsewhere + "\n60.0000 0.0000 100.0000\n" +
                                   "end_materials\n0\n0\n0\n0\n0\n");
  receipts.load(folder.file("r"));
  const ReceiptRef read = receipts.lookupTyped("r1");
  ASSERT_EQ(read->entryCount(), 1);
  EXPECT_EQ(read->materialAt(0)->id(), material);
  EXPECT_EQ(read->droppedOnRead(), 1);
  ASSERT_TRUE(read->norm());
  EXPECT_EQ(read->norm()->id(), norm);

  Receipt& made = *receipts.lookupTyped(receipts.create("R2"));
  EXPECT_TRUE(made.addMaterial(material));
  EXPECT_FALSE(made.addMaterial(elsewhere));
  made.setNorm(otherNorm);
  EXPECT_FALSE(made.norm());
  made.setNorm(norm);
  ASSERT_TRUE(made.norm());

  Receipt alone;
  EXPECT_FALSE(alone.addMaterial(material));
  alone.setNorm(norm);
  EXPECT_FALSE(alone.norm());
}

namespace {

const std::string TargetLine =
    "target\n2.0000 5.0000 9.0000 14.0000 20.0000 28.0000 40.0000 55.0000 70.0000 85.0000 100.0000\n";

std::string recordBody(const std::string& target) {
  return "\n3.5000\n2000.0000\n0.8000\nbegin_materials\n" + RecordMaterial +
         "\n40.0000 10.0000 90.0000\nend_materials\n" + target +
         "1.0000\n2.0000\n3.0000\n4.0000\n5.0000\n";
}

} // namespace

// One receipt's record per run: a storage loads once.
struct TargetRecordTest : ReceiptRecordTest, ::testing::WithParamInterface<const char*> {};

// A receipt without a target keeps its record's bytes; one with a target has
// its two lines after the entries, read back as they were written.
TEST_F(ReceiptRecordTest, ATargetHasItsLinesOnlyWhenSetAndReadsBack) {
  const std::string body = recordBody(TargetLine);
  const ReceiptRef r = loadReceipt(body);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->damagedOnRead());
  ASSERT_TRUE(r->target());
  EXPECT_EQ((*r->target())[6], 40);
  EXPECT_EQ((*r->target())[10], 100);
  EXPECT_EQ(r->testValues(), (std::array<double, 5>{1, 2, 3, 4, 5}));
  receipts.save();
  EXPECT_EQ(readBytes(folder.file("receipts.storage")), "receipt\nr1\nR\n" + body);
}

// A target on another series than the default eleven names its count on its
// line, so that a bare "target" line always means eleven values, as it did.
TEST_F(ReceiptRecordTest, ATargetOnAnotherSeriesNamesItsCountAndReadsBack) {
  const std::string line = "target 13\n1.0000 2.0000 4.0000 8.0000 12.0000 20.0000 30.0000 "
                           "45.0000 55.0000 70.0000 85.0000 95.0000 100.0000\n";
  const std::string body = recordBody(line);
  const ReceiptRef r = loadReceipt(body);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->damagedOnRead());
  ASSERT_TRUE(r->target());
  EXPECT_EQ(r->target()->count, 13);
  EXPECT_EQ((*r->target())[7], 45);
  EXPECT_EQ((*r->target())[12], 100);
  EXPECT_EQ(r->testValues(), (std::array<double, 5>{1, 2, 3, 4, 5}));
  receipts.save();
  EXPECT_EQ(readBytes(folder.file("receipts.storage")), "receipt\nr1\nR\n" + body);
}

TEST_F(ReceiptRecordTest, WithoutATargetTheRecordKeepsItsBytes) {
  const std::string body = recordBody("");
  const ReceiptRef r = loadReceipt(body);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->target());
  receipts.save();
  EXPECT_EQ(readBytes(folder.file("receipts.storage")), "receipt\nr1\nR\n" + body);
}

// A target line that is no grading is damage: the receipt reads without a
// target and keeps its test values.
TEST_P(TargetRecordTest, ATargetThatIsNoGradingIsDroppedAsDamage) {
  const ReceiptRef r = loadReceipt(recordBody(GetParam()));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->damagedOnRead());
  EXPECT_FALSE(r->target());
  EXPECT_EQ(r->testValues(), (std::array<double, 5>{1, 2, 3, 4, 5}));
}

INSTANTIATE_TEST_SUITE_P(Lines, TargetRecordTest,
                         ::testing::Values("target\n1 2 3\n", "target\n9 8 7 6 5 4 3 2 1 0 0\n",
                                           "target\n0 0 0 0 0 0 0 0 0 0 101\n",
                                           "target\n0 0 0 0 0 0 0 0 0 0 1,5\n",
                                           "target 13\n1 2 3 4 5 6 7 8 9 10 11\n",
                                           "target 3\n3 2 1\n",
                                           "target 2\n1 2 3\n"));

TEST_F(ReceiptTest, SettingATargetAnnouncesOnlyAChange) {
  Grading target{};
  target.fill(50);
  receipt->setTarget(target);
  receipt->setTarget(target);
  receipt->setTarget(std::nullopt);
  EXPECT_EQ(observer.changes(), (Changes{{TargetChanged, 0}, {TargetChanged, 0}}));
}
