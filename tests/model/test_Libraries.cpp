#include "FileSizeLimit.h"
#include "Libraries.h"
#include "ModelTestSupport.h"
#include "Storages.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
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

// The load in its two halves, as a window loading on a worker makes it: open
// takes all three locks and reads nothing, read reads them, and the loaded
// libraries move whole into the run's, receipts still using their materials;
// an open refused by a copy elsewhere leaves read nothing to do.
TEST_F(LibrariesTest, OpenLocksReadReadsAndTheLibrariesMoveWhole) {
  {
    Libraries writer;
    writer.load(folderPath());
    const std::string sand = writer.materials()->create("sand");
    const std::string mix = writer.receipts()->create("mix");
    writer.receipts()->lookupTyped(mix)->addMaterial(sand);
    writer.saveAndClose();
  }
  Libraries loading;
  EXPECT_TRUE(loading.open(folderPath()).empty());
  EXPECT_FALSE(loading.materials());
  Libraries second;
  EXPECT_EQ(second.load(folderPath()).front().kind, Kind::InUse);
  EXPECT_TRUE(second.read().empty());
  EXPECT_TRUE(loading.read().empty());
  ASSERT_TRUE(loading.receipts());

  Libraries run;
  run = std::move(loading);
  EXPECT_FALSE(loading.exists());
  ASSERT_TRUE(run.receipts());
  const ReceiptRef mix = run.receipts()->lookupTyped(run.receipts()->entries().begin()->first);
  ASSERT_EQ(mix->entryCount(), 1);
  EXPECT_EQ(mix->materialAt(0).get(),
            run.materials()->lookupTyped(run.materials()->entries().begin()->first).get());
}

// A folder by a library's name is no library, whether loaded or checked.
TEST_F(LibrariesTest, AFolderByALibrarysNameIsNoFile) {
  ASSERT_EQ(::mkdir(path(MaterialStorage::FileName).c_str(), 0700), 0);
  for (const LoadMode mode : {LoadMode::Edit, LoadMode::Check}) {
    Libraries libraries;
    expectProblems(
        libraries.load(folderPath(), {}, mode),
        {{Kind::NotAFile, LibraryKind::Materials}, {Kind::ReceiptsLeft, LibraryKind::Receipts}});
  }
}

// Checks only read: they share the libraries with each other, never with a
// load that may write, either way round.
TEST_F(LibrariesTest, ChecksShareTheLocksAndExcludeALoad) {
  for (const char* name :
       {MaterialStorage::FileName, NormStorage::FileName, ReceiptStorage::FileName})
    writeBytes(path(name), "");
  {
    Libraries first, second, load;
    EXPECT_TRUE(first.load(folderPath(), {}, LoadMode::Check).empty());
    EXPECT_TRUE(second.load(folderPath(), {}, LoadMode::Check).empty());
    const auto problems = load.load(folderPath());
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front().kind, Kind::InUse);
  }
  Libraries load, check;
  EXPECT_TRUE(load.load(folderPath()).empty());
  const auto problems = check.load(folderPath(), {}, LoadMode::Check);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.front().kind, Kind::InUse);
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
  // A link to itself by the library's name: the system refuses to open it.
  ASSERT_EQ(::symlink(NormStorage::FileName, path(NormStorage::FileName).c_str()), 0);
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

// Every name in a folder with its bytes, or its kind when it holds none.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names[entry.path().filename().string()] =
        entry.is_regular_file() ? readBytes(entry.path().string()) : "<not a file>";
  return names;
}

