// matrix_views.cpp: the keyword table of the matrix kinds, their view builder and command
// dispatcher, the slot of the hook that builds their tables, and their graphs described for the
// graph layer.
#include "numeric/matrix/matrix_views.h"

#include "core/objects/installed_hook.h"
#include "core/objects/keyword.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "graph/spec/graph_spec.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix_internal.h"
#include "numeric/matrix/matrix_view_codes.h"

#include <array>
#include <span>

namespace zolvin {

namespace {

// Views (below 100) and procedures (101 and up) of the matrix kinds.
constexpr KeywordEntry keywords[] = {
    {"TABLE", matrixSheet},       {"SHEET", matrixSheet},      {"MATRIX", matrixSheet},
    {"STATS", matrixStats},       {"COV", matrixCovariance},   {"COVARIANCE", matrixCovariance},
    {"COR", matrixCorrelation},   {"CORR", matrixCorrelation}, {"LINE", matrixLineGraph},
    {"PLOT", matrixLineGraph},    {"BAR", matrixBarGraph},     {"SCAT", matrixScatter},
    {"XY", matrixXyLine},         {"XYLINE", matrixXyLine},    {"SPIKE", matrixSpikeGraph},
    {"HILO", matrixHighLow},      {"ERRBAR", matrixErrorBar},  {"PIE", matrixPie},
    {"MULTIPLE", matrixMultiple}, {"MULT", matrixMultiple},    {"READ", matrixRead},
    {"WRITE", matrixWrite},       {"FILL", matrixFill},        {nullptr, -1},
};

InstalledHook<MatrixViewHook> &slot()
{
    static InstalledHook<MatrixViewHook> installed;
    return installed;
}

// Whether the option items hold the word M alone (one graph per column).
bool hasMultipleOption(std::span<const vstring> options)
{
    for (const vstring &item : options)
        if (item == "M")
            return true;
    return false;
}

// Whether the code is a multiple-graph form of a single one.
bool isMultipleGraphCode(int code)
{
    return code >= matrixLineGraph + matrixMultipleGraphOffset &&
           code <= matrixSpikeGraph + matrixMultipleGraphOffset;
}

// Whether the code makes a graph: a single form, the line graph to the spike,
// error bars, pie, high-low to XY pairs, or a multiple form.
bool isGraphCode(int code)
{
    return (code >= matrixLineGraph && code <= matrixSpikeGraph) || code == matrixErrorBar ||
           code == matrixPie || isMultipleGraphCode(code) ||
           (code >= matrixHighLow && code <= matrixXyPairs);
}

// The first keyword of the code (a multiple form: that of its single form),
// or "Graph" for a code no keyword names.
const char *keywordOfCode(int code)
{
    if (isMultipleGraphCode(code))
        code -= matrixMultipleGraphOffset;
    for (const KeywordEntry *entry = keywords; entry->name; ++entry)
        if (entry->code == code)
            return entry->name;
    return "Graph";
}

// Error 950 "is not available in this version" naming the view or procedure.
void setNotAvailableFor(int code)
{
    setErrorWithText(errNotAvailable, vstring(keywordOfCode(code)), vstring());
}

// The graph type of a single graph code; 0 for a code that draws none.
int graphTypeOfCode(int code)
{
    switch (code) {
    case matrixLineGraph:
        return graphTypeLine;
    case matrixBarGraph:
        return graphTypeBar;
    case matrixScatter:
        return graphTypeScatter;
    case matrixXyLine:
        return graphTypeXYLine;
    case matrixSpikeGraph:
        return graphTypeSpike;
    case matrixErrorBar:
        return graphTypeErrorBar;
    case matrixPie:
        return graphTypePie;
    case matrixHighLow:
        return graphTypeHighLow;
    case matrixScatterPairs:
        return graphTypeScatterPairs;
    case matrixXyPairs:
        return graphTypeXYPairs;
    default:
        return 0;
    }
}

// The graph of the matrix's columns of the single graph code (multiple: one sub-graph per
// column), made by the graph layer; null with the error set (950 naming the view without a
// graph layer), or without one for a code that draws none.
viewObject *makeMatrixGraph(const BaseMatrix &matrix, int graphCode, bool multiple)
{
    if (errorPending())
        return nullptr;
    if (!graphSpecHook().drawsGraphs()) {
        setNotAvailableFor(multiple ? graphCode + matrixMultipleGraphOffset : graphCode);
        return nullptr;
    }
    GraphSpec spec;
    spec.graphType = graphTypeOfCode(graphCode);
    if (spec.graphType == 0)
        return nullptr;
    spec.matrix = &matrix;
    spec.multiple = multiple;
    return graphSpecHook().makeGraph(spec).release();
}

} // namespace

const KeywordEntry *matrixKeywords()
{
    return keywords;
}

viewObject *MatrixViewHook::makeMatrixView(BaseMatrix &matrix, MatrixViewKind kind)
{
    static const char *const names[] = {"SHEET", "STATS", "COR", "COV"};
    setErrorWithText(errNotAvailable, vstring(names[static_cast<int>(kind)]), vstring());
    return nullptr;
}

MatrixViewHook &matrixViewHook()
{
    return slot().current();
}

void installMatrixViewHook(MatrixViewHook *hook)
{
    slot().install(hook);
}

viewObject *BaseMatrix::makeView(int viewCode, int flag)
{
    if (viewCode < 0)
        viewCode = currentViewCode();
    viewObject *view = nullptr;
    if (!errorPending()) {
        switch (viewCode) {
        case matrixSheet:
            view = matrixViewHook().makeMatrixView(*this, MatrixViewKind::sheet);
            break;
        case matrixStats:
            view = matrixViewHook().makeMatrixView(*this, MatrixViewKind::statistics);
            break;
        case matrixCorrelation:
            view = matrixViewHook().makeMatrixView(*this, MatrixViewKind::correlation);
            break;
        case matrixCovariance:
            view = matrixViewHook().makeMatrixView(*this, MatrixViewKind::covariance);
            break;
        case matrixReadView:
        case matrixWriteView:
            setNotAvailableFor(viewCode == matrixReadView ? matrixRead : matrixWrite);
            break;
        default:
            if (isGraphCode(viewCode)) {
                const bool multiple = isMultipleGraphCode(viewCode);
                view = makeMatrixGraph(
                    *this, multiple ? viewCode - matrixMultipleGraphOffset : viewCode, multiple);
            }
            break;
        }
    }
    return attachView(viewCode, view, nullptr, flag != 0);
}

viewObject *BaseMatrix::runCommand(int &code, std::span<const vstring> options,
                                   const vstring &arguments)
{
    if (code < 0)
        code = currentViewCode();
    if (isGraphCode(code)) {
        // The multiple form: codes 40-44, or a code below 38 with the option M.
        bool multiple = isMultipleGraphCode(code);
        const int graphCode = multiple ? code - matrixMultipleGraphOffset : code;
        multiple = multiple || (graphCode < matrixErrorBar && hasMultipleOption(options));
        return makeMatrixGraph(*this, graphCode, multiple);
    }
    switch (code) {
    case matrixRead:
    case matrixWrite: {
        // The transfer takes the option slots as typed, 20 of them.
        std::array<vstring, 20> slots;
        for (std::size_t i = 0; i < options.size() && i < slots.size(); ++i)
            slots[i] = options[i];
        foreignFileIO(code == matrixWrite, arguments, slots.data());
        code = 0;
        return nullptr;
    }
    case matrixFill:
        fillFromList(arguments, options);
        code = 0;
        return nullptr;
    default:
        return runCommonProcedure(code, options, arguments);
    }
}

} // namespace zolvin
