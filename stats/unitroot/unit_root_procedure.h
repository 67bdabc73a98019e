// unit_root_procedure.h: `UnitRootTest`, the working record of one unit-root test of a series: its
// settings read from the option words and checked, the shared lag-length choice and
// zero-frequency variances, and the entry point of the series' UROOT (ADF) view.
#pragma once

#include "core/dates/sample.h"
#include "core/text/na.h"
#include "core/text/vstring.h"
#include "stats/unitroot/unit_root_regressions.h"

#include <array>
#include <memory>
#include <span>

namespace zolvin {

class DenseTable;
class Equation;
class Table;
class series;
class viewObject;
struct UnitRootDialogRecord;

// Test types.
inline constexpr int adfTest = 1;
inline constexpr int ppTest = 2;
inline constexpr int kpssTest = 3;
inline constexpr int dfglsTest = 4;
inline constexpr int ersTest = 5;
inline constexpr int ngPerronTest = 6;
// The spectral method while options are read: resolved before any test runs.
inline constexpr int defaultSpectralMethod = 8;

// One unit-root test of one series, built on the stack for one command and
// destroyed at its end; nothing persists between commands. It points at the
// tested series (not owned), keeps its own copy of the sample and owns the
// run's temporary series, which it frees whichever way the run ends.
class UnitRootTest {
public:
    UnitRootTest(series &tested, const sample &smpl);
    UnitRootTest(const UnitRootTest &) = delete;
    UnitRootTest &operator=(const UnitRootTest &) = delete;

    // ADF, constant, default spectral method, Schwarz, one I(1) series, every
    // lag, bandwidth and maximum automatic (-1), minimum lag 0, the level,
    // Newey-West, no SAVE name.
    void resetOptions();
    // Reads the option words (at most 20; null: no option list, as from a
    // menu). 0: run the test; -1: stop, with the error pending. Without a list,
    // or with an empty first word while no program runs and dialogs can be
    // answered, the settings come from the test's dialog (`runDialog`; a
    // cancelled one stops silently); in a program or batch input an empty
    // list takes the defaults. An unknown word is error 1014 with the word as
    // subject and "UROOT" as detail.
    int parseOptions(const std::span<const vstring> *options);
    // The settings from the "Unit Root Test" dialog over a copy of the
    // remembered record with this series' proposals: 0 to run the test (the
    // confirmed record is remembered), 2 when cancelled, broken off or an
    // error is pending (the dialog does not open then).
    int runDialog();
    // The proposals of the series: both maximum lags trunc(12 (n/100)^0.25)
    // for another series or observation count n; for another series also the
    // lag (1 up to 60, 2 up to 100, else 4) and the bandwidth
    // floor(4 (n/100)^(2/9)). Error 29 without observations.
    void fillDialogRecord(UnitRootDialogRecord &record);
    // The settings of a confirmed record, from resetOptions on; unchecked,
    // texts without digits read as 0.
    void readDialogRecord(const UnitRootDialogRecord &record);
    // The checks of the settings in order: 1134 I(1) count outside 1..12,
    // 1130 difference order outside 0..2, 1133 MAXLAG below MINLAG, 1135 an
    // autoregressive spectral method with a kernel bandwidth rule, the SAVE
    // name (17 illegal, 72 an existing object that is not a matrix), 1131 no
    // deterministic terms for KPSS, DF-GLS, ERS and Ng-Perron. 0 or -1.
    int validateOptions();
    // Results to NA, counts to 0.
    void clearResults();
    // clearResults, then the test of testType: its table (owned by the
    // caller); another type is error 500 "Unknown unit root test type". Null
    // on failure.
    viewObject *run();

    // Stores the 7 x 1 SAVE matrix under saveName (nothing without a name or
    // while an error is pending): observations; the lag (ADF, DF-GLS) or the
    // truncated bandwidth, NA when negative; the statistic (ERS: the P
    // statistic) and its probability, or for Ng-Perron MZa, MZt, MSB and MPT;
    // the long-run variance. A new matrix is made and named, an existing one
    // reshaped and overwritten; shown unless a program runs. Errors: 500 for
    // an unknown test type or a name held by another type (a new matrix is
    // then not kept), the naming errors.
    void saveResults(double mzt = naValue, double msb = naValue);

