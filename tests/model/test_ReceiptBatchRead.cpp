// A library's load sets its receipts a group at a time; each must come out as
// a read of its record alone makes it, and that read as its setters would.
#include "File.h"
#include "ModelTestSupport.h"
#include "NumberText.h"
#include "ReceiptBatchRead.h"
#include "Storages.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace {

const std::string MaterialA = "00000000-0000-4000-8000-0000000000aa";
const std::string MaterialB = "00000000-0000-4000-8000-0000000000ab";
const std::string NormN = "00000000-0000-4000-8000-0000000000bb";

std::string materialRecord(const std::string& id, int price) {
  std::string r = "material\n" + id + "\nM\n";
  for (int i = 0; i < SieveCount; ++i)
    r += std::to_string(i * 7) + ".0000\n";
  return r + std::to_string(price) + ".0000\nregular\n2.6500\n1450.0000\n0.0000\n";
}

std::string normRecord() {
  std::string r = "norm\n" + NormN + "\nN\n";
  for (int i = 0; i < SieveCount; ++i)
    r += std::to_string(i * 5) + ".0000 " + std::to_string(40 + i * 6) + ".0000\n";
  for (int i = 0; i < RequirementCount; ++i)
    r += "\n";
  return r;
}

struct Entry {
  std::string material;
  std::string numbers;
};

// A receipt's lines after its name, as the library holds them.
std::string receiptBody(const std::string& normId, double bitumen,
                        const std::vector<Entry>& entries, const std::string& testValue) {
  std::string r = normId + "\n" + fixed4(bitumen) + "\n2000.0000\n0.8000\nbegin_materials\n";
  for (const Entry& entry : entries)
    r += entry.material + "\n" + entry.numbers + "\n";
  return r + "end_materials\n" + testValue + "\n2\n3\n4\n5\n";
}

// Records that take different numbers of lookups and drop or damage different
// things, so that a group's records find their norms and materials at every offset.
const std::vector<std::string> Bodies = {
    receiptBody(NormN, 3.5, {{MaterialA, "40 0 100"}, {MaterialB, "60 10 90"}}, "1"),
    receiptBody("", 4.25, {{MaterialB, "100 0 100"}}, "1.5"),
    receiptBody("no-such-norm", 5, {{"no-such-material", "1 2 3"}, {MaterialA, "30 5"}}, "x"),
    receiptBody(NormN, 2, {}, "7"),
    receiptBody("", 6, {{MaterialA, "10 0 100"}, {MaterialA, "20 0 100 junk"}, {MaterialB, ""}},
                "8"),
};

// Everything a read sets, the numbers to the bit.
std::string describe(const Receipt& r) {
  char buffer[64];
  const auto number = [&buffer](double x) {
    std::snprintf(buffer, sizeof buffer, " %a", x);
    return std::string(buffer);
  };
  std::string text = "norm " + (r.norm() ? r.norm()->id() : std::string("none"));
  for (const double x : {r.bitumen(), r.skipVolume(), r.formFactor(), r.mixPrice()})
    text += number(x);
  for (const MaterialEntry& e : r.entries())
    text += "\n" + e.material->id() + number(e.share) + number(e.minShare) + number(e.maxShare);
  text += "\ngrading";
  for (const double x : r.mixPassing())
    text += number(x);
  text += "\nenvelope";
  for (int s = 0; s < SieveCount; ++s)
    text += number(r.envelopeLower()[s]) + number(r.envelopeUpper()[s]);
  text += "\ntests";
  for (const double x : r.testValues())
    text += number(x);
  return text + "\ndropped " + std::to_string(r.droppedOnRead()) + " damaged " +
         std::to_string(r.damagedOnRead());
}

struct ReceiptBatchReadTest : ::testing::Test {
  TempFolder folder;
  MaterialStorage materials;
  NormStorage norms;

