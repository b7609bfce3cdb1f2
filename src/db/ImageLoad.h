#pragma once

#include "DocumentState.h"
#include "LibraryRows.h"
#include "ReceiptSources.h"

#include <functional>
#include <string>
#include <vector>

// A new folder of this process's own (mode 0700) under TMPDIR, ending in a
// separator, for the files that rows make. Throws DatabaseError.
std::string privateFolder();

// Reads what a database holds through the program's own readers: the rows of
// image become, in a private folder, the files a save of theirs would write,
// and load reads that folder (as a check: the same losses, nothing written,
// no copy), then the folder goes. The tool and the window load so, each with
// the observers and messages of its own.
void loadThroughFolder(const DatabaseImage& image,
                       const std::function<void(const std::string& folder)>& load);

// A document's record read back into what its setters set: what a running
// copy applies when another changed the document, through the same setters
// and observers as a typed change. Receipts find their materials and norm in
// sources. The name the record holds goes into name.
DocumentState stateOfRecord(LibraryKind kind, const std::string& record,
                            const ReceiptSources& sources, std::string& name);

// The ids of the documents a document's record names (a receipt's norm and
// materials; none for the others): what a write holds against a delete to
// its commit (LibraryDatabase::Change::names).
std::vector<std::string> namesOf(const Document& document);
