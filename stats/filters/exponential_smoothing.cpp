// exponential_smoothing.cpp: SMOOTH. The recursions, their starting values and the searches of
// the open parameters follow one fixed order of trials, so that a fit is reproducible to the
// bit; the smoothed series is written only once the fit has succeeded.
#include "stats/filters/exponential_smoothing.h"
#include "core/text/text_case.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "series/series.h"
#include "stats/filters/filter_support.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zolvin {

namespace {

// The position of a letter is the number of its method: parsing turns "M" into 2, and the history
// line indexes the string with the method. The order has to match the method constants.
constexpr const char *methodLetters = "SNMAD";
// In the order of the parameter arrays: element k names trialParams_[k] and bestParams_[k].
constexpr const char *parameterNames[3] = {"Alpha", "Beta", "Gamma"};
// The mean square a fit starts from.
constexpr double noFitYet = 1e37;
// The line search of S and D: first step, the replacements at the edges, the end.
constexpr double lineStep = 0.05001;
// After a failure in both directions the step falls to a fifth: 0.05001, 0.010002, 0.0020004. The
// next, 0.00040008, is below this end, so three step sizes are tried.
constexpr double lineStepEnd = 0.001;
// The pattern search of N, M and A: first step and the step below which it ends.
constexpr double patternStep = 0.04001;
// Halving from 0.04001 gives 0.020005 and 0.0100025, both still used; 0.00500125 ends the search.
constexpr double patternStepEnd = 0.01;
// Season lengths are accepted strictly between these.
constexpr int fewestCycles = 1;
constexpr int mostCycles = 1000;

// The table's shape.
constexpr int tableColumns = 5;
// Rows for the header, the parameters, the statistics and the rules. The seasonal factors are
// added to this, one row each, and unused rows are hidden at the end.
constexpr int tableSpareRows = 20;
constexpr int tableDefaultWidth = 100;
// Widths of the first four columns; the fifth, which holds the numbers, keeps the default width.
constexpr int tableColumnWidths[4] = {120, 90, 100, 80};
constexpr double parameterFormat = 7.4;
constexpr double statisticFormat = -9;

// A zero seasonal factor or a zero base of one is reported as a division by zero, since both are
// used as divisors.
void setSeasonalError() { setErrorCode(errDivisionByZero); }

} // namespace

const char *smoothingMethodName(int method)
{
    switch (method) {
    case smoothSingle:
        return "Single Exponential";
    case smoothNoSeasonal:
        return "Holt-Winters No Seasonal";
    case smoothMultiplicative:
        return "Holt-Winters Multiplicative Seasonal";
    case smoothAdditive:
        return "Holt-Winters Additive Seasonal";
    case smoothDouble:
        return "Double Exponential";
    default:
        return "";
    }
}

// Keeps its own copy of the values, so the fit does not depend on the source series afterwards.
// The positions first and last are inclusive. The values may extend beyond last, and those
// positions later receive the forecasts.
Smoother::Smoother(std::span<const double> values, int first, int last, int method, int cycles,
                   std::array<double, 3> userParams)
    : values_(values.begin(), values.end()), method_(method), first_(first), last_(last),
      userParams_(userParams)
{
    const bool seasonal = method == smoothMultiplicative || method == smoothAdditive;
    // One parameter for the single and double methods, two for Holt-Winters without seasonals,
    // three with them.
    paramCount_ = 1 + (method != smoothSingle && method != smoothDouble ? 1 : 0) + (seasonal ? 1 : 0);
    // A season length of 0 marks a method without seasonal factors, and later code tests for this
    // instead of the method.
    cycles_ = seasonal ? cycles : 0;
    observationCount_ = last >= first ? last - first + 1 : 0;
    // Positions before the first observation are not written by the recursions and stay NA in the
    // smoothed series.
    fitted_.assign(values_.size(), naValue);
    // The factor for t + c is written while t is processed, also for the last t, so the array has
    // to be c longer than the values.
    seasonals_.assign(values_.size() + static_cast<std::size_t>(std::max(cycles_, 0)), 0.0);
}

// Exact comparison of the parameters in use. Repeating the best trial would give the same mean
// square, which is not an improvement, so the pass can be saved.
bool Smoother::sameAsBest() const
{
    for (int k = 0; k < paramCount_; ++k)
        if (trialParams_[k] != bestParams_[k])
            return false;
    return true;
}

