// evaluate_node.cpp: the dispatch of statement evaluation by node kind, names, declarations,
// assignment and display.
#include "command/statement/evaluate_node.h"

#include "command/program/execution_handler.h"
#include "command/language_words.h"
#include "command/object_output_commands.h"
#include "command/program/program_variables.h"
#include "command/statement/evaluate_internal.h"
#include "command/statement/matrix_display.h"
#include "command/statement/node.h"
#include "command/statement/table_statements.h"
#include "command/program/symbol_table.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/nobject.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/function_codes.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "workfile/store/workfile.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>

namespace zolvin {

namespace {

// The name of a name node's symbol after substitution, upper case: the
// symbol's name itself unless it is built by substitution. False with the
// substitution's error.
bool substitutedName(ExecutionHandler &handler, const Symbol &symbol, vstring &name)
{
    name = symbol.name;
    // Only a name built by substitution, or one already resolved through it, is expanded. Braces
    // go first, so that the bare form works on their result. A plain name skips both steps and
    // cannot fail here.
    if (symbol.kind == kindSubstitutedName || symbol.resolvedKind != kindUnknown) {
        if (!substituteBraces(handler, name) || !substituteBare(handler, name))
            return false;
    }
    name = symbolKey(name.view());
    return true;
}

// Whether the object has the type a declaration names.
bool matchesDeclaredType(const object &obj, int declared)
{
    const int type = obj.typeCode();
    // Column and row vectors share one type code, so telling them apart takes the object's own
    // orientation. The pointer stays null for other types, which makes both vector cases answer
    // false.
    const auto *vector = type == typeVector ? dynamic_cast<const Vector *>(&obj) : nullptr;
    switch (declared) {
    case languageCoefficientVector:
        return type == typeCoef;
    case languageColumnVector:
        return vector && vector->isColumn();
    case languageMatrix:
        return type == typeMatrix;
    case languageRowVector:
        return vector && !vector->isColumn();
    case languageScalar:
        return type == typeScalar;
    case languageSym:
        return type == typeSym;
    case languageTable:
        return type == typeTable;
    default:
        return true;
    }
}

// A new unnamed object of a declared type; null with error 169 for a name
// without a type word, 178 for a type a statement cannot create.
nobject *makeDeclaredObject(int subtype, const vstring &name)
{
    // The object starts at its smallest size, one element or 1 by 1. A sized declaration resizes
    // it afterwards, and a whole assignment may resize it to fit the value.
    switch (subtype) {
    case kindNewName:
        // A target without a type word ends up here when no object has its name, so assigning to
        // an unknown plain name is an error and not a declaration.
        setErrorWithText(errNotDefinedOrIllegal, name, vstring());
        return nullptr;
    case languageCoefficientVector:
        return new coefficient(1);
    case languageColumnVector:
        return new Vector(1);
    case languageMatrix:
        return new Matrix(1, 1);
    case languageRowVector:
        return new Vector(1, 0, false);
    case languageScalar:
        return new Scalar(0.0);
    case languageSym:
        return new TriangularMatrix(1);
    case languageTable:
        // The table hook may decline and return null; the caller checks for that.
        return tableStatementHook().makeTable(1, 1);
    default:
        setErrorWithText(errInvalidParameterType, name, vstring(std::to_string(subtype)));
        return nullptr;
    }
}

// Records the type a declaration gave a name that was new.
void recordDeclaredKind(ExecutionHandler &handler, Symbol &symbol, const vstring &name, int type)
{
    // A plain symbol simply takes the type. One built by substitution must keep its kind, or its
    // name would no longer be expanded on the next run; the type then goes to resolvedKind and to
    // the symbol of the resulting name, if that one is still new.
    if (symbol.kind != kindSubstitutedName) {
        symbol.kind = type;
        return;
    }
    if (symbol.resolvedKind == kindNewName)
        symbol.resolvedKind = type;
    Symbol *substituted = findSymbol(handler, name.view());
    if (substituted && substituted->kind == kindNewName)
        substituted->kind = type;
}

// Creates the object a target name declares and names it into the workfile.
ObjectRef declareObject(ExecutionHandler &handler, Node &node, const vstring &name)
{
    if (name.isEmpty()) {
        setErrorWithText(errEmptySubstitution, vstring(), vstring());
        return {};
    }
    if (checkObjectName(name, true) != 0)
        return {};
    // A missing type word is mapped to kindNewName, the case for which makeDeclaredObject raises
    // the error.
    const int subtype = node.subtype == subtypeUndeclared ? kindNewName : node.subtype;
    nobject *made = makeDeclaredObject(subtype, name);
    if (!made)
        return {};
    // Until the rename succeeds the object belongs to this function, which therefore deletes it on
    // failure. Afterwards the workfile holds it, and the caller gets a borrowed reference.
    if (!made->rename(name, true, true)) {
        delete made;
        return {};
    }
    windowHook().refreshWorkfileWindows();
    node.symbol->boundObject = made;
    node.symbol->boundWorkfile = currentWorkfile();
    recordDeclaredKind(handler, *node.symbol, name, subtype);
    if (isDisplayUpdateAllowed())
        showStatusMessage(name + " successfully created", true);
    return borrowed(made);
}

// Returns a program variable's value as a new temporary that the caller owns. Changing that
// temporary does not change the variable, which is why whole assignments go through assignVariable
// instead. A type word in front of the name is an error, and a string variable without a value
// reads as empty text.
ObjectRef programVariable(Node &node)
{
    Symbol &symbol = *node.symbol;
    if (node.subtype != subtypeUndeclared) {
        setErrorWithText(errIllegalName, symbol.name, vstring());
        return {};
    }
    if (symbol.kind == kindString) {
        const vstring *text = symbol.stringValue();
        return ownedString(text ? *text : vstring());
    }
    // A scalar variable used as a target starts at 0 when it has no value yet; merely reading it
    // in that state is the error below.
    if ((node.flags & nodeFlagTarget) != 0 && !symbol.hasScalar())
        symbol.setScalar(0.0);
    if (!symbol.hasScalar()) {
        setErrorWithText(errNotDefined, symbol.name, vstring());
        return {};
    }
    return ownedScalar(symbol.scalarValue());
}

// Whether the symbol stands for a program variable rather than an object.
bool isProgramVariable(const Symbol &symbol)
{
    // The % matters for strings: a string symbol whose name lacks it is looked up in the workfile
    // like any other object.
    return symbol.kind == kindProgramScalar ||
           (symbol.kind == kindString && !symbol.name.isEmpty() && symbol.name[0] == '%');
}

} // namespace

ObjectRef ownedScalar(double value)
{
    // The 1 marks the reference as owned, so whoever receives it must release it or pass it on.
    return ObjectRef{new Scalar(value), 1};
}

ObjectRef ownedString(const vstring &text)
{
    return ObjectRef{new StringObject(text), 1};
}

BaseMatrix *asBaseMatrix(object *obj)
{
    // The type code is tested before the cast, and a null object gives null, so callers can pass
    // an unchecked pointer and test just the result.
    return obj && isMatrixLike(obj->typeCode()) ? dynamic_cast<BaseMatrix *>(obj) : nullptr;
}

// Reads a scalar, or a string that holds a number: the text "3.5" counts as 3.5. On false the
// output is left untouched, so a caller's starting value survives. Callers that must not accept
// numeric text have to check the type themselves, as assignVariable does.
bool numericValueOf(const object *obj, double &value)
{
    if (!obj)
        return false;
    if (const auto *scalar = dynamic_cast<const Scalar *>(obj)) {
        value = scalar->value();
        return true;
    }
    const vstring *text = stringValueOf(obj);
    if (!text || !isNumberText(text->view()))
        return false;
    const vstring trimmed = text->trimmed();
    // The two letters NA, in either case and with blanks trimmed, become the missing value without
    // passing through the number reader.
    const bool na = trimmed.length() == 2 && (trimmed[0] == 'N' || trimmed[0] == 'n') &&
                    (trimmed[1] == 'A' || trimmed[1] == 'a');
    value = na ? naValue : toNumberLenient(trimmed.view());
    return true;
}

const vstring *stringValueOf(const object *obj)
{
    // The cast gives null for a null object as well as for another type. The returned pointer
    // refers to text inside the object and is valid only while that object lives.
    const auto *text = dynamic_cast<const StringObject *>(obj);
    return text ? &text->text() : nullptr;
}

// Formats an index for an error message. Fractions are cut off, so 2.7 is shown as 2, and values
// too large for the cast use general notation: 1e16 becomes 1e+16.
std::string indexText(double index)
{
    if (isNA(index))
        return "NA";
    // Beyond 2^53 a double holds no fraction; the cast stays inside long long.
    if (std::fabs(index) < 9.0e15)
        return std::to_string(static_cast<long long>(index));
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", index);
    return text;
}

vstring objectNameOf(const object *obj)
{
    return obj ? vstring(obj->name()) : vstring();
}

bool tooManyArguments(const Node &node, int most)
{
    // The count covers all children of the node, so an assignment's target and value are part of
    // its limit of 4.
    if (node.childCount() <= most)
        return false;
    setErrorWithText(errTooManyArguments, vstring(), vstring());
    return true;
}

// Evaluates child i, counted from 0, while the error message counts from 1. A missing optional
// argument gives an empty value and no error, so callers tell it from a failure with errorPending.
Value getCallArgument(ExecutionHandler &handler, Node &node, int i, bool required)
{
    if (errorPending())
        return {};
    if (i >= node.childCount()) {
        if (required)
            setErrorWithText(errMissing,
                             vstring("Required argument ") + vstring(std::to_string(i + 1)),
                             vstring());
        return {};
    }
    return Value(EvaluateNode(handler, *node.children[static_cast<std::size_t>(i)]));
}

// The default stands in only for an argument that is absent; one that is present but not numeric
// is an error. Since NA is both the failure result and a legal value, callers have to test
// errorPending before using the number.
double numericArgument(ExecutionHandler &handler, Node &node, int i, double defaultValue,
                       bool required)
{
    if (errorPending())
        return naValue;
    if (i >= node.childCount()) {
        // Called just for its error message, as the argument is known to be missing.
        if (required)
            (void)getCallArgument(handler, node, i, true);
        return required ? naValue : defaultValue;
    }
    Value value = getCallArgument(handler, node, i, required);
    if (errorPending())
        return naValue;
    double number = naValue;
    if (!numericValueOf(value.get(), number)) {
        setErrorWithText(errNonNumericArgument, vstring(), vstring());
        return naValue;
    }
    return number;
}

// Gives the caller a copy it owns and may change, so that the original stays as it was. Vectors,
// matrices, symmetric matrices and series can be copied; any other type raises an operand error
// that names matrix as the expected type.
ObjectRef workingCopy(const object &value)
{
    const int type = value.typeCode();
    // The cast only serves to call copy; nothing is written to the source here.
    auto *source = dynamic_cast<nobject *>(const_cast<object *>(&value));
    const bool copies =
        type == typeVector || type == typeMatrix || type == typeSym || type == typeSeries;
    if (!copies || !source) {
        raiseOperandTypeErrorText('(', vstring(), vstring("matrix"));
        return {};
    }
    nobject *copy = source->copy(vstring());
    if (!copy)
        return {};
    return ObjectRef{copy, 1};
}

ObjectRef evaluateName(ExecutionHandler &handler, Node &node)
{
    if (!node.symbol) {
        setErrorWithText(errInvalidParseNode, vstring(), vstring("node type(261)"));
        return {};
    }
    Symbol &symbol = *node.symbol;
    // Program variables come before the workfile check, so they can be used while no workfile is
    // open.
    if (isProgramVariable(symbol))
        return programVariable(node);
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorWithText(errNoWorkfile, vstring(), vstring());
        return {};
    }
    vstring name;
    if (!substitutedName(handler, symbol, name))
        return {};
    // A substitution may produce a number instead of a name: when the text becomes 5, the node
    // stands for the constant 5 and no object is looked up.
    if (symbol.kind == kindSubstitutedName && isNumberText(name.view()))
        return ownedScalar(toNumberLenient(name.view()));
    // Looked up at every evaluation: a binding cached from an earlier run may
    // name an object that has since gone.
    object *found = name.isEmpty() ? nullptr : wf->findObject(name, 0, false);
    if (found) {
        symbol.boundObject = found;
        symbol.boundWorkfile = wf;
        // Declaring a name that already exists reuses the object when the types agree. Otherwise
        // it is an error, so a declaration does not replace a matrix by a vector of the same name.
        if (node.subtype != subtypeUndeclared && !matchesDeclaredType(*found, node.subtype)) {
            setErrorWithText(errDifferentType, name, vstring());
            return {};
        }
        return borrowed(found);
    }
    // Just a target may create an object. The same unknown name inside an expression falls through
    // to the errors below.
    if ((node.flags & nodeFlagTarget) != 0)
        return declareObject(handler, node, name);
    if (name.isEmpty())
        setErrorWithText(errEmptySubstitution, symbol.name, vstring());
    else
        setErrorWithText(errNotDefined, name, vstring());
    return {};
}

