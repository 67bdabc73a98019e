// instrument_projection_internal.h: `InstrumentProjection`, the first stage of a two-stage
// estimation over the included observations, shared by the engine's explicit equations and its
// list specifications with ARMA terms.
#pragma once

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/least_squares_kernel.h"
#include "numeric/linalg/pivoted_cholesky.h"
#include "series/series.h"
#include "series/series_list.h"

#include <span>
#include <vector>

namespace zolvin {

// The values of list member i at the observations (NA outside its data).
inline std::vector<double> memberValuesAt(const var_list &list, int i,
                                          std::span<const int> observations)
{
    std::vector<double> values(observations.size(), naValue);
    const auto *s = dynamic_cast<const series *>(list.getMember(i));
    if (!s)
        return values;
    const int lag = list.memberLag(i);
    for (std::size_t row = 0; row < observations.size(); ++row) {
        const int at = observations[row] + lag;
        if (at >= 0 && at < s->length())
            values[row] = *s->elementAddress(0, at);
    }
    return values;
}

// Each value times its row's weight; unchanged without weights.
inline void applyWeights(std::vector<double> &values, std::span<const double> weights)
{
    for (std::size_t row = 0; row < values.size() && !weights.empty(); ++row)
        values[row] *= weights[row];
}

// The first stage of a two-stage estimation over the rows: the instruments
// (the constant appended when none is C), weighted like the equation, and
// the factor of their cross products with collinear instruments dropped.
class InstrumentProjection {
public:
    // Error 76 when the instruments (constant included) are fewer than the
    // coefficients; 15 when every instrument is collinear.
    [[nodiscard]] bool build(const series_list &instruments, std::span<const int> observations,
                             std::span<const double> weights, int coefficientCount)
    {
        bool hasConstant = false;
        for (int i = 0; i < instruments.count(); ++i) {
            if (instruments.getMemberText(i) == "C") {
                hasConstant = true;
                columns_.emplace_back(observations.size(), 1.0);
            } else {
                columns_.push_back(memberValuesAt(instruments, i, observations));
            }
        }
        if (!hasConstant)
            columns_.emplace_back(observations.size(), 1.0);
        const int p = static_cast<int>(columns_.size());
        if (p < coefficientCount) {
            setErrorCode(errInsufficientInstruments);
            return false;
        }
        std::vector<const double *> addresses;
        for (std::vector<double> &column : columns_) {
            applyWeights(column, weights);
            addresses.push_back(column.data());
        }
        std::vector<double> packed;
        if (!accumulateMomentMatrix(addresses, static_cast<std::int64_t>(observations.size()), {},
                                    packed))
            return false;
        const int failed = factor_.factorize(packed, p, collinearDropPivotRatio, true);
        if (errorPending())
            return false;
        if (failed >= 0) {
            setErrorCode(errNearSingular);
            return false;
        }
        return true;
    }

    // The first-stage coefficients of x: (Z'Z)^-1 Z'x; with zx the cross products Z'x.
    std::vector<long double> coefficientsOf(std::span<const double> x,
                                            std::vector<long double> &zx) const
    {
        zx.assign(columns_.size(), 0.0L);
        for (std::size_t j = 0; j < columns_.size(); ++j)
            for (std::size_t row = 0; row < x.size(); ++row)
                zx[j] += static_cast<long double>(columns_[j][row]) * x[row];
        std::vector<long double> pi = zx;
        factor_.solve(pi);
        return pi;
    }

    // The fitted values of x on the instruments.
    void project(std::span<const double> x, std::vector<double> &fitted) const
    {
        std::vector<long double> zx;
        const std::vector<long double> pi = coefficientsOf(x, zx);
        fitted.assign(x.size(), 0.0);
        for (std::size_t row = 0; row < x.size(); ++row) {
            long double sum = 0.0L;
            for (std::size_t j = 0; j < columns_.size(); ++j)
                sum += pi[j] * columns_[j][row];
            fitted[row] = static_cast<double>(sum);
        }
    }

    // x'Px, the squares of x that the instruments explain.
    double projectedSquares(std::span<const double> x) const
    {
        std::vector<long double> zx;
        const std::vector<long double> pi = coefficientsOf(x, zx);
        long double sum = 0.0L;
        for (std::size_t j = 0; j < zx.size(); ++j)
            sum += zx[j] * pi[j];
        return static_cast<double>(sum);
    }

    // The instrument columns, for the linear solve.
    const std::vector<std::vector<double>> &columns() const { return columns_; }

private:
    std::vector<std::vector<double>> columns_; // weighted instruments over the rows
    PivotedCholesky factor_;                   // of their cross products
};

} // namespace zolvin
