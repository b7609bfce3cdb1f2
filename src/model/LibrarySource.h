#pragma once

#include "Libraries.h"

#include <vector>

// Where a run's three libraries come from, read in two steps so that a window
// can stay live while they load. claim runs first, on the caller's thread, and
// takes whatever keeps a second copy of the program out (a folder's locks):
// nothing may act on the libraries' files before it. read then fills the
// libraries claim made and may run on a worker: it touches nothing but them
// and the observers given, which are the worker's own. A folder is one source
// (FolderSource.h); another, a database say, answers the same two calls.
class LibrarySource {
public:
  virtual ~LibrarySource() = default;
  virtual std::vector<LibraryProblem> claim(Libraries& libraries) = 0;
  virtual std::vector<LibraryProblem> read(Libraries& libraries,
                                           const Libraries::Observers& observers) = 0;
};
