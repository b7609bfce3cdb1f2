#include "FallbackSolver.h"

#include "CompositionProgramme.h"

SolveResult solveCompositionByFallback(unsigned n, unsigned m, const double* lower,
                                       const double* upper, const double* passing, double* shares,
                                       const double* price, const double* minShare,
                                       const double* maxShare) {
  const ProgrammeArrays arrays{
      static_cast<int>(n), static_cast<int>(m), lower, upper, passing, price, minShare, maxShare};
  CostProgramme programme;
  buildCostProgramme(programme, arrays);
  const LinearProgramme::Status status = programme.lp.solve();
  for (unsigned k = 0; k < n; ++k)
    shares[k] = status == LinearProgramme::Status::Optimal
                    ? programme.lp.columnValue(static_cast<int>(k))
                    : 0.0;
  switch (status) {
  case LinearProgramme::Status::Optimal:
    return Solved;
  case LinearProgramme::Status::Infeasible:
    return NoSolution;
  case LinearProgramme::Status::Unbounded:
  case LinearProgramme::Status::Failed:
    break;
  }
  return NumericFailure;
}
