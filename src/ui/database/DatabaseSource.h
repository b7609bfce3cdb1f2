#pragma once

#include "Libraries.h"
#include "LibraryDatabase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Libraries that live on a PostgreSQL server rather than in the program's
// folder: which database the program starts on, and its opening and load.
// The start-up calls it in place of the folder's load; the libraries it
// loads are checks of the rows' records (never saved to files), and the
// DatabaseSync that takes the session over writes every edit back.
class DatabaseSource {
public:
  // The database opened and read, and what its load reported.
  struct Opened {
    std::string connection;
    std::unique_ptr<LibraryDatabase> database;
    DatabaseImage image; // the rows as read, with their revisions
    bool writable = false;
    std::vector<LibraryProblem> problems;
  };

  // Connects, reads the three tables in one snapshot and loads them through
  // load (a load of the folder the rows were written into, given that folder,
  // in LoadMode::Check). Throws DatabaseError: its text is
  // one clear Russian sentence without the password.
  using FolderLoad = std::function<std::vector<LibraryProblem>(const std::string& folder)>;
  static Opened open(const std::string& connection, const FolderLoad& load);

  // The connection the program starts on: --database given on the command
  // line, else KORVELL_DATABASE, else the one remembered for this user; empty
  // for the program folder's files.
  static QString chosen(const QString& given);
  // Remembers connection for this user's next start (empty: the files). A
  // string holding a password is remembered without it, and answers false
  // then, for the caller to say so: Korvell never stores a password.
  static bool remember(const QString& connection);
  static QString remembered();
  // The connection as messages show it: without its password.
  static QString shown(const QString& connection);
};
