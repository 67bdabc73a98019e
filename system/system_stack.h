// system_stack.h: `SystemStack`, the numerical work of a set-up system in one stacked layout:
// fitted values, residuals and their covariance, the derivatives of the fitted values, their
// first-stage projections and AR transformation, and the weighted moment matrices of a step.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class DerivativeMatrix;
class SysHandler;
class TriangularMatrix;

// The stacked layout: with n equations and T observations in the system
// sample, a stacked vector has n x T elements and element i x T + k belongs to
// equation i and to the k-th observation of the system sample. Positions that
// equation i's own sample leaves out hold 0. A stacked matrix is column after
// column, each column a stacked vector (`column`).
//
// Works on a set-up handler, which outlives it, with the workfile's
// coefficient values as they are when each operation runs; every operation
// returns false (or does nothing) while an error is pending. The arrays are
// made once and zero-filled on reuse; the derivative analysis runs once.
class SystemStack {
public:
    // Reads the derivative options (DERIV=) of the system's option strings.
    explicit SystemStack(SysHandler &handler);
    ~SystemStack();
    SystemStack(const SystemStack &) = delete;
    SystemStack &operator=(const SystemStack &) = delete;

    int equationCount() const { return equations_; }
    // T, the observations of the system sample.
    int observationCount() const { return observations_; }
    // The observation of each position of the system sample.
    std::span<const int> positions() const { return positions_; }
    // k0 and k: the coefficients without and with the AR coefficients.
    int structuralCount() const { return structuralCount_; }
    int coefficientCount() const { return coefficientCount_; }

    // --- Fitted values, residuals, covariance (system_residuals.cpp) ---
    // The equations' values over each one's lagged sample.
    bool computeFittedValues();
    // Dependent minus fitted over each lagged sample; with AR terms and
    // applyAr into the structural residuals, then filtered into the residuals
    // over each equation's sample. Without AR terms the flag changes nothing
    // and no structural residuals exist.
    bool computeResiduals(bool applyAr);
    // sigma_ij = sum_k e_ik e_jk / max(n_i, n_j) into target (order n). A
    // user break (error 1) leaves the target as it was.
    bool computeResidualCovariance(TriangularMatrix &target);
    // The positions of the system sample in equation i's own sample, in order.
    std::span<const int> equationRows(int i) const { return ownRows_[static_cast<std::size_t>(i)]; }
    // The n residuals of position k.
    void residualsAt(int k, std::span<double> out) const;
    std::span<const double> fittedValues() const { return fitted_; }
    std::span<const double> residuals() const { return residuals_; }
    // Empty without AR terms.
    std::span<const double> structuralResiduals() const { return structural_; }

    // --- Derivatives (system_derivatives.cpp) ---
    // Takes the symbolic derivatives of each equation once: errors 707 (a
    // random draw) and 14 as the equation's derivative matrix raises them.
    bool analyzeDerivatives();
    // The kind of element (equation i, coefficient c) as the equation's
    // derivative matrix classifies it; a number (0) for a coefficient the
    // equation does not have; unspecified before the analysis.
    int elementKind(int i, int c) const;
    // Its text; "0" for a coefficient the equation does not have, empty when unspecified.
    vstring elementText(int i, int c) const;
    // Some element of a coefficient an equation has is left to numeric differences.
    bool derivativesIncomplete() const;
    bool analyticAllowed() const { return analyticAllowed_; }
    bool fastDerivatives() const { return fastDerivatives_; }
    // The k0 derivative columns at the current coefficients.
    bool computeDerivatives();
    std::span<const double> derivatives() const { return derivatives_; }
    // The derivative matrix of equation i; null before the analysis.
    const DerivativeMatrix *equationDerivatives(int i) const;

    // --- First stages and the AR transform (system_derivatives.cpp) ---
    // The derivative columns projected on the instruments: on the stacked
    // instruments when there are stacked entries, else each equation's
    // block on its own instruments. Collinear instruments (pivot ratio
    // 1e-9) leave the handler's lists. Error 15 when the instruments stay
    // singular, 1 on a user break.
    bool projectDerivatives();
    std::span<const double> projectedRegressors() const { return projected_; }
    // The k columns of the AR-filtered fitted values' derivatives: the
    // regression columns x_t - sum phi_l x_{t-l} (the current term projected
    // when projected is set), the AR columns the structural residuals l
    // positions earlier. Errors 520 and 521 for a coefficient missing from
    // the system's list.
    bool transformDerivativesForAr(bool projected);
    std::span<const double> arRegressors() const { return arRegressors_; }
    // The regressors of a coefficient step: derivatives, projected when
    // projected is set, AR-transformed with AR terms (then k columns, else
    // k0). Empty with the error pending.
    std::span<const double> stepRegressors(bool projected);

