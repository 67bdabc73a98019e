// binary_choice.h: `BinaryChoiceModel`, the logit, probit and extreme-value models of a 0/1
// dependent variable as a likelihood family, and the pieces of their starting values.
#pragma once

#include "equation/likelihood_family.h"

#include <functional>
#include <span>
#include <vector>

namespace zolvin {

struct LinkFunctions;

// Straight lines a + c h fitted to the two probit scores, -phi(h) / (1 -
// Phi(h)) of an observation with y = 0 (a0, c0) and phi(h) / Phi(h) of one
// with y = 1 (a1, c1), by normal-weighted least squares over 21 points h =
// centre - 2.0, centre - 1.8, ..., centre + 2.0.
struct BinaryScoreLines {
    double centre = 0.0; // z(1 - share of zeros), by Abramowitz and Stegun 26.2.22
    double a0 = 0.0;
    double c0 = 0.0;
    double a1 = 0.0;
    double c1 = 0.0;
};

// `fitLinearizedBinaryScores` for the share of zeros b0 in (0, 1): the
// centre is 0 at b0 = 0.5, negative above it (about -1.28 at 0.9).
BinaryScoreLines fitLinearizedBinaryScores(double shareOfZeros);

// The data of a binary model over the included observations (its rows).
struct BinaryChoiceData {
    int methodCode = 0;                              // 3 logit, 4 probit, else extreme value
    std::span<const double> dependent;               // y, 0 or 1, one per row
    std::vector<std::span<const double>> regressors; // one column of the rows per coefficient
    std::vector<std::vector<double>> copies;         // gathered columns the spans may refer to
    int firstObservation = 0;                        // row 0's observation, without gaps
    std::vector<int> observations;                   // each row's observation; empty: no gaps
    std::vector<double *> coefficients;              // k addresses of the current values
    std::function<vstring(int)> dateOf;              // an observation's date, for error details
    // Where the fitted probabilities' array comes from and goes back to when
    // the model ends, so that the next estimation reuses its memory; may be null.
    std::vector<double> *keptProbabilities = nullptr;
};

// The binary choice model P(y = 1) = p = 1 - F(-x'b) with F the link's
// distribution function. Its work values (x'b and p per row) are those of the
// last log-likelihood evaluation. Made by the engine for one estimation.
class BinaryChoiceModel final : public LikelihoodFamily {
public:
    explicit BinaryChoiceModel(BinaryChoiceData data);
    ~BinaryChoiceModel() override;
    BinaryChoiceModel(const BinaryChoiceModel &) = delete;
    BinaryChoiceModel &operator=(const BinaryChoiceModel &) = delete;

    EstimatorKind estimatorType() const override { return EstimatorKind::binary; }
    int coefficientCount() const override { return k_; }
    int observationCount() const override { return n_; }
    int residualTargetLength() const override;
    // The sum over the rows of ln p (y = 1) or ln(1 - p) (y = 0). Error 612
    // "Non-positive likelihood value for observation" with the date when one
    // of them is NA or not positive (a fitted p of exactly 1 for y = 0).
    double logLikelihood() override;
    [[nodiscard]] bool curvature(TriangularMatrix &moments, bool secondDerivatives,
                                 Matrix *scores) override;
    // Ordinary y - p; standardized (y - p) / sqrt(p - p^2), NA where p is not
    // inside (0, 1); generalized f(-x'b) (y - p) / (p - p^2).
    double residuals(std::span<double> target, ResidualKind kind) override;
    // The same at the work values of the last evaluation, without evaluating.
    double writeResiduals(std::span<double> target, ResidualKind kind) const;

    // Whether every row's fitted probability of its own outcome is exactly 1
    // at the work values: the outcomes are perfectly predicted.
    bool predictsEveryOutcome() const;
    // The probit starting values, one step of the linearized score equations
    // from the constant-only index, into the coefficients. categories is the
    // means-only category table: row 0 n(0), n(1), n; row j the means of
    // regressor j among y = 0 and y = 1. Error 15 when their matrix is singular.
    [[nodiscard]] bool setProbitStartingValues(const Matrix &categories);
    // The restricted log likelihood n(1) ln P + n(0) ln(1 - P), P = n(1) / n.
    double constantOnlyLogLikelihood() const;
    double fittedProbability(int row) const { return probability_[static_cast<std::size_t>(row)]; }
    double dependent(int row) const { return data_.dependent[static_cast<std::size_t>(row)]; }
    // Regressor j (0-based) of the row.
    double regressor(int row, int j) const
    {
        return data_.regressors[static_cast<std::size_t>(j)][static_cast<std::size_t>(row)];
    }
    double coefficient(int j) const { return *data_.coefficients[static_cast<std::size_t>(j)]; }
    void setCoefficient(int j, double value)
    {
        *data_.coefficients[static_cast<std::size_t>(j)] = value;
    }
    int observation(int row) const
    {
        return data_.observations.empty() ? data_.firstObservation + row
                                          : data_.observations[static_cast<std::size_t>(row)];
    }
    std::span<const double> dependentValues() const { return data_.dependent; }
    // Whether the rows are consecutive observations.
    bool hasGaps() const { return !data_.observations.empty(); }

private:
    // The first value of each regressor column.
    std::vector<const double *> columns() const;
    // logLikelihood through the link's functions, and that of the logit,
    // which keeps p alone; both refresh the work values.
    double linkLogLikelihood();
    double logitLogLikelihood();
    // curvature of the logit.
    [[nodiscard]] bool logitCurvature(TriangularMatrix &moments, bool secondDerivatives,
                                      Matrix *scores);
    // Error 612 naming the row's observation.
    void nonPositiveLikelihood(int row) const;

    BinaryChoiceData data_;
    const LinkFunctions *link_;       // by method code
    int k_ = 0;                       // coefficients = regressors per row
    int n_ = 0;                       // rows
    std::vector<double> index_;       // x'b per row; none for the logit
    std::vector<double> probability_; // p per row
    LastEvaluation last_;             // the point the work values belong to
};

} // namespace zolvin
