#include "ConvexBreakpoints.h"

#include <algorithm>
#include <cmath>

namespace {

struct Stretch {
  bool straight = false; // proven so: the function is its chord
};

double slope(const ConvexSample& a, const ConvexSample& b) { return (b.y - a.y) / (b.x - a.x); }

// Where the chords of the stretches beside [a, b] cross, and the value of
// the larger of the two lines there; none when they do not cross inside.
std::optional<ConvexSample> crossing(const std::vector<ConvexSample>& p, std::size_t i,
                                     double leastWidth) {
  if (i == 0 || i + 2 >= p.size())
    return std::nullopt;
  const ConvexSample& a = p[i];
  const ConvexSample& b = p[i + 1];
  const double left = slope(p[i - 1], a);
  const double right = slope(b, p[i + 2]);
  if (!(right > left))
    return std::nullopt;
  const double x = (b.y - a.y + left * a.x - right * b.x) / (left - right);
  if (!(x > a.x + leastWidth && x < b.x - leastWidth))
    return std::nullopt;
  return ConvexSample{x, std::max(a.y + left * (x - a.x), b.y + right * (x - b.x)), -1};
}

} // namespace

std::vector<ConvexSample>
convexBreakpoints(std::vector<ConvexSample> p,
                  const std::function<std::optional<ConvexSample>(double)>& evaluate,
                  const ConvexBreakpointLimits& limits) {
  std::vector<Stretch> stretches(p.size() - 1);
  int asked = 0;
  for (;;) {
    const auto open = std::find_if(stretches.begin(), stretches.end(),
                                   [](const Stretch& s) { return !s.straight; });
    if (open == stretches.end())
      break;
    const auto i = static_cast<std::size_t>(open - stretches.begin());
    const ConvexSample a = p[i], b = p[i + 1];
    if (b.x - a.x < 2 * limits.leastWidth || asked >= limits.evaluations) {
      open->straight = true;
      continue;
    }
    const std::optional<ConvexSample> lines = crossing(p, i, limits.leastWidth);
    const double x = lines ? lines->x : a.x + (b.x - a.x) * 0.5;
    ++asked;
    const std::optional<ConvexSample> value = evaluate(x);
    const double chord = a.y + slope(a, b) * (x - a.x);
    if (!value || chord - value->y <= limits.tolerance) {
      open->straight = true;
      continue;
    }
    const bool corner = lines && value->y - lines->y <= limits.tolerance;
    p.insert(p.begin() + static_cast<std::ptrdiff_t>(i + 1), *value);
    stretches[i].straight = corner;
    stretches.insert(stretches.begin() + static_cast<std::ptrdiff_t>(i + 1), Stretch{corner});
  }
  // Points on the straight line through their neighbours are no corners.
  std::vector<ConvexSample> corners{p.front()};
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const ConvexSample& a = corners.back();
    const ConvexSample& b = p[i + 1];
    const double chord = a.y + slope(a, b) * (p[i].x - a.x);
    if (chord - p[i].y > limits.tolerance)
      corners.push_back(p[i]);
  }
  if (p.size() > 1)
    corners.push_back(p.back());
  return corners;
}

std::optional<std::size_t> kneeOf(const std::vector<ConvexSample>& p) {
  if (p.size() < 3)
    return std::nullopt;
  const double width = p.back().x - p.front().x;
  double low = p.front().y, high = p.front().y;
  for (const ConvexSample& s : p) {
    low = std::min(low, s.y);
    high = std::max(high, s.y);
  }
  if (!(width > 0) || !(high > low))
    return std::nullopt;
  // Scaled to [0, 1] on both axes the chord's distance is a constant times
  // the vertical gap, so the largest gap names the knee.
  const auto v = [&](double y) { return (y - low) / (high - low); };
  const double v0 = v(p.front().y), v1 = v(p.back().y);
  std::optional<std::size_t> knee;
  double farthest = 0;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const double u = (p[i].x - p.front().x) / width;
    const double gap = std::fabs(v0 + (v1 - v0) * u - v(p[i].y));
    if (gap > farthest) {
      farthest = gap;
      knee = i;
    }
  }
  return knee;
}
