#pragma once

#include "DocumentState.h"
#include "JsonText.h"
#include "Sieves.h"

#include <span>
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

// A material's values after its name, as export and import print them; every
// field of its state by name, so one added there fails to bind until printed.
// The passing is the state's, on the default series, unless measured is given
// (a material's grading on its own series).
inline void appendMaterialValues(std::string& out, const MaterialState& m,
                                 std::span<const double> measured = {}) {
  // own: the measured values, which the caller gives as measured.
  const auto& [passing, price, powder, trueDensity, bulkDensity, activity, own] = m;
  appendKey(out, "passing");
  if (measured.empty())
    appendNumbers(out, passing);
  else
    appendNumbers(out, measured);
  appendKey(out, "price");
  appendJsonNumber(out, price);
  appendKey(out, "mineralPowder");
  out += powder ? "true" : "false";
  appendKey(out, "trueDensity");
  appendJsonNumber(out, trueDensity);
  appendKey(out, "bulkDensity");
  appendJsonNumber(out, bulkDensity);
  appendKey(out, "specificActivity");
  appendJsonNumber(out, activity);
}
