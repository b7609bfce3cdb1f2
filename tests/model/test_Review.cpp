// Checks of record reading and file handling that the other model tests leave out.
#include "ChangeFlags.h"
#include "Cp1251.h"
#include "File.h"
#include "ModelTestSupport.h"
#include "Storages.h"
#include "win32_error.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const std::string MaterialA = "00000000-0000-4000-8000-0000000000aa";
const std::string NormN = "00000000-0000-4000-8000-0000000000bb";

// The id has to match the one written into the receipt records below, or their entries would find
// no material.
std::string materialRecord(const std::string& id) {
  std::string r = "material\n" + id + "\nA\n";
  for (int i = 0; i < SieveCount; ++i)
    r += std::to_string(i * 10) + ".0000\n";
  return r + "100.0000\nregular\n2.6500\n1450.0000\n0.0000\n";
}

struct ReviewLibraries : ::testing::Test {
  TempFolder folder;
  MaterialStorage materials;
  NormStorage norms;
  ReceiptStorage receipts;

  // Runs before each test body, so the material is known by the time loadReceipt reads a record
  // that refers to it.
  void SetUp() override {
    writeBytes(folder.file("materials.storage"), materialRecord(MaterialA));
    materials.load(folder.file("materials.storage"));
  }
  // Supplies the kind, id and name lines; the caller's text continues with the norm line. The
  // callers assert the returned reference before using it, so a record that failed to load stops
  // the test there.
  ReceiptRef loadReceipt(const std::string& body) {
    writeBytes(folder.file("receipts.storage"), "receipt\nr1\nR\n" + body);
    receipts.load(folder.file("receipts.storage"));
    return receipts.lookupTyped("r1");
  }
};

TEST_F(ReviewLibraries, OtherTextInPlaceOfBeginMaterialsIsConsumedAndTestValuesFollow) {
  const ReceiptRef r =
      loadReceipt("\n3.5000\n2000.0000\n0.8000\nmaterials\n1.5\n2.5\n3.5\n4.5\n5.5\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->entryCount(), 0);
  // All five values arrive in order only if the word "materials" used up exactly one line.
  EXPECT_EQ(r->testValues(), (std::array<double, 5>{1.5, 2.5, 3.5, 4.5, 5.5}));
}

TEST_F(ReviewLibraries, EmptyMaterialLineEndsTheEntriesAndTestValuesFollowIt) {
  const ReceiptRef r = loadReceipt("\n3.5000\n2000.0000\n0.8000\nbegin_materials\n" + MaterialA +
                                   "\n40.0000 10.0000 90.0000\n\n7\n8\n9\n10\n11\n");
  ASSERT_TRUE(r);
  // The empty line must not be taken for another material.
  ASSERT_EQ(r->entryCount(), 1);
  EXPECT_EQ(r->shareAt(0), 40);
  EXPECT_EQ(r->minShareAt(0), 10);
  EXPECT_EQ(r->maxShareAt(0), 90);
  EXPECT_EQ(r->testValues(), (std::array<double, 5>{7, 8, 9, 10, 11}));
}

TEST_F(ReviewLibraries, LongNumbersLineKeepsTheEntryWithItsDefaults) {
  const std::string longLine = "40.0000 10.0000 90.0000" + std::string(127 - 23, ' ');
  const ReceiptRef r = loadReceipt("\n3.5000\n2000.0000\n0.8000\nbegin_materials\n" + MaterialA +
                                   "\n" + longLine + "\nend_materials\n0\n0\n0\n0\n0\n");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->entryCount(), 1);
  // These are the defaults 0, 0 and 100, not the 40, 10 and 90 written on the padded line.
  EXPECT_EQ(r->shareAt(0), 0);
  EXPECT_EQ(r->minShareAt(0), 0);
  EXPECT_EQ(r->maxShareAt(0), 100);
}

TEST_F(ReviewLibraries, SettingTheSameNormAgainAnnouncesTheEnvelopeAndKeepsTheCount) {
  const NormRef norm = norms.lookupTyped(norms.create("N"));
  const ReceiptRef r = receipts.lookupTyped(receipts.create(""));
  r->setNorm(norm->id());
  RecordingObserver heard;
  r->addObserver(heard);
  r->setNorm(norm->id());
  EXPECT_EQ(norm->useCount(), 1);
  // Only the second setNorm is heard, because the observer was added after the first.
  EXPECT_EQ(heard.changes(), (Changes{{EnvelopeChanged, 0}}));
  r->removeObserver(heard);
}

TEST(ReviewFile, OpeningAnOpenFileClosesTheOldOneFirst) {
  TempFolder folder;
  const std::string first = folder.file("first");
  writeBytes(first, "abcdef\nghi\n");
  File file;
  file.open(first, File::Read | File::Write | File::OpenExisting);
  std::string line;
  // Leaves the position at byte 7, just after "abcdef" and its newline, which is where the write
  // then starts.
  file.readLine(line);
  file.writeText("x\n");
  file.open(folder.file("second"), File::Read | File::Write | File::OpenAlways);
  // The write covers only "gh" of the second line. Without the cut on closing, "i" and its newline
  // would remain after the "x" line.
  EXPECT_EQ(readBytes(first), "abcdef\nx\n") << "cut where the writing ended";
  // The first file's lock went with it.
  File again;
  // The first object is still open, now on the second file, so this succeeds only if reopening
  // released the earlier lock.
  EXPECT_NO_THROW(again.open(first, File::Read | File::Write | File::OpenExisting));
}

TEST(ReviewFile, CopiesOfAnErrorKeepItsCodeAndText) {
  // The error takes its code from errno when constructed, so errno is set directly before it; a
  // library call in between could overwrite the value.
  errno = ENOENT;
  const win32::win32_error error("can't read file");
  const std::string text = error.what();
  const win32::win32_error copy = error;
  EXPECT_EQ(copy.code(), ENOENT);
  EXPECT_EQ(std::string(copy.what()), text);
  // The text is the message, the system's reason for the code, and a closing newline.
  EXPECT_EQ(text, std::string("can't read file, because: ") + std::strerror(ENOENT) + "\n");
}

} // namespace
