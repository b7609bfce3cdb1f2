// korvell-tool and the database core against a real PostgreSQL server, which
// run_database_test.sh starts for this run and names in KORVELL_TEST_PGHOST.
#include "BenchLibraries.h"
#include "DatabaseError.h"
#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "ImageLoad.h"
#include "Libraries.h"
#include "LibraryDatabase.h"
#include "ModelTestSupport.h"
#include "PgConnection.h"
#include "Storages.h"
#include "ToolProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const Files[] = {MaterialStorage::FileName, NormStorage::FileName,
                             ReceiptStorage::FileName};

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string connection(const std::string& database, const std::string& user = {}) {
  return "host=" + env("KORVELL_TEST_PGHOST") +
         " user=" + (user.empty() ? env("KORVELL_TEST_PGUSER") : user) + " dbname=" + database;
}

std::string folderOf(const TempFolder& folder) { return folder.path().string() + "/"; }

void generate(const TempFolder& folder, const BenchLibrarySize& size) {
  const std::string dir = folderOf(folder);
  generateLibraries({dir + Files[0], dir + Files[1], dir + Files[2]}, size);
}

// Each test gets a database of its own, made by the superuser.
class DatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(env("KORVELL_TEST_PGHOST").empty()) << "run through run_database_test.sh";
    static int made = 0;
    name_ = "korvell_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    admin().exec(("CREATE DATABASE " + name_).c_str());
  }

  PgConnection& admin() {
    static PgConnection postgres(connection("postgres"));
    return postgres;
  }
  std::string url(const std::string& user = {}) const { return connection(name_, user); }
  // A libpq URL of the same database, for the URL form of the argument, with a
  // password the server (trusting local logins) never asks for.
  std::string postgresUrl() const {
    return "postgresql://" + env("KORVELL_TEST_PGUSER") + ":not-shown@/" + name_ +
           "?host=" + env("KORVELL_TEST_PGHOST");
  }
  void initAndPush(const TempFolder& folder) {
    ASSERT_EQ(runTool({"db", "init", url()}).code, 0);
    const ToolRun pushed = runTool({"db", "push", folderOf(folder), url()});
    ASSERT_EQ(pushed.code, 0) << pushed.err;
  }
  // The generated libraries pushed into the test's database and loaded as the tool loads them.
  void pushAndLoad(const TempFolder& folder, const BenchLibrarySize& size, Libraries& libraries) {
    generate(folder, size);
    initAndPush(folder);
    std::string err;
    ASSERT_EQ(loadDatabase(libraries, url(), err), Success) << err;
  }
  std::int64_t revisionSum(const char* table) {
    PgConnection db(url());
    return db.exec((std::string("SELECT coalesce(sum(revision), 0)::bigint FROM ") + table).c_str())
        .bigint(0, 0);
  }

  std::string name_;
};

TEST_F(DatabaseTest, PushThenPullGivesTheFolderBackByteForByte) {
  TempFolder source;
  generate(source, {400, 30, 300, 8});
  initAndPush(source);

  for (const std::string& argument : {url(), postgresUrl()}) {
    TempFolder target;
    const ToolRun pulled = runTool({"db", "pull", argument, folderOf(target)});
    ASSERT_EQ(pulled.code, 0) << pulled.err;
    for (const char* file : Files)
      EXPECT_EQ(readBytes(target.file(file)), readBytes(source.file(file))) << file;
  }
  // Every read-only command reads the database as it reads the folder.
  const ToolRun fromFolder = runTool({"export", folderOf(source), "--kind", "receipts"});
  const ToolRun fromDatabase = runTool({"export", url(), "--kind", "receipts"});
  EXPECT_EQ(fromDatabase.code, 0) << fromDatabase.err;
  EXPECT_EQ(fromDatabase.out, fromFolder.out);
  for (const std::string& argument : {postgresUrl(), url() + " password=not-shown"}) {
    const ToolRun checked = runTool({"check", argument});
    EXPECT_EQ(checked.code, 0) << checked.err;
    EXPECT_NE(checked.out.find("(таблица receipts): документов 300"), std::string::npos)
        << checked.out;
    EXPECT_EQ((checked.out + checked.err).find("not-shown"), std::string::npos) << checked.out;
  }

  // A second push is refused unless told to replace; a pull into a folder
  // holding documents likewise.
  EXPECT_EQ(runTool({"db", "push", folderOf(source), url()}).code, 4);
  EXPECT_EQ(runTool({"db", "push", folderOf(source), url(), "--replace"}).code, 0);
  const auto before = snapshot(source.path());
  EXPECT_EQ(runTool({"db", "pull", url(), folderOf(source)}).code, 4);
  EXPECT_EQ(snapshot(source.path()), before);
  EXPECT_EQ(runTool({"db", "pull", url(), folderOf(source), "--replace"}).code, 0);
  EXPECT_EQ(snapshot(source.path()), before);
}

