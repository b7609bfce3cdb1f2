#pragma once

#include "LibraryRows.h"
#include "PgConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Libraries;

// The libraries of a lab kept in a PostgreSQL database: what the tool (and the
// window) needs of it, each in one transaction. Every value goes as a
// statement's parameter; records are the model's own bytes.
class LibraryDatabase {
public:
  // Connects and checks the schema. Throws DatabaseError: BadConnectionString,
  // Refused, NoSchema, NewerSchema.
  explicit LibraryDatabase(const std::string& connection);

  // Whether this role may change the libraries (a role given SELECT alone may not).
  bool canWrite();
  // The three kinds as one consistent snapshot.
  DatabaseImage read();
  // Puts the documents of libraries (all three loaded) into the database in one
  // transaction; a database that holds documents only when replace is set, and
  // then its documents are all replaced. Throws NotEmpty, ReadOnly.
  void push(const Libraries& libraries, bool replace);

  // A document's new record over the revision it was read at.
  struct Change {
    LibraryKind kind;
    std::string id;   // model bytes
    std::string name; // model bytes
    std::string record;
    std::int64_t revision; // 0: a new document, added only while its id is free
    // For a receipt: the ids of the materials and the norm it names. Each must
    // be in the database at the commit, held there (FOR KEY SHARE) against a
    // delete until then; one gone is NamedGone, nothing written.
    std::vector<std::string> names = {};
  };
  // Writes every change in one transaction, each only while its row is still
  // at the revision given, and answers the revision each row has now, in the
  // order of changes. Throws Conflict (who changed it and when, also as
  // DatabaseError::conflicting), nothing written; NamedGone; ReadOnly; Lost.
  std::vector<std::int64_t> update(const std::vector<Change>& changes);

  // Removes a document read at revision, in one transaction. A material or a
  // norm goes only while no receipt row names it: receipts are locked against
  // writers (SHARE) while they are searched, so a receipt naming it cannot go
  // in between the search and the delete. Throws InUse (naming the receipt),
  // Conflict (changed or removed by another since), ReadOnly, Lost.
  void remove(LibraryKind kind, const std::string& id, std::int64_t revision);

  // The row of one document as it is now, or none when it is not there: what a
  // running copy reads on hearing that another changed it.
  std::optional<LibraryRow> readRow(LibraryKind kind, const std::string& id);

  // A document another connection (or this one) added, changed or removed.
  struct Changed {
    LibraryKind kind;
    std::string id; // model bytes
    bool fromSelf;  // this connection's own write
  };
  // Starts hearing every change of the three tables; changes() then answers
  // what was heard so far, without waiting (wait on connection().socket()).
  void listenForChanges();
  std::vector<Changed> changes();

  PgConnection& connection() { return connection_; }
  const std::string& shown() const { return connection_.shown(); }

private:
  void refuseReadOnly();
  std::int64_t documentCount();
  void insertRows(LibraryKind kind, const Storage& storage);
  void insertNew(const Change& change, const std::string& id, const std::string& name);
  [[noreturn]] void conflict(const Change& change);
  void refuseUsed(LibraryKind kind, const std::string& id);
  std::int64_t updateOne(const Change& change);
  void requireNamed(const Change& change);

  PgConnection connection_;
};
