#pragma once

class PgConnection;

// BEGIN on construction; ROLLBACK when destroyed without commit(), so an
// exception or an early return leaves the database as it was.
class PgTransaction {
public:
  enum Begun { AlreadyBegun };
  explicit PgTransaction(PgConnection& connection);
  // For a BEGIN with options the caller has just sent.
  PgTransaction(PgConnection& connection, Begun) : connection_(connection) {}
  PgTransaction(const PgTransaction&) = delete;
  PgTransaction& operator=(const PgTransaction&) = delete;
  ~PgTransaction();

  void commit();

private:
  PgConnection& connection_;
  bool open_ = true;
};
