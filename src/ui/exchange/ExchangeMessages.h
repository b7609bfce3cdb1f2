#pragma once

#include "ExchangeError.h"
#include "ImportMessages.h"
#include "MaterialImport.h"
#include "Table.h"

#include <QString>

// The exchange library's faults in Russian, each naming the file it concerns:
// the core's texts (ImportMessages.h) as the window shows them.

// A file that could not be read as a table: one message, with the first bad row.
QString tableErrorText(const ExchangeError& error, const QString& fileName);

// Why a row (or a column) gave no material, beginning with where it is in the file.
QString refusalText(const RowRefusal& refusal, const ImportView& view);

// The heading of a column of the view's table, else its letter or number.
QString columnTitle(const ImportView& view, int column);