// The tool's optimisation written to a database leaves there what the
// program saves into a folder after the same optimisation.
TEST_F(DatabaseTest, OptimizeWriteCommitsWhatTheFolderSaveWrites) {
  TempFolder folder;
  generate(folder, {200, 20, 150, 6});
  initAndPush(folder);
  const ToolRun onDatabase = runTool({"optimize", url(), "--write"});
  ASSERT_EQ(onDatabase.code, 0) << onDatabase.err;
  ASSERT_EQ(runTool({"optimize", folderOf(folder), "--write"}).code, 0);
  EXPECT_GT(revisionSum("receipts"), 150) << "no receipt's revision was raised";
  TempFolder pulled;
  ASSERT_EQ(runTool({"db", "pull", url(), folderOf(pulled)}).code, 0);
  for (const char* file : Files)
    EXPECT_EQ(readBytes(pulled.file(file)), readBytes(folder.file(file))) << file;
}

TEST_F(DatabaseTest, TwoWritersOfOneDocumentMeetTheRevisionRule) {
  TempFolder folder;
  generate(folder, {20, 3, 10, 4});
  initAndPush(folder);
  LibraryDatabase first(url()), second(url());
  const DatabaseImage seen = first.read();
  const LibraryRow& row = seen.receipts.rows.at(0);
  const LibraryRow& other = seen.receipts.rows.at(1);
  second.update({{LibraryKind::Receipts, row.id, "их", row.record, row.revision}});
  try {
    first.update({{LibraryKind::Receipts, other.id, "моё", other.record, other.revision},
                  {LibraryKind::Receipts, row.id, "моё", row.record, row.revision}});
    FAIL() << "a stale revision was written";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.kind, DatabaseError::Kind::Conflict);
    EXPECT_NE(std::string(error.what()).find(env("KORVELL_TEST_PGUSER")), std::string::npos)
        << "the conflict does not say who: " << error.what();
  }
  // Nothing of the refused transaction stayed, not even its first change.
  const DatabaseImage after = first.read();
  EXPECT_EQ(after.receipts.find(other.id)->revision, other.revision);
  EXPECT_EQ(after.receipts.find(row.id)->revision, row.revision + 1);
  // Read again, the first writer's change goes in.
  first.update({{LibraryKind::Receipts, row.id, "моё", row.record, row.revision + 1}});
}

// What a window needs of a write: the revision each row now has, and for a
// conflict who wrote first and when, as data for its question.
TEST_F(DatabaseTest, AWriteAnswersTheNewRevisionsAndAConflictSaysWhoAndWhen) {
  TempFolder folder;
  generate(folder, {20, 3, 10, 4});
  initAndPush(folder);
  LibraryDatabase first(url()), second(url());
  const LibraryRow row = first.read().materials.rows.at(2);
  const std::vector<std::int64_t> revisions =
      first.update({{LibraryKind::Materials, row.id, "первый", row.record, row.revision},
                    {LibraryKind::Materials, "новый", "новый", row.record, 0}});
  EXPECT_EQ(revisions, (std::vector<std::int64_t>{row.revision + 1, 1}));
  try {
    second.update({{LibraryKind::Materials, row.id, "второй", row.record, row.revision}});
    FAIL() << "a stale revision was written";
  } catch (const DatabaseError& error) {
    ASSERT_EQ(error.kind, DatabaseError::Kind::Conflict);
    ASSERT_TRUE(error.conflicting);
    EXPECT_EQ(error.conflicting->changedBy, env("KORVELL_TEST_PGUSER"));
    EXPECT_EQ(error.conflicting->revision, row.revision + 1);
    EXPECT_EQ(error.conflicting->changedAt.size(), 19u) << error.conflicting->changedAt;
  }
}

