// x12_graphs.cpp: a series drawn by season (SEASPLOT) and the spectra of an X-12 run, made
// through the graph subsystem's operations.
#include "seasonal/x12_graphs.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/program_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "seasonal/x12_options.h"
#include "series/series.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <string>

namespace zolvin {

namespace {

constexpr int seasonalGraphType = graphTypeLine; // 16
constexpr int seasonLabelJustification = 8;
constexpr double spectrumTitlePoints = 14;
constexpr double spectrumLineWidth = 0.25;
constexpr int verticalLine = 2;
// A matrix counts as a spectrum in drawSpectra only with exactly this many rows and two columns;
// one of another shape is passed over without an error.
constexpr int spectrumMatrixRows = 61;

const char *const onlyMonthlyAndQuarterly =
    "X12GraphBySeason currently only for monthly and quarterly data";

// Year and period (0-based) of an observation of quarterly or monthly dates.
void yearAndPeriod(const basedate &dates, int obs, int &year, int &period)
{
    // baseDate[1] counts periods from 1, so one is taken off before the offset is added. With a
    // monthly base of 1990:03 and obs 11, total is 2 + 11 = 13, which gives year 1991 and period
    // 1, February. The division needs periods to be above zero; startTable makes sure of that by
    // calling includedSpan first.
    const long long periods = dates.periods;
    long long total = static_cast<long long>(dates.baseDate[1]) - 1 + obs;
    long long years = total / periods;
    total %= periods;
    // Integer division rounds toward zero, so a date before the base year needs a correction. With
    // 12 periods, a total of -1 gives years 0 and remainder -1, which become year -1 and period
    // 11, the December before.
    if (total < 0) {
        total += periods;
        --years;
    }
    year = static_cast<int>(dates.baseDate[0] + years);
    period = static_cast<int>(total);
}

bool isSeasonalFrequency(int frequency)
{
    return frequency == freqQuarterly || frequency == freqMonthly;
}

// The included observations of the sample, first to last; false (error 500) for dates other
// than quarterly or monthly, or when no observation is included.
bool includedSpan(const sample &over, int &first, int &last)
{
    // This test guards the code that follows: yearAndPeriod divides by the periods, and
    // seasonNames takes whatever is not 4 to be 12.
    if (!isSeasonalFrequency(over.frequency)) {
        setErrorWithText(errInternal, vstring(onlyMonthlyAndQuarterly), vstring());
        return false;
    }
    // A first of -1 means that nothing has been included yet. The span may still have excluded
    // observations inside it, so the fill functions test isIncluded again for each one.
    first = last = -1;
    for (int obs = over.first(); obs <= over.last(); ++obs) {
        if (!over.isIncluded(obs))
            continue;
        if (first < 0)
            first = obs;
        last = obs;
    }
    if (first < 0) {
        setErrorWithText(errInternal, vstring(onlyMonthlyAndQuarterly), vstring());
        return false;
    }
    return true;
}

// The value of an observation, NA past the end of the values.
double valueAt(std::span<const double> values, int obs)
{
    // A negative obs gives NA too. Both bounds are tested before the cast, since a negative number
    // turned into size_t would become a huge index.
    return obs >= 0 && obs < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(obs)]
                                                             : naValue;
}

// Periods, first year and year count of the table from the sample's included span.
bool startTable(const sample &over, SeasonTable &table, int &first, int &last)
{
    if (!includedSpan(over, first, last))
        return false;
    int lastYear = 0;
    int period = 0;
    yearAndPeriod(over, first, table.firstYear, period);
    yearAndPeriod(over, last, lastYear, period);
    table.periods = over.periods;
    // Calendar years touched are counted, not full years of data: a span from 1990:12 to 1992:01
    // has 14 months but gives 3 years.
    table.years = lastYear - table.firstYear + 1;
    return true;
}

// The display name of a series: its display name, else its name.
vstring seriesDisplayName(const series &source)
{
    const vstring shown = source.displayName();
    return shown.isEmpty() ? source.nameText() : shown;
}

// The picture name of a seasonal graph view: "NAME_SEASPLOT", "NAME_SEASPLOT_M" for lines.
vstring seasonalPictureName(const series &source, bool lines)
{
    const vstring name = source.nameText();
    if (name.isEmpty())
        return vstring();
    return name + (lines ? "_SEASPLOT_M" : "_SEASPLOT");
}

// Shows a graph in a window of its own; the window holds it, else it goes.
void showGraph(std::unique_ptr<Graph> graph)
{
    if (graph->show(nullptr, 0))
        (void)graph.release();
}

} // namespace

