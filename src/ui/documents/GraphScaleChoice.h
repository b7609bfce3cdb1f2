#pragma once

#include "platform/DocumentKind.h"

// Whether a document window shows its graph on the 0.45-power scale, as the
// user last chose for windows of the kind, kept in the settings beside the
// split: a window opened later starts from it.
namespace GraphScaleChoice {

bool powerChosen(DocumentKind kind);
void choosePower(DocumentKind kind, bool power);

} // namespace GraphScaleChoice
