#pragma once

#include "LibraryDatabase.h"

#include <memory>
#include <string>

class Libraries;

// Whether a command's DIR argument names a database: a connection string
// (URL or key=value) that is not the name of an existing folder.
bool namesDatabase(const std::string& argument);

// The database a command read its libraries from, kept for its write.
struct DatabaseSession {
  std::unique_ptr<LibraryDatabase> database;
  DatabaseImage image; // the rows as read, with their revisions
  std::string folder;  // where the load read the rows' files from (removed)
  bool writable = false;
};

// The session of the last loadDatabase in this process, or null.
DatabaseSession* databaseSession();

// Reads the database's three libraries into libraries through the program's
// own readers, as a check of files holding the same records: a damaged record
// is a loss, nothing is written anywhere. Words a problem in err and answers
// Success or Unreadable. A role that may only read is said in err.
int loadDatabase(Libraries& libraries, const std::string& connection, std::string& err);

// Whether the database just loaded may take a write: refused (NotSaved) for a
// role that may only read, and (WouldLose) after a load that lost something,
// since writing what was read would drop it from the database. Says why in err.
int refuseDatabaseWrite(const Libraries& libraries, std::string& err);

// Writes every document of libraries whose record differs from what was read,
// and every new one, in one transaction under the revision rule. Answers
// Success, Conflict or NotSaved, the reason in err.
int saveToDatabase(const Libraries& libraries, std::string& err);

// A library's file name in a database load's folder, as the messages show it:
// the connection string without its password and the table; any other path
// as it is. Printable either way.
std::string shownLibrary(const std::string& path);

// The folder korvell-tool runs from, ending in a separator: where the program's
// own files (the report template) are installed beside it.
std::string toolFolder();
