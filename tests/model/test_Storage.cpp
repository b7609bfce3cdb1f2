#include "ChangeFlags.h"
#include "Cp1251.h"
#include "ModelTestSupport.h"
#include "NumberText.h"
#include "Storages.h"
#include "win32_error.h"

#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string MaterialA = "00000000-0000-4000-8000-00000000000a";
const std::string MaterialB = "00000000-0000-4000-8000-00000000000b";
const std::string NormN = "00000000-0000-4000-8000-0000000000n1";

std::string materialRecord(const std::string& id, const std::string& name, double price) {
  std::string r = "material\n" + id + "\n" + name + "\n";
  for (int i = 0; i < SieveCount; ++i)
    r += std::to_string(i * 10) + ".0000\n";
  return r + std::to_string(static_cast<int>(price)) +
         ".0000\nregular\n2.6500\n1450.0000\n0.0000\n";
}

std::string normRecord(const std::string& id) {
  std::string r = "norm\n" + id + "\n" + cp1251("ГОСТ 9128") + "\n";
  for (int i = 0; i < SieveCount; ++i)
    r += std::to_string(i * 5) + ".0000 " + std::to_string(40 + i * 6) + ".0000\n";
  for (int i = 0; i < RequirementCount; ++i)
    r += i == 4 ? cp1251("не менее 2,5") + "\n" : "\n";
  return r;
}

std::string receiptRecord(const std::string& id, const std::string& normId,
                          const std::vector<std::string>& materials) {
  std::string r = "receipt\n" + id + "\n" + cp1251("Смесь А") + "\n" + normId +
                  "\n3.5000\n2000.0000\n0.8000\nbegin_materials\n";
  int k = 0;
  for (const std::string& m : materials)
    r += m + "\n" + std::to_string(10 * ++k) + ".0000 0.0000 100.0000\n";
  return r + "end_materials\n1.0000\n2.0000\n3.0000\n4.0000\n5.0000\n";
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct StorageTest : ::testing::Test {
  TempFolder folder;
  std::string materialsPath = folder.file(MaterialStorage::FileName);
  std::string normsPath = folder.file(NormStorage::FileName);
  std::string receiptsPath = folder.file(ReceiptStorage::FileName);

  // The three libraries of the folder, loaded in the program's order, so that
  // receipts find the materials and norms they name.
  struct Libraries {
    explicit Libraries(const StorageTest& test) {
      materials.load(test.materialsPath);
      norms.load(test.normsPath);
      receipts.load(test.receiptsPath);
    }
    MaterialStorage materials;
    NormStorage norms;
    ReceiptStorage receipts{{&materials, &norms}};
  };
};

} // namespace

TEST_F(StorageTest, LibraryTrioRoundTripsByteForByte) {
  const std::string materialsText = materialRecord(MaterialA, cp1251("Щебень 5-20"), 650) +
                                    materialRecord(MaterialB, cp1251("Песок"), 300);
  const std::string normsText = normRecord(NormN);
  const std::string receiptsText = receiptRecord("10000000-0000-4000-8000-000000000001", NormN,
                                                 {MaterialB, MaterialA, MaterialB});
  writeBytes(materialsPath, materialsText);
  writeBytes(normsPath, normsText);
  writeBytes(receiptsPath, receiptsText);
  {
    MaterialStorage materials;
    NormStorage norms;
    ReceiptStorage receipts{{&materials, &norms}};
    materials.load(materialsPath);
    norms.load(normsPath);
    receipts.load(receiptsPath);
    ASSERT_EQ(receipts.count(), 1);
    const ReceiptRef receipt = receipts.lookupTyped("10000000-0000-4000-8000-000000000001");
    ASSERT_EQ(receipt->entryCount(), 3);
    EXPECT_EQ(receipt->materialAt(0)->id(), MaterialB);
    EXPECT_EQ(receipt->shareAt(2), 30);
    EXPECT_EQ(receipt->testValues()[4], 5);
    EXPECT_EQ(materials.lookup(MaterialB)->useCount(), 2);
    EXPECT_EQ(receipt->envelopeUpper()[10], 100);
    EXPECT_FALSE(materials.dataLoss() || norms.dataLoss() || receipts.dataLoss());
    receipts.save();
    materials.save();
    norms.save();
  }
  EXPECT_EQ(readBytes(materialsPath), materialsText);
  EXPECT_EQ(readBytes(normsPath), normsText);
  EXPECT_EQ(readBytes(receiptsPath), receiptsText);
  EXPECT_EQ(filesIn(folder.path()).size(), 3u) << "no temporary or backup files are left";
}

