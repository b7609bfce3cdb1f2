#pragma once

#include "LibrarySource.h"

#include <string>
#include <utility>

// The three library files of a folder (the bytes of its path, ending in a
// separator): claim opens and locks all three, read reads them in the load
// order (Libraries::open, Libraries::read).
class FolderSource : public LibrarySource {
public:
  explicit FolderSource(std::string folder, LoadMode mode = LoadMode::Edit)
      : folder_(std::move(folder)), mode_(mode) {}

  std::vector<LibraryProblem> claim(Libraries& libraries) override {
    return libraries.open(folder_, mode_);
  }
  std::vector<LibraryProblem> read(Libraries& libraries,
                                   const Libraries::Observers& observers) override {
    return libraries.read(observers);
  }

private:
  std::string folder_;
  LoadMode mode_;
};