    // --- Weighting and moments (system_residuals.cpp) ---
    // W of weight iteration w from the covariance: diag(1/sigma_ii) for WLS
    // and WTSLS, the inverse for SUR, 3SLS and GMM, from w = 1 on; else the
    // identity. n x n, by columns.
    bool makeWeightingMatrix(int w, const TriangularMatrix *covariance);
    std::span<const double> weighting() const { return weighting_; }
    // X'WX into moments (order m) and X'We into vector (m), X the m columns
    // of regressors; the sums over the positions of the system sample.
    bool buildMomentMatrices(std::span<const double> regressors, int m, TriangularMatrix &moments,
                             std::vector<double> &vector);
    // Which blocks of the first m columns of a stacked matrix may hold a
    // value other than 0: entry c x n + i for equation i's block of column c.
    // Known from how the stack wrote its own matrices (derivatives,
    // projections, AR columns); any other matrix is read.
    std::vector<char> blockSupport(std::span<const double> matrix, int m) const;

    // --- The gradient of the objective ---
    // g = -2 X'We and M = X'WX at the current coefficients, W the weighting
    // of the method at the residual covariance there (identity for LS and
    // TSLS), X the step regressors. The covariance is recomputed into
    // covariance. GMM: the gradient of q'Wq and G W G'; FIML: the score of
    // the likelihood and its information matrix.
    bool gradientAtCurrent(TriangularMatrix &covariance, std::vector<double> &g,
                           TriangularMatrix &moments);

    // Column c of a stacked matrix.
    std::span<const double> column(std::span<const double> matrix, int c) const;

private:
    // Zero-filled stacked storage of the columns, made once; with support,
    // its blocks marked empty (columns x n entries).
    void prepare(std::vector<double> &target, int columns) const;
    // Blocks (column, equation) that support leaves unmarked are not
    // written by the stack and stay 0: on reuse at the same size only the
    // marked ones are cleared.
    void prepare(std::vector<double> &target, std::vector<char> &support, int columns);
    // Position of an observation in the system sample; -1 when not included.
    int positionOf(int obs) const;
    // The position of coefficient name in the system's list (-1 when missing).
    int coefficientPosition(const vstring &name) const;
    bool projectOnEquationInstruments();
    bool projectOnStackedInstruments();

    SysHandler &handler_;
    int equations_ = 0;
    int observations_ = 0;
    int structuralCount_ = 0;
    int coefficientCount_ = 0;
    bool analyticAllowed_ = true;
    bool fastDerivatives_ = false;
    std::vector<int> positions_;               // observation of each position
    std::vector<int> positionIndex_;           // position of observation first + o; -1 when none
    std::vector<std::vector<int>> laggedRows_; // [i]: positions in equation i's lagged sample
    std::vector<std::vector<int>> ownRows_;    // [i]: positions in equation i's own sample
    std::vector<vstring> names_;               // the system's coefficient names, AR last
    std::vector<double> fitted_;               // stacked
    std::vector<double> residuals_;            // stacked
    std::vector<double> structural_;           // stacked; empty without AR terms
    std::vector<double> derivatives_;          // k0 stacked columns
    std::vector<double> projected_;            // k0 stacked columns
    std::vector<double> arRegressors_;         // k stacked columns
    std::vector<double> weighting_;            // n x n
    // The blocks written into derivatives_, projected_ and arRegressors_
    // (see `blockSupport`).
    std::vector<char> derivativeSupport_;
    std::vector<char> projectedSupport_;
    std::vector<char> arSupport_;
    // Counts the preparations of those three: what a moment pass read of them
    // is still what they hold while the count stays.
    unsigned long long generation_ = 0;
    // The cross products of the regressor blocks of the last moment pass
    // (see buildMomentMatrices); valid only for the stack's own columns.
    struct ProductCache {
        bool valid = false;
        const double *source = nullptr;
        int columns = 0;
        unsigned long long generation = 0;
        std::vector<int> columnOf;   // per segment: its column
        std::vector<int> equationOf; // and its equation
        std::vector<double> sums;    // segment a with b >= a at a x count + b
    };
    ProductCache products_;
    std::vector<std::unique_ptr<DerivativeMatrix>> equationDerivatives_; // per equation
    std::vector<std::vector<int>> ownColumn_; // [i][c]: equation i's column of coefficient c, -1
};

} // namespace zolvin
