// lag_distribution_table.cpp: the PDL groups of the estimation output.
#include "equation/lag_distribution_table.h"

#include "core/text/command.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "output/cell.h"
#include "output/dense_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace zolvin {
namespace {

// Columns of the 6-column layout.
constexpr int labelColumn = 0;
constexpr int lagColumn = 2;
constexpr int coefficientColumn = 3;
constexpr int errorColumn = 4;
constexpr int statisticColumn = 5;
// The best fit in 8 characters.
constexpr double valueFormat = -8;
// The lag number: 2 wide without decimals, the narrow column.
constexpr double lagFormat = 2.0;

// One group of the label list: the series' name and the number of lags.
struct LagGroup {
    vstring name;
    int lagCount = 0;
};

// The text after the "@" the scan stands at, or none when it is at the end.
std::optional<command> afterMarker(const command &scan)
{
    const vstring rest = scan.remainder();
    if (rest.isEmpty() || rest[0] != '@')
        return std::nullopt;
    return command(rest.right(rest.length() - 1));
}

// The groups after the "@" that ends the coefficient rows; a scan of the
// labels stops at each "@ ".
std::vector<LagGroup> lagGroups(const vstring &labels)
{
    std::vector<LagGroup> groups;
    command scan(labels);
    while (!scan.nextToken().isEmpty()) {
    }
    for (std::optional<command> group = afterMarker(scan); group; group = afterMarker(*group)) {
        LagGroup read;
        for (vstring token = group->nextToken(); !token.isEmpty(); token = group->nextToken()) {
            if (read.lagCount++ == 0)
                read.name = token;
        }
        if (read.lagCount == 0)
            break;
        groups.push_back(read);
    }
    return groups;
}

// The mark of a value on the group's scale, clamped to a byte.
std::uint8_t markOf(double value, double scale, double offset)
{
    const double place = std::floor(value * scale + offset);
    if (!(place >= 0.0))
        return 0;
    return static_cast<std::uint8_t>(std::min(place, 254.0));
}

// value / error, NA unless the error is a number above 0.
double ratio(double value, double error)
{
    return !isNA(error) && error > 0.0 ? value / error : naValue;
}

} // namespace

int writeLagDistributions(DenseTable &table, int row, const Equation &equation)
{
    const EqEstimates *results = equation.results();
    if (!results || !results->pdlStandardErrors)
        return row;
    const std::vector<double> &values = results->values();
    const std::vector<double> &errors = *results->pdlStandardErrors;
    const double first = results->statistics->value(15);
    // A stored place outside the coefficients (a damaged file) shows no lag rows.
    std::size_t nextValue = isNA(first) || !(first >= 0.0) ||
                                    first >= static_cast<double>(values.size())
                                ? values.size()
                                : static_cast<std::size_t>(first);
    std::size_t nextError = 0;
    const int right = cellRightJustified;

    for (const LagGroup &group : lagGroups(equation.coefficientLabels.value_or(vstring()))) {
        const int lags = static_cast<int>(
            std::min<std::size_t>({static_cast<std::size_t>(group.lagCount),
                                   values.size() - std::min(nextValue, values.size()),
                                   errors.size() - std::min(nextError, errors.size())}));
        table.setTextWithFlags(lagColumn, row, vstring("i"), right);
        table.setTextWithFlags(coefficientColumn, row, vstring("Coefficient"), right);
        table.setTextWithFlags(errorColumn, row, vstring("Std. Error"), right);
        table.setTextWithFlags(statisticColumn, row, vstring("T-Statistic"), right);
        table.setTextWithFlags(labelColumn, row, "      Lag Distribution of " + group.name, 0);
        table.addDoubleRule(++row);
        ++row;

        double largest = 0.0, smallest = 0.0;
        for (int lag = 0; lag < lags; ++lag) {
            largest = std::max(largest, values[nextValue + lag]);
            smallest = std::min(smallest, values[nextValue + lag]);
        }
        double scale = 0.0, offset = 0.0;
        std::uint8_t zeroMark = barMarkUnset;
        if (largest > smallest) {
            scale = 220.0 / (largest - smallest);
            offset = 10.0 - smallest * scale;
            zeroMark = markOf(0.0, 0.0, offset);
        }
        std::uint8_t previous = barMarkUnset;
        for (int lag = 0; lag < lags; ++lag, ++row) {
            const double v = values[nextValue + lag];
            const double s = errors[nextError++];
            table.setNumberWithFlags(lagColumn, row, lag, lagFormat, right);
            table.setNumberWithFlags(coefficientColumn, row, v, valueFormat, right);
            table.setNumberWithFlags(errorColumn, row, s, valueFormat, right);
            table.setNumberWithFlags(statisticColumn, row, ratio(v, s), valueFormat, right);
            graphCell bar;
            bar.setMark(0, markOf(v, scale, offset));
            bar.setMark(3, 245);
            bar.setMark(6, zeroMark);
            bar.setMark(8, previous);
            bar.setMark(9, lag + 1 < lags ? markOf(values[nextValue + lag + 1], scale, offset)
                                          : barMarkUnset);
            table.storeCell(labelColumn, row, bar);
            previous = bar.mark(0);
        }
        nextValue += static_cast<std::size_t>(lags);

        table.addDoubleRule(row++);
        table.setTextWithFlags(1, row, vstring("Sum of Lags"), right);
        if (nextError + 1 < errors.size()) {
            const double sum = errors[nextError];
            const double error = errors[nextError + 1];
            table.setNumberWithFlags(coefficientColumn, row, sum, valueFormat, right);
            table.setNumberWithFlags(errorColumn, row, error, valueFormat, right);
            table.setNumberWithFlags(statisticColumn, row, ratio(sum, error), valueFormat, right);
        }
        nextError += 2;
        table.addDoubleRule(++row);
        ++row;
    }
    return row;
}

} // namespace zolvin
