// edf_procedure.h: the EDF test of a series (view EDFTEST): its options record, the results holder
// `edfTests` that carries the statistics to the output table, and the run that builds the table.
#pragma once

#include "core/text/vstring.h"
#include "numeric/matrix/matrix.h"

#include <array>
#include <memory>
#include <span>

namespace zolvin {

class DenseTable;
class basic_dist;
class sample;
class series;

// The distribution codes of the EDF test.
enum EdfDistributionCode : int {
    edfNormal = 0,
    edfChiSquare = 1,
    edfExponential = 2,
    edfExtremeMax = 3,
    edfExtremeMin = 4,
    edfGamma = 5,
    edfLogistic = 6,
    edfPareto = 7,
    edfUniform = 8,
    edfWeibull = 9,
};

// The options of one EDF test run, from the command's words over the
// settings' estimation defaults.
struct EdfOptions {
    // The initial values: the settings' convergence and iteration limit and
    // display-settings choice, Marquardt, computed starting values.
    EdfOptions();

    std::array<vstring, 3> parameterTexts; // P1 .. P3 as typed; empty: estimate
    int distribution = edfNormal;          // EdfDistributionCode
    vstring convergenceText;               // "%.10g"
    vstring maxIterationsText;             // an integer
    int showSettings = 0;                  // print settings and starting values
    int marquardt = 1;                     // exactly one of marquardt and bhhh is 1
    int bhhh = 0;
    int computedStart = 1; // exactly one of computedStart and userStart is 1
    int userStart = 0;     // the current C(1), C(2), ... start the iterations
    int dialogResult = 0;  // 100: another distribution was picked
};

// Reads the 20 option strings (upper case, empty ones unused) into the
// record: the common estimation options C=, M=, B, SHOWOPTS (which also make
// the optimiser's iteration limit and convergence current), then S, P1=,
// P2=, P3= and TYPE=. An unknown TYPE= word leaves the distribution as it
// is. Without options only the settings' values are read. Errors of C= or M=
// stay pending.
void parseEdfOptions(EdfOptions &record, std::span<const vstring> options);
// The record's estimation choices as the distribution's option words:
// "C=", "M=", then "B", "S", "SHOWOPTS" when chosen, then "P1=" .. "P3="
// for the parameter texts that are not empty.
void writeEdfEstimationOptions(const EdfOptions &record, basic_dist &distribution);
// The dialog page of the record's distribution; error 500 (and 0) for a code
// outside 0 .. 9.
int edfPageOfDistribution(const EdfOptions &record);
// The distribution of a dialog page; error 500 and Normal outside 0 .. 9.
void setEdfDistributionByPage(EdfOptions &record, int page);

// The results of the EDF statistics of one test: per statistic its value,
// adjusted value, probability and, when the probability is known only as a
// range, its bounds. Owned by its constructor's caller.
class edfTests {
public:
    edfTests();
    // Count, flags and every value of the other holder.
    void assign(const edfTests &other);
    // "Kolmogorov (D+)" .. "Anderson-Darling (A2)" for 0 .. 7.
    static vstring testName(int test);
    // The range of a test's probability: "[lo, hi)", "< hi" or "> lo".
    vstring probabilityText(int test) const;
    // The EDF block from the row on: heading, one row per test with a
    // probability or a range, closing rule. Answers the next free row.
    int writeTable(DenseTable &table, int row) const;

    int usedObservations = 0;                 // n of the statistics
    std::array<std::int16_t, 8> rangeFlags{}; // 1: the probability is a range
    Matrix values; // 8 x 5: statistic, adjusted, probability, upper, lower
};

// The view: the EDF test of the series over the sample with the command's
// options (none from a menu). Answers the table, or null with the error set
// (or without one when the run was cancelled). Typed interactively the
// "EDF Test" sheet edits the options first (`runEdfDialog`).
DenseTable *runEdfTest(series &values, const sample &smpl, std::span<const vstring> options);

// Builds the distribution of the code from the three parameter values (NA:
// estimate); gamma and Weibull take location 0. Null with error 500 for an
// unknown code.
std::unique_ptr<basic_dist> makeEdfDistribution(int code, double p1, double p2, double p3);

// Registers the EDFTEST view of series with the series layer.
void installEdfTestView();

} // namespace zolvin