void Smoother::showTrial() const
{
    std::string text;
    char field[64];
    for (int k = 0; k < paramCount_; ++k) {
        if (k > 0)
            text += "  ";
        std::snprintf(field, sizeof field, "%s=%6.4f", parameterNames[k], trialParams_[k]);
        text += field;
    }
    showStatusText(text.c_str());
}

// Runs the recursions once over the sample with the trial parameters and returns whether the mean
// square fell below the best so far. Errors return false too, so callers have to ask
// errorPending(). Mode 2 marks the final pass, which leaves the fitted values and seasonal factors
// for the forecasts.
bool Smoother::evaluate(int mode)
{
    if (errorPending())
        return false;
    // The final pass runs even at the best parameters, because fitted_ and the factors hold the
    // results of the latest trial, which need not be the best one.
    if (mode < 2 && sameAsBest())
        return false;
    ++passCount_;
    showTrial();
    const double a = trialParams_[0];
    const double b = trialParams_[1];
    // At Alpha = 1 Gamma has no effect: the additive level becomes y - s, so y - level is the old
    // factor again, and likewise y / level in the multiplicative case. It is then recorded as 0.
    const double g = a < 1 ? trialParams_[2] : 0.0;
    double level = initialLevel_;
    double trend = initialTrend_;
    double s1 = 0, s2 = 0, k = 0;
    if (method_ == smoothDouble) {
        // The ratio a / (1 - a) below does not exist at Alpha = 1.
        if (a == 1) {
            setErrorCode(errDivisionByZero);
            return false;
        }
        k = a / (1 - a);
        // Turns level and trend into the two smoothed values the double method works with. With a
        // = 0.5, level 10 and trend 2: k = 1, s1 = 8, s2 = 6, and the first forecast is 3 * 8 - 2
        // * 6 = 12, which is level plus trend.
        s1 = level - trend * (1 - a) / a;
        s2 = s1 - trend * (1 - a) / a;
    }
    const int c = cycles_;
    const bool seasonal = c > 0;
    // Indexed like the values: s[t] is the factor in force at t, and s[t + c] the one for the same
    // season a cycle later.
    double *const s = seasonals_.data();
    double sumOfSquares = 0;
    double seasonalSum = 0;
    int sinceNormalised = 0;
    // The forecast f is made from the state before y is used, so y - f is a one-step-ahead error.
    // Updating the state first would understate the errors the search minimises.
    for (int t = first_; t <= last_; ++t) {
        const double y = values_[static_cast<std::size_t>(t)];
        double f;
        if (method_ == smoothDouble) {
            f = (k + 2) * s1 - (k + 1) * s2;
            s1 = a * y + (1 - a) * s1;
            s2 = a * s1 + (1 - a) * s2;
        } else {
            f = level + trend;
            // The trend is updated from the change in level, so the level before this observation
            // has to be kept.
            const double oldLevel = level;
            switch (method_) {
            case smoothSingle:
                level = a * y + (1 - a) * level;
                break;
            case smoothNoSeasonal:
                level = (1 - a) * (level + trend) + a * y;
                trend = b * (level - oldLevel) + (1 - b) * trend;
                break;
            case smoothMultiplicative:
                // The factor divides y in the level update, so a zero ends the trial, and with it
                // the whole fit, as the callers stop on a pending error.
                if (s[t] == 0) {
                    setSeasonalError();
                    return false;
                }
                f = s[t] * f;
                level = (1 - a) * (level + trend) + a * y / s[t];
                trend = b * (level - oldLevel) + (1 - b) * trend;
                // Uses the level already updated with y. The old factor s[t] stays in place, as
                // the final pass may need it again for an incomplete cycle.
                s[t + c] = g * y / level + (1 - g) * s[t];
                seasonalSum += s[t + c];
                break;
            case smoothAdditive:
                f = s[t] + f;
                level = a * (y - s[t]) + (1 - a) * (level + trend);
                trend = b * (level - oldLevel) + (1 - b) * trend;
                s[t + c] = g * (y - level) + (1 - g) * s[t];
                seasonalSum += s[t + c];
                break;
            default:
                break;
            }
        }
        if (seasonal && ++sinceNormalised == c) {
            // The factors of the cycle just ended are renormalised to a mean
            // of 1 (multiplicative) or 0 (additive).
            const double mean = seasonalSum / c;
            // Covers s[t + 1] .. s[t + c], the factors written during this cycle. With c = 4 and
            // the first cycle at t = 0 .. 3 these are s[4] .. s[7], which the next four
            // observations will use.
            for (int j = 0; j < c; ++j) {
                if (method_ == smoothMultiplicative)
                    s[t + c - j] *= 1 / mean;
                else
                    s[t + c - j] -= mean;
            }
            seasonalSum = 0;
            sinceNormalised = 0;
        }
        // Each trial overwrites the fitted values, which is why the search has to end with a pass
        // at the best parameters.
        fitted_[static_cast<std::size_t>(t)] = f;
        sumOfSquares += (y - f) * (y - f);
    }
    const double meanSquare = sumOfSquares / observationCount_;
    bool improved = false;
    // A strict comparison: on a tie the earlier trial stays, which keeps the result dependent on
    // the fixed order of trials alone. A NaN mean square compares false and is not accepted.
    if (meanSquare < bestMeanSquare_) {
        bestMeanSquare_ = meanSquare;
        bestParams_ = trialParams_;
        // Stores the Gamma really used, which is 0 at Alpha = 1 and may differ from the trial
        // value copied just before.
        bestParams_[2] = g;
        // For the double method these two hold the smoothed values s1 and s2 for now;
        // fitExponential turns them into level and trend after the forecasts.
        finalLevel_ = method_ == smoothDouble ? s1 : level;
        finalTrend_ = method_ == smoothDouble ? s2 : trend;
        improved = true;
    }
    // Replaces the factors written since the last renormalisation. With c = 4 and observations 0
    // .. 9, s[12] and s[13] become s[8] and s[9], so the four factors after the sample all come
    // from the cycle renormalised at t = 7.
    if (mode == 2 && seasonal) {
        // The factors of the last, incomplete cycle carry over unchanged.
        for (int t = last_ - sinceNormalised + 1; t <= last_; ++t)
            s[t + c] = s[t];
    }
    return improved;
}

