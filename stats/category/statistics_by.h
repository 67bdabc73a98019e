// statistics_by.h: the descriptive statistics of a series in every cell of a classification by
// other series (series view 15, STATBY).
#pragma once

#include "core/text/vstring.h"

#include <span>

namespace zolvin {

class DenseTable;
class series;

// The table of the selected statistics (mean, median, extremes, quantile,
// sum, standard deviation, skewness, kurtosis, NA and observation counts) of
// the series over the current sample, per cell of the classification by the
// series of the list (by distinct value, or automatic bins when a classifier
// has too many values or too few observations per value), with the totals
// over the margins the options ask for, as cross tables or a list. options
// are the command's option items; optionsGiven is false from a menu, where
// the dialog opens. A new table owned by the caller; null with the error
// set: the option errors (80, 999, an option value's evaluation), a name in
// the list that is not a series or group, no observation (29), too many
// categories (628), a refused large grid (56, 999), a quantile probability
// outside [0, 1] (605) or a break. Null at once while an error is pending.
DenseTable *makeStatisticsBy(series &values, const vstring &classifierList,
                             std::span<const vstring> options, bool optionsGiven);

} // namespace zolvin
