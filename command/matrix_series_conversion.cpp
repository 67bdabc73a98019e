// matrix_series_conversion.cpp: matrix declarations by command, MTOS, STOM and STOMNA.
#include "command/matrix_series_conversion.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The matrix kinds a declaration makes.
enum class MatrixKind { matrix, sym, vector, coefficient };

// The longest answer the matrix form takes.
constexpr int matrixFormLimit = 64;

// The words of the kinds in the matrix form, in its order.
constexpr const char *matrixFormWords[] = {"MATRIX", "SYM", "VECTOR", "COEF"};

// An integer text; 0 when it is no number.
int integerOf(const vstring &text)
{
    const vstring trimmed = text.trimmed();
    const std::string_view view = trimmed.view();
    int value = 0;
    const auto [end, failure] = std::from_chars(view.data(), view.data() + view.size(), value);
    return failure == std::errc() && end == view.data() + view.size() ? value : 0;
}

MatrixKind kindOfTypeWord(const vstring &word)
{
    const std::string_view text = word.view();
    MatrixKind kind = MatrixKind::matrix;
    if (text == "VECTOR" || text == "ROWVECTOR")
        kind = MatrixKind::vector;
    if (text.starts_with("SYM"))
        kind = MatrixKind::sym;
    if (text.starts_with("COEF"))
        kind = MatrixKind::coefficient;
    return kind;
}

// The matrix form as a one-line prompt "KIND ROWS COLUMNS"; on OK the kind
// is the first word when it names one, and rows and columns at least 1.
// Answers the button; Cancel leaves error 999 pending.
int runMatrixForm(CommandInterpreter &interpreter, MatrixKind &kind, int &rows, int &columns)
{
    const vstring initial = vstring(matrixFormWords[static_cast<int>(kind)]) + " " +
                            vstring(std::to_string(std::max(rows, 1))) + " " +
                            vstring(std::to_string(std::max(columns, 1)));
    const int answer = askForArguments(interpreter, "NewMatrix", matrixFormLimit, initial);
    if (answer != answerOk)
        return answer;
    command scan;
    scan.assign(interpreter.arguments);
    vstring word = scan.nextToken();
    for (int k = 0; k < 4; ++k) {
        if (word == matrixFormWords[k]) {
            kind = static_cast<MatrixKind>(k);
            word = scan.nextToken();
            break;
        }
    }
    rows = std::max(integerOf(word), 1);
    columns = std::max(integerOf(scan.nextToken()), 1);
    return answer;
}

nobject *makeMatrix(MatrixKind kind, int rows, int columns)
{
    const int n = std::max(rows, columns);
    switch (kind) {
    case MatrixKind::matrix:
        return new Matrix(columns, rows);
    case MatrixKind::sym:
        return new TriangularMatrix(n);
    case MatrixKind::vector:
        return new Vector(n, 0, rows >= columns);
    case MatrixKind::coefficient:
        return new coefficient(n);
    }
    return nullptr;
}

bool isSeriesSide(int type)
{
    return type == typeGroup || type == typeSeries;
}

bool isMatrixSide(int type)
{
    return type == typeSym || type == typeMatrix || type == typeVector;
}

// The type checks of one end of a conversion: the wrong direction is 240 or
// 241, a type no conversion takes 151.
bool checkConversionType(const object &obj, ConversionDirection direction, bool isSource,
                         const vstring &otherType)
{
    const int type = obj.typeCode();
    const bool wantsMatrix = (direction == ConversionDirection::matrixToSeries) == isSource;
    if (wantsMatrix ? isMatrixSide(type) : isSeriesSide(type))
        return true;
    if (wantsMatrix ? isSeriesSide(type) : isMatrixSide(type)) {
        setErrorCode(direction == ConversionDirection::matrixToSeries ? errMtosDirection
                                                                      : errStomDirection);
        return false;
    }
    setErrorWithText(errConvertedTo, isSource ? typeName(type) : otherType,
                     isSource ? otherType : typeName(type));
    return false;
}

// The objects a conversion made for a missing target.
struct MadeTarget {
    nobject *target = nullptr;           // the new target, named
    std::vector<nobject *> memberSeries; // series made for a new group

    // Destroys what was made (the conversion failed).
    void discard()
    {
        delete target;
        for (nobject *made : memberSeries)
            delete made;
        target = nullptr;
        memberSeries.clear();
    }
};

// A new group of new series SER01, SER02, ... (the first free names), one per column.
series_list *makeSeriesGroup(workfile &wf, int columns, MadeTarget &made)
{
    vstring names;
    int counter = 1;
    for (int column = 0; column < columns && !errorPending(); ++column) {
        const vstring name = wf.makeUniqueName(vstring("SER"), &counter);
        auto *member = new series(name, true, true);
        made.memberSeries.push_back(member);
        names += name + " ";
    }
    auto *group = new series_list(defaultGroupRoom);
    if (!errorPending())
        group->addNameList(names, false, true, 1, false, false);
    return group;
}

