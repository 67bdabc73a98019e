// var_handler.h: `VARhandler`, the worker that estimates a VAR by least squares (one moment matrix,
// one factor, every equation solved from it) and rebuilds its estimation data for the residual
// series and the inverse moments.
#pragma once

#include "core/text/vstring.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/var_estimates.h"

#include <memory>
#include <vector>

namespace zolvin {

class Matrix;
class TriangularMatrix;
class VAR;
class sample;

// The transient estimation worker of one VAR: parses a specification's
// texts into the endogenous, exogenous and regressor lists, fixes the
// estimation sample and builds the results in a record of its own, handed
// back as the outcome of `estimate`; it writes no result into the VAR. Made
// for one estimation or one procedure and deleted right after (a local, never
// kept on the VAR); owns its lists, its sample and the VEC's own lists, never
// the VAR.
class VARhandler {
public:
    // Parses the VAR's own specification (or the one given) and its lag
    // pairs. An empty endogenous list is error 78, more than 30 members error
    // 1114, a bad lag text error 28; list errors are those of the names.
    // Everything after a failure is skipped, the error left pending.
    explicit VARhandler(VAR &owner);
    VARhandler(VAR &owner, const VarSpecification &specification);
    ~VARhandler();
    VARhandler(const VARhandler &) = delete;
    VARhandler &operator=(const VARhandler &) = delete;

    // The lag text into lag pairs: "0" first means no lags; an empty text,
    // an unpaired token, a pair whose upper lag is below its lower or whose
    // lower lag does not exceed the previous upper is error 28. Sets the
    // results' lagCount and maxLag.
    void parseLagPairs();
    // Builds the regressors and the sample; with normalise the
    // specification's endogenous text becomes the names of the parsed list.
    // A VEC builds its lists through the cointegration
    // services (estimating the relations when normalise is set).
    void prepareData(bool normalise);
    // The least squares of every equation: the outcome holds the results,
    // the specification (its endogenous text as parsed) and a VEC's levels
    // names. No results on failure: error 29 when k >= T (detail "to
    // estimate K coefficients per equation in VAR."), 15 when a pivot ratio
    // of X'X falls below 1e-11, 265 for a missing moment, 1 after a user
    // break.
    [[nodiscard]] VarEstimationOutcome estimate();
    // (X'X)^-1 of the regressors over the sample; null with error 15 when
    // near singular.
    [[nodiscard]] std::unique_ptr<TriangularMatrix> computeInverseMoments();
    // The group of residual series y - Xb over the estimation sample (NA, or
    // what the series held, elsewhere): the names of the text first, then
    // RESID01, RESID02, ... until it has one per equation. Null with the
    // error pending, or when the VAR has no coefficients.
    series_list *makeResidualGroup(const vstring *names);
    // One new unnamed series per equation holding y - Xb at the observations
    // of the estimation sample (NA elsewhere); empty with the error pending,
    // or when the VAR has no coefficients.
    std::vector<std::unique_ptr<series>> makeResidualSeries();
    // Sum of upper - lower + 1 over the lag pairs.
    int countLags() const;