namespace {

// A size argument as an integer (truncated toward zero); 0 for NA or a value
// beyond the integer range, which the resize then refuses.
int sizeOf(double value)
{
    // The range is tested before the cast because converting a double outside int is undefined.
    // Within it, 2.9 becomes 2 and -2.9 becomes -2.
    return isNA(value) || std::fabs(value) > 2147483647.0 ? 0 : static_cast<int>(value);
}

// Child 0 is the typed name; children 1 and 2 are the sizes, each 1 when left out. The sizes are
// evaluated first so that a bad one stops the statement before the name is created. An existing
// object of the declared type is resized in place.
ObjectRef evaluateSizedDeclaration(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 3))
        return {};
    const double rows = numericArgument(handler, node, 1, 1, false);
    const double columns = numericArgument(handler, node, 2, 1, false);
    if (errorPending())
        return {};
    Node *nameNode = node.child(0);
    if (!nameNode)
        return {};
    Value target(EvaluateNode(handler, *nameNode));
    if (errorPending() || target.isNull())
        return {};
    const int r = sizeOf(rows);
    const int c = sizeOf(columns);
    auto *matrix = asBaseMatrix(target.get());
    // resize takes the column count before the row count. So matrix(2,3) becomes resize(3, 2), a
    // column vector of 4 becomes resize(1, 4) and a row vector of 4 becomes resize(4, 1). For
    // vectors and sym a second size is evaluated but has no effect.
    switch (nameNode->subtype) {
    case languageMatrix:
        if (matrix)
            matrix->resize(c, r, 0.0, false);
        break;
    case languageColumnVector:
    case languageCoefficientVector:
        if (matrix)
            matrix->resize(1, r, 0.0, false);
        break;
    case languageRowVector:
        if (matrix)
            matrix->resize(r, 1, 0.0, false);
        break;
    case languageSym:
        if (matrix)
            matrix->resize(r, r, 0.0, false);
        break;
    case languageTable:
        if (auto *table = dynamic_cast<nobject *>(target.get()))
            (void)tableStatementHook().resizeTable(*table, r, c);
        break;
    default:
        break;
    }
    // Refused sizes show up only as a pending error, since the results of the resize calls are not
    // looked at.
    if (errorPending())
        return {};
    if (isDisplayUpdateAllowed())
        showStatusMessage(vstring(target.get()->name()) + " successfully sized", true);
    // Hands the reference on with the ownership it had, so an assignment can use the freshly sized
    // object as its target.
    return target.take();
}