// Names come back in season order, matching the 0-based period of yearAndPeriod. Anything other
// than 4 gets the twelve months, so callers must have settled on quarterly or monthly dates
// before.
std::vector<vstring> seasonNames(int periods)
{
    static const char *const quarters[] = {"Q1", "Q2", "Q3", "Q4"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<vstring> names;
    if (periods == 4)
        names.assign(std::begin(quarters), std::end(quarters));
    else
        names.assign(std::begin(months), std::end(months));
    return names;
}

// Puts the seasons one after another in a two-column matrix: column 0 has the values, column 1 the
// mean of the season they belong to. Returns false with the table unfinished when an error is
// pending or the sample is refused.
bool fillSeasonBlocks(std::span<const double> values, const sample &over, SeasonTable &table)
{
    int first = 0;
    int last = 0;
    if (errorPending() || !startTable(over, table, first, last))
        return false;
    const int s = table.periods;
    const int years = table.years;
    // Each season takes one row per year plus a separating row, and the last season needs no
    // separator. Three years of quarters give 4 * 4 - 1 = 15 rows, with the seasons starting at
    // rows 0, 4, 8 and 12.
    const int rows = (years + 1) * s - 1;
    // Starting from NA matters: separator rows and years without an included observation are not
    // written to later in column 0.
    table.blocks = std::make_unique<Matrix>(2, rows, 0, 0, naValue);
    if (errorPending())
        return false;
    std::vector<double> sums(static_cast<std::size_t>(s), 0.0);
    std::vector<int> counts(static_cast<std::size_t>(s), 0);
    for (int obs = first; obs <= last; ++obs) {
        if (!over.isIncluded(obs))
            continue;
        int year = 0;
        int period = 0;
        yearAndPeriod(over, obs, year, period);
        const double value = valueAt(values, obs);
        // With first year 1990 and 3 years, 1991 Q3 has period 2 and lands in row 2 * 4 + 1 = 9.
        const int row = period * (years + 1) + (year - table.firstYear);
        *table.blocks->elementAddress(0, row) = value;
        // A missing value keeps its place in the block but stays out of the sum and the count, so
        // the mean is that of the values present.
        if (isNA(value))
            continue;
        sums[static_cast<std::size_t>(period)] += value;
        ++counts[static_cast<std::size_t>(period)];
    }
    for (int period = 0; period < s; ++period) {
        const int n = counts[static_cast<std::size_t>(period)];
        const double mean = n > 0 ? sums[static_cast<std::size_t>(period)] / n : naValue;
        // The mean is repeated for the whole block, including years that have no value, but the
        // loop stops short of the separator row, which stays NA between two seasons.
        for (int k = 0; k < years; ++k)
            *table.blocks->elementAddress(1, period * (years + 1) + k) = mean;
    }
    return true;
}

// Makes one column per season with one element per year, for drawing each season as its own line
// over the years. No separators are needed here, and a year without an included observation stays
// NA.
bool fillSeasonLines(std::span<const double> values, const sample &over, SeasonTable &table)
{
    int first = 0;
    int last = 0;
    if (errorPending() || !startTable(over, table, first, last))
        return false;
    table.lines.assign(static_cast<std::size_t>(table.periods),
                       std::vector<double>(static_cast<std::size_t>(table.years), naValue));
    for (int obs = first; obs <= last; ++obs) {
        if (!over.isIncluded(obs))
            continue;
        int year = 0;
        int period = 0;
        yearAndPeriod(over, obs, year, period);
        table.lines[static_cast<std::size_t>(period)]
                   [static_cast<std::size_t>(year - table.firstYear)] = valueAt(values, obs);
    }
    return true;
}

// ---- The graph by season ----------------------------------------------------------------------

X12GraphBySeason::X12GraphBySeason(const zolvin::series *data, const sample &over, int graphType,
                                   GraphObject *parent, GrAttributes *saved)
    : Graph(graphType, parent, saved)
{
    if (errorPending() || !data)
        return;
    SeasonTable table;
    // The span only borrows the series' storage. A negative length is raised to 0, because the
    // cast would otherwise turn it into an enormous size.
    const std::span<const double> values(data->storage(),
                                         static_cast<std::size_t>(std::max(data->length(), 0)));
    if (!fillSeasonBlocks(values, over, table))
        return;
    fillFromData(*table.blocks, {}, vstring(), false);
    // The frame size must be settled before addSeasonLabels, which works out the label positions
    // from frameWidth().
    if (table.periods == 12)
        attributes().setFrameSize(5, 2, 0);
    else
        attributes().setFrameSize(4, 3, 0);
    // The row numbers of the block matrix mean nothing: the bottom axis shows the period
    // names instead, without ticks.
    AxisSettings &bottom = axisRecord(2);
    bottom.ticks = 3;
    bottom.labelsHidden = 1;
    addSeasonLabels(table);
}

// The unnamed bool is not read; it only tells this constructor, which draws a line per season,
// from the one that draws the blocks.
X12GraphBySeason::X12GraphBySeason(bool, const zolvin::series *data, const sample &over,
                                   int graphType, GraphObject *parent, GrAttributes *saved)
    : Graph(graphType, parent, saved)
{
    if (errorPending() || !data)
        return;
    SeasonTable table;
    const std::span<const double> values(data->storage(),
                                         static_cast<std::size_t>(std::max(data->length(), 0)));
    if (!fillSeasonLines(values, over, table))
        return;
    setSeriesData(table);
    if (errorPending())
        return;
    (void)setOption(6, -1);
    for (int i = 0; i < seriesCount; ++i) {
        GrSeriesAttr *entry = attributes().seriesEntry(i, true);
        const std::uint8_t style = i < 10 ? 0 : 1;
        entry->lineByte = static_cast<std::uint8_t>((entry->lineByte & 0x80) | style);
    }
    static const vstring legendWords[] = {vstring("R"), vstring("S"), vstring("X")};
    (void)setLegendOptions(vstring(), legendWords);
}

X12GraphBySeason::~X12GraphBySeason() = default;

void X12GraphBySeason::setSeriesData(const SeasonTable &table)
{
    if (errorPending())
        return;
    // The lines are dated by an annual sample that starts at the table's first year: 1990 with 10
    // years runs to 1999, one observation for each element of a column.
    vstring base(std::to_string(table.firstYear).c_str());
    const sample years(freqAnnual, base, table.years);
    if (errorPending())
        return;
    // Names and columns are matched by position, so table.lines must stay in the order of
    // seasonNames.
    const std::vector<vstring> names = seasonNames(table.periods);
    fillFromColumns(years, table.lines, names);
}

void X12GraphBySeason::addSeasonLabels(const SeasonTable &table)
{
    if (errorPending() || !table.blocks)
        return;
    const int rows = table.blocks->rowCount();
    if (rows <= 0)
        return;
    // Whole units per row: frameWidth() is W x 7200.
    const long long rowWidth = static_cast<long long>(frameWidth()) / rows;
    // Quarterly labels start a quarter of a block to the right, monthly ones at the left edge.
    // With a frame width of 28800 and 10 years of quarters there are 43 rows, rowWidth is 669 and
    // start is 6690 / 4 = 1672.
    const long long start = table.periods == 4 ? rowWidth * table.years / 4 : 0;
    const int y = frameHeight();
    const std::vector<vstring> names = seasonNames(table.periods);
    for (int p = 0; p < table.periods; ++p) {
        // The step of years + 1 rows is the block and its separator from fillSeasonBlocks; if that
        // layout changes, this must follow. In the example above Q2 goes to 1672 + 11 * 669 =
        // 9031.
        const long long x = start + static_cast<long long>(p) * (table.years + 1) * rowWidth;
        (void)addTextAt(names[static_cast<std::size_t>(p)], static_cast<int>(x), y, 0, false,
                        seasonLabelJustification, 1);
    }
}

// ---- Spectra ----------------------------------------------------------------------------------

std::vector<SpectrumMark> spectrumMarks(int periods)
{
    constexpr platform::Colour red = 255;
    constexpr platform::Colour black = 0;
    // Frequencies are in cycles per observation. The mark at 0.25 holds for every frequency; in
    // monthly data it is 3/12, which is why the loop below leaves out k = 3.
    std::vector<SpectrumMark> marks = {{0.25, red, 1}};
    if (periods == 12) {
        for (int k : {1, 2, 4, 5})
            marks.push_back({k / 12.0, red, 1});
        // The trading-day frequencies are single-precision constants.
        marks.push_back({static_cast<double>(0.3482f), black, 2});
        marks.push_back({static_cast<double>(0.432f), black, 2});
    } else if (periods == 4) {
        marks.push_back({static_cast<double>(0.0446f), black, 2});
        marks.push_back({static_cast<double>(0.0893f), black, 2});
    }
    return marks;
}

X12SpectrumGraph::X12SpectrumGraph(const Matrix &spectrum, Graph *multiple, const sample &runSample,
                                   const vstring &title)
    : MatrixGraph(&spectrum, graphTypeXYLineStored, multiple)
{
    if (errorPending())
        return;
    (void)addTextObject(title, spectrumTitlePoints, false, 1);
    // Axis 2 is the bottom axis, fixed here to the frequencies from 0 to 0.5. Half a cycle per
    // observation is the highest frequency such data can show, and the marks of spectrumMarks all
    // lie inside.
    setAxisRange(2, 2, 0, 0.5);
    attributes().seriesEntry(0, true)->legendText = vstring("Frequency");
    attributes().seriesEntry(1, true)->legendText = vstring("10*log(spectrum)");
    for (const SpectrumMark &mark : spectrumMarks(runSample.periods))
        (void)addLineObject(verticalLine, mark.frequency, mark.colour, mark.pattern,
                            spectrumLineWidth);
}

X12SpectrumGraph::~X12SpectrumGraph() = default;

X12Graphs::X12Graphs(const X12Options &options, series &original, const sample &runSample,
                     const std::vector<series *> &saved)
    : options_(options), original_(original), runSample_(runSample), saved_(saved),
      baseName_(options.baseName), savedTables_(options.saveTables)
{
}

void X12Graphs::drawRequested()
{
    if (errorPending() || !options_.plotSpectra)
        return;
    drawSpectra();
}

// The spectra are found by name in the current workfile: with base name AIR, the matrices AIR_SP1
// and AIR_SP2. One that is absent is skipped, and the other is still drawn.
void X12Graphs::drawSpectra()
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return;
    auto multiple = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
    static const struct {
        const char *suffix;
        const char *title;
    } spectra[] = {{"_SP1", "Spectrum of difference of adjusted series"},
                   {"_SP2", "Spectrum of irregular"}};
    for (const auto &spectrum : spectra) {
        const vstring name = baseName_ + spectrum.suffix;
        auto *found = dynamic_cast<Matrix *>(wf->findObject(name, 0, false));
        if (!found || found->typeCode() != typeMatrix || found->rowCount() != spectrumMatrixRows ||
            found->columnCount() != 2)
            continue;
        (void)multiple->appendChild(std::make_unique<X12SpectrumGraph>(
            *found, multiple.get(), runSample_, vstring(spectrum.title)));
        // Leaving here deletes the multiple graph, which is still owned by the local pointer.
        if (errorPending())
            return;
    }
    multiple->alignSubgraphs(2, 100, 65);
    showOrStore(std::move(multiple), "_SP");
}