// Single and double smoothing have one parameter. Starting values come from the first part of the
// sample, then a grid and a line search find Alpha unless it is given, and a final pass and the
// forecasts follow.
bool Smoother::fitExponential()
{
    const int n = observationCount_;
    // The first half of the sample, rounded up: 9 observations give 5. As fit() asks for at least
    // 4, h is 2 or more and the slope below has a divisor above 0.
    const int h = n > 2 ? (n + 1) / 2 : n;
    if (method_ == smoothSingle) {
        double sum = 0;
        for (int i = 0; i < h; ++i)
            sum += values_[static_cast<std::size_t>(first_ + i)];
        initialLevel_ = sum / h;
        initialTrend_ = 0;
    } else {
        // The least-squares line of the first h values on the index 1 .. h.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int i = 0; i < h; ++i) {
            const double x = i + 1;
            const double y = values_[static_cast<std::size_t>(first_ + i)];
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double slope = (h * sxy - sx * sy) / (h * sxx - sx * sx);
        initialTrend_ = slope;
        // The line's value at index 0, one period before the first observation, so that level plus
        // trend is the line at the first observation.
        initialLevel_ = (sy - slope * sx) / h;
    }
    // A positive Alpha is kept fixed. Zero counts as open here, unlike in fitHoltWinters, where
    // zero is a valid fixed value; the double method divides by Alpha.
    if (userParams_[0] > 0) {
        trialParams_[0] = userParams_[0];
    } else {
        // Nine values from 0.1 to 0.9. The bound of 0.91 makes sure that the last is tried
        // although the repeated addition is not exact. The return value is not needed, since
        // evaluate() records the best itself.
        for (double alpha = 0.1; alpha <= 0.91; alpha += 0.1) {
            trialParams_[0] = alpha;
            evaluate(0);
            if (errorPending())
                return false;
        }
        double step = lineStep;
        // Moves away from the best Alpha as long as that improves the fit, keeping the step while
        // it succeeds. The search ends when the step has become too small.
        while (std::fabs(step) >= lineStepEnd) {
            double trial = bestParams_[0] + step;
            if (trial <= 0)
                trial = 0.001;
            else if (trial >= 1)
                trial = 0.999;
            trialParams_[0] = trial;
            // A trial brought back from the edge can equal the best Alpha. It counts as a failure,
            // so the step turns or shrinks and the loop comes to its end.
            const bool improved = trial != bestParams_[0] && evaluate(1);
            if (errorPending())
                return false;
            // A failed step upwards is tried downwards at the same size; a failed step downwards
            // goes on upwards at a fifth of the size.
            if (!improved)
                step = step > 0 ? -step : 0.2 * std::fabs(step);
            if (pumpAndCheckBreak() != 0)
                return false;
        }
        trialParams_[0] = bestParams_[0];
    }
    // Fills the fitted values for the chosen Alpha. With a given Alpha this is the single pass,
    // and it records the mean square and the final state as well.
    evaluate(2);
    if (errorPending())
        return false;
    const double a = bestParams_[0];
    const std::size_t range = values_.size();
    if (method_ == smoothSingle) {
        // Without a trend the forecast is the final level for all remaining periods.
        for (std::size_t t = static_cast<std::size_t>(last_) + 1; t < range; ++t)
            fitted_[t] = finalLevel_;
    } else {
        const double k = a == 1 ? 1e20 : a / (1 - a);
        const double s1 = finalLevel_;
        const double s2 = finalTrend_;
        for (std::size_t t = static_cast<std::size_t>(last_) + 1; t < range; ++t) {
            const double m = static_cast<double>(t - static_cast<std::size_t>(last_));
            // The forecast m periods ahead is level plus m times trend, written in s1 and s2. With
            // k = 1, s1 = 8, s2 = 6 and m = 3 it is 8 * 5 - 6 * 4 = 16, which is 10 + 3 * 2.
            fitted_[t] = s1 * (2 + m * k) - s2 * (1 + m * k);
        }
        // From here on the two members mean level and trend, as the table shows them. The
        // conversion has to come after the forecasts and work from the copies s1 and s2, since it
        // overwrites the members.
        finalLevel_ = 2 * s1 - s2;
        finalTrend_ = k * (s1 - s2);
    }
    return true;
}

