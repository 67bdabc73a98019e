// descriptive_stats_table.h: the table of descriptive statistics of a list's members, one column
// per member and one row per statistic (the STATS views of series and groups).
#pragma once

namespace zolvin {

class ActiveDenseTable;
class DenseTable;
class sample;
class var_list;
class vstring;
struct StatisticsRecord;

// The layout both statistics tables share (of a list's members and of a
// matrix's columns): below the heading row, the labels in column 0 and in
// column col the heading (right-justified) and mean, median, maximum,
// minimum, standard deviation, skewness, kurtosis; after an empty row
// Jarque-Bera and its probability; then sum and sum of squared deviations;
// then the observation count, 15 rows below the heading.
void writeStatisticLabels(DenseTable &table, int headingRow);
void writeStatisticsColumn(DenseTable &table, int col, int headingRow, const vstring &heading,
                           const StatisticsRecord &record);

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
