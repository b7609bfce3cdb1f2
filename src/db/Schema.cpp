#include "Schema.h"

#include "DatabaseError.h"
#include "PgConnection.h"
#include "PgTransaction.h"

#include <string>

namespace {

// The record is the library file's bytes for the document (code page 1251);
// the name is also kept as UTF-8 text, for searching on the server. Every
// change of a row raises its revision, so a writer that read revision n
// changes it only while it is still n.
const char* const KindTables[] = {"materials", "norms", "receipts"};

std::string tableStatement(const char* table) {
  return std::string("CREATE TABLE ") + table +
         " (id text PRIMARY KEY,"
         " name text NOT NULL,"
         " record bytea NOT NULL,"
         " revision bigint NOT NULL DEFAULT 1,"
         " changed_by text NOT NULL DEFAULT current_user,"
         " changed_at timestamptz NOT NULL DEFAULT now())";
}

// Each change is announced on a channel of its kind, for running copies that
// listen; the payload is the document's id.
const char* const NotifyFunction =
    "CREATE FUNCTION korvell_changed() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " PERFORM pg_notify('korvell_' || TG_TABLE_NAME,"
    " CASE WHEN TG_OP = 'DELETE' THEN OLD.id ELSE NEW.id END);"
    " RETURN NULL; END $$";

std::string triggerStatement(const char* table) {
  return std::string("CREATE TRIGGER ") + table + "_changed AFTER INSERT OR UPDATE OR DELETE ON " +
         table + " FOR EACH ROW EXECUTE FUNCTION korvell_changed()";
}

bool hasVersionTable(PgConnection& connection) {
  return connection.exec("SELECT to_regclass('schema_version') IS NOT NULL").boolean(0, 0);
}

// The version the database holds; 0 for a version table with no row.
long long storedVersion(PgConnection& connection) {
  const PgResult result =
      connection.exec("SELECT coalesce(max(version), 0)::bigint FROM schema_version");
  return result.bigint(0, 0);
}

void refuseNewer(long long version) {
  if (version > SchemaVersion)
    throw DatabaseError(DatabaseError::Kind::NewerSchema,
                        "Библиотеки в базе записаны более новой версией Korvell (схема " +
                            std::to_string(version) + ", эта программа знает схему " +
                            std::to_string(SchemaVersion) +
                            "): обновите программу. Ничего не изменено.");
}

} // namespace

bool createSchema(PgConnection& connection) {
  PgTransaction transaction(connection);
  // Two inits at once: the second waits here and then finds the tables.
  connection.exec("SELECT pg_advisory_xact_lock(7007001)");
  if (hasVersionTable(connection)) {
    const long long version = storedVersion(connection);
    refuseNewer(version);
    if (version == SchemaVersion)
      return false;
  }
  connection.exec("CREATE TABLE schema_version (version integer NOT NULL)");
  connection.exec(NotifyFunction);
  for (const char* table : KindTables) {
    connection.exec(tableStatement(table).c_str());
    connection.exec(triggerStatement(table).c_str());
  }
  const std::string version = std::to_string(SchemaVersion);
  connection.exec("INSERT INTO schema_version (version) VALUES ($1::integer)",
                  {PgParam::text(version)});
  transaction.commit();
  return true;
}

void checkSchema(PgConnection& connection) {
  if (!hasVersionTable(connection))
    throw DatabaseError(DatabaseError::Kind::NoSchema,
                        "В базе " + connection.shown() +
                            " нет библиотек Korvell: создайте их командой korvell-tool db init.");
  refuseNewer(storedVersion(connection));
}
