// ordered_choice.h: `OrderedChoiceModel`, the ordered probit, logit and extreme-value models of a
// dependent variable with a few ordered values as a likelihood family.
#pragma once

#include "equation/likelihood_family.h"
#include "equation/model_rows.h"

#include <span>
#include <vector>

namespace zolvin {

struct LinkFunctions;

// The ordered models' method codes: normal (the default), logistic (D=L),
// extreme value (D=X).
inline constexpr int methodOrderedNormal = 30;
inline constexpr int methodOrderedLogistic = 31;
inline constexpr int methodOrderedExtremeValue = 32;

// The data of an ordered model: p regressors and M categories, the
// coefficients b(1) .. b(p) then the limit points g(1) .. g(M - 1).
struct OrderedChoiceData {
    int methodCode = methodOrderedNormal; // 30, 31 or 32
    int categoryCount = 0;                // M >= 2
    std::vector<int> category;            // per row: 1 .. M
    ModelRows rows;                       // p regressor columns, p + M - 1 coefficients
};

// The ordered choice model: the observed category c is the one whose limit
// points enclose an index z = x'b plus an error of distribution F, so
// P = F(g(c) - z) - F(g(c-1) - z) with g(0) = -infinity and g(M) = +infinity.
// Its work values (z and P per row) are those of the last log-likelihood
// evaluation. Made by the engine for one estimation.
class OrderedChoiceModel final : public LikelihoodFamily {
public:
    // Method codes other than 31 and 32 take the normal distribution.
    explicit OrderedChoiceModel(OrderedChoiceData data);

    EstimatorKind estimatorType() const override { return EstimatorKind::ordered; }
    int coefficientCount() const override { return k_; }
    int observationCount() const override { return n_; }
    int residualTargetLength() const override;
    // The sum of ln P over the rows. Limit points that do not strictly
    // ascend give minus the largest double, without an error, so that the
    // optimiser rejects such a step; a P that is not positive gives NA with
    // error 612 and the observation's date.
    double logLikelihood() override;
    [[nodiscard]] bool curvature(TriangularMatrix &moments, bool secondDerivatives,
                                 Matrix *scores) override;
    // Whatever kind is asked, the generalized residuals (f(g(c-1) - z) -
    // f(g(c) - z)) / P, the derivative of ln P by the index.
    double residuals(std::span<double> target, ResidualKind kind) override;

    int regressorCount() const { return p_; }
    int categoryCount() const { return data_.categoryCount; }
    double coefficient(int j) const
    {
        return *data_.rows.coefficients[static_cast<std::size_t>(j)];
    }
    void setCoefficient(int j, double value)
    {
        *data_.rows.coefficients[static_cast<std::size_t>(j)] = value;
    }
    // The index j (0-based) of the first limit point, 1-based j, that is not
    // above the one before it; -1 when they ascend.
    int firstNonAscendingLimit() const;
    const ModelRows &rows() const { return data_.rows; }
    int category(int row) const { return data_.category[static_cast<std::size_t>(row)]; }

private:
    OrderedChoiceData data_;
    const LinkFunctions *link_;
    int p_ = 0;                       // regressors
    int k_ = 0;                       // p + M - 1
    int n_ = 0;                       // rows
    std::vector<double> index_;       // z per row
    std::vector<double> probability_; // P per row
};

} // namespace zolvin
