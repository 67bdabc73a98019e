// evaluate_operators.cpp: arithmetic, comparisons and logic, element and member references and
// string literals of the statement language.
#include "command/program/execution_handler.h"
#include "command/statement/evaluate_internal.h"
#include "command/statement/evaluate_node.h"
#include "command/statement/node.h"
#include "command/statement/table_statements.h"
#include "command/program/symbol_table.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/function_codes.h"
#include "core/text/na.h"
#include "expr/formula_operations.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/misc/na_comparisons.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <string>

namespace zolvin {

namespace {

// Node kinds of the comparisons and logic.
enum ComparisonKind : int {
    // These codes lie above the plain characters such as '+', so one int carries either kind of
    // operator. The run from compareGe to logicAnd must stay unbroken, because operandErrorCode
    // tests it as a range; logicNot stays outside it.
    compareGe = 269,
    compareLe = 270,
    compareEq = 271,
    compareNe = 272,
    compareGt = 273,
    compareLt = 274,
    logicOr = 275,
    logicAnd = 276,
    logicNot = 277,
};

// The type name as the operand-type error shows it: "Matrix" capitalised or
// "matrix" in lower case.
vstring operandTypeText(int type, bool capital)
{
    std::string text = typeName(type).toStdString();
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] =
            static_cast<char>(i == 0 && capital ? std::toupper(text[i]) : std::tolower(text[i]));
    return vstring(std::string_view(text));
}

vstring withName(const vstring &text, const vstring &name)
{
    return name.isEmpty() ? text : text + " " + name;
}

int operandErrorCode(int op)
{
    switch (op) {
    case '(':
        return errOperandType;
    case ')':
        return errExpectingType;
    case '*':
    case functionKronecker:
        return errMultipliedBy;
    case '+':
        return errAddedTo;
    case '-':
        return errSubtractedFrom;
    case '/':
        return errDividedBy;
    case '=':
        return errAssignedTo;
    case '^':
        return errRaisedTo;
    case functionConvert:
        return errConvertedTo;
    default:
        return op >= compareGe && op <= logicAnd ? errComparedWith : errNone;
    }
}

} // namespace

// NA may come back with no error, from an NA operand, or with one set, from a division by zero or
// an overflow, so callers have to ask errorPending() to tell them apart. For two numbers the
// Kronecker product is the plain product.
double combineNumbers(int op, double left, double right)
{
    double result = naValue;
    switch (op) {
    case '+':
        return left + right;
    case '-':
        return left - right;
    case '*':
    case functionKronecker:
        result = left * right;
        break;
    case '/':
        if (isNA(left) || isNA(right))
            return naValue;
        if (right == 0) {
            setErrorWithText(errDivisionByZero, vstring(), vstring());
            return naValue;
        }
        result = left / right;
        break;
    default: // '^'
        // formulaPower can set an error of its own; leaving at once keeps the overflow test below
        // from replacing it.
        result = formulaPower(left, right);
        if (errorPending())
            return naValue;
        break;
    }
    // An infinite product or power of finite operands is an overflow, not NA.
    const bool overflowed = std::isinf(result) && !isNA(left) && !isNA(right);
    // An infinite result must get past this line even if isNA takes it for NA: 1e200*1e200 exceeds
    // the double range and has to end in the error below.
    if (isNA(result) && !overflowed)
        return naValue;
    if (overflowed) {
        setErrorWithText(errOverflow, vstring(), vstring());
        return naValue;
    }
    return result;
}

