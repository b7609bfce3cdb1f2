#include "GlpkReference.h"

#include "LinearModel.h"

#include <glpk.h>

#include <vector>

namespace {

// Adds one row of the constraint's coefficients with the given bounds.
void addRow(glp_prob* lp, const ModelConstraint& c, int type, double lower, double upper) {
  const int r = glp_add_rows(lp, 1);
  glp_set_row_bnds(lp, r, type, lower, upper);
  std::vector<int> index(1, 0);
  std::vector<double> value(1, 0.0);
  for (std::size_t k = 0; k < c.coefficients.size(); ++k)
    if (c.coefficients[k] != 0) {
      index.push_back(static_cast<int>(k) + 1);
      value.push_back(c.coefficients[k]);
    }
  glp_set_mat_row(lp, r, static_cast<int>(index.size()) - 1, index.data(), value.data());
}

} // namespace

ReferenceAnswer solveWithGlpk(const CompositionProblem& problem) {
  const LinearModel model = linearModel(problem);
  glp_prob* lp = glp_create_prob();
  glp_set_obj_dir(lp, GLP_MIN);
  glp_add_cols(lp, static_cast<int>(model.cost.size()));
  for (std::size_t k = 0; k < model.cost.size(); ++k) {
    glp_set_col_bnds(lp, static_cast<int>(k) + 1, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(lp, static_cast<int>(k) + 1, model.cost[k]);
  }
  // Each side a row of its own: a constraint whose two sides cross is then
  // simply infeasible, as the definition has it.
  for (const ModelConstraint& c : model.constraints) {
    if (c.least && c.most && *c.least == *c.most) {
      addRow(lp, c, GLP_FX, *c.least, *c.most);
      continue;
    }
    if (c.least)
      addRow(lp, c, GLP_LO, *c.least, 0.0);
    if (c.most)
      addRow(lp, c, GLP_UP, 0.0, *c.most);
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
