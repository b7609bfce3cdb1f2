#pragma once

#include <QString>

#include <optional>

// A number typed into a view's cell. A comma counts as the decimal point as
// well: it is the separator a Russian-speaking user types, and stopping at it
// would silently store 12 for "12,5". Everything else reads as cellNumber:
// leading blanks skipped, the longest numeric prefix, 0 when there is none.
double typedNumber(const QString& text);

// A text that is one number and nothing else, as a spreadsheet shows one: a
// comma or a point as the decimal point, the blanks that group thousands left
// out. Nothing for any other text and for infinity or NaN, where a field must
// refuse what it cannot read rather than take 0.
std::optional<QString> plainNumberText(QString text);
std::optional<double> wholeNumber(const QString& text);
