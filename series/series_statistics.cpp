// series_statistics.cpp: statistics of a series over a sample at a lag, its covariance with
// another series, inner products, and the values of a series over a sample as a vector.
#include "series/series_statistics.h"

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/memory/scratch_space.h"
#include "core/objects/object.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/special_functions.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "series/var_list.h"
#include "stats/index/index.h"
#include "stats/index/pair_moments.h"
#include "stats/index/statistics_record.h"
#include "stats/index/sum_of_values.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// A sample whose runs of included observations are shorter than this on
// average, and which includes at least a quarter of the observations from its
// first to its last, is read through its include flags rather than run by run.
constexpr long long shortRuns = 16;

// The observations a series form visits: i from max(first, -lag) to
// min(last, n - 1 - lag), so that i + lag lies inside n values.
struct VisitedRange {
    long long first = 0;
    long long last = -1;
};

VisitedRange visitedRange(const sample &smpl, int n, int lag)
{
    VisitedRange range;
    range.first = std::max<long long>({smpl.first(), -static_cast<long long>(lag), 0});
    range.last = std::min<long long>({smpl.last(), static_cast<long long>(n) - 1 - lag,
                                      static_cast<long long>(smpl.nobs()) - 1});
    return range;
}

// The values a series form reads over a sample at a lag: one stretch of the
// series' own storage per run of included observations, found by the
// sample's run finder on every pass, or, when the sample's runs are short on
// average, one stretch over all visited observations with the sample's
// include flags. Each value stands at its observation, so that both give the
// same digits.
class LaggedValues final : public StretchSource {
public:
    LaggedValues(const Vector &values, const sample &smpl, int lag);
    // The pairs of this series at its lag and the other at its own, over the
    // observations where both can be read: each stretch carries the other's
    // values as its paired values.
    LaggedValues(const Vector &values, int lag, const Vector &other, int otherLag,
                 const sample &smpl);
    void forEachStretch(const std::function<void(const ValueStretch &)> &visit) const override;
    // The values in observation order as one run: the series' storage when
    // they lie in one stretch, else a gathered copy. False with error 4
    // pending when memory runs out.
    [[nodiscard]] bool contiguous(ValueRun &run);

private:
    // The other series' value read at observation obs; null without pairs.
    const double *pairedAt(long long obs) const
    {
        return paired_ ? paired_ + obs + pairedLag_ : nullptr;
    }

    const double *data_;             // the series' values
    const sample &smpl_;             // whose runs are read
    int lag_;                        // value obs + lag stands at observation obs
    const double *paired_ = nullptr; // the other series' values (pairs); else null
    int pairedLag_ = 0;              // its value obs + pairedLag_ stands at observation obs
    VisitedRange range_;             // the observations visited
    bool flagged_;                   // one stretch with include flags, not the runs
    std::vector<double> gathered_;   // the copy of values in several stretches
};

LaggedValues::LaggedValues(const Vector &values, const sample &smpl, int lag)
    : data_(values.storage()), smpl_(smpl), lag_(lag),
      range_(visitedRange(smpl, values.length(), lag)),
      flagged_(smpl.gaps() > 0 && smpl.included() < shortRuns * (smpl.gaps() + 1LL) &&
               4LL * smpl.included() >= static_cast<long long>(smpl.last()) - smpl.first() + 1)
{
}

LaggedValues::LaggedValues(const Vector &values, int lag, const Vector &other, int otherLag,
                           const sample &smpl)
    : LaggedValues(values, smpl, lag)
{
    paired_ = other.storage();
    pairedLag_ = otherLag;
    const VisitedRange theirs = visitedRange(smpl, other.length(), otherLag);
    range_.first = std::max(range_.first, theirs.first);
    range_.last = std::min(range_.last, theirs.last);
}

