#pragma once

#include "ExchangeError.h"
#include "MaterialImport.h"
#include "Table.h"

#include <QString>

// The exchange library's faults in Russian, each naming the file it concerns.

// A file that could not be read as a table: one message, with the first bad row.
QString tableErrorText(const ExchangeError& error, const QString& fileName);

// Why a row gave no material, beginning with its row in the file.
QString refusalText(const RowRefusal& refusal, const Table& table);

// The heading of a column as the table's first row has it, else its letter.
QString columnTitle(const Table& table, int column);
