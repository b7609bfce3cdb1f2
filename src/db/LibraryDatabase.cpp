#include "LibraryDatabase.h"

#include "Cp1251.h"
#include "DatabaseError.h"
#include "Libraries.h"
#include "PgTransaction.h"
#include "Schema.h"
#include "Storages.h"

#include <optional>

namespace {

// The rows of one INSERT: many to a statement, as one per round trip made a
// large push take minutes.
constexpr std::size_t RowsPerInsert = 500;

// The model's id of a row: the record's own id line, as the reader will take
// it; the UTF-8 key only for a record too damaged to have one.
std::string modelId(std::string_view record, std::string_view key) {
  const std::size_t first = record.find('\n');
  const std::size_t second = first == std::string_view::npos ? first : record.find('\n', first + 1);
  if (second != std::string_view::npos && second > first + 1)
    return std::string(record.substr(first + 1, second - first - 1));
  const std::optional<std::string> bytes = toCp1251(key);
  return bytes ? *bytes : std::string(key);
}

std::string insertStatement(const char* table, std::size_t rows) {
  std::string statement = std::string("INSERT INTO ") + table + " (id, name, record) VALUES ";
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string first = std::to_string(3 * i + 1);
    statement += (i ? ", ($" : "($") + first + ", $" + std::to_string(3 * i + 2) + ", $" +
                 std::to_string(3 * i + 3) + ")";
  }
  return statement;
}

const Storage& storageOf(const Libraries& libraries, LibraryKind kind) {
  switch (kind) {
  case LibraryKind::Materials:
    return *libraries.materials();
  case LibraryKind::Norms:
    return *libraries.norms();
  case LibraryKind::Receipts:
    break;
  }
  return *libraries.receipts();
}

} // namespace

LibraryDatabase::LibraryDatabase(const std::string& connection) : connection_(connection) {
  checkSchema(connection_);
}

bool LibraryDatabase::canWrite() {
  bool all = true;
  for (const LibraryKind kind : AllKinds) {
    const PgResult result =
        connection_.exec("SELECT has_table_privilege($1::text, 'INSERT, UPDATE, DELETE')",
                         {PgParam::text(tableOf(kind))});
    all = all && result.boolean(0, 0);
  }
  return all;
}

void LibraryDatabase::refuseReadOnly() {
  if (!canWrite())
    throw DatabaseError(DatabaseError::Kind::ReadOnly,
                        "База " + shown() + " открыта только для чтения: роли " +
                            connection_.user() + " не дано право изменять библиотеки. " +
                            "Ничего не записано.");
}

DatabaseImage LibraryDatabase::read() {
  // One snapshot for the three, so receipts never name a material a writer
  // added after the materials were read.
  connection_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  PgTransaction transaction(connection_, PgTransaction::AlreadyBegun);
  DatabaseImage image;
  for (const LibraryKind kind : AllKinds) {
    const PgResult result = connection_.exec(
        (std::string("SELECT id, record, revision FROM ") + tableOf(kind)).c_str());
    LibraryRows& rows = image.of(kind);
    rows.rows.reserve(static_cast<std::size_t>(result.rows()));
    for (int row = 0; row < result.rows(); ++row)
      rows.rows.push_back({modelId(result.bytes(row, 1), result.bytes(row, 0)), result.text(row, 1),
                           result.bigint(row, 2)});
    rows.sortById();
  }
  transaction.commit();
  return image;
}

std::int64_t LibraryDatabase::documentCount() {
  return connection_
      .exec("SELECT (SELECT count(*) FROM materials) + (SELECT count(*) FROM norms)"
            " + (SELECT count(*) FROM receipts)")
      .bigint(0, 0);
}

