// series.h: `series`, the data object of one variable over the workfile's observations.
#pragma once

#include "numeric/matrix/vector.h"

#include <memory>
#include <span>

namespace zolvin {

class Index;
class basedate;
class ObjectWindow;
class Scalar;
struct StatisticsRecord;
class sample;

// Record types of series in workfile files: doubles, or single precision.
inline constexpr int seriesRecordDoubles = 11;
inline constexpr int seriesRecordSingle = 10;

// The record type the series writer uses: 11 normally; a save or a database
// store in single precision sets 10 while it writes and 11 again afterwards.
int &seriesStorageCode();

// The tag of the series constructor that makes no elements.
struct NoValues {
    explicit NoValues() = default;
};

// A series (type code 44, "SERIES"): one double per observation of the
// current workfile's range, element i being observation i (row origin 0), NA
// for a missing value. A column vector of the matrix family, so every matrix
// operation, statistic and estimator that reads columns reads it directly.
// A named series belongs to the workfile that lists it; an auto series (an
// unnamed series defined by an expression or a database link) is shared by
// the lists that hold it; an unnamed temporary belongs to its maker. Series
// are made only while a workfile is current: they take its length.
class series : public Vector {
public:
    // A named series entered in the current workfile: filled with 1.0 when
    // the name is exactly "&&Const", with NA otherwise, then named through
    // `rename` with the check and persistent flags (check: error 17 for an
    // illegal name, the series then stays unnamed); option byte 0 (the
    // spreadsheet display format) from the settings' "Series Table". While an
    // error is pending on entry only the storage is made (unfilled, unnamed);
    // callers test the error and destroy it.
    series(const vstring &name, bool check, bool persistent);
    // Without placeholder: an unnamed series every value NA, with the display
    // format. With placeholder: one element, neither filled nor formatted,
    // for where an object is needed before the range is known.
    explicit series(bool placeholder = false);
    // A placeholder with no elements at all (one column of no rows), neither
    // filled nor formatted: one block made once, for an object that never
    // holds values of its own.
    explicit series(NoValues none);
    // An unnamed series as series(false) makes it but with its values unset:
    // for a maker that writes every observation before anything reads them.
    explicit series(UnsetValues unset);
    // An unnamed series of the source's values: a series is copied whole;
    // any other object is assigned over the current workfile sample (NA
    // elsewhere), errors of the assignment left pending. The display format
    // from the settings, the conversion word from the source.
    explicit series(const object &source);
    // An unnamed series with element i = source element i + shift wherever
    // i + shift lies in the range, NA elsewhere (shift 2 fills 0 .. n-3 from
    // 2 .. n-1); the display format from the settings.
    series(const series &source, int shift);
    // An auto series: unnamed, NA, shared with reference count 0, with the
    // dependency specification of the definition and kind (1 link, 2 formula,
    // 3 decided from the text, 4 as 3 with the compiler's extra option). When
    // the specification cannot be made (the formula does not compile, a
    // link) it is deleted and the error stays pending; callers destroy the
    // series then.
    series(int kind, const vstring &definition);
    // Dependents hear that the series goes away (they wait for a series of
    // its name); clears the sharing counters; an unnamed series leaves the
    // auto-series lists; a named one leaves the current workfile's lists.
    ~series() override;

