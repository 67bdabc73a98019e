// evaluate_functions.cpp: the built-in scalar and element-wise functions, the random fill
// statements, the descriptive statistics and the string and date functions of statements.
#include "command/program/execution_handler.h"
#include "command/statement/evaluate_internal.h"
#include "command/statement/evaluate_node.h"
#include "command/statement/node.h"
#include "core/dates/basedate.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/function_codes.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/formula_operations.h"
#include "numeric/dist/function_dispatch.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace zolvin {

namespace {

// The argument count check of a family of exactly `count` arguments: none
// is error 215, a missing one 214, more 216.
bool checkArgumentCount(const Node &node, int count)
{
    if (tooManyArguments(node, count))
        return false;
    if (node.childCount() == 0) {
        setErrorWithText(errMoreArgumentsRequired, vstring(), vstring());
        return false;
    }
    if (node.childCount() < count) {
        // The number named is that of the first absent argument: with 1 given out of 3 the text
        // reads "Required argument 2".
        setErrorWithText(errMissing,
                         vstring("Required argument ") +
                             vstring(std::to_string(node.childCount() + 1)),
                         vstring());
        return false;
    }
    return true;
}

// --- Fill statements ---

ObjectRef fillScalar(ExecutionHandler &handler, Node &node, FunctionFamily family, Scalar &target)
{
    // Draws one value and stores it in the target. The family decides how many parameters are
    // read, starting at child 1 because child 0 is the target itself.
    double draw = naValue;
    if (family == FunctionFamily::fillNoParameter) {
        draw = evaluateFunction0(node.kind);
    } else if (family == FunctionFamily::fillOneParameter) {
        Value parameter = getCallArgument(handler, node, 1, true);
        if (errorPending())
            return {};
        // A scalar target takes a scalar parameter only; element-wise parameters belong to
        // fillMatrix.
        if (parameter.type() != typeScalar) {
            raiseOperandTypeErrorText('(', vstring("Matrix"), vstring("scalar"));
            return {};
        }
        double x = naValue;
        (void)numericValueOf(parameter.get(), x);
        draw = evaluateFunction1(x, node.kind);
    } else {
        const double x = numericArgument(handler, node, 1, 0, true);
        const double y = numericArgument(handler, node, 2, 0, true);
        if (errorPending())
            return {};
        draw = evaluateFunction2(x, y, node.kind);
    }
    // The target is written only after this check, so a failed draw leaves its old value and its
    // modified mark as they were.
    if (errorPending())
        return {};
    target.setValue(draw);
    target.markModified();
    // A fill is a statement with no value of its own, so success also answers an empty reference.
    // Callers tell failure from success by the error state.
    return {};
}

// Fills the elements of the target in place. A scalar parameter is shared by the elements, a
// matrix parameter supplies one value per element. The fills pass false as the last argument of
// the apply calls, where the functions further down, which work on a copy of their operand, pass
// true.
void fillMatrix(ExecutionHandler &handler, Node &node, FunctionFamily family, BaseMatrix &target)
{
    if (family == FunctionFamily::fillNoParameter) {
        target.applyFunction1(node.kind, false);
        return;
    }
    Value first = getCallArgument(handler, node, 1, true);
    if (errorPending())
        return;
    double x = naValue;
    if (family == FunctionFamily::fillOneParameter) {
        // Both tests are needed: having a numeric value is not enough, the object must also be of
        // scalar type to be shared by the elements.
        if (numericValueOf(first.get(), x) && first.type() == typeScalar) {
            target.applyFunction2(x, node.kind, false);
            return;
        }
        if (const BaseMatrix *parameters = asBaseMatrix(first.get())) {
            target.applyFunction2Elementwise(*parameters, node.kind, false);
            return;
        }
        raiseOperandTypeError('(', first.type(), target.typeCode());
        return;
    }
    // The first parameter settles the form. After a scalar the second must be a number too;
    // otherwise both must be matrices, so the two forms cannot be mixed.
    if (first.type() == typeScalar) {
        (void)numericValueOf(first.get(), x);
        const double y = numericArgument(handler, node, 2, 0, true);
        // numericArgument reports a bad second parameter through the error state, and the target
        // is then left untouched.
        if (!errorPending())
            target.applyFunction3(x, y, node.kind, false);
        return;
    }
    Value second = getCallArgument(handler, node, 2, true);
    if (errorPending())
        return;
    const int type = target.typeCode();
    // Both parameters must have exactly the type code of the target; another kind of matrix leaves
    // the pointer null and is refused below.
    const BaseMatrix *b = first.type() == type ? asBaseMatrix(first.get()) : nullptr;
    const BaseMatrix *c = second.type() == type ? asBaseMatrix(second.get()) : nullptr;
    if (!b || !c) {
        // When both parameters are wrong, the error names the type of the first.
        raiseOperandTypeError('(', (!b ? first : second).type(), type);
        return;
    }
    target.applyFunction3Elementwise(*b, *c, node.kind, false);
}

// Evaluates the target, then hands it to the scalar or the matrix fill. The target is changed
// through the evaluated object, with no working copy in between, unlike the arguments of the
// functions below.
ObjectRef evaluateFill(ExecutionHandler &handler, Node &node, FunctionFamily family)
{
    const int parameters = family == FunctionFamily::fillNoParameter    ? 0
                           : family == FunctionFamily::fillOneParameter ? 1
                                                                        : 2;
    // The target counts as an argument: a fill with two parameters has 3 children.
    if (tooManyArguments(node, parameters + 1))
        return {};
    Value target = getCallArgument(handler, node, 0, true);
    if (errorPending() || target.isNull())
        return {};
    // This check comes after the target is evaluated, so an error in the target is reported ahead
    // of a missing parameter.
    if (node.childCount() < parameters + 1) {
        setErrorWithText(errMoreArgumentsRequired, vstring(), vstring());
        return {};
    }
    if (auto *scalar = dynamic_cast<Scalar *>(target.get()))
        return fillScalar(handler, node, family, *scalar);
    BaseMatrix *matrix = asBaseMatrix(target.get());
    if (!matrix) {
        setErrorWithText(errFunctionCall, vstring(), vstring());
        return {};
    }
    fillMatrix(handler, node, family, *matrix);
    return {};
}

// --- Functions by argument count ---

// A copy of the first argument for an element-wise function; empty with the
// error set.
Value elementCopy(const Value &first)
{
    // The functions overwrite their operand element by element, so they need an object apart from
    // the argument, which may be one the user keeps. Testing the error state first lets callers
    // evaluate an argument and call this directly.
    if (errorPending() || first.isNull())
        return {};
    return Value(workingCopy(*first.get()));
}

// A scalar argument is computed as a plain number and answered as a new scalar. Anything else is
// copied, the function is applied to the copy in place, and the copy becomes the result.
ObjectRef evaluateOneArgument(ExecutionHandler &handler, Node &node)
{
    if (!checkArgumentCount(node, 1))
        return {};
    Value argument = getCallArgument(handler, node, 0, true);
    if (errorPending() || argument.isNull())
        return {};
    if (argument.type() == typeScalar) {
        double x = naValue;
        (void)numericValueOf(argument.get(), x);
        // @ACOS and @ASIN of a number follow the rule of a formula: NA stays
        // NA, outside -1 .. 1 error 68 naming ARCCOS or ARCSIN.
        if (node.kind == functionAcos || node.kind == functionAsin) {
            const double value = formulaArcFunction(x, node.kind == functionAcos);
            return errorPending() ? ObjectRef{} : ownedScalar(value);
        }
        return ownedScalar(evaluateFunction1(x, node.kind));
    }
    Value copy = elementCopy(argument);
    if (errorPending())
        return {};
    asBaseMatrix(copy.get())->applyFunction1(node.kind, true);
    // take() hands the copy over to the caller, so the local Value no longer answers for it.
    return copy.take();
}

// The first argument decides the form of the result: a scalar gives a scalar, anything else gives
// a copy of itself with the function applied. Both arguments are evaluated before the error state
// is tested.
ObjectRef evaluateTwoArguments(ExecutionHandler &handler, Node &node)
{
    if (!checkArgumentCount(node, 2))
        return {};
    Value first = getCallArgument(handler, node, 0, true);
    Value second = getCallArgument(handler, node, 1, true);
    if (errorPending() || first.isNull() || second.isNull())
        return {};
    double x = naValue;
    double p = naValue;
    if (first.type() == typeScalar) {
        (void)numericValueOf(first.get(), x);
        // After a scalar the second argument must have a numeric value; it is never spread element
        // by element.
        if (!numericValueOf(second.get(), p)) {
            setErrorWithText(errNonNumericArgument, vstring(), vstring());
            return {};
        }
        // @MOD of numbers follows the rule of a formula: by 0 error 68 "FMOD".
        if (node.kind == functionModulus) {
            const double value = formulaModulus(x, p);
            return errorPending() ? ObjectRef{} : ownedScalar(value);
        }
        return ownedScalar(evaluateFunction2(x, p, node.kind));
    }
    Value copy = elementCopy(first);
    if (errorPending())
        return {};
    BaseMatrix &result = *asBaseMatrix(copy.get());
    // A scalar second argument is shared by the elements of the copy. Otherwise it must have the
    // very type of the first argument, and the two are paired element by element.
    if (second.type() == typeScalar) {
        (void)numericValueOf(second.get(), p);
        result.applyFunction2(p, node.kind, true);
    } else if (second.type() == first.type()) {
        result.applyFunction2Elementwise(*asBaseMatrix(second.get()), node.kind, true);
    } else {
        raiseOperandTypeError('(', second.type(), first.type());
        return {};
    }
    return copy.take();
}

// The parameters of a three- or four-argument function with a matrix first
// argument: element-wise while they have its type; from the first scalar on,
// numbers shared by every element.
struct Parameters {
    // Holds scalars as well as matrices, in argument order. Because the matrices come first,
    // positions 0 to matrixCount - 1 are matrices. The entries also keep the evaluated objects in
    // place until the function has been applied.
    std::vector<Value> values;   // the evaluated parameters
    // After a successful split this and the size of numbers add up to the number of parameters.
    int matrixCount = 0;         // how many lead as matrices
    std::vector<double> numbers; // the numbers after them
};

// Evaluates arguments 1 to count and sorts them into out. For a matrix m followed by n and 2, with
// n of the type of m, it leaves matrixCount 1 and numbers {2}. On false an error is set and out
// may be partly filled.
bool splitParameters(ExecutionHandler &handler, Node &node, int count, int firstType,
                     Parameters &out)
{
    bool numbersStarted = false;
    for (int i = 1; i <= count; ++i) {
        Value value = getCallArgument(handler, node, i, true);
        if (errorPending())
            return false;
        double number = naValue;
        // The switch to numbers is not undone: a later argument must have a numeric value, so a
        // matrix without one that follows a scalar is a type error.
        if (!numbersStarted && value.type() == typeScalar)
            numbersStarted = true;
        if (numbersStarted) {
            if (!numericValueOf(value.get(), number)) {
                raiseOperandTypeError('(', value.type(), firstType);
                return false;
            }
            out.numbers.push_back(number);
        } else if (value.type() == firstType) {
            ++out.matrixCount;
        } else {
            raiseOperandTypeError('(', value.type(), firstType);
            return false;
        }
        // The move comes last because the type and number are read from value before it.
        out.values.push_back(std::move(value));
    }
    return true;
}

// Serves counts of 3 and 4 only. A scalar first argument needs numbers throughout; a matrix first
// argument is copied, and the copy is combined with the parameters that splitParameters sorted.
ObjectRef evaluateManyArguments(ExecutionHandler &handler, Node &node, int count)
{
    if (!checkArgumentCount(node, count))
        return {};
    Value first = getCallArgument(handler, node, 0, true);
    if (errorPending() || first.isNull())
        return {};
    if (first.type() == typeScalar) {
        // For a count of 3 the fourth slot stays NA and is not read.
        double a[4] = {naValue, naValue, naValue, naValue};
        (void)numericValueOf(first.get(), a[0]);
        for (int i = 1; i < count; ++i)
            a[i] = numericArgument(handler, node, i, 0, true);
        // One test after the loop covers the numeric arguments, since a failure in one of them
        // stays in the error state.
        if (errorPending())
            return {};
        return ownedScalar(count == 3 ? evaluateFunction3(a[0], a[1], a[2], node.kind)
                                      : evaluateFunction4(a[0], a[1], a[2], a[3], node.kind));
    }
    Value copy = elementCopy(first);
    Parameters parameters;
    // The first argument is the operand, so count - 1 parameters remain. The copy is checked
    // first, so a failed copy stops the work before further arguments are evaluated.
    if (errorPending() || !splitParameters(handler, node, count - 1, first.type(), parameters))
        return {};
    BaseMatrix &result = *asBaseMatrix(copy.get());
    // Valid only for i below matrixCount; a later entry is a number and has no matrix to refer to.
    const auto matrix = [&parameters](int i) -> const BaseMatrix & {
        return *asBaseMatrix(parameters.values[static_cast<std::size_t>(i)].get());
    };
    const std::vector<double> &n = parameters.numbers;
    const int code = node.kind;
    if (count == 3) {
        // Two parameters follow the operand, so matrixCount also fixes the size of n: 0 leaves two
        // numbers, 1 leaves one and 2 leaves none. Each case reads just the entries that exist.
        switch (parameters.matrixCount) {
        case 0:
            result.applyFunction3(n[0], n[1], code, true);
            break;
        case 1:
            result.applyFunction3WithMatrix(matrix(0), n[0], code, true);
            break;
        default:
            result.applyFunction3Elementwise(matrix(0), matrix(1), code, true);
            break;
        }
    } else {
        // The same split with three parameters: a matrixCount of 2 leaves a single number, n[0],
        // and 3 leaves none.
        switch (parameters.matrixCount) {
        case 0:
            result.applyFunction4(n[0], n[1], n[2], code, true);
            break;
        case 1:
            result.applyFunction4WithMatrix(matrix(0), n[0], n[1], code, true);
            break;
        case 2:
            result.applyFunction4WithMatrices(matrix(0), matrix(1), n[0], code, true);
            break;
        default:
            result.applyFunction4Elementwise(matrix(0), matrix(1), matrix(2), code, true);
            break;
        }
    }
    // Applying the function can fail as well; the partly changed copy is then dropped instead of
    // being answered.
    return errorPending() ? ObjectRef{} : copy.take();
}

// --- Descriptive statistics ---

// The object of a statistic and, for an argument written x(j), the 1-based
// column j (wholeObject for the whole object).
constexpr int wholeObject = -1;

// Reads the argument's node before evaluating it, because evaluating x(j) as an ordinary argument
// would lose the object and the column.
Value statisticObject(ExecutionHandler &handler, Node &node, int &column)
{
    column = wholeObject;
    Node *argument = node.child(0);
    if (!argument)
        return {};
    // Two children are the object and one index. A reference with two indices has three children
    // and is evaluated below like other arguments.
    if (argument->kind == nodeElementReference && argument->childCount() == 2) {
        const double j = numericArgument(handler, *argument, 1, 0, true);
        if (errorPending())
            return {};
        // The bound keeps the cast within the range of int. NA and larger values become 0, which
        // statisticColumn refuses as an index; a fraction is cut off, so 2.7 selects column 2.
        column = isNA(j) || std::fabs(j) > 2e9 ? 0 : static_cast<int>(j);
        return getCallArgument(handler, *argument, 0, true);
    }
    return getCallArgument(handler, node, 0, true);
}

// Column j (1-based) of the object as a vector of its own, owned; a series
// member of a group is answered itself.
Value statisticColumn(object &obj, int column)
{
    if (auto *group = dynamic_cast<var_list *>(&obj)) {
        // Columns count from 1 for the user and from 0 in the group, so column 1 is member 0.
        nobject *member = column >= 1 ? group->getMember(column - 1) : nullptr;
        if (!member) {
            setErrorWithText(errInvalidIndex, vstring(), vstring(std::to_string(column)));
            return {};
        }
        // The member still belongs to its group, so the reference is borrowed and must not release
        // it.
        return Value(borrowed(member));
    }
    auto *matrix = dynamic_cast<nvMatrix *>(&obj);
    Vector *extracted = matrix && column >= 1 ? matrix->extractColumn(column - 1) : nullptr;
    if (!extracted) {
        // extractColumn may have set an error of its own, which is kept; the index error only
        // fills the gap.
        if (!errorPending())
            setErrorWithText(errInvalidIndex, vstring(), vstring(std::to_string(column)));
        return {};
    }
    // The extracted vector is a new object, and the 1 marks the reference as owned so that it is
    // released after use.
    return Value(ObjectRef{extracted, 1});
}

// Reads the probability and the optional type, which defaults to 1. Types 1 to 5 become methods 0
// to 4. On a bad argument it sets an error and answers NA, so the caller must test the error state
// and not the number.
double quantileOf(ExecutionHandler &handler, Node &node, const nvMatrix &values)
{
    const double p = numericArgument(handler, node, 1, 0, true);
    const double type = numericArgument(handler, node, 2, 1, false);
    if (errorPending())
        return naValue;
    const double method = type - 1;
    // The order of the three checks decides the message: type 0.5 gives -0.5 and is not positive,
    // 1.5 gives 0.5 and is not an integer, and 6 gives 5 and is beyond the last method.
    if (isNA(method) || method < 0) {
        setErrorWithText(errPositiveArgument, vstring(), vstring());
        return naValue;
    }
    if (method != std::floor(method)) {
        setErrorWithText(errIntegerArgument, vstring(), vstring());
        return naValue;
    }
    if (method > 4) {
        setErrorWithText(errInvalidArgument, vstring(), vstring("value for quantile type"));
        return naValue;
    }
    return values.quantile(p, 0, static_cast<int>(method));
}

// Finds the object, narrows it to one column if the argument asks for that, and reads the
// statistic through the nvMatrix interface, which lets matrices, groups and series members share
// one switch.
ObjectRef evaluateStatistic(ExecutionHandler &handler, Node &node)
{
    const bool quantile = node.kind == functionQuantile;
    // Only the quantile takes more than the object: a required probability and an optional type.
    if (tooManyArguments(node, quantile ? 3 : 1))
        return {};
    if (node.childCount() < (quantile ? 2 : 1)) {
        setErrorWithText(errMoreArgumentsRequired, vstring(), vstring());
        return {};
    }
    int column = 0;
    Value whole = statisticObject(handler, node, column);
    if (errorPending() || whole.isNull())
        return {};
    // Both the type code and the interface are tested before a column is taken, so x(j) on an
    // unsuitable object is reported as a type error naming it, not as a bad index.
    if (whole.type() < typeGroup || !dynamic_cast<nvMatrix *>(whole.get())) {
        raiseOperandTypeError('(', whole.type(), typeMatrix, objectNameOf(whole.get()));
        return {};
    }
    // The whole object is only borrowed here: whole keeps its hold on it, and being declared
    // earlier it also outlives selected.
    Value selected = column == wholeObject ? Value(borrowed(whole.get()))
                                           : statisticColumn(*whole.get(), column);
    if (errorPending() || selected.isNull())
        return {};
    // The interface is looked up again because the selected column can be another object than the
    // one tested above, such as a series from a group.
    const auto *selectedValues = dynamic_cast<const nvMatrix *>(selected.get());
    if (!selectedValues) {
        raiseOperandTypeError('(', selected.type(), typeMatrix, objectNameOf(selected.get()));
        return {};
    }
    const nvMatrix &values = *selectedValues;
    double result = naValue;
    switch (node.kind) {
    case functionMax:
        result = values.maximum();
        break;
    case functionMean:
        result = values.mean();
        break;
    case functionMedian:
        result = values.median();
        break;
    case functionMin:
        result = values.minimum();
        break;
    case functionColumns:
        result = values.columnCount();
        break;
    case functionObs:
        result = values.observations();
        break;
    case functionRows:
        result = values.rowCount();
        break;
    case functionQuantile:
        // The probability and type are evaluated only now, so errors in the object or its column
        // are reported first.
        result = quantileOf(handler, node, values);
        break;
    case functionStdev:
        result = values.standardDeviation();
        break;
    case functionSum:
        result = values.sum();
        break;
    case functionSumOfSquares:
        result = values.sumOfSquares();
        break;
    case functionVar:
        result = values.variance();
        break;
    default:
        // A code the statistic family does not have: the table and this
        // switch disagree.
        setErrorWithText(errInvalidParseNode, vstring(),
                         vstring("node type(" + std::to_string(node.kind) + ")"));
        return {};
    }
    // Catches an error from quantileOf or from a statistic itself, whose number must not become a
    // result.
    return errorPending() ? ObjectRef{} : ownedScalar(result);
}

// --- Strings and dates ---

const vstring *stringArgument(const Value &value)
{
    const vstring *text = stringValueOf(value.get());
    // The general error is set only when stringValueOf left none, so a more exact one is kept.
    if (!text && !errorPending())
        setErrorWithText(errInvalidArgument, vstring(), vstring());
    return text;
}

// Reads an optional count or position. NA counts as not given, and values beyond 2e9 either way
// are clamped, since casting a double outside the range of int is undefined. So 3e9 becomes
// 2000000000 and 2.9 becomes 2.
int countArgument(ExecutionHandler &handler, Node &node, int i, int defaultValue)
{
    const double n = numericArgument(handler, node, i, defaultValue, false);
    if (isNA(n))
        return defaultValue;
    return n > 2e9 ? 2000000000 : n < -2e9 ? -2000000000 : static_cast<int>(n);
}

// Works in two stages. The first switch handles the functions that take a number or need the
// workfile; the remaining ones share the string check after it and are handled by the second
// switch.
ObjectRef evaluateText(ExecutionHandler &handler, Node &node)
{
    const int most = node.kind == functionMid                                  ? 3
                     : node.kind == functionLeft || node.kind == functionRight ? 2
                                                                               : 1;
    if (tooManyArguments(node, most))
        return {};
    Value argument = getCallArgument(handler, node, 0, true);
    if (errorPending() || argument.isNull())
        return {};
    // This may be null. The functions that use it test it themselves, so the others also work with
    // no workfile open.
    workfile *wf = currentWorkfile();
    switch (node.kind) {
    case functionObsToDate: { // @OTOD
        double obs = naValue;
        if (!wf) {
            setErrorWithText(errNoWorkfile, vstring(), vstring());
            return {};
        }
        if (!numericValueOf(argument.get(), obs)) {
            setErrorWithText(errNonNumericArgument, vstring(), vstring());
            return {};
        }
        // Observations count from 1 and the index of the dates from 0, so observation 5 asks for
        // index 4. The bound is tested before the cast to keep it within int.
        const int index = isNA(obs) || std::fabs(obs) > 2e9 ? 0 : static_cast<int>(obs) - 1;
        return ownedString(wf->dates()->obsToText(index, 0, 0, dateDisplayOptions().dayFirst));
    }
    case functionDateToObs: { // @DTOO
        const vstring *text = stringArgument(argument);
        if (!text)
            return {};
        if (!wf) {
            setErrorWithText(errNoWorkfile, vstring(), vstring());
            return {};
        }
        // The reverse of @OTOD: the index found counts from 0, so 1 is added and index 0 is
        // answered as observation 1.
        const int obs = wf->dates()->textToObs(text->trimmed());
        return errorPending() ? ObjectRef{} : ownedScalar(obs + 1);
    }
    case functionStr: { // @STR
        double x = naValue;
        if (!numericValueOf(argument.get(), x)) {
            setErrorWithText(errNonNumericArgument, vstring(), vstring());
            return {};
        }
        // NA is tested before formatting, as it would otherwise be printed as the number that
        // stands for it.
        if (isNA(x))
            return ownedString(vstring("NA"));
        char buffer[64];
        // Ten significant digits without trailing zeros: a third gives 0.3333333333, and
        // 12345678901 gives 1.23456789e+10.
        std::snprintf(buffer, sizeof buffer, "%.10g", x);
        return ownedString(vstring(buffer));
    }
    case functionIsObject: { // @ISOBJECT
        const vstring *text = stringArgument(argument);
        if (!text)
            return {};
        if (!wf) {
            setErrorWithText(errNoWorkfile, vstring(), vstring());
            return {};
        }
        // Works on a copy because the upper-casing changes the string in place, and the argument
        // may be an object the user keeps.
        vstring name = *text;
        name.upperCaseOutsideQuotes();
        // A name that is not found is a normal answer of 0; only a missing workfile or a
        // non-string argument is an error.
        return ownedScalar(wf->findObject(name.trimmed(), 0, false) ? 1 : 0);
    }
    default:
        break;
    }
    const vstring *text = stringArgument(argument);
    if (!text)
        return {};
    switch (node.kind) {
    case functionLength: // @LENGTH
        return ownedScalar(text->length());
    case functionVal: { // @VAL
        double x = naValue;
        // Text that is no number gives NA and not an error; x is set back in case the failed call
        // changed it.
        if (!numericValueOf(argument.get(), x))
            x = naValue;
        return ownedScalar(x);
    }
    case functionLeft: // @LEFT
        // Without a count the length of the text is the default, which asks for all of it; @RIGHT
        // does the same.
        return ownedString(text->left(countArgument(handler, node, 1, text->length())));
    case functionRight: // @RIGHT
        return ownedString(text->right(countArgument(handler, node, 1, text->length())));
    case functionMid: { // @MID
        const int start = countArgument(handler, node, 1, 1);
        // The default count is the length of the whole text, not of the part after start: for
        // "abcdef" from 3 it asks for 6 characters.
        const int count = countArgument(handler, node, 2, text->length());
        return ownedString(text->mid(start, count));
    }
    default:
        setErrorWithText(errFunctionCall, vstring(), vstring());
        return {};
    }
}

} // namespace

