// series_views.cpp: the keyword tables of series and groups, the table of view builders, the
// option items of the view words, and the series' view and procedure dispatch.
#include "series/series_views.h"

#include "core/app/program_state.h"
#include "core/objects/class_attributes.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace zolvin {

namespace {

// Each row ends up as one typed word and its code; several words may share a code. Where a code
// needs a name in a message, the first word listed for it stands in if none was typed, so
// SPREADSHEET has to stay ahead of SHEET and TABLE. The row with the null name ends the table:
// readers walk until they meet it, so it must stay last.
const KeywordEntry seriesKeywords[] = {
    {"SPREADSHEET", seriesSheet, seriesSheet},
    {"SHEET", seriesSheet, seriesSheet},
    {"TABLE", seriesSheet, seriesSheet},
    {"LINE", seriesLine, seriesLine},
    {"BAR", seriesBar, seriesBar},
    {"HISTOGRAM", seriesHistogram, seriesHistogram},
    {"HIST", seriesHistogram, seriesHistogram},
    {"STATS", seriesStats, seriesStats},
    {"CORRELOGRAM", seriesCorrelogram, seriesCorrelogram},
    {"CORREL", seriesCorrelogram, seriesCorrelogram},
    {"IDENT", seriesCorrelogram, seriesCorrelogram},
    {"ADF", seriesUnitRoot, seriesUnitRoot},
    {"UROOT", seriesUnitRoot, seriesUnitRoot},
    {"CDFPLOT", seriesCdfPlot, seriesCdfPlot},
    {"QQPLOT", seriesQuantilePlot, seriesQuantilePlot},
    {"KDENSITY", seriesKernelDensity, seriesKernelDensity},
    {"ONEWAY", seriesTabulation, seriesTabulation},
    {"TABULATE", seriesTabulation, seriesTabulation},
    {"FREQ", seriesTabulation, seriesTabulation},
    {"TESTSTAT", seriesHypothesisTests, seriesHypothesisTests},
    {"STATBY", seriesStatsByClass, seriesStatsByClass},
    {"TESTBY", seriesEqualityTestsByClass, seriesEqualityTestsByClass},
    {"SPIKE", seriesSpike, seriesSpike},
    {"EDFTEST", seriesEdfTest, seriesEdfTest},
    {"SEASPLOT", seriesSeasonalStacked, seriesSeasonalStacked},
    {"BDSTEST", seriesBdsTest, seriesBdsTest},
    {"SMOOTH", seriesSmooth, seriesSmooth},
    {"SEAS", seriesSeasonal, seriesSeasonal},
    {"X11", seriesX11, seriesX11},
    {"X12", seriesX12, seriesX12},
    {"HPF", seriesHp, seriesHp},
    {"FILL", seriesFill, seriesFill},
    {"SETCONVERT", seriesSetConvert, seriesSetConvert},
    {"TRAMOSEATS", seriesTramo, seriesTramo},
    {"TRAMO", seriesTramo, seriesTramo},
    {"RESAMPLE", seriesResample, seriesResample},
    {nullptr, -1, 0},
};

// The same word can lead to different work here than in the series table: UROOT gives the unit
// root code for a series but the cointegration code for a group. The order of synonyms and the
// closing null row matter as they do above.
const KeywordEntry groupKeywords[] = {
    {"SPREADSHEET", groupSheet, groupSheet},
    {"SHEET", groupSheet, groupSheet},
    {"TABLE", groupSheet, groupSheet},
    {"DTABLE", groupReport, groupReport},
    {"CORRELATIONS", groupCorrelation, groupCorrelation},
    {"COR", groupCorrelation, groupCorrelation},
    {"COVARIANCE", groupCovariance, groupCovariance},
    {"COV", groupCovariance, groupCovariance},
    {"CORRELOGRAM", groupCorrelogram, groupCorrelogram},
    {"CORREL", groupCorrelogram, groupCorrelogram},
    {"IDENT", groupCorrelogram, groupCorrelogram},
    {"CROSSCORRELATION", groupCrossCorrelogram, groupCrossCorrelogram},
    {"CROSS", groupCrossCorrelogram, groupCrossCorrelogram},
    {"COINTEGRATION", groupCointegration, groupCointegration},
    {"COINT", groupCointegration, groupCointegration},
    {"UROOT", groupCointegration, groupCointegration},
    {"STATS", groupStatsCommon, groupStatsCommon},
    {"CAUSE", groupCausality, groupCausality},
    {"XTAB", groupTabulation, groupTabulation},
    {"CROSSTAB", groupTabulation, groupTabulation},
    {"FREQ", groupTabulation, groupTabulation},
    {"TESTBTW", groupEqualityTests, groupEqualityTests},
    {"CDFPLOT", groupDistributionGraphs, groupDistributionGraphs},
    {"QQPLOT", groupQuantileGraphs, groupQuantileGraphs},
    {"SCATMAT", groupScatterMatrix, groupScatterMatrix},
    {"NNFIT", groupNearestNeighbourFit, groupNearestNeighbourFit},
    {"LINEFIT", groupLineFit, groupLineFit},
    {"KERFIT", groupKernelFit, groupKernelFit},
    {"PCOMP", groupPrincipalComponents, groupPrincipalComponents},
    {"LINE", groupLineGraph, groupLineGraph},
    {"PLOT", groupLineGraph, groupLineGraph},
    {"BAR", groupBarGraph, groupBarGraph},
    {"SCAT", groupScatter, groupScatter},
    {"XY", groupXyLine, groupXyLine},
    {"XYLINE", groupXyLine, groupXyLine},
    {"SPIKE", groupSpikeGraph, groupSpikeGraph},
    {"HILO", groupHighLow, groupHighLow},
    {"ERRBAR", groupErrorBar, groupErrorBar},
    {"PIE", groupPie, groupPie},
    {"MULTIPLE", groupMultiple, groupMultiple},
    {"MULT", groupMultiple, groupMultiple},
    {"XYPAIR", groupXyPairs, groupXyPairs},
    {"XYPAIRS", groupXyPairs, groupXyPairs},
    {"SCATPAIRS", groupScatterPairs, groupScatterPairs},
    {"SCATPAIR", groupScatterPairs, groupScatterPairs},
    {"GRAPH", groupLineGraph, groupLineGraph},
    {"APPEND", groupAppend, groupAppend},
    {"ADD", groupAppend, groupAppend},
    {"DROP", groupDrop, groupDrop},
    {"RESAMPLE", groupResample, groupResample},
    {nullptr, -1, 0},
};

// The largest lag count the correlogram and causality dialogs store.
constexpr int maxStoredLagCount = 200;
// Option items a command hands to its object.
constexpr int commandOptionItems = 20;
// Option items the difference order is looked for in.
constexpr int differenceOptionItems = 9;
// Option items the spreadsheet letters are read from.
constexpr int sheetOptionItems = 4;
// The button bar string of the series spreadsheet.
constexpr int seriesSheetBarString = 852;

// How the code handed on with a series view is found.
enum class HandedKind { kept, zero, negated, smoothing, none, currentView };

// Separates three things that can differ for one menu item: the code asked for, the slot whose
// builder does the work, and the code attached with the result. The Hodrick-Prescott item is asked
// for as 6, built by slot 104 and handed on as -6.
struct SeriesViewRow {
    int code; // the view code asked for
    int slot; // the builder's slot (the procedure's code for the menu forms)
    // The rule by which makeView turns the code asked for into the one it gives attachView.
    HandedKind handed;
};

// The series' view codes that have a builder (makeView's table).
constexpr SeriesViewRow seriesViewRows[] = {
    {seriesSheet, seriesSheet, HandedKind::zero},
    {seriesLine, seriesLine, HandedKind::kept},
    {seriesBar, seriesBar, HandedKind::kept},
    {seriesHistogram, seriesHistogram, HandedKind::kept},
    {seriesCorrelogram, seriesCorrelogram, HandedKind::kept},
    {seriesUnitRoot, seriesUnitRoot, HandedKind::zero},
    {seriesHpMenu, seriesHp, HandedKind::negated},
    {seriesCdfPlot, seriesCdfPlot, HandedKind::zero},
    {seriesQuantilePlot, seriesQuantilePlot, HandedKind::zero},
    {seriesKernelDensity, seriesKernelDensity, HandedKind::zero},
    {seriesSmoothingMenu, seriesSmooth, HandedKind::smoothing},
    {seriesSeasonalMenu, seriesSeasonal, HandedKind::negated},
    {seriesTabulation, seriesTabulation, HandedKind::negated},
    {seriesHypothesisTests, seriesHypothesisTests, HandedKind::negated},
    {seriesStatsByClass, seriesStatsByClass, HandedKind::negated},
    {seriesEqualityTestsByClass, seriesEqualityTestsByClass, HandedKind::negated},
    {seriesConversionMenu, seriesConversionMenu, HandedKind::none},
    {seriesX12Menu, seriesX12, HandedKind::negated},
    {seriesX11Menu, seriesSeasonal, HandedKind::negated},
    {seriesSpike, seriesSpike, HandedKind::kept},
    {seriesEdfTest, seriesEdfTest, HandedKind::zero},
    {seriesStats, seriesStats, HandedKind::kept},
    {seriesSeasonalStacked, seriesSeasonalStacked, HandedKind::negated},
    {seriesSeasonalSplit, seriesSeasonalSplit, HandedKind::negated},
    {seriesBdsTest, seriesBdsTest, HandedKind::zero},
    {seriesTramoMenu, seriesTramo, HandedKind::negated},
    {seriesResampleMenu, seriesResample, HandedKind::zero},
    {seriesGraphRebuild, seriesGraphRebuild, HandedKind::currentView},
};

// Gives null for a code without a row, such as the procedure codes from 101 up. The pointer leads
// into the constant table, so it stays valid and must not be freed.
const SeriesViewRow *findSeriesViewRow(int code)
{
    for (const SeriesViewRow &row : seriesViewRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

std::map<std::pair<int, int>, ViewBuilder> &viewBuilders()
{
    // Built on the first call, so a builder can be registered during static initialisation of
    // another source file without depending on the order of initialisation.
    static std::map<std::pair<int, int>, ViewBuilder> builders;
    return builders;
}

// The kind is part of the key because series and groups number their codes separately, so equal
// numbers may mean different views.
std::pair<int, int> slotKey(ViewClassKind kind, int code)
{
    return {static_cast<int>(kind), code};
}

// The word that names a code in messages: the word typed for it, else its
// first keyword, else "view" and the number.
vstring viewWord(ViewClassKind kind, int code)
{
    const KeywordEntry *table =
        kind == ViewClassKind::series ? seriesKeywordTable() : groupKeywordTable();
    return vstring(viewWordFor(table, code));
}

// Runs a builder with the application's command flag set, so that a
// procedure asking for its settings asks when the command runs interactively.
viewObject *buildWithCommandFlag(ViewClassKind kind, const ViewRequest &request)
{
    // The flag must be up before the builder starts, since the builder reads it while it runs.
    // Afterwards it is false whatever it was before the call.
    programState().commandInProgress = true;
    viewObject *view = buildRegisteredView(kind, request);
    programState().commandInProgress = false;
    return view;
}

// The series' correlogram word: the difference order and a numeric lag count.
void storeCorrelogramOptions(nobject &object, std::span<const vstring> options)
{
    const int difference = parseDifferenceOption(options);
    // Option byte 2 packs two values: the difference order times 7, plus a remainder below 7 that
    // is kept. A byte of 16 is order 2 with remainder 2; the item D1 makes it 1 * 7 + 2 = 9.
    // Without a D item the order goes back to 0 and the byte becomes 2.
    object.setOptionByte(2, difference * 7 + object.optionByte(2) % 7);
    const int lags = lagCountOption(options);
    // Without a numeric count the stored lag count and the command flag stay as they were, but the
    // difference order above has already been stored.
    if (lags < 0)
        return;
    object.setOptionByte(1, lags);
    // A count given in the command also lowers the flag that lets a procedure ask for its
    // settings.
    programState().commandInProgress = false;
}

} // namespace

const KeywordEntry *seriesKeywordTable()
{
    return seriesKeywords;
}

const KeywordEntry *groupKeywordTable()
{
    return groupKeywords;
}

// ---- The table of builders ------------------------------------------------------------------

void registerViewBuilder(ViewClassKind kind, int code, ViewBuilder builder)
{
    // An empty builder removes the slot instead of being stored, so a slot that is found can be
    // called without a further test.
    if (builder)
        viewBuilders()[slotKey(kind, code)] = std::move(builder);
    else
        viewBuilders().erase(slotKey(kind, code));
}

void clearViewBuilders()
{
    viewBuilders().clear();
}

// Expects the builder's slot, which for menu items is not the view code: the X-12 menu item 18 is
// built by slot 107, so asking about 18 says nothing about it.
bool hasViewBuilder(ViewClassKind kind, int code)
{
    return viewBuilders().count(slotKey(kind, code)) != 0;
}

// The common way to a builder for both makeView and runCommand. It looks up the kind together with
// the request's code and returns what the builder returns. Null can mean an earlier error, an
// empty slot or a builder that made no view, so callers must cope with it.
viewObject *buildRegisteredView(ViewClassKind kind, const ViewRequest &request)
{
    // A pending error stops the work here, before a builder runs or a second error is set over the
    // first.
    if (errorPending())
        return nullptr;
    const auto found = viewBuilders().find(slotKey(kind, request.code));
    if (found == viewBuilders().end()) {
        setErrorWithText(errNotAvailable, viewWord(kind, request.code), vstring());
        return nullptr;
    }
    // A copy: a builder may fill or empty slots while it runs.
    const ViewBuilder builder = found->second;
    return builder(request);
}

// ---- Option items ---------------------------------------------------------------------------

const vstring &optionItem(std::span<const vstring> options, int i)
{
    // Static, so that a reference to it can be returned for an index outside the list. Callers may
    // then ask for a fixed number of items however few were given.
    static const vstring empty;
    return i >= 0 && i < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(i)]
                                                          : empty;
}

// Reads the first character of the first four items. A clears and S sets bit 0x1; L clears and N
// sets bit 0x4; other bits pass through. Later items win over earlier ones. Flags 0x1 with the
// items A and N become 0x4.
int seriesSheetFlags(int flags, std::span<const vstring> options)
{
    for (int i = 0; i < sheetOptionItems; ++i) {
        const vstring &item = optionItem(options, i);
        // front() on an empty text is undefined, so an empty item is read as a character that
        // matches no letter.
        const char letter = item.isEmpty() ? '\0' : item.view().front();
        if (letter == 'A')
            flags &= ~0x1;
        else if (letter == 'S')
            flags |= 0x1;
        else if (letter == 'L')
            flags &= ~0x4;
        else if (letter == 'N')
            flags |= 0x4;
    }
    return flags;
}

int groupSheetFlags(int flags, std::span<const vstring> options)
{
    // Bit 0x8 does not carry over from the stored flags: T must be given each time. Bit 0x1 does
    // carry over, so flags 0x9 without letters become 0x1, and with T they stay 0x9.
    flags &= ~0x8;
    for (int i = 0; i < sheetOptionItems; ++i) {
        const vstring &item = optionItem(options, i);
        const char letter = item.isEmpty() ? '\0' : item.view().front();
        if (letter == 'A')
            flags &= ~0x1;
        else if (letter == 'S')
            flags |= 0x1;
        else if (letter == 'T')
            flags |= 0x8;
    }
    return flags;
}

// Looks for items beginning with D among the first nine and takes the last one, so D1 followed by
// D2 gives 2. No such item gives 0.
int parseDifferenceOption(std::span<const vstring> options)
{
    int order = 0;
    for (int i = 0; i < differenceOptionItems; ++i) {
        const vstring &item = optionItem(options, i);
        if (item.isEmpty() || item.view().front() != 'D')
            continue;
        const double value = toNumberLenient(item.view().substr(1));
        // A rest that reads as NA sets the order to 0, even after an earlier good item. The clamp
        // comes before the cast because converting a double outside the range of int is undefined;
        // the cast drops any fraction.
        order = isNA(value) ? 0 : static_cast<int>(std::clamp(value, -1e9, 1e9));
    }
    return order;
}

// Only the first item can be the lag count; a number further along is not found. The result is -1
// when there is no count, which keeps it apart from a count of 0.
int lagCountOption(std::span<const vstring> options)
{
    const vstring &first = optionItem(options, 0);
    if (!isNumberText(first.view()))
        return -1;
    const double value = toNumberLenient(first.view());
    if (isNA(value))
        return -1;
    // Cuts the fraction, then limits the count to 0 through 200: 12.7 gives 12, -5 gives 0 and 350
    // gives 200.
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, double(maxStoredLagCount)));
}