TEST_F(StorageTest, RecordsComeBackInAscendingIdOrder) {
  writeBytes(materialsPath, materialRecord(MaterialB, "b", 1) + materialRecord(MaterialA, "a", 2));
  {
    MaterialStorage materials;
    materials.load(materialsPath);
    materials.save();
  }
  EXPECT_EQ(readBytes(materialsPath),
            materialRecord(MaterialA, "a", 2) + materialRecord(MaterialB, "b", 1));
}

TEST_F(StorageTest, MissingFileIsCreatedEmpty) {
  MaterialStorage materials;
  materials.load(materialsPath);
  EXPECT_EQ(materials.count(), 0);
  EXPECT_TRUE(fs::exists(materialsPath));
  materials.save();
  EXPECT_EQ(readBytes(materialsPath), "");
}

TEST_F(StorageTest, EmptyNameReadsAsTheKeyword) {
  writeBytes(materialsPath, materialRecord(MaterialA, "", 1));
  MaterialStorage materials;
  materials.load(materialsPath);
  EXPECT_EQ(materials.lookup(MaterialA)->name(), "material");
}

// The text without its last `bytes` bytes.
std::string withoutTail(const std::string& text, std::size_t bytes) {
  return text.substr(0, text.size() - bytes);
}

std::string replaced(std::string text, const std::string& what, const std::string& by) {
  text.replace(text.find(what), what.size(), by);
  return text;
}

struct LossCase {
  const char* name;
  std::string content;
  int documents;
  bool lost;
};

class StorageLoss : public StorageTest, public ::testing::WithParamInterface<LossCase> {};