// Two or three parameters. The starting level, trend and factors come from block means, then a
// coarse grid over Alpha and Beta picks a region and a pattern search refines the open parameters.
// Fixed parameters take part in each trial but are not moved.
bool Smoother::fitHoltWinters()
{
    const int n = observationCount_;
    const int c = cycles_;
    const int blockLength = method_ == smoothNoSeasonal ? 1 : c;
    // Whole seasons only: 50 observations with c = 12 give 48, in 4 blocks. Without seasonals the
    // blocks are single values and about half the sample is used, 11 of 20. At least one block
    // exists because fit() asks for a full season.
    int h = n / blockLength * blockLength;
    if (method_ == smoothNoSeasonal && h > 2)
        h = h / 2 + 1;
    if (method_ == smoothMultiplicative) {
        // Checks the whole sample before any starting value is made. Written as a negation, the
        // test also rejects a NaN.
        for (int t = first_; t <= last_; ++t)
            if (!(values_[static_cast<std::size_t>(t)] > 0)) {
                setErrorCode(errMultiplicativeNeedsPositive);
                return false;
            }
    }
    const int blocks = h / blockLength;
    std::vector<double> means(static_cast<std::size_t>(blocks), 0.0);
    for (int j = 0; j < blocks; ++j) {
        double sum = 0;
        for (int l = 0; l < blockLength; ++l)
            sum += values_[static_cast<std::size_t>(first_ + j * blockLength + l)];
        means[static_cast<std::size_t>(j)] = sum / blockLength;
    }
    // The first and last block means lie h - blockLength periods apart: with 4 seasons of 12 that
    // is 36. A single block shows no trend, and dividing by its distance of 0 is avoided.
    initialTrend_ = blocks >= 2 ? (means.back() - means.front()) / (h - blockLength) : 0.0;
    // Block means stand at the middle of their block.
    const double centre = (blockLength + 1) / 2.0;
    // Goes back from the middle of the first block to one period before the sample. With c = 4 the
    // middle is at 2.5, so 2.5 trends are taken off the first mean.
    initialLevel_ = means.front() - centre * initialTrend_;
    if (c > 0) {
        std::fill(seasonals_.begin(), seasonals_.end(), 0.0);
        // Shifted by first_, so s[0] here belongs to the first observation. The recursions and the
        // forecasts index the unshifted array by t.
        double *const s = seasonals_.data() + first_;
        for (int j = 0; j < blocks; ++j) {
            double base = means[static_cast<std::size_t>(j)] - centre * initialTrend_;
            for (int l = 0; l < c; ++l) {
                // The base starts one period before the block, so the trend is added before the
                // observation is compared with it.
                base += initialTrend_;
                const double y = values_[static_cast<std::size_t>(first_ + j * c + l)];
                if (method_ == smoothMultiplicative) {
                    if (base == 0) {
                        setSeasonalError();
                        return false;
                    }
                    s[l] += y / base;
                } else {
                    s[l] += y - base;
                }
            }
        }
        // Each factor becomes its average over the blocks, and then the factors are brought to a
        // mean of 1 or 0. Otherwise part of the level would sit in the factors.
        double mean = 0;
        for (int l = 0; l < c; ++l) {
            s[l] /= blocks;
            mean += s[l];
        }
        mean /= c;
        for (int l = 0; l < c; ++l) {
            if (method_ == smoothMultiplicative)
                s[l] /= mean;
            else
                s[l] -= mean;
        }
    }
    // Direction 0 marks a fixed parameter: its step is 0 and the pattern search passes over it.
    // Open ones start upwards.
    std::array<double, 3> direction{0, 0, 0};
    std::array<bool, 3> free{false, false, false};
    for (int k = 0; k < paramCount_; ++k) {
        // Zero is a fixed value here; a negative setting means that the parameter is to be
        // estimated.
        if (userParams_[k] >= 0) {
            trialParams_[k] = userParams_[k];
        } else {
            trialParams_[k] = 0.1;
            free[k] = true;
            direction[k] = 1;
        }
    }
    // Gives the search its first best point. When all parameters are fixed it is already the
    // result.
    evaluate(1);
    if (errorPending())
        return false;
    // The grid: Alpha over 0.1 .. 0.9 and Beta over 0.1 .. 0.7 in steps of
    // 0.2, nested when both are open; Gamma stays where it started.
    if (free[0] && free[1]) {
        // Five values of Alpha by four of Beta, 20 trials. The bounds 0.91 and 0.71 let the last
        // values in despite the rounding of the repeated additions.
        for (double alpha = 0.1; alpha <= 0.91; alpha += 0.2)
            for (double beta = 0.1; beta <= 0.71; beta += 0.2) {
                trialParams_[0] = alpha;
                trialParams_[1] = beta;
                evaluate(1);
                if (errorPending())
                    return false;
            }
    } else if (free[0]) {
        for (double alpha = 0.1; alpha <= 0.91; alpha += 0.2) {
            trialParams_[0] = alpha;
            evaluate(1);
            if (errorPending())
                return false;
        }
    } else if (free[1]) {
        for (double beta = 0.1; beta <= 0.71; beta += 0.2) {
            trialParams_[1] = beta;
            evaluate(1);
            if (errorPending())
                return false;
        }
    }
    // The same search is run at three step sizes, each starting from the best point the larger one
    // found. A user break is looked for between the sizes.
    for (double d = patternStep; d >= patternStepEnd; d /= 2) {
        if (pumpAndCheckBreak() != 0)
            return false;
        double before;
        do {
            before = bestMeanSquare_;
            // A failed move leaves the trial away from the best point, so each sweep has to start
            // from the best again.
            trialParams_ = bestParams_;
            for (int k = 0; k < paramCount_; ++k) {
                double v = d * direction[k];
                for (int attempt = 0; attempt < 2 && v != 0; ++attempt) {
                    trialParams_[k] = bestParams_[k] + v;
                    // A step out of 0 .. 1 is turned round: from 0.99 with a step of 0.04 the
                    // trial is 0.95 and not 1.03. The step is far smaller than the range, so the
                    // turned one is inside.
                    if (trialParams_[k] < 0 || trialParams_[k] > 1) {
                        direction[k] = -direction[k];
                        v = -v;
                        trialParams_[k] = bestParams_[k] + v;
                    }
                    const bool improved = evaluate(1);
                    if (errorPending())
                        return false;
                    if (improved)
                        break;
                    // The first failure turns the direction, which is kept for later sweeps, and
                    // tries the other side. A second failure sets the step to 0, so this parameter
                    // takes no part in the joint move.
                    if (attempt == 0) {
                        direction[k] = -direction[k];
                        v = -v;
                    } else {
                        v = 0;
                    }
                }
                // After a success this is the new value, after two failures the old one. The next
                // parameter is thus tried from the best point so far.
                trialParams_[k] = bestParams_[k];
                steps_[k] = v;
            }
            // Move along the steps found while that improves.
            bool moved;
            do {
                // Moves all parameters together by the steps that worked one at a time, clamped to
                // 0 .. 1. If no step worked, the trial equals the best point, evaluate() returns
                // false at once and the loop ends.
                for (int k = 0; k < paramCount_; ++k)
                    trialParams_[k] = std::clamp(trialParams_[k] + steps_[k], 0.0, 1.0);
                moved = evaluate(1);
                if (errorPending())
                    return false;
            } while (moved);
        } while (bestMeanSquare_ < before);
    }
    trialParams_ = bestParams_;
    // Needed because the last trial of the search was a failed one, and its fitted values and
    // factors are still in the arrays.
    evaluate(2);
    if (errorPending())
        return false;
    double level = finalLevel_;
    const double trend = finalTrend_;
    double *const s = seasonals_.data();
    // Carries on from the end of the sample with a local level, so finalLevel_ stays the
    // end-of-period value for the table. Each factor is copied one cycle ahead before it is used,
    // which continues the last cycle as far as the values reach.
    for (int t = last_ + 1; t < static_cast<int>(values_.size()); ++t) {
        level += trend;
        if (c > 0)
            s[t + c] = s[t];
        fitted_[static_cast<std::size_t>(t)] =
            method_ == smoothNoSeasonal ? level
            : method_ == smoothMultiplicative ? level * s[t]
                                              : level + s[t];
    }
    return true;
}