// Marks a request as X-11 for the seasonal builder by putting X into the first empty item. The
// list is padded to 20 items first, so one item M gives M, X and 18 empty items. If every item is
// filled, X goes on the end. The result owns its texts, and a request that points at it needs it
// kept alive.
std::vector<vstring> x11OptionItems(std::span<const vstring> options)
{
    std::vector<vstring> items(options.begin(), options.end());
    if (items.size() < commandOptionItems)
        items.resize(commandOptionItems);
    const auto empty = std::find_if(items.begin(), items.end(),
                                    [](const vstring &item) { return item.isEmpty(); });
    if (empty == items.end())
        items.push_back(vstring("X"));
    else
        *empty = vstring("X");
    return items;
}

// ---- Command texts --------------------------------------------------------------------------

vstring makeEquationCommandText(const series_list &group)
{
    vstring text = "LS(?) " + group.getNamesText(true, false);
    // C is added only if the group does not already hold it, so the constant is not listed twice.
    // It is joined on without a blank of its own, so it relies on the names text ending in one.
    if (group.findMemberText(vstring("C")) < 0)
        text += "C";
    return text;
}

vstring makeVarCommandText(const series_list &group)
{
    // The numbers 1 2 go ahead of the names, and unlike the equation text no C is added.
    return "VAREST(?) 1 2 " + group.getNamesText(true, false);
}