// A new target for the source, named targetName; null on error (nothing made stays).
nobject *makeTarget(workfile &wf, const nvMatrix &source, const vstring &targetName,
                    MadeTarget &made)
{
    if (checkObjectName(targetName, true) != 0)
        return nullptr;
    nobject *target = nullptr;
    switch (source.typeCode()) {
    case typeGroup:
        target = new Matrix(source.columnCount(), source.rowCount());
        break;
    case typeSym:
    case typeMatrix:
        target = makeSeriesGroup(wf, source.columnCount(), made);
        break;
    case typeVector:
        target = new series();
        break;
    default: // a series
        target = new Vector(0);
        break;
    }
    made.target = target;
    if (!errorPending())
        (void)target->rename(targetName, true, true);
    if (errorPending()) {
        made.discard();
        return nullptr;
    }
    return target;
}

// The name and the "(n)" item of a conversion operand: "X(-1)" gives X and -1.
void splitLaggedName(vstring &name, int &lag)
{
    vstring slots[optionSlotCount];
    (void)splitArguments(name, slots, optionSlotCount);
    lag = integerOf(slots[0]);
}

// The lag text a conversion reads; null for no lag.
const vstring *lagText(int lag, vstring &text)
{
    if (lag == 0)
        return nullptr;
    text = vstring(std::to_string(lag));
    return &text;
}

} // namespace

void declareMatrix(CommandInterpreter &interpreter, const vstring &typeWord, const vstring &name)
{
    if (requireWorkfile() != 0)
        return;
    MatrixKind kind = kindOfTypeWord(typeWord);
    int rows = integerOf(interpreter.options[0]);
    int columns = integerOf(interpreter.options[1]);
    if (rows == 0 && columns == 0) {
        command scan;
        scan.assign(interpreter.arguments);
        vstring first = scan.nextToken();
        vstring sizes[optionSlotCount];
        (void)splitArguments(first, sizes, optionSlotCount);
        if (errorPending())
            return;
        rows = integerOf(sizes[0]);
        columns = integerOf(sizes[1]);
    }
    if (rows <= 0 || (columns <= 0 && kind == MatrixKind::matrix)) {
        // The form is shown in a program too; only without a terminal it cannot be.
        if (!dialogState().dialogsAvailable) {
            setErrorCode(errBatchMode);
            return;
        }
        if (runMatrixForm(interpreter, kind, rows, columns) != answerOk)
            return;
    } else if (typeWord == "ROWVECTOR") {
        columns = rows;
        rows = 1;
    }
    std::unique_ptr<nobject> made(makeMatrix(kind, rows, columns));
    if (!errorPending() && !name.isEmpty())
        (void)made->rename(name, true, true);
    if (errorPending())
        return;
    // Named, the matrix is its workfile's; untitled, it lives in its window only.
    if (made->show(nullptr, 0) || !name.isEmpty())
        (void)made.release();
}

void matrixToSeriesCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile() != 0)
        return;
    vstring target = interpreter.options[1];
    int lag = 0;
    splitLaggedName(target, lag);
    if (errorPending())
        return;
    (void)convertMatrixSeries(interpreter.options[0], target, interpreter.options[2], 0, lag,
                              ConversionDirection::matrixToSeries, true);
}

void seriesToMatrixCommand(CommandInterpreter &interpreter, int flag)
{
    if (requireWorkfile() != 0)
        return;
    vstring source = interpreter.options[0];
    int lag = 0;
    splitLaggedName(source, lag);
    if (errorPending())
        return;
    (void)convertMatrixSeries(source, interpreter.options[1], interpreter.options[2], lag, 0,
                              ConversionDirection::seriesToMatrix, flag != 0);
}

bool convertMatrixSeries(const vstring &sourceName, const vstring &targetName,
                         const vstring &sampleName, int sourceLag, int targetLag,
                         ConversionDirection direction, bool dropMissing)
{
    if (requireWorkfile() != 0)
        return false;
    workfile &wf = *currentWorkfile();
    object *source = wf.findObject(sourceName, 0, false);
    if (!source) {
        if (!errorPending())
            setErrorWithText(errNotDefined, sourceName, vstring());
        return false;
    }
    const vstring otherSide =
        direction == ConversionDirection::matrixToSeries ? vstring("SERIES") : vstring("MATRIX");
    if (!checkConversionType(*source, direction, true, otherSide))
        return false;
    const auto *values = dynamic_cast<const nvMatrix *>(source);
    object *target = targetName.isEmpty() ? nullptr : wf.findObject(targetName, 0, false);
    if (errorPending())
        return false;
    if (target && !checkConversionType(*target, direction, false, typeName(source->typeCode())))
        return false;
    // The sample is found before a target is made, so a bad name leaves nothing behind.
    const sample *smpl = wf.currentSample();
    if (!sampleName.isEmpty())
        smpl = dynamic_cast<const sample *>(wf.findObject(sampleName, typeSample, true));
    if (errorPending() || !smpl || !values)
        return false;
    MadeTarget made;
    if (!target && !(target = makeTarget(wf, *values, targetName, made)))
        return false;
    vstring sourceLagText;
    vstring targetLagText;
    if (!BaseMatrix::assign(target, source, true, smpl, lagText(sourceLag, sourceLagText),
                            lagText(targetLag, targetLagText), dropMissing)) {
        made.discard();
        return false;
    }
    return true;
}

} // namespace zolvin
