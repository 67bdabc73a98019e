// var_list_statistics.cpp: the members' values over a sample as one vector, and the covariance
// matrix of the members over their common observations.
#include "series/var_list.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/dates/sample_data.h"
#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series_list.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// The most values one extraction may join.
constexpr long long maxJoinedValues = 4000000;

// Step 4 of the covariance: the mean of member j over the included
// observations, corrected by a second pass; the correction's sum goes to
// deviationSum.
double correctedMean(const var_list &list, int j, const sample &common, double &deviationSum)
{
    const int n = common.included();
    double total = 0;
    for (int obs = common.first(); obs <= common.last(); ++obs)
        if (common.isIncluded(obs))
            total += list.memberValue(j, obs);
    // The division needs at least one included observation, so both callers return on n <= 0
    // before they get here.
    const double mean = total / n;
    // With exact arithmetic these deviations would sum to 0, so what remains is the rounding error
    // of the first pass. If the mean came out 0.001 too low over 4 observations, the sum is 0.004
    // and adding 0.004 / 4 restores it.
    deviationSum = 0;
    for (int obs = common.first(); obs <= common.last(); ++obs)
        if (common.isIncluded(obs))
            deviationSum += list.memberValue(j, obs) - mean;
    return mean + deviationSum / n;
}

// The sum of the products of the deviations of members i and j from their
// corrected means over the included observations.
double crossProducts(const var_list &list, int i, int j, const sample &common, double meanI,
                     double meanJ)
{
    double products = 0;
    for (int obs = common.first(); obs <= common.last(); ++obs)
        if (common.isIncluded(obs))
            products += (list.memberValue(i, obs) - meanI) * (list.memberValue(j, obs) - meanJ);
    return products;
}

// The covariance (divisor n) of members i and j over their common
// observations of the sample, or their correlation; NA when they have none
// and, for the correlation, when a variance is not above 0. The pair's count
// goes to n.
double pairCovariance(const var_list &list, int i, int j, const sample &smpl, bool correlation,
                      int &n)
{
    // A copy, because excludeMissing narrows the sample it is called on; the next pair must start
    // again from the full sample.
    sample pair(smpl);
    SeriesColumnVector columns;
    const SeriesColumnVector all = membersAsColumns(list);
    // Just the two members go in, so a value missing in a third member costs this pair no
    // observation. On the diagonal the same column goes in twice.
    columns.add(all.memberValues(i), all.memberShift(i));
    columns.add(all.memberValues(j), all.memberShift(j));
    (void)pair.excludeMissing(columns, nullptr, 0, 0, 1);
    // Set before the early return, so the caller gets a count of 0 rather than an old value when
    // nothing is in common.
    n = pair.included();
    if (errorPending() || n <= 0)
        return naValue;
    double sumI = 0;
    double sumJ = 0;
    const double meanI = correctedMean(list, i, pair, sumI);
    const double meanJ = correctedMean(list, j, pair, sumJ);
    // For 1, 2, 3 and 101, 102, 103 the means are 2 and 102, the products sum to 2 and both
    // deviation sums are 0, which gives 2 / 3.
    const double covariance = (crossProducts(list, i, j, pair, meanI, meanJ) - sumI * sumJ / n) / n;
    if (!correlation)
        return covariance;
    // Both variances are taken over the pair's observations, not over all those each member has,
    // so that they match the covariance above. In the example each is 2 / 3, and the correlation
    // is (2 / 3) / sqrt(4 / 9) = 1.
    const double varianceI = (crossProducts(list, i, i, pair, meanI, meanI) - sumI * sumI / n) / n;
    const double varianceJ = (crossProducts(list, j, j, pair, meanJ, meanJ) - sumJ * sumJ / n) / n;
    const double product = varianceI * varianceJ;
    return !isNA(product) && product > 0 ? covariance / std::sqrt(product) : naValue;
}

} // namespace

// Column j must stay member j, since callers look columns up by member position. A member that is
// null or no BaseMatrix therefore still adds a column, with an empty span, instead of being
// skipped.
SeriesColumnVector membersAsColumns(const var_list &list)
{
    SeriesColumnVector columns;
    for (int j = 0; j < list.count(); ++j) {
        const auto *values = dynamic_cast<const BaseMatrix *>(list.getMember(j));
        const std::span<const double> data =
            values ? std::span<const double>(values->storage(), values->storedElementCount())
                   : std::span<const double>();
        // The data goes in unshifted from the start of the member's storage; the lag travels
        // beside it as the column's shift.
        columns.add(data, list.memberLag(j));
    }
    return columns;
}

// Joins the values member after member: two members over 3 observations, the first with one NA,
// give 5 values and counts of 2 and 3 unless keepNA is set. The caller owns the result. Names are
// appended to what the vector holds, even if the call then fails, while counts is replaced only on
// success.
Vector *var_list::valuesOverSample(const sample *smpl, bool keepNA, std::vector<int> *counts,
                                   std::vector<vstring> *names) const
