#include "DocumentState.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

MaterialState capture(const Material& m) {
  std::optional<OwnSeriesState> own;
  if (!m.sieves().isDefault())
    own = OwnSeriesState{m.sieves(), sieveGrading(m.measuredPassing()), {}};
  return {m.passing(),
          m.pricePerTonne(),
          m.isMineralPowder(),
          m.trueDensity(),
          m.bulkDensity(),
          m.specificActivity(),
          own};
}

NormState capture(const Norm& n) {
  std::optional<OwnSeriesState> own;
  if (!n.sieves().isDefault())
    own = OwnSeriesState{n.sieves(), sieveGrading(n.upperBounds()), sieveGrading(n.lowerBounds())};
  return {n.upper(), n.lower(), n.requirements(), own};
}

ReceiptState capture(const Receipt& r) {
  ReceiptState state;
  state.normId = r.norm() ? r.norm()->id() : std::string();
  state.entries.reserve(r.entries().size());
  for (const MaterialEntry& entry : r.entries())
    state.entries.push_back({entry.material->id(), entry.share, entry.minShare, entry.maxShare});
  state.bitumen = r.bitumen();
  state.skipVolume = r.skipVolume();
  state.formFactor = r.formFactor();
  state.testValues = r.testValues();
  state.target = r.target();
  return state;
}

// Sieve by sieve from the finest: a monotonic curve set so never drags a sieve
// already set, and every later one it drags is set after it.
template <class Set>
void setCurve(const Grading& curve, Set set) {
  for (int s = 0; s < SieveCount; ++s)
    set(s, curve[static_cast<std::size_t>(s)]);
}

template <class Set>
void setCurve(const SieveGrading& curve, Set set) {
  for (int s = 0; s < curve.count; ++s)
    set(s, curve[s]);
}

void restore(Material& m, const MaterialState& state) {
  // Every field by name: one added to MaterialState fails to bind until it is set here.
  const auto& [passing, price, powder, trueDensity, bulkDensity, activity, own] = state;
  // The series first: on the default one the curve goes through the setters
  // every window uses, on another through those of its own sieves.
  m.setSieves(own ? own->sieves : defaultSieves());
  if (own)
    setCurve(own->first, [&](int s, double x) { m.setMeasuredPassing(s, x); });
  else
    setCurve(passing, [&](int s, double x) { m.setPassing(s, x); });
  m.setPrice(price);
  m.setMineralPowder(powder);
  m.setTrueDensity(trueDensity);
  m.setBulkDensity(bulkDensity);
  m.setSpecificActivity(activity);
}

void restore(Norm& n, const NormState& state) {
  // The upper curve first may push the lower one down anywhere; the lower one
  // set after it never rises above the upper one, so it pushes nothing back.
  n.setSieves(state.own ? state.own->sieves : defaultSieves());
  if (state.own) {
    setCurve(state.own->first, [&](int s, double x) { n.setUpperBound(s, x); });
    setCurve(state.own->second, [&](int s, double x) { n.setLowerBound(s, x); });
  } else {
    setCurve(state.upper, [&](int s, double x) { n.setUpper(s, x); });
    setCurve(state.lower, [&](int s, double x) { n.setLower(s, x); });
  }
  for (int i = 0; i < RequirementCount; ++i)
    n.setRequirement(i, state.requirements[static_cast<std::size_t>(i)]);
}

void restoreLimits(Receipt& r, int i, const EntryState& entry) {
  // MAX first: a MIN set after it never drags it, as MIN + 1 <= MAX holds in
  // every state the setters make; a MIN below zero only MAX's drag sets.
  r.setMaxShare(i, entry.maxShare);
  r.setMinShare(i, entry.minShare);
  if (differs(r.minShareAt(i), entry.minShare))
    r.setMaxShare(i, entry.maxShare);
}

void restore(Receipt& r, const ReceiptState& state) {
  const std::string normId = r.norm() ? r.norm()->id() : std::string();
  if (normId != state.normId) {
    if (state.normId.empty())
      r.clearNorm();
    else
      r.setNorm(state.normId);
  }
  // The entries that name the same materials stay; the rest go from the end
  // and come back in order, as a receipt gains entries only at its end.
  const std::size_t common = std::min(r.entries().size(), state.entries.size());
  std::size_t keep = 0;
  while (keep < common && r.entries()[keep].material->id() == state.entries[keep].materialId)
    ++keep;
  for (int i = r.entryCount() - 1; i >= static_cast<int>(keep); --i)
    r.removeMaterial(i);
  for (std::size_t k = keep; k < state.entries.size(); ++k)
    r.addMaterial(state.entries[k].materialId);
  const int count = std::min(r.entryCount(), static_cast<int>(state.entries.size()));
  std::vector<double> shares;
  shares.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const EntryState& entry = state.entries[static_cast<std::size_t>(i)];
    restoreLimits(r, i, entry);
    shares.push_back(entry.share);
  }
  // The limits never drag a share, so the shares can all go in at once.
  r.setShares(shares);
  r.setBitumen(state.bitumen);
  r.setSkipVolume(state.skipVolume);
  r.setFormFactor(state.formFactor);
  for (int i = 0; i < TestValueCount; ++i)
    r.setTestValue(i, state.testValues[static_cast<std::size_t>(i)]);
  r.setTarget(state.target);
}

} // namespace

