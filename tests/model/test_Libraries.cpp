#include "FileSizeLimit.h"
#include "Libraries.h"
#include "ModelTestSupport.h"
#include "Storages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = LibraryProblem::Kind;

struct Expected {
  Kind kind;
  LibraryKind library;
};

std::string describe(const std::vector<LibraryProblem>& problems) {
  std::string text;
  for (const LibraryProblem& p : problems)
    text += std::to_string(static_cast<int>(p.kind)) + "/" +
            std::to_string(static_cast<int>(p.library)) + " " + p.path + "; ";
  return text;
}

void expectProblems(const std::vector<LibraryProblem>& problems,
                    const std::vector<Expected>& expected) {
  ASSERT_EQ(problems.size(), expected.size()) << describe(problems);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(problems[i].kind, expected[i].kind) << i << ": " << describe(problems);
    EXPECT_EQ(problems[i].library, expected[i].library) << i << ": " << describe(problems);
  }
}

class LibrariesTest : public ::testing::Test {
protected:
  std::string folderPath() const { return folder.path().string() + "/"; }
  std::string path(const char* name) const { return folder.file(name); }

  TempFolder folder;
};

TEST_F(LibrariesTest, AnEmptyFolderLoadsThreeEmptyLibrariesAndSavesThem) {
  Libraries libraries;
  expectProblems(libraries.load(folderPath()), {});
  ASSERT_TRUE(libraries.materials() && libraries.norms() && libraries.receipts());
  libraries.materials()->create("m");
  expectProblems(libraries.saveAndClose(), {});
  EXPECT_FALSE(libraries.exists());
  EXPECT_NE(readBytes(path(MaterialStorage::FileName)).find("material\n"), std::string::npos);
}

// Of two copies on one folder, the one that finds a library locked takes none.
TEST_F(LibrariesTest, ALibraryHeldElsewhereLeavesAllThreeUnloaded) {
  writeBytes(path(NormStorage::FileName), "");
  const int other = ::open(path(NormStorage::FileName).c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  Libraries libraries;
  const auto problems = libraries.load(folderPath());
  ::close(other);
  expectProblems(problems, {{Kind::InUse, LibraryKind::Norms},
                            {Kind::OthersLeft, LibraryKind::Norms},
                            {Kind::ReceiptsLeft, LibraryKind::Receipts}});
  EXPECT_EQ(problems.front().path, path(NormStorage::FileName));
  EXPECT_TRUE(problems.front().systemText.empty());
  EXPECT_FALSE(libraries.materials() || libraries.norms() || libraries.receipts());
}

// Receipts read against missing materials would lose their entries, so they
// stay unread; the other library loads.
TEST_F(LibrariesTest, ReceiptsAreNotReadWithoutTheirMaterials) {
  ASSERT_EQ(::mkfifo(path(MaterialStorage::FileName).c_str(), 0600), 0);
  writeBytes(path(ReceiptStorage::FileName), "receipt\n");
  Libraries libraries;
  expectProblems(libraries.load(folderPath()), {{Kind::NotAFile, LibraryKind::Materials},
                                                {Kind::ReceiptsLeft, LibraryKind::Receipts}});
  EXPECT_TRUE(libraries.norms());
  EXPECT_FALSE(libraries.materials() || libraries.receipts());
  EXPECT_FALSE(libraries.receiptsLoaded());
  expectProblems(libraries.saveAndClose(), {});
  EXPECT_EQ(readBytes(path(ReceiptStorage::FileName)), "receipt\n");
}

TEST_F(LibrariesTest, AnUnreadableLibraryIsNamedWithTheSystemsWords) {
  // A folder by the library's name: the system refuses to open it for writing.
  ASSERT_EQ(::mkdir(path(NormStorage::FileName).c_str(), 0700), 0);
  Libraries libraries;
  const auto problems = libraries.load(folderPath());
  expectProblems(problems, {{Kind::Unreadable, LibraryKind::Norms},
                            {Kind::ReceiptsLeft, LibraryKind::Receipts}});
  EXPECT_NE(problems.front().systemText.find("because"), std::string::npos)
      << problems.front().systemText;
}

// A library that cannot be written keeps every file as it was and is the one named.
TEST_F(LibrariesTest, ASaveThatCannotBeWrittenReplacesNothing) {
  Libraries libraries;
  expectProblems(libraries.load(folderPath()), {});
  libraries.materials()->create("m");
  libraries.norms()->create(std::string(20000, 'n'));
  std::vector<LibraryProblem> problems;
  {
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.set());
    problems = libraries.save();
  }
  expectProblems(problems, {{Kind::NotSaved, LibraryKind::Norms}});
  EXPECT_FALSE(problems.front().systemText.empty());
  EXPECT_EQ(readBytes(path(MaterialStorage::FileName)), "");
  EXPECT_EQ(readBytes(path(NormStorage::FileName)), "");
  expectProblems(libraries.save(), {});
  EXPECT_NE(readBytes(path(NormStorage::FileName)).find(std::string(20000, 'n')),
            std::string::npos);
}

} // namespace
