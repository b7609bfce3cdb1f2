#include "PgConnection.h"

#include "ConnectionString.h"
#include "DatabaseError.h"

#include <libpq-fe.h>
#include <memory>
#include <poll.h>

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

} // namespace

PgConnection::PgConnection(const std::string& connection)
    : conn_(nullptr), shown_(shownConnection(connection)) {
  checkConnectionString(connection);
  // The server's activity view names the program; a string's own name wins.
  // A server that does not answer is given up on in seconds, not at the
  // system's TCP timeout (a window retries while it is gone); the string's
  // own settings, after these, win.
  const char* keys[] = {"connect_timeout", "keepalives_idle", "keepalives_interval",
                        "keepalives_count", "dbname", "fallback_application_name",
                        "client_encoding", nullptr};
  const char* values[] = {"5", "15", "5", "3", connection.c_str(), "korvell", "UTF8", nullptr};
  conn_ = PQconnectdbParams(keys, values, 1);
  if (!conn_)
    throw DatabaseError(DatabaseError::Kind::Refused, "Нет памяти для подключения к базе.");
  if (PQstatus(conn_) != CONNECTION_OK) {
    // libpq's words name the server and the role, never the password.
    const std::string why = trimmed(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw DatabaseError(DatabaseError::Kind::Refused,
                        "Не удалось подключиться к базе " + shown_ + ": " + why);
  }
}

PgConnection::~PgConnection() { PQfinish(conn_); }

PgResult PgConnection::exec(const char* statement, const std::vector<PgParam>& params) {
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const PgParam& param : params) {
    values.push_back(param.value.data() ? param.value.data() : "");
    lengths.push_back(static_cast<int>(param.value.size()));
    formats.push_back(param.binary ? 1 : 0);
  }
  // A text parameter goes with its length too: libpq reads text ones to their
  // end byte, so each is given a terminated copy.
  std::vector<std::string> copies;
  copies.reserve(params.size());
  for (std::size_t i = 0; i < params.size(); ++i)
    if (!params[i].binary) {
      copies.emplace_back(params[i].value);
      values[i] = copies.back().c_str();
    }
  PgResult result(PQexecParams(conn_, statement, static_cast<int>(params.size()), nullptr,
                               values.data(), lengths.data(), formats.data(), 1));
  const ExecStatusType status = PQresultStatus(result.raw());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const char* state = PQresultErrorField(result.raw(), PG_DIAG_SQLSTATE);
    // A window keeps its edits for a connection that broke and sends them
    // once a new one is made; a refused statement is another matter.
    if (PQstatus(conn_) == CONNECTION_BAD)
      throw DatabaseError(DatabaseError::Kind::Lost,
                          "Связь с базой " + shown_ + " потеряна: " + trimmed(PQerrorMessage(conn_)));
    throw DatabaseError(DatabaseError::Kind::Statement,
                        "База " + shown_ + " отказала: " + trimmed(PQerrorMessage(conn_)),
                        state ? state : "");
  }
  return result;
}

std::string PgConnection::user() const { return PQuser(conn_); }

void PgConnection::listen(const std::string& channel) {
  const std::unique_ptr<char, decltype(&PQfreemem)> quoted(
      PQescapeIdentifier(conn_, channel.data(), channel.size()), &PQfreemem);
  if (!quoted)
    throw DatabaseError(DatabaseError::Kind::Statement,
                        "База " + shown_ + " отказала: " + trimmed(PQerrorMessage(conn_)));
  exec(("LISTEN " + std::string(quoted.get())).c_str());
}

std::vector<PgNotification> PgConnection::notifications() {
  if (!PQconsumeInput(conn_))
    throw DatabaseError(DatabaseError::Kind::Lost,
                        "Связь с базой " + shown_ + " потеряна: " + trimmed(PQerrorMessage(conn_)));
  std::vector<PgNotification> heard;
  while (PGnotify* notify = PQnotifies(conn_)) {
    heard.push_back({notify->relname, notify->extra, notify->be_pid == PQbackendPID(conn_)});
    PQfreemem(notify);
  }
  return heard;
}

int PgConnection::socket() const { return PQsocket(conn_); }

bool PgConnection::waitReadable(int timeoutMs) const {
  pollfd watched{socket(), POLLIN, 0};
  return ::poll(&watched, 1, timeoutMs) > 0;
}