void LibraryDatabase::insertRows(LibraryKind kind, const Storage& storage) {
  std::vector<std::string> texts; // ids and names as UTF-8, records as they are
  std::vector<const Document*> batch;
  const auto flush = [&] {
    if (batch.empty())
      return;
    texts.clear();
    texts.reserve(3 * batch.size());
    for (const Document* document : batch) {
      texts.push_back(utf8FromCp1251(document->id()));
      texts.push_back(utf8FromCp1251(document->name()));
      texts.push_back(recordOf(storage, *document));
    }
    std::vector<PgParam> params;
    for (std::size_t i = 0; i < texts.size(); ++i)
      params.push_back(i % 3 == 2 ? PgParam::bytes(texts[i]) : PgParam::text(texts[i]));
    connection_.exec(insertStatement(tableOf(kind), batch.size()).c_str(), params);
    batch.clear();
  };
  for (const auto& [id, ref] : storage.entries()) {
    if (!ref)
      continue;
    batch.push_back(ref.get());
    if (batch.size() == RowsPerInsert)
      flush();
  }
  flush();
}

void LibraryDatabase::push(const Libraries& libraries, bool replace) {
  refuseReadOnly();
  PgTransaction transaction(connection_);
  // Held to the commit: a second push waits and then finds the documents.
  connection_.exec("LOCK TABLE materials, norms, receipts IN EXCLUSIVE MODE");
  const std::int64_t count = documentCount();
  if (count > 0 && !replace)
    throw DatabaseError(DatabaseError::Kind::NotEmpty,
                        "В базе " + shown() + " уже есть документы (" + std::to_string(count) +
                            "): замените их с --replace. Ничего не записано.");
  connection_.exec("DELETE FROM receipts");
  connection_.exec("DELETE FROM norms");
  connection_.exec("DELETE FROM materials");
  for (const LibraryKind kind : AllKinds)
    insertRows(kind, storageOf(libraries, kind));
  transaction.commit();
}

void LibraryDatabase::conflict(const Change& change) {
  const std::string id = utf8FromCp1251(change.id);
  const PgResult now = connection_.exec(
      (std::string("SELECT changed_by, to_char(changed_at, 'DD.MM.YYYY HH24:MI:SS'), revision"
                   " FROM ") +
       tableOf(change.kind) + " WHERE id = $1")
          .c_str(),
      {PgParam::text(id)});
  DatabaseError::Conflicting who{static_cast<int>(change.kind), change.id, {}, {}, 0};
  if (now.rows() > 0) {
    who.changedBy = now.text(0, 0);
    who.changedAt = now.text(0, 1);
    who.revision = now.bigint(0, 2);
  }
  const std::string what = "«" + utf8FromCp1251(change.name) + "» (" + id + ")";
  std::string text;
  if (change.revision == 0)
    text = "Документ " + what + " добавлен в базу другим пользователем (" + who.changedBy + ", " +
           who.changedAt + "). Ничего не записано.";
  else if (now.rows() == 0)
    text = "Документ " + what +
           " удалён из базы другим пользователем после чтения. Ничего не записано.";
  else
    text = "Документ " + what + " изменён в базе после чтения: " + who.changedBy + ", " +
           who.changedAt + " (версия " + std::to_string(who.revision) + ", прочитана " +
           std::to_string(change.revision) + "). Ничего не записано.";
  DatabaseError error(DatabaseError::Kind::Conflict, text);
  error.conflicting = who;
  throw error;
}

void LibraryDatabase::insertNew(const Change& change, const std::string& id,
                                const std::string& name) {
  const PgResult result =
      connection_.exec((std::string("INSERT INTO ") + tableOf(change.kind) +
                        " (id, name, record) VALUES ($1, $2, $3) ON CONFLICT (id) DO NOTHING")
                           .c_str(),
                       {PgParam::text(id), PgParam::text(name), PgParam::bytes(change.record)});
  if (result.affected() != 1)
    conflict(change);
}

std::int64_t LibraryDatabase::updateOne(const Change& change) {
  const std::string id = utf8FromCp1251(change.id);
  const std::string name = utf8FromCp1251(change.name);
  if (change.revision == 0) {
    insertNew(change, id, name);
    return 1;
  }
  const std::string revision = std::to_string(change.revision);
  const PgResult result = connection_.exec(
      (std::string("UPDATE ") + tableOf(change.kind) +
       " SET name = $2, record = $3, revision = revision + 1, changed_by = current_user,"
       " changed_at = now() WHERE id = $1 AND revision = $4::bigint RETURNING revision")
          .c_str(),
      {PgParam::text(id), PgParam::text(name), PgParam::bytes(change.record),
       PgParam::text(revision)});
  if (result.rows() != 1)
    conflict(change);
  return result.bigint(0, 0);
}

