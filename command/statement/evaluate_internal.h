// evaluate_internal.h: what the statement evaluators share: owned results, argument access, the
// operand-type error and the evaluator of each family of node kinds.
#pragma once

#include "core/objects/object.h"
#include "core/text/vstring.h"

#include <utility>

namespace zolvin {

class BaseMatrix;
class ExecutionHandler;
class Node;
class Symbol;
class series_list;
enum class FunctionFamily;

// An evaluation result held by an evaluator: an owned object is released
// when the holder goes, unless it was handed on with `take`. Temporaries are
// therefore never shared or recycled, however deep the expression.
class Value {
public:
    Value() = default;
    explicit Value(ObjectRef ref) : ref_(ref) {}
    ~Value() { drop(); }
    Value(Value &&other) noexcept : ref_(std::exchange(other.ref_, ObjectRef{})) {}
    Value &operator=(Value &&other) noexcept
    {
        if (this != &other) {
            drop();
            ref_ = std::exchange(other.ref_, ObjectRef{});
        }
        return *this;
    }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;

    object *get() const { return ref_.obj; }
    bool isNull() const { return ref_.obj == nullptr; }
    bool isOwned() const { return ref_.owned != 0; }
    // The object's type code; -1 without an object.
    int type() const { return ref_.obj ? ref_.obj->typeCode() : -1; }
    // Hands the reference on: the holder keeps nothing.
    ObjectRef take() { return std::exchange(ref_, ObjectRef{}); }

private:
    // Releases an owned object; a borrowed one is only forgotten.
    void drop()
    {
        if (ref_.owned)
            ref_.release();
        ref_ = ObjectRef{};
    }

    ObjectRef ref_;
};

// Type codes of the language that a statement can declare.
inline constexpr int languageCoefficientVector = 1401;
inline constexpr int languageColumnVector = 1402;
inline constexpr int languageMatrix = 1406;
inline constexpr int languageRowVector = 1413;
inline constexpr int languageScalar = 1414;
inline constexpr int languageSym = 1418;
inline constexpr int languageTable = 1420;

// Numbers combined by an arithmetic operator (+ - * / ^ and the Kronecker
// product's code); NA and the error set on failure. "^" follows the rules of
// a formula (471 for a negative base to a power that is no integer, 68 "^"
// for 0 to a negative power), and every finite result stands as a formula's
// does, the largest and the denormal ones too.
double combineNumbers(int op, double left, double right);

// A new scalar holding the value, owned by the receiver.
ObjectRef ownedScalar(double value);
// A new string object holding the text, owned by the receiver.
ObjectRef ownedString(const vstring &text);
// An object that belongs to someone else (the workfile, a program variable).
inline ObjectRef borrowed(object *obj)
{
    return ObjectRef{obj, 0};
}

// Whether the type code is one of the matrix family: sym, matrix, vector,
// coefficient vector or series (40 to 44).
inline bool isMatrixLike(int type)
{
    return type >= 40 && type <= 44;
}
// The object as a stored matrix kind (sym, matrix, vector, coefficient
// vector, series); null for any other object.
BaseMatrix *asBaseMatrix(object *obj);
// The number of a scalar object, or of a string that reads as a number;
// false (nothing set) for anything else.
bool numericValueOf(const object *obj, double &value);
// The text of a string object; null for any other object.
const vstring *stringValueOf(const object *obj);
// The object's name, empty for an unnamed object.
vstring objectNameOf(const object *obj);
// An index as messages show it: a whole number, "NA", or for a value beyond
// the integers its general number text.
std::string indexText(double index);

// Evaluates child i of the node; a missing child with required set is error
// 214 "missing" with the subject "Required argument " + (i + 1), and an
// empty value without an error when not required.
Value getCallArgument(ExecutionHandler &handler, Node &node, int i, bool required);
// The numeric value of child i (its temporary released): the default when
// the child is absent (error 214 when required); error 193 "Non numerical
// argument" for a value that is not numeric. NA on failure.
double numericArgument(ExecutionHandler &handler, Node &node, int i, double defaultValue,
                       bool required);
// A new object of the same language type with the same contents, owned: for
// column and row vectors, matrices, syms and series (a series is copied as
// a vector of its values). Any other type sets the operand-type error for "("
// (247) with the detail "matrix".
ObjectRef workingCopy(const object &value);

// The operand-type error of an operator: subject the left type's name
// ("Matrix") with the left name after a blank when given, detail the right
// type's name in lower case with the right name; for '-' the two swap. The
// code by operator: '(' 247, ')' 601, '*' and 1300 172, '+' 170, '-' 171,
// '/' 173, '=' 174, '^' 115, 269-276 217, 604 151; any other sets nothing.
void raiseOperandTypeError(int op, int leftType, int rightType, const vstring &leftName = {},
                           const vstring &rightName = {});
// The same with the type names given as texts (a detail like "matrix").
void raiseOperandTypeErrorText(int op, const vstring &subject, const vstring &detail);

// More children than allowed: error 216 "Too many arguments" and true.
bool tooManyArguments(const Node &node, int most);

// Member i (0-based) of a group: the series itself (borrowed), or for a
// member written with a lag the workfile's automatic series of its text
// (found or made). Error 33 with i + 1 as detail for an index outside the
// members.
ObjectRef groupMember(series_list &group, double index);

// The families of node kinds; each answers an empty reference while an
// error is pending and releases its argument temporaries.
ObjectRef evaluateName(ExecutionHandler &handler, Node &node);
ObjectRef evaluateArithmetic(ExecutionHandler &handler, Node &node);
ObjectRef evaluateComparison(ExecutionHandler &handler, Node &node);
ObjectRef evaluateElementReference(ExecutionHandler &handler, Node &node);
ObjectRef evaluateDataMember(ExecutionHandler &handler, Node &node);
ObjectRef evaluateStringLiteral(const Node &node);
// The functions of each evaluator, by the family the function code table
// gives them: scalar, element-wise, fill, statistics, string and date
// functions; matrix functions, conversions, placement and table statements;
// the clock, range, sample and path functions. Each answers error 150 for a
// family that is not its own.
ObjectRef evaluateBuiltInFunction(ExecutionHandler &handler, Node &node, FunctionFamily family);
ObjectRef evaluateMatrixFunction(ExecutionHandler &handler, Node &node, FunctionFamily family);
ObjectRef evaluateGlobalFunction(ExecutionHandler &handler, Node &node);

} // namespace zolvin