void X12Graphs::showOrStore(std::unique_ptr<Graph> graph, const char *suffix)
{
    if (errorPending() || !graph)
        return;
    // Outside a running program the graph goes to a window; within one it is stored in the
    // workfile under a name built below.
    if (!programState().programRunning) {
        showGraph(std::move(graph));
        return;
    }
    // The last three characters of the base name are dropped: AIR_SA with suffix _SP gives
    // GR_AIR_SP. A base name of three characters or fewer leaves nothing, and the maximum keeps
    // the count from going negative.
    const int kept = std::max(baseName_.length() - 3, 0);
    const vstring name = "GR_" + baseName_.left(kept) + suffix;
    workfile *wf = currentWorkfile();
    if (object *found = wf ? wf->findObject(name, 0, false) : nullptr) {
        auto *earlier = dynamic_cast<nobject *>(found);
        // An object of another type is never replaced: it keeps the name, the new graph is shown
        // in a window, and the error reports the clash.
        if (!earlier || earlier->typeCode() != typeGraph) {
            showGraph(std::move(graph));
            setErrorWithText(errWrongType, name, vstring());
            return;
        }
        // An earlier graph of this name gives way. Its window is closed first, then it leaves the
        // workfile so that the name is free for the rename below; its release is left to the
        // program hook instead of being done here.
        windowHook().closeObjectWindow(*earlier);
        (void)earlier->removeFromWorkfile();
        programHook().releaseObjectLater(earlier);
    }
    if (graph->rename(name, true, true))
        (void)graph.release(); // the workfile holds it by its name
}

