#include "ChangeFlags.h"
#include "DocumentState.h"
#include "Libraries.h"
#include "ModelTestSupport.h"
#include "Storages.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The bits of every value a state holds, in one string: == on doubles would
// take -0 for 0 and never match a NaN.
struct Bits {
  std::string bytes;
  void add(double x) { bytes += std::to_string(std::bit_cast<std::uint64_t>(x)) + ' '; }
  void add(const std::string& text) { bytes += std::to_string(text.size()) + ':' + text + ' '; }
  template <class Array>
  void addAll(const Array& values) {
    for (const auto& value : values)
      add(value);
  }
};

std::string bitsOf(const DocumentState& state) {
  Bits b;
  if (const auto* m = std::get_if<MaterialState>(&state)) {
    b.addAll(m->passing);
    b.add(m->pricePerTonne);
    b.add(m->mineralPowder ? 1.0 : 0.0);
    b.add(m->trueDensity);
    b.add(m->bulkDensity);
    b.add(m->specificActivity);
  } else if (const auto* n = std::get_if<NormState>(&state)) {
    b.addAll(n->upper);
    b.addAll(n->lower);
    b.addAll(n->requirements);
  } else if (const auto* r = std::get_if<ReceiptState>(&state)) {
    b.add(r->normId);
    for (const EntryState& e : r->entries) {
      b.add(e.materialId);
      b.add(e.share);
      b.add(e.minShare);
      b.add(e.maxShare);
    }
    b.add(r->bitumen);
    b.add(r->skipVolume);
    b.add(r->formFactor);
    b.addAll(r->testValues);
    b.add(r->target ? 1.0 : 0.0);
    if (r->target)
      b.addAll(*r->target);
  }
  return b.bytes;
}

// What a receipt derives from its state: its grading, price and envelope.
std::string derivedBitsOf(const Receipt& r) {
  Bits b;
  b.addAll(r.mixPassing());
  b.add(r.mixPrice());
  b.addAll(r.envelopeUpper());
  b.addAll(r.envelopeLower());
  return b.bytes;
}

// A small laboratory in a folder of its own: two materials and a receipt of
// three entries of them (one twice) under one of two norms.
struct StateTest : ::testing::Test {
  StateTest() {
    libraries.load(folder.path().string() + "/");
    for (int k = 0; k < 3; ++k) {
      MaterialRef m = materials().lookupTyped(materials().create("m" + std::to_string(k)));
      for (int s = 0; s < SieveCount; ++s)
        m->setPassing(s, 9.25 * s + k);
      m->setPrice(700 + 150.5 * k);
      materialIds.push_back(m->id());
    }
    for (int k = 0; k < 2; ++k) {
      NormRef n = norms().lookupTyped(norms().create("n" + std::to_string(k)));
      for (int s = 0; s < SieveCount; ++s) {
        n->setUpper(s, 30 + 7.0 * s + k);
        n->setLower(s, 5.5 * s);
      }
      n->setRequirement(2, "не менее " + std::to_string(k));
      normIds.push_back(n->id());
    }
    receipt = receipts().lookupTyped(receipts().create("r"));
    receipt->setNorm(normIds[0]);
    for (const int k : {0, 1, 0}) {
      const int i = receipt->entryCount();
      receipt->addMaterial(materialIds[static_cast<std::size_t>(k)]);
      receipt->setShare(i, 100.0 / 3);
      receipt->setMinShare(i, 10.125);
      receipt->setMaxShare(i, 60);
    }
    receipt->setTestValue(1, 2.375);
  }

  MaterialStorage& materials() { return *libraries.materials(); }
  NormStorage& norms() { return *libraries.norms(); }
  ReceiptStorage& receipts() { return *libraries.receipts(); }
  MaterialRef material(int k) { return materials().lookupTyped(materialIds[std::size_t(k)]); }
  NormRef norm(int k) { return norms().lookupTyped(normIds[std::size_t(k)]); }

  // The three library files as the next save writes them.
  std::string savedBytes() {
    EXPECT_TRUE(libraries.save().empty());
    return readBytes(folder.file(MaterialStorage::FileName)) + '|' +
           readBytes(folder.file(NormStorage::FileName)) + '|' +
           readBytes(folder.file(ReceiptStorage::FileName));
  }

  TempFolder folder;
  Libraries libraries;
  std::vector<std::string> materialIds, normIds;
  ReceiptRef receipt;
};

struct Edit {
  const char* name;
  // The document the edit changes and is then restored.
  std::function<Document&(StateTest&)> target;
  std::function<void(StateTest&)> apply;
};

Document& firstMaterial(StateTest& t) { return *t.material(0).get(); }
Document& firstNorm(StateTest& t) { return *t.norm(0).get(); }
Document& theReceipt(StateTest& t) { return *t.receipt.get(); }

