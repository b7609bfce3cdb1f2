#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The three library files a fuzz input stands for; an empty text is an empty file.
struct LibraryTexts {
  std::string materials;
  std::string norms;
  std::string receipts;
};

// Loads the trio from the texts, checks every document, saves; loads what was
// saved, checks again, saves once more and requires the same bytes. Aborts
// with a message naming the broken property, which libFuzzer reports as a crash.
void checkLibraryCycle(const LibraryTexts& texts);

// Small libraries whose ids the receipt seeds name, for the receipt reader's target.
const std::string& fixedMaterials();
const std::string& fixedNorms();