void showX12Graphs(const X12Options &options, const sample &runSample,
                   const std::vector<series *> &saved)
{
    // The source test must stay ahead of the dereference below.
    if (errorPending() || !options.source)
        return;
    X12Graphs graphs(options, *options.source, runSample, saved);
    graphs.drawRequested();
}

// ---- The seasonal graph view ------------------------------------------------------------------

std::unique_ptr<Graph> makeSeasonalGraph(series &source, const sample &over, bool lines)
{
    if (errorPending())
        return nullptr;
    std::unique_ptr<X12GraphBySeason> graph =
        lines ? std::make_unique<X12GraphBySeason>(true, &source, over, seasonalGraphType, nullptr,
                                                   nullptr)
              : std::make_unique<X12GraphBySeason>(&source, over, seasonalGraphType, nullptr,
                                                   nullptr);
    // The constructors have no return value, so a failure shows only as a pending error; the
    // unfinished graph is then deleted on return.
    if (errorPending())
        return nullptr;
    const vstring shown = seriesDisplayName(source);
    if (!lines) {
        // Entries 0 and 1 are the value and mean columns of fillSeasonBlocks. The line form has no
        // such pair, since its columns are already named after the seasons.
        graph->attributes().seriesEntry(0, true)->legendText = shown;
        graph->attributes().seriesEntry(1, true)->legendText = vstring("Means by Season");
    }
    (void)graph->addTextObject(shown + " by Season", 0, false, 1);
    graph->pictureName = seasonalPictureName(source, lines);
    return graph;
}

