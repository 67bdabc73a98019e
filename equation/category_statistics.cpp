// category_statistics.cpp: the category table of a discrete dependent variable: the observation
// index sorts the sample by the dependent value, its groups are the categories.
#include "equation/category_statistics.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "series/series.h"
#include "series/series_list.h"
#include "stats/index/index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

// The values of list member i by observation number (NA outside its data),
// for observations 0 .. nobs - 1; false with error 16 when it is no series.
bool memberValues(const series_list &list, int i, int nobs, std::vector<double> &values)
{
    const auto *s = dynamic_cast<const series *>(list.getMember(i));
    if (!s) {
        setErrorWithText(errSizeMismatch, list.getMemberText(i),
                         vstring("a variable of the category table is not a series"));
        return false;
    }
    const int lag = list.memberLag(i);
    const std::int64_t length = s->length();
    const double *data = s->storage();
    values.assign(static_cast<std::size_t>(nobs), naValue);
    for (int t = 0; t < nobs; ++t) {
        const std::int64_t at = static_cast<std::int64_t>(t) + lag;
        if (at >= 0 && at < length)
            values[static_cast<std::size_t>(t)] = data[at];
    }
    return true;
}

// A list member read at its lag by observation number, NA outside its data.
struct MemberView {
    const double *data = nullptr;
    std::int64_t length = 0;
    int lag = 0;
    double at(int t) const
    {
        const std::int64_t i = static_cast<std::int64_t>(t) + lag;
        return i >= 0 && i < length ? data[i] : naValue;
    }
};

// Member i of the list; false with error 16 when it is no series.
bool memberView(const series_list &list, int i, MemberView &view)
{
    const auto *s = dynamic_cast<const series *>(list.getMember(i));
    if (!s) {
        setErrorWithText(errSizeMismatch, list.getMemberText(i),
                         vstring("a variable of the category table is not a series"));
        return false;
    }
    view = MemberView{s->storage(), s->length(), list.memberLag(i)};
    return true;
}

// Count, mean and sum of squared deviations over the places first..last of the index.
struct CellMoments {
    int count = 0;
    double mean = naValue;
    double squares = naValue;
};

CellMoments cellMoments(const Index &index, int first, int last, const MemberView &values)
{
    CellMoments cell;
    cell.count = last - first + 1;
    if (cell.count <= 0)
        return cell;
    double sum = 0.0;
    for (int place = first; place <= last; ++place)
        sum += values.at(index.position(place));
    cell.mean = sum / cell.count;
    double squares = 0.0;
    for (int place = first; place <= last; ++place) {
        const double d = values.at(index.position(place)) - cell.mean;
        squares += d * d;
    }
    cell.squares = squares;
    return cell;
}

// The standard deviation of a cell, NA below two observations.
double standardDeviation(const CellMoments &cell)
{
    return cell.count < 2 || isNA(cell.squares) ? naValue
                                                : std::sqrt(cell.squares / (cell.count - 1));
}

// The index of the included observations grouped by category: from the
// screening's category numbers when given (a counting sort), else sorted by
// the dependent values, ties forming one group.
std::unique_ptr<Index> categoryIndex(const series_list &variables, const sample &smpl,
                                     std::span<const int> categoryOf, int categoryCount)
{
    const int nobs = smpl.nobs();
    std::vector<int> cells(static_cast<std::size_t>(nobs), -1);
    if (!categoryOf.empty()) {
        for (int t = 0; t < nobs && t < static_cast<int>(categoryOf.size()); ++t)
            if (categoryOf[static_cast<std::size_t>(t)] > 0 && smpl.isIncluded(t))
                cells[static_cast<std::size_t>(t)] = categoryOf[static_cast<std::size_t>(t)] - 1;
        return std::make_unique<Index>(cells.data(), nobs, categoryCount, true);
    }
    std::vector<double> dependent;
    if (!memberValues(variables, 0, nobs, dependent))
        return nullptr;
    for (int t = std::max(smpl.first(), 0); t <= smpl.last() && t < nobs; ++t)
        if (smpl.isIncluded(t) && !isNA(dependent[static_cast<std::size_t>(t)]))
            cells[static_cast<std::size_t>(t)] = 0;
    auto index = std::make_unique<Index>(cells.data(), nobs, 1, false);
    index->sortByVector(dependent.data(), nobs, false, 0);
    return index;
}

// Up to this many categories the means-only table is formed from the
// category numbers directly; beyond it through the index.
constexpr int directCategoryLimit = 8;

