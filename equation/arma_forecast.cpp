// arma_forecast.cpp: the ARMA disturbance forecasts of `ARMAstruct`, which an equation compiled
// for forecasting adds to its structural part through the ARMA-term instruction.
#include "equation/arma_struct.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace zolvin {

namespace {

// The innovation e(t) of the array laid out by `prepareForecast`.
struct InnovationArray {
    std::vector<double> values; // e(t) at t - first + q; zeros beyond what is known
    int first = 0;              // the innovation sample's first observation
    int q = 0;                  // the largest MA lag

    double &at(int obs) { return values[static_cast<std::size_t>(obs - first + q)]; }
};

} // namespace

bool ARMAstruct::prepareForecast(std::span<double> u, const sample &innovationSample,
                                 const sample &forecastSample, bool dynamic,
                                 std::vector<double> *innovations)
{
    if (errorPending())
        return false;
    if (innovations)
        innovations->clear();
    releaseForecast();
    expandCoefficients();
    const bool withMa = expandedMaCount_ > 0;
    const int fFirst = forecastSample.first();
    const int fLast = forecastSample.last();
    const int eFirst = innovationSample.first();
    const int eLast = innovationSample.last();
    const std::int64_t needed = std::max(fLast, withMa ? eLast : fLast);
    if (static_cast<std::int64_t>(u.size()) <= needed) {
        setErrorCode(errMatrixSize);
        return false;
    }
    InnovationArray e;
    if (withMa) {
        if (innovationSample.gaps() > 0) {
            setErrorCode(errMaNeedsContinuousSample);
            return false;
        }
        // 1. The innovations of the AR-filtered residuals over the innovation sample.
        e.first = eFirst;
        e.q = maxMaLag_;
        try {
            std::vector<double> filtered(u.begin(), u.end());
            if (expandedArCount_ > 0 &&
                !applyArFilter(std::span<double>(filtered), innovationSample))
                return false;
            const std::size_t length =
                static_cast<std::size_t>(std::max(eLast, fLast) - std::min(eFirst, fFirst)) +
                2 * static_cast<std::size_t>(e.q) + 1;
            e.values.assign(length, 0.0);
            if (innovationSample.included() > 0) {
                std::vector<double> work;
                if (!computeInnovations(filtered, innovationSample, nullptr, 0, &work))
                    return false;
                std::copy(work.begin(), work.begin() + innovationSample.included() + e.q,
                          e.values.begin());
            }
        } catch (const std::bad_alloc &) {
            setErrorCode(errOutOfMemory);
            return false;
        }
    }
    // 2. The recursion: forward for a dynamic forecast, backward for a static one,
    // so that a static forecast reads residuals and innovations not yet overwritten.
    const int start = withMa ? std::max(fFirst, eFirst) : fFirst;
    const auto step = [&](int obs) {
        if (!forecastSample.isIncluded(obs) || obs < maxArLag_) {
            u[obs] = naValue;
            return;
        }
        double value = 0.0;
        for (int slot = 0; slot < expandedArCount_; ++slot)
            value += values_[slot] * u[obs - lags_[slot]];
        if (withMa) {
            e.at(obs) = 0.0;
            for (int k = 0; k < expandedMaCount_; ++k) {
                const int lagged = obs - lags_[maStart_ + k];
                value += values_[maStart_ + k] * e.at(lagged);
            }
        }
        u[obs] = isNA(value) ? naValue : value;
    };
    if (dynamic)
        for (int obs = start; obs <= fLast; ++obs)
            step(obs);
    else
        for (int obs = fLast; obs >= start; --obs)
            step(obs);
    // 3. The forecasts kept for the ARMA-term instruction.
    if (start <= fLast) {
        forecast_.assign(u.begin() + start, u.begin() + fLast + 1);
        forecastFirst_ = start;
    }
    if (innovations)
        *innovations = std::move(e.values);
    return true;
}

double ARMAstruct::forecastValueAt(int obs) const
{
    if (forecast_.empty())
        return 0.0;
    if (obs < forecastFirst_ || obs - forecastFirst_ >= static_cast<int>(forecast_.size()))
        return naValue;
    return forecast_[static_cast<std::size_t>(obs - forecastFirst_)];
}

void ARMAstruct::releaseForecast()
{
    forecast_.clear();
    forecastFirst_ = 0;
}

} // namespace zolvin