    int typeCode() const override; // 44
    // The series class's registered attribute record.
    NobAttr &getAttributes() override;
    // Names the series (`nobject::rename`); a named series is no longer a
    // shared temporary: the shared flag and reference count are cleared, and
    // objects waiting for a series of that name take it as their source.
    bool rename(const vstring &newName, bool check, bool persistent) override;
    // An auto series answers its definition text; others their name.
    vstring nameText() const override;
    // The series' own specification (`seriesDependencySpec`) of the kind;
    // kind 0 makes a plain source. A definition that fails leaves the series
    // without a specification and its error pending.
    void makeDependencySpec(const vstring &definition, int kind) override;
    // A series with sources and a compiled formula adds the series its
    // formula refers to; any other series adds itself. True.
    bool addToList(objectList &list, bool referencesOnly, int flag) override;
    int viewMenuIndex() const override; // 1
    int procMenuIndex() const override; // 2
    // The view of a code (negative: the current view), built through the
    // registered builders of series views (series_views.h) and finished by
    // `attachView`: a failed view falls back to the spreadsheet, code 17
    // (conversion options) answers null without attaching.
    viewObject *makeView(int viewCode, int flag) override;
    // Runs a view word or procedure: SHEET stores its letters in option byte
    // 0, IDENT/CORREL the difference order (byte 2) and a numeric lag count
    // (byte 1, clamped to 0 .. 200), FILL fills; X11 hands its items with
    // "X" in the first empty one to the seasonal adjustment; the others reach
    // their registered builders (error 950 while none is registered) or the
    // procedures every object has. The code may change as the caller records it.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // Unnamed with a dependency specification: a series made for an expression.
    bool isExpressionSeries() const override;
    // 10 while single precision is written (`seriesStorageCode`), else 11.
    int recordTypeCode() const override;
    // Re-shapes the values to the current workfile range after a range
    // change: each value stays at its date (the old range's first date placed
    // in the new range), observations the old range lacked are NA; an open
    // window is refreshed. True when no error is pending. With an error
    // pending on entry, or when memory runs out, the series is unchanged
    // (false).
    bool adaptToNewRange(series *scratch, const sample &oldRange) override;
    // Nothing (null) for an expression series, the constant series and a
    // name other than RESID that the target already has. RESID goes into the
    // target's RESID, any other name into a new series of the target's
    // length; then `copyValuesOverSample` and `copyHeaderAndAttributes`.
    nobject *copyToWorkfile(workfile *target, const WorkfileCopy &how) override;
    // Takes the values of this series from a holding workfile of the current
    // workfile's frequency (else error 43) into the current workfile, aligned
    // by date: into a new series of the name, or into the series of that
    // name once `confirmOverwriteOnFetch` agrees (overwrite: NA first where
    // nothing is fetched; merge: old values stay where the fetched ones are
    // NA); an object of another type is deleted. The label, conversion word
    // and time stamp are taken over. A fetched range outside the workfile:
    // error 998 in a program, else a message whose Cancel is error 999. False
    // when nothing was placed (declined, or an error).
    bool fetchFromDatabase(HelperWF &holding) override;
    // The same for fetched values not held in a holding workfile: placed
    // under name, the first of the held observations at the first date of
    // fetchedRange (of the current workfile's frequency, else error 43).
    bool fetchFromRange(const vstring &name, const basedate &fetchedRange, int heldCount);

    // The record type of the values (`seriesStorageCode`).
    int storageCode() const;
    // The series a subclass stands for; the series itself here. A model
    // variable answers the series it is attached to, or itself (no values)
    // while detached; the interpreter's binding and the readers of list
    // members' values (`asStoredMatrix`) go through it.
    virtual series *underlyingSeries();
    // The name text by which lists and messages identify the series.
    virtual vstring identifierText() const;

    // The re-shaping of `adaptToNewRange`, keeping the old values: answers a
    // series holding them at the old length, which `exchangeValues` gives back
    // exactly. Null, with the series unchanged, while an error is pending,
    // without a current workfile (error 500) or when memory runs out (4).
    std::unique_ptr<series> adaptKeepingOldValues(const sample &oldRange);
    // Exchanges values and lengths with another series; allocates nothing.
    void exchangeValues(series &other);
    // Takes the values of another series (the source's elements where both
    // have them, NA beyond) and marks the series modified.
    void takeValuesFrom(const series &source);

