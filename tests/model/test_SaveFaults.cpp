// Faults while a library is saved or held: a full disk, a file size limit, the
// process killed in the middle, a read-only program folder, a second copy of
// the program. Whatever happens, the file on disk is the old library or the
// complete new one, and the failure reaches the caller as one win32_error.
#include "FileSizeLimit.h"
#include "ModelTestSupport.h"
#include "NumberText.h"
#include "Storages.h"
#include "TestMount.h"
#include "win32_error.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string materialId(int i) {
  char id[40];
  std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
  return id;
}

// A materials library of `count` records named `name`, as the storage writes it.
std::string library(int count, const std::string& name) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "material\n" + materialId(i) + "\n" + name + "\n";
    for (int s = 0; s < SieveCount; ++s)
      text += fixed4(10.0 * s) + "\n";
    text += "650.0000\nregular\n2.6500\n1450.0000\n0.0000\n";
  }
  return text;
}

void renameAll(Storage& storage, const std::string& name) {
  for (const auto& [id, ref] : storage.entries())
    storage.rename(id, name);
}

std::string reason(int code) { return std::string(", because: ") + std::strerror(code) + "\n"; }

// The action must raise a win32_error, and only that, with exactly this text.
void expectOneError(const std::function<void()>& action, const std::string& text) {
  try {
    action();
    ADD_FAILURE() << "nothing was raised; expected: " << text;
  } catch (const win32::win32_error& error) {
    EXPECT_EQ(error.what(), text);
  } catch (const std::exception& other) {
    ADD_FAILURE() << "raised another kind of error: " << other.what();
  }
}

std::vector<std::string> leftovers(const fs::path& folder, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != keep)
      names.push_back(entry.path().filename().string());
  return names;
}

struct SaveFaults : ::testing::Test {
  TempFolder folder;
  std::string path = folder.file(MaterialStorage::FileName);
};

} // namespace

TEST_F(SaveFaults, DiskFullingUpKeepsTheOldLibrary) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "mounting a small file system needs root";
  const std::string disk = folder.file("disk");
  fs::create_directory(disk);
  Mount tmpfs("tmpfs", disk, "tmpfs", 0, "size=64k");
  if (!tmpfs.ok())
    GTEST_SKIP() << "cannot mount a 64 KiB tmpfs: " << tmpfs.failure();
  const std::string file = disk + "/" + MaterialStorage::FileName;
  // 18 KiB on disk; the long names need 58 KiB beside it, which the 64 KiB do not hold.
  const std::string old = library(100, "a");
  writeBytes(file, old);
  MaterialStorage materials;
  materials.load(file);
  renameAll(materials, std::string(400, 'n'));
  expectOneError([&] { materials.save(); }, "can't write to file" + reason(ENOSPC));
  EXPECT_EQ(readBytes(file), old);
  EXPECT_EQ(leftovers(disk, MaterialStorage::FileName), std::vector<std::string>{})
      << "the half-written replacement is removed";

  // With room again the same storage saves, and the file is the whole new library.
  renameAll(materials, std::string(50, 'n'));
  materials.save();
  EXPECT_EQ(readBytes(file), library(100, std::string(50, 'n')));
}

TEST_F(SaveFaults, FileSizeLimitKeepsTheOldLibrary) {
  const std::string old = library(100, "a");
  writeBytes(path, old);
  MaterialStorage materials;
  materials.load(path);
  renameAll(materials, std::string(400, 'n'));

  {
    const FileSizeLimit limit(30000);
    ASSERT_TRUE(limit.set());
    expectOneError([&] { materials.save(); }, "can't write to file" + reason(EFBIG));
  }

  EXPECT_EQ(readBytes(path), old);
  EXPECT_EQ(leftovers(folder.path(), MaterialStorage::FileName), std::vector<std::string>{});
  materials.save();
  EXPECT_EQ(readBytes(path), library(100, std::string(400, 'n')));
}

// A damaged library is copied aside before anything can be lost; when the copy
// cannot be written, the load fails and the file must stay whole, its unread
// tail included, although the storage closes it at the point reading stopped.
TEST_F(SaveFaults, DamagedLibraryWhoseCopyCannotBeWrittenIsKeptWhole) {
  const std::string damaged = library(40, "a") + "garbage\n" + library(40, "b");
  std::string disk = folder.path().string();
  std::unique_ptr<Mount> tmpfs;
  if (::geteuid() == 0) {
    disk = folder.file("disk");
    fs::create_directory(disk);
    tmpfs = std::make_unique<Mount>("tmpfs", disk, "tmpfs", 0, "size=64k");
    if (!tmpfs->ok())
      GTEST_SKIP() << "cannot mount a 64 KiB tmpfs: " << tmpfs->failure();
  }
  const std::string file = disk + "/" + MaterialStorage::FileName;
  writeBytes(file, damaged);
  if (tmpfs) {
    // Fill the disk to the last byte.
    File filler;
    filler.open(disk + "/filler", File::Write | File::CreateAlways);
    const std::string block(4096, 'x');
    try {
      for (;;) {
        filler.write(block.data(), block.size());
        filler.flush();
      }
    } catch (const win32::win32_error&) {
    }
  } else {
    fs::permissions(disk, fs::perms::owner_read | fs::perms::owner_exec);
  }
  {
    MaterialStorage materials;
    try {
      materials.load(file);
      ADD_FAILURE() << "the load succeeded without its copy";
    } catch (const win32::win32_error& error) {
      const std::string text = error.what();
      if (tmpfs)
        EXPECT_EQ(text, "can't write to file" + reason(ENOSPC));
      else
        EXPECT_EQ(text.rfind("can't open file: " + file + ".bak-", 0), 0u) << text;
    }
    EXPECT_FALSE(materials.isLoaded());
    materials.save();
  }
  fs::permissions(disk, fs::perms::owner_all);
  const std::string after = readBytes(file);
  EXPECT_EQ(after.size(), damaged.size());
  EXPECT_TRUE(after == damaged) << "the library changed on disk";
}

