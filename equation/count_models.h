// count_models.h: `CountModel`, the exponential-mean models of a count (Poisson, negative
// binomial, and the exponential, normal and negative binomial quasi-likelihoods) as a
// likelihood family.
#pragma once

#include "equation/likelihood_family.h"
#include "equation/model_rows.h"

#include <array>
#include <span>
#include <vector>

namespace zolvin {

// The count models' method codes.
inline constexpr int methodCountPoissonMl = 33;
inline constexpr int methodCountNegativeBinomialMl = 34; // SHAPE = ln eta^2 estimated
inline constexpr int methodCountExponentialQml = 35;
inline constexpr int methodCountNormalQuasi = 36;         // fixed variance V
inline constexpr int methodCountNegativeBinomialQml = 37; // fixed eta^2 = V

// The data of a count model: the regressors, and the coefficients b(1) ..
// b(p) followed, for method 34, by SHAPE.
struct CountModelData {
    int methodCode = methodCountPoissonMl; // 33 to 37
    double qmlParameter = 1.0;             // V of methods 36 and 37, above 0
    ModelRows rows;                        // y the counts, p regressor columns
    // Where the work arrays (x'b, h and ln y! per row) come from and go back
    // to when the model ends, so that the next estimation reuses their
    // memory; each may be null.
    std::array<std::vector<double> *, 3> keptArrays{};
};

// The model E(y | x) = mu = exp(x'b) with the likelihood of its method code.
// Its work values (x'b and the score factor h, the derivative of the row's
// log likelihood by x'b, per row) are those of the last log-likelihood
// evaluation. For method 36 the score and the curvature leave out the factor
// 1/V, so V moves the log likelihood only. Made by the engine for one
// estimation.
class CountModel final : public LikelihoodFamily {
public:
    // The method code is one of 33 to 37 (the engine's method table
    // guarantees it; another is a programmer's error).
    explicit CountModel(CountModelData data);
    ~CountModel() override;
    CountModel(const CountModel &) = delete;
    CountModel &operator=(const CountModel &) = delete;

    EstimatorKind estimatorType() const override { return EstimatorKind::count; }
    int coefficientCount() const override { return k_; }
    int observationCount() const override { return n_; }
    int residualTargetLength() const override;
    // The sum of the rows' log likelihoods; NA with error 612 and the
    // observation's date where one is not finite (exp(x'b) overflowing).
    double logLikelihood() override;
    [[nodiscard]] bool curvature(TriangularMatrix &moments, bool secondDerivatives,
                                 Matrix *scores) override;
    // Ordinary y - mu; standardized (y - mu) / sqrt(v) with v mu (33),
    // mu (1 + eta^2 mu) (34), mu^2 (35), V (36), mu (1 + V mu) (37), NA where v
    // is not above 0; generalized y - mu (33), else (y - mu) times 1 / (1 +
    // eta^2 mu), 1 / mu, mu, 1 / (1 + V mu).
    double residuals(std::span<double> target, ResidualKind kind) override;

    int methodCode() const { return data_.methodCode; }
    double qmlParameter() const { return data_.qmlParameter; }
    int regressorCount() const { return p_; }
    double coefficient(int j) const
    {
        return *data_.rows.coefficients[static_cast<std::size_t>(j)];
    }
    void setCoefficient(int j, double value)
    {
        *data_.rows.coefficients[static_cast<std::size_t>(j)] = value;
    }
    const ModelRows &rows() const { return data_.rows; }
    // The moment estimate of eta^2 at the current regression coefficients:
    // sum mu^2 ((y - mu)^2 - mu) / sum mu^4; NA when the denominator is 0.
    double shapeMomentEstimate() const;
    // The log likelihood of the constant-only model at mu = m (m the mean
    // of y): for 33 and 34 the Poisson model's, else the method's own.
    double constantOnlyLogLikelihood(double m) const;

private:
    // curvature of the Poisson likelihood with second derivatives, without
    // the per-observation scores, for at most four coefficients.
    [[nodiscard]] bool poissonCurvature(TriangularMatrix &moments);
    // logLikelihood at the current coefficients, refreshing the work values.
    double methodLogLikelihood();
    // logLikelihood of the Poisson model at the coefficients b.
    double poissonLogLikelihood(const std::vector<double> &b);
    // x'b of a row at the coefficients b.
    double indexOf(const std::vector<double> &b, int row) const;

    CountModelData data_;
    int p_ = 0;                         // regression coefficients
    int k_ = 0;                         // p, plus SHAPE for method 34
    int n_ = 0;                         // rows
    std::vector<double> logFactorials_; // ln y! per row
    std::vector<double> index_;         // z per row
    std::vector<double> score_;         // h per row
    LastEvaluation last_;               // the point the work values belong to
};

} // namespace zolvin