// A material or norm goes only while no receipt row names it, whatever the
// deleting copy has loaded; a stale revision is a conflict; nothing of a
// refused delete is done.
TEST_F(DatabaseTest, ADeleteChecksTheReceiptsInTheDatabase) {
  TempFolder folder;
  generate(folder, {20, 3, 10, 4});
  initAndPush(folder);
  LibraryDatabase db(url());
  DatabaseImage image = db.read();
  const LibraryRow receipt = image.receipts.rows.at(0);
  const auto named = [&](const LibraryRow& row) {
    for (const LibraryRow& r : image.receipts.rows)
      if (r.record.find("\n" + row.id + "\n") != std::string::npos)
        return true;
    return false;
  };
  const LibraryRow* used = nullptr;
  const LibraryRow* unused = nullptr;
  for (const LibraryRow& m : image.materials.rows)
    (named(m) ? used : unused) = &m;
  ASSERT_TRUE(used && unused) << "the fixture needs a used and an unused material";
  try {
    db.remove(LibraryKind::Materials, used->id, used->revision);
    FAIL() << "a used material was deleted";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.kind, DatabaseError::Kind::InUse) << error.what();
    EXPECT_NE(std::string(error.what()).find("рецепт"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(db.readRow(LibraryKind::Materials, used->id));
  for (const LibraryRow& n : image.norms.rows)
    if (named(n)) {
      EXPECT_THROW(db.remove(LibraryKind::Norms, n.id, n.revision), DatabaseError);
      break;
    }
  EXPECT_THROW(db.remove(LibraryKind::Materials, unused->id, unused->revision + 1), DatabaseError);
  db.remove(LibraryKind::Materials, unused->id, unused->revision);
  EXPECT_FALSE(db.readRow(LibraryKind::Materials, unused->id));
  db.remove(LibraryKind::Receipts, receipt.id, receipt.revision);
  EXPECT_FALSE(db.readRow(LibraryKind::Receipts, receipt.id));
  try {
    db.remove(LibraryKind::Receipts, receipt.id, receipt.revision);
    FAIL() << "a removed receipt was removed again";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.kind, DatabaseError::Kind::Conflict);
    EXPECT_NE(std::string(error.what()).find("удалён"), std::string::npos) << error.what();
  }
}

// A receipt is written only while what it names is there: a material another
// writer deleted meanwhile refuses the whole write; one added in the same
// write counts.
TEST_F(DatabaseTest, AReceiptNamingADeletedMaterialIsNotWritten) {
  TempFolder folder;
  generate(folder, {20, 3, 10, 4});
  initAndPush(folder);
  LibraryDatabase db(url());
  const DatabaseImage image = db.read();
  const LibraryRow receipt = image.receipts.rows.at(0);
  const LibraryRow material = image.materials.rows.at(0);
  const LibraryRow norm = image.norms.rows.at(0);
  PgConnection(url()).exec("DELETE FROM materials WHERE id = $1", {PgParam::text(material.id)});
  try {
    db.update({{LibraryKind::Receipts, receipt.id, "моё", receipt.record, receipt.revision,
                {norm.id, material.id}}});
    FAIL() << "a receipt naming a deleted material was written";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.kind, DatabaseError::Kind::NamedGone) << error.what();
    EXPECT_EQ(error.missing, material.id);
  }
  EXPECT_EQ(db.readRow(LibraryKind::Receipts, receipt.id)->revision, receipt.revision);
  db.update({{LibraryKind::Receipts, receipt.id, "моё", receipt.record, receipt.revision,
              {norm.id, material.id}},
             {LibraryKind::Materials, material.id, "снова", material.record, 0}});
  EXPECT_EQ(db.readRow(LibraryKind::Receipts, receipt.id)->revision, receipt.revision + 1);
}