    // --- Sorting, ranking and quantiles over a sample (series_ranking.cpp) ---
    // The `Vector` operations of numeric/misc/vector_sorting.h over the
    // observations the sample includes; the ranks, group numbers, positions
    // and quantiles leave out the observations where the series is NA (from a
    // copy of the sample). Error 41 without a sample; error 227 unless the
    // target of rankValues, rankDistinct and quantileGroups is a series, whose
    // other observations are not written, and the target of the others a
    // plain vector. reorderByKey needs a series key of the same length (227,
    // 19) and moves the value at the i-th observation in key order to the i-th
    // observation of the sample; sortValues sorts the sample's observations
    // among themselves; both mark the series modified.
    void reorderByKey(const nvMatrix &key, const sample *smpl, bool descending) override;
    void sortValues(const sample *smpl, bool descending) override;
    int rankValues(Vector *target, const sample *smpl, int tieRule, bool descending) const override;
    int rankDistinct(Vector *target, const sample *smpl, bool descending) const override;
    int quantileGroups(Vector *target, int k, const sample *smpl, int tieRule,
                       bool descending) const override;
    void plottingPositionsOfValues(Vector *target, const sample *smpl, int rule,
                                   bool descending) const override;
    void distinctSortedValues(Vector *target, const sample *smpl, bool descending) const override;
    void theoreticalQuantiles(Vector *target, const sample *smpl, int rule, int distribution,
                              bool descending) const override;
    void empiricalQuantiles(Vector *target, int m, const sample *smpl, int rule,
                            bool descending) const override;

    // --- Statistics over a sample (series_statistics.cpp) ---
    // Every form reads, for each included observation i of the sample, the
    // value at i + lag (lag -1: the previous observation); observations whose
    // i + lag falls outside the series are not visited. NA values are skipped
    // unless keepNA lets them in (one NA then makes sums and moments NA).
    // Each returns at once (NA, record untouched) while an error is pending;
    // a null sample is error 41 "Illegal sample specification".

    // The record's count, sum, mean, variance (divisor n), sum of squares,
    // squared deviations and standard deviation (divisor n - 1, NA below two
    // values). statMoments is the same operation.
    virtual void statMoments(StatisticsRecord &record, const sample *smpl, int lag,
                             bool keepNA) const;
    virtual void statMomentsOf(StatisticsRecord &record, const sample *smpl, int lag,
                               bool keepNA) const;
    // The first pass of statMomentsOf alone, NA values skipped: count, sum and
    // sum of squares, as statMomentsOf gives them.
    void statSums(StatisticsRecord &record, const sample *smpl, int lag) const;
    // statMomentsOf, then skewness, kurtosis, Jarque-Bera (NA unless the
    // variance is above 0), minimum and maximum.
    virtual void statDescriptive(StatisticsRecord &record, const sample *smpl, int lag,
                                 bool keepNA) const;
    // The record's median; when its count is still 0, the count of visited
    // observations (with keepNA the sample's included count). A sample
    // without observations fills the record with NA.
    virtual void statMedianAndCount(StatisticsRecord &record, const sample *smpl, int lag,
                                    bool keepNA) const;
    // The smallest and largest value (NA when none is used).
    virtual void statExtremes(double &minimum, double &maximum, const sample *smpl, int lag,
                              bool keepNA) const;
    // The median and quantile of the values at the places first .. first +
    // length - 1 of an index (the vector's own forms: error 33 for length 0
    // or a stretch outside the index).
    double statMedian(const Index *index, int first, int length) const;
    double statQuantile(double p, int method, const Index *index, int first, int length) const;

    // --- Classification (series_classify.cpp) ---
    // Tie modes of classifyByQuantile: tied values get the lowest rank of
    // their group, or are put in random order (drawn from the current random
    // generator) and ranked one by one.
    static constexpr int tiesLowestRank = 1;
    static constexpr int tiesRandomOrder = 4;
    // Over the sample's included observations where the grouping value is
    // not NA (N of them) the values are ranked ascending (descending when
    // asked) with the tie mode, and the observation of rank r gets category
    // ceil(groups r / N); every other observation NA. Answers the smaller of
    // groups and the last-ranked observation's category; 0 when groups is not
    // positive or no observation is used.
    static int classifyByQuantile(const series &grouping, series &category, int groups,
                                  const sample &smpl, int tieMode, bool descending);
    // The same observations numbered by their distinct grouping values, 1 for
    // the smallest (the largest when descending); answers their number.
    static int classifyByValue(const series &grouping, series &category, const sample &smpl,
                               bool descending);