void LaggedValues::forEachStretch(const std::function<void(const ValueStretch &)> &visit) const
{
    if (range_.first > range_.last)
        return;
    const int first = static_cast<int>(range_.first);
    const int last = static_cast<int>(range_.last);
    if (flagged_) {
        visit(ValueStretch{data_ + first + lag_, first, last - first + 1,
                           smpl_.includeFlags().data() + first, pairedAt(first)});
        return;
    }
    if (smpl_.gaps() == 0 && smpl_.included() == smpl_.last() - smpl_.first() + 1) {
        // Every observation from the first to the last is included: one run.
        visit(
            ValueStretch{data_ + first + lag_, first, last - first + 1, nullptr, pairedAt(first)});
        return;
    }
    for (int obs = smpl_.nextIncludedFrom(first, last); obs <= last;) {
        const int runEnd = smpl_.includedRunEnd(obs, last);
        visit(ValueStretch{data_ + obs + lag_, obs, runEnd - obs + 1, nullptr, pairedAt(obs)});
        obs = runEnd < last ? smpl_.nextIncludedFrom(runEnd + 1, last) : last + 1;
    }
}

bool LaggedValues::contiguous(ValueRun &run)
try {
    int stretches = 0;
    ValueStretch only;
    long long total = 0;
    forEachStretch([&](const ValueStretch &stretch) {
        ++stretches;
        only = stretch;
        total += stretch.count;
    });
    if (stretches <= 1 && !only.included) {
        run = ValueRun{only.data, only.count, 1};
        return true;
    }
    gathered_.reserve(scratchCount<double>(total));
    forEachStretch([this](const ValueStretch &stretch) {
        for (int i = 0; i < stretch.count; ++i)
            if (!stretch.included || stretch.included[i] != 0)
                gathered_.push_back(stretch.data[i]);
    });
    run = ValueRun{gathered_.data(), static_cast<int>(gathered_.size()), 1};
    return true;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(false);
}

// Whether a series form may run: no error pending, and a sample (else error 41).
bool canRead(const sample *smpl)
{
    if (errorPending())
        return false;
    if (!smpl) {
        setErrorCode(errIllegalSample);
        return false;
    }
    return true;
}

// The current workfile's sample; null without a workfile.
const sample *currentSample()
{
    return sampleContext().currentSample();
}

// A lag passed as a double (the matrix interface's quantile slot): whole
// observations, NA as 0, held inside the int range.
int lagOf(double lag)
{
    if (isNA(lag))
        return 0;
    return static_cast<int>(
        std::clamp(std::trunc(lag), -static_cast<double>(INT_MAX), static_cast<double>(INT_MAX)));
}

// The median of the run's values, NA skipped (NA when none is left): the one
// or two middle order statistics, found by selection over a copy of the
// values themselves rather than through an index of positions (the same
// values, so the same digits, without a scattered read per comparison).
double medianOfRun(const ValueRun &run)
try {
    std::vector<double> kept;
    kept.reserve(scratchCount<double>(run.count));
    for (int i = 0; i < run.count; ++i) {
        const double value = run.at(i);
        if (!isNA(value))
            kept.push_back(value);
    }
    if (kept.empty())
        return naValue;
    const auto middle = kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2);
    std::nth_element(kept.begin(), middle, kept.end());
    if (kept.size() % 2 == 1)
        return *middle;
    // The lower middle value is the largest of those before the upper.
    const double lower = *std::max_element(kept.begin(), middle);
    return (lower + *middle) * 0.5;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

// The quantile of the run's values through an identity index: NA when
// there is none.
double quantileOfRun(const ValueRun &run, int method, double p)
{
    Index all(run.count);
    if (all.count() == 0)
        return naValue;
    return computeQuantile(all.positions(), all.count(), run.data, method, p);
}

} // namespace

// --- The statistic operations over a sample -------------------------------------------------

void series::statMoments(StatisticsRecord &record, const sample *smpl, int lag, bool keepNA) const
{
    statMomentsOf(record, smpl, lag, keepNA);
}

void series::statMomentsOf(StatisticsRecord &record, const sample *smpl, int lag, bool keepNA) const
{
    if (!canRead(smpl))
        return;
    momentsOf(record, LaggedValues(*this, *smpl, lag), keepNA);
}

void series::statSums(StatisticsRecord &record, const sample *smpl, int lag) const
{
    if (!canRead(smpl))
        return;
    sumsOf(record, LaggedValues(*this, *smpl, lag), false);
}

void series::statDescriptive(StatisticsRecord &record, const sample *smpl, int lag,
                             bool keepNA) const
{
    if (!canRead(smpl))
        return;
    descriptiveOf(record, LaggedValues(*this, *smpl, lag), keepNA);
}

