#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// Why a library database could not be used, as data and in Russian (UTF-8).
// The text never holds a password: libpq's own messages carry none, and a
// connection string is only ever shown through shownConnection().
class DatabaseError : public std::runtime_error {
public:
  enum class Kind {
    BadConnectionString, // libpq cannot parse it
    Refused,             // no server there, or the login was refused
    NoSchema,            // the database holds no Korvell libraries (db init makes them)
    NewerSchema,         // made by a later Korvell: this one cannot read it safely
    ReadOnly,            // the role may read, not write
    NotEmpty,            // db push into a database that holds documents, without --replace
    Conflict,            // another writer changed a document after it was read
    Statement,           // the server refused a statement; the text says why
    InUse,               // a material or norm a receipt in the database still names
    Lost,                // the connection broke (the server stopped, the network went)
    NamedGone,           // a receipt written names a material or norm another has deleted
  };

  // Who wrote the row a write met, for a Conflict: a window asks the user what
  // to keep and names them. An empty changedBy with revision 0: the row is gone.
  struct Conflicting {
    int kind = 0;   // the LibraryKind of the document the write met
    std::string id; // its id, model bytes
    std::string changedBy;
    std::string changedAt; // DD.MM.YYYY HH:MM:SS, the server's time
    std::int64_t revision = 0;
  };

  DatabaseError(Kind kind, const std::string& message, std::string sqlState = {});

  Kind kind;
  std::string sqlState; // the server's five-character code, for Statement
  std::optional<Conflicting> conflicting; // for Conflict
  std::string missing;                    // for NamedGone: the id no longer there (model bytes)
};
