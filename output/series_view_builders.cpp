// series_view_builders.cpp: the views of series and groups built in the output layer and their
// registration with the series layer's table of builders.
#include "output/series_view_builders.h"

#include "command/command_interpreter.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "output/covariance_views.h"
#include "output/descriptive_stats_table.h"
#include "output/group_def_screen.h"
#include "output/group_spreadsheet.h"
#include "output/spreadsheet.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_histogram.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "workfile/store/workfile.h"

#include <memory>

namespace zolvin {

namespace {

// The kind code of spreadsheet views.
constexpr int spreadsheetKind = 2;
// Column widths of the observation sheet, tenths of a character.
constexpr int observationColumnWidth = 130;
// Values in the best fit of 12 characters.
constexpr double observationFormat = -12;

// The observations a sheet shows: the workfile's range, or its current
// sample's included observations when only the sample is shown.
std::vector<int> shownObservations(const sample &current, bool sampleOnly)
{
    // Indices come out in ascending order, and a sheet's rows follow that order.
    std::vector<int> observations;
    for (int obs = 0; obs < current.nobs(); ++obs)
        if (!sampleOnly || current.isIncluded(obs))
            observations.push_back(obs);
    return observations;
}

// Text lines of CR LF separated text appended one by one; a final line end adds no empty line.
void appendLines(TextObject &text, std::string_view lines)
{
    while (!lines.empty()) {
        // Without a further line end, find gives npos and substr takes the whole rest. "a", CR LF,
        // CR LF, "b" becomes three lines with an empty one in the middle, while "a", CR LF becomes
        // just one.
        const std::size_t end = lines.find("\r\n");
        text.appendLine(lines.substr(0, end));
        if (end == std::string_view::npos)
            return;
        lines.remove_prefix(end + 2);
    }
}

// The cast to a reference throws std::bad_cast for an object that is not a series, so this builder
// belongs under the series kind only. Null means failure, and a missing workfile or current sample
// is reported as errNoWorkfile.
viewObject *makeHistogram(const ViewRequest &request)
{
    const auto &values = dynamic_cast<const series &>(request.object);
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    SeriesHistogram histogram;
    if (!computeHistogram(values, *wf->currentSample(), histogram))
        return nullptr;
    return new HistogramText(histogram);
}

// Wraps the series in a list of one member so that the group's statistics code serves it too; the
// table then has a label column and one value column.
viewObject *makeSeriesStats(const ViewRequest &request)
{
    auto &values = dynamic_cast<series &>(request.object);
    series_list single(defaultGroupRoom);
    (void)single.insertMember(&values, 0, false, listAppendPosition, true);
    return descriptiveStatsTable(single, nullptr, false);
}

// Serves both the covariance and the correlation code; the request's code alone decides which
// matrix is computed.
viewObject *makeCovaTable(const ViewRequest &request)
{
    const auto &group = dynamic_cast<const series_list &>(request.object);
    const workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    auto table = std::make_unique<CovaTable>(group, request.code == groupCorrelation, *wf);
    // A constructor has no return value to fail with, so the pending error is tested instead. On
    // an error the unique_ptr frees the half-built table; otherwise release hands it to the
    // caller.
    return errorPending() ? nullptr : table.release();
}

// The live sheet of a series; a series of another workfile than the current
// one, or none at all, falls back to the observation sheet.
viewObject *makeSeriesSheet(const ViewRequest &request)
{
    // The pointer form of the cast gives null for another type instead of throwing, which lets
    // such an object reach the fallback sheet.
    auto *values = dynamic_cast<series *>(&request.object);
    workfile *wf = currentWorkfile();
    if (!values || !wf || !wf->currentSample())
        return new ObservationSheet(request.object);
    auto sheet = std::make_unique<SeriesSpreadSheet>(*values, wf);
    return errorPending() ? nullptr : sheet.release();
}

// The live sheet of a group in the current workfile; without one, the
// observation sheet.
viewObject *makeGroupSheet(const ViewRequest &request)
{
    auto *group = dynamic_cast<series_list *>(&request.object);
    workfile *wf = currentWorkfile();
    if (!group || !wf || !wf->currentSample())
        return new ObservationSheet(request.object);
    // The sheet receives the group itself and not a const view of it, unlike the covariance
    // builder. A pending error discards the sheet, just as for a single series.
    auto sheet = std::make_unique<GroupSpreadSheet>(*group, wf, false);
    return errorPending() ? nullptr : sheet.release();
}

// Runs a command text of the procedures menu; no view.
viewObject *runMenuCommand(const vstring &text)
{
    (void)executeCommandText(text);
    // Null is the result whether or not the command succeeded, so for these menu entries a null
    // view is not a sign of failure.
    return nullptr;
}

} // namespace

// Starts as a table of one cell, which fill enlarges once the observations are known. With an
// error pending, or without a workfile and current sample, it stays at that size.
ObservationSheet::ObservationSheet(const nobject &object)
    : DenseTable(1, 1, observationColumnWidth, true)
{
    setKindCode(spreadsheetKind);
    const workfile *wf = currentWorkfile();
    if (errorPending() || !wf || !wf->currentSample())
        return;
    const sample &current = *wf->currentSample();
    fill(object, current, shownObservations(current, (object.optionByte(0) & 0x1) != 0));
}

// Takes its observations and dates from the given sample alone, so it needs no current workfile
// and ignores the object's option byte.
ObservationSheet::ObservationSheet(const nobject &object, const sample &shown)
    : DenseTable(1, 1, observationColumnWidth, true)
{
    setKindCode(spreadsheetKind);
    if (errorPending())
        return;
    fill(object, shown, shownObservations(shown, true));
}

// Row i + 1 shows observations[i], not the observation with number i. With observations 3 and 7
// and two members the table becomes 3 columns by 3 rows, and observation 7 sits in row 2. The
// indices must lie inside the series' storage, because the read for a single series has no bounds
// check.
void ObservationSheet::fill(const nobject &object, const sample &dates,
                            const std::vector<int> &observations)
{
    // At most one role is used: a group gives a column per member, a series one column. An object
    // that is neither still gets one column, headed by its name and filled with NA.
    const auto *group = dynamic_cast<const series_list *>(&object);
    const auto *single = dynamic_cast<const series *>(&object);
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    const int columns = group ? group->count() : 1;
    // Sized once: growing a row at a time would copy the table for every observation.
    if (!resize(columns + 1, static_cast<int>(observations.size()) + 1))
        return;
    setCString(0, 0, "obs");
    for (std::size_t i = 0; i < observations.size(); ++i)
        setText(0, static_cast<int>(i) + 1, dates.obsToText(observations[i], 0, 0, dayFirst));
    for (int col = 0; col < columns; ++col) {
        setText(col + 1, 0, group ? group->getMemberText(col) : object.nameText());
        setColumnWidth(col + 1, observationColumnWidth);
        for (std::size_t i = 0; i < observations.size(); ++i) {
            const int obs = observations[i];
            // A group is asked through memberValue, which takes the member and the observation,
            // while a single series is read straight from its storage.
            const double value =
                group ? group->memberValue(col, obs) : (single ? single->storage()[obs] : naValue);
            setNumber(col + 1, static_cast<int>(i) + 1, value, observationFormat);
        }
    }
}

bool ObservationSheet::isLive() const
{
    return true;
}

HistogramText::HistogramText(const SeriesHistogram &histogram)
{
    appendLines(*this, histogramStatisticsText(histogram).view());
    for (std::size_t bin = 0; bin < histogram.counts.size(); ++bin) {
        // The edge is computed afresh from the start for each bin, so rounding errors do not add
        // up along the bins. With start 10 and width 5, bin 2 begins at 20.
        const double edge = histogram.bins.start + static_cast<double>(bin) * histogram.bins.width;
        appendLine(formatNumber(edge) + "\t" + formatInt(histogram.counts[bin]));
    }
}

// Reports the refusal through the error state as well as by null, so a caller that gets null can
// show why.
nobject *HistogramText::freezeCopy()
{
    setErrorWithText(errNotAvailable, vstring("HIST"), vstring("frozen histograms"));
    return nullptr;
}

// Each registration ties a view code of one class kind to a builder, and makeView reaches the
// builders through that table, so this has to run before views are requested. Where two codes
// share a builder, the builder looks at the request's code again; a code added to such a pair
// needs a matching test inside it.
void installSeriesViewBuilders()
{
    registerViewBuilder(ViewClassKind::series, seriesSheet, makeSeriesSheet);
    registerViewBuilder(ViewClassKind::series, seriesHistogram, makeHistogram);
    registerViewBuilder(ViewClassKind::series, seriesStats, makeSeriesStats);
    registerViewBuilder(ViewClassKind::group, groupSheet, makeGroupSheet);
    registerViewBuilder(ViewClassKind::group, groupDefinition,
                        [](const ViewRequest &request) -> viewObject * {
                            return new GroupDefScreen(dynamic_cast<series_list &>(request.object));
                        });
    registerViewBuilder(ViewClassKind::group, groupCorrelation, makeCovaTable);
    registerViewBuilder(ViewClassKind::group, groupCovariance, makeCovaTable);
    // The flag chooses between common and individual samples. For one member with 100 values and
    // another with 90 of the same observations, the common table counts 90 for both and the
    // individual one 100 and 90.
    const auto statistics = [](const ViewRequest &request) -> viewObject * {
        return descriptiveStatsTable(dynamic_cast<const var_list &>(request.object), nullptr,
                                     request.code == groupStatsCommon);
    };
    registerViewBuilder(ViewClassKind::group, groupStatsCommon, statistics);
    registerViewBuilder(ViewClassKind::group, groupStatsIndividual, statistics);
    // The group's command text is built first and then run at once; any result comes from the
    // command and not from the returned view.
    registerViewBuilder(ViewClassKind::group, groupMakeEquation, [](const ViewRequest &request) {
        return runMenuCommand(makeEquationCommandText(dynamic_cast<series_list &>(request.object)));
    });
    registerViewBuilder(ViewClassKind::group, groupMakeVar, [](const ViewRequest &request) {
        return runMenuCommand(makeVarCommandText(dynamic_cast<series_list &>(request.object)));
    });
    // A true flag asks for correlations; the covariance code, the only other one registered with
    // it, passes false.
    const auto pairwise = [](const ViewRequest &request) -> viewObject * {
        return makePairwiseMatrixTable(dynamic_cast<const series_list &>(request.object),
                                       request.code == groupPairwiseCorrelation);
    };
    registerViewBuilder(ViewClassKind::group, groupPairwiseCovariance, pairwise);
    registerViewBuilder(ViewClassKind::group, groupPairwiseCorrelation, pairwise);
}

} // namespace zolvin