namespace {

// A matrix result of the matrix family, owned; empty on failure.
ObjectRef ownedMatrix(nvMatrix *made)
{
    // A matrix that comes back with an error pending is deleted here, since this function has
    // taken it over; deleting null does nothing.
    if (!made || errorPending()) {
        delete made;
        return {};
    }
    return ObjectRef{made, 1};
}

// Takes what evaluateArithmetic could not settle as two numbers, in a fixed order: matrix with
// number, number with matrix, two matrices, two strings joined by '+'. A pair or operator that
// fits none of these sets the operand-type error.
ObjectRef combineWithMatrix(int op, const Value &left, const Value &right)
{
    const int leftType = left.type();
    const int rightType = right.type();
    double number = naValue;
    BaseMatrix *leftMatrix = asBaseMatrix(left.get());
    BaseMatrix *rightMatrix = asBaseMatrix(right.get());
    // The Kronecker code becomes '*', because with a number as one operand that product is plain
    // scaling; op itself is kept for the errors and the matrix pair.
    const char plainOp = op == functionKronecker ? '*' : static_cast<char>(op);
    if (leftMatrix && numericValueOf(right.get(), number)) {
        if (op == '^') {
            raiseOperandTypeError(op, leftType, rightType);
            return {};
        }
        return ownedMatrix(BaseMatrix::applyScalarOperator(*leftMatrix, number, nullptr, plainOp));
    }
    if (rightMatrix && numericValueOf(left.get(), number)) {
        // With the number first only the product is taken, since it can be computed with the
        // matrix on the left. So 2 * m works, while 1 - m and 1 + m set an error.
        if (plainOp != '*') {
            raiseOperandTypeError(op, leftType, rightType);
            return {};
        }
        return ownedMatrix(BaseMatrix::applyScalarOperator(*rightMatrix, number, nullptr, '*'));
    }
    if (leftMatrix && rightMatrix) {
        // Has to be asked before plainOp is used, which is '*' here and would give the ordinary
        // matrix product.
        if (op == functionKronecker)
            return ownedMatrix(leftMatrix->kroneckerProduct(*rightMatrix, nullptr));
        if (op == '/' || op == '^') {
            raiseOperandTypeError(op, leftType, rightType);
            return {};
        }
        return ownedMatrix(
            BaseMatrix::applyBinaryOperator(leftMatrix, rightMatrix, nullptr, plainOp));
    }
    const vstring *leftText = stringValueOf(left.get());
    const vstring *rightText = stringValueOf(right.get());
    // Two strings are joined even when both read as numbers, so "1" + "2" is "12":
    // evaluateArithmetic adds only when one side is a scalar.
    if (leftText && rightText && op == '+')
        return ownedString(*leftText + *rightText);
    raiseOperandTypeError(op, leftType, rightType);
    return {};
}

// Whether a stands in the relation to b, NA-aware: NA equals only NA, an
// ordered comparison with NA is false.
bool relationHolds(int op, double a, double b)
{
    switch (op) {
    case compareGe:
        return greaterOrEqualWithNA(a, b) != 0;
    case compareLe:
        return lessOrEqualWithNA(a, b) != 0;
    case compareGt:
        return greaterWithNA(a, b) != 0;
    case compareLt:
        return lessWithNA(a, b) != 0;
    default: // compareEq, and compareNe as the negation of equality of all
        return equalWithNA(a, b) != 0;
    }
}

// 1 when every element stands in the relation to the number or to the
// other matrix's element at the same (row, column); "<>" is the negation of
// equality of all.
double compareMatrix(int op, const BaseMatrix &left, const Value &right)
{
    double number = naValue;
    const bool withNumber = numericValueOf(right.get(), number);
    const BaseMatrix *other = withNumber ? nullptr : asBaseMatrix(right.get());
    if (!withNumber && !other) {
        raiseOperandTypeError(op, left.typeCode(), right.type());
        return naValue;
    }
    const int rows = left.rowCount();
    const int columns = left.columnCount();
    if (other && (other->rowCount() != rows || other->columnCount() != columns)) {
        setErrorWithText(errSizesDiffer, vstring(), vstring());
        return naValue;
    }
    // Starts true, so a matrix with no elements gives 1, or 0 for "<>"; both loops stop at the
    // first element that fails.
    bool all = true;
    for (int col = 0; col < columns && all; ++col) {
        for (int row = 0; row < rows && all; ++row) {
            const double *a = left.elementAddress(col, row);
            const double *b = other ? other->elementAddress(col, row) : &number;
            all = a && b && relationHolds(op, *a, *b);
        }
    }
    // For "<>" the loop asked for equality throughout. With elements 3, 3, 5, 3 against 3 the 5
    // breaks it, so the answer is 1 although three elements are equal.
    return op == compareNe ? !all : all;
}

// Goes through the NA-aware helpers in place of the built-in operators, so na = na is 1, na > 1 is
// 0 and 0 or na is 0.
double compareNumbers(int op, double left, double right)
{
    switch (op) {
    case compareGe:
        return greaterOrEqualWithNA(left, right);
    case compareLe:
        return lessOrEqualWithNA(left, right);
    case compareEq:
        return equalWithNA(left, right);
    case compareNe:
        return notEqualWithNA(left, right);
    case compareGt:
        return greaterWithNA(left, right);
    case compareLt:
        return lessWithNA(left, right);
    case logicOr:
        return orWithNA(left, right);
    default: // logicAnd
        return andWithNA(left, right);
    }
}

// Compares without regard to case by raising copies of both texts to capitals, so "abc" equals
// "ABC". Under and and or a text counts as true when it is not empty: "abc" or "" is 1.
double compareTexts(int op, const vstring &leftText, const vstring &rightText)
{
    std::string left = leftText.toStdString();
    std::string right = rightText.toStdString();
    for (char &c : left)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char &c : right)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const int sign = left.compare(right);
    switch (op) {
    case compareGe:
        return sign >= 0;
    case compareLe:
        return sign <= 0;
    case compareEq:
        return sign == 0;
    case compareNe:
        return sign != 0;
    case compareGt:
        return sign > 0;
    case compareLt:
        return sign < 0;
    case logicOr:
        return !left.empty() || !right.empty();
    default: // logicAnd
        return !left.empty() && !right.empty();
    }
}

