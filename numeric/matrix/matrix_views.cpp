// matrix_views.cpp: the keyword table of the matrix kinds, their view builder and command
// dispatcher, and the slot of the hook that builds their tables.
#include "numeric/matrix/matrix_views.h"

#include "core/objects/installed_hook.h"
#include "core/objects/keyword.h"
#include "core/text/error_state.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix_internal.h"

#include <array>

namespace zolvin {

namespace {

// The procedure codes of the matrix kinds.
constexpr int readProcedure = 101;
constexpr int writeProcedure = 102;
constexpr int fillProcedure = 103;
// The view codes that run a transfer of the foreign-data layer.
constexpr int readView = 20;
constexpr int writeView = 21;
// The multiple-graph forms 40-44 are the single forms 30-34 raised by this.
constexpr int multipleGraphOffset = 10;

// Views (below 100) and procedures (101 and up) of the matrix kinds.
constexpr KeywordEntry keywords[] = {
    {"TABLE", 0},      {"SHEET", 0},   {"MATRIX", 0}, {"STATS", 4},     {"COV", 6},
    {"COVARIANCE", 6}, {"COR", 5},     {"CORR", 5},   {"LINE", 30},     {"PLOT", 30},
    {"BAR", 31},       {"SCAT", 32},   {"XY", 33},    {"XYLINE", 33},   {"SPIKE", 34},
    {"HILO", 48},      {"ERRBAR", 38}, {"PIE", 39},   {"MULTIPLE", 37}, {"MULT", 37},
    {"READ", 101},     {"WRITE", 102}, {"FILL", 103}, {nullptr, -1},
};

InstalledHook<MatrixViewHook> &slot()
{
    static InstalledHook<MatrixViewHook> installed;
    return installed;
}

// Whether the code makes a graph: a single form 30-34, 38, 39, 48-50 or a
// multiple form 40-44.
bool isGraphCode(int code)
{
    return (code >= 30 && code <= 34) || code == 38 || code == 39 || (code >= 40 && code <= 44) ||
           (code >= 48 && code <= 50);
}

// The first keyword of the code (a multiple form: that of its single form),
// or "Graph" for a code no keyword names.
const char *keywordOfCode(int code)
{
    if (code >= 40 && code <= 44)
        code -= multipleGraphOffset;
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
        case 0:
            view = matrixViewHook().makeMatrixView(*this, MatrixViewKind::sheet);
            break;
        case 4:
            view = matrixViewHook().makeMatrixView(*this, MatrixViewKind::statistics);
            break;
        case 5:
            view = matrixViewHook().makeMatrixView(*this, MatrixViewKind::correlation);
            break;
        case 6:
            view = matrixViewHook().makeMatrixView(*this, MatrixViewKind::covariance);
            break;
        case readView:
        case writeView:
            setNotAvailableFor(viewCode == readView ? readProcedure : writeProcedure);
            break;
        default:
            if (isGraphCode(viewCode))
                setNotAvailableFor(viewCode);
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
        setNotAvailableFor(code);
        return nullptr;
    }
    switch (code) {
    case readProcedure:
    case writeProcedure: {
        // The transfer takes the option slots as typed, 20 of them.
        std::array<vstring, 20> slots;
        for (std::size_t i = 0; i < options.size() && i < slots.size(); ++i)
            slots[i] = options[i];
        foreignFileIO(code == writeProcedure, arguments, slots.data());
        code = 0;
        return nullptr;
    }
    case fillProcedure:
        fillFromList(arguments, options);
        code = 0;
        return nullptr;
    default:
        return runCommonProcedure(code, options, arguments);
    }
}

} // namespace zolvin