// Checks the number of observations, resets the parameters and hands over to the search of the
// method. The best parameters start at -1 so that the first trial, whose values are 0 or more, is
// not taken for a repeat and skipped. The status line is cleared after success and failure alike.
bool Smoother::fit()
{
    if (errorPending())
        return false;
    // Seasonal starting values need one whole season of observations.
    if (observationCount_ < 4 || observationCount_ < cycles_) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    // Gamma is only used by the seasonal methods; the best parameters
    // start where no trial can be.
    bestParams_ = {-1, -1, -1};
    trialParams_ = {0, 0, 0};
    const bool done = method_ == smoothSingle || method_ == smoothDouble ? fitExponential()
                                                                          : fitHoltWinters();
    clearStatusLine();
    return done && !errorPending();
}

// ---- The procedure ---------------------------------------------------------------------------

namespace {

// The season length of a text: its integer part when strictly between 1
// and 1000; error 825 otherwise.
bool readCycles(std::string_view text, int &cycles)
{
    // A fraction is cut off, so 12.9 gives 12. On failure the cycles of the caller keep their
    // value and the error is set.
    const double value = toNumberLenient(text);
    if (!isNA(value) && value > fewestCycles && value < mostCycles) {
        cycles = static_cast<int>(value);
        return true;
    }
    setErrorWithCStrings(errErrorIn, nullptr, "number of cycles: argument must be between 1 and 1000");
    return false;
}

// A parameter text that is a number from 0 up to the bound.
double parameterOf(std::string_view text, bool includeOne)
{
    // The result -1 stands for "estimate this parameter". It is returned for a text such as "E"
    // and also for a number out of range, without an error. The command excludes 1 and the dialog
    // admits it.
    if (!isNumberText(text))
        return -1;
    const double value = toNumberLenient(text);
    if (isNA(value) || value < 0 || (includeOne ? value > 1 : value >= 1))
        return -1;
    return value;
}

// Fills the settings from the command; false when the command is
// incomplete (the dialog decides then), with the error set on a bad season length.
bool parseSmoothingOptions(SmoothingSettings &settings, std::span<const vstring> options,
                           const vstring &arguments)
{
    // False without an error leads to the dialog, false with an error ends the procedure, so the
    // caller has to look at errorPending() to tell them apart.
    if (options.empty())
        return false;
    const std::string letter = options[0].toStdString();
    const char *found = letter.size() == 1 ? std::strchr(methodLetters, letter[0]) : nullptr;
    // strchr also finds the terminating zero of the string, so a zero character has to be refused
    // separately or it would pass as a sixth method.
    if (!found || letter[0] == 0)
        return false;
    settings.method = static_cast<int>(found - methodLetters);
    const std::string upper = asciiUpperCopy(arguments.view());
    // The words are views into upper, which therefore has to stay alive and unchanged while they
    // are used.
    const std::vector<std::string_view> words = splitBlankWords(upper);
    if (words.empty())
        return false;
    settings.targetName = vstring(words[0]);
    if (words.size() > 1 && !readCycles(words[1], settings.cycles))
        return false;
    // Up to three options after the method letter fill Alpha, Beta and Gamma in that order; those
    // not given keep their defaults.
    for (std::size_t k = 0; k < 3 && k + 1 < options.size(); ++k)
        settings.userParams[k] = parameterOf(options[k + 1].toStdString(), false);
    return true;
}

// Text for the dialog's fields: "E" for an open parameter, otherwise three decimals. The field is
// read back after the dialog, so 0.12345 shown as 0.123 is also used as 0.123.
std::string parameterText(double value)
{
    if (value < 0)
        return "E";
    char text[32];
    std::snprintf(text, sizeof text, "%5.3f", value);
    return text;
}

// Asks for the settings by dialog; false when cancelled or on error.
bool askSmoothingSettings(SmoothingSettings &settings, const series &source)
{
    // The settings travel through a record of texts and flags. They are changed only after the
    // dialog was confirmed, so cancelling leaves them as they were.
    SmoothTransfer record;
    record.methodFlags[static_cast<std::size_t>(settings.method)] = 1;
    for (std::size_t k = 0; k < 3; ++k)
        record.parameters[k] = parameterText(settings.userParams[k]);
    record.name = settings.targetName.toStdString();
    const std::string sourceName = source.nameText().toStdString();
    // The name SMOOTHED gives way to one made from the source: six characters and SM, so INCOMES
    // gives INCOMESM.
    if (record.name == "SMOOTHED" && !sourceName.empty())
        record.name = sourceName.substr(0, 6) + "SM";
    record.sampleText = settings.sampleText.toStdString();
    record.cycles = formatInt(settings.cycles).toStdString();
    if (!runSmoothDialog(record))
        return false;
    settings.targetName = vstring(asciiUpperCopy(std::string(trimmedBlanks(record.name))).c_str());
    settings.sampleText = vstring(asciiUpperCopy(record.sampleText).c_str());
    if (!readCycles(record.cycles, settings.cycles))
        return false;
    for (int m = 0; m < 5; ++m)
        if (record.methodFlags[static_cast<std::size_t>(m)])
            settings.method = m;
    for (std::size_t k = 0; k < 3; ++k)
        settings.userParams[k] = parameterOf(record.parameters[k], true);
    return true;
}

// "x.smooth(n,e,e) xs" for the history of the smoothed series.
vstring historyText(const SmoothingSettings &settings, int paramCount, const vstring &sourceName,
                    const vstring &targetName)
{
    std::string text;
    if (!sourceName.isEmpty())
        text = sourceName.toStdString() + ".";
    // The line repeats the command with its settings, not the estimates: a positive given value is
    // written as a number, an open one as E. It is put in lower case as a whole at the end.
    text += "smooth(";
    text += methodLetters[settings.method];
    for (int k = 0; k < paramCount; ++k) {
        const double value = settings.userParams[static_cast<std::size_t>(k)];
        if (value > 0) {
            char number[32];
            std::snprintf(number, sizeof number, ",%.10g", value);
            text += number;
        } else {
            text += ",E";
        }
    }
    text += ") " + targetName.toStdString();
    return vstring(asciiLowerCopy(text).c_str());
}

} // namespace