// Puts a number or a text into a cell of a table.
void assignCell(nobject &table, double row, double column, const object &value)
{
    // Row and column are already counted from 0. NA and values too large for an int become -1,
    // which the table's own index check can refuse; casting them directly would be undefined.
    const bool representable =
        !isNA(row) && !isNA(column) && std::fabs(row) < 2e9 && std::fabs(column) < 2e9;
    const int r = representable ? static_cast<int>(row) : -1;
    const int c = representable ? static_cast<int>(column) : -1;
    TableStatementHook &tables = tableStatementHook();
    const vstring *text = stringValueOf(&value);
    const auto *scalar = dynamic_cast<const Scalar *>(&value);
    // The value's type is checked before the index, so a matrix assigned to a cell is reported as
    // a bad table value even when the cell is out of range too.
    if (!text && !scalar) {
        setErrorWithText(errTableValue, vstring(), vstring());
        return;
    }
    if (!tables.checkCellIndex(table, r, c))
        return;
    const bool stored =
        text ? tables.setCellText(table, r, c, *text, justifyNone)
             : tables.setCellNumber(table, r, c, scalar->value(), 0, justifyNone, -1);
    // The table counts as changed only when the hook says the cell was stored.
    if (stored)
        table.markModified();
}

// Sets one element of the target, or one cell of a table target.
void assignElement(ExecutionHandler &handler, Node &node, object &target, const object &value,
                   const Symbol *symbol)
{
    // Children 2 and 3 are the row and column as written, counted from 1 and converted here to
    // count from 0. A missing column means the first, so v(3) = 6 sets row 3 of column 1.
    const double row = numericArgument(handler, node, 2, 1, false) - 1;
    const double column = numericArgument(handler, node, 3, 1, false) - 1;
    if (errorPending())
        return;
    const int type = target.typeCode();
    // Strings are turned away before the table and matrix cases, whether the target object or just
    // its symbol says string.
    if (type == typeString || (symbol && symbol->kind == kindString)) {
        setErrorWithText(errStringElement, vstring(), symbol ? symbol->name : vstring());
        return;
    }
    if (type == typeTable) {
        if (auto *table = dynamic_cast<nobject *>(&target))
            assignCell(*table, row, column, value);
        return;
    }
    auto *matrix = asBaseMatrix(&target);
    if (!matrix) {
        setErrorWithText(errNoElements, vstring(), objectNameOf(&target));
        return;
    }
    // The bounds are tested on the doubles because the casts would be undefined outside int. A
    // fraction is cut after subtracting 1: index 2.5 gives 1.5 and so the second element, while
    // 0.5 gives -0.5 and is refused. checkIndex takes the column first.
    const bool valid = !isNA(row) && !isNA(column) && row >= 0 && column >= 0 &&
                       row < 2147483647.0 && column < 2147483647.0 &&
                       matrix->checkIndex(static_cast<int>(column), static_cast<int>(row), false);
    if (!valid) {
        // The 1 is added back so that the message shows the indices as they were written.
        setErrorWithText(errInvalidIndex, vstring(),
                         vstring("(" + indexText(row + 1) + "," + indexText(column + 1) + ")"));
        return;
    }
    double number = naValue;
    // Text that reads as a number is accepted for an element, unlike in an assignment to a whole
    // scalar.
    if (!numericValueOf(&value, number)) {
        raiseOperandTypeError('=', value.typeCode(), type);
        return;
    }
    *matrix->elementAddress(static_cast<int>(column), static_cast<int>(row)) = number;
    matrix->markModified();
}