std::vector<std::int64_t> LibraryDatabase::update(const std::vector<Change>& changes) {
  refuseReadOnly();
  PgTransaction transaction(connection_);
  std::vector<std::int64_t> revisions;
  revisions.reserve(changes.size());
  for (const Change& change : changes)
    revisions.push_back(updateOne(change));
  // After every change: a material added in the same transaction counts.
  for (const Change& change : changes)
    requireNamed(change);
  transaction.commit();
  return revisions;
}

void LibraryDatabase::requireNamed(const Change& change) {
  for (const std::string& named : change.names) {
    // A delete of it waits for this commit, or has committed and is seen here.
    const std::string id = utf8FromCp1251(named);
    const char* const find[] = {
        "SELECT 1 FROM materials WHERE id = $1 FOR KEY SHARE",
        "SELECT 1 FROM norms WHERE id = $1 FOR KEY SHARE",
    };
    bool found = false;
    for (const char* statement : find)
      found = found || connection_.exec(statement, {PgParam::text(id)}).rows() > 0;
    if (found)
      continue;
    DatabaseError error(DatabaseError::Kind::NamedGone,
                        "Рецепт «" + utf8FromCp1251(change.name) + "» не записан: документ " + id +
                            ", который он использует, удалён из базы другим пользователем. "
                            "Ничего не записано.");
    error.missing = named;
    throw error;
  }
}

void LibraryDatabase::refuseUsed(LibraryKind kind, const std::string& id) {
  if (kind == LibraryKind::Receipts)
    return;
  // Held to the commit: no receipt naming the document can be written until
  // it is gone, and the search sees every receipt committed before.
  connection_.exec("LOCK TABLE receipts IN SHARE MODE");
  // A receipt's record names each of its materials and its norm by id on a
  // line of its own.
  const std::string line = "\n" + id + "\n";
  const PgResult user = connection_.exec(
      "SELECT name FROM receipts WHERE position($1::bytea IN record) > 0 ORDER BY id LIMIT 1",
      {PgParam::bytes(line)});
  if (user.rows() > 0)
    throw DatabaseError(DatabaseError::Kind::InUse,
                        "Документ " + utf8FromCp1251(id) + " не удалён: его использует рецепт «" +
                            user.text(0, 0) + "» в базе " + shown() + ".");
}

void LibraryDatabase::remove(LibraryKind kind, const std::string& id, std::int64_t revision) {
  refuseReadOnly();
  PgTransaction transaction(connection_);
  refuseUsed(kind, id);
  const std::string revisionText = std::to_string(revision);
  const PgResult result = connection_.exec(
      (std::string("DELETE FROM ") + tableOf(kind) + " WHERE id = $1 AND revision = $2::bigint")
          .c_str(),
      {PgParam::text(utf8FromCp1251(id)), PgParam::text(revisionText)});
  if (result.affected() != 1)
    conflict({kind, id, id, {}, revision});
  transaction.commit();
}

std::optional<LibraryRow> LibraryDatabase::readRow(LibraryKind kind, const std::string& id) {
  const PgResult result = connection_.exec(
      (std::string("SELECT id, record, revision FROM ") + tableOf(kind) + " WHERE id = $1").c_str(),
      {PgParam::text(utf8FromCp1251(id))});
  if (result.rows() == 0)
    return std::nullopt;
  return LibraryRow{modelId(result.bytes(0, 1), result.bytes(0, 0)), result.text(0, 1),
                    result.bigint(0, 2)};
}

void LibraryDatabase::listenForChanges() {
  for (const LibraryKind kind : AllKinds)
    connection_.listen(std::string("korvell_") + tableOf(kind));
}

std::vector<LibraryDatabase::Changed> LibraryDatabase::changes() {
  std::vector<Changed> changed;
  for (const PgNotification& heard : connection_.notifications())
    for (const LibraryKind kind : AllKinds)
      if (heard.channel == std::string("korvell_") + tableOf(kind)) {
        const std::optional<std::string> id = toCp1251(heard.payload);
        changed.push_back({kind, id ? *id : heard.payload, heard.fromSelf});
      }
  return changed;
}