try {
    if (errorPending())
        return nullptr;
    if (!smpl) {
        setErrorCode(errIllegalSample);
        return nullptr;
    }
    // Widened before multiplying, because 100,000 members over 100,000 observations would overflow
    // an int. This is an upper bound, as missing values are dropped later.
    const long long room = static_cast<long long>(count()) * smpl->included();
    if (room <= 0) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    if (room > maxJoinedValues) {
        setErrorCode(errTooManyJoined);
        return nullptr;
    }
    // Made once for the most values there can be, shrunk at the end.
    auto result = std::make_unique<Vector>(static_cast<int>(room));
    if (errorPending())
        return nullptr;
    double *values = result->storage();
    std::vector<int> taken(static_cast<std::size_t>(count()), 0);
    int total = 0;
    // The sample's range is clipped at both ends to observations that exist, here at the last and
    // in the loop at 0.
    const int last = std::min(smpl->last(), smpl->nobs() - 1);
    for (int j = 0; j < count(); ++j) {
        if (names)
            names->push_back(getMemberText(j));
        for (int obs = std::max(smpl->first(), 0); obs <= last; ++obs) {
            const double *address = smpl->isIncluded(obs) ? elementAddress(j, obs) : nullptr;
            // The address is also null where a lag reaches outside the member's data, so keepNA
            // keeps stored NAs but adds none for such observations.
            if (!address || (isNA(*address) && !keepNA))
                continue;
            values[total++] = *address;
            ++taken[static_cast<std::size_t>(j)];
        }
    }
    if (total == 0) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    result->resize(1, total, 0.0, true);
    if (errorPending())
        return nullptr;
    if (counts)
        *counts = std::move(taken);
    return result.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable<Vector *>(nullptr);
}

// All members share one set of observations: a value missing in one member removes that
// observation from each pair, unlike in pairwiseCovariance. The caller owns the result, which is
// null after an error or a break.
TriangularMatrix *var_list::covariance(const sample *smpl) const
try {
    if (pumpAndCheckBreak() != 0)
        return nullptr;
    if (!smpl) {
        setErrorCode(errIllegalSample);
        return nullptr;
    }
    const int k = count();
    auto moments = std::make_unique<TriangularMatrix>(k);
    if (errorPending())
        return nullptr;
    // Filled first, so that a sample without common observations can return the matrix as it
    // stands, all NA.
    std::fill(moments->storage(), moments->storage() + moments->storedElementCount(), naValue);
    sample common(*smpl);
    if (errorPending())
        return nullptr;
    (void)common.excludeMissing(membersAsColumns(*this), nullptr, 0, 0, k - 1);
    const int n = common.included();
    if (n <= 0)
        return errorPending() ? nullptr : moments.release();

    // Computed once per member, since each mean serves k pairs.
    std::vector<double> means(static_cast<std::size_t>(k));
    std::vector<double> deviationSums(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j)
        means[j] = correctedMean(*this, j, common, deviationSums[j]);
    for (int i = 0; i < k; ++i) {
        if (pumpAndCheckBreak() != 0)
            return nullptr;
        // Starts at i because the matrix is symmetric and one triangle is stored: 3 members need 6
        // pairs, not 9.
        for (int j = i; j < k; ++j) {
            double products = 0;
            for (int obs = common.first(); obs <= common.last(); ++obs)
                if (common.isIncluded(obs))
                    products += (memberValue(i, obs) - means[i]) * (memberValue(j, obs) - means[j]);
            *moments->elementAddress(i, j) =
                (products - deviationSums[i] * deviationSums[j] / n) / n;
        }
    }
    return errorPending() ? nullptr : moments.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable<TriangularMatrix *>(nullptr);
}

// Each pair keeps its own observations. If X lacks one of 10 and Y another, X with Y uses 8 but X
// with itself 9. Entries resting on different observations need not form a positive semidefinite
// matrix.
TriangularMatrix *series_list::pairwiseCovariance(bool correlation, Matrix *counts,
                                                  const sample *smpl) const
try {
    if (errorPending() || pumpAndCheckBreak() != 0)
        return nullptr;
    if (!smpl) {
        setErrorCode(errIllegalSample);
        return nullptr;
    }
    const int k = count();
    auto result = std::make_unique<TriangularMatrix>(k);
    if (errorPending())
        return nullptr;
    result->fill(naValue);
    // NA marks the pairs not reached if an error ends the loops early; a pair that was tried
    // without common observations shows 0.
    if (counts) {
        counts->resize(k, k, naValue, false);
        counts->fill(naValue);
    }
    for (int i = 0; i < k && !errorPending(); ++i) {
        for (int j = i; j < k && !errorPending(); ++j) {
            int n = 0;
            *result->elementAddress(i, j) = pairCovariance(*this, i, j, *smpl, correlation, n);
            // The counts matrix is a full square, so each count is written to both halves; on the
            // diagonal both writes hit the same cell.
            if (counts) {
                *counts->elementAddress(i, j) = n;
                *counts->elementAddress(j, i) = n;
            }
        }
    }
    return errorPending() ? nullptr : result.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable<TriangularMatrix *>(nullptr);
}

} // namespace zolvin