// A record another copy wrote comes back as the state the setters set, equal
// to the state of the document it was written from.
TEST_F(DatabaseTest, ARecordReadsBackIntoTheStateItWasWrittenFrom) {
  TempFolder folder;
  Libraries libraries;
  ASSERT_NO_FATAL_FAILURE(pushAndLoad(folder, {40, 4, 20, 5}, libraries));
  std::string err;
  const ReceiptSources sources{libraries.materials(), libraries.norms()};
  const std::pair<LibraryKind, Storage*> kinds[] = {{LibraryKind::Materials, libraries.materials()},
                                                    {LibraryKind::Norms, libraries.norms()},
                                                    {LibraryKind::Receipts, libraries.receipts()}};
  for (const auto& [kind, storage] : kinds) {
    const Document& document = *storage->entries().refs().back().get();
    std::string name;
    EXPECT_EQ(stateOfRecord(kind, recordOf(*storage, document), sources, name),
              captureState(document))
        << tableOf(kind);
    EXPECT_EQ(name, document.name());
  }
}

// A copy listening hears another's change of a document, with its id, and
// reads the row as it now is.
TEST_F(DatabaseTest, AListeningCopyHearsAnothersChange) {
  TempFolder folder;
  generate(folder, {20, 3, 10, 4});
  initAndPush(folder);
  LibraryDatabase listener(url()), writer(url());
  listener.listenForChanges();
  const LibraryRow row = listener.read().materials.rows.at(3);
  writer.update({{LibraryKind::Materials, row.id, "новое", row.record, row.revision}});
  std::vector<LibraryDatabase::Changed> heard;
  for (int waits = 0; waits < 50 && heard.empty(); ++waits) {
    listener.connection().waitReadable(100);
    heard = listener.changes();
  }
  ASSERT_EQ(heard.size(), 1u) << "no change heard within 5 s";
  EXPECT_EQ(heard[0].kind, LibraryKind::Materials);
  EXPECT_EQ(heard[0].id, row.id);
  EXPECT_FALSE(heard[0].fromSelf);
  const std::optional<LibraryRow> now = listener.readRow(LibraryKind::Materials, row.id);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->revision, row.revision + 1);
  EXPECT_FALSE(listener.readRow(LibraryKind::Materials, "no such id"));
}

// The tool's write after a load: a document another writer changed meanwhile
// is the conflict's exit code, and nothing of the write goes in.
TEST_F(DatabaseTest, TheToolsWriteAfterAnotherWritersChangeIsAConflict) {
  TempFolder folder;
  Libraries libraries;
  ASSERT_NO_FATAL_FAILURE(pushAndLoad(folder, {20, 3, 10, 4}, libraries));
  std::string err;
  const std::string first = libraries.receipts()->entries().begin()->first;
  const std::string last = libraries.receipts()->entries().refs().back()->id();
  PgConnection(url()).exec("UPDATE receipts SET revision = revision + 1 WHERE id = $1",
                           {PgParam::text(last)});
  libraries.receipts()->rename(first, "первый");
  libraries.receipts()->rename(last, "последний");
  EXPECT_EQ(saveToDatabase(libraries, err), Conflict);
  EXPECT_NE(err.find("изменён в базе после чтения"), std::string::npos) << err;
  EXPECT_EQ(revisionSum("receipts"), 11);
  ASSERT_EQ(loadDatabase(libraries, url(), err), Success) << err;
  libraries.receipts()->rename(last, "последний");
  EXPECT_EQ(saveToDatabase(libraries, err), Success) << err;
  EXPECT_EQ(revisionSum("receipts"), 12);
}

// The tool's write of a receipt holds what the receipt names: a material
// another deleted after the tool's read makes it a conflict, nothing written.
TEST_F(DatabaseTest, TheToolsReceiptNamingAMaterialDeletedSinceItsReadIsNotWritten) {
  TempFolder folder;
  Libraries libraries;
  ASSERT_NO_FATAL_FAILURE(pushAndLoad(folder, {20, 3, 10, 4}, libraries));
  std::string err;
  const DocRef receipt = libraries.receipts()->entries().refs().front();
  const std::vector<std::string> named = namesOf(*receipt.get());
  ASSERT_GE(named.size(), 2u);
  const std::int64_t before = revisionSum("receipts");
  // Deleted between the tool's read and its write, as no receipt there named it then.
  PgConnection(url()).exec("DELETE FROM materials WHERE id = $1", {PgParam::text(named.back())});
  libraries.receipts()->rename(receipt->id(), "переименован");
  EXPECT_EQ(saveToDatabase(libraries, err), Conflict) << err;
  EXPECT_EQ(revisionSum("receipts"), before);
}