    // The one-series statistics at a lag over the current workfile sample, and
    // their twins over a given sample, each one field of a statistics record
    // (maximum, minimum: `statExtremes`; median: `statMedianAndCount`; count,
    // sum and sum of squares: `statSums`; the rest `statMomentsOf`). NA while
    // an error is pending, and when no value is used (the observation count is
    // then 0).
    double maximum(int lag) const;
    double minimum(int lag) const;
    double mean(int lag) const;
    double median(int lag) const;
    double observationCount(int lag) const;
    double sum(int lag) const;
    double sumOfSquares(int lag) const;
    // Divisor n; NA when negative.
    double variance(int lag) const;
    double maximumOverSample(const sample *smpl, int lag) const;
    double minimumOverSample(const sample *smpl, int lag) const;
    double meanOverSample(const sample *smpl, int lag) const;
    double medianOverSample(const sample *smpl, int lag) const;
    double observationCountOverSample(const sample *smpl, int lag) const;
    double sumOverSample(const sample *smpl, int lag) const;
    double sumOfSquaresOverSample(const sample *smpl, int lag) const;
    double varianceOverSample(const sample *smpl, int lag) const;
    // The quantile p by the method (0 Cleveland, 1 ordinary, 2 van der
    // Waerden, 3 Blom, 4 Tukey) of the values at the lag. NA with error 605
    // for p NA or outside [0, 1], error 500 for another method; NA without an
    // error when no value is left or the position falls outside them.
    double quantileOverSample(double p, const sample *smpl, int lag, int method) const;
    // The matrix interface's forms: lag 0 over the current workfile sample
    // (the standard deviation of the base reads variance and observations).
    double maximum() const override;
    double minimum() const override;
    double mean() const override;
    double median() const override;
    double observations() const override;
    double sum() const override;
    double sumOfSquares() const override;
    double variance() const override;
    // The lag is the middle argument.
    double quantile(double p, double lag, int method) const override;

    // The covariance (divisor n) or correlation of this series at lag and
    // the other at otherLag over the observations of the sample where both
    // are not NA, as a new scalar: NA when they have none (no error). Another
    // kind of object takes the vector form. Null on failure.
    Scalar *covarianceWith(const nvMatrix &other, int lag, int otherLag, const sample *smpl,
                           bool correlation) const;
    // The same at lag 0 over the current workfile sample.
    Scalar *covarianceWith(const nvMatrix &other, bool correlation) const override;
    // The sum of x(i) y(i) over the current workfile sample's observations
    // where neither is NA (0 when there is none). Error 247 "sent to function
    // which operates on a" (detail "series") when the other is not a series.
    double innerProduct(const nvMatrix &other) const override;
    // The values over the current workfile sample without NA, as a new vector
    // (`extractSeriesVector`). Null on failure (29 when no value is left).
    Vector *convertToVector() const override;

    // --- Frequency conversion setting (frequency_conversion_settings.cpp) ---
    // SETCONVERT: the method word of the letters (`parseFrequencyConversionLetters`)
    // becomes the series' conversion word; error 806 leaves the word as it was.
    void setFrequencyConversion(const vstring &text);
    // "Conversion Options...": the FreqConversion dialog on the series' word;
    // OK stores the word it gives, Cancel keeps the word; where no dialog can
    // be answered error 80.
    void editFrequencyConversion();

