// resid_table.h: the residual table of an estimated equation: actual, fitted and residual values
// with a text plot of each residual against bands of one standard error of the regression.
#pragma once

#include "output/spreadsheet.h"

#include <memory>

namespace zolvin {

class sample;
class series;
class workfile;

// A live sheet of five columns ("obs", "Actual", "Fitted", "Residual",
// "Residual Plot") and one row per observation of the workfile's range, only
// the rows of the estimation sample shown. Actual values and residuals are
// read from the two series when a cell is asked for; the fitted value is
// their difference. It owns the sample and both series, and is never
// editable.
class ResidTable : public SpreadSheet {
public:
    // standardError is the equation's S.E. of regression (NA counts as 0).
    // The plot's scale puts the largest of it and the included residuals'
    // absolute values at positions 12 and 245 and 0 at 128.5; when both are
    // 0 the scale is 0 and every point lies on the centre.
    ResidTable(std::unique_ptr<sample> used, std::unique_ptr<series> residuals,
               std::unique_ptr<series> actual, double standardError, workfile *wf);
    ~ResidTable() override;

    cell *getCell(int col, int row) override;

    double plotScale() const { return plotScale_; }
    double plotOffset() const { return plotOffset_; }
    // The plot position of a value: trunc(value x scale + offset).
    int plotPosition(double value) const;

private:
    std::unique_ptr<sample> sample_;    // the estimation sample
    std::unique_ptr<series> residuals_; // bound as the sheet's object
    std::unique_ptr<series> actual_;    // the dependent variable's copy
    double plotOffset_ = 128.5;
    double plotScale_ = 0.0;
    int observations_ = 0; // rows less the header row
};

} // namespace zolvin
