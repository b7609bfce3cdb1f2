#pragma once

#include "Libraries.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

// The Russian words for what the libraries report: one text per problem, as
// the start-up and exit boxes show them.
QStringList problemTexts(const std::vector<LibraryProblem>& problems);
// What a load had to drop, with the kept copy named.
QStringList lossTexts(const std::vector<DataLoss>& losses);

// The text of an exception for a message box. System texts come in the
// locale's encoding and paths as the file system spells them, so UTF-8 is
// tried first and code page 1251 taken otherwise.
QString errorText(const std::exception& error);
