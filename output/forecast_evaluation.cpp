// forecast_evaluation.cpp: the forecast evaluation table, its statistics taken in one pass over
// the adjusted sample.
#include "output/forecast_evaluation.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "output/dense_table.h"
#include "series/series.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// Rows enough for every line the table can hold; the unfilled ones are hidden.
constexpr int evaluationRows = 14;
constexpr int evaluationColumns = 2;
constexpr int labelColumnWidth = 280;
// Best fit in 9 characters for the error measures, 9.6 for the proportions.
constexpr double errorFormat = -9;
constexpr double proportionFormat = 9.6;

// The sums of one pass: the cross-products of x = (1, y, f, y - f, |y - f|)
// the statistics use, and the sum of |(y - f) / y| over the nonzero actuals.
struct EvaluationSums {
    double n = 0;
    double y = 0;
    double f = 0;
    double yy = 0;
    double ff = 0;
    double yf = 0;
    double squaredError = 0;
    double absoluteError = 0;
    double absolutePercentError = 0;
};

// Sums over the observations the sample includes where neither value is NA.
EvaluationSums sumOverSample(const sample &smpl, const series &actual, const series &forecast)
{
    EvaluationSums sums;
    const double *ys = actual.storage();
    const double *fs = forecast.storage();
    const int last = std::min({smpl.last(), actual.length() - 1, forecast.length() - 1});
    for (int obs = std::max(smpl.first(), 0); obs <= last; ++obs) {
        const double y = ys[obs];
        const double f = fs[obs];
        if (!smpl.isIncluded(obs) || isNA(y) || isNA(f))
            continue;
        const double error = y - f;
        sums.n += 1;
        sums.y += y;
        sums.f += f;
        sums.yy += y * y;
        sums.ff += f * f;
        sums.yf += y * f;
        sums.squaredError += error * error;
        sums.absoluteError += std::fabs(error);
        if (y != 0)
            sums.absolutePercentError += std::fabs(error / y);
    }
    return sums;
}

// A label in column 0 (left-justified) and a number in column 1 (right-justified).
void writeStatistic(DenseTable &table, int &row, const char *label, double value, double spec)
{
    table.setCStringWithFlags(0, row, label, 0);
    table.setNumberWithFlags(1, row, value, spec, cellRightJustified);
    ++row;
}

} // namespace

std::unique_ptr<DenseTable> makeForecastEvaluationTable(const sample &forecastSample,
                                                        const sample &adjustedSample,
                                                        const series &actual,
                                                        const series &forecast)
{
    if (errorPending())
        return nullptr;
    const EvaluationSums sums = sumOverSample(adjustedSample, actual, forecast);
    if (sums.n == 0 || sums.squaredError == 0)
        return nullptr;
    const double n = sums.n;
    const double meanY = sums.y / n;
    const double meanF = sums.f / n;
    const double meanYY = sums.yy / n;
    const double meanFF = sums.ff / n;
    const double meanYF = sums.yf / n;
    const double mse = sums.squaredError / n;

    auto table = std::make_unique<DenseTable>(evaluationColumns, evaluationRows, 100, false);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(0, labelColumnWidth);
    table->setTitle("Forecast Evaluation");
    int row = 0;
    table->setTextWithFlags(0, row++, "Forecast: " + forecast.nameText(), 0);
    table->setTextWithFlags(0, row++, "Actual: " + actual.nameText(), 0);
    table->setTextWithFlags(
        0, row++, "Forecast sample: " + sample::formatText(forecastSample, 0, nullptr), 0);
    if (adjustedSample.included() != forecastSample.included())
        table->setTextWithFlags(
            0, row++, "Adjusted sample: " + sample::formatText(adjustedSample, 0, nullptr), 0);
    table->setTextWithFlags(0, row++, "Included observations: " + formatInt(int(n)), 0);
    table->addDoubleRule(row++);

    writeStatistic(*table, row, "Root Mean Squared Error", std::sqrt(mse), errorFormat);
    writeStatistic(*table, row, "Mean Absolute Error     ", sums.absoluteError / n, errorFormat);
    writeStatistic(*table, row, "Mean Absolute Percentage Error",
                   100 * sums.absolutePercentError / n, errorFormat);
    if (n > 1) {
        // Theil's U and its decomposition of the mean squared error:
        // MSE = (ybar - fbar)^2 + (s_y - s_f)^2 + 2 (1 - r) s_y s_f.
        const double sy = std::sqrt(std::max(meanYY - meanY * meanY, 0.0));
        const double sf = std::sqrt(std::max(meanFF - meanF * meanF, 0.0));
        writeStatistic(*table, row, "Theil Inequality Coefficient",
                       std::sqrt(mse) / (std::sqrt(meanFF) + std::sqrt(meanYY)), errorFormat);
        writeStatistic(*table, row, "      Bias Proportion       ",
                       (meanY - meanF) * (meanY - meanF) / mse, proportionFormat);
        writeStatistic(*table, row, "      Variance Proportion", (sy - sf) * (sy - sf) / mse,
                       proportionFormat);
        writeStatistic(*table, row, "      Covariance Proportion",
                       2 * (sy * sf - meanYF + meanY * meanF) / mse, proportionFormat);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

} // namespace zolvin