// Assigns a whole value to a program variable target.
void assignVariable(Symbol &symbol, const object &value)
{
    if (symbol.kind == kindProgramScalar) {
        double number = naValue;
        // Both tests are needed: numericValueOf would accept the string "5", but a scalar variable
        // takes only a scalar object.
        if (!numericValueOf(&value, number) || value.typeCode() != typeScalar) {
            raiseOperandTypeError('=', value.typeCode(), typeScalar);
            return;
        }
        symbol.setScalar(number);
        return;
    }
    // There is no conversion from number to text; a string variable accepts a string object and
    // nothing else.
    const vstring *text = stringValueOf(&value);
    if (!text) {
        raiseOperandTypeError('=', value.typeCode(), typeString);
        return;
    }
    symbol.setString(*text);
}

// Assigns a whole value to an object target.
void assignObject(object &target, const object &value)
{
    // Chooses by the target's type. Scalars take scalars and tables take tables; a matrix or
    // vector takes another matrix-like object, a group or a single number. Problems are left as a
    // pending error for evaluateAssignment to see.
    const int type = target.typeCode();
    const int valueType = value.typeCode();
    const auto *number = dynamic_cast<const Scalar *>(&value);
    if (type == typeScalar) {
        auto *scalar = dynamic_cast<Scalar *>(&target);
        if (!number || !scalar) {
            raiseOperandTypeError('=', valueType, type);
            return;
        }
        scalar->setValue(number->value());
        scalar->markModified();
        return;
    }
    if (type == typeSeries) {
        setErrorWithText(errSeriesSetToMatrix, vstring(), vstring());
        return;
    }
    if (type == typeTable) {
        if (valueType != typeTable) {
            raiseOperandTypeError('=', valueType, type);
            return;
        }
        auto *table = dynamic_cast<nobject *>(&target);
        auto *source = dynamic_cast<nobject *>(const_cast<object *>(&value));
        // The copy takes the target's place and name; the target is gone after.
        if (table && source)
            (void)tableStatementHook().replaceWithFrozenCopy(*table, *source);
        return;
    }
    auto *matrix = asBaseMatrix(&target);
    if (matrix && (isMatrixLike(valueType) || valueType == typeGroup)) {
        // Built-in objects keep their size, so the value is not allowed to resize them. The
        // current sample is passed along for values that are read by observation, such as a group.
        const bool resize = !currentWorkfileHook().isBuiltInObject(*matrix);
        workfile *wf = currentWorkfile();
        if (BaseMatrix::assign(matrix, &value, resize, wf ? wf->currentSample() : nullptr, nullptr,
                               nullptr, false))
            matrix->markModified();
        return;
    }
    if (matrix && number) {
        // A single number goes into every element and the shape stays: matrix(2,2) s = 1 gives
        // four ones.
        matrix->fill(number->value());
        return;
    }
    raiseOperandTypeError('=', valueType, type);
}