// Chooses the comparison by the left value, in the order matrix, number, text. The operators not
// and @isna have no right operand, so each branch deals with them before it takes a value from
// right.
double compareValues(int op, const Value &left, const Value &right)
{
    const bool unary = op == logicNot || op == functionIsNA;
    if (const BaseMatrix *matrix = asBaseMatrix(left.get())) {
        if (unary || op == logicOr || op == logicAnd) {
            setErrorWithText(errLogicalFunction, vstring(), vstring());
            return naValue;
        }
        return compareMatrix(op, *matrix, right);
    }
    double leftNumber = naValue;
    double rightNumber = naValue;
    const vstring *leftText = stringValueOf(left.get());
    const bool leftScalar = left.type() == typeScalar;
    const bool leftNumeric = numericValueOf(left.get(), leftNumber);
    // A text on the left is read as a number only when the right is a scalar, so "2" = 2 compares
    // numbers, while "2" = "2.0" compares texts and gives 0. A scalar on the left leads here
    // whatever the right is.
    if (leftScalar || (leftNumeric && right.type() == typeScalar)) {
        if (op == logicNot)
            return isNA(leftNumber) || leftNumber == 0;
        if (op == functionIsNA)
            return isNA(leftNumber);
        if (!numericValueOf(right.get(), rightNumber)) {
            raiseOperandTypeError(op, left.type(), right.type());
            return naValue;
        }
        return compareNumbers(op, leftNumber, rightNumber);
    }
    if (leftText) {
        if (op == logicNot)
            return leftText->isEmpty();
        if (op == functionIsNA)
            return 0;
        const vstring *rightText = stringValueOf(right.get());
        if (!rightText) {
            raiseOperandTypeError(op, left.type(), right.type());
            return naValue;
        }
        return compareTexts(op, *leftText, *rightText);
    }
    // A left value that fits none of the branches gives 0 without an error.
    return 0;
}

} // namespace

// The index counts from 0, already lowered by the caller from the typed one: g(2) arrives as 1 and
// is the second member. The series comes back borrowed, so the caller must not release it.
ObjectRef groupMember(series_list &group, double index)
{
    // 2e9 lies below the largest int, so the cast is defined; NA and anything beyond that bound
    // become -1 and take the error path.
    const int i = isNA(index) || std::fabs(index) > 2e9 ? -1 : static_cast<int>(index);
    nobject *member = i >= 0 ? group.getMember(i) : nullptr;
    if (!member) {
        // Adding 1 restores the number as typed, so g(3) in a group of two reports 3, not 2.
        setErrorWithText(errInvalidIndex, vstring(),
                         vstring(indexText(isNA(index) ? index : index + 1)));
        return {};
    }
    // A member with no lag is the stored series itself; a lagged one is looked up or made in the
    // workfile under the member's text.
    if (group.memberLag(i) == 0)
        return borrowed(member);
    workfile *wf = currentWorkfile();
    series *made = wf ? wf->findOrMakeAutoSeries(group.getMemberText(i), true) : nullptr;
    return made ? borrowed(made) : ObjectRef{};
}