// Whatever reading has to leave behind is kept in a copy of the file beside it.
TEST_P(StorageLoss, KeepsACopyOnlyWhenSomethingWasLeftBehind) {
  const LossCase& c = GetParam();
  writeBytes(materialsPath, c.content);
  MaterialStorage materials;
  try {
    materials.load(materialsPath);
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Internal application error: can't create new document");
  }
  EXPECT_EQ(materials.count(), c.documents);
  ASSERT_EQ(materials.dataLoss().has_value(), c.lost);
  if (c.lost) {
    const std::string copy = materials.dataLoss()->backupPath;
    EXPECT_EQ(copy.rfind(materialsPath + ".bak-", 0), 0u) << copy;
    EXPECT_EQ(readBytes(copy), c.content);
  }
  EXPECT_EQ(filesIn(folder.path()).size(), c.lost ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StorageLoss,
    ::testing::Values(
        LossCase{"BlankLinesAtTheEnd", materialRecord(MaterialA, "a", 1) + "\n\n\n", 1, false},
        LossCase{"CrLf", "material\r\n" + MaterialA + "\r\nname\r\n", 0, true},
        LossCase{"EmptyIdEndsReading",
                 materialRecord(MaterialA, "a", 1) + "material\n\nx\n" +
                     materialRecord(MaterialB, "b", 1),
                 1, true},
        LossCase{"TextAfterABlankLine",
                 materialRecord(MaterialA, "a", 1) + "\n" + materialRecord(MaterialB, "b", 1), 1,
                 true},
        LossCase{"DuplicateId",
                 materialRecord(MaterialA, "a", 1) + materialRecord(MaterialA, "again", 1), 1,
                 true},
        // Cut by the end of the file: what the missing lines held must not be rewritten away.
        LossCase{"CutBeforeTheLastLine", withoutTail(materialRecord(MaterialA, "a", 1), 7), 1,
                 true},
        LossCase{"LastLineWithoutItsFeed", withoutTail(materialRecord(MaterialA, "a", 1), 1), 1,
                 true},
        // Values the reading rules change: the file keeps what they would lose.
        LossCase{"DecimalComma",
                 replaced(materialRecord(MaterialA, "a", 1), "1450.0000", "1450,75"), 1, true},
        LossCase{"NulInANumber",
                 replaced(materialRecord(MaterialA, "a", 1), "2.6500",
                          std::string("2.6\0"
                                      "5",
                                      5)),
                 1, true},
        LossCase{"OtherKindWord", replaced(materialRecord(MaterialA, "a", 1), "regular", "Regular"),
                 1, true},
        LossCase{"SpacesAroundANumberAreNoLoss",
                 replaced(materialRecord(MaterialA, "a", 1), "2.6500", " 2.65 "), 1, false},
        // A name no field could have typed is dropped with its record, the others read on.
        LossCase{"NameTooLong",
                 materialRecord(MaterialA, std::string(LongTextLine + 1, 'n'), 1) +
                     materialRecord(MaterialB, "b", 1),
                 1, true},
        LossCase{"NameAsLongAsAFieldTakes",
                 materialRecord(MaterialA, std::string(LongTextLine, 'n'), 1), 1, false}),
    [](const auto& param) { return std::string(param.param.name); });

// Norms and receipts: one damaged record each, read by the rules and counted.
struct DamageCase {
  const char* name;
  bool receipts; // else norms
  std::string content;
};

class StorageDamage : public StorageTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(StorageDamage, ADamagedRecordIsReadAndTheFileKept) {
  const DamageCase& c = GetParam();
  writeBytes(materialsPath, materialRecord(MaterialA, "a", 1));
  writeBytes(normsPath, c.receipts ? normRecord(NormN) : c.content);
  writeBytes(receiptsPath, c.receipts ? c.content : "");
  Libraries libraries(*this);
  const Storage& storage =
      c.receipts ? static_cast<const Storage&>(libraries.receipts) : libraries.norms;
  EXPECT_EQ(storage.count(), 1);
  ASSERT_TRUE(storage.dataLoss());
  EXPECT_EQ(storage.dataLoss()->damagedRecords, 1);
  EXPECT_EQ(readBytes(storage.dataLoss()->backupPath), c.content);
}

const std::string OneReceipt = receiptRecord("r1", NormN, {MaterialA});

INSTANTIATE_TEST_SUITE_P(
    Kinds, StorageDamage,
    ::testing::Values(
        DamageCase{"BoundsWithCommas", false,
                   replaced(normRecord(NormN), "5.0000 46.0000", "5,0 46,0")},
        DamageCase{"OneBoundOfTwo", false, replaced(normRecord(NormN), "5.0000 46.0000", "5.0000")},
        DamageCase{
            "BoundsLineTooLong", false,
            replaced(normRecord(NormN), "5.0000 46.0000", "5 46" + std::string(130, ' ') + "x")},
        DamageCase{"NormCutInItsRequirements", false, withoutTail(normRecord(NormN), 1)},
        DamageCase{"TwoNumbersOfThree", true, replaced(OneReceipt, "10.0000 0.0000 100.0000", "10.0000 0.0000")},
        DamageCase{"SharesWithCommas", true, replaced(OneReceipt, "10.0000 0.0000", "10,5 0")},
        DamageCase{"BitumenWithAComma", true, replaced(OneReceipt, "3.5000", "3,5")},
        DamageCase{"OtherTextForTheEntries", true,
                   replaced(OneReceipt, "begin_materials", "entries")},
        DamageCase{"ReceiptCutInItsTestValues", true, withoutTail(OneReceipt, 8)},
        DamageCase{"ReceiptCutInItsEntries", true,
                   OneReceipt.substr(0, OneReceipt.find(MaterialA) + MaterialA.size() + 1)}),
    [](const auto& param) { return std::string(param.param.name); });

// A line short of numbers keeps the ones it has, whichever kind holds it; only
// the missing ones stay as they were.
TEST_F(StorageTest, ALineShortOfNumbersKeepsTheOnesItHas) {
  writeBytes(materialsPath, materialRecord(MaterialA, "a", 1));
  writeBytes(normsPath, replaced(normRecord(NormN), "5.0000 46.0000", "7.5000"));
  writeBytes(receiptsPath, replaced(OneReceipt, "10.0000 0.0000 100.0000", "12.5000 1.0000"));
  Libraries libraries(*this);
  const auto& norm = *static_cast<const Norm*>(libraries.norms.lookup(NormN).get());
  EXPECT_EQ(norm.lower()[1], 7.5);
  // The bound the line did not have keeps what sieve 0's upper bound pushed it to.
  EXPECT_EQ(norm.upper()[1], 40.0);
  ASSERT_EQ(libraries.receipts.count(), 1);
  const auto& receipt =
      *static_cast<const Receipt*>(libraries.receipts.entries().begin()->second.get());
  EXPECT_EQ(receipt.shareAt(0), 12.5);
  EXPECT_EQ(receipt.minShareAt(0), 1.0);
  EXPECT_EQ(receipt.maxShareAt(0), 100.0) << "the limit the line did not have";
}

// A valid library cut at any byte either loads everything it still holds, so
// saving it gives back exactly those bytes, or keeps a copy of it.
TEST_F(StorageTest, ALibraryCutAtAnyByteKeepsACopyOrLosesNothing) {
  const std::string materials =
      materialRecord(MaterialA, "a", 1) + materialRecord(MaterialB, "b", 2);
  const std::string norms = normRecord(NormN);
  const std::string receipts = OneReceipt + receiptRecord("r2", NormN, {MaterialB, MaterialA});
  const struct {
    const std::string& text;
    const std::string& path;
  } libraries[] = {{materials, materialsPath}, {norms, normsPath}, {receipts, receiptsPath}};
  for (const auto& library : libraries) {
    int copies = 0;
    for (std::size_t cut = 0; cut <= library.text.size(); ++cut) {
      const std::string part = library.text.substr(0, cut);
      writeBytes(materialsPath, materials);
      writeBytes(normsPath, norms);
      writeBytes(receiptsPath, "");
      writeBytes(library.path, part);
      {
        Libraries loaded(*this);
        Storage& cutOne = &library.path == &materialsPath ? static_cast<Storage&>(loaded.materials)
                          : &library.path == &normsPath   ? static_cast<Storage&>(loaded.norms)
                                                          : loaded.receipts;
        if (cutOne.dataLoss()) {
          ++copies;
          EXPECT_EQ(readBytes(cutOne.dataLoss()->backupPath), part);
          fs::remove(cutOne.dataLoss()->backupPath);
          continue;
        }
        cutOne.save();
      }
      ASSERT_EQ(readBytes(library.path), part) << library.path << " cut at byte " << cut;
    }
    // Only the ends of whole records load without a copy.
    EXPECT_GT(copies, static_cast<int>(library.text.size()) - 4) << library.path;
  }
}

// An observer of the window layer that throws, or no memory for a huge line:
// the load ends, the library is not loaded, and the file loses no byte.
TEST_F(StorageTest, ALoadEndedByAnyExceptionLeavesTheFileWhole) {
  const std::string text = materialRecord(MaterialA, "a", 1) + materialRecord(MaterialB, "b", 2);
  writeBytes(materialsPath, text);
  struct Throwing : RecordingStorageObserver {
    void inserted(const DocRef&) override { throw std::bad_alloc(); }
  } observer;
  {
    MaterialStorage materials;
    materials.setObserver(&observer);
    EXPECT_THROW(materials.load(materialsPath), std::bad_alloc);
    EXPECT_FALSE(materials.isLoaded());
    materials.save();
  }
  EXPECT_EQ(readBytes(materialsPath), text);
}

TEST_F(StorageTest, ReceiptNamingMissingDocumentsLoadsWhatExistsAndKeepsACopy) {
  writeBytes(materialsPath, materialRecord(MaterialA, "a", 1) + materialRecord(MaterialB, "b", 1));
  const std::string receipts =
      receiptRecord("r1", "no-such-norm", {MaterialA, "no-such-material", MaterialB});
  writeBytes(receiptsPath, receipts);
  Libraries libraries(*this);
  ReceiptStorage& receiptStorage = libraries.receipts;
  const ReceiptRef receipt = receiptStorage.lookupTyped("r1");
  ASSERT_EQ(receipt->entryCount(), 2);
  EXPECT_EQ(receipt->shareAt(0), 10);
  EXPECT_EQ(receipt->shareAt(1), 30) << "B keeps its own numbers";
  EXPECT_FALSE(receipt->norm());
  ASSERT_TRUE(receiptStorage.dataLoss());
  EXPECT_EQ(receiptStorage.dataLoss()->droppedReferences, 2);
  EXPECT_EQ(readBytes(receiptStorage.dataLoss()->backupPath), receipts);
}

TEST_F(StorageTest, CopiesNeverOverwriteEarlierOnes) {
  const std::string bad = "garbage\n";
  writeBytes(materialsPath, bad);
  std::set<std::string> copies;
  for (int i = 0; i < 3; ++i) {
    MaterialStorage materials;
    materials.load(materialsPath);
    copies.insert(materials.dataLoss()->backupPath);
  }
  EXPECT_EQ(copies.size(), 3u);
}

TEST_F(StorageTest, ALibraryHeldElsewhereIsNeitherReadNorSaved) {
  writeBytes(materialsPath, materialRecord(MaterialA, "a", 1));
  MaterialStorage first;
  first.load(materialsPath);
  first.remove(MaterialA);
  {
    MaterialStorage second;
    try {
      second.load(materialsPath);
      FAIL() << "the held file was read";
    } catch (const win32::win32_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind("can't read file, because: ", 0), 0u)
          << error.what();
    }
    EXPECT_FALSE(second.isLoaded());
    second.save();
  }
  EXPECT_EQ(readBytes(materialsPath), materialRecord(MaterialA, "a", 1));
}

