#pragma once

#include <functional>
#include <optional>
#include <vector>

// The corners of a convex piecewise-linear function known only by its values,
// found exactly rather than sampled: between two points, each neighbouring
// chord extended is a line the function never goes below, so where the two
// lines cross the function either meets them (that crossing is a corner, and
// the stretch between is two straight pieces) or it does not (the crossing
// splits the stretch). A stretch without neighbours on one side is halved,
// and any stretch whose middle lies on its chord is straight, by convexity.
struct ConvexSample {
  double x = 0, y = 0;
  int tag = -1; // the caller's index of what gave y (a solve), or -1
};

struct ConvexBreakpointLimits {
  double tolerance = 0;   // a value this near a line lies on it
  double leastWidth = 0;  // a stretch narrower than this is taken as straight
  int evaluations = 2000; // at most this many values asked for
};

// evaluate(x) gives the function's value at x and a tag, or nothing where it
// has none (then that stretch is taken as straight). Starts from the points
// given (at least two, x ascending, each with its value); answers the corners
// and both ends, x ascending, the points on a straight stretch left out.
std::vector<ConvexSample>
convexBreakpoints(std::vector<ConvexSample> points,
                  const std::function<std::optional<ConvexSample>(double)>& evaluate,
                  const ConvexBreakpointLimits& limits);

// The index of the corner farthest from the straight line between the first
// and the last point, both axes scaled to their ranges; none when no point
// stands off that line.
std::optional<std::size_t> kneeOf(const std::vector<ConvexSample>& points);
