#pragma once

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
  };

  DatabaseError(Kind kind, const std::string& message, std::string sqlState = {});

  Kind kind;
  std::string sqlState; // the server's five-character code, for Statement
};