    // The lag chosen by lagCriterion among minLag .. maxLag on one common
    // sample (the test sample extended backward by maxLag + d + 1), from one
    // moment matrix of the longest list; maxLag receives the maximum used.
    // -1 on failure (29, 74, 1133, 500 "unknown info_type", 15).
    int selectLagLength(const series &values, const sample &smpl, int exogenousTerms, bool gls,
                        int kind);
    // s2 / (1 - sum b_i)^2 of the autoregression of kind 5, 6 or 7 with
    // bandwidth lags (chosen by selectLagLength and written back when
    // negative); NA for another kind or on failure (29 with the lag count, 500).
    double arSpectralVariance(const series &values, const sample &smpl, int exogenousTerms,
                              int kind);
    // longRunVariance of the ERS and Ng-Perron tests: the autoregressive
    // estimate of spectralMethod 5-7, or the kernel estimate of the residuals
    // of the Dickey-Fuller regression of "yd1" without lags.
    void zeroFrequencyVariance(const series &values, const sample &smpl);
    // DF-GLS critical values at 1%, 5%, 10%: with a constant the t-type
    // response surfaces without deterministic terms at observations (which
    // may set tableSizeWarning); with a trend the built-in table interpolated
    // by observations; NA for other terms.
    void dfglsCriticalValues(int exogenousTerms, std::array<double, 3> &out);
    // ERS critical values of the P statistic: the built-in table of the
    // constant or the trend case interpolated by observations; NA otherwise.
    void ersCriticalValues(int exogenousTerms, std::array<double, 3> &out);

    // The tests computed from an estimated test equation (ADF, PP, KPSS): the
    // table, or null with the error set (74 with the test's name for a first
    // coefficient's variance that is not positive or a long-run variance that
    // is not; 500 for a negative or missing PP variance; 46 when the
    // response-surface tables cannot be read; the errors of lag selection,
    // estimation and the variance estimates).
    viewObject *runADF();
    viewObject *runPhillipsPerron();
    viewObject *runKPSS();
    // DF-GLS: the Dickey-Fuller regression without terms of the GLS-detrended
    // series "GLSResid", which RESID receives over the test sample's range.
    viewObject *runDFGLS();
    // The tests computed from GLS-detrended data; the table, or null with the
    // error set (29, 74 with the test's name when the zero-frequency variance
    // or the sums cannot be had, the errors of detrending and of the variance
    // estimate).
    viewObject *runERS();
    viewObject *runNgPerron();
    // The residual variance gamma0 = SSR/T and s2 = SSR/(T - k) of the PP test
    // equation and the long-run variance of its residuals (or the
    // autoregressive spectral one) into longRunVariance. False with the error
    // set; 500 when one of them is negative or NA.
    [[nodiscard]] bool phillipsPerronVariances(Equation &equation, double ssr, int T, int k,
                                               double &s2, double &gamma0);
    // The header lines of every table, each into column 0 from row on: the
    // null hypothesis, the deterministic terms, and the lag or bandwidth line.
    void writeTestHeader(Table &table, int &row) const;
    // Advances a row; unless longRunVariance is NA: a double rule, the
    // residual variance (unless NA) and the HAC corrected variance in the
    // column, a double rule.
    void writeVarianceLines(Table &table, int &row, int column) const;

    // The run's temporary series.
    UnitRootScope &temporaries() { return temporaries_; }

    // Settings.
    int testType = adfTest;                     // 1 ADF .. 6 Ng-Perron
    int exogenous = 1;                          // 0 none, 1 constant, 2 constant and trend
    int spectralMethod = defaultSpectralMethod; // kernels 0-4, AR spectral 5-7, 8 default
    int lagCriterion = 2;                       // 0 fixed, 1-6 AIC, SIC, HQ, MAIC, MSIC, MHQ
    int integratedCount = 1;                    // I(1) series of the p-value tables, 1..12
    double bandwidth = -1.0;                    // kernel bandwidth or AR lag; -1 automatic
    int lagLength = -1;                         // ADF and DF-GLS lag; -1 automatic
    int minLag = 0;                             // smallest lag of automatic selection
    int maxLag = -1;                            // largest; -1 by the rule trunc(12 (T/100)^0.25)
    int differenceOrder = 0;                    // 0 level, 1 first, 2 second difference
    int bandwidthMethod = 2;                    // 0 fixed, 1 Andrews, 2 Newey-West, 4 AR lag
    vstring saveName;                           // matrix receiving the results; empty: none

