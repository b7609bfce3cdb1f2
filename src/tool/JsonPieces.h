#pragma once

#include "JsonText.h"

#include <string>

// The pieces the tool's JSON objects are built of, beside the model's JsonText.

// A JSON array of numbers at full precision.
template <class Values>
void appendNumbers(std::string& out, const Values& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i)
      out += ", ";
    appendJsonNumber(out, values[i]);
  }
  out += ']';
}

// The separator before a member that is not the object's first, and its key.
inline void appendKey(std::string& out, const char* key) {
  out += ", \"";
  out += key;
  out += "\": ";
}
