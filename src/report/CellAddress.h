#pragma once

#include <string>

// A1 addresses of the report's cells: "E23" moved by whole columns and rows,
// and the range a block from there spans ("E23:P24"). Raises
// std::invalid_argument for an address that is not letters then a row number.
std::string shiftedAddress(const std::string& address, int columns, int rows);
std::string blockRange(const std::string& topLeft, int columns, int rows);
