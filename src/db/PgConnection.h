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

// A NOTIFY the server passed on: its channel, its payload, and whether this
// connection's own transaction sent it.
struct PgNotification {
  std::string channel;
  std::string payload;
  bool fromSelf = false;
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
  // DatabaseError::Statement with the server's words, Lost when the connection broke.
  PgResult exec(const char* statement, const std::vector<PgParam>& params = {});
  // LISTEN on a channel (quoted as an identifier; no parameter can name one).
  void listen(const std::string& channel);
  // Reads what the server has sent without waiting and answers the
  // notifications it held. Throws DatabaseError::Lost when the connection
  // has gone.
  std::vector<PgNotification> notifications();
  // The connection's socket, for a caller that waits for it to become readable
  // (a window's socket notifier) before calling notifications().
  int socket() const;
  // Waits up to timeoutMs for the socket to become readable; answers whether it did.
  bool waitReadable(int timeoutMs) const;
  // The role the server knows this connection as.
  std::string user() const;
  // The connection string without its password, for messages.
  const std::string& shown() const { return shown_; }

private:
  pg_conn* conn_;
  std::string shown_;
};