const Edit Edits[] = {
    {"PassingPushesTheFinerSievesDown", firstMaterial,
     [](StateTest& t) { t.material(0)->setPassing(8, 3.5); }},
    {"PassingPushesTheCoarserSievesUp", firstMaterial,
     [](StateTest& t) { t.material(0)->setPassing(1, 97.75); }},
    {"PassingBothWaysAndEveryProperty", firstMaterial,
     [](StateTest& t) {
       MaterialRef m = t.material(0);
       m->setPassing(2, 100);
       m->setPassing(6, 0);
       m->setPassing(4, -5); // clamped
       m->setPrice(1e6);
       m->setMineralPowder(true);
       m->setTrueDensity(2.71);
       m->setBulkDensity(1.45);
       m->setSpecificActivity(370.5);
     }},
    {"UpperBoundDragsTheLowerCurve", firstNorm,
     [](StateTest& t) {
       t.norm(0)->setUpper(5, 1.25);
       t.norm(0)->setUpper(0, 0);
     }},
    {"LowerBoundDragsTheUpperCurve", firstNorm,
     [](StateTest& t) {
       t.norm(0)->setLower(3, 99.5);
       t.norm(0)->setLower(10, 100);
       t.norm(0)->setRequirement(0, "новое");
       t.norm(0)->setRequirement(2, "");
     }},
    {"SharesAndLimitsDragEachOther", theReceipt,
     [](StateTest& t) {
       Receipt& r = *t.receipt.get();
       r.setShare(0, 71.125);
       r.setShare(2, 0);
       r.setMaxShare(1, 0);    // drags MIN to -1
       r.setMinShare(2, 99.5); // drags MAX to 100.5
       r.setMinShare(0, -0.0);
       r.setBitumen(6.25);
       r.setSkipVolume(1500);
       r.setFormFactor(0.65);
       r.setTestValue(4, 11.5);
     }},
    {"ATarget", theReceipt,
     [](StateTest& t) {
       Grading target{};
       target.fill(62.5);
       t.receipt->setTarget(target);
     }},
    {"AnotherNorm", theReceipt, [](StateTest& t) { t.receipt->setNorm(t.normIds[1]); }},
    {"NoNorm", theReceipt, [](StateTest& t) { t.receipt->clearNorm(); }},
    {"EntriesRemovedAndOthersAdded", theReceipt,
     [](StateTest& t) {
       Receipt& r = *t.receipt.get();
       r.removeMaterial(1);
       r.addMaterial(t.materialIds[2]);
       r.setShare(2, 12.5);
       r.setMaxShare(2, 30);
     }},
    {"AllEntriesGone", theReceipt,
     [](StateTest& t) {
       while (t.receipt->entryCount() > 0)
         t.receipt->removeMaterial(0);
     }},
};

// A failing case names its edit, not its bytes.
[[maybe_unused]] void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.name; }

struct RestoreAfterEdit : StateTest, ::testing::WithParamInterface<Edit> {};

} // namespace

// An edit restored gives back every value the setters set, bit for bit, what
// the receipt derives from them, and the very bytes of the libraries; the
// edited state restored again comes back as well, as a redo needs.
TEST_P(RestoreAfterEdit, GivesBackEveryValueAndTheLibrariesBytes) {
  Document& document = GetParam().target(*this);
  const DocumentState before = captureState(document);
  const std::string derivedBefore = derivedBitsOf(*receipt.get());
  const std::string bytesBefore = savedBytes();

  GetParam().apply(*this);
  const DocumentState after = captureState(document);
  ASSERT_NE(bitsOf(after), bitsOf(before)) << "the edit changed nothing";
  const std::string derivedAfter = derivedBitsOf(*receipt.get());

  restoreState(document, before);
  EXPECT_EQ(bitsOf(captureState(document)), bitsOf(before));
  EXPECT_EQ(derivedBitsOf(*receipt.get()), derivedBefore);
  EXPECT_EQ(savedBytes(), bytesBefore);

  restoreState(document, after);
  EXPECT_EQ(bitsOf(captureState(document)), bitsOf(after));
  EXPECT_EQ(derivedBitsOf(*receipt.get()), derivedAfter);
}

INSTANTIATE_TEST_SUITE_P(Edits, RestoreAfterEdit, ::testing::ValuesIn(Edits),
                         [](const ::testing::TestParamInfo<Edit>& edit) {
                           return std::string(edit.param.name);
                         });

