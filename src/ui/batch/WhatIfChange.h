#pragma once

#include "BatchOptimize.h"

#include <QString>

#include <optional>

// The what-if's change as its three fields hold it: a new price, or a change
// of the price in percent, and a new grading. A text that is not a number, a
// price outside what an import takes, a fall of 100 % or more and an empty
// form are refused with the field and the reason, never read as 0.
struct TypedChange {
  enum class Field { None, Price, Percent, Passing };
  std::optional<MaterialChange> change; // none when refused
  Field field = Field::None;            // the field the refusal is about
  QString refusal;
};

// currentPrice is the material's price now, which a change in percent starts from.
TypedChange readTypedChange(double currentPrice, const QString& price, const QString& percent,
                            const QString& grading);

// "от 0 до 10 000 000 руб/т": the prices a field takes, as its refusals say them.
QString priceRangeText();