// The symbol of an assignment's target: the name's, or for a sized
// declaration that of its name child.
Symbol *targetSymbol(const Node &target)
{
    // For matrix(2,2) s the target node is the declaration itself, and the symbol sits on its
    // first child.
    if (target.kind == nodeSizedDeclaration && target.childCount() > 0)
        return target.children[0]->symbol;
    return target.symbol;
}

// Children are the target, the value and, for an element, the row and column. The value is
// evaluated first, so a failing right side creates no object and a name that is new cannot be read
// in its own declaration.
ObjectRef evaluateAssignment(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 4))
        return {};
    Node *targetNode = node.child(0);
    Node *valueNode = node.child(1);
    if (!targetNode || !valueNode)
        return {};
    Symbol *symbol = targetSymbol(*targetNode);
    // Remembered now because declaring the target overwrites the symbol's kind, and the last step
    // needs to know whether the name was new.
    const int kindBefore = symbol ? symbol->kind : kindUnknown;
    Value value(EvaluateNode(handler, *valueNode));
    if (errorPending())
        return {};
    // A variable is set through its symbol without evaluating the target, which would give a
    // temporary copy and lose the assignment. With an index the code goes on to assignElement.
    if (symbol && isProgramVariable(*symbol) && node.childCount() <= 2) {
        if (targetNode->subtype != subtypeUndeclared) {
            setErrorWithText(errIllegalName, symbol->name, vstring());
            return {};
        }
        assignVariable(*symbol, *value.get());
        return {};
    }
    Value target(EvaluateNode(handler, *targetNode));
    if (errorPending() || target.isNull())
        return {};
    // Assigning an object to itself changes nothing, so the copy and its messages are skipped.
    if (target.get() == value.get())
        return target.take();
    // Read before the assignment, because a replaced table no longer exists when the message is
    // shown.
    const vstring name = objectNameOf(target.get());
    // A whole table is replaced by a new object: the old one is gone after.
    const bool replaced = node.childCount() <= 2 && target.type() == typeTable;
    if (node.childCount() > 2)
        assignElement(handler, node, *target.get(), *value.get(), symbol);
    else
        assignObject(*target.get(), *value.get());
    if (errorPending())
        return {};
    if (programState().programRunning) {
        showStatusMessage(name + " successfully computed", isDisplayUpdateAllowed());
    }
    if (kindBefore == kindNewName)
        currentWorkfileHook().markCurrentWorkfileModified();
    // The holder must give up its pointer without releasing it, since the old table is already
    // gone; for the same reason an empty reference is returned.
    if (replaced)
        (void)target.take();
    return replaced ? ObjectRef{} : target.take();
}

