#pragma once

#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "SieveGrading.h"

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A material's or a norm's values on a series other than the default, as it
// keeps them: the passing (material) or the upper and lower bounds (norm).
struct OwnSeriesState {
  SieveSet sieves;
  SieveGrading first;
  SieveGrading second; // a norm's lower bounds; none for a material
  bool operator==(const OwnSeriesState&) const = default;
};

// What a document's setters can set, copied out of it: an undone edit or
// delete sets it back through the same setters, so every observer hears the
// change as it heard the typed one. The name and the id are the library's.
struct MaterialState {
  Grading passing{};
  double pricePerTonne = 0;
  bool mineralPowder = false;
  double trueDensity = 0;
  double bulkDensity = 0;
  double specificActivity = 0;
  std::optional<OwnSeriesState> own; // none on the default series
  bool operator==(const MaterialState&) const = default;
};

struct NormState {
  Grading upper{};
  Grading lower{};
  std::array<std::string, RequirementCount> requirements;
  std::optional<OwnSeriesState> own; // none on the default series
  bool operator==(const NormState&) const = default;
};

struct EntryState {
  std::string materialId;
  double share = 0;
  double minShare = 0;
  double maxShare = 100;
  bool operator==(const EntryState&) const = default;
};

struct ReceiptState {
  std::string normId; // empty without a norm
  std::vector<EntryState> entries;
  double bitumen = 0;
  double skipVolume = 0;
  double formFactor = 0;
  std::array<double, TestValueCount> testValues{};
  std::optional<SieveGrading> target;
  bool operator==(const ReceiptState&) const = default;
};

using DocumentState = std::variant<std::monostate, MaterialState, NormState, ReceiptState>;

DocumentState captureState(const Document& document);
// Afterwards every field captureState copies equals the state's, bit for bit,
// for any state the setters can reach; the derived ones (a receipt's mix and
// price, a material's residues) follow as for a typed change. A receipt's
// materials and norm are looked up by id in their libraries.
void restoreState(Document& document, const DocumentState& state);
// current, with every field in which from and to differ (bit for bit) taken
// from to: a step done again or taken back moves only what it changed and
// keeps what other steps set. A curve is one field, as its sieves drag each
// other; so are a receipt's entries when their materials differ (the list
// with its shares and limits); otherwise each entry's share and limits are
// fields of their own. States of different kinds leave current as it is.
DocumentState patchState(const DocumentState& current, const DocumentState& from,
                         const DocumentState& to);
