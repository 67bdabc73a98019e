// series.h: `series`, the data object of one variable over the workfile's observations.
#pragma once

#include "numeric/matrix/vector.h"

#include <memory>

namespace zolvin {

class sample;

// Record types of series in workfile files: doubles, or single precision.
inline constexpr int seriesRecordDoubles = 11;
inline constexpr int seriesRecordSingle = 10;

// The record type the series writer uses: 11 normally; a save or a database
// store in single precision sets 10 while it writes and 11 again afterwards.
int &seriesStorageCode();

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
    // An unnamed series of the source's values: a series is copied whole;
    // any other object is assigned over the current workfile sample (NA
    // elsewhere), errors of the assignment left pending. The display format
    // from the settings, the conversion word from the source.
    explicit series(const object &source);
    // An unnamed series with element i = source element i + shift wherever
    // i + shift lies in the range, NA elsewhere (shift 2 fills 0 .. n-3 from
    // 2 .. n-1); the display format from the settings.
    series(const series &source, int shift);
    // Clears the sharing counters; an unnamed series leaves the auto-series
    // lists; a named one leaves the current workfile's lists.
    ~series() override;

    int typeCode() const override; // 44
    // Names the series (`nobject::rename`); a named series is no longer a
    // shared temporary: the shared flag and reference count are cleared.
    bool rename(const vstring &newName, bool check, bool persistent) override;
    int viewMenuIndex() const override; // 1
    int procMenuIndex() const override; // 2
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

    // The record type of the values (`seriesStorageCode`).
    int storageCode() const;
    // The series a subclass stands for; the series itself here.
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
};

} // namespace zolvin
