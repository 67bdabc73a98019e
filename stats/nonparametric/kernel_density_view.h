// kernel_density_view.h: KDENSITY, the kernel density view of a series: its options, the
// automatic bandwidth, the estimate on the grid and the saved matrix.
#pragma once

#include "core/text/vstring.h"
#include "stats/nonparametric/kernel_engine.h"

#include <span>
#include <string>

namespace zolvin {

class series;
class viewObject;

// The options of KDENSITY, as its option words set them.
struct KernelDensityOptions {
    // Flags as the dialog's radio buttons and check box transfer them (1 on, 0 off).
    int epanechnikov = 1;
    int triangular = 0;
    int uniform = 0;
    int normal = 0;
    int biweight = 0;
    int triweight = 0;
    int cosinus = 0;
    int automaticBandwidth = 1;
    int userBandwidth = 0;
    std::string bandwidthText;
    int bracket = 0;
    std::string pointsText = "100";
    int linearBinning = 1;
    int exact = 0;
    std::string matrixName;

    // The defaults, then the option words (at most 20): K=<letter>, B=<h>, O=<name>, X, B,
    // S, and a word evaluating to a positive integer as the number of points.
    void parse(std::span<const vstring> options);
    // The number of points an integer from 1 to 10000 and a user bandwidth positive; false
    // with the reason in `reason` otherwise (the offending field emptied).
    bool check(std::string &reason);
    // Interactively the dialog "KERNELDENSITY" opens until the check passes (the reason on
    // the status line; Cancel ends silently, error 999); then the check again, whose failure
    // is error 80 "Kernel density options may be invalid.".
    bool confirm();
    // Kernel, bandwidth (when user-given), points, binning and bracket into the record.
    void toKernelOptions(KernelOptions &record) const;
};

// The automatic bandwidth of the values: 0.9 min(s, IQR/1.34) n^-0.2 (s alone when the
// IQR is 0; s with divisor n, quartiles by the p m rule) times the kernel's factor. NA when
// it cannot be computed.
double automaticKernelBandwidth(std::span<const double> values, int kernel);

// The KDENSITY view: estimates the density, saves the matrix when O= names one, and answers
// the graph (null with the error set).
viewObject *kernelDensityView(series &source, std::span<const vstring> options);

// Fills the series view slot of KDENSITY and registers the dialog's template.
void installKernelDensityView();

} // namespace zolvin
