// exponential_smoothing.h: SMOOTH, the single, double and Holt-Winters exponential smoothing of
// a series with a search of the parameters left open, its fitted values and forecasts, and its
// table.
#pragma once

#include "core/text/vstring.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class DenseTable;
class sample;
class series;
class viewObject;

// The methods by code; their letters in code order form "SNMAD".
enum SmoothingMethod : int {
    smoothSingle = 0,         // S "Single Exponential"
    smoothNoSeasonal = 1,     // N "Holt-Winters No Seasonal"
    smoothMultiplicative = 2, // M "Holt-Winters Multiplicative Seasonal"
    smoothAdditive = 3,       // A "Holt-Winters Additive Seasonal"
    smoothDouble = 4,         // D "Double Exponential"
};

// The name a method shows in the table.
const char *smoothingMethodName(int method);

// The fit of one smoothing run over the values of a whole workfile range.
// The sample is the continuous stretch first .. last of the values; the
// fitted values (one-step forecasts) fill first .. last and the forecasts
// the observations after last; observations before first stay NA. The
// parameters (Alpha, Beta, Gamma) given as -1 are estimated: a grid and a
// line search for S and D, a grid and a pattern search for N, M and A,
// minimising the mean squared one-step error. Errors: 66 (a double
// smoothing Alpha of 1, a multiplicative seasonal factor or base of 0), 419
// (multiplicative seasonals on data not above 0), the user break.
class Smoother {
public:
    // cycles is the season length c (used by M and A only).
    Smoother(std::span<const double> values, int first, int last, int method, int cycles,
             std::array<double, 3> userParams);

    // Fits the method; false with the error set.
    [[nodiscard]] bool fit();

    int method() const { return method_; }
    int paramCount() const { return paramCount_; }
    int cycles() const { return cycles_; }
    int observationCount() const { return observationCount_; }
    int first() const { return first_; }
    int last() const { return last_; }
    const std::array<double, 3> &bestParams() const { return bestParams_; }
    const std::array<double, 3> &userParams() const { return userParams_; }
    double bestMeanSquare() const { return bestMeanSquare_; }
    double initialLevel() const { return initialLevel_; }
    double initialTrend() const { return initialTrend_; }
    // After the fit: the level and trend at the end of the sample (double
    // smoothing: converted from its two smoothed values).
    double finalLevel() const { return finalLevel_; }
    double finalTrend() const { return finalTrend_; }
    // The seasonal factor stored at observation t (0 .. range + c - 1).
    double seasonal(int t) const { return seasonals_[static_cast<std::size_t>(t)]; }
    // Fitted values and forecasts over the whole range.
    const std::vector<double> &fitted() const { return fitted_; }
    // Passes of the recursion run (the skipped ones not counted).
    int passCount() const { return passCount_; }

private:
    // One pass of the recursion with trialParams_; mode 0 and 1 skip a pass
    // whose used parameters equal the best ones, mode 2 is the final pass.
    // Answers whether the pass improved on the best mean square.
    bool evaluate(int mode);
    bool fitExponential();
    bool fitHoltWinters();
    bool sameAsBest() const;
    void showTrial() const;

    std::vector<double> values_;
    std::vector<double> fitted_;
    std::vector<double> seasonals_;
    int method_ = smoothNoSeasonal;
    int cycles_ = 0;
    int paramCount_ = 2;
    int first_ = 0;
    int last_ = -1;
    int observationCount_ = 0;
    std::array<double, 3> userParams_{-1, -1, -1};
    std::array<double, 3> bestParams_{-1, -1, -1};
    std::array<double, 3> trialParams_{-1, -1, -1};
    std::array<double, 3> steps_{0, 0, 0};
    double initialLevel_ = 0;
    double initialTrend_ = 0;
    double finalLevel_ = 0;
    double finalTrend_ = 0;
    double bestMeanSquare_ = 1e37;
    int passCount_ = 0;
};

// The options a SMOOTH command or its dialog settle.
struct SmoothingSettings {
    int method = smoothNoSeasonal;
    vstring targetName = vstring("SMOOTHED");
    vstring sampleText;
    int cycles = 5;
    std::array<double, 3> userParams{-1, -1, -1};
};

// The record of the smoothing dialog (template "SmoothSpec"): one flag per
// method in code order, the parameter texts, the smoothed series' name, the
// season length and the sample.
struct SmoothTransfer {
    std::array<int, 5> methodFlags{0, 0, 0, 0, 0};
    std::array<std::string, 3> parameters; // 8 characters each
    std::string name;                      // 16 characters
    std::string cycles;                    // 8 characters
    std::string sampleText;                // 128 characters
};


// The SMOOTH procedure of a series (procedure code 101): options are the
// method letter and Alpha, Beta, Gamma; the arguments the smoothed series'
// name and the season length. Answers the table, or null (with the error
// set, or without one when the dialog was cancelled).
std::unique_ptr<DenseTable> smoothProcedure(series &source, std::span<const vstring> options,
                                            const vstring &arguments);

// The table of a finished fit over its sample.
std::unique_ptr<DenseTable> makeSmoothingTable(const Smoother &fit, const sample &fitSample,
                                               const vstring &sourceName,
                                               const vstring &targetName);

} // namespace zolvin