// Anyone who may write the folder can plant links where a save might write:
// the save goes under a name no one knew and follows no link.
TEST_F(StorageTest, ASaveWritesThroughNoPlantedLink) {
  const std::string victim = folder.file("victim");
  writeBytes(victim, "keep me\n");
  writeBytes(materialsPath, materialRecord(MaterialA, "a", 1));
  for (const std::string& name : {".saving-" + std::to_string(::getpid()), std::string(".saving-")})
    fs::create_symlink(victim, materialsPath + name);
  MaterialStorage materials;
  materials.load(materialsPath);
  materials.create("new");
  materials.save();
  EXPECT_EQ(readBytes(victim), "keep me\n");
  EXPECT_FALSE(fs::is_symlink(materialsPath));
  EXPECT_EQ(materials.count(), 2);
  EXPECT_NE(readBytes(materialsPath).find("new"), std::string::npos);
}

TEST_F(StorageTest, SavedLibraryStaysLockedUntilTheStorageGoes) {
  MaterialStorage materials;
  materials.load(materialsPath);
  materials.save();
  File other;
  EXPECT_THROW(other.open(materialsPath, File::Read | File::Write | File::OpenExisting),
               win32::win32_error);
}

TEST_F(StorageTest, NumbersAreWrittenWithAPointUnderARussianLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "ru_RU.UTF-8"))
    GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
  writeBytes(materialsPath, materialRecord(MaterialA, "a", 1));
  {
    MaterialStorage materials;
    materials.load(materialsPath);
    materials.lookupTyped(MaterialA)->setPrice(12.5);
    materials.save();
  }
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_NE(readBytes(materialsPath).find("\n12.5000\n"), std::string::npos);
}

