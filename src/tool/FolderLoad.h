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

struct CommandLine;
class Receipt;

// The start of a command on one receipt that only reads (analyze, tradeoff):
// --format text or json and one --receipt, the folder loaded as a check with
// its losses in err, the receipt looked up. Answers the receipt, or null with
// code set to the exit code and err saying why.
const Receipt* readOneReceipt(const CommandLine& line, Libraries& libraries, const char* command,
                              std::string& err, int& code);
// The message for a receipt id the library does not hold.
std::string noReceiptText(const std::string& id, const std::string& libraryPath);
