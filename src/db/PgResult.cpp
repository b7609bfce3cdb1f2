#include "PgResult.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <utility>

PgResult::PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
  std::swap(result_, other.result_);
  return *this;
}

PgResult::~PgResult() { PQclear(result_); }

int PgResult::rows() const { return PQntuples(result_); }

long PgResult::affected() const { return std::strtol(PQcmdTuples(result_), nullptr, 10); }

bool PgResult::isNull(int row, int column) const { return PQgetisnull(result_, row, column); }

std::string_view PgResult::bytes(int row, int column) const {
  return {PQgetvalue(result_, row, column),
          static_cast<std::size_t>(PQgetlength(result_, row, column))};
}

std::int64_t PgResult::bigint(int row, int column) const {
  const std::string_view field = bytes(row, column);
  std::uint64_t value = 0;
  for (const char byte : field)
    value = value << 8 | static_cast<unsigned char>(byte);
  return static_cast<std::int64_t>(value);
}