// Two materials, a norm and a receipt using all of them, saved the program's way.
void writeTrio(const std::string& folder) {
  Libraries libraries;
  libraries.load(folder);
  const std::string gravel = libraries.materials()->create("gravel");
  const std::string sand = libraries.materials()->create("sand");
  const std::string norm = libraries.norms()->create("norm");
  Receipt& receipt = *libraries.receipts()->lookupTyped(libraries.receipts()->create("mix"));
  receipt.setNorm(norm);
  receipt.addMaterial(gravel);
  receipt.addMaterial(sand);
  libraries.saveAndClose();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

struct CheckCase {
  const char* name;
  std::function<void(const std::filesystem::path& folder)> damage;
  std::string subfolder;  // loaded instead of the folder itself, when set
  std::size_t losses = 0; // libraries a load has to drop something of
};

class LibrariesCheck : public ::testing::TestWithParam<CheckCase> {};

std::string nameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A check reports what a load of the same folder reports, and leaves every
// byte and every name of the folder as it was, also when asked to save.
TEST_P(LibrariesCheck, ReportsWhatALoadWouldAndWritesNothing) {
  TempFolder checked, loaded;
  for (const TempFolder* folder : {&checked, &loaded}) {
    writeTrio(folder->path().string() + "/");
    GetParam().damage(folder->path());
  }
  const auto folderOf = [](const TempFolder& folder) {
    return folder.path().string() + "/" + GetParam().subfolder;
  };
  const auto before = snapshot(checked.path());

  Libraries check;
  const auto checkProblems = check.load(folderOf(checked), {}, LoadMode::Check);
  const auto checkLosses = check.dataLosses();
  check.save();
  check.close();
  EXPECT_EQ(snapshot(checked.path()), before);

  Libraries load;
  const auto loadProblems = load.load(folderOf(loaded));
  const auto loadLosses = load.dataLosses();
  ASSERT_EQ(checkProblems.size(), loadProblems.size()) << describe(checkProblems);
  for (std::size_t i = 0; i < loadProblems.size(); ++i) {
    EXPECT_EQ(checkProblems[i].kind, loadProblems[i].kind) << describe(checkProblems);
    EXPECT_EQ(checkProblems[i].library, loadProblems[i].library) << describe(checkProblems);
  }
  ASSERT_EQ(loadLosses.size(), GetParam().losses) << "the damage is not what the case says";
  ASSERT_EQ(checkLosses.size(), loadLosses.size());
  for (std::size_t i = 0; i < loadLosses.size(); ++i) {
    const DataLoss& c = checkLosses[i];
    const DataLoss& l = loadLosses[i];
    EXPECT_EQ(nameOf(c.path), nameOf(l.path));
    EXPECT_EQ(std::tie(c.droppedReferences, c.unreadTail, c.duplicateId, c.damagedRecords,
                       c.droppedRecords),
              std::tie(l.droppedReferences, l.unreadTail, l.duplicateId, l.damagedRecords,
                       l.droppedRecords));
    EXPECT_EQ(c.backupPath.rfind(c.path + ".bak-", 0), 0u) << c.backupPath;
    EXPECT_FALSE(std::filesystem::exists(c.backupPath)) << c.backupPath;
  }
}

std::string file(const std::filesystem::path& folder, const char* name) {
  return (folder / name).string();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LibrariesCheck,
    ::testing::Values(CheckCase{"Whole", [](const auto&) {}, {}},
                      CheckCase{"CutMaterials",
                                [](const auto& folder) {
                                  const std::string path = file(folder, MaterialStorage::FileName);
                                  std::string bytes = readBytes(path);
                                  writeBytes(path, bytes.substr(0, bytes.size() - 3));
                                },
                                {},
                                1},
                      CheckCase{"DuplicateMaterials",
                                [](const auto& folder) {
                                  const std::string path = file(folder, MaterialStorage::FileName);
                                  writeBytes(path, readBytes(path) + readBytes(path));
                                },
                                {},
                                1},
                      CheckCase{"ReceiptNamesAMissingMaterial",
                                [](const auto& folder) {
                                  // The receipt's first entry now names no material of the library.
                                  Libraries libraries;
                                  libraries.load(folder.string() + "/", {}, LoadMode::Check);
                                  const std::string id =
                                      libraries.materials()->entries().begin()->first;
                                  libraries.close();
                                  const std::string path = file(folder, ReceiptStorage::FileName);
                                  std::string bytes = readBytes(path);
                                  replaceAll(bytes, id, std::string(id.size(), '7'));
                                  writeBytes(path, bytes);
                                },
                                {},
                                1},
                      CheckCase{"MissingNormsAndAnAbandonedSave",
                                [](const auto& folder) {
                                  std::filesystem::remove(file(folder, NormStorage::FileName));
                                  writeBytes(file(folder, "receipts.storage.saving-abc123"),
                                             "half");
                                },
                                {},
                                1},
                      CheckCase{"MaterialsAFolder",
                                [](const auto& folder) {
                                  std::filesystem::remove(file(folder, MaterialStorage::FileName));
                                  std::filesystem::create_directory(
                                      file(folder, MaterialStorage::FileName));
                                },
                                {}},
                      CheckCase{"NoSuchFolder", [](const auto&) {}, "missing/"}),
    [](const auto& param) { return std::string(param.param.name); });

// The program's lock is honoured: a folder in use is reported, never read.
TEST_F(LibrariesTest, ACheckOfAFolderInUseSaysSo) {
  Libraries program;
  expectProblems(program.load(folderPath()), {});
  Libraries check;
  expectProblems(check.load(folderPath(), {}, LoadMode::Check),
                 {{Kind::InUse, LibraryKind::Materials},
                  {Kind::OthersLeft, LibraryKind::Materials},
                  {Kind::ReceiptsLeft, LibraryKind::Receipts}});
}


// Which of the three files a save put new bytes in, by the file's identity:
// a library saved is a new file renamed over the old one.
struct FileStamp {
  ino_t inode = 0;
  std::int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return {status.st_ino, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

enum LibraryBit : unsigned { M = 1, N = 2, R = 4 };

struct ExitCase {
  const char* name;
  std::function<void(Libraries&)> change; // between the load and the measured save
  unsigned written;                      // libraries that must get new bytes
  unsigned kept;                         // libraries whose files must stay as they are
  std::function<void(const std::string& folder)> damage = {};
};

class ExitSave : public ::testing::TestWithParam<ExitCase> {};

Material& firstMaterial(Libraries& libraries) {
  return *MaterialRef(libraries.materials()->entries().begin()->second);
}

// An exit rewrites the libraries that changed or loaded damaged, and leaves
// the others' files alone: not even a write is tried (a file size limit of one
// byte would fail it).
TEST_P(ExitSave, WritesTheLibrariesThatChangedAndOnlyThose) {
  TempFolder place;
  const std::string folder = place.path().string() + "/";
  writeTrio(folder);
  if (GetParam().damage)
    GetParam().damage(folder);
  const char* names[] = {MaterialStorage::FileName, NormStorage::FileName,
                         ReceiptStorage::FileName};
  Libraries libraries;
  expectProblems(libraries.load(folder), {});
  GetParam().change(libraries);
  FileStamp before[3];
  for (int i = 0; i < 3; ++i)
    before[i] = stampOf(folder + names[i]);
  const auto namesBefore = snapshot(place.path());
  if (GetParam().written == 0) {
    const FileSizeLimit limit(1);
    ASSERT_TRUE(limit.set());
    expectProblems(libraries.save(), {});
    EXPECT_EQ(snapshot(place.path()), namesBefore);
  } else {
    expectProblems(libraries.save(), {});
  }
  for (int i = 0; i < 3; ++i) {
    const bool same = stampOf(folder + names[i]) == before[i];
    if (GetParam().written & (1u << i)) {
      EXPECT_FALSE(same) << names[i] << " was not written";
    }
    if (GetParam().kept & (1u << i)) {
      EXPECT_TRUE(same) << names[i] << " was written";
    }
  }
  // Whatever was written reads back whole and is not written again.
  libraries.close();
  expectProblems(libraries.load(folder), {});
  EXPECT_TRUE(libraries.dataLosses().empty());
  for (Storage* storage : {static_cast<Storage*>(libraries.materials()),
                           static_cast<Storage*>(libraries.norms()),
                           static_cast<Storage*>(libraries.receipts())})
    EXPECT_FALSE(storage->needsSave()) << storage->path();
}

Receipt& firstReceipt(Libraries& libraries) {
  return *ReceiptRef(libraries.receipts()->entries().begin()->second);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ExitSave,
    ::testing::Values(
        ExitCase{"Nothing", [](Libraries&) {}, 0, M | N | R},
        ExitCase{"OnlyLookedAt",
                 [](Libraries& l) {
                   firstReceipt(l).mixPassing();
                   firstMaterial(l).setPrice(firstMaterial(l).pricePerTonne());
                 },
                 0, M | N | R},
        ExitCase{"MaterialPrice", [](Libraries& l) { firstMaterial(l).setPrice(123); }, M, N},
        ExitCase{"NormRequirement",
                 [](Libraries& l) {
                   Norm& norm = *NormRef(l.norms()->entries().begin()->second);
                   norm.setRequirement(0, "<= 5");
                 },
                 N, M | R},
        ExitCase{"ReceiptShare", [](Libraries& l) { firstReceipt(l).setShare(0, 40); }, R, M | N},
        ExitCase{"Renamed",
                 [](Libraries& l) {
                   l.norms()->rename(l.norms()->entries().begin()->first, "other");
                 },
                 N, M},
        ExitCase{"Created", [](Libraries& l) { l.norms()->create("new"); }, N, M | R},
        ExitCase{"Removed",
                 [](Libraries& l) {
                   l.receipts()->remove(l.receipts()->entries().begin()->first);
                 },
                 R, M | N},
        ExitCase{"RemovedAndRestored",
                 [](Libraries& l) {
                   const std::string id = l.norms()->create("spare");
                   l.save();
                   l.norms()->remove(id);
                   l.norms()->restore(id, "spare");
                 },
                 N, M | R},
        ExitCase{"SavedThenLeftAlone",
                 [](Libraries& l) {
                   firstMaterial(l).setPrice(123);
                   l.save();
                 },
                 0, M | N | R},
        ExitCase{"EditSavedThenUndone",
                 [](Libraries& l) {
                   const double price = firstMaterial(l).pricePerTonne();
                   firstMaterial(l).setPrice(123);
                   l.save();
                   firstMaterial(l).setPrice(price);
                 },
                 M, N},
        ExitCase{"DamagedOnLoad", [](Libraries&) {}, N, M | R,
                 [](const std::string& folder) {
                   const std::string path = folder + NormStorage::FileName;
                   const std::string bytes = readBytes(path);
                   writeBytes(path, bytes.substr(0, bytes.size() - 3));
                 }}),
    [](const auto& param) { return std::string(param.param.name); });

// A document the library let go of, or that outlives it, no longer reports to it.
TEST_F(LibrariesTest, ADocumentLetGoNoLongerMarksItsLibrary) {
  writeTrio(folderPath());
  Libraries libraries;
  expectProblems(libraries.load(folderPath()), {});
  const std::string id = libraries.norms()->create("gone");
  const NormRef kept = libraries.norms()->lookupTyped(id);
  libraries.norms()->remove(id);
  expectProblems(libraries.save(), {});
  kept->setName("still held");
  EXPECT_FALSE(libraries.norms()->needsSave());
  const NormRef survivor(libraries.norms()->lookupTyped(libraries.norms()->entries().begin()->first));
  libraries.close();
  survivor->setName("after the close");
  EXPECT_EQ(survivor->name(), "after the close");
}

} // namespace