// ---- The series' dispatch -------------------------------------------------------------------

NobAttr &series::getAttributes()
{
    return classAttributes(AttributeClassKind::series, seriesKeywordTable());
}

// Builds a view by way of the row table: the row's slot picks the builder, and its handed rule
// picks the code that attachView receives with the result. A negative viewCode stands for the
// current view.
viewObject *series::makeView(int viewCode, int flag)
{
    const int code = viewCode < 0 ? currentView() : viewCode;
    const SeriesViewRow *row = findSeriesViewRow(code);
    // A code without a row still goes to attachView, with no view and no button bar.
    if (!row)
        return attachView(code, nullptr, nullptr, flag != 0);
    // Made for every code, though only X-11 uses it, because the request merely points at the
    // items: they must outlive the builder call below.
    const std::vector<vstring> x11Items = x11OptionItems({});
    ViewRequest request{*this, row->slot, {}, vstring(), false};
    // The X-11 and the moving-average menu items share one builder slot; the X item is what tells
    // them apart.
    if (code == seriesX11Menu)
        request.options = x11Items;
    // Held by a unique_ptr so that the view is freed if the function leaves without attaching it.
    std::unique_ptr<viewObject> view(buildRegisteredView(ViewClassKind::series, request));
    int handed = code;
    switch (row->handed) {
    case HandedKind::kept:
        break;
    case HandedKind::zero:
        handed = 0;
        break;
    case HandedKind::negated:
        handed = -code;
        break;
    case HandedKind::smoothing:
        // A smoothing that gave a view without an error hands on 0; otherwise the menu code 10
        // stays.
        handed = view && !errorPending() ? 0 : code;
        break;
    case HandedKind::none:
        // The conversion item attaches nothing, and a view its builder may have returned is
        // destroyed here.
        return nullptr;
    case HandedKind::currentView:
        // Read after the builder has run, so a change it made to the current view counts.
        handed = currentView();
        break;
    }
    ButtonBar *bar = code == seriesSheet ? viewButtonBar(seriesSheetBarString) : nullptr;
    // release() gives up ownership, so attachView has to take charge of the view. The pointer is
    // null when no view was built, and the handed code goes along all the same.
    return attachView(handed, view.release(), bar, flag != 0);
}

