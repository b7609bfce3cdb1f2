#include "GlpkReference.h"

#include "LinearModel.h"

#include <glpk.h>

#include <vector>

namespace {

// Adds a row of the given bounds with the model row's coefficients.
void addRow(glp_prob* lp, const CompositionProblem& problem, const ModelRow& row, int type,
            double lower, double upper, std::vector<int>& index, std::vector<double>& value) {
  const int r = glp_add_rows(lp, 1);
  glp_set_row_bnds(lp, r, type, lower, upper);
  index.assign(1, 0);
  value.assign(1, 0.0);
  for (unsigned k = 0; k < problem.n; ++k) {
    const double a = row.coefficient(problem, k);
    if (a != 0) {
      index.push_back(static_cast<int>(k) + 1);
      value.push_back(a);
    }
  }
  glp_set_mat_row(lp, r, static_cast<int>(index.size()) - 1, index.data(), value.data());
}

} // namespace

ReferenceAnswer solveWithGlpk(const CompositionProblem& problem) {
  glp_prob* lp = glp_create_prob();
  glp_set_obj_dir(lp, GLP_MIN);
  glp_add_cols(lp, static_cast<int>(problem.n));
  for (unsigned k = 0; k < problem.n; ++k) {
    glp_set_col_bnds(lp, static_cast<int>(k) + 1, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(lp, static_cast<int>(k) + 1, problem.price[k]);
  }
  std::vector<int> index;
  std::vector<double> value;
  for (const ModelRow& row : modelRows(problem)) {
    const int column = static_cast<int>(row.index) + 1;
    if (row.kind == ModelRow::Share && !(row.hasLower && row.hasUpper && row.lower > row.upper)) {
      // Share limits are column bounds, as GLPK would be used for them.
      const double lower = row.hasLower ? row.lower : 0.0;
      glp_set_col_bnds(lp, column, row.hasUpper ? GLP_DB : GLP_LO, lower, row.upper);
      continue;
    }
    if (row.hasLower && row.hasUpper && row.lower <= row.upper) {
      const int type = row.lower == row.upper ? GLP_FX : GLP_DB;
      addRow(lp, problem, row, type, row.lower, row.upper, index, value);
      continue;
    }
    // One-sided rows, and two sides that cross (GLPK refuses those as one row).
    if (row.hasLower)
      addRow(lp, problem, row, GLP_LO, row.lower, 0.0, index, value);
    if (row.hasUpper)
      addRow(lp, problem, row, GLP_UP, 0.0, row.upper, index, value);
  }

  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  ReferenceAnswer answer;
  if (glp_simplex(lp, &parm) == 0) {
    const int status = glp_get_status(lp);
    if (status == GLP_OPT) {
      answer.verdict = ReferenceAnswer::Optimal;
      answer.cost = glp_get_obj_val(lp);
    } else if (status == GLP_NOFEAS) {
      answer.verdict = ReferenceAnswer::Infeasible;
    }
  }
  glp_delete_prob(lp);
  return answer;
}
