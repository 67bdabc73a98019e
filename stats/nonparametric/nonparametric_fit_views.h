// nonparametric_fit_views.h: LINEFIT, KERFIT and NNFIT, the group views that draw the second
// member against the first with a fitted curve (a global polynomial after transformations, a
// local polynomial kernel regression, a nearest-neighbour LOESS) and save the fitted values.
#pragma once

#include "core/text/vstring.h"
#include "stats/nonparametric/kernel_density_view.h"

#include <span>
#include <string>

namespace zolvin {

class series_list;
class viewObject;

// The options of LINEFIT as the dialog "FITOPTIONS" transfers them (flags 1 on, 0 off;
// exactly one Y flag and one X flag on).
struct GlobalRegOptions {
    int yNone = 1;
    int yLog = 0;
    int yInverse = 0;
    int yPower = 0;
    int yBoxCox = 0;
    std::string yPowerText = "1";
    std::string yBoxCoxText = "0";
    int xNone = 1;
    int xLog = 0;
    int xInverse = 0;
    int xPower = 0;
    int xBoxCox = 0;
    int xPolynomial = 0;
    std::string xPowerText = "1";
    std::string xBoxCoxText = "0";
    std::string degreeText = "1";
    int robust = 0;
    std::string iterationsText = "4";
    std::string fittedName;

    // The defaults, then the option words (at most 20): S=name, XD=, XP=, XB=, YP=, YB=, M=
    // and the words XL, YL, XI, YI. Other words are ignored.
    void parse(std::span<const vstring> options);
    // The transformation parameters numbers and the degree an integer from 0 to 25; false
    // with the reason, the offending field emptied and any recoverable error dropped.
    bool check(std::string &reason);
    // The dialog loop when a dialog may be shown (Cancel: error 999), then the check once
    // more: a failure is error 80 "Regression scatterplot options may be invalid.".
    bool confirm();
};

// The compact form of GlobalRegOptions the fit uses.
struct GlobalRegSpec {
    int yTransform = 0;      // 0 none, 1 log, 2 inverse, 3 power, 4 Box-Cox
    int xTransform = 0;      // as yTransform, 5 polynomial
    double yParameter = 0.0; // the power or Box-Cox parameter of Y
    double xParameter = 0.0; // of X; the degree for the polynomial
    int degree = 1;          // the polynomial degree of the fit
    int iterations = 0;      // robustness passes, 0 to 1000

    static GlobalRegSpec fromOptions(const GlobalRegOptions &options);
    // The label of the transformed Y (which = 1) or X (which = 0) of the given name; error
    // 500 (and an empty text) for an unknown transformation code.
    std::string axisLabel(int which, const std::string &name) const;
    // The option words that reproduce the specification ("yl", "xd=3", "i=2", ...).
    std::string optionText() const;
};

// The options of KERFIT as the dialog "KERNELREG" transfers them: the kernel, bandwidth,
// bracket, points and method fields of KDENSITY, then the regression type.
struct KernelRegOptions {
    KernelDensityOptions kernel; // its matrixName stays empty
    int nadarayaWatson = 0;
    int localLinear = 1;
    int localPolynomial = 0;
    std::string degreeText = "2";
    std::string fittedName;

    // The defaults, then the option words (at most 20): S=name, K=letter, B=h, D=degree, X, B
    // and a word evaluating to a positive integer as the number of points.
    void parse(std::span<const vstring> options);
    // The points and bandwidth checks of KDENSITY, then the degree text an integer from 0
    // to 25 (whatever the regression type).
    bool check(std::string &reason);
    // As GlobalRegOptions::confirm; the batch failure's detail is "Kernel regression
    // scatterplot options may be invalid.".
    bool confirm();
    // As KernelDensityOptions::toKernelOptions, with the degree of the regression type.
    void toKernelOptions(KernelOptions &record) const;
};

// The options of NNFIT as the dialog "LOCALREGRESSION" transfers them.
struct LocalRegOptions {
    std::string spanText = "0.3";
    std::string degreeText = "1";
    int localWeighting = 1;
    int robust = 0;
    int symmetric = 0;
    int bracket = 0;
    std::string iterationsText = "4";
    int exact = 0;
    int subsampling = 1;
    std::string pointsText = "100";
    std::string fittedName;

    // The defaults, then the option words (at most 20): S=name, B=span, D=degree,
    // M=iterations, X, U, B, S and a word evaluating to a positive integer as the points.
    void parse(std::span<const vstring> options);
    // The degree an integer from 0 to 25; with subsampling the points an integer from 1 to
    // 10000 and the span in (0, 1]; with the exact method the span a positive number; with
    // robustness the iterations an integer from 1 to 1000.
    bool check(std::string &reason);
    // As GlobalRegOptions::confirm; the detail is "Local regression scatterplot options may be
    // invalid.".
    bool confirm();
};

// The views: X is member 0 and Y member 1 (at their lags), over the current sample less the
// observations where either is NA. Each answers the graph of X against Y and the fit(s) in
// ascending X, or null with the error set: 626 for fewer than two members, 80 for options that
// fail their check in a program, 83 when the fitted series' name belongs to another kind of
// object. The fitted values are written (S=) before the graph is made, so that without a
// graph layer the series are saved and the view answers 950 "Graph".
viewObject *lineFitView(series_list &group, std::span<const vstring> options);
viewObject *kernelFitView(series_list &group, std::span<const vstring> options);
viewObject *nearestNeighborFitView(series_list &group, std::span<const vstring> options);

// Fills the group view slots of NNFIT, LINEFIT and KERFIT and registers the dialogs.
void installNonparametricFitViews();

} // namespace zolvin
