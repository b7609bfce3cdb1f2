#pragma once

#include "platform/DocumentKind.h"

#include <QString>

#include <optional>

// The height of a document window's grid pane as the user last dragged the
// split bar, one for each kind of document, kept in the settings beside the
// bar layout: a window opened later starts from it.
namespace PaneSplit {

std::optional<int> remembered(DocumentKind kind);
void remember(DocumentKind kind, int gridHeight);
// The settings key of a window setting kept per kind: view_state/-group-Kind/value.
QString kindKey(DocumentKind kind, const char* group, const char* value);

} // namespace PaneSplit