TEST_F(StorageTest, CreateLookupRemoveAndRenameTellTheObserver) {
  struct Frame : OpenFrame {
    void destroyFrame() override { log->push_back("frame closed"); }
    std::vector<std::string>* log;
  } frame;
  RecordingStorageObserver tree;
  MaterialStorage materials;
  materials.setObserver(&tree);
  frame.log = &tree.log;

  const std::string id = materials.create("");
  EXPECT_EQ(materials.lookup(id)->name(), cp1251("Безымянный материал"));
  const DocRef kept = materials.lookup(id);
  RecordingObserver watcher;
  kept->addObserver(watcher);
  struct Order : DocumentObserver {
    void nameChanged(const std::string&) override { log->push_back("document told"); }
    void changed(const std::string&, std::uint32_t, std::int32_t) override {}
    std::vector<std::string>* log;
  } order;
  order.log = &tree.log;
  kept->addObserver(order);
  materials.rename(id, "renamed");
  materials.rename("absent", "x");
  kept->removeObserver(order);
  kept->setOpenFrame(&frame);
  materials.remove(id);
  materials.remove(id);
  EXPECT_EQ(tree.log, (std::vector<std::string>{"inserted " + id, "document told", "name " + id,
                                                "frame closed", "removed " + id}));
  EXPECT_FALSE(materials.lookup(id));
  EXPECT_EQ(kept->name(), "renamed");
}

