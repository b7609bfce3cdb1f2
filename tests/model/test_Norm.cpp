/*
 * Tests the lower and upper bound curves of a Norm, the notices sent when they change and the
 * reading of its record. Neither curve falls from one sieve to the next and no lower bound exceeds
 * its upper one; setting one value drags the others along to keep this, and the dragged ones are
 * announced before the one that was set.
 */
#include "ChangeFlags.h"
#include "DocRef.h"
#include "File.h"
#include "ModelTestSupport.h"
#include "Norm.h"

#include <gtest/gtest.h>

namespace {

struct NormTest : ::testing::Test {
  NormTest() { norm->addObserver(observer); }
  NormRef norm{new Norm};
  RecordingObserver observer;
};

// Both ends are included, so run(UpperChanged, 5, 10) gives six notices.
Changes run(std::uint32_t flags, int from, int to) {
  Changes out;
  for (int i = from; i <= to; ++i)
    out.emplace_back(flags, i);
  return out;
}

Changes operator+(Changes a, const Changes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

} // namespace

TEST_F(NormTest, BoundsDragEachOtherAndKeepTheirOrder) {
  EXPECT_EQ(norm->setUpper(4, 60), 60);
  EXPECT_EQ(observer.changes(),
            run(UpperChanged, 5, 10) + Changes({{UpperChanged | CurveChanged, 4}}));
  for (int i = 0; i < SieveCount; ++i) {
    EXPECT_EQ(norm->upper()[i], i >= 4 ? 60 : 0) << i;
    EXPECT_EQ(norm->lower()[i], 0);
  }

  observer.heard.clear();
  // The lower bounds of sieves 5 to 10 rise to 70 first. The upper bounds, at 60, would then lie
  // below them and are pushed up too, before sieve 4 itself is announced.
  EXPECT_EQ(norm->setLower(4, 70), 70);
  EXPECT_EQ(observer.changes(), run(LowerChanged, 5, 10) + run(UpperChanged, 5, 10) +
                                    Changes({{UpperChanged, 4}, {LowerChanged | CurveChanged, 4}}));

  observer.heard.clear();
  // Upper 4 falls to 50 and takes lower 4 with it. Sieves 5 to 10 stay at 70, as a coarser sieve
  // may lie higher.
  EXPECT_EQ(norm->setUpper(4, 50), 50);
  EXPECT_EQ(observer.changes(), (Changes{{LowerChanged, 4}, {UpperChanged | CurveChanged, 4}}));
  for (int i = 0; i < SieveCount; ++i) {
    const double expected = i < 4 ? 0 : i == 4 ? 50 : 70;
    EXPECT_EQ(norm->upper()[i], expected) << i;
    EXPECT_EQ(norm->lower()[i], expected) << i;
  }
}

TEST_F(NormTest, ClampedValueStillAnnouncesWhenTheRawValueDiffers) {
  // The notice depends on -5 differing from the stored 0, not on the result, which is still 0.
  EXPECT_EQ(norm->setLower(2, -5), 0);
  EXPECT_EQ(observer.changes(), (Changes{{LowerChanged | CurveChanged, 2}}));
  observer.heard.clear();
  EXPECT_EQ(norm->setUpper(2, 0), 0);
  EXPECT_TRUE(observer.heard.empty());
}

TEST_F(NormTest, RequirementsAnnounceNothingAndStayOneLine) {
  norm->setRequirement(3, "a\nb");
  // A requirement takes one line in the record, so a line break inside it would shift all the
  // lines after it.
  EXPECT_EQ(norm->requirements()[3], "a b");
  EXPECT_TRUE(observer.heard.empty());
}

TEST(NormRecord, LongBoundLinesAreSkippedAndOthersGoThroughTheSetters) {
  // The two lines lie on either side of the length limit: 5 + 121 = 126 bytes are still read, 5 +
  // 122 = 127 are not.
  const std::string line126 = "10 20" + std::string(121, ' ');
  const std::string line127 = "30 40" + std::string(122, ' ');
  ASSERT_EQ(line126.size(), 126u);
  std::string body = line126 + "\n" + line127 + "\n";
  body += "5\n";               // one number only: the lower bound is read, the upper stays
  body += "50.0000 40.0000\n"; // reversed: the upper setter drags the lower one down
  for (int i = 4; i < SieveCount; ++i)
    body += "60.0000 100.0000\n";
  for (int i = 0; i < RequirementCount; ++i)
    body += "req " + std::to_string(i) + "\n";

  TempFolder folder;
  writeBytes(folder.file("n"), body);
  File file;
  file.open(folder.file("n"), File::Read | File::Write | File::OpenExisting);
  Norm norm;
  norm.read(file);
  file.seek(0, File::End);

  // Sieve 2's lower bound of 5 drags the finer sieves' lower bounds down with it.
  EXPECT_EQ(norm.lower()[0], 5);
  EXPECT_EQ(norm.upper()[0], 20);
  EXPECT_EQ(norm.upper()[1], 20) << "the 127-byte line is skipped; sieve 1 keeps what sieve 0 pushed";
  EXPECT_EQ(norm.lower()[1], 5);
  EXPECT_EQ(norm.lower()[2], 5);
  EXPECT_EQ(norm.upper()[2], 20) << "the bound the line did not have";
  // The line "50 40" first sets lower 3 to 50, which lifts upper 3 to 50; then the upper bound of
  // 40 brings both down to 40.
  EXPECT_EQ(norm.lower()[3], 40);
  EXPECT_EQ(norm.upper()[3], 40);
  // The last requirement is in its place only if the skipped line was still used up as the line of
  // sieve 1.
  EXPECT_EQ(norm.requirements()[12], "req 12");
}
