#include "PgTransaction.h"

#include "PgConnection.h"

PgTransaction::PgTransaction(PgConnection& connection) : connection_(connection) {
  connection_.exec("BEGIN");
}

PgTransaction::~PgTransaction() {
  if (!open_)
    return;
  try {
    connection_.exec("ROLLBACK");
  } catch (...) {
    // A lost connection has rolled back on the server already.
  }
}

void PgTransaction::commit() {
  open_ = false;
  connection_.exec("COMMIT");
}
