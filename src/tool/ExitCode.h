#pragma once

// What korvell-tool's exit status says; the README lists the same numbers,
// and scripts depend on them, so a number is never reused for another meaning.
enum ExitCode : int {
  Success = 0,
  WouldLose = 1,  // check: a load would drop something the files hold
  Unreadable = 2, // the folder or a library cannot be read (receipts left unread included)
  InUse = 3,      // a running copy of the program holds the libraries
  NotSaved = 4,   // --write: the libraries could not be saved; none was replaced
  NoSuchReceipt = 5,
  ReportFailed = 6, // report: no PDF written, and no part of one left
  NoTable = 7,      // import: the file could not be read as a table of materials
  RowsRefused = 8,  // import: some rows gave no material (the others were taken)
  Conflict = 9,     // a database's document changed since it was read; nothing written
  NoNormsFile = 10, // init: the standard norms' data file cannot be read (nothing written)
  Usage = 64,       // as sysexits.h: a wrong command line
  Unavailable = 69, // a subcommand or format this build does not have yet
};
