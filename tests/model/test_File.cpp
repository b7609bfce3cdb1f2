#include "File.h"
#include "ModelTestSupport.h"
#include "win32_error.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr unsigned ReadWriteExisting = File::Read | File::Write | File::OpenExisting;
constexpr unsigned ReadWriteAlways = File::Read | File::Write | File::OpenAlways;

std::string readAllLines(File& file, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string line;
    file.readLine(line);
    out += "[" + line + "]";
  }
  return out;
}

// A file of the given bytes in a fresh folder, opened as the storages open theirs.
struct FileTest : ::testing::Test {
  File& openWith(const std::string& bytes) {
    path = folder.file("data");
    writeBytes(path, bytes);
    file.open(path, ReadWriteExisting);
    return file;
  }
  TempFolder folder;
  std::string path;
  File file;
};

} // namespace

TEST(File, OpeningAMissingFileNamesThePathAndTheSystemReason) {
  TempFolder folder;
  File file;
  const std::string path = folder.file("missing.storage");
  try {
    file.open(path, ReadWriteExisting);
    FAIL() << "open succeeded";
  } catch (const win32::win32_error& error) {
    EXPECT_EQ(error.code(), ENOENT);
    const std::string expected =
        "can't open file: " + path + ", because: No such file or directory\n";
    EXPECT_EQ(error.what(), expected);
    EXPECT_EQ(std::string(error.what()), expected) << "what() must stay the same when asked twice";
    const win32::win32_error copy = error;
    EXPECT_STREQ(copy.what(), expected.c_str());
  }
  EXPECT_FALSE(file.isOpen());
}

TEST(File, UnknownErrorCodeFallsBackToAFixedText) {
  const win32::win32_error error("can't read file", 987654);
  EXPECT_STREQ(error.what(), "can't read file, because: Unknown error\n");
}

TEST(File, SecondOpenerIsRefusedWhileTheFirstHoldsTheFile) {
  TempFolder folder;
  const std::string path = folder.file("held.storage");
  File first;
  first.open(path, ReadWriteAlways);
  File second;
  try {
    second.open(path, ReadWriteExisting);
    FAIL() << "second open succeeded";
  } catch (const win32::win32_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("can't open file: " + path + ", because: ", 0), 0u)
        << error.what();
  }
  first.close();
  EXPECT_NO_THROW(second.open(path, ReadWriteExisting));
}

TEST_F(FileTest, ReadLineKeepsCarriageReturnsAndEndsQuietly) {
  openWith("norm\r\n\nlast without feed");
  EXPECT_EQ(readAllLines(file, 5), "[norm\r][][last without feed][][]");
}

TEST_F(FileTest, AtEndLooksAheadWithoutMovingThePosition) {
  std::string line;
  EXPECT_FALSE(openWith("a\n\n").atEnd());
  file.readLine(line);
  EXPECT_FALSE(file.atEnd());
  file.readLine(line);
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(file.seek(0, File::Current), 3);
}

TEST_F(FileTest, LinesLongerThanTheBufferArriveWhole) {
  const std::string longLine(200000, 'x');
  openWith(longLine + "\nnext\n");
  std::string line;
  file.readLine(line);
  EXPECT_EQ(line.size(), longLine.size());
  line.clear();
  file.readLine(line);
  EXPECT_EQ(line, "next");
}

TEST_F(FileTest, CloseCutsAtTheLogicalPositionDespiteReadAhead) {
  std::string line;
  openWith("one\ntwo\nthree\n").readLine(line);
  file.writeText("2\n");
  file.close();
  EXPECT_EQ(readBytes(path), "one\n2\n");
}

// Whatever ends a reading (an error, no memory, an observer's exception), a
// file that was only read keeps every byte.
TEST_F(FileTest, AFileOnlyReadIsNeverCut) {
  std::string line;
  openWith("one\ntwo\nthree\n").readLine(line);
  file.seek(2, File::Begin);
  file.close();
  EXPECT_EQ(readBytes(path), "one\ntwo\nthree\n");
}

TEST_F(FileTest, EndReachedTellsALineThatRanIntoTheEndOfTheFile) {
  openWith("one\ntwo");
  std::string line;
  file.readLine(line);
  EXPECT_FALSE(file.endReached());
  EXPECT_EQ(file.nextLine(), "two");
  EXPECT_TRUE(file.endReached()) << "the last line has no line feed";
  file.clearEndReached();
  EXPECT_EQ(file.nextLine(), "");
  EXPECT_TRUE(file.endReached());
}

