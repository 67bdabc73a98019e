// descriptive_stats_table.h: the table of descriptive statistics of a list's members, one column
// per member and one row per statistic (the STATS views of series and groups).
#pragma once

namespace zolvin {

class ActiveDenseTable;
class sample;
class var_list;

// The statistics table of the members over the sample (null: the current
// workfile sample): with common, every member over the observations where
// no member (at its lag) is NA; otherwise each member over its own values.
// A header of date and time and "Sample: " with the sample as given (not as
// reduced), a double rule, the member texts, then mean, median, maximum,
// minimum, standard deviation, skewness, kurtosis, Jarque-Bera with its
// probability (upper chi-square tail, 2 degrees of freedom), sum, sum of
// squared deviations and the observation count. The caller owns the table.
// Null while an error is pending, for a list without members, with error 29
// when the sample keeps no observation, 41 without any sample, or the error
// of a member's statistics.
ActiveDenseTable *descriptiveStatsTable(const var_list &list, const sample *smpl, bool common);

} // namespace zolvin
