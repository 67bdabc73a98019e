// descriptive_stats_table.cpp: the descriptive statistics table of a list's members.
#include "output/descriptive_stats_table.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "output/dense_table.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "series/var_list.h"
#include "stats/index/statistics_record.h"
#include "workfile/store/workfile.h"

#include <array>
#include <memory>

namespace zolvin {

namespace {

// Rows the table is made with; it grows when the sample text needs more.
constexpr int initialRows = 23;
// Column widths, tenths of a character.
constexpr int descriptiveStatisticColumnWidth = 120;
// Wider than the statistic columns: 14 characters against 12.
constexpr int descriptiveLabelColumnWidth = 140;
// Flag words of the header rows and of the double rule under them.
constexpr int headerRowFlags = 0x140;
constexpr int headerRuleFlags = 0x144;
// Number formats: best fit in 9 characters, 9 with 6 decimals, 9 without decimals.
constexpr double descriptiveStatisticFormat = -9;
constexpr double probabilityFormat = 9.6;
constexpr double countFormat = 9.0;

// The row labels below the member texts; empty ones stay empty.
constexpr std::array<const char *, 15> rowLabels = {
    " Mean",         " Median", " Maximum",      " Minimum",     " Std. Dev.", " Skewness",
    " Kurtosis",     "",        " Jarque-Bera",  " Probability", "",           " Sum",
    " Sum Sq. Dev.", "",        " Observations",
};

// Steps 5 and 6: date and time, the sample as given, the double rule; the
// row after the rule is answered.
int writeHeader(ActiveDenseTable &table, const sample &given)
{
    // The time is read once, when the table is built, so it records when the statistics were
    // computed.
    const std::int64_t now = platform::programClock().wallSeconds();
    table.setTextWithFlags(0, 0, formatDateTimeLine(static_cast<std::time_t>(now)), 0);
    int row = 1;
    table.writeWrappedText(row, "Sample: " + sample::formatText(given, 0, nullptr));
    ++row;
    // If row is still 1 after the sample text, rows 0 and 1 get the header flags, row 2 gets the
    // rule, and 3 is returned as the heading row.
    for (int r = 0; r < row; ++r)
        table.setRowFlags(r, headerRowFlags);
    table.setRowFlags(row, headerRuleFlags);
    return row + 1;
}

} // namespace

void writeStatisticLabels(DenseTable &table, int headingRow)
{
    // Empty labels are skipped but still use up an index, which keeps the spacing rows.
    // Jarque-Bera has index 8 and so lands on headingRow + 9, where writeStatisticsColumn puts its
    // value.
    for (int j = 0; j < static_cast<int>(rowLabels.size()); ++j)
        if (rowLabels[static_cast<std::size_t>(j)][0] != '\0')
            table.setTextWithFlags(0, headingRow + 1 + j,
                                   vstring(rowLabels[static_cast<std::size_t>(j)]), 0);
}

// The row offsets here are fixed numbers that mirror the positions in rowLabels. Moving, adding or
// removing a label means changing both.
void writeStatisticsColumn(DenseTable &table, int col, int headingRow, const vstring &heading,
                           const StatisticsRecord &record)
{
    const int row = headingRow;
    table.setTextWithFlags(col, row, heading, cellRightJustified);
    // Same order as the first seven labels, since the loop below places them by index alone.
    const double values[] = {
        record.mean,     record.median,  record.maximum, record.minimum, record.standardDeviation,
        record.skewness, record.kurtosis};
    for (int i = 0; i < 7; ++i)
        table.setNumber(col, row + 1 + i, values[i], descriptiveStatisticFormat);
    table.setNumber(col, row + 9, record.jarqueBera, descriptiveStatisticFormat);
    // With 2 degrees of freedom the upper tail equals exp(-x / 2), so a statistic of 5.99 gives
    // about 0.05.
    table.setNumber(col, row + 10, chiSquareProbability(record.jarqueBera, 2), probabilityFormat);
    table.setNumber(col, row + 12, record.sum, descriptiveStatisticFormat);
    table.setNumber(col, row + 13, record.squaredDeviations, descriptiveStatisticFormat);
    table.setNumber(col, row + 15, record.count, countFormat);
}

ActiveDenseTable *descriptiveStatsTable(const var_list &list, const sample *smpl, bool common)
{
    // An empty list gives null without setting an error, so a caller cannot take null alone as a
    // sign of failure.
    if (errorPending() || list.count() == 0)
        return nullptr;
    if (!smpl && currentWorkfile())
        smpl = currentWorkfile()->currentSample();
    // Still null when there is no workfile or when the workfile has no current sample.
    if (!smpl) {
        setErrorCode(errIllegalSample);
        return nullptr;
    }
    // Work on a copy: excluding missing observations must not alter the caller's sample, which the
    // header prints later.
    sample s(*smpl);
    if (common)
        (void)s.excludeMissing(membersAsColumns(list), nullptr, 0, 0, 9999);
    // The result of excludeMissing is dropped, so a failure there shows only as a pending error.
    if (errorPending())
        return nullptr;
    // Tested after the exclusion, because a common sample can become empty even when the given one
    // is not.
    if (s.included() <= 0) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // Column 0 holds the labels, so three members need four columns.
    auto table = std::make_unique<ActiveDenseTable>(list.count() + 1, initialRows,
                                                    descriptiveStatisticColumnWidth, false);
    table->setColumnWidth(0, descriptiveLabelColumnWidth);
    const int row = writeHeader(*table, *smpl);
    writeStatisticLabels(*table, row);
    // Member k fills column k + 1. The loop also ends when writing the previous column has raised
    // an error.
    for (int k = 0; k < list.count() && !errorPending(); ++k) {
        const auto *member = dynamic_cast<const series *>(list.getMember(k));
        StatisticsRecord record;
        if (member) {
            // Both calls add to the same record and take the same sample, lag and common flag, so
            // the median and count describe the same observations as the moments.
            member->statDescriptive(record, &s, list.memberLag(k), common);
            member->statMedianAndCount(record, &s, list.memberLag(k), common);
        }
        // Leaving here frees the partly filled table through the unique_ptr.
        if (errorPending())
            return nullptr;
        writeStatisticsColumn(*table, k + 1, row, list.getMemberText(k), record);
    }
    // Catches an error raised while the last column was written, which the loop condition does not
    // report.
    if (errorPending())
        return nullptr;
    // The observation count in row + 15 is the last line used. With a heading row of 3 that is row
    // 18, and rows from 19 on are hidden.
    table->hideRowsFrom(row + 16);
    return table.release();
}

} // namespace zolvin