// Lays out the result of a finished fit; it computes no estimates itself. It needs the current
// workfile and returns null when an error is pending, so a partly filled table is not handed out.
std::unique_ptr<DenseTable> makeSmoothingTable(const Smoother &fit, const sample &fitSample,
                                               const vstring &sourceName,
                                               const vstring &targetName)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    const int c = fit.cycles();
    auto table = std::make_unique<DenseTable>(tableColumns, c + tableSpareRows, tableDefaultWidth,
                                              false);
    if (errorPending())
        return nullptr;
    for (int col = 0; col < 4; ++col)
        table->setColumnWidth(col, tableColumnWidths[col]);
    int row = 0;
    // The header call takes a pointer to a sample that is not const, so it gets a copy and the
    // caller's sample stays unchanged.
    sample shown(fitSample);
    if (errorPending())
        return nullptr;
    table->writeStandardHeader(&shown, row, true);
    table->setTextWithFlags(0, row++, vstring("Method: ") + vstring(smoothingMethodName(fit.method())), 0);
    table->setTextWithFlags(0, row++, "Original Series: " + sourceName, 0);
    table->setTextWithFlags(0, row++, "Forecast Series: " + targetName, 0);
    table->addDoubleRule(row++);
    for (int k = 0; k < fit.paramCount(); ++k) {
        if (k == 0)
            table->setCStringWithFlags(0, row, "Parameters:", 0);
        table->setCStringWithFlags(1, row, parameterNames[k], 0);
        table->setNumberWithFlags(4, row, fit.bestParams()[static_cast<std::size_t>(k)],
                                  parameterFormat, cellRightJustified);
        ++row;
    }
    const double n = fit.observationCount();
    table->setCStringWithFlags(0, row, "Sum of Squared Residuals", 0);
    // The fit keeps the mean square, so the sum is recovered by multiplying with the number of
    // observations.
    table->setNumberWithFlags(4, row++, n * fit.bestMeanSquare(), statisticFormat, cellRightJustified);
    table->setCStringWithFlags(0, row, "Root Mean Squared Error", 0);
    table->setNumberWithFlags(4, row++, std::sqrt(fit.bestMeanSquare()), statisticFormat,
                              cellRightJustified);
    table->addDoubleRule(row++);
    table->setCStringWithFlags(0, row, "End of Period Levels:", 0);
    table->setCStringWithFlags(2, row, "Mean", 0);
    table->setNumberWithFlags(4, row++, fit.finalLevel(), statisticFormat, cellRightJustified);
    if (fit.method() != smoothSingle) {
        table->setCStringWithFlags(2, row, "Trend", 0);
        table->setNumberWithFlags(4, row++, fit.finalTrend(), statisticFormat, cellRightJustified);
    }
    if (c > 0) {
        const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
        table->setCStringWithFlags(2, row, "Seasonals:", 0);
        // The dates are those of the last c observations, but the factors are the ones for the
        // cycle after them. With c = 4 and last = 9 the rows for 6 .. 9 show factors 10 .. 13, the
        // same ones the forecasts begin with.
        for (int t = fit.last() - c + 1; t <= fit.last(); ++t) {
            table->setTextWithFlags(3, row, fitSample.obsToText(t, 0, 0, dayFirst), 0);
            table->setNumberWithFlags(4, row++, fit.seasonal(t + c), statisticFormat,
                                      cellRightJustified);
        }
    }
    table->addDoubleRule(row++);
    // The table was made with spare rows, since the number needed depends on the method.
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

