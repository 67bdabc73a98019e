// statistics_record.cpp: the statistics record and its moment kernels.
#include "stats/index/statistics_record.h"

#include "core/text/na.h"

#include <cmath>
#include <limits>

namespace zolvin {

StatisticsRecord::StatisticsRecord()
{
    fill(naValue);
}

void StatisticsRecord::fill(double value)
{
    count = 0;
    sum = mean = variance = sumOfSquares = squaredDeviations = standardDeviation = value;
    skewness = kurtosis = jarqueBera = minimum = maximum = median = value;
}

namespace {

// NA arithmetic: any NA operand gives NA.
double addNA(double a, double b)
{
    return isNA(a) || isNA(b) ? naValue : a + b;
}

} // namespace

void momentsOf(StatisticsRecord &record, const ValueRun &run, bool keepNA)
{
    record.mean = record.variance = record.standardDeviation = naValue;
    int n = 0;
    double sum = 0;
    double squares = 0;
    for (int i = 0; i < run.count; ++i) {
        const double x = run.at(i);
        if (isNA(x) && !keepNA)
            continue;
        ++n;
        sum = addNA(sum, x);
        squares = isNA(x) ? naValue : addNA(squares, x * x);
    }
    if (n == 0)
        return;
    record.count = n;
    record.sum = sum;
    record.sumOfSquares = squares;
    if (isNA(sum)) {
        record.squaredDeviations = naValue;
        return;
    }
    double mean = sum / n;
    double s1 = 0;
    double s2 = 0;
    for (int i = 0; i < run.count; ++i) {
        const double x = run.at(i);
        if (isNA(x))
            continue;
        const double d = x - mean;
        s1 += d;
        s2 += d * d;
    }
    mean += s1 / n;
    const double ssd = s2 - s1 * s1 / n;
    record.mean = mean;
    record.squaredDeviations = ssd;
    const double variance = ssd / n;
    record.variance = isNA(variance) || variance < 0 ? naValue : variance;
    if (n >= 2 && !isNA(record.variance))
        record.standardDeviation = std::sqrt(n * record.variance / (n - 1));
}

void descriptiveOf(StatisticsRecord &record, const ValueRun &run, bool keepNA)
{
    record.skewness = record.kurtosis = record.jarqueBera = naValue;
    record.minimum = record.maximum = naValue;
    momentsOf(record, run, keepNA);
    const int n = record.count;
    if (n == 0)
        return;
    if (isNA(record.mean)) {
        // keepNA with an NA among the values: nothing more is defined.
        return;
    }
    double cubes = 0;
    double fourths = 0;
    double minimum = std::numeric_limits<double>::max();
    double maximum = -minimum;
    for (int i = 0; i < run.count; ++i) {
        const double x = run.at(i);
        if (isNA(x))
            continue;
        const double d = x - record.mean;
        cubes += d * d * d;
        fourths += d * d * d * d;
        minimum = x < minimum ? x : minimum;
        maximum = x > maximum ? x : maximum;
    }
    record.minimum = minimum;
    record.maximum = maximum;
    const double variance = record.variance;
    if (isNA(variance) || variance <= 0)
        return;
    const double sigma = std::sqrt(variance);
    record.skewness = (cubes / n) / (sigma * variance);
    record.kurtosis = (fourths / n) / (variance * variance);
    const double excess = record.kurtosis - 3;
    record.jarqueBera =
        (record.skewness * record.skewness + excess * excess * 0.25) * n * (1.0 / 6.0);
}

void extremesOf(double &minimum, double &maximum, const ValueRun &run, bool keepNA)
{
    minimum = maximum = naValue;
    bool any = false;
    for (int i = 0; i < run.count; ++i) {
        const double x = run.at(i);
        if (isNA(x)) {
            if (keepNA) {
                minimum = maximum = naValue;
                return;
            }
            continue;
        }
        if (!any || x < minimum)
            minimum = x;
        if (!any || x > maximum)
            maximum = x;
        any = true;
    }
}

} // namespace zolvin