void series::statMedianAndCount(StatisticsRecord &record, const sample *smpl, int lag,
                                bool keepNA) const
{
    if (!canRead(smpl))
        return;
    if (smpl->included() <= 0) {
        record.fill(naValue);
        return;
    }
    LaggedValues values(*this, *smpl, lag);
    ValueRun run;
    if (!values.contiguous(run))
        return;
    record.median = medianOfRun(run);
    if (record.count != 0)
        return;
    if (keepNA) {
        record.count = smpl->included();
        return;
    }
    int used = 0;
    for (int i = 0; i < run.count; ++i)
        used += isNA(run.at(i)) ? 0 : 1;
    record.count = used;
}

void series::statExtremes(double &minimum, double &maximum, const sample *smpl, int lag,
                          bool keepNA) const
{
    if (!canRead(smpl))
        return;
    extremesOf(minimum, maximum, LaggedValues(*this, *smpl, lag), keepNA);
}

double series::statMedian(const Index *index, int first, int length) const
{
    return medianOfBlock(index, first, length, 0);
}

double series::statQuantile(double p, int method, const Index *index, int first, int length) const
{
    return quantileOfBlock(p, method, index, first, length, 0);
}

// --- One-series statistics ------------------------------------------------------------------

namespace {

// One field of the record that statMomentsOf fills; NA when an error is
// pending afterwards.
double momentField(const series &s, const sample *smpl, int lag, double StatisticsRecord::*field)
{
    StatisticsRecord record;
    s.statMomentsOf(record, smpl, lag, false);
    return errorPending() ? naValue : record.*field;
}

// One field of the record that the first pass of statMomentsOf fills (count,
// sum, sum of squares); NA when an error is pending afterwards.
double sumField(const series &s, const sample *smpl, int lag, double StatisticsRecord::*field)
{
    StatisticsRecord record;
    s.statSums(record, smpl, lag);
    return errorPending() ? naValue : record.*field;
}

// The smallest (wantMaximum false) or largest value; NA on error.
double extreme(const series &s, const sample *smpl, int lag, bool wantMaximum)
{
    double minimum = naValue;
    double maximum = naValue;
    s.statExtremes(minimum, maximum, smpl, lag, false);
    if (errorPending())
        return naValue;
    return wantMaximum ? maximum : minimum;
}

} // namespace

double series::maximumOverSample(const sample *smpl, int lag) const
{
    return extreme(*this, smpl, lag, true);
}

double series::minimumOverSample(const sample *smpl, int lag) const
{
    return extreme(*this, smpl, lag, false);
}

double series::meanOverSample(const sample *smpl, int lag) const
{
    return momentField(*this, smpl, lag, &StatisticsRecord::mean);
}

double series::medianOverSample(const sample *smpl, int lag) const
{
    StatisticsRecord record;
    statMedianAndCount(record, smpl, lag, false);
    return errorPending() ? naValue : record.median;
}

double series::observationCountOverSample(const sample *smpl, int lag) const
{
    StatisticsRecord record;
    statSums(record, smpl, lag);
    return errorPending() ? naValue : static_cast<double>(record.count);
}

double series::sumOverSample(const sample *smpl, int lag) const
{
    if (!canRead(smpl))
        return naValue;
    StatisticsRecord record;
    sumOf(record, LaggedValues(*this, *smpl, lag), false);
    return errorPending() ? naValue : record.sum;
}

double series::sumOfSquaresOverSample(const sample *smpl, int lag) const
{
    return sumField(*this, smpl, lag, &StatisticsRecord::sumOfSquares);
}

double series::varianceOverSample(const sample *smpl, int lag) const
{
    return momentField(*this, smpl, lag, &StatisticsRecord::variance);
}

double series::quantileOverSample(double p, const sample *smpl, int lag, int method) const
{
    if (!canRead(smpl) || checkProbabilityArgument(p))
        return naValue;
    LaggedValues values(*this, *smpl, lag);
    ValueRun run;
    if (!values.contiguous(run))
        return naValue;
    const double result = quantileOfRun(run, method, p);
    return errorPending() ? naValue : result;
}

double series::maximum(int lag) const
{
    return maximumOverSample(currentSample(), lag);
}

double series::minimum(int lag) const
{
    return minimumOverSample(currentSample(), lag);
}

double series::mean(int lag) const
{
    return meanOverSample(currentSample(), lag);
}

