// multivariate_diagnostics.h: `multivariateDiagnostics`, the engine of the multivariate residual
// tests of a VAR or VEC: residual cross-correlations (as a matrix and as a correlogram graph),
// portmanteau statistics and serial-correlation LM statistics.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <vector>

namespace zolvin {

class Matrix;
class sample;
class series_list;
class var_list;
class viewObject;

// The engine of one residual test view: a group of k residual series over
// one sample. It knows nothing of the VAR: the residuals and the regressors
// come from its caller. Every computation writes into a matrix the caller
// supplies (shapes rows x columns below); each does nothing while an error is
// pending, and one stopped by an error leaves its output partly filled.
//
// The constructor demeans the residual series in place, so callers pass a
// group of temporary series. The group stays the caller's; the engine owns
// its sample copy and the cached lag-0 covariance.
//
// Notation: T the included observations of the engine's sample, e_i(t)
// residual i at observation t after demeaning.
class multivariateDiagnostics {
public:
    // Keeps the group, copies the sample without the observations where any
    // residual is NA, and demeans the residuals over it. Error 29 when no
    // observation is left (the engine then does no work).
    multivariateDiagnostics(series_list &residuals, const sample &smpl);
    virtual ~multivariateDiagnostics();
    multivariateDiagnostics(const multivariateDiagnostics &) = delete;
    multivariateDiagnostics &operator=(const multivariateDiagnostics &) = delete;

    // Subtracts from each member its mean over the sample's included
    // observations, in place and at those observations only.
    static void demeanGroup(series_list &group, const sample &smpl);

    int residualCount() const { return k_; }
    int observationCount() const { return T_; }
    const sample &engineSample() const { return *sample_; }

    // target (k x k, resized) (i, j) = sum over t of e_i(t) e_j(t - lag) / T,
    // over the t where both t and t - lag are included: the divisor stays T
    // whatever the number of pairs (a lag at or beyond T gives zeros). With
    // correlation each element is divided by sqrt(C0(i,i) C0(j,j)).
    void crossCovariance(Matrix &target, int lag, bool correlation);
    // out (k(H+1) x k): lags 0 .. H; row k*h + j (by lag) or (H+1)*j + h (by
    // variable) holds lagged variable j at lag h, column i current variable i.
    void crossCorrelationMatrix(Matrix &out, int lags, bool byVariable, bool correlation);
    // out (H x k^2): row h - 1 for lag h, column p the pair (current p mod k,
    // lagged p div k).
    void crossCorrelationsByPair(Matrix &out, int lags, bool correlation);
    // The correlogram of the pair correlations (H x k^2, from
    // crossCorrelationsByPair) through the graph builder: a spike panel per
    // pair with lines at +- 2/sqrt(T), panels of one current variable on one
    // scale, titled "Cor(Yo,Yu(-i))" from the blank-separated names, in a
    // multiple graph (also for one variable: its single panel). The
    // builder's view, owned by the caller, or null (a recorder shows none).
    std::unique_ptr<viewObject> correlogramGraph(const Matrix &pairs, const vstring &names);
    // out (H x 2, H its rows): Q_h = T sum tau_j and the adjusted
    // T^2 sum tau_j / (T - j) over j = 1 .. h, tau_j = tr(C_j' C0^-1 C_j C0^-1).
    // Error 15 when C0 is near singular.
    void portmanteau(Matrix &out);
    // out (resized to H x 1): the LM statistic of lag h alone in row h - 1:
    // c ln(det S_u / det S_e(h)), c = T_L - m - k - 0.5, from the auxiliary
    // regression of the residuals on the m regressors and the residuals lagged
    // h (zero where the lag falls outside the sample). NA for a negative
    // determinant ratio. Error 29 (nothing written) when c < 0; 15 for a
    // near-singular auxiliary regression.
    void serialCorrelationLM(const var_list &regressors, int lags, Matrix &out);
    // y (T x k, resized): the residuals of regressing each member of the
    // dependent group on Z (T x p) over the sample's included observations
    // (row r the r-th one). Error 15 when Z'Z is near singular.
    static void auxiliaryResiduals(const series_list &dependent, const Matrix &z,
                                   const sample &smpl, Matrix &y);

private:
    // C0, made on first need.
    const Matrix &lag0Covariance();

    series_list &residuals_;
    std::unique_ptr<sample> sample_;
    std::unique_ptr<Matrix> lag0_;
    int k_ = 0;
    int T_ = 0;
};

} // namespace zolvin