// The means-only table from the screening's category numbers without
// building the index: the same sums in the same order as the index's walk
// (each category's values by ascending observation; the overall sum through
// the categories one after another, continuing from the first category's
// sum), one pass for the counts and the categories' sums of each member and
// one more for each later category's share of the overall sum. Null (no
// error) when there are more categories than directCategoryLimit.
std::unique_ptr<Matrix> categoryMeans(const series_list &variables, const sample &smpl,
                                      bool dependentOnly, std::span<const int> categoryOf,
                                      int categoryCount)
{
    const int end = std::min(smpl.nobs(), static_cast<int>(categoryOf.size()));
    const std::span<const std::int16_t> included = smpl.includeFlags();
    // The category of each counted observation (0-based), -1 elsewhere.
    const auto cellAt = [&](int t) {
        const int category = categoryOf[static_cast<std::size_t>(t)];
        return category > 0 && included[static_cast<std::size_t>(t)] != 0 ? category - 1 : -1;
    };
    std::vector<int> counts(static_cast<std::size_t>(std::max(categoryCount, 0)), 0);
    for (int t = 0; t < end; ++t) {
        const int cell = cellAt(t);
        if (cell < 0)
            continue;
        if (cell >= categoryCount) {
            setErrorWithCStrings(errInternal, "", "a category number beyond the categories");
            return nullptr;
        }
        ++counts[static_cast<std::size_t>(cell)];
    }
    // The groups: the non-empty categories in order, as the index forms them.
    std::vector<int> groupOf(counts.size(), -1);
    std::vector<int> groupCounts;
    int total = 0;
    for (std::size_t cell = 0; cell < counts.size(); ++cell)
        if (counts[cell] > 0) {
            groupOf[cell] = static_cast<int>(groupCounts.size());
            groupCounts.push_back(counts[cell]);
            total += counts[cell];
        }
    const int m = static_cast<int>(groupCounts.size());
    if (m > directCategoryLimit)
        return nullptr;
    const int r = dependentOnly ? 0 : variables.count();
    auto table = std::make_unique<Matrix>(m + 1, r + 1);
    if (errorPending())
        return nullptr;
    const auto set = [&](int column, int row, double value) {
        *table->elementAddress(column, row) = value;
    };
    for (int group = 0; group < m; ++group)
        set(group, 0, groupCounts[static_cast<std::size_t>(group)]);
    set(m, 0, total);
    MemberView values;
    std::vector<double> sums;
    for (int i = 1; i < r; ++i) {
        if (!memberView(variables, i, values))
            return nullptr;
        sums.assign(static_cast<std::size_t>(m), 0.0);
        for (int t = 0; t < end; ++t) {
            const int cell = cellAt(t);
            if (cell >= 0)
                sums[static_cast<std::size_t>(groupOf[static_cast<std::size_t>(cell)])] +=
                    values.at(t);
        }
        for (int group = 0; group < m; ++group)
            set(group, i,
                sums[static_cast<std::size_t>(group)] /
                    groupCounts[static_cast<std::size_t>(group)]);
        // The overall sum starts as the first group's and goes on through
        // the later groups' values in turn.
        double overall = m > 0 ? sums[0] : 0.0;
        for (int group = 1; group < m; ++group)
            for (int t = 0; t < end; ++t) {
                const int cell = cellAt(t);
                if (cell >= 0 && groupOf[static_cast<std::size_t>(cell)] == group)
                    overall += values.at(t);
            }
        set(m, i, total > 0 ? overall / total : naValue);
    }
    return table;
}

} // namespace

std::unique_ptr<Matrix> makeCategoryStatistics(const series_list &variables, const sample &smpl,
                                               bool meansOnly, bool dependentOnly,
                                               std::span<const int> categoryOf, int categoryCount)
{
    if (errorPending() || variables.count() < 1)
        return nullptr;
    if (meansOnly && !categoryOf.empty()) {
        std::unique_ptr<Matrix> direct =
            categoryMeans(variables, smpl, dependentOnly, categoryOf, categoryCount);
        if (direct || errorPending())
            return direct;
    }
    const std::unique_ptr<Index> sorted = categoryIndex(variables, smpl, categoryOf, categoryCount);
    if (!sorted || errorPending())
        return nullptr;
    const Index &index = *sorted;
    // The first and last place of each group, in one walk over the marks.
    std::vector<std::pair<int, int>> groups;
    for (int place = 0, start = 0; place < index.count(); ++place)
        if (index.endsGroup(place) || place + 1 == index.count()) {
            groups.emplace_back(start, place);
            start = place + 1;
        }
    const int m = static_cast<int>(groups.size());
    const int r = dependentOnly ? 0 : variables.count();
    auto table = std::make_unique<Matrix>(meansOnly ? m + 1 : 2 * (m + 1), r + 1);
    if (errorPending())
        return nullptr;
    const auto set = [&](int column, int row, double value) {
        *table->elementAddress(column, row) = value;
    };
    for (int group = 0; group < m; ++group)
        set(group, 0,
            groups[static_cast<std::size_t>(group)].second -
                groups[static_cast<std::size_t>(group)].first + 1);
    set(m, 0, index.count());
    MemberView values;
    for (int i = 1; i < r; ++i) {
        if (!memberView(variables, i, values))
            return nullptr;
        for (int group = 0; group < m; ++group) {
            const auto [first, last] = groups[static_cast<std::size_t>(group)];
            const CellMoments cell = cellMoments(index, first, last, values);
            set(group, i, cell.mean);
            if (!meansOnly)
                set(m + 1 + group, i, standardDeviation(cell));
        }
        const CellMoments all = cellMoments(index, 0, index.count() - 1, values);
        set(m, i, all.mean);
        if (!meansOnly)
            set(2 * m + 1, i, standardDeviation(all));
    }
    return table;
}

} // namespace zolvin