namespace {

// The data member an indexed node reads, as typed: "E1.@COEFS", or "@COEFS"
// of the default equation; empty when the node is no data member.
vstring memberReferenceText(const Node *node)
{
    if (!node || !node->symbol ||
        (node->kind != nodeScalarMember && node->kind != nodeMatrixMember &&
         node->kind != nodePairMember))
        return vstring();
    const Node *owner = node->childCount() > 0 ? node->children[0].get() : nullptr;
    if (owner && owner->symbol)
        return owner->symbol->name + "." + node->symbol->name;
    return node->symbol->name;
}

// Whether the index pair is a valid element of the matrix view of the
// object; the object's own check sets its error otherwise. A data member's
// result is an unnamed object, so a bad index into it names the member as
// typed (shown), with the index or index pair from 1.
bool checkElementIndex(const nobject &obj, double row, double column, const vstring &shown,
                       bool pair)
{
    const bool representable =
        !isNA(row) && !isNA(column) && std::fabs(row) < 2e9 && std::fabs(column) < 2e9;
    if (!representable) {
        setErrorWithText(errInvalidIndex, vstring(), vstring());
        return false;
    }
    const int c = static_cast<int>(column);
    const int r = static_cast<int>(row);
    // A named object, an index on something other than a member, or a good index goes to the
    // object's own check. The call with false is a quiet probe, so that a bad index into an
    // unnamed result gets the error built below instead.
    if (shown.isEmpty() || obj.name()[0] != '\0' || obj.checkIndex(c, r, false))
        return obj.checkIndex(c, r, true);
    // Back to numbering from 1: row 4, column 1 reads "5,2". The column is added only when it was
    // typed, since otherwise it is just the default of 1.
    std::string index = indexText(row + 1);
    if (pair)
        index += "," + indexText(column + 1);
    setErrorWithText(errBadIndex, shown, vstring(std::string_view(index)));
    return false;
}

} // namespace

void raiseOperandTypeErrorText(int op, const vstring &subject, const vstring &detail)
{
    const int code = operandErrorCode(op);
    if (code == errNone)
        return;
    setErrorWithText(code, subject, detail);
}

// Orders the operands as the message reads. For '-' the right one comes first, as 1 - m is a
// matrix subtracted from a scalar; for the rest the left one does. The first is capitalised, the
// second is in lower case.
void raiseOperandTypeError(int op, int leftType, int rightType, const vstring &leftName,
                           const vstring &rightName)
{
    if (op == '-') {
        raiseOperandTypeErrorText(op, withName(operandTypeText(rightType, true), rightName),
                                  withName(operandTypeText(leftType, false), leftName));
        return;
    }
    raiseOperandTypeErrorText(op, withName(operandTypeText(leftType, true), leftName),
                              withName(operandTypeText(rightType, false), rightName));
}

ObjectRef evaluateArithmetic(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 2))
        return {};
    Value right = getCallArgument(handler, node, 1, true);
    Value left = getCallArgument(handler, node, 0, true);
    if (errorPending() || left.isNull() || right.isNull())
        return {};
    double leftNumber = naValue;
    double rightNumber = naValue;
    // One side has to be a true scalar before a string is read as a number: "2" * 3 is 6, while
    // "2" * "3" goes on to combineWithMatrix and is an error.
    const bool scalarSide = left.type() == typeScalar || right.type() == typeScalar;
    if (scalarSide && numericValueOf(left.get(), leftNumber) &&
        numericValueOf(right.get(), rightNumber)) {
        const double result = combineNumbers(node.kind, leftNumber, rightNumber);
        return errorPending() ? ObjectRef{} : ownedScalar(result);
    }
    return combineWithMatrix(node.kind, left, right);
}

// Both operands are evaluated before the operator is looked at, so and and or do not stop early: 0
// and 1/0 sets the division error.
ObjectRef evaluateComparison(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 2))
        return {};
    Value left = getCallArgument(handler, node, 0, true);
    // The right operand is optional because not and @isna have one operand; that is why just the
    // left is tested for null below.
    Value right = getCallArgument(handler, node, 1, false);
    if (errorPending() || left.isNull())
        return {};
    const double result = compareValues(node.kind, left, right);
    return errorPending() ? ObjectRef{} : ownedScalar(result);
}