// Shows a value by its type: strings on the status line, tables through the table hook, series and
// matrices as a sheet, and other named objects through their own show. The result is empty, as a
// display has no value to pass on.
ObjectRef evaluateDisplay(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 1))
        return {};
    Value shown = getCallArgument(handler, node, 0, true);
    if (errorPending() || shown.isNull())
        return {};
    if (const vstring *text = stringValueOf(shown.get())) {
        // The status line is the string's view: what it shows is output.
        if (isDisplayUpdateAllowed())
            showStatusOutput(text->isEmpty() ? vstring("Empty string") : "String = " + *text);
        return {};
    }
    auto *named = dynamic_cast<nobject *>(shown.get());
    if (!named)
        return {};
    if (shown.type() == typeTable) {
        (void)tableStatementHook().showTable(*named);
        return {};
    }
    // The extra reference holds the object while its view is being built and is dropped right
    // after. The sheet may still be null, or an error pending, and then no window is opened.
    if (shown.type() == typeSeries || asBaseMatrix(named)) {
        // The live sheet of the series or matrix, through the window that shows it.
        (void)named->addReference();
        std::unique_ptr<viewObject> sheet(named->makeDetachedView(0));
        (void)named->dropReference();
        if (!sheet || errorPending())
            return {};
        // A temporary shown in a window must outlive this call, so ownership is given up once the
        // object really has a window. In the other cases the holder releases the temporary on
        // return.
        if (showViewInWindow(*named, sheet) && shown.isOwned() && named->window())
            (void)shown.take();
        return {};
    }
    // A window that opens on a temporary takes it over; without one it is
    // released here.
    if (named->show(nullptr, 0) && shown.isOwned() && shown.type() != typeScalar)
        (void)shown.take();
    return {};
}

