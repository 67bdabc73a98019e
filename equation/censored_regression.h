// censored_regression.h: `CensoredRegressionModel`, the censored and truncated regression
// y* = x'b + sigma e with normal, logistic or extreme-value errors as a likelihood family, with its
// expected values, residuals and the counts of its censoring classes.
#pragma once

#include "equation/censored_moments.h"
#include "equation/likelihood_family.h"

#include <array>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace zolvin {

// The censoring points' stand-ins for "no point".
inline constexpr double noLeftPoint = -std::numeric_limits<double>::max();
inline constexpr double noRightPoint = std::numeric_limits<double>::max();

// The data of a censored regression over the included observations (its rows).
struct CensoredRegressionData {
    int methodCode = 27;                             // 27 normal, 28 logistic, 29 extreme value
    bool isTruncated = false;                        // only observations between the points
    bool isIndex = false;                            // the points came from 0/1 indicators
    std::span<const double> dependent;               // y, one per row
    std::vector<std::span<const double>> regressors; // p columns of the rows
    std::vector<std::vector<double>> copies;         // gathered columns the spans may refer to
    std::span<const double> left;                    // L per row; noLeftPoint when none
    std::span<const double> right;                   // R per row; noRightPoint when none
    std::vector<double> leftCopy;                    // the rows' L where left may refer to it
    std::vector<double> rightCopy;                   // the rows' R likewise
    int firstObservation = 0;                        // row 0's observation, without gaps
    std::vector<int> observations;                   // each row's observation; empty: no gaps
    std::vector<double *> coefficients;              // p + 1 addresses, sigma last
    std::function<vstring(int)> dateOf;              // an observation's date, for error details
};

// The class of an observation: 0 left censored (y <= L), 1 uncensored, 2
// right censored (y >= R, not left censored).
enum class CensoringClassKind { left = 0, uncensored = 1, right = 2 };

// What the expected-value pass leaves per row.
struct CensoredMoments {
    double expected = 0.0;   // E(y)
    double correction = 0.0; // m = sigma dM1 / dF between the points; NA when dF <= 0
    double variance = 0.0;   // Var(y); NA when it cannot be formed
};

// The censored regression over its rows: the latent index z = x'b, the scale
// sigma (the last coefficient, the scale of the standardized distribution
// itself), the points L and R per row. Made by the engine for one estimation;
// it never owns the coefficients nor writes the estimation results.
class CensoredRegressionModel final : public LikelihoodFamily {
public:
    // The method code must be 27, 28 or 29 (`censoredDistribution`).
    explicit CensoredRegressionModel(CensoredRegressionData data);

    EstimatorKind estimatorType() const override { return EstimatorKind::censored; }
    int coefficientCount() const override { return p_ + 1; }
    int observationCount() const override { return n_; }
    int residualTargetLength() const override;
    // The sum over the rows of ln F(tL) (left censored), ln S(tR) (right
    // censored) or ln f((y - z) / sigma) - ln sigma, less ln(F(tR) - F(tL))
    // when truncated. Minus the largest double, without an error, for a sigma
    // that is NA or not above 0 (the optimiser rejects such a trial); NA with
    // error 612 and the observation's date for a contribution or a truncation
    // probability not above 0.
    double logLikelihood() override;
    // At the work values of the last evaluation; error 613 for sigma NA or
    // negative.
    [[nodiscard]] bool curvature(TriangularMatrix &moments, bool secondDerivatives,
                                 Matrix *scores) override;
    // Evaluates the log likelihood, then ordinary y - E(y), standardized
    // (y - E(y)) / sqrt(Var y) or generalized residuals (the derivative of
    // the row's log likelihood by z). Error 615 for ordinary or standardized
    // residuals of a model given by indicators, 613 for sigma not above 0;
    // NA then.
    double residuals(std::span<double> target, ResidualKind kind) override;

    // E(y), the correction m and Var(y) of each row at the current
    // coefficients (the index from the last evaluation): truncated E = z + m,
    // else L F(tL) + R S(tR) + z dF + sigma dM. NA where they cannot be formed.
    std::vector<CensoredMoments> expectedValues() const;
    // The same for one row; the variance only when asked (else 0).
    CensoredMoments rowMoments(int row, bool withVariance) const;
    // The counts of the three classes over the rows.
    std::array<int, 3> classCounts() const;
    CensoringClassKind classOf(int row) const;
    // The model's identity as x'b with the latent index of the last evaluation.
    double index(int row) const { return index_[static_cast<std::size_t>(row)]; }
    double dependent(int row) const { return data_.dependent[static_cast<std::size_t>(row)]; }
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
    bool hasGaps() const { return !data_.observations.empty(); }
    bool isIndex() const { return data_.isIndex; }
    bool isTruncated() const { return data_.isTruncated; }
    const CensoredDistribution &distribution() const { return *distribution_; }

private:
    // Error 612 naming the row's observation.
    void nonPositiveLikelihood(int row) const;
    double sigma() const { return coefficient(p_); }
    // Per row: ordinary residuals, or standardized ones from them.
    double writeExpectedResiduals(std::span<double> target, bool standardized) const;
    double writeGeneralizedResiduals(std::span<double> target) const;

    CensoredRegressionData data_;
    const CensoredDistribution *distribution_;
    int p_ = 0;                 // regressors
    int n_ = 0;                 // rows
    std::vector<double> index_; // z = x'b per row at the last evaluation
};

} // namespace zolvin
