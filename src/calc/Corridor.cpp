#include "Corridor.h"

std::pair<double, double> corridor(double f, double lo, double hi, double edge) {
  const double w = (hi - lo) * 0.5 * (1 - f);
  const double lower = (lo > 0 && lo < edge) ? lo + w : lo;
  const double upper = (hi > 0 && hi < edge) ? hi - w : hi;
  return {lower, upper};
}