// A function node, by the family the function code table gives it.
ObjectRef evaluateFunctionFamily(ExecutionHandler &handler, Node &node, FunctionFamily family)
{
    // The switch lists the families without a default, which lets a compiler warn when a new
    // family is not handled.
    switch (family) {
    case FunctionFamily::fillNoParameter:
    case FunctionFamily::fillOneParameter:
    case FunctionFamily::fillTwoParameters:
    case FunctionFamily::noArgument:
    case FunctionFamily::oneArgument:
    case FunctionFamily::twoArguments:
    case FunctionFamily::threeArguments:
    case FunctionFamily::fourArguments:
    case FunctionFamily::statistic:
    case FunctionFamily::text:
        return evaluateBuiltInFunction(handler, node, family);
    case FunctionFamily::clock:
        return evaluateGlobalFunction(handler, node);
    case FunctionFamily::comparison:
        return evaluateComparison(handler, node);
    case FunctionFamily::arithmetic:
        return evaluateArithmetic(handler, node);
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
        return evaluateMatrixFunction(handler, node, family);
    }
    // Where asserts are disabled, an unhandled family gives an empty result and sets no error.
    assert(false && "a function family without an evaluator");
    return {};
}

} // namespace

// Evaluates a node, recursing through the evaluators for its children. With an error already
// pending it returns empty at once, so a failure stops the rest of the statement. An empty result
// can also mean a statement without a value, so callers check errorPending too. Results may be
// owned temporaries or borrowed workfile objects.
ObjectRef EvaluateNode(ExecutionHandler &handler, Node &node)
{
    if (errorPending())
        return {};
    switch (node.kind) {
    case nodeEmptyStatement:
        return {};
    case nodeNumber:
        return ownedScalar(node.value);
    case nodeName:
        return evaluateName(handler, node);
    case nodeStringLiteral:
        return evaluateStringLiteral(node);
    case nodeAssignment:
        return evaluateAssignment(handler, node);
    case nodeSizedDeclaration:
        return evaluateSizedDeclaration(handler, node);
    case nodeDisplay:
        return evaluateDisplay(handler, node);
    case nodeMultiply:
    case nodeAdd:
    case nodeSubtract:
    case nodeDivide:
    case nodePower:
        return evaluateArithmetic(handler, node);
    case nodeElementReference:
        return evaluateElementReference(handler, node);
    case nodeScalarMember:
    case nodeMatrixMember:
    case nodePairMember:
        return evaluateDataMember(handler, node);
    case tokenGe:
    case tokenLe:
    case tokenEq:
    case tokenNe:
    case tokenGt:
    case tokenLt:
    case tokenOr:
    case tokenAnd:
    case nodeNot:
        return evaluateComparison(handler, node);
    default:
        break;
    }
    // Function nodes use their function code as the node kind, so a kind not handled above is
    // looked up in the function table; one that is not there either is an invalid node.
    const FunctionCodeEntry *function = findFunctionCode(node.kind);
    if (!function) {
        setErrorWithText(errInvalidParseNode, vstring(),
                         vstring("node type(" + std::to_string(node.kind) + ")"));
        return {};
    }
    ObjectRef result = evaluateFunctionFamily(handler, node, function->family);
    // An evaluator can return an object although an error came up. An owned one is released here
    // so that it does not leak, while a borrowed one is left to its holder.
    if (errorPending()) {
        if (result.owned)
            result.release();
        return {};
    }
    return result;
}

} // namespace zolvin