// Child 0 is the target, child 1 the row and child 2 the column, which defaults to 1. The indices
// are lowered to start from 0, so m(2,3) reads row 1, column 2. The target's type decides whether
// a series, a cell's text or a number comes back.
ObjectRef evaluateElementReference(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 3))
        return {};
    Value target = getCallArgument(handler, node, 0, true);
    const double row = numericArgument(handler, node, 1, 1, true) - 1;
    const double column = numericArgument(handler, node, 2, 1, false) - 1;
    if (errorPending() || target.isNull())
        return {};
    const int type = target.type();
    if (type == typeGroup && node.childCount() == 2) {
        auto *group = dynamic_cast<series_list *>(target.get());
        if (group)
            return groupMember(*group, row);
    }
    auto *table = type == typeTable ? dynamic_cast<nobject *>(target.get()) : nullptr;
    if (table) {
        const bool representable =
            !isNA(row) && !isNA(column) && std::fabs(row) < 2e9 && std::fabs(column) < 2e9;
        // An index no int can hold is passed as -1 in place of an undefined cast, and
        // checkCellIndex decides on it.
        const int r = representable ? static_cast<int>(row) : -1;
        const int c = representable ? static_cast<int>(column) : -1;
        vstring text;
        if (!tableStatementHook().checkCellIndex(*table, r, c) ||
            !tableStatementHook().cellText(*table, r, c, text))
            return {};
        return ownedString(text);
    }
    if (type == typeString) {
        const Node *indexed = node.child(0);
        setErrorWithText(errStringElement, vstring(),
                         indexed && indexed->symbol ? indexed->symbol->name : vstring());
        return {};
    }
    const bool indexable =
        isMatrixLike(type) || type == typeGroup || type == typeCoefList || type == typeMatVecList;
    if (indexable) {
        auto *obj = dynamic_cast<nobject *>(target.get());
        auto *matrix = dynamic_cast<nvMatrix *>(target.get());
        if (!obj || !matrix ||
            !checkElementIndex(*obj, row, column, memberReferenceText(node.child(0)),
                               node.childCount() > 2))
            return {};
        const double *element =
            matrix->elementAddress(static_cast<int>(column), static_cast<int>(row));
        return ownedScalar(element ? *element : naValue);
    }
    double number = naValue;
    if (!numericValueOf(target.get(), number)) {
        setErrorWithText(errNonNumericArgument, vstring(), vstring());
        return {};
    }
    return ownedScalar(number);
}

// Builds the member's name with its indices as text, such as "@COEFS(1,2)", and lets the owning
// object evaluate it. With no children the owner is the workfile's default equation; otherwise it
// is child 0, and the children after it are indices.
ObjectRef evaluateDataMember(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 3))
        return {};
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorWithText(errNoWorkfile, vstring(), vstring());
        return {};
    }
    vstring member = node.symbol ? node.symbol->name : vstring();
    for (int i = 1; i < node.childCount(); ++i) {
        const double index = numericArgument(handler, node, i, 0, true);
        if (errorPending())
            return {};
        member += i == 1 ? "(" : ",";
        // The indices stay as typed, from 1, unlike in evaluateElementReference; NA is written as
        // 0.
        member += vstring(indexText(isNA(index) ? 0.0 : index));
    }
    if (node.childCount() > 1)
        member += ")";
    if (node.childCount() == 0) {
        nobject *equation = wf->defaultEquation();
        if (!equation) {
            setErrorWithText(errNoEquation, vstring(), vstring());
            return {};
        }
        return equation->evaluateDataMember(member);
    }
    Value obj = getCallArgument(handler, node, 0, true);
    if (errorPending() || obj.isNull())
        return {};
    return obj.get()->evaluateDataMember(member);
}

ObjectRef evaluateStringLiteral(const Node &node)
{
    // The literal's symbol is named "SLITERAL*" + text + "*".
    const vstring name = node.symbol ? node.symbol->name : vstring();
    constexpr int prefixLength = 9;
    // Takes off the 9 characters in front and the closing star: "SLITERAL*abc*" has 13, leaving 13
    // - 9 - 1 = 3, and mid counts from 1, so the text starts at 10. An empty literal leaves 0 and
    // a missing symbol -10, and both give an empty string.
    const int length = name.length() - prefixLength - 1;
    return ownedString(length > 0 ? name.mid(prefixLength + 1, length) : vstring());
}

} // namespace zolvin
