#pragma once

#include "PgResult.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

// A statement's parameter: text (UTF-8, or digits) or binary bytes (bytea).
// Values are only ever sent as parameters, never spliced into the statement.
struct PgParam {
  std::string_view value;
  bool binary = false;

  static PgParam text(std::string_view value) { return {value, false}; }
  static PgParam bytes(std::string_view value) { return {value, true}; }
};

// One connection to the server, closed with the object. The connection string
// is libpq's own (URL or key=value): ~/.pgpass, PGSERVICE, sslmode and the
// rest of libpq's environment apply as they do for psql.
class PgConnection {
public:
  // Throws DatabaseError (BadConnectionString, Refused).
  explicit PgConnection(const std::string& connection);
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection();

  // Runs one parameterised statement; results in binary form. Throws
  // DatabaseError::Statement with the server's words.
  PgResult exec(const char* statement, const std::vector<PgParam>& params = {});
  // The role the server knows this connection as.
  std::string user() const;
  // The connection string without its password, for messages.
  const std::string& shown() const { return shown_; }

private:
  pg_conn* conn_;
  std::string shown_;
};
