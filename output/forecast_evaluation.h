// forecast_evaluation.h: the table that compares a forecast with the actual values it forecast
// (error measures and Theil's decomposition).
#pragma once

#include <memory>

namespace zolvin {

class DenseTable;
class sample;
class series;

// The forecast evaluation table of 2 columns (widths 280 and 100) titled
// "Forecast Evaluation": forecast and actual series names, the forecast
// sample, the adjusted sample when it holds a different number of
// observations, the included observations, then between double rules the
// root mean squared, mean absolute and mean absolute percentage errors and,
// for more than one observation, Theil's inequality coefficient with its
// bias, variance and covariance proportions. The statistics run over the
// observations the adjusted sample includes where neither series is NA; an
// actual value of 0 counts in n but adds nothing to the percentage error.
// Rows the table does not fill are hidden. Null, without an error, when no
// observation is usable or the forecast equals the actual values at every
// one of them; null while an error is pending. The caller owns the table.
std::unique_ptr<DenseTable> makeForecastEvaluationTable(const sample &forecastSample,
                                                        const sample &adjustedSample,
                                                        const series &actual,
                                                        const series &forecast);

} // namespace zolvin
