#pragma once

#include <QString>

// Numbers in the grids: "%0.2f" with a point whatever the process locale.
QString formatValue(double x);

// A number typed into a cell: the longest numeric prefix after leading blanks,
// 0 when there is none (so an empty cell reads as 0), as the library files read.
double cellNumber(const QString& text);
