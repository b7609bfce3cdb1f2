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

// The three files of one fuzz input: materials, norms and receipts separated
// by NUL bytes; a part that is missing is an empty file.
LibraryTexts splitTrio(const std::uint8_t* data, std::size_t size);

// Loads the trio from the texts, checks every document, saves; loads what was
// saved, checks again, saves once more and requires the same bytes. Aborts
// with a message naming the broken property, which libFuzzer reports as a crash.
void checkLibraryCycle(const LibraryTexts& texts);

// Saves what the program makes of the trio, then cuts each of the three saved
// libraries at every byte (or, when long, at many): each cut library either
// loads everything it holds, so that saving it gives back the same bytes, or
// keeps a copy of itself. Aborts naming the broken property.
void checkCutsOfLibrary(const LibraryTexts& texts);

// Small libraries whose ids the receipt seeds name, for the receipt reader's target.
const std::string& fixedMaterials();
const std::string& fixedNorms();