double series::median(int lag) const
{
    return medianOverSample(currentSample(), lag);
}

double series::observationCount(int lag) const
{
    return observationCountOverSample(currentSample(), lag);
}

double series::sum(int lag) const
{
    return sumOverSample(currentSample(), lag);
}

double series::sumOfSquares(int lag) const
{
    return sumOfSquaresOverSample(currentSample(), lag);
}

double series::variance(int lag) const
{
    return varianceOverSample(currentSample(), lag);
}

double series::maximum() const
{
    return maximum(0);
}

double series::minimum() const
{
    return minimum(0);
}

double series::mean() const
{
    return mean(0);
}

double series::median() const
{
    return median(0);
}

double series::observations() const
{
    return observationCount(0);
}

double series::sum() const
{
    return sum(0);
}

double series::sumOfSquares() const
{
    return sumOfSquares(0);
}

double series::variance() const
{
    return variance(0);
}

double series::quantile(double p, double lag, int method) const
{
    return quantileOverSample(p, currentSample(), lagOf(lag), method);
}

// --- Two series -----------------------------------------------------------------------------

Scalar *series::covarianceWith(const nvMatrix &other, int lag, int otherLag, const sample *smpl,
                               bool correlation) const
{
    if (errorPending())
        return nullptr;
    if (other.typeCode() != typeSeries)
        return Vector::covarianceWith(other, correlation);
    if (!canRead(smpl))
        return nullptr;
    PairMoments moments;
    pairMomentsOf(moments,
                  LaggedValues(*this, lag, static_cast<const series &>(other), otherLag, *smpl));
    const double result = correlation ? moments.correlation : moments.covariance;
    auto *made = new Scalar(result);
    if (errorPending()) {
        delete made;
        return nullptr;
    }
    return made;
}

Scalar *series::covarianceWith(const nvMatrix &other, bool correlation) const
{
    return covarianceWith(other, 0, 0, currentSample(), correlation);
}

double series::innerProduct(const nvMatrix &other) const
{
    return innerProductOverSample(*this, other, currentSample());
}

Vector *series::convertToVector() const
{
    return extractSeriesVector(*this, currentSample(), false, 0);
}

double innerProductOverSample(const series &x, const nvMatrix &other, const sample *smpl)
{
    if (errorPending())
        return naValue;
    if (other.typeCode() != typeSeries) {
        const vstring name = other.nameText();
        const vstring subject = name.isEmpty() ? typeNameOf(other) : typeNameOf(other) + " " + name;
        setErrorWithText(errOperandType, subject, vstring("series"));
        return naValue;
    }
    if (!canRead(smpl))
        return naValue;
    const auto &y = static_cast<const series &>(other);
    const int n = std::min(x.length(), y.length());
    const double *xs = x.storage();
    const double *ys = y.storage();
    double total = 0;
    const int last = std::min(smpl->last(), n - 1);
    for (int obs = std::max(smpl->first(), 0); obs <= last; ++obs) {
        if (!smpl->isIncluded(obs) || isNA(xs[obs]) || isNA(ys[obs]))
            continue;
        total += xs[obs] * ys[obs];
    }
    return total;
}

Vector *extractSeriesVector(const nobject &values, const sample *smpl, bool keepNA, int lag)
{
    if (!canRead(smpl))
        return nullptr;
    var_list alone(typeSeries, 1);
    // The list only reads its member.
    alone.insertMember(const_cast<nobject *>(&values), lag, false, -1, true);
    if (errorPending())
        return nullptr;
    return alone.valuesOverSample(smpl, keepNA, nullptr, nullptr);
}

int checkIntegerValues(const Vector &values, const sample *smpl, int lag, int *firstBad,
                       bool /*lookAtNA*/)
{
    if (!canRead(smpl))
        return 0;
    const VisitedRange range = visitedRange(*smpl, values.length(), lag);
    const double *data = values.storage();
    for (long long obs = range.first; obs <= range.last; ++obs) {
        if (!smpl->isIncluded(static_cast<int>(obs)))
            continue;
        const double value = data[obs + lag];
        if (isNA(value) || std::floor(value) == std::ceil(value))
            continue;
        if (firstBad)
            *firstBad = static_cast<int>(obs);
        return 0;
    }
    return 1;
}

} // namespace zolvin
