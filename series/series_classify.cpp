// series_classify.cpp: observations put into cells by the quantiles or the distinct values of a
// grouping series, and the regression of the constant on a group of series.
#include "series/series.h"
#include "series/var_list.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/random.h"
#include "stats/index/index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zolvin {

namespace {

// A draw of the program's current random generator, so that RNDSEED repeats
// the order it puts ties in.
double currentGeneratorDraw()
{
    return uniformDraw();
}

// The included observations of the sample where the grouping value is not
// NA, sorted by that value with the tie mode of the index (2 shuffles each
// group of equal values, 0 keeps them in observation order).
Index sortedClassifiedObservations(const series &grouping, const sample &smpl, int indexMode,
                                   bool descending)
{
    const int length = grouping.length();
    std::vector<int> cells(static_cast<std::size_t>(std::max(length, 0)), -1);
    const double *values = grouping.storage();
    for (int t = std::max(smpl.first(), 0); t <= smpl.last() && t < length; ++t)
        if (smpl.isIncluded(t) && !isNA(values[t]))
            cells[static_cast<std::size_t>(t)] = 0;
    Index index(cells.data(), length, 1, false);
    if (index.count() > 0)
        index.sortByKey(values, descending, indexMode, currentGeneratorDraw);
    return index;
}

// Every element of the category series NA.
void clearCategories(series &category)
{
    double *out = category.storage();
    std::fill(out, out + category.length(), naValue);
}

// A column list that only counts what the factorisation drops.
class DroppedColumns final : public ColumnList {
public:
    void removeMember(int) override { ++count; }
    int count = 0;
};

} // namespace

int series::classifyByQuantile(const series &grouping, series &category, int groups,
                               const sample &smpl, int tieMode, bool descending)
{
    if (errorPending())
        return 0;
    clearCategories(category);
    if (groups <= 0)
        return 0;
    Index index = sortedClassifiedObservations(grouping, smpl, tieMode == tiesRandomOrder ? 2 : 0,
                                               descending);
    const std::int64_t n = index.count();
    if (errorPending() || n == 0)
        return 0;
    double *out = category.storage();
    const int length = category.length();
    std::int64_t rank = 0;
    std::int64_t last = 0;
    for (int place = 0; place < n; ++place) {
        // Tied values share the rank of their group's first place unless
        // they were put in random order.
        const bool startsGroup = place == 0 || index.endsGroup(place - 1);
        if (tieMode == tiesRandomOrder || startsGroup)
            rank = place + 1;
        last = (groups * rank + n - 1) / n;
        const int t = index.position(place);
        if (t < length)
            out[t] = static_cast<double>(last);
    }
    category.markModified();
    return static_cast<int>(std::min<std::int64_t>(groups, last));
}

int series::classifyByValue(const series &grouping, series &category, const sample &smpl,
                            bool descending)
{
    if (errorPending())
        return 0;
    clearCategories(category);
    Index index = sortedClassifiedObservations(grouping, smpl, 0, descending);
    if (errorPending() || index.count() == 0)
        return 0;
    double *out = category.storage();
    const int length = category.length();
    int number = 0;
    for (int place = 0; place < index.count(); ++place) {
        if (place == 0 || index.endsGroup(place - 1))
            ++number;
        const int t = index.position(place);
        if (t < length)
            out[t] = number;
    }
    category.markModified();
    return number;
}

double var_list::constantRegressionStatistic(const var_list &group, const sample &smpl)
{
    if (errorPending())
        return naValue;
    const int m = group.count();
    std::vector<const series *> members;
    for (int j = 0; j < m; ++j) {
        const auto *member = dynamic_cast<const series *>(group.getMember(j));
        if (!member) {
            setErrorWithText(errIllegalVariableList, vstring(), vstring());
            return naValue;
        }
        members.push_back(member);
    }
    // The moment matrix of [C, members], C = 1, in long double sums.
    const int order = m + 1;
    std::vector<long double> sums(static_cast<std::size_t>(order) * order, 0.0L);
    std::vector<double> row(static_cast<std::size_t>(order), 1.0);
    for (int t = std::max(smpl.first(), 0); t <= smpl.last(); ++t) {
        if (!smpl.isIncluded(t))
            continue;
        for (int j = 0; j < m; ++j) {
            const series &s = *members[static_cast<std::size_t>(j)];
            const std::int64_t at = static_cast<std::int64_t>(t) + group.memberLag(j);
            row[static_cast<std::size_t>(j) + 1] =
                at >= 0 && at < s.length() ? s.storage()[at] : naValue;
        }
        for (int a = 0; a < order; ++a)
            for (int b = a; b < order; ++b)
                sums[static_cast<std::size_t>(a) * order + b] +=
                    static_cast<long double>(row[static_cast<std::size_t>(a)]) *
                    row[static_cast<std::size_t>(b)];
    }
    TriangularMatrix moments(order);
    if (errorPending())
        return naValue;
    for (int a = 0; a < order; ++a)
        for (int b = a; b < order; ++b)
            *moments.elementAddress(a, b) =
                static_cast<double>(sums[static_cast<std::size_t>(a) * order + b]);
    DroppedColumns dropped;
    (void)moments.factorCholeskyDroppingCollinear(1, &dropped, 1e-9);
    if (errorPending())
        return naValue;
    // The kept block holds its factor L, column 0 below the diagonal the
    // cross products v: v'Pv = |z|^2 with L z = v.
    const int kept = moments.order() - 1;
    std::vector<double> z(static_cast<std::size_t>(kept), 0.0);
    double statistic = 0;
    for (int i = 0; i < kept; ++i) {
        double value = *moments.elementAddress(0, i + 1);
        for (int j = 0; j < i; ++j)
            value -= *moments.elementAddress(j + 1, i + 1) * z[static_cast<std::size_t>(j)];
        value /= *moments.elementAddress(i + 1, i + 1);
        z[static_cast<std::size_t>(i)] = value;
        statistic += value * value;
    }
    return statistic;
}

} // namespace zolvin
