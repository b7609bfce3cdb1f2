#pragma once

#include "DocRef.h"

// One material of a receipt with its share and the share's limits, in percent.
struct MaterialEntry {
  MaterialRef material;
  double share = 0;
  double maxShare = 100;
  double minShare = 0;
};