TEST_F(DatabaseTest, AReadOnlyRoleReadsEverythingAndWritesNothing) {
  TempFolder folder;
  generate(folder, {40, 5, 30, 5});
  initAndPush(folder);
  {
    PgConnection db(url());
    db.exec("CREATE ROLE korvell_reader LOGIN");
    db.exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO korvell_reader");
  }
  const ToolRun checked = runTool({"check", url("korvell_reader")});
  EXPECT_EQ(checked.code, 0) << checked.err;
  EXPECT_NE(checked.err.find("только для чтения"), std::string::npos) << checked.err;
  const ToolRun written = runTool({"optimize", url("korvell_reader"), "--write"});
  EXPECT_EQ(written.code, 4);
  EXPECT_NE(written.err.find("Ничего не записано"), std::string::npos) << written.err;
  EXPECT_EQ(revisionSum("receipts"), 30);
  EXPECT_EQ(runTool({"db", "push", folderOf(folder), url("korvell_reader"), "--replace"}).code, 4);
  admin().exec("DROP OWNED BY korvell_reader");
  PgConnection(url()).exec("DROP OWNED BY korvell_reader");
  admin().exec("DROP ROLE korvell_reader");
}

TEST_F(DatabaseTest, AHostileNameStaysAName) {
  const std::string hostile = "'); DROP TABLE materials; --";
  TempFolder folder;
  {
    MaterialStorage materials;
    NormStorage norms;
    ReceiptStorage receipts({&materials, &norms});
    materials.load(folder.file(Files[0]));
    norms.load(folder.file(Files[1]));
    receipts.load(folder.file(Files[2]));
    materials.create(hostile);
    norms.create("\"; DELETE FROM norms; --");
    materials.save();
    norms.save();
    receipts.save();
  }
  initAndPush(folder);
  PgConnection db(url());
  EXPECT_EQ(db.exec("SELECT name FROM materials").text(0, 0), hostile);
  TempFolder pulled;
  ASSERT_EQ(runTool({"db", "pull", url(), folderOf(pulled)}).code, 0);
  EXPECT_EQ(snapshot(pulled.path()), snapshot(folder.path()));
}