    // --- Fill and texts (series_fill.cpp, lag_texts.cpp) ---
    // FILL: writes the comma-separated items of values (each evaluated by the
    // series expression hook) into the series from its first observation on.
    // Options, by first letter: L loops over the items; B is error 285; S=name
    // limits the fill to a sample object's observations (S alone: the
    // workfile's current sample; an unknown sample is error 6); O=date starts
    // at that date (O without a date: error 286; a date before the range or
    // at or past the end: error 33). Errors: 282 for an empty value text, and
    // without L when items are left after the last observation filled. An item
    // that does not evaluate stops the fill with its error. Values written
    // before a failure stay; the series is marked modified.
    void fill(const vstring &values, std::span<const vstring> options);
    using Vector::fill;
    // The text naming the series shifted by lag and differenced d more
    // times: laggedText(lag, d, 0).
    vstring memberText(int lag, int differences) const;
    // With flag 0 an expression series answers laggedExpressionText; the
    // workfile's constant series answers "C"; otherwise the name shifted and
    // differenced (`makeTrendExpressionText`).
    vstring laggedText(int lag, int differences, int flag) const;
    // The definition of an auto series shifted by lag and differenced d more
    // times: every reference to a series of the formula (each series once)
    // is shifted (X+LOG(Y(-1)) at -1: X(-1)+LOG(Y(-2))); then D(...) is put
    // round it, a D(x, n) adding its order (X/Y: D(X/Y), D(X/Y): D(X/Y,2)).
    // A series without a compiled formula answers laggedText(lag, d, 1).
    virtual vstring laggedExpressionText(int lag, int differences) const;
    // An auto series computes its values afresh from its definition over the
    // current range (after a range change, or when its sources were sorted);
    // false with the error pending when that failed. True for other series.
    bool recomputeFromDefinition();
    // A new named persistent series (error 17 for a bad name: null, nothing
    // asked) with the display name, after the question "Genr NAME = definition"
    // is answered Yes (otherwise it is destroyed and null answered): it takes
    // this series' values and the definition in lower case as a history
    // line; with a window, this series' window closes and the new series is
    // shown. An error at the end is shown and null answered.
    series *saveAsNamedSeries(const vstring &newName, const vstring &displayName,
                              ObjectWindow *window);
};

// The text of a term shifted by lag and differenced d more times and s more
// seasonal times: X at -1 gives X(-1), X(-1) at -2 X(-3), X with d 1 D(X),
// X(-1) with d 2 D(X(-1),2), D(X,1,4) at -1 D(X(-1),1,4). A trend term
// @TREND(date) shifted by lag names the date lag observations earlier in the
// current workfile's calendar (its value lag observations later): @TREND(1990)
// at -1 is @TREND(1991); d and s do not apply to it. Errors of the items'
// integer values (the series expression hook) and of the date stay pending.
vstring makeTrendExpressionText(const vstring &text, int lag, int differences, int seasonal);
// The base of a lagged and differenced term, with its lag, difference order
// and seasonal order: X gives X, 0, 0, 0; X(-2) gives X, -2; D(X(-1),1,4)
// gives X, -1, 1, 4; D(X) gives X, 0, 1, 0 (D with both orders 0 means one
// difference). Items are read by the series expression hook (an empty item
// is 0); their errors stay pending.
vstring parseLagDifferenceText(const vstring &text, int &lag, int &differences, int &seasonal);
// The auto-series maker the workfile calls (`AutoSeriesMaker`): a new auto
// series of the kind and text, or null with the error pending.
series *makeAutoSeriesOfText(int kind, const vstring &definition);

// A new series named "@TREND(" + the date of observation 0 + ")" (not
// persistent) holding 0, 1, 2, ... over the current workfile; null on error.
series *makeTrendSeries();

// Copies source values into the target from index 0 on: with a range, each
// observation from its first to its last included one (only the included
// ones with includedOnly); without one, every observation at its position.
// Values beyond the target's length are dropped.
void copyValuesOverSample(const series &source, series &target, const sample *range,
                          bool includedOnly);

} // namespace zolvin
