#pragma once

#include <QString>

#include <string>
#include <string_view>

// The order in which document names are listed, the same in the folder
// panel's trees and in the choosers: alphabetical whatever the case, ё with
// е, and numbers by their value.

// A key that compares byte by byte in that order.
std::string nameSortKey(const QString& name);

// Negative, zero or positive as name a sorts before, with or after name b,
// given their keys; equal keys fall back to the names as typed.
int compareNames(const std::string& keyA, const QString& a, const std::string& keyB,
                 const QString& b);

// The same order for names held as the model holds them, in code page 1251,
// with no QString made: a list of many names builds its keys at the speed of
// a table lookup a byte. appendNameSortKey adds the very bytes nameSortKey
// gives for the name's text; compareNameBytes is compareNames on such names.
void appendNameSortKey(std::string_view cp1251, std::string& key);
int compareNameBytes(std::string_view keyA, std::string_view a, std::string_view keyB,
                     std::string_view b);
