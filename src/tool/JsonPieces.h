#pragma once

#include "JsonText.h"
#include "Sieves.h"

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

// A material's values after its name, as export and import print them.
struct MaterialJson {
  const Grading& passing;
  double price;
  bool mineralPowder;
  double trueDensity;
  double bulkDensity;
  double specificActivity;
};

inline void appendMaterialValues(std::string& out, const MaterialJson& m) {
  appendKey(out, "passing");
  appendNumbers(out, m.passing);
  appendKey(out, "price");
  appendJsonNumber(out, m.price);
  appendKey(out, "mineralPowder");
  out += m.mineralPowder ? "true" : "false";
  appendKey(out, "trueDensity");
  appendJsonNumber(out, m.trueDensity);
  appendKey(out, "bulkDensity");
  appendJsonNumber(out, m.bulkDensity);
  appendKey(out, "specificActivity");
  appendJsonNumber(out, m.specificActivity);
}