// Runs the SMOOTH command: settings from the command or the dialog, then the checks of target and
// sample, the fit, and last the output series and the table. Each stage returns null on failure,
// and the order keeps the workfile's series unchanged until the fit is complete.
std::unique_ptr<DenseTable> smoothProcedure(series &source, std::span<const vstring> options,
                                            const vstring &arguments)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    SmoothingSettings settings;
    settings.sampleText = wf->currentSample()->text();
    const int periods = wf->dates() ? wf->dates()->periods : 1;
    // The season length defaults to the periods of the workfile's dates, 4 or 12 for example, and
    // to 5 where there is no such cycle. A second word of the command or the dialog replaces it.
    settings.cycles = periods < 2 ? 5 : periods;
    if (!parseSmoothingOptions(settings, options, arguments)) {
        if (errorPending())
            return nullptr;
        // Without a dialog an incomplete command cannot be completed, so it becomes an error
        // instead of a silent end.
        if (!shouldShowDialog()) {
            setErrorCode(errBatchMode);
            return nullptr;
        }
        if (!askSmoothingSettings(settings, source))
            return nullptr;
    }
    const bool seasonal =
        settings.method == smoothMultiplicative || settings.method == smoothAdditive;
    const int cycles = seasonal ? settings.cycles : 0;

    // The target: a series of that name, another object there is error 83,
    // the source itself 451. Nothing is made or changed before the fit succeeds.
    if (!checkOutputName(settings.targetName, &source))
        return nullptr;
    FilterSample stretch;
    if (!fitSampleOf(source, settings.sampleText, stretch))
        return nullptr;
    // The fit would refuse fewer than 4 observations as well. Checking here allows the message to
    // add that the sample was cut because it was not continuous.
    if (stretch.included < 4) {
        setErrorWithCStrings(errInsufficientObservations, nullptr,
                             stretch.cut ? "- Procedure requires continuous sample" : nullptr);
        return nullptr;
    }
    // The whole series is passed and not just the stretch, so the forecasts run on to the end of
    // the workfile.
    Smoother fit(std::span<const double>(source.storage(), static_cast<std::size_t>(wf->obsCount())),
                 stretch.first, stretch.last, settings.method, cycles, settings.userParams);
    if (!fit.fit())
        return nullptr;
    series *target = storeOutputSeries(settings.targetName, fit.fitted());
    if (!target)
        return nullptr;
    target->propagateModified(1);
    // The names are read from the stored series, and the settings are those after the dialog, so
    // the line describes what was really run.
    target->addHistoryLine(
        historyText(settings, fit.paramCount(), source.nameText(), target->nameText()),
        stretch.smpl.get());
    return makeSmoothingTable(fit, *stretch.smpl, source.nameText(), target->nameText());
}

} // namespace zolvin
