#pragma once

#include <QString>

#include <string>

// The order in which document names are listed, the same in the folder
// panel's trees and in the choosers: alphabetical whatever the case, ё with
// е, and numbers by their value.

// A key that compares byte by byte in that order.
std::string nameSortKey(const QString& name);

// Negative, zero or positive as name a sorts before, with or after name b,
// given their keys; equal keys fall back to the names as typed.
int compareNames(const std::string& keyA, const QString& a, const std::string& keyB,
                 const QString& b);