    // Results.
    int tableSizeWarning = 0;
    int observations = 0;
    double statistic = 0.0;
    double secondStatistic = 0.0;
    double probability = 0.0;
    double secondProbability = 0.0;
    std::array<double, 3> criticalValues{};
    std::array<double, 3> secondCriticalValues{};
    double longRunVariance = 0.0;
    double residualVariance = 0.0;

    // Context.
    series *testedSeries; // not owned
    sample testSample;    // the command's sample, copied

private:
    // True for a positive first-coefficient variance; else error 74 naming
    // the test.
    [[nodiscard]] bool checkFirstVariance(double variance);
    // The p-values and critical values of statistic (t-type) and
    // secondStatistic (normalized bias) at observations.
    void lookUpDickeyFullerValues();
    // The autoregressive spectral variance of the tested series (methods
    // 5-7), else the kernel estimate of the residuals over their sample with
    // T observations.
    double testResidualLongRunVariance(std::span<const double> residuals, const sample &used,
                                       int T);
    viewObject *writeDickeyFullerTable(Equation &equation);
    viewObject *writeKPSSTable(Equation &equation);
    viewObject *writeDFGLSTable(Equation &equation);
    // ERS and Ng-Perron steps 1-4: "GLSResid" over the test sample (reaching
    // back by the difference order), the test sample narrowed to it, and the
    // zero-frequency variance (error 74 when it is NA or not positive).
    [[nodiscard]] bool detrendForPointOptimal(double &alpha, double *ssr);
    std::unique_ptr<DenseTable> writeERSTable();
    std::unique_ptr<DenseTable> writeNgPerronTable(double mzt, double msb,
                                                   const std::array<double, 3> &mztValues,
                                                   const std::array<double, 3> &msbValues);
    // The non-empty description lines of the test sample.
    void writeSampleLines(Table &table, int &row);
    // The two warning rows when tableSizeWarning is set.
    void writeSizeWarning(Table &table, int &row) const;
    // Reads one key=value word; false when it is not recognized.
    bool applyKeyValue(const vstring &key, const vstring &value);
    // Reads one keyword; false when it is not recognized.
    bool applyKeyword(const vstring &word);

    UnitRootScope temporaries_;         // "ydtrend", "yd1", "GLSResid"
    bool bandwidthMethodGiven_ = false; // BAND=A or BAND=NW was among the words
};

// The ADF (lagLength lagged differences) or PP (none) test equation of the
// series, estimated by least squares over the sample with RESID as residual
// target: D(y) on y(-1), the lags, C and @TREND at the sample's first date.
[[nodiscard]] bool buildDickeyFullerEquation(UnitRootTest &test, const series &values,
                                             const sample &smpl, Equation &equation);
// The DF-GLS test equation of the detrended series (named, lent to the name
// lookup while it is estimated): D(x) on x(-1) and lagLength lags of D(x).
[[nodiscard]] bool buildDFGLSEquation(UnitRootTest &test, series &detrended, const sample &smpl,
                                      Equation &equation);
// The KPSS test equation: the series on C (and the trend term).
[[nodiscard]] bool buildKPSSEquation(UnitRootTest &test, const series &values, const sample &smpl,
                                     Equation &equation);

// "Augmented Dickey-Fuller test", ..., "Ng-Perron test"; null for another type.
const char *unitRootTestName(int type);
// The name of a lag-selection criterion: 1 "AIC", 2 "SIC", 3 "HQ", 4-6
// "Modified " and those; an empty text for other codes.
const char *criterionName(int code);
// Over the sample's included observations of y: their number, the value at
// the last one, and the sum of squares of all but the last (the result). NA
// without observations.
double detrendedSums(const series &values, const sample &smpl, double &lastValue,
                     int &observations);

// The series' unit-root view: builds the record over a copy of the sample,
// reads the options (null: none, as from a menu) and runs the test. Null when
// an error is pending, without a sample, or when the options stop it.
viewObject *seriesUnitRootTest(series &tested, const std::span<const vstring> *options,
                               const sample *smpl);

// Fills the series view table's unit-root slot. Called once at start-up.
void installUnitRootViews();

} // namespace zolvin
