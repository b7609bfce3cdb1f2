#pragma once

#include "Libraries.h"

#include <string>
#include <vector>

// The folder named on the command line in the form Libraries::load takes:
// its path's bytes ending in a separator.
std::string folderPath(const std::string& argument);

// Loads the three libraries of a folder the program's way (or, for a
// connection string, of a database: see loadDatabase) and words every
// problem in Russian (UTF-8) into err, one line each. Answers Success, InUse
// when a running copy holds the folder, or Unreadable for any other problem.
int loadFolder(Libraries& libraries, const std::string& folder, LoadMode mode, std::string& err);

// A problem in the window's words, in UTF-8, one line without its end.
std::string problemText(const LibraryProblem& problem);

// What a load dropped and where the file's copy went, or would go after a check.
std::string lossText(const DataLoss& loss, LoadMode mode);