// A pipe or a device as a library would hang the first read; such a path is
// refused at once, with its name.
TEST(File, OnlyRegularFilesOpen) {
  TempFolder folder;
  const std::string pipe = folder.file("materials.storage");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero")}) {
    File file;
    try {
      file.open(path, ReadWriteExisting);
      ADD_FAILURE() << path << " opened";
    } catch (const win32::win32_error& error) {
      EXPECT_EQ(error.code(), File::NotRegularFile);
      EXPECT_EQ(std::string(error.what()).rfind("not a regular file: " + path, 0), 0u)
          << error.what();
    }
    EXPECT_FALSE(file.isOpen());
  }
}

// Another copy's save renames a new library over the name between this open
// and its lock: the lock must end up on the file the name has now.
TEST(File, TheLockIsTakenOnTheFileThePathNamesNow) {
  TempFolder folder;
  const std::string path = folder.file("materials.storage");
  writeBytes(path, "old\n");
  File::setBeforeLock([&](const std::string& opened) {
    File::setBeforeLock(nullptr);
    writeBytes(opened + ".new", "new\n");
    ASSERT_EQ(::rename((opened + ".new").c_str(), opened.c_str()), 0);
  });
  File file;
  file.open(path, ReadWriteExisting);
  File::setBeforeLock(nullptr);
  EXPECT_EQ(file.nextLine(), "new");
}

TEST_F(FileTest, RewriteFromTheStartEndsWhereTheLastWriteEnded) {
  std::string line;
  openWith("a much longer old content\n").readLine(line);
  file.seek(0, File::Begin);
  file.writeText("new\n");
  EXPECT_EQ(file.size(), 26);
  // Opening again closes (and cuts) the old file first.
  file.open(folder.file("other"), ReadWriteAlways);
  EXPECT_EQ(readBytes(path), "new\n");
}

TEST_F(FileTest, ReadAndSeekReportTheBytesAndPositions) {
  openWith("0123456789");
  char buffer[4];
  EXPECT_EQ(file.read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(file.seek(2, File::Current), 6);
  EXPECT_EQ(file.read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.read(buffer, 4), 0u);
  EXPECT_EQ(file.seek(-3, File::End), 7);
  file.seek(0, File::End);
}

TEST(File, OperationsOnAClosedFileRaiseTheirMessages) {
  File file;
  char byte;
  std::string line;
  const auto message = [](auto&& call) {
    try {
      call();
    } catch (const win32::win32_error& error) {
      return std::string(error.what()).substr(0, std::string(error.what()).find(','));
    }
    return std::string("nothing raised");
  };
  EXPECT_EQ(message([&] { file.read(&byte, 1); }), "can't read file");
  EXPECT_EQ(message([&] { file.readLine(line); }), "can't read file");
  EXPECT_EQ(message([&] { file.writeText("x"); }), "can't write to file");
  EXPECT_EQ(message([&] { file.seek(0, File::Begin); }), "can't seek file pointer");
  EXPECT_EQ(message([&] { file.size(); }), "can't get file size");
  EXPECT_NO_THROW(file.close());
}

TEST(File, OpeningAnOpenFileClosesTheOldOneFirst) {
  TempFolder folder;
  const std::string first = folder.file("first");
  writeBytes(first, "abcdef\nghi\n");
  File file;
  file.open(first, File::Read | File::Write | File::OpenExisting);
  std::string line;
  file.readLine(line);
  file.writeText("x\n");
  file.open(folder.file("second"), File::Read | File::Write | File::OpenAlways);
  EXPECT_EQ(readBytes(first), "abcdef\nx\n") << "cut where the writing ended";
  // The first file's lock went with it.
  File again;
  EXPECT_NO_THROW(again.open(first, File::Read | File::Write | File::OpenExisting));
}

TEST(File, CopiesOfAnErrorKeepItsCodeAndText) {
  errno = ENOENT;
  const win32::win32_error error("can't read file");
  const std::string text = error.what();
  const win32::win32_error copy = error;
  EXPECT_EQ(copy.code(), ENOENT);
  EXPECT_EQ(std::string(copy.what()), text);
  EXPECT_EQ(text, std::string("can't read file, because: ") + std::strerror(ENOENT) + "\n");
}