// Whatever cannot be used is one message naming it, exit 2, and nothing
// written: not in the database, not in the folder a pull was to fill.
TEST_F(DatabaseTest, WhatCannotBeUsedIsOneMessageAndNothingWritten) {
  admin().exec("CREATE ROLE korvell_locked LOGIN PASSWORD 'right-one'");
  PgConnection(url()).exec("CREATE TABLE unrelated (x integer)");
  const std::string newer = name_ + "_newer";
  admin().exec(("CREATE DATABASE " + newer).c_str());
  ASSERT_EQ(runTool({"db", "init", connection(newer)}).code, 0);
  PgConnection(connection(newer)).exec("UPDATE schema_version SET version = 99");

  const struct {
    const char* what;
    std::string argument;
    std::string expected;
  } cases[] = {
      {"no schema", url(), "нет библиотек Korvell"},
      {"newer schema", connection(newer), "более новой версией"},
      {"refused login", url("korvell_locked") + " password=wrong-secret",
       "Не удалось подключиться"},
      {"refused URL",
       "postgresql://korvell_locked:wrong-secret@/" + name_ + "?host=" + env("KORVELL_TEST_PGHOST"),
       "Не удалось подключиться"},
      {"unparsable", "host='" + env("KORVELL_TEST_PGHOST"), "не разобрана"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun checked = runTool({"check", c.argument});
    EXPECT_EQ(checked.code, 2);
    EXPECT_NE(checked.err.find(c.expected), std::string::npos) << checked.err;
    EXPECT_EQ(checked.err.find("wrong-secret"), std::string::npos) << checked.err;
    EXPECT_EQ(std::count(checked.err.begin(), checked.err.end(), '\n'), 1) << checked.err;
    TempFolder target;
    EXPECT_EQ(runTool({"db", "pull", c.argument, folderOf(target)}).code, 2);
    EXPECT_TRUE(fs::is_empty(target.path()));
  }
  EXPECT_EQ(runTool({"db", "init", connection(newer)}).code, 2);
  EXPECT_EQ(PgConnection(connection(newer))
                .exec("SELECT version::bigint FROM schema_version")
                .bigint(0, 0),
            99);
  admin().exec("DROP ROLE korvell_locked");
}

TEST_F(DatabaseTest, ADamagedRecordIsALossAndStaysAsItIs) {
  TempFolder folder;
  generate(folder, {20, 3, 10, 4});
  initAndPush(folder);
  PgConnection db(url());
  db.exec("UPDATE receipts SET record = substring(record from 1 for 60)"
          " WHERE id = (SELECT min(id) FROM receipts)");
  const std::string damaged =
      db.exec("SELECT record FROM receipts WHERE id = (SELECT min(id) FROM receipts)").text(0, 0);
  const ToolRun checked = runTool({"check", url()});
  EXPECT_EQ(checked.code, 1) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("Записи в базе оставлены как есть"), std::string::npos) << checked.out;
  TempFolder target;
  EXPECT_EQ(runTool({"db", "pull", url(), folderOf(target)}).code, 1);
  EXPECT_TRUE(fs::is_empty(target.path()));
  EXPECT_EQ(runTool({"optimize", url(), "--write"}).code, 1);
  EXPECT_EQ(
      db.exec("SELECT record FROM receipts WHERE id = (SELECT min(id) FROM receipts)").text(0, 0),
      damaged);
  EXPECT_EQ(revisionSum("receipts"), 10);
}

// A writer killed in its transaction leaves every document at the revision it
// had: the server rolls the open transaction back when the connection dies.
TEST_F(DatabaseTest, AWriterKilledMidCommitLeavesTheOldOrTheNewRevision) {
  TempFolder folder;
  generate(folder, {300, 20, 600, 8});
  initAndPush(folder);
  const std::string target = url();
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(KORVELL_TOOL, KORVELL_TOOL, "optimize", target.c_str(), "--write", nullptr);
    ::_exit(127);
  }
  // Killed once its transaction has written something, or at its end.
  PgConnection watcher(connection(name_));
  bool seen = false;
  for (int polls = 0; polls < 60000 && !seen; ++polls) {
    seen = watcher
               .exec("SELECT count(*)::bigint FROM pg_stat_activity WHERE application_name ="
                     " 'korvell' AND query LIKE 'UPDATE receipts%'")
               .bigint(0, 0) > 0;
    int status = 0;
    if (!seen && ::waitpid(writer, &status, WNOHANG) == writer)
      FAIL() << "the writer ended before it was seen writing";
    if (!seen)
      ::usleep(1000);
  }
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  ASSERT_TRUE(seen) << "the writer's UPDATE was never seen";
  // The server ends the dead client's session; wait (bounded) until it has.
  bool ended = false;
  for (int polls = 0; polls < 300 && !ended; ++polls) {
    ended = watcher
                .exec("SELECT count(*)::bigint FROM pg_stat_activity WHERE application_name ="
                      " 'korvell' AND datname = current_database() AND pid <> pg_backend_pid()")
                .bigint(0, 0) == 0;
    if (!ended)
      ::usleep(100000);
  }
  ASSERT_TRUE(ended) << "the killed writer's session did not end within 30 s";
  const PgResult revisions = watcher.exec("SELECT min(revision), max(revision) FROM receipts");
  const std::int64_t lowest = revisions.bigint(0, 0), highest = revisions.bigint(0, 1);
  EXPECT_EQ(lowest, highest) << "part of one transaction was kept";
  TempFolder pulled;
  ASSERT_EQ(runTool({"db", "pull", url(), folderOf(pulled)}).code, 0);
  if (highest == 1) {
    for (const char* file : Files)
      EXPECT_EQ(readBytes(pulled.file(file)), readBytes(folder.file(file))) << file;
  }
}

} // namespace
