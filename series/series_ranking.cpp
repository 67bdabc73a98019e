// series_ranking.cpp: the sort, rank, group-number, plotting-position and quantile operations of
// series over the observations of a sample.
#include "series/series.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "stats/index/index.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace zolvin {

namespace {

// Error 41 unless a sample is given.
bool checkSample(const sample *smpl)
{
    if (smpl != nullptr)
        return true;
    setErrorCode(errIllegalSample);
    return false;
}

// Error 227 unless the target is an object of the type code (a plain vector,
// 42, or a series, 44).
bool checkTarget(const Vector *target, int typeCode)
{
    if (target != nullptr && target->typeCode() == typeCode)
        return true;
    setErrorCode(errTypeMismatch);
    return false;
}

// The observations the sample includes, below length, in ascending order as
// one group (an empty index when there are none). Null on error 4.
std::unique_ptr<Index> observationIndex(const sample &smpl, int length)
{
    try {
        std::vector<int> cells(static_cast<std::size_t>(std::max(length, 0)), -1);
        const int last = std::min(smpl.last(), length - 1);
        for (int obs = std::max(smpl.first(), 0); obs <= last; ++obs)
            if (smpl.isIncluded(obs))
                cells[obs] = 0;
        auto index = std::make_unique<Index>(cells.data(), length, 1, false);
        return errorPending() ? nullptr : std::move(index);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return nullptr;
    }
}

// A copy of the index; null on error 4.
std::unique_ptr<Index> copyOf(const Index &index)
{
    try {
        auto copy = std::make_unique<Index>(index);
        return errorPending() ? nullptr : std::move(copy);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return nullptr;
    }
}

// Sorts the index by the keys (tie mode 0) and pumps messages once; false on
// an error or a user break.
bool sortAndPump(Index &index, const double *keys, bool descending)
{
    if (index.count() > 0)
        index.sortByKey(keys, descending, 0);
    return !errorPending() && pumpAndCheckBreak() == 0;
}

// The index of the ranking operations: the observations of a copy of the
// sample from which those where the series is NA are dropped, sorted by the
// series' values. Null on an error or a user break.
std::unique_ptr<Index> valuesIndex(const series &x, const sample &smpl, bool descending)
{
    std::unique_ptr<Index> index;
    {
        sample valid(smpl);
        if (errorPending())
            return nullptr;
        (void)valid.excludeMissingOfSeries(std::span<const double>(x.storage(), x.length()), 0);
        index = observationIndex(valid, x.length());
    }
    if (!index || !sortAndPump(*index, x.storage(), descending))
        return nullptr;
    return index;
}

// Error 500 unless the tie rule is one of 0 .. 4.
bool checkTieRule(int tieRule)
{
    if (tieRule >= 0 && tieRule <= 4)
        return true;
    setErrorCode(errInternal);
    return false;
}

} // namespace

void series::reorderByKey(const nvMatrix &key, const sample *smpl, bool descending)
{
    if (errorPending() || !checkSample(smpl))
        return;
    const auto *keySeries = dynamic_cast<const Vector *>(&key);
    if (keySeries == nullptr || key.typeCode() != typeSeries) {
        setErrorCode(errTypeMismatch);
        return;
    }
    if (keySeries->length() != length()) {
        setErrorCode(errMatrixSize);
        return;
    }
    // The sample's observations in order, and the same sorted by the key: the
    // value at the i-th sorted observation moves to the i-th observation.
    const std::unique_ptr<Index> inOrder = observationIndex(*smpl, length());
    if (!inOrder)
        return;
    const std::unique_ptr<Index> sorted = copyOf(*inOrder);
    if (!sorted || !sortAndPump(*sorted, keySeries->storage(), descending))
        return;
    reorderByIndexes(*this, *sorted, *inOrder);
    if (!errorPending())
        markModified();
}

void series::sortValues(const sample *smpl, bool descending)
{
    reorderByKey(*this, smpl, descending);
}

int series::rankValues(Vector *target, const sample *smpl, int tieRule, bool descending) const
{
    if (errorPending() || !checkSample(smpl) || !checkTarget(target, typeSeries) ||
        !checkTieRule(tieRule))
        return 0;
    const std::unique_ptr<Index> index = valuesIndex(*this, *smpl, descending);
    if (!index)
        return 0;
    rankWithTies(*target, *index, tieRule);
    return errorPending() ? 0 : index->groupCount();
}

int series::rankDistinct(Vector *target, const sample *smpl, bool descending) const
{
    if (errorPending() || !checkSample(smpl) || !checkTarget(target, typeSeries))
        return 0;
    const std::unique_ptr<Index> index = valuesIndex(*this, *smpl, descending);
    if (!index)
        return 0;
    assignGroupNumbers(*target, *index);
    return errorPending() ? 0 : index->groupCount();
}

int series::quantileGroups(Vector *target, int k, const sample *smpl, int tieRule,
                           bool descending) const
{
    if (errorPending() || !checkSample(smpl) || !checkTarget(target, typeSeries) ||
        !checkTieRule(tieRule) || k <= 0)
        return 0;
    const std::unique_ptr<Index> index = valuesIndex(*this, *smpl, descending);
    if (!index)
        return 0;
    return quantileGroupNumbers(*target, *index, k, tieRule);
}

void series::plottingPositionsOfValues(Vector *target, const sample *smpl, int rule,
                                       bool descending) const
{
    if (errorPending() || !checkSample(smpl) || !checkTarget(target, typeVector))
        return;
    const std::unique_ptr<Index> index = valuesIndex(*this, *smpl, descending);
    if (index)
        plottingPositions(*target, *index, rule);
}

void series::distinctSortedValues(Vector *target, const sample *smpl, bool descending) const
{
    if (errorPending() || !checkSample(smpl) || !checkTarget(target, typeVector))
        return;
    const std::unique_ptr<Index> index = valuesIndex(*this, *smpl, descending);
    if (index)
        copyInIndexOrder(*target, *this, *index);
}

void series::theoreticalQuantiles(Vector *target, const sample *smpl, int rule, int distribution,
                                  bool descending) const
{
    if (errorPending() || !checkSample(smpl) || !checkTarget(target, typeVector))
        return;
    const std::unique_ptr<Index> index = valuesIndex(*this, *smpl, descending);
    if (index)
        distributionQuantilesAtPositions(*target, *index, rule, distribution);
}

void series::empiricalQuantiles(Vector *target, int m, const sample *smpl, int rule,
                                bool descending) const
{
    if (errorPending() || !checkSample(smpl) || !checkTarget(target, typeVector))
        return;
    const std::unique_ptr<Index> index = valuesIndex(*this, *smpl, descending);
    if (index)
        quantilesAtPositions(*target, *this, m, *index, rule);
}

} // namespace zolvin
