#pragma once

#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "Storages.h"

#include <string>

// A receipt on which the solver's method breaks down, choosing the same phase-1
// pivot twice, at its own form factor 0.8 and at 1.0, while a composition
// exists. Found by a search: the seeded blend problems (CompositionProblem.h,
// seed 4333 of three materials) rounded to a laboratory's tenths of a percent,
// norm curves made non-decreasing as a norm keeps them, and the first that broke
// down at 0.8 kept.
struct PivotTwiceReceipt {
  static constexpr int Materials = 3;
  static constexpr double passing[Materials][SieveCount] = {
      {57.7, 88.1, 97.6, 99.5, 100, 100, 100, 100, 100, 100, 100},
      {1.1, 2, 3.5, 6.1, 10.4, 17.2, 26.9, 39.6, 53.9, 67.5, 78.7},
      {0, 0, 0, 1.1, 8, 39.7, 83.3, 97.4, 99.7, 100, 100}};
  static constexpr double price[Materials] = {568, 538, 588};
  static constexpr double minShare[Materials] = {0, 7, 44};
  static constexpr double maxShare[Materials] = {93, 100, 75};
  static constexpr double lower[SieveCount] = {0,    11.3, 11.3, 13.2, 19.8, 41.5,
                                               76.5, 91.1, 91.1, 91.1, 96};
  static constexpr double upper[SieveCount] = {23.3, 23.3, 25,   25,  34.3, 48,
                                               84,   94.5, 96.9, 100, 100};

  // Its materials and norm made in the storages, and the receipt given them.
  static void fill(Receipt& receipt, MaterialStorage& materials, NormStorage& norms) {
    const NormRef norm = norms.lookupTyped(norms.create(""));
    // From the coarsest sieve down, so the setters' keeping the curves rising moves nothing.
    for (int s = SieveCount - 1; s >= 0; --s)
      norm->setUpper(s, upper[s]);
    for (int s = SieveCount - 1; s >= 0; --s)
      norm->setLower(s, lower[s]);
    receipt.setNorm(norm->id());
    for (int k = 0; k < Materials; ++k) {
      const MaterialRef material = materials.lookupTyped(materials.create(""));
      for (int s = SieveCount - 1; s >= 0; --s)
        material->setPassing(s, passing[k][s]);
      material->setPrice(price[k]);
      receipt.addMaterial(material->id());
      receipt.setMinShare(k, minShare[k]);
      receipt.setMaxShare(k, maxShare[k]);
    }
    receipt.setFormFactor(0.8);
  }
};