TEST_F(SaveFaults, KilledInTheMiddleOfASaveLeavesTheOldOrTheNewLibrary) {
  const int count = 4000;
  const std::string old = library(count, "a");
  const std::string renamed = std::string(200, 'n');
  const std::string whole = library(count, renamed);

  // How long a save takes here, so the kills spread over all of it.
  writeBytes(path, old);
  double saveSeconds = 0;
  {
    MaterialStorage materials;
    materials.load(path);
    renameAll(materials, renamed);
    const auto start = std::chrono::steady_clock::now();
    materials.save();
    saveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  ASSERT_EQ(readBytes(path), whole);

  std::mt19937 random(20261221);
  std::uniform_real_distribution<double> delay(0, 1.3 * saveSeconds);
  int oldSeen = 0, newSeen = 0, killed = 0;
  for (int run = 0; run < 24; ++run) {
    writeBytes(path, old);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      {
        MaterialStorage materials;
        materials.load(path);
        renameAll(materials, renamed);
        const char go = 1;
        if (::write(ready[1], &go, 1) != 1)
          ::_exit(2);
        materials.save();
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delay(random) * 1e6));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    killed += WIFSIGNALED(status) ? 1 : 0;

    const std::string after = readBytes(path);
    if (after == old)
      ++oldSeen;
    else if (after == whole)
      ++newSeen;
    else {
      FAIL() << "run " << run << ": the library is neither old nor new, " << after.size()
             << " bytes";
    }
    if (!WIFSIGNALED(status)) {
      EXPECT_EQ(after, whole) << "a save that finished leaves the new library";
    }
    // A killed save cannot remove its replacement; it is litter, never the library.
    for (const std::string& name : leftovers(folder.path(), MaterialStorage::FileName))
      fs::remove(folder.path() / name);
  }
  std::printf("kills: %d of 24 runs; old library %d times, new %d times (save takes %.1f ms)\n",
              killed, oldSeen, newSeen, saveSeconds * 1e3);
  EXPECT_GT(killed, 0) << "no run was killed before its save ended";
}