// Picks the evaluator by family alone; that evaluator then reads the function code in node.kind.
// An empty result can be the normal end of a fill as well as a failure, so callers need the error
// state to tell them apart.
ObjectRef evaluateBuiltInFunction(ExecutionHandler &handler, Node &node, FunctionFamily family)
{
    switch (family) {
    case FunctionFamily::fillNoParameter:
    case FunctionFamily::fillOneParameter:
    case FunctionFamily::fillTwoParameters:
        return evaluateFill(handler, node, family);
    case FunctionFamily::noArgument:
        // There are no arguments to evaluate, but the list must still be checked, since
        // evaluateFunction0 sees only the code.
        if (tooManyArguments(node, 0))
            return {};
        return ownedScalar(evaluateFunction0(node.kind));
    case FunctionFamily::oneArgument:
        return evaluateOneArgument(handler, node);
    case FunctionFamily::twoArguments:
        return evaluateTwoArguments(handler, node);
    case FunctionFamily::threeArguments:
        return evaluateManyArguments(handler, node, 3);
    case FunctionFamily::fourArguments:
        return evaluateManyArguments(handler, node, 4);
    case FunctionFamily::statistic:
        return evaluateStatistic(handler, node);
    case FunctionFamily::text:
        return evaluateText(handler, node);
    // The remaining families are listed by name instead of under a default label, so a compiler
    // that warns about unhandled enumerators points here when a family is added.
    case FunctionFamily::clock:
    case FunctionFamily::comparison:
    case FunctionFamily::arithmetic:
    case FunctionFamily::matrixCreation:
    case FunctionFamily::matrixExtraction:
    case FunctionFamily::matrixTransform:
    case FunctionFamily::matrixSummary:
    case FunctionFamily::placement:
    case FunctionFamily::innerProduct:
    case FunctionFamily::solveSystem:
    case FunctionFamily::singularValues:
    case FunctionFamily::covariance:
    case FunctionFamily::conversion:
    case FunctionFamily::tableStatement:
    case FunctionFamily::resample:
    case FunctionFamily::permute:
        break;
    }
    // The assertion stops a debug build at once. With NDEBUG it disappears, and the error set
    // below ends the statement instead.
    assert(false && "a family of another evaluator reached the built-in functions");
    setErrorWithText(errInvalidParseNode, vstring(),
                     vstring("node type(" + std::to_string(node.kind) + ")"));
    return {};
}

} // namespace zolvin
