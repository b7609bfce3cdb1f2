#pragma once

#include <QString>

// A number typed into a view's cell. A comma counts as the decimal point as
// well: it is the separator a Russian-speaking user types, and stopping at it
// would silently store 12 for "12,5". Everything else reads as cellNumber:
// leading blanks skipped, the longest numeric prefix, 0 when there is none.
double typedNumber(const QString& text);