// A program folder that takes no new file, with a library file that takes
// bytes: the library is rewritten in place instead of losing every edit.
TEST_F(SaveFaults, ReadOnlyProgramFolderSavesTheLibraryInPlace) {
  writeBytes(path, library(3, "a"));
  MaterialStorage materials;
  materials.load(path);
  materials.create("new");

  // Root writes through permissions, so it needs a read-only mount (the open
  // library stays writable through the mount it was opened on); others a read-only folder.
  std::unique_ptr<Mount> mount;
  if (::geteuid() == 0) {
    mount = Mount::readOnly(folder.path().string());
    if (!mount)
      GTEST_SKIP() << "cannot mount the folder read-only";
  } else {
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto mode = fs::status(path).permissions();
  materials.save();
  EXPECT_EQ(materials.saveMethod(), SaveMethod::InPlace);
  mount.reset();
  fs::permissions(folder.path(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(path).permissions(), mode);
  EXPECT_EQ(readBytes(path).substr(0, library(3, "a").size()), library(3, "a"));
  EXPECT_NE(readBytes(path).find("\nnew\n"), std::string::npos);
  EXPECT_EQ(leftovers(folder.path(), MaterialStorage::FileName), std::vector<std::string>{});
}

// The save changes the library, not what the user made of its file: a link
// stays a link to the same file, other names of the file see the new library,
// and the permissions stay, on the new file and on the copy of a damaged one.
TEST_F(SaveFaults, SavingKeepsLinksAndPermissions) {
  const std::string elsewhere = folder.file("elsewhere");
  fs::create_directory(elsewhere);
  const std::string target = elsewhere + "/materials.real";
  const std::string secondName = folder.file("second-name");
  writeBytes(target, library(2, "a") + "garbage\n");
  ::chmod(target.c_str(), 0600);
  fs::create_symlink(target, path);
  fs::create_hard_link(target, secondName);
  {
    MaterialStorage materials;
    materials.load(path);
    ASSERT_TRUE(materials.dataLoss());
    EXPECT_EQ(fs::status(materials.dataLoss()->backupPath).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(materials.saveMethod(), SaveMethod::InPlace) << "the file has two names";
    renameAll(materials, "b");
    materials.save();
  }
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(readBytes(target), library(2, "b"));
  EXPECT_EQ(readBytes(secondName), library(2, "b"));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // With one name the new file is renamed over the target, with the target's mode.
  fs::remove(secondName);
  ::chmod(target.c_str(), 0640);
  {
    MaterialStorage materials;
    materials.load(path);
    EXPECT_EQ(materials.saveMethod(), SaveMethod::Replace);
    renameAll(materials, "c");
    materials.save();
  }
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(readBytes(target), library(2, "c"));
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(leftovers(elsewhere, "materials.real"), std::vector<std::string>{});
}

// Prepared saves of several libraries: one failing leaves every file as it was.
TEST_F(SaveFaults, APreparedSaveIsAbandonedWithoutATrace) {
  writeBytes(path, library(3, "a"));
  MaterialStorage materials;
  materials.load(path);
  renameAll(materials, "b");
  materials.prepareSave();
  EXPECT_EQ(readBytes(path), library(3, "a")) << "nothing replaced before the commit";
  materials.abandonSave();
  EXPECT_EQ(leftovers(folder.path(), MaterialStorage::FileName), std::vector<std::string>{});
  materials.commitSave();
  EXPECT_EQ(readBytes(path), library(3, "a")) << "an abandoned save commits nothing";
  materials.prepareSave();
  materials.commitSave();
  EXPECT_EQ(readBytes(path), library(3, "b"));
}

TEST_F(SaveFaults, LibraryOnAReadOnlyMediumIsNeitherLoadedNorSaved) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "a read-only mount needs root";
  const std::string old = library(3, "a");
  writeBytes(path, old);
  const auto mount = Mount::readOnly(folder.path().string());
  if (!mount)
    GTEST_SKIP() << "cannot mount the folder read-only";
  {
    MaterialStorage materials;
    expectOneError([&] { materials.load(path); }, "can't read file" + reason(EROFS));
    EXPECT_FALSE(materials.isLoaded());
    materials.save();
  }
  {
    NormStorage norms;
    const std::string missing = folder.file(NormStorage::FileName);
    expectOneError([&] { norms.load(missing); }, "can't open file: " + missing + reason(EROFS));
    EXPECT_FALSE(norms.isLoaded());
    norms.save();
  }
  EXPECT_EQ(readBytes(path), old);
  EXPECT_EQ(leftovers(folder.path(), MaterialStorage::FileName), std::vector<std::string>{});
}

// The first copy is a child process holding the trio; this process is the second copy.
TEST_F(SaveFaults, SecondCopyOfTheProgramIsRefusedAndChangesNothing) {
  const std::string materialsText = library(3, "a");
  const std::string normsPath = folder.file(NormStorage::FileName);
  const std::string receiptsPath = folder.file(ReceiptStorage::FileName);
  const std::string receiptsText =
      "receipt\nr1\nx\n\n3.5000\n2000.0000\n0.8000\nbegin_materials\n" + materialId(1) +
      "\n10.0000 0.0000 100.0000\nend_materials\n" + "0.0000\n0.0000\n0.0000\n0.0000\n0.0000\n";
  writeBytes(path, materialsText);
  writeBytes(receiptsPath, receiptsText);

  int held[2], done[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    {
      MaterialStorage materials;
      NormStorage norms;
      ReceiptStorage receipts{{&materials, &norms}};
      materials.load(path);
      norms.load(normsPath);
      receipts.load(receiptsPath);
      const char signal = 1;
      char answer = 0;
      if (::write(held[1], &signal, 1) != 1 || ::read(done[0], &answer, 1) != 1)
        ::_exit(2);
    }
    ::_exit(0);
  }
  char signal = 0;
  ASSERT_EQ(::read(held[0], &signal, 1), 1);
  const std::string normsText = readBytes(normsPath); // the first copy made it, empty

  {
    MaterialStorage materials;
    NormStorage norms;
    ReceiptStorage receipts{{&materials, &norms}};
    const std::string inUse = "can't read file" + reason(EWOULDBLOCK);
    expectOneError([&] { materials.load(path); }, inUse);
    expectOneError([&] { norms.load(normsPath); }, inUse);
    expectOneError([&] { receipts.load(receiptsPath); }, inUse);
    EXPECT_FALSE(materials.isLoaded() || norms.isLoaded() || receipts.isLoaded());
    // The second copy's exit: it saves nothing it could not read.
    receipts.save();
    materials.save();
    norms.save();
  }
  EXPECT_EQ(readBytes(path), materialsText);
  EXPECT_EQ(readBytes(normsPath), normsText);
  EXPECT_EQ(readBytes(receiptsPath), receiptsText);

  const char answer = 1;
  ASSERT_EQ(::write(done[1], &answer, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const int fd : {held[0], held[1], done[0], done[1]})
    ::close(fd);
}
