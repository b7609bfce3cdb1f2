#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct pg_result;

// One statement's result, freed with it. Fields come in binary form: a text
// or bytea value is its bytes, a bigint eight bytes in network order.
class PgResult {
public:
  explicit PgResult(pg_result* result) : result_(result) {}
  PgResult(PgResult&& other) noexcept;
  PgResult& operator=(PgResult&& other) noexcept;
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  ~PgResult();

  int rows() const;
  // The rows an UPDATE, INSERT or DELETE touched.
  long affected() const;
  bool isNull(int row, int column) const;
  std::string_view bytes(int row, int column) const;
  std::string text(int row, int column) const { return std::string(bytes(row, column)); }
  std::int64_t bigint(int row, int column) const;
  bool boolean(int row, int column) const {
    return bytes(row, column) == std::string_view("\1", 1);
  }
  pg_result* raw() const { return result_; }

private:
  pg_result* result_;
};