TEST_F(StorageTest, LoadClearsAwayWhatAKilledSaveLeftBehind) {
  writeBytes(materialsPath, materialRecord(MaterialA, "a", 1));
  writeBytes(materialsPath + ".saving-4242", "half a library");
  writeBytes(materialsPath + ".saving-Ab3dE9", "half a library");
  writeBytes(materialsPath + ".saving-notes", "not ours");
  writeBytes(normsPath + ".saving-4242", "another library's");
  MaterialStorage materials;
  materials.load(materialsPath);
  EXPECT_EQ(filesIn(folder.path()),
            (std::vector<std::string>{"materials.storage", "materials.storage.saving-notes",
                                      "norms.storage.saving-4242"}));
}

// A load reads receipts a group at a time and leaves their grading to the first
// look: every receipt, on both sides of a group's end, must still show the mix
// of its own materials, and follow them afterwards.
TEST_F(StorageTest, ReadReceiptsShowAndFollowTheirMix) {
  writeBytes(materialsPath,
             materialRecord(MaterialA, "a", 300) + materialRecord(MaterialB, "b", 900));
  writeBytes(normsPath, normRecord(NormN));
  std::string receipts;
  constexpr int Count = 150;
  for (int r = 0; r < Count; ++r) {
    char id[16];
    std::snprintf(id, sizeof id, "r%03d", r);
    // Some name no norm, so each record's references start elsewhere in the group's.
    receipts += receiptRecord(id, r % 7 ? NormN : "",
                              r % 2 ? std::vector{MaterialA, MaterialB}
                                    : std::vector{MaterialB, MaterialA, MaterialB});
  }
  writeBytes(receiptsPath, receipts);
  Libraries libraries(*this);
  ReceiptStorage& receiptStorage = libraries.receipts;
  ASSERT_EQ(receiptStorage.count(), Count);
  const MaterialRef a = libraries.materials.lookupTyped(MaterialA);
  const MaterialRef b = libraries.materials.lookupTyped(MaterialB);
  EXPECT_EQ(a->useCount(), Count);
  EXPECT_EQ(b->useCount(), Count / 2 + Count);
  EXPECT_EQ(libraries.norms.lookupTyped(NormN)->useCount(), Count - (Count + 6) / 7);
  for (const auto& [id, ref] : receiptStorage.entries()) {
    const Receipt& receipt = static_cast<const Receipt&>(*ref.get());
    double sum = 0;
    double price = 0;
    for (const MaterialEntry& entry : receipt.entries()) {
      sum += entry.material->passing()[5] * entry.share;
      price += entry.material->pricePerTonne() * entry.share;
    }
    ASSERT_EQ(receipt.mixPassing()[5], sum * 0.01) << id;
    ASSERT_EQ(receipt.mixPrice(), price / 103.5) << id;
    ASSERT_EQ(receipt.envelopeUpper()[5], receipt.norm() ? 70 : 100) << id;
  }
  // A receipt nobody has looked at yet follows a change all the same.
  const ReceiptRef last = receiptStorage.lookupTyped("r149");
  RecordingObserver observer;
  last->addObserver(observer);
  a->setPassing(5, 55);
  EXPECT_EQ(observer.changes(), (Changes{{CurveChanged, 0}}));
  EXPECT_DOUBLE_EQ(last->mixPassing()[5], (55 * 10 + 50 * 20) * 0.01);
  last->removeObserver(observer);
}