// Restoring shares all at once announces each share and the mix once, and
// leaves the grading and price the shares set one by one give.
TEST_F(StateTest, SharesRestoredTogetherMatchTheOneByOneMix) {
  const DocumentState before = captureState(*receipt.get());
  receipt->setShare(0, 5.5);
  receipt->setShare(1, 80.25);
  receipt->setShare(2, 14.25);
  RecordingObserver observer;
  receipt->addObserver(observer);
  restoreState(*receipt.get(), before);
  receipt->removeObserver(observer);

  const ReceiptRef oneByOne = receipts().lookupTyped(receipts().create("r2"));
  oneByOne->setNorm(normIds[0]);
  for (const EntryState& e : std::get<ReceiptState>(before).entries) {
    const int i = oneByOne->entryCount();
    oneByOne->addMaterial(e.materialId);
    oneByOne->setShare(i, e.share);
  }
  EXPECT_EQ(derivedBitsOf(*receipt.get()), derivedBitsOf(*oneByOne.get()));
  int shares = 0, curves = 0;
  for (const auto& [flags, index] : observer.changes()) {
    shares += (flags & ShareChanged) != 0;
    curves += (flags & CurveChanged) != 0;
  }
  EXPECT_EQ(shares, 3);
  EXPECT_EQ(curves, 1);
}

namespace {

// A step, then a later edit of other fields of the same document.
struct StepThenLater {
  const char* name;
  std::function<Document&(StateTest&)> target;
  std::function<void(StateTest&)> step;
  std::function<void(StateTest&)> later;
};

const StepThenLater LaterEdits[] = {
    {"BitumenThenShares", theReceipt, [](StateTest& t) { t.receipt->setBitumen(6.5); },
     [](StateTest& t) {
       t.receipt->setShares({50, 20.25, 29.75});
     }},
    {"LimitsThenTestValues", theReceipt,
     [](StateTest& t) {
       t.receipt->setMaxShare(2, 45.5);
       t.receipt->setShare(1, 12.75);
     },
     [](StateTest& t) {
       t.receipt->setShare(0, 41.5);
       t.receipt->setTestValue(1, 7);
       t.receipt->setFormFactor(0.9);
     }},
    {"EntryRemovedThenBitumen", theReceipt, [](StateTest& t) { t.receipt->removeMaterial(1); },
     [](StateTest& t) { t.receipt->setBitumen(4.75); }},
    {"NormThenSkipVolume", theReceipt, [](StateTest& t) { t.receipt->setNorm(t.normIds[1]); },
     [](StateTest& t) { t.receipt->setSkipVolume(900); }},
    {"PriceThenDensity", firstMaterial, [](StateTest& t) { t.material(0)->setPrice(1500); },
     [](StateTest& t) { t.material(0)->setTrueDensity(2.65); }},
    {"CurveThenPrice", firstMaterial, [](StateTest& t) { t.material(0)->setPassing(3, 60); },
     [](StateTest& t) { t.material(0)->setPrice(99.5); }},
    {"RequirementThenUpperCurve", firstNorm,
     [](StateTest& t) { t.norm(0)->setRequirement(0, "не более 3"); },
     [](StateTest& t) {
       t.norm(0)->setUpper(9, 95);
       t.norm(0)->setRequirement(2, "другое");
     }},
};

[[maybe_unused]] void PrintTo(const StepThenLater& edit, std::ostream* out) { *out << edit.name; }

struct PatchAfterLaterEdit : StateTest, ::testing::WithParamInterface<StepThenLater> {};

} // namespace

// A step taken back after a later edit of other fields gives what the later
// edit alone would have given; done again, it gives both.
TEST_P(PatchAfterLaterEdit, MovesOnlyTheStepsOwnFields) {
  Document& document = GetParam().target(*this);
  const DocumentState before = captureState(document);
  GetParam().step(*this);
  const DocumentState after = captureState(document);
  ASSERT_NE(bitsOf(after), bitsOf(before)) << "the step changed nothing";
  GetParam().later(*this);
  const DocumentState both = captureState(document);

  restoreState(document, patchState(both, after, before));
  const DocumentState undone = captureState(document);
  restoreState(document, patchState(undone, before, after));
  EXPECT_EQ(bitsOf(captureState(document)), bitsOf(both));

  restoreState(document, before);
  GetParam().later(*this);
  EXPECT_EQ(bitsOf(undone), bitsOf(captureState(document)));
}

INSTANTIATE_TEST_SUITE_P(LaterEdits, PatchAfterLaterEdit, ::testing::ValuesIn(LaterEdits),
                         [](const ::testing::TestParamInfo<StepThenLater>& edit) {
                           return std::string(edit.param.name);
                         });

// States of different kinds, or a receipt whose entries are no longer the ones
// the step changed, keep what they have.
TEST_F(StateTest, PatchLeavesWhatIsNotTheStepsAlone) {
  const DocumentState material = captureState(*this->material(0).get());
  const DocumentState receiptNow = captureState(*receipt.get());
  EXPECT_EQ(bitsOf(patchState(material, receiptNow, ReceiptState())), bitsOf(material));

  ReceiptState from = std::get<ReceiptState>(receiptNow);
  ReceiptState to = from;
  to.entries[0].share = 1.5;
  ReceiptState current = from;
  current.entries.pop_back();
  const DocumentState patched = patchState(current, from, to);
  EXPECT_EQ(bitsOf(patched), bitsOf(current));
}
