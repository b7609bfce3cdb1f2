#include "LinearProgramme.h"

#include <glpk.h>

#include <cfloat>
#include <vector>

struct LinearProgramme::Glpk {
  glp_prob* prob = glp_create_prob();
  ~Glpk() { glp_delete_prob(prob); }
};

namespace {

int boundType(double lower, double upper) {
  const bool low = lower > -LinearProgramme::Infinity;
  const bool up = upper < LinearProgramme::Infinity;
  if (low && up)
    return lower == upper ? GLP_FX : GLP_DB;
  return low ? GLP_LO : up ? GLP_UP : GLP_FR;
}

double finite(double x) {
  return x > -LinearProgramme::Infinity && x < LinearProgramme::Infinity ? x : 0.0;
}

LinearProgramme::Place place(int status) {
  switch (status) {
  case GLP_BS:
    return LinearProgramme::Place::Basic;
  case GLP_NL:
    return LinearProgramme::Place::AtLower;
  case GLP_NU:
    return LinearProgramme::Place::AtUpper;
  case GLP_NF:
    return LinearProgramme::Place::Free;
  default:
    return LinearProgramme::Place::Fixed;
  }
}

// GLPK tells an open end by the largest double.
double openEnd(double x) {
  if (x >= DBL_MAX)
    return LinearProgramme::Infinity;
  if (x <= -DBL_MAX)
    return -LinearProgramme::Infinity;
  return x;
}

// GLPK's sparse vector of (index, value) from 1, zeros left out.
struct SparseVector {
  std::vector<int> index{0};
  std::vector<double> value{0.0};

  explicit SparseVector(const std::vector<std::pair<int, double>>& coefficients) {
    for (const auto& [at, a] : coefficients) {
      if (a == 0)
        continue;
      index.push_back(at + 1);
      value.push_back(a);
    }
  }
  int size() const { return static_cast<int>(index.size()) - 1; }
};

} // namespace

LinearProgramme::LinearProgramme() : lp_(std::make_unique<Glpk>()) {
  glp_term_out(GLP_OFF);
  glp_set_obj_dir(lp_->prob, GLP_MIN);
}

LinearProgramme::~LinearProgramme() = default;

int LinearProgramme::addColumn(double lower, double upper, double cost) {
  const int j = glp_add_cols(lp_->prob, 1);
  glp_set_col_bnds(lp_->prob, j, boundType(lower, upper), finite(lower), finite(upper));
  glp_set_obj_coef(lp_->prob, j, cost);
  return j - 1;
}

int LinearProgramme::addRow(const std::vector<std::pair<int, double>>& coefficients, double lower,
                            double upper) {
  const int i = glp_add_rows(lp_->prob, 1);
  glp_set_row_bnds(lp_->prob, i, boundType(lower, upper), finite(lower), finite(upper));
  const SparseVector row(coefficients);
  glp_set_mat_row(lp_->prob, i, row.size(), row.index.data(), row.value.data());
  return i - 1;
}

void LinearProgramme::setColumnBounds(int column, double lower, double upper) {
  glp_set_col_bnds(lp_->prob, column + 1, boundType(lower, upper), finite(lower), finite(upper));
}

void LinearProgramme::setRowBounds(int row, double lower, double upper) {
  glp_set_row_bnds(lp_->prob, row + 1, boundType(lower, upper), finite(lower), finite(upper));
}

void LinearProgramme::setCost(int column, double cost) {
  glp_set_obj_coef(lp_->prob, column + 1, cost);
}

void LinearProgramme::setColumnCoefficients(
    int column, const std::vector<std::pair<int, double>>& coefficients) {
  const SparseVector entries(coefficients);
  glp_set_mat_col(lp_->prob, column + 1, entries.size(), entries.index.data(),
                  entries.value.data());
}

LinearProgramme::Status LinearProgramme::solve() {
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  if (glp_simplex(lp_->prob, &parm) != 0) {
    // A basis the factorisation found singular: once more from a fresh one.
    glp_std_basis(lp_->prob);
    if (glp_simplex(lp_->prob, &parm) != 0)
      return Status::Failed;
  }
  switch (glp_get_status(lp_->prob)) {
  case GLP_OPT:
    return Status::Optimal;
  case GLP_NOFEAS:
    return Status::Infeasible;
  case GLP_UNBND:
    return Status::Unbounded;
  default:
    return Status::Failed;
  }
}

void LinearProgramme::forgetBasis() { glp_std_basis(lp_->prob); }

double LinearProgramme::objective() const { return glp_get_obj_val(lp_->prob); }
double LinearProgramme::columnValue(int column) const {
  return glp_get_col_prim(lp_->prob, column + 1);
}
double LinearProgramme::rowValue(int row) const { return glp_get_row_prim(lp_->prob, row + 1); }
double LinearProgramme::columnDual(int column) const {
  return glp_get_col_dual(lp_->prob, column + 1);
}
double LinearProgramme::rowDual(int row) const { return glp_get_row_dual(lp_->prob, row + 1); }
LinearProgramme::Place LinearProgramme::columnPlace(int column) const {
  return place(glp_get_col_stat(lp_->prob, column + 1));
}
LinearProgramme::Place LinearProgramme::rowPlace(int row) const {
  return place(glp_get_row_stat(lp_->prob, row + 1));
}

std::pair<double, double> LinearProgramme::basicCostRange(int column) const {
  if (!glp_bf_exists(lp_->prob))
    glp_factorize(lp_->prob);
  double coef1 = 0, value1 = 0, coef2 = 0, value2 = 0;
  int var1 = 0, var2 = 0;
  const int k = glp_get_num_rows(lp_->prob) + column + 1;
  glp_analyze_coef(lp_->prob, k, &coef1, &var1, &value1, &coef2, &var2, &value2);
  return {openEnd(coef1), openEnd(coef2)};
}

void LinearProgramme::releaseThreadMemory() { glp_free_env(); }
