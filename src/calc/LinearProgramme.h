#pragma once

#include <limits>
#include <memory>
#include <utility>
#include <vector>

// A linear programme for GLPK's simplex, minimised, with its sensitivity:
// the analysis of a composition asks these questions and no others, so GLPK's
// header stays in one file. Bounds are -Infinity or +Infinity where a side is
// open. Every index counts from 0. One programme belongs to one thread.
class LinearProgramme {
public:
  static constexpr double Infinity = std::numeric_limits<double>::infinity();
  enum class Status { Optimal, Infeasible, Unbounded, Failed };
  // Where a variable or a row stands in the optimal basis.
  enum class Place { Basic, AtLower, AtUpper, Free, Fixed };

  LinearProgramme();
  ~LinearProgramme();
  LinearProgramme(const LinearProgramme&) = delete;
  LinearProgramme& operator=(const LinearProgramme&) = delete;

  int addColumn(double lower, double upper, double cost);
  // A row of the given coefficients (column, value); lower may not exceed upper.
  int addRow(const std::vector<std::pair<int, double>>& coefficients, double lower, double upper);
  void setColumnBounds(int column, double lower, double upper);
  void setRowBounds(int row, double lower, double upper);
  void setCost(int column, double cost);
  // Replaces a column's coefficients (row, value); the basis is kept for the next solve.
  void setColumnCoefficients(int column, const std::vector<std::pair<int, double>>& coefficients);

  // Starts from the last basis when there is one: a small change solves in a few steps.
  // The options are fixed here, for every programme of the program: the analysis's
  // and the optimisation's fallback give the same answers for the same programme.
  Status solve();
  // Forgets the last basis: the next solve starts from the rows' own.
  void forgetBasis();

  double objective() const;
  double columnValue(int column) const;
  double rowValue(int row) const;
  // d(objective)/d(bound) of the active bound; reduced costs for columns.
  double columnDual(int column) const;
  double rowDual(int row) const;
  Place columnPlace(int column) const;
  Place rowPlace(int row) const;
  // The range of a basic column's cost within which the basis stays optimal.
  std::pair<double, double> basicCostRange(int column) const;

  // Frees GLPK's memory of the calling thread; no programme of it may be alive.
  static void releaseThreadMemory();

private:
  struct Glpk;
  std::unique_ptr<Glpk> lp_;
};
