#pragma once

#include <string>

class Libraries;

// A small example for a new program folder: a few typical materials, a norm
// and one receipt on it, every name beginning with "Пример", so that a new
// user sees a working mix in the first minute. The norm's envelope is the
// example's own, not a standard's table: the standards' norms come from
// their data file (StandardNorms.h). Answers the receipt's id.
std::string addExampleLibrary(Libraries& libraries);
