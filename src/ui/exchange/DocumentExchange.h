#pragma once

#include "platform/DocumentKind.h"

#include <QString>

#include <string>
#include <vector>

class MaterialStorage;
class Storage;
class QWidget;
struct WindowServices;

// The window side of import and export: the file dialogs, the preview, and
// the messages, all through the modal seam; the work itself is korvell_exchange's.
namespace DocumentExchange {

// Asks for a CSV, ODS or XLSX file, previews the materials it gives and,
// once the user agrees, adds them to the library as one step. A file that is
// no table, or a table with refused rows the user does not want to skip,
// imports nothing.
void importMaterials(QWidget* parent, MaterialStorage& materials, const WindowServices& services);

// Asks for a file name and writes the documents of ids (the whole library
// when none) as CSV; a file that cannot be written is said so.
void exportCsv(QWidget* parent, const Storage& storage, DocumentKind kind,
               const WindowServices& services, const std::vector<std::string>* ids = nullptr);

} // namespace DocumentExchange