DocumentState captureState(const Document& document) {
  if (const auto* m = dynamic_cast<const Material*>(&document))
    return capture(*m);
  if (const auto* n = dynamic_cast<const Norm*>(&document))
    return capture(*n);
  if (const auto* r = dynamic_cast<const Receipt*>(&document))
    return capture(*r);
  return std::monostate();
}

void restoreState(Document& document, const DocumentState& state) {
  if (const auto* m = std::get_if<MaterialState>(&state))
    if (auto* material = dynamic_cast<Material*>(&document))
      restore(*material, *m);
  if (const auto* n = std::get_if<NormState>(&state))
    if (auto* norm = dynamic_cast<Norm*>(&document))
      restore(*norm, *n);
  if (const auto* r = std::get_if<ReceiptState>(&state))
    if (auto* receipt = dynamic_cast<Receipt*>(&document))
      restore(*receipt, *r);
}

namespace {

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool sameBits(bool a, bool b) { return a == b; }
bool sameBits(const std::string& a, const std::string& b) { return a == b; }
template <class T, std::size_t N>
bool sameBits(const std::array<T, N>& a, const std::array<T, N>& b) {
  return std::equal(a.begin(), a.end(), b.begin(),
                    [](const T& x, const T& y) { return sameBits(x, y); });
}
bool sameBits(const SieveGrading& a, const SieveGrading& b) {
  return a.count == b.count && sameBits(a.values, b.values);
}
// A series and its values are one field, as the values mean nothing on another series.
bool sameBits(const std::optional<OwnSeriesState>& a, const std::optional<OwnSeriesState>& b) {
  if (!a || !b)
    return !a && !b;
  return a->sieves == b->sieves && sameBits(a->first, b->first) && sameBits(a->second, b->second);
}

// The field of current becomes to's when from and to differ in it.
template <class T>
void patch(T& current, const T& from, const T& to) {
  if (!sameBits(from, to))
    current = to;
}

template <class T, std::size_t N>
void patchEach(std::array<T, N>& current, const std::array<T, N>& from,
               const std::array<T, N>& to) {
  for (std::size_t i = 0; i < N; ++i)
    patch(current[i], from[i], to[i]);
}

void patchFields(MaterialState& current, const MaterialState& from, const MaterialState& to) {
  patch(current.passing, from.passing, to.passing);
  patch(current.pricePerTonne, from.pricePerTonne, to.pricePerTonne);
  patch(current.mineralPowder, from.mineralPowder, to.mineralPowder);
  patch(current.trueDensity, from.trueDensity, to.trueDensity);
  patch(current.bulkDensity, from.bulkDensity, to.bulkDensity);
  patch(current.specificActivity, from.specificActivity, to.specificActivity);
  patch(current.own, from.own, to.own);
}

void patchFields(NormState& current, const NormState& from, const NormState& to) {
  patch(current.upper, from.upper, to.upper);
  patch(current.lower, from.lower, to.lower);
  patchEach(current.requirements, from.requirements, to.requirements);
  patch(current.own, from.own, to.own);
}

bool sameMaterials(const std::vector<EntryState>& a, const std::vector<EntryState>& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const EntryState& x, const EntryState& y) { return x.materialId == y.materialId; });
}

void patchEntries(std::vector<EntryState>& current, const std::vector<EntryState>& from,
                  const std::vector<EntryState>& to) {
  if (!sameMaterials(from, to)) {
    current = to;
    return;
  }
  // Entries that are no longer the ones the step changed are left alone.
  if (!sameMaterials(current, from))
    return;
  for (std::size_t i = 0; i < current.size(); ++i) {
    patch(current[i].share, from[i].share, to[i].share);
    patch(current[i].minShare, from[i].minShare, to[i].minShare);
    patch(current[i].maxShare, from[i].maxShare, to[i].maxShare);
  }
}

void patchFields(ReceiptState& current, const ReceiptState& from, const ReceiptState& to) {
  patch(current.normId, from.normId, to.normId);
  patchEntries(current.entries, from.entries, to.entries);
  patch(current.bitumen, from.bitumen, to.bitumen);
  patch(current.skipVolume, from.skipVolume, to.skipVolume);
  patch(current.formFactor, from.formFactor, to.formFactor);
  patchEach(current.testValues, from.testValues, to.testValues);
  if (from.target != to.target)
    current.target = to.target;
}

template <class Kind>
bool patchKind(DocumentState& current, const DocumentState& from, const DocumentState& to) {
  auto* now = std::get_if<Kind>(&current);
  const auto* a = std::get_if<Kind>(&from);
  const auto* b = std::get_if<Kind>(&to);
  if (!now || !a || !b)
    return false;
  patchFields(*now, *a, *b);
  return true;
}

} // namespace

DocumentState patchState(const DocumentState& current, const DocumentState& from,
                         const DocumentState& to) {
  DocumentState patched = current;
  if (!patchKind<MaterialState>(patched, from, to) && !patchKind<NormState>(patched, from, to))
    patchKind<ReceiptState>(patched, from, to);
  return patched;
}