    // The VAR's regressors: every endogenous member at each listed lag, then
    // the exogenous members; then the sample.
    void buildLaggedRegressors();
    // The VEC's lists through the cointegration services, then its
    // cointegration terms first in the regressor list. r outside 0 .. n - 1
    // is error 92.
    void buildVECRegressors(bool estimateRelations);
    // The r series CointEq1 .. CointEqr of the levels and the cointegrating
    // vectors, at the front of the regressors.
    void addCointegrationTerms();
    // --- The VEC's cointegration services (var/coint) ---
    // Estimates the cointegrating relations of `spec` with the VAR's
    // cointegration settings (their defaults when it has none) into
    // `relations`, which the outcome hands to the VAR; the VAR is not
    // written. Errors:
    // 950 for restricted relations, those of the Johansen test's data and
    // eigen solution, 15 for a near-singular normalization. False with the
    // error pending.
    [[nodiscard]] bool estimateCointegratingRelations();
    // The VEC's lists from `buildCointegrationTerms`: the differences as the
    // dependent variables, the levels list, the short-run terms as the
    // regressors; n and k in the handler and its results, the sample set up.
    // False with the error pending.
    [[nodiscard]] bool buildVECLists();
    // The name of endogenous member i in upper case; empty for none.
    vstring endogenousName(int i) const;
    // --- The Johansen reduced-rank regression (var/coint) ---
    // The whole computation for the VAR's trend case (0 C, 1 D, 2 E, 3 A,
    // 4 B): the previous results dropped, the term lists, then the
    // eigenproblem and the log determinants by rank; the results in the
    // fields below, the error (if any) pending.
    void estimateJohansen();
    // dependentList D(y_i), levelList y_i(-1) then @TREND (cases D and E) and
    // C (all but A), shortRunList the lagged differences variable by
    // variable, C (cases C, D, E), @TREND (case E) and the exogenous series
    // but "C"; each term follows the member's written lag. Then the
    // estimation sample: the VAR's, less every observation where a
    // difference or a short-run term is missing, trimmed to the observations
    // used; T into the VAR.
    void buildCointegrationTerms();
    // Moment sums over the sample (not divided by T) and the eigenproblem of
    // the first s level members: s00, eigenvalues, beta (beta' S11 beta = I)
    // and alpha; S01 (k x s) into the caller's matrix. Error 29 when T <
    // k (L + 2) + 3; 15 for near-singular moments.
    void solveReducedRank(Matrix &s01);
    // logDetByRank[r] = ln det(S00 - alpha_r alpha_r') - k ln T for r = 1 .. k
    // (NA for a determinant <= 0); entry 0 stays 0.
    void computeLogDetByRank(const Matrix &s01);
    // The order s of the eigenproblem: k + 1 for cases D and B, else k.
    int cointegrationOrder() const;

    // The estimation sample from the VAR's sample text, or the workfile's
    // sample when the VAR has none; false with the error pending.
    bool assignSampleText();
    // The estimation sample from the VAR's sample text, without the
    // observations where a regressor or a dependent variable is NA; T into
    // the VAR.
    void setUpSample();

    // --- Lists, lags, sample and counts (the cointegration services build a
    // VEC's) ---
    VAR &owner;                               // the VAR being estimated; not owned
    VarSpecification spec;                    // what is estimated: the VAR's or a new one
    VarEstimates results;                     // the results being built; counts on the way
    series_list endogenous;                   // parsed endogenous text
    series_list exogenous;                    // parsed exogenous text
    series_list regressors;                   // common regressors, in coefficient-row order
    var_list *dependent = nullptr;            // the endogenous list (VAR) or `ownedDependent`
    std::unique_ptr<var_list> ownedDependent; // VEC: the differences
    std::unique_ptr<var_list> levels;         // VEC: the members of the cointegrating relations
    std::vector<int> lagPairs;                // lower and upper lag of each pair, as typed
    int lagCount = 0;                         // sum of upper - lower + 1
    std::unique_ptr<sample> estimationSample; // made by setUpSample
    int k = 0;                                // regressors per equation
    int n = 0;                                // equations
    // VEC: the relations estimated by this worker; null before, or without estimation.
    std::unique_ptr<VecRelationEstimates> relations;
    const Matrix *cointVectors = nullptr;  // VEC: `relations`' vectors, else the VAR's stored ones
    const Matrix *cointVectorSE = nullptr; // and their standard errors

    // --- The Johansen reduced-rank regression ---
    std::unique_ptr<series> trendSeries;              // @TREND, made once
    std::vector<std::unique_ptr<series>> differences; // D(y_i) at the member's lag
    std::unique_ptr<series_list> dependentList;       // D(y_i)
    std::unique_ptr<series_list> levelList;           // y_i(-1), then deterministic terms
    series_list shortRunList;                         // lagged differences, C, @TREND, exogenous
    int shortRunCount = 0;                            // m
    int endogenousCount = 0;                          // k
    Matrix s00;                                       // k x k sums
    Vector eigenvalues;                               // s, descending
    Matrix beta;                                      // s x s
    Matrix alpha;                                     // k x s
    std::vector<double> logDetByRank;                 // k + 1; entry 0 stays 0
};

} // namespace zolvin
