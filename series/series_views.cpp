// series_views.cpp: the keyword tables of series and groups, the table of view builders, the
// option items of the view words, and the series' view and procedure dispatch.
#include "series/series_views.h"

#include "core/app/program_state.h"
#include "core/objects/class_attributes.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "series/series.h"
#include "series/series_list.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace zolvin {

namespace {

const KeywordEntry seriesKeywords[] = {
    {"SPREADSHEET", 0, 0},    {"SHEET", 0, 0},      {"TABLE", 0, 0},
    {"LINE", 1, 1},           {"BAR", 2, 2},        {"HISTOGRAM", 3, 3},
    {"HIST", 3, 3},           {"STATS", 24, 24},    {"CORRELOGRAM", 4, 4},
    {"CORREL", 4, 4},         {"IDENT", 4, 4},      {"ADF", 5, 5},
    {"UROOT", 5, 5},          {"CDFPLOT", 7, 7},    {"QQPLOT", 8, 8},
    {"KDENSITY", 9, 9},       {"ONEWAY", 13, 13},   {"TABULATE", 13, 13},
    {"FREQ", 13, 13},         {"TESTSTAT", 14, 14}, {"STATBY", 15, 15},
    {"TESTBY", 16, 16},       {"SPIKE", 20, 20},    {"EDFTEST", 22, 22},
    {"SEASPLOT", 25, 25},     {"BDSTEST", 27, 27},  {"SMOOTH", 101, 101},
    {"SEAS", 102, 102},       {"X11", 103, 103},    {"X12", 107, 107},
    {"HPF", 104, 104},        {"FILL", 105, 105},   {"SETCONVERT", 106, 106},
    {"TRAMOSEATS", 108, 108}, {"TRAMO", 108, 108},  {"RESAMPLE", 109, 109},
    {nullptr, -1, 0},
};

const KeywordEntry groupKeywords[] = {
    {"SPREADSHEET", 0, 0}, {"SHEET", 0, 0},         {"TABLE", 0, 0},
    {"DTABLE", 1, 1},      {"CORRELATIONS", 3, 3},  {"COR", 3, 3},
    {"COVARIANCE", 4, 4},  {"COV", 4, 4},           {"CORRELOGRAM", 5, 5},
    {"CORREL", 5, 5},      {"IDENT", 5, 5},         {"CROSSCORRELATION", 6, 6},
    {"CROSS", 6, 6},       {"COINTEGRATION", 7, 7}, {"COINT", 7, 7},
    {"UROOT", 7, 7},       {"STATS", 8, 8},         {"CAUSE", 10, 10},
    {"XTAB", 13, 13},      {"CROSSTAB", 13, 13},    {"FREQ", 13, 13},
    {"TESTBTW", 14, 14},   {"CDFPLOT", 17, 17},     {"QQPLOT", 18, 18},
    {"SCATMAT", 19, 19},   {"NNFIT", 20, 20},       {"LINEFIT", 21, 21},
    {"KERFIT", 22, 22},    {"PCOMP", 26, 26},       {"LINE", 30, 30},
    {"PLOT", 30, 30},      {"BAR", 31, 31},         {"SCAT", 32, 32},
    {"XY", 33, 33},        {"XYLINE", 33, 33},      {"SPIKE", 34, 34},
    {"HILO", 48, 48},      {"ERRBAR", 38, 38},      {"PIE", 39, 39},
    {"MULTIPLE", 37, 37},  {"MULT", 37, 37},        {"XYPAIR", 50, 50},
    {"XYPAIRS", 50, 50},   {"SCATPAIRS", 49, 49},   {"SCATPAIR", 49, 49},
    {"GRAPH", 30, 30},     {"APPEND", 101, 101},    {"ADD", 101, 101},
    {"DROP", 102, 102},    {"RESAMPLE", 123, 123},  {nullptr, -1, 0},
};

// The largest lag count the correlogram and causality dialogs store.
constexpr int maxStoredLagCount = 200;
// Option items a command hands to its object.
constexpr int commandOptionItems = 20;
// Option items the difference order is looked for in.
constexpr int differenceOptionItems = 9;
// Option items the spreadsheet letters are read from.
constexpr int sheetOptionItems = 4;
// The label view every object has.
constexpr int labelViewCode = 80;
// The button bar string of the series spreadsheet.
constexpr int seriesSheetBarString = 852;

// Codes of the series' views and procedures.
enum SeriesCode : int {
    seriesSheet = 0,
    seriesHpMenu = 6,
    seriesSmoothingMenu = 10,
    seriesSeasonalMenu = 11,
    seriesConversionMenu = 17,
    seriesX12Menu = 18,
    seriesX11Menu = 19,
    seriesTramoMenu = 28,
    seriesResampleMenu = 29,
    seriesGraphRebuild = 51,
    seriesCorrelogram = 4,
    seriesSmooth = 101,
    seriesSeasonal = 102,
    seriesX11 = 103,
    seriesHp = 104,
    seriesFill = 105,
    seriesX12 = 107,
    seriesTramo = 108,
    seriesResample = 109,
};

// How the code handed on with a series view is found.
enum class HandedKind { kept, zero, negated, smoothing, none, currentView };

struct SeriesViewRow {
    int code; // the view code asked for
    int slot; // the builder's slot (the procedure's code for the menu forms)
    HandedKind handed;
};

// The series' view codes that have a builder (makeView's table).
constexpr SeriesViewRow seriesViewRows[] = {
    {0, 0, HandedKind::zero},
    {1, 1, HandedKind::kept},
    {2, 2, HandedKind::kept},
    {3, 3, HandedKind::kept},
    {4, 4, HandedKind::kept},
    {5, 5, HandedKind::zero},
    {6, seriesHp, HandedKind::negated},
    {7, 7, HandedKind::zero},
    {8, 8, HandedKind::zero},
    {9, 9, HandedKind::zero},
    {10, seriesSmooth, HandedKind::smoothing},
    {11, seriesSeasonal, HandedKind::negated},
    {13, 13, HandedKind::negated},
    {14, 14, HandedKind::negated},
    {15, 15, HandedKind::negated},
    {16, 16, HandedKind::negated},
    {17, 17, HandedKind::none},
    {18, seriesX12, HandedKind::negated},
    {19, seriesSeasonal, HandedKind::negated},
    {20, 20, HandedKind::kept},
    {22, 22, HandedKind::zero},
    {24, 24, HandedKind::kept},
    {25, 25, HandedKind::negated},
    {26, 26, HandedKind::negated},
    {27, 27, HandedKind::zero},
    {28, seriesTramo, HandedKind::negated},
    {29, seriesResample, HandedKind::zero},
    {51, 51, HandedKind::currentView},
};

const SeriesViewRow *findSeriesViewRow(int code)
{
    for (const SeriesViewRow &row : seriesViewRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

std::map<std::pair<int, int>, ViewBuilder> &viewBuilders()
{
    static std::map<std::pair<int, int>, ViewBuilder> builders;
    return builders;
}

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
    programState().commandInProgress = true;
    viewObject *view = buildRegisteredView(kind, request);
    programState().commandInProgress = false;
    return view;
}

// The series' correlogram word: the difference order and a numeric lag count.
void storeCorrelogramOptions(nobject &object, std::span<const vstring> options)
{
    const int difference = parseDifferenceOption(options);
    object.setOptionByte(2, difference * 7 + object.optionByte(2) % 7);
    const int lags = lagCountOption(options);
    if (lags < 0)
        return;
    object.setOptionByte(1, lags);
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
    if (builder)
        viewBuilders()[slotKey(kind, code)] = std::move(builder);
    else
        viewBuilders().erase(slotKey(kind, code));
}

void clearViewBuilders()
{
    viewBuilders().clear();
}

bool hasViewBuilder(ViewClassKind kind, int code)
{
    return viewBuilders().count(slotKey(kind, code)) != 0;
}

viewObject *buildRegisteredView(ViewClassKind kind, const ViewRequest &request)
{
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
    static const vstring empty;
    return i >= 0 && i < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(i)]
                                                          : empty;
}

int seriesSheetFlags(int flags, std::span<const vstring> options)
{
    for (int i = 0; i < sheetOptionItems; ++i) {
        const vstring &item = optionItem(options, i);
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

int parseDifferenceOption(std::span<const vstring> options)
{
    int order = 0;
    for (int i = 0; i < differenceOptionItems; ++i) {
        const vstring &item = optionItem(options, i);
        if (item.isEmpty() || item.view().front() != 'D')
            continue;
        const double value = toNumberLenient(item.view().substr(1));
        order = isNA(value) ? 0 : static_cast<int>(std::clamp(value, -1e9, 1e9));
    }
    return order;
}

int lagCountOption(std::span<const vstring> options)
{
    const vstring &first = optionItem(options, 0);
    if (!isNumberText(first.view()))
        return -1;
    const double value = toNumberLenient(first.view());
    if (isNA(value))
        return -1;
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, double(maxStoredLagCount)));
}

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
    if (group.findMemberText(vstring("C")) < 0)
        text += "C";
    return text;
}

