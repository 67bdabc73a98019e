// residual_views.h: the equation's coefficient covariance table and the make-residuals dialog;
// the residual views and procedures themselves are operations of `Equation`.
#pragma once

#include "equation/likelihood_family.h"
#include "output/labeled_tables.h"

#include <string>

namespace zolvin {

class Equation;

// The coefficient covariance of an equation's results as a labelled sheet:
// the coefficient labels (or names), then the variance labels, with every
// "*" left out, on both edges; title "Coefficient Covariance Matrix". The
// table owns a copy of the covariance, so it outlives a new estimation.
class CovarianceTable : public LabeledMatrixTable {
public:
    CovarianceTable(Equation &equation, workfile *wf);
};

// The label text of the covariance table of an equation.
vstring covarianceLabelText(const Equation &equation);

// The record of the "Make Residuals" dialog: the three kind buttons and the
// series name (24 characters).
struct MakeResidualsRecord {
    int ordinary = 1;
    int standardized = 0;
    int generalized = 0;
    std::string name;
};

// Runs the "Make Residuals" dialog on the record with the mask of kinds
// not available (1 ordinary, 2 standardized, 4 generalized: their buttons
// are disabled). Answers 1 on OK (the record then holds the answer), else 2.
int runMakeResidualsDialog(MakeResidualsRecord &record, int unavailableMask);

// The mask of residual kinds an equation does not offer, and the kind it
// makes of the one asked for (the kind is changed where it is not offered).
int unavailableResidualKinds(const Equation &equation, ResidualKind &kind);

// Registers the dialog template of the make-residuals dialog.
void installResidualDialogs();

} // namespace zolvin