viewObject *seasonalGraphView(series &source, const vstring *option)
{
    if (errorPending())
        return nullptr;
    workfile *wf = currentWorkfile();
    const sample *current = wf ? wf->currentSample() : nullptr;
    if (!current) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    if (!isSeasonalFrequency(current->frequency)) {
        setErrorCode(errSeasonalGraphFrequency);
        return nullptr;
    }
    // Missing observations are excluded from a separate sample, so the workfile's current sample
    // is left as it was.
    sample over(-1, nullptr);
    if (!over.assign(*current))
        return nullptr;
    (void)over.excludeMissingOfSeries(
        std::span<const double>(source.storage(),
                                static_cast<std::size_t>(std::max(source.length(), 0))),
        0);
    if (errorPending())
        return nullptr;
    // At least two years' worth of values must remain: 24 for monthly data, 8 for quarterly. Only
    // the count matters, so the values may have gaps between them.
    if (over.included() < 2 * current->periods) {
        setErrorCode(errSeasonalGraphTooShort);
        return nullptr;
    }
    const bool lines = option && option->trimmed() == "M";
    // Ownership passes to the caller through the plain pointer; null means that an error stopped
    // the graph.
    return makeSeasonalGraph(source, over, lines).release();
}

// Both views go through seasonalGraphView and so share its checks. The stacked view passes on the
// request's first option, if there is one, while the split view ignores the options and always
// asks for lines.
void installSeasonalGraphViews()
{
    registerViewBuilder(ViewClassKind::series, seriesSeasonalStacked,
                        [](const ViewRequest &request) -> viewObject * {
                            // A cast to a reference throws std::bad_cast for an object that is not
                            // a series, so these builders must stay registered for the series
                            // class only.
                            auto &source = dynamic_cast<series &>(request.object);
                            const vstring *option =
                                request.options.empty() ? nullptr : &request.options.front();
                            return seasonalGraphView(source, option);
                        });
    registerViewBuilder(ViewClassKind::series, seriesSeasonalSplit,
                        [](const ViewRequest &request) -> viewObject * {
                            auto &source = dynamic_cast<series &>(request.object);
                            const vstring lines("M");
                            return seasonalGraphView(source, &lines);
                        });
}

} // namespace zolvin