vstring makeVarCommandText(const series_list &group)
{
    return "VAREST(?) 1 2 " + group.getNamesText(true, false);
}

// ---- The series' dispatch -------------------------------------------------------------------

NobAttr &series::getAttributes()
{
    return classAttributes(AttributeClassKind::series, seriesKeywordTable());
}

viewObject *series::makeView(int viewCode, int flag)
{
    const int code = viewCode < 0 ? currentView() : viewCode;
    const SeriesViewRow *row = findSeriesViewRow(code);
    if (!row)
        return attachView(code, nullptr, nullptr, flag != 0);
    const std::vector<vstring> x11Items = x11OptionItems({});
    ViewRequest request{*this, row->slot, {}, vstring(), false};
    if (code == seriesX11Menu)
        request.options = x11Items;
    viewObject *view = buildRegisteredView(ViewClassKind::series, request);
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
        handed = view && !errorPending() ? 0 : code;
        break;
    case HandedKind::none:
        delete view;
        return nullptr;
    case HandedKind::currentView:
        handed = currentView();
        break;
    }
    ButtonBar *bar = code == seriesSheet ? viewButtonBar(seriesSheetBarString) : nullptr;
    return attachView(handed, view, bar, flag != 0);
}

viewObject *series::runCommand(int &code, std::span<const vstring> options,
                               const vstring &arguments)
{
    if (code < 0)
        code = currentView();
    ViewRequest request{*this, code, options, arguments, true};
    switch (code) {
    case seriesSheet:
        if (!options.empty())
            setOptionByte(0, seriesSheetFlags(optionByte(0), options));
        return nullptr;
    case 1:
    case 2:
        return buildRegisteredView(ViewClassKind::series, request);
    case seriesCorrelogram:
        storeCorrelogramOptions(*this, options);
        return nullptr;
    case 5:
    case 7:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
    case 16:
    case 22:
    case 25:
    case 27:
    case seriesResample: {
        viewObject *view = buildRegisteredView(ViewClassKind::series, request);
        code = 0;
        return view;
    }
    case seriesX11: {
        const std::vector<vstring> items = x11OptionItems(options);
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
        code = 0;
        return buildWithCommandFlag(ViewClassKind::series, request);
    case seriesFill:
        fill(arguments, options);
        return nullptr;
    case 106:
        return buildRegisteredView(ViewClassKind::series, request);
    default:
        return runCommonProcedure(code, options, arguments);
    }
}

} // namespace zolvin
