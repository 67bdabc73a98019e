// multivariate_diagnostics.h: `multivariateDiagnostics`, the engine of the multivariate residual
// tests of a VAR or VEC: residual cross-correlations (as a matrix and as a correlogram graph),
// portmanteau statistics, serial-correlation LM statistics, normality tests of orthogonalized
// residuals and White's heteroskedasticity test.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <vector>

namespace zolvin {

class Matrix;
class TriangularMatrix;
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

    // --- Normality (multivariate_normality.cpp) ---
    // out ((k+1) x 4, resized): row i (component) the skewness sk_i and
    // kurtosis ku_i of the standardized residuals w_t (columns 0 and 2) with
    // their statistics (columns 1 and 3); row k the joint row: column 0
    // Urzua's joint statistic in the covariance square-root form, else NA;
    // columns 1 and 3 the sums of the statistics, column 2 NA. d, the df
    // correction, scales C0 to S = C0 T/(T - d) (d = 0: C0 itself).
    //
    // Cholesky form (Lutkepohl 2005, 4.5): w_t = F^-1 u_t, F the given factor
    // (d then ignored) or the lower Cholesky factor of S; statistics T sk^2/6
    // and T (ku - 3)^2/24. Error 15 for a near-singular S or factor, 29 when
    // d >= T.
    void normalityCholesky(Matrix &out, int d, const Matrix *factor);
    // Square-root forms: w_t = P u_t, P = inverseSquareRootFactor; the
    // correlation form (covariance false) with the Doornik-Hansen statistics,
    // the covariance form with Urzua's. Errors as inverseSquareRootFactor.
    void normalitySquareRoot(Matrix &out, int d, bool covariance);
    // target (k x k, resized): S^-1/2 (covariance) or Z^-1/2 D (correlation:
    // D = diag(S_ii^-1/2), Z = D S D), the symmetric inverse square roots
    // from the eigen decomposition. Error 15 when an eigenvalue is at most
    // 1e-11 times the largest (or a variance is not positive): a singular
    // residual covariance stops every form alike; 29 when d >= T.
    void inverseSquareRootFactor(Matrix &target, int d, bool covariance);
    // Standardizes the residuals by P (transposed in place: w_t = P u_t) and
    // fills out as above with the statistics of the form.
    void normalityMoments(Matrix &out, Matrix &p, bool covariance);
    // Rows 0 .. rows - 2 of out: columns 1 and 3 become z1^2 and z2^2 of
    // Doornik and Hansen (2008) from the skewness (column 0) and kurtosis
    // (column 2) of n observations.
    static void doornikHansenComponents(double n, Matrix &out);
    // Urzua (1997) on the standardized residuals W (n x k): rows 0 .. k-1
    // columns 1 and 3 the statistics with the exact moments of skewness and
    // kurtosis, row k their sums (columns 1, 3; column 2 NA) and the joint
    // statistic over every third and fourth cross moment (column 0), with
    // k(k+1)(k+2)(k+7)/24 degrees of freedom; for k = 1 it is
    // n (sk^2/6 + (ku - 3)^2/24).
    static void urzuaComponents(const Matrix &w, Matrix &out);

    // --- White's test (multivariate_white.cpp) ---
    // out ((g+1) x 5, resized, g = k(k+1)/2): White's regressions of the
    // demeaned squares and cross products of the residuals (res1*res1 ..
    // resk*resk, then res2*res1, res3*res1, res3*res2, ...; their names into
    // names, blank-separated) on the demeaned regressors, their squares and,
    // with cross, their pairwise products, over the engine's observations
    // where no regressor is NA; regressors collinear at 1e-9 (the constant's
    // level, square and products) drop out. Row q: R^2, F, its probability,
    // n R^2, its probability; row g: the joint chi-square, its df d g, d,
    // n - d - 1, d (d the regressors kept). Error 15 for a near-singular
    // moment matrix of the dependents or when every regressor drops, 29 when
    // n - d - 1 < 1.
    void whiteTest(const var_list &regressors, Matrix &out, vstring &names, bool cross);
    // Appends to target one new unnamed series per derived member (NA outside
    // the sample's included observations, owned by the target, lag 0): kind
    // 0 a copy of each member of source, 1 its square, 2 the products x_i x_j
    // for i = 0 .. n-1, j < i. Source values are read at their lags.
    static void appendDerivedSeries(const var_list &source, series_list &target, const sample &smpl,
                                    int kind);
    // The regressions of every member of y on the members of r over the
    // sample, Omega^-1 the inverse of y's moment matrix divided by n: out as
    // whiteTest. Members of r found collinear are removed from r.
    static void whiteRegressions(const series_list &y, series_list &r, const sample &smpl,
                                 const TriangularMatrix &omegaInverse, Matrix &out);

private:
    // The engine's sample without the observations where a regressor is NA.
    sample withoutMissingRegressors(const var_list &regressors) const;
    // The T x k residuals at the included observations (row r the r-th).
    Matrix residualMatrix() const;
    // S = C0, scaled by T/(T - d) when d > 0, as a full matrix; error 29 when d >= T.
    bool scaledCovariance(Matrix &s, int d);
    // C0, made on first need.
    const Matrix &lag0Covariance();

    series_list &residuals_;
    std::unique_ptr<sample> sample_;
    std::unique_ptr<Matrix> lag0_;
    int k_ = 0;
    int T_ = 0;
};

} // namespace zolvin