  void SetUp() override {
    writeBytes(folder.file("m"), materialRecord(MaterialA, 300) + materialRecord(MaterialB, 900));
    writeBytes(folder.file("n"), normRecord());
    materials.load(folder.file("m"));
    norms.load(folder.file("n"));
  }
  File& fileOf(const std::string& body) {
    const std::string path = folder.file("one");
    writeBytes(path, body);
    file.close();
    file.open(path, File::Read | File::Write | File::OpenExisting);
    return file;
  }
  void readAlone(const std::string& body, Receipt& receipt) { receipt.read(fileOf(body)); }
  ReceiptSources sources() const { return {&materials, &norms}; }
  File file;
};

} // namespace

// More records than one group, with records the load leaves out (an id too long
// to be one) among them.
TEST_F(ReceiptBatchReadTest, EachReceiptOfALoadIsAsItsRecordReadAlone) {
  constexpr int Count = 150;
  std::string library;
  for (int r = 0; r < Count; ++r) {
    char id[16];
    std::snprintf(id, sizeof id, "r%03d", r);
    if (r % 9 == 4)
      library += "receipt\n" + std::string(LongTextLine + 1, 'x') + "\nLeft out\n" +
                 Bodies[(r + 2) % Bodies.size()];
    library += std::string("receipt\n") + id + "\nR\n" + Bodies[r % Bodies.size()];
  }
  writeBytes(folder.file("r"), library);
  ReceiptStorage receipts(sources());
  receipts.load(folder.file("r"));
  ASSERT_EQ(receipts.count(), Count);
  int r = 0;
  for (const auto& [id, ref] : receipts.entries()) {
    Receipt alone(sources());
    readAlone(Bodies[r++ % Bodies.size()], alone);
    ASSERT_EQ(describe(static_cast<const Receipt&>(*ref.get())), describe(alone)) << id;
  }
}

// A receipt someone watches hears a read as it would hear its setters called in
// the record's order, followed by the grading and price recomputed.
TEST_F(ReceiptBatchReadTest, AnObservedReadAnnouncesAsItsSetters) {
  for (const std::string& body : Bodies) {
    SCOPED_TRACE(body);
    Receipt read(sources());
    RecordingObserver readHeard;
    read.addObserver(readHeard);
    readAlone(body, read);

    Receipt set(sources());
    RecordingObserver setHeard;
    set.addObserver(setHeard);
    set.setNorm(body.substr(0, body.find('\n')));
    set.setBitumen(read.bitumen());
    set.setSkipVolume(read.skipVolume());
    set.setFormFactor(read.formFactor());
    for (int i = 0; i < read.entryCount(); ++i) {
      set.addMaterial(read.materialAt(i)->id());
      // Each number of the record is set, defaults included, as the read sets
      // them; the ones a setter finds unchanged announce nothing either way.
      set.setShare(i, read.shareAt(i));
      set.setMinShare(i, read.minShareAt(i));
      set.setMaxShare(i, read.maxShareAt(i));
    }
    for (int i = 0; i < TestValueCount; ++i)
      set.setTestValue(i, read.testValues()[i]);
    set.recomputeGrading();
    set.recomputePrice();

    EXPECT_EQ(readHeard.changes(), setHeard.changes());
    EXPECT_EQ(readHeard.heard.size(), readHeard.changes().size()) << "no name is announced";
    read.removeObserver(readHeard);
    set.removeObserver(setHeard);
  }
}

// A record the load leaves out is read, and its receipt then goes: the next
// receipt made may take its address, and must still be set from its own lines.
TEST_F(ReceiptBatchReadTest, AReceiptAtTheAddressOfOneLeftOutGetsItsOwnRecord) {
  ReceiptBatchRead batch(sources());
  std::optional<Receipt> slot;
  slot.emplace(sources());
  batch.readLines(fileOf(Bodies[0]), *slot);
  slot.reset();
  slot.emplace(sources());
  batch.readLines(fileOf(Bodies[1]), *slot);
  Receipt* const kept = &*slot;
  batch.finish(&kept, 1);
  Receipt alone(sources());
  readAlone(Bodies[1], alone);
  EXPECT_EQ(describe(*slot), describe(alone));
}
