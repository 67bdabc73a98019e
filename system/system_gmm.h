// system_gmm.h: the moment conditions of a system estimated by GMM: their series, the bandwidth,
// prewhitening and long-run covariance that weight them, and the GMM form of a coefficient step.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <vector>

namespace zolvin {

class SysHandler;
class System;
class SystemStack;
class TriangularMatrix;

// The moment series of a system in one layout: n positions of the system
// sample by L moments, row-major (element t * L + m). Moment m belongs to
// equation `equationOf[m]`; `included[i][t]` says whether position t is in
// equation i's sample, `counts[i]` is that sample's size. A moment is 0 at
// the positions its equation leaves out.
struct MomentLayout {
    int observations = 0;
    std::vector<int> equationOf;
    std::vector<std::vector<char>> included;
    std::vector<int> counts;
    bool balanced = true; // every equation over every position

    int momentCount() const { return static_cast<int>(equationOf.size()); }
};

// How the lag terms of a long-run covariance are weighted.
enum class LagWeighting {
    none,             // Gamma_0 alone (White)
    power,            // w_j = j^a for j = 1 .. floor(4 (n/100)^(2/9))
    bartlett,         // w_j = 1 - j/B for j = 1 .. floor(B)
    quadraticSpectral // the quadratic-spectral kernel at j/B for j = 1 .. n - 1
};

// Omega = Gamma_0 + sum_j w_j (Gamma_j + Gamma_j'), L x L by rows. For the
// moments of equations i and k each sum runs over the positions t (and t - j)
// inside both equations' samples and is divided by max(n_i, n_k). The
// parameter is a for power sums and B for the kernels. Moments not centred.
// False with error 1 on a user break.
bool longRunCovariance(std::span<const double> moments, const MomentLayout &layout,
                       LagWeighting weighting, double parameter, std::vector<double> &omega);

// The weighting of a system's GMM estimation, read from the system's settings.
struct GmmWeightingSettings {
    bool white = false;
    bool quadratic = false;
    bool prewhitening = false;
    int bandwidthMethod = 0; // 0 fixed, 1 Andrews, 2 variable Newey-West
    int fixedBandwidth = -1; // -1: the Newey-West rule
    int prewhiteningLags = 1;
};

// The GMM weighting settings of a system.
GmmWeightingSettings gmmWeightingSettings(const System &system);

// The moments of a set-up system over the stack's residuals: the series
// g_m,t = e_it z_ij,t, the weighting update after a weight iteration (the
// bandwidth, the prewhitening and Omega) and the GMM moment matrices of a
// coefficient step. Works on a handler and a stack that outlive it.
class SystemGmm {
public:
    SystemGmm(SysHandler &handler, SystemStack &stack, const GmmWeightingSettings &settings);

    // The series from the current residuals (the instruments read on first
    // use, after the first stage has dropped collinear ones), kept aside too.
    bool computeMomentSeries();
    // The bandwidth, prewhitening and Omega into omega (order L). Errors:
    // 490 for a fixed bandwidth at or above n, 15 for a singular
    // autoregression, 1 for a user break.
    bool updateWeighting(TriangularMatrix &omega);
    // W = Omega^-1 for the next GMM step; error 15 when Omega is singular.
    bool makeWeighting(const TriangularMatrix &omega);
    // G W G' into moments (order m) and G W q into vector, with
    // G(c, m) = sum x_it,c z_ij,t / sqrt(n_i) over the m columns of the
    // regressors (stacked columns) and q the moments' sums over sqrt(n_i).
    bool buildMomentMatrices(std::span<const double> regressors, int m, TriangularMatrix &moments,
                             std::vector<double> &vector);
    // q'Wq / n at the current moment series and weighting.
    double criterion() const;
    double bandwidth() const { return bandwidth_; }
    // "White Covariance" or the kernel line.
    vstring descriptionLine() const;
    const MomentLayout &layout() const { return layout_; }
    std::span<const double> momentSeries() const { return copy_; }

private:
    bool readInstruments();
    bool fitAutoregressions(int p, std::vector<double> &rho, std::vector<double> &variance,
                            bool prewhiteningPass);
    bool selectBandwidth(const std::vector<double> &rho, const std::vector<double> &variance);
    std::vector<double> momentSums() const;

    SysHandler &handler_;
    SystemStack &stack_;
    GmmWeightingSettings settings_;
    MomentLayout layout_;
    std::vector<double> instruments_; // n x L by rows, 0 outside the equation's sample
    std::vector<double> moments_;     // n x L by rows; prewhitening may replace them
    std::vector<double> copy_;        // the series as computed
    std::vector<double> weighting_;   // L x L by rows
    double bandwidth_ = 0.0;
    bool ready_ = false;
};

} // namespace zolvin
