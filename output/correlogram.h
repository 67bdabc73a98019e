// correlogram.h: the correlogram (autocorrelations, partial autocorrelations and Ljung-Box
// Q-statistics of one series, with their text bars), its lag rules, and the cross-correlogram
// of a group's first two members.
#pragma once

#include "output/dense_table.h"

#include <memory>

namespace zolvin {

class nobject;
class sample;
class series;
class series_list;
class var_list;

// --- Lag rules ---
// The correlogram's default lag count for n observations: 4 ((n - 20) / 10)
// + 12 (the division truncated toward zero), at least 12, then at most n - 2
// and at most 36. 25 observations give 12, 50 give 24, 100 or more 36, 10 give 8.
int defaultCorrelogramLags(int observations);
// The same for the observations the sample includes.
int defaultCorrelogramLags(const sample &smpl);
// The lag count to use: a requested 0 is the default; then the smaller of
// n - 2 and max(requested, 1). A result of 1 or less is error 29
// "Insufficient number of observations" and answers 1.
int limitCorrelogramLags(int requested, int observations);
int limitCorrelogramLags(int requested, const sample &smpl);
// The default lag count of cointegration lag specifications: 1 for at most
// 60 observations, 2 for 61 to 100, 4 above 100.
int defaultCointegrationLags(int observations);
int defaultCointegrationLags(const sample &smpl);
// The cross-correlogram's lag count for n common observations: a requested
// 0 is 4 ((n - 20) / 10) + 12 (truncated toward zero) capped at 36; then
// min(max(k, 1), n - 2). Below 2 it is error 29 and answers the count found.
int crossCorrelogramLags(int requested, int commonObservations);

// The position of a value -1 .. 1 on a bar cell's scale 0 .. 253:
// trunc((v + 1) x 122 + 5), so 0 lies at 127; clamped to the scale.
int barScalePosition(double value);

// The correlogram table of one series: the standard header, then per lag k
// = 1 .. L a bar of the autocorrelation (column 0) and of the partial
// autocorrelation (column 1), the lag (2), AC (3), PAC (4), the Ljung-Box Q
// (5) and its probability (6); bands at +-2 / sqrt(n). A live view: the
// window rebuilds it when the data change. A failed table keeps the rows
// written before the error, which stays pending.
class IdentTable : public DenseTable {
public:
    // The correlogram of the object (a series) differenced d times (D(X),
    // D(X,2) as its member text), over the observations of the sample where
    // it is not NA; lags 0 is the default. With armaCount m > 0 the
    // probability of lag k has k - m degrees of freedom and is empty for k <=
    // m, and a note above the labels says so. Errors: 29 when fewer than 2
    // lags are possible (n below 4), 413 "Insufficient variation in data"
    // when the sum of squared deviations is below 1e-30, 15 "Near singular
    // matrix" when the autocovariances' Toeplitz block does not factor
    // (the AC rows stay, the PAC column is left empty), the errors of the
    // difference's expression.
    IdentTable(nobject &object, int lags, int differences, const sample &smpl, int armaCount);
    // The same for the list's first member at its lag.
    IdentTable(const var_list &list, int lags, int differences, const sample &smpl, int armaCount);
    ~IdentTable() override;

    bool isLive() const override; // true
    // The requested count until the table is filled, then the count used.
    int lagCount() const { return lagCount_; }

private:
    // Fills the table from the analysed list's first member over the sample.
    void compute(const sample &smpl, int armaCount);
    // Writes the rows of lags 1 .. L from the autocovariances; false on error.
    [[nodiscard]] bool writeAutocorrelations(const std::vector<double> &y, const sample &s,
                                             int headingRow, int armaCount);

    int lagCount_ = 0;                   // see lagCount
    const var_list *analysed_ = nullptr; // the list whose first member is analysed, while filling
};

// The correlogram view of a series over the sample: where dialogs can be
// answered the correlogram dialog runs first (any answer but OK gives none,
// no error); then the table of option byte 1 lags and option byte 2 / 7
// differences. Null with the error pending when the table failed.
DenseTable *makeCorrelogramView(series &values, const sample &smpl);
// The same for a group's first member at its lag.
DenseTable *makeGroupCorrelogram(series_list &group, const sample &smpl);

// One heading of the cross-correlogram: with plain, text + "(+i)" for a
// positive sign, else text + "(-i)"; otherwise the text's base with its lag
// L written before the i when not 0: Y(-1) gives Y(-1+i) and Y(-1-i).
vstring crossCorrelogramLabel(const vstring &text, int sign, bool plain);

// The cross-correlogram of the list's first two members x and y over the
// sample: r_lag(i) = sum dx(t) dy(t - i) / D and r_lead(i) = sum dx(t - i)
// dy(t) / D for i = 0 .. k, the means and D = sqrt(Sxx Syy) over the
// observations where neither is NA, a product left out where either of its
// values is NA; option byte 1 of the list's object gives k (0: the default).
// Where dialogs can be answered the lag dialog runs first (any answer but OK
// gives none). Null: error 93 with the subject "Cross Correlogram" for fewer
// than two members, 29 for fewer than 2 lags, no error when the common
// sample is empty or the dialog was not confirmed.
ActiveDenseTable *makeCrossCorrelogram(series_list &group, const sample &smpl);

// Fills the series' slot 4 and the group's slots 5 and 6 of the view builders.
void installCorrelogramViews();

} // namespace zolvin
