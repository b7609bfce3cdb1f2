#pragma once

#include "DocumentState.h"

#include <string>
#include <string_view>
#include <vector>

class NormStorage;

// A norm as a standard tabulates it, read from the data file installed with
// the program (data/standard-norms): its name and the table it comes from in
// code page 1251, the envelope finest sieve first and the requirements.
struct StandardNorm {
  std::string name;
  std::string source;
  NormState state;
};

struct StandardNormsRead {
  std::vector<StandardNorm> norms;
  std::string error; // UTF-8, empty when every row was read
  int errorLine = 0; // the first line that could not be read
};

// Reads the data file's UTF-8 text: one norm a line, fields separated by ';':
// name; source; eleven "lower-upper" pairs (or one value for both) finest
// first; up to RequirementCount requirement texts. Lines that are empty or
// begin with '#' are comments. A row whose envelope is not one (a bound
// outside 0-100, lower above upper, a curve falling towards the coarse
// sieves) stops the read: a half-read table would be a wrong norm.
StandardNormsRead parseStandardNorms(std::string_view utf8);
StandardNormsRead readStandardNormsFile(const std::string& path);

// Adds each norm that the library does not hold by name yet, through the
// setters as an undo does; answers the ids of the norms added, in order.
std::vector<std::string> addStandardNorms(NormStorage& library,
                                          const std::vector<StandardNorm>& norms);