// Carries out a typed command. The code is passed by reference and is also a result: the cases
// that run a statistical view or a procedure mostly set it to 0, while the sheet, line, bar,
// correlogram, fill and conversion-setting cases leave it. Callers must therefore read it again
// after the call.
viewObject *series::runCommand(int &code, std::span<const vstring> options,
                               const vstring &arguments)
{
    if (code < 0)
        code = currentView();
    // The request takes the code before the cases below set the caller's variable to 0; the
    // builder is looked up by the request's copy.
    ViewRequest request{*this, code, options, arguments, true};
    switch (code) {
    case seriesSheet:
        // Without options the stored sheet flags stay as they are.
        if (!options.empty())
            setOptionByte(0, seriesSheetFlags(optionByte(0), options));
        return nullptr;
    case seriesLine:
    case seriesBar:
        return buildRegisteredView(ViewClassKind::series, request);
    // Only stores the settings; no builder runs here and the code keeps its value.
    case seriesCorrelogram:
        storeCorrelogramOptions(*this, options);
        return nullptr;
    case seriesUnitRoot:
    case seriesCdfPlot:
    case seriesQuantilePlot:
    case seriesKernelDensity:
    case seriesTabulation:
    case seriesHypothesisTests:
    case seriesStatsByClass:
    case seriesEqualityTestsByClass:
    case seriesEdfTest:
    case seriesSeasonalStacked:
    case seriesBdsTest:
    case seriesResample: {
        viewObject *view = buildRegisteredView(ViewClassKind::series, request);
        code = 0;
        return view;
    }
    case seriesX11: {
        const std::vector<vstring> items = x11OptionItems(options);
        // X11 has no lookup under its own code: 103 is replaced by the seasonal slot 102, with the
        // X item as the mark, just as the menu item does in makeView. The local items must live
        // until the builder returns, since the request points at them.
        request.code = seriesSeasonal;
        request.options = items;
        code = 0;
        return buildWithCommandFlag(ViewClassKind::series, request);
    }
    case seriesSmooth:
    case seriesSeasonal:
    case seriesHp:
    case seriesX12:
    case seriesTramo:
        // These procedures may ask for settings, so they run with the command flag up, unlike the
        // group of views above.
        code = 0;
        return buildWithCommandFlag(ViewClassKind::series, request);
    case seriesFill:
        fill(arguments, options);
        return nullptr;
    case seriesSetConvert:
        return buildRegisteredView(ViewClassKind::series, request);
    default:
        // Codes without a case end here, among them HISTOGRAM and STATS and the procedures shared
        // by other objects, such as COPY.
        return runCommonProcedure(code, options, arguments);
    }
}

} // namespace zolvin