// Many at once, as an import, its undo and its redo: the library ends as one
// made a document at a time would, the observer hears each batch as one call,
// and a batch with an id it cannot take adds nothing.
TEST_F(StorageTest, ManyDocumentsAtOnceLeaveTheLibraryAsOneAtATime) {
  struct BatchObserver : RecordingStorageObserver {
    void insertedAll(const std::vector<DocRef>& refs) override {
      log.push_back("inserted " + std::to_string(refs.size()));
    }
    void removedAll(const std::vector<DocRef>& refs) override {
      log.push_back("removed " + std::to_string(refs.size()));
    }
  } tree;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i)
    names.push_back("m" + std::to_string(i));
  MaterialStorage materials;
  materials.load(materialsPath);
  const std::string kept = materials.create("kept");
  materials.setObserver(&tree);
  const std::vector<std::string> ids = materials.createAll(names);
  ASSERT_EQ(ids.size(), names.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(materials.lookup(ids[i])->name(), names[i]);

  // Undone: every other one goes, an unknown id and one named twice among them.
  std::vector<std::string> gone = {"unknown", ids[0]};
  std::vector<std::pair<std::string, std::string>> back;
  for (std::size_t i = 0; i < ids.size(); i += 2) {
    gone.push_back(ids[i]);
    back.emplace_back(ids[i], names[i]);
  }
  const DocRef held = materials.lookup(ids[0]);
  materials.removeAll(gone);
  EXPECT_EQ(materials.count(), 1 + 150);
  EXPECT_FALSE(materials.lookup(ids[0]));
  EXPECT_EQ(held->refCount(), 1);

  // Refused whole: one id taken, one given twice, one empty.
  for (const std::string& wrong : {ids[1], back.front().first, std::string()}) {
    auto refused = back;
    refused.emplace_back(wrong, "x");
    EXPECT_THROW(materials.restoreAll(refused), std::logic_error) << wrong;
    EXPECT_EQ(materials.count(), 1 + 150);
  }
  const std::vector<DocRef> restored = materials.restoreAll(back);
  ASSERT_EQ(restored.size(), back.size());
  EXPECT_EQ(restored.front()->id(), back.front().first);
  EXPECT_EQ(tree.log, (std::vector<std::string>{"inserted 300", "removed 150", "inserted 150"}));

  // The same documents one at a time, in another order, give the same file.
  MaterialStorage single;
  const std::string singlePath = folder.file("single.storage");
  single.load(singlePath);
  single.restore(kept, "kept");
  for (std::size_t i = ids.size(); i-- > 0;)
    single.restore(ids[i], names[i]);
  ASSERT_EQ(materials.entries().size(), single.entries().size());
  materials.save();
  single.save();
  EXPECT_EQ(readBytes(materialsPath), readBytes(singlePath));
}

// The receipts a closing library takes with it leave the observer lists of
// their materials and norms; one still held elsewhere stays in them, once for
// each entry naming the material, and the uses of the dead are released.
TEST_F(StorageTest, ReceiptsClosedWithTheirLibraryLeaveTheirMaterialsLists) {
  writeBytes(materialsPath,
             materialRecord(MaterialA, "a", 300) + materialRecord(MaterialB, "b", 900));
  writeBytes(normsPath, normRecord(NormN));
  writeBytes(receiptsPath, receiptRecord("r1", NormN, {MaterialA, MaterialB, MaterialA}) +
                               receiptRecord("r2", NormN, {MaterialB, MaterialA}) +
                               receiptRecord("r3", "", {MaterialA}));
  MaterialStorage materials;
  NormStorage norms;
  materials.load(materialsPath);
  norms.load(normsPath);
  RecordingObserver window;
  const MaterialRef a = materials.lookupTyped(MaterialA);
  a->addObserver(window);
  ReceiptRef held;
  {
    ReceiptStorage receipts({&materials, &norms});
    receipts.load(receiptsPath);
    held = receipts.lookupTyped("r2");
  }
  const auto heldAsObserver = static_cast<DocumentObserver*>(held.get());
  EXPECT_EQ(std::vector<DocumentObserver*>(a->observers().begin(), a->observers().end()),
            (std::vector<DocumentObserver*>{&window, heldAsObserver}));
  const MaterialRef b = materials.lookupTyped(MaterialB);
  EXPECT_EQ(std::vector<DocumentObserver*>(b->observers().begin(), b->observers().end()),
            (std::vector<DocumentObserver*>{heldAsObserver}));
  EXPECT_EQ(a->useCount(), 1);
  EXPECT_EQ(norms.lookupTyped(NormN)->observers().size(), 1u);
  a->setPrice(1000);
  EXPECT_EQ(held->mixPrice(), (1000 * held->shareAt(1) + 900 * held->shareAt(0)) / 103.5);
}
