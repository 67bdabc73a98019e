// evaluate_matrix.cpp: matrix creation, extraction, transformations, summaries, placement,
// moments, solutions and conversions of statements, and the table statements.
#include "command/program/execution_handler.h"
#include "command/statement/evaluate_internal.h"
#include "command/statement/evaluate_node.h"
#include "command/statement/evaluate_resample.h"
#include "command/statement/node.h"
#include "command/statement/table_statements.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/function_codes.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_structure.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_statistics.h"
#include "workfile/store/workfile.h"

#include <cassert>
#include <cmath>
#include <memory>
#include <string>

namespace zolvin {

namespace {

// Largest size a creation function takes from its arguments.
constexpr double largestDimension = 2147483647.0;

ObjectRef ownedObject(nobject *made)
{
    if (!made || errorPending()) {
        delete made;
        return {};
    }
    return ObjectRef{made, 1};
}

// A number as a 0-based index: truncated toward zero, less one; -2 for NA
// or a value beyond the integer range (an index no object has).
int zeroBasedIndex(double oneBased)
{
    if (isNA(oneBased) || std::fabs(oneBased) > largestDimension)
        return -2;
    return static_cast<int>(oneBased) - 1;
}

// A dimension from an argument: a whole number of at least 1, else error 113.
bool dimensionOf(double value, int &out)
{
    if (isNA(value) || value < 1 || value > largestDimension) {
        setErrorWithText(errNonPositiveSize, vstring(), vstring());
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

vstring capitalisedTypeName(int type)
{
    std::string text = typeName(type).toStdString();
    for (std::size_t i = 1; i < text.size(); ++i)
        text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return vstring(std::string_view(text));
}

const sample *currentSample()
{
    workfile *wf = currentWorkfile();
    return wf ? wf->currentSample() : nullptr;
}

// The group's series over the sample as a new matrix, owned; with
// dropMissing the observations where a member is NA are left out.
Value groupMatrix(const object &group, bool dropMissing, const sample *smpl)
{
    auto made = std::make_unique<Matrix>();
    if (!BaseMatrix::assign(made.get(), &group, true, smpl, nullptr, nullptr, dropMissing))
        return {};
    return Value(ObjectRef{made.release(), 1});
}

// How a function refuses a sample argument of another type.
enum class SampleRefusalKind { illegalSample, expectingSample };

// The sample that child i names, held in holder; the workfile's current
// sample when the node has no child i (error 41 "Illegal sample
// specification" when there is none). A value that is not a sample sets
// error 41, or error 601 with the detail "sample". Null on failure.
const sample *sampleArgument(ExecutionHandler &handler, Node &node, int i,
                             SampleRefusalKind refusal, Value &holder)
{
    if (i >= node.childCount()) {
        const sample *current = currentSample();
        if (!current)
            setErrorWithText(errIllegalSample, vstring(), vstring());
        return current;
    }
    holder = getCallArgument(handler, node, i, true);
    if (errorPending())
        return nullptr;
    if (const auto *given = dynamic_cast<const sample *>(holder.get()))
        return given;
    switch (refusal) {
    case SampleRefusalKind::illegalSample:
        setErrorWithText(errIllegalSample, vstring(), vstring());
        break;
    case SampleRefusalKind::expectingSample:
        raiseOperandTypeErrorText(')', capitalisedTypeName(holder.type()), vstring("sample"));
        break;
    }
    return nullptr;
}

// Whether child i of the node is an element reference with one index, x(j).
bool isIndexedArgument(const Node &node, int i)
{
    const Node *argument = node.child(i);
    return argument && argument->kind == nodeElementReference && argument->childCount() == 2;
}

// Child i of the node; written x(j), column j of x: a group's member j (as
// an element reference gives it), a series itself for j = 1, a column of a
// matrix kind as a new vector. Another j is error 33 with j as detail.
Value columnArgument(ExecutionHandler &handler, Node &node, int i, bool required)
{
    if (!isIndexedArgument(node, i))
        return getCallArgument(handler, node, i, required);
    Node &argument = *node.child(i);
    const double j = numericArgument(handler, argument, 1, 0, true);
    Value whole = getCallArgument(handler, argument, 0, true);
    if (errorPending() || whole.isNull())
        return {};
    if (auto *group = dynamic_cast<series_list *>(whole.get()))
        return Value(groupMember(*group, j - 1));
    const int column = isNA(j) || std::fabs(j) > largestDimension ? 0 : static_cast<int>(j);
    const vstring detail(std::to_string(column));
    if (whole.type() == typeSeries && column == 1)
        return whole;
    auto *matrix = dynamic_cast<nvMatrix *>(whole.get());
    if (!matrix || whole.type() == typeSeries) {
        setErrorWithText(errInvalidIndex, vstring(), detail);
        return {};
    }
    Vector *extracted = column >= 1 ? matrix->extractColumn(column - 1) : nullptr;
    if (!extracted) {
        if (!errorPending())
            setErrorWithText(errInvalidIndex, vstring(), detail);
        return {};
    }
    return Value(ObjectRef{extracted, 1});
}

// A matrix-like argument whose elements must not be NA (error 265).
bool checkNoNA(const BaseMatrix &matrix)
{
    return matrix.checkNoNA() == 0 && !errorPending();
}

ObjectRef createFilled(ExecutionHandler &handler, Node &node)
{
    if (!currentWorkfile()) {
        setErrorWithText(errNoWorkfile, vstring(), vstring());
        return {};
    }
    if (tooManyArguments(node, 3))
        return {};
    const double a = numericArgument(handler, node, 0, 0, false);
    const double b = numericArgument(handler, node, 1, 0, false);
    const double c = numericArgument(handler, node, 2, 0, false);
    if (errorPending())
        return {};
    int n = 0;
    int m = 0;
    switch (node.kind) {
    case functionFilledMatrix: {
        if (!dimensionOf(a, n) || !dimensionOf(b, m))
            return {};
        auto *made = new Matrix(m, n);
        made->fill(c);
        return ownedObject(made);
    }
    case functionFilledSym: {
        if (!dimensionOf(a, n))
            return {};
        auto *made = new TriangularMatrix(n);
        made->fill(b);
        return ownedObject(made);
    }
    case functionFilledVector:
    case functionFilledRowVector: {
        if (!dimensionOf(a, n))
            return {};
        auto *made = new Vector(n, 0, node.kind == functionFilledVector);
        made->fill(b);
        return ownedObject(made);
    }
    case functionIdentity: {
        if (!dimensionOf(a, n))
            return {};
        auto made = std::make_unique<Matrix>();
        return made->setIdentity(n) ? ownedObject(made.release()) : ObjectRef{};
    }
    default: { // functionUnitVector
        if (!dimensionOf(a, n))
            return {};
        const int position = zeroBasedIndex(b) + 1;
        if (position < 1 || position > n) {
            setErrorWithText(errInvalidIndex, vstring(),
                             vstring(isNA(b) ? std::string("NA") : std::to_string(position)));
            return {};
        }
        auto made = std::make_unique<Vector>(n);
        return made->makeUnitVector(n, position) ? ownedObject(made.release()) : ObjectRef{};
    }
    }
}

// The argument of an extraction must be matrix-like.
bool checkExtractable(const Value &value)
{
    if (isMatrixLike(value.type()))
        return true;
    const vstring subject = capitalisedTypeName(value.type());
    raiseOperandTypeErrorText(
        '(', value.type() > typeString ? subject + " " + objectNameOf(value.get()) : subject,
        vstring("sym"));
    return false;
}

ObjectRef extract(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 5))
        return {};
    Value source = getCallArgument(handler, node, 0, true);
    if (errorPending() || !checkExtractable(source))
        return {};
    const auto *extracted = dynamic_cast<const nvMatrix *>(source.get());
    if (!extracted) {
        raiseOperandTypeErrorText('(', capitalisedTypeName(source.type()), vstring("sym"));
        return {};
    }
    const nvMatrix &matrix = *extracted;
    switch (node.kind) {
    case functionColumnExtract: {
        const int column = zeroBasedIndex(numericArgument(handler, node, 1, 0, true));
        return errorPending() ? ObjectRef{} : ownedObject(matrix.extractColumn(column));
    }
    case functionRowExtract: {
        const int row = zeroBasedIndex(numericArgument(handler, node, 1, 0, true));
        return errorPending() ? ObjectRef{} : ownedObject(matrix.extractRow(row));
    }
    case functionMainDiagonal:
        return ownedObject(matrix.extractDiagonal(nullptr));
    case functionVec:
        return ownedObject(matrix.stackColumns());
    case functionVech:
        return ownedObject(matrix.stackLowerTriangle());
    default: { // functionSubExtract
        const int firstRow = zeroBasedIndex(numericArgument(handler, node, 1, 1, false));
        const int firstColumn = zeroBasedIndex(numericArgument(handler, node, 2, 1, false));
        const int lastRow = zeroBasedIndex(numericArgument(handler, node, 3, 0, false));
        const int lastColumn = zeroBasedIndex(numericArgument(handler, node, 4, 0, false));
        if (errorPending())
            return {};
        return ownedObject(matrix.extractSubmatrix(firstColumn, firstRow, lastColumn, lastRow));
    }
    }
}

ObjectRef transform(ExecutionHandler &handler, Node &node)
{
    const int most = node.kind == functionMakeDiagonal || node.kind == functionNan ? 2
                     : node.kind == functionReplace                                ? 3
                                                                                   : 1;
    if (tooManyArguments(node, most))
        return {};
    Value source = getCallArgument(handler, node, 0, true);
    if (errorPending() || source.isNull())
        return {};
    const int type = source.type();
    BaseMatrix *matrix = asBaseMatrix(source.get());
    switch (node.kind) {
    case functionTranspose: {
        if (type != typeMatrix && type != typeVector && type != typeCoef) {
            setErrorWithText(errTransposeMatrix, vstring(), vstring());
            return {};
        }
        auto made = std::make_unique<Matrix>(*matrix);
        made->transposeInPlace();
        if (type != typeMatrix && !errorPending()) {
            auto vector = std::make_unique<Vector>(*made);
            return ownedObject(vector.release());
        }
        return ownedObject(made.release());
    }
    case functionInverse:
        if (!matrix) {
            setErrorWithText(errInverseMatrix, vstring(), vstring());
            return {};
        }
        return checkNoNA(*matrix) ? ownedObject(matrix->inverse()) : ObjectRef{};
    case functionCholesky: {
        auto *sym = type == typeSym ? dynamic_cast<TriangularMatrix *>(matrix) : nullptr;
        if (!sym) {
            raiseOperandTypeErrorText('(', capitalisedTypeName(type), vstring("sym"));
            return {};
        }
        return checkNoNA(*sym) ? ownedObject(sym->choleskyFactor(nullptr)) : ObjectRef{};
    }
    case functionEigenvalues:
    case functionEigenvectors: {
        auto *sym = type == typeSym ? dynamic_cast<TriangularMatrix *>(matrix) : nullptr;
        if (!sym) {
            setErrorWithText(errEigenSym, vstring(), vstring());
            return {};
        }
        if (!checkNoNA(*sym))
            return {};
        return node.kind == functionEigenvalues ? ownedObject(sym->eigenvalues())
                                                : ownedObject(sym->eigenvectors());
    }
    case functionMakeDiagonal: {
        if (type != typeVector && type != typeCoef && type != typeSeries) {
            setErrorWithText(errVectorArgument, vstring(), vstring());
            return {};
        }
        // The diagonal is an offset, not an index: 0 is the main diagonal.
        const int k = zeroBasedIndex(numericArgument(handler, node, 1, 0, false) + 1);
        return errorPending() ? ObjectRef{} : ownedObject(makeDiagonalMatrix(*matrix, k));
    }
    default: { // functionNan, functionReplace
        const bool copies =
            type == typeVector || type == typeMatrix || type == typeSym || type == typeSeries;
        if (!copies) {
            raiseOperandTypeError('(', type, typeMatrix);
            return {};
        }
        const double a =
            node.kind == functionNan ? naValue : numericArgument(handler, node, 1, 0, true);
        const double b = numericArgument(handler, node, node.kind == functionNan ? 1 : 2, 0, true);
        if (errorPending())
            return {};
        Value copy(workingCopy(*source.get()));
        if (errorPending())
            return {};
        asBaseMatrix(copy.get())->replaceValue(a, b);
        return copy.take();
    }
    }
}

ObjectRef summarise(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 2))
        return {};
    Value source = getCallArgument(handler, node, 0, true);
    if (errorPending() || source.isNull())
        return {};
    const int type = source.type();
    if (type < typeGroup) {
        raiseOperandTypeErrorText('(', capitalisedTypeName(type), vstring("matrix"));
        return {};
    }
    if (type == typeGroup || type == typeMatVecList) {
        source = groupMatrix(*source.get(), true, currentSample());
        if (errorPending())
            return {};
    }
    const BaseMatrix *matrix = asBaseMatrix(source.get());
    if (!matrix || !checkNoNA(*matrix))
        return {};
    const double option = numericArgument(handler, node, 1, -1, false);
    if (errorPending())
        return {};
    const int whole =
        isNA(option) || std::fabs(option) > largestDimension ? -1 : static_cast<int>(option);
    double result = naValue;
    switch (node.kind) {
    case functionCondition:
        result = matrix->conditionNumber(whole);
        break;
    case functionDeterminant:
        result = matrix->determinant();
        break;
    case functionNorm:
        result = matrix->norm(whole);
        break;
    case functionRank:
        result = matrix->rank(option);
        break;
    case functionIsSingular:
        result = matrix->isSingular();
        break;
    case functionTrace:
        result = matrix->trace();
        break;
    default:
        setErrorWithText(errNotImplemented, vstring(), vstring());
        return {};
    }
    return errorPending() ? ObjectRef{} : ownedScalar(result);
}

// The value of a series at the observation a date text names.
ObjectRef seriesElement(const Value &values, const Value &date)
{
    const vstring *text = stringValueOf(date.get());
    if (!text) {
        raiseOperandTypeError('(', date.type(), typeString);
        return {};
    }
    workfile *wf = currentWorkfile();
    auto *data = dynamic_cast<series *>(values.get());
    if (!wf || !data) {
        if (!wf)
            setErrorWithText(errNoWorkfile, vstring(), vstring());
        else
            raiseOperandTypeErrorText(')', capitalisedTypeName(values.type()), vstring("vector"));
        return {};
    }
    const int obs = wf->dates()->textToObs(text->trimmed());
    if (errorPending())
        return {};
    if (obs < 0 || obs >= wf->obsCount()) {
        setErrorWithText(errIndexRange, vstring(), vstring());
        return {};
    }
    const double *element = data->elementAddress(0, obs);
    return ownedScalar(element ? *element : naValue);
}

ObjectRef twoObjects(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 4))
        return {};
    Value first = getCallArgument(handler, node, 0, true);
    Value second = getCallArgument(handler, node, 1, true);
    if (errorPending() || first.isNull() || second.isNull())
        return {};
    if (node.kind == functionElement)
        return seriesElement(first, second);
    const bool placement = node.kind == functionColumnPlace || node.kind == functionRowPlace ||
                           node.kind == functionMatrixPlace;
    const int least = placement ? typeSym : typeVector;
    for (const Value *value : {&first, &second}) {
        if (value->type() < least) {
            raiseOperandTypeErrorText(')', capitalisedTypeName(value->type()),
                                      vstring(placement ? "matrix" : "vector"));
            return {};
        }
    }
    BaseMatrix *left = asBaseMatrix(first.get());
    BaseMatrix *right = asBaseMatrix(second.get());
    if (!left || !right) {
        raiseOperandTypeErrorText(')', capitalisedTypeName((left ? second : first).type()),
                                  vstring(placement ? "matrix" : "vector"));
        return {};
    }
    BaseMatrix &a = *left;
    BaseMatrix &b = *right;
    if (node.kind == functionOuter)
        return ownedObject(Matrix::outerProduct(a, b));
    if (node.kind == functionDot) {
        auto *vector = dynamic_cast<Vector *>(&a);
        const double product = vector ? vector->innerProduct(b) : naValue;
        return errorPending() ? ObjectRef{} : ownedScalar(product);
    }
    const int i = zeroBasedIndex(numericArgument(handler, node, 2, 1, false));
    const int j = zeroBasedIndex(numericArgument(handler, node, 3, 1, false));
    if (errorPending())
        return {};
    if (node.kind == functionColumnPlace)
        a.placeColumn(b, i);
    else if (node.kind == functionRowPlace)
        a.placeRow(b, i);
    else
        a.placeSubmatrix(b, j, i);
    return errorPending() ? ObjectRef{} : first.take();
}

// @INNER of a series: with the second series (default itself) over the
// sample, given after the series or in second place.
ObjectRef seriesInnerProduct(ExecutionHandler &handler, Node &node, const series &values)
{
    Value second = getCallArgument(handler, node, 1, false);
    if (errorPending())
        return {};
    const bool sampleSecond = second.type() == typeSample;
    if (sampleSecond && node.childCount() > 2) {
        setErrorWithText(errTooManyArguments, vstring(), vstring());
        return {};
    }
    Value held;
    const sample *smpl =
        sampleSecond ? dynamic_cast<const sample *>(second.get())
                     : sampleArgument(handler, node, 2, SampleRefusalKind::illegalSample, held);
    if (!smpl || errorPending())
        return {};
    const object &other =
        second.isNull() || sampleSecond ? static_cast<const object &>(values) : *second.get();
    const auto *otherValues = dynamic_cast<const nvMatrix *>(&other);
    if (!otherValues) {
        raiseOperandTypeError('(', other.typeCode(), typeSeries, objectNameOf(&other));
        return {};
    }
    const double product = innerProductOverSample(values, *otherValues, smpl);
    return errorPending() ? ObjectRef{} : ownedScalar(product);
}

ObjectRef innerProduct(ExecutionHandler &handler, Node &node)
{
    Value x = getCallArgument(handler, node, 0, true);
    if (errorPending() || x.isNull())
        return {};
    const int type = x.type();
    if (tooManyArguments(node, type == typeSeries ? 3 : 2))
        return {};
    double number = naValue;
    if (type == typeScalar && numericValueOf(x.get(), number))
        return ownedScalar(number * number);
    if (type == typeGroup) {
        Value held;
        const sample *smpl =
            sampleArgument(handler, node, 1, SampleRefusalKind::illegalSample, held);
        if (!smpl)
            return {};
        Value values = groupMatrix(*x.get(), true, smpl);
        auto *matrix = dynamic_cast<Matrix *>(values.get());
        return matrix ? ownedObject(matrix->crossProduct(nullptr)) : ObjectRef{};
    }
    if (type == typeMatrix || type == typeSym) {
        Matrix full(*asBaseMatrix(x.get()));
        return errorPending() ? ObjectRef{} : ownedObject(full.crossProduct(nullptr));
    }
    if (const auto *values = type == typeSeries ? dynamic_cast<const series *>(x.get()) : nullptr)
        return seriesInnerProduct(handler, node, *values);
    if (type == typeVector || type == typeCoef) {
        Value y = getCallArgument(handler, node, 1, false);
        if (errorPending())
            return {};
        const object &other = y.isNull() ? *x.get() : *y.get();
        if (other.typeCode() != typeVector) {
            raiseOperandTypeErrorText(')', capitalisedTypeName(other.typeCode()),
                                      vstring("vector"));
            return {};
        }
        const double product = dynamic_cast<const Vector &>(*x.get()).innerProduct(
            dynamic_cast<const nvMatrix &>(other));
        return errorPending() ? ObjectRef{} : ownedScalar(product);
    }
    setErrorWithText(errInnerProduct, vstring(), vstring());
    return {};
}

ObjectRef solveSystem(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 2))
        return {};
    Value a = getCallArgument(handler, node, 0, true);
    Value b = getCallArgument(handler, node, 1, true);
    if (errorPending() || a.isNull() || b.isNull())
        return {};
    const bool square = a.type() == typeSym || a.type() == typeMatrix;
    const bool vector = b.type() >= typeVector;
    if (!square || !vector) {
        setErrorWithText(errSolveMatrix, vstring(), vstring());
        return {};
    }
    if (!checkNoNA(*asBaseMatrix(a.get())) || !checkNoNA(*asBaseMatrix(b.get())))
        return {};
    Matrix full(*asBaseMatrix(a.get()));
    Vector rightHandSide(*asBaseMatrix(b.get()));
    auto solution = std::make_unique<Vector>(full.rowCount());
    if (errorPending())
        return {};
    solveLinearSystem(full, rightHandSide, *solution);
    return ownedObject(solution.release());
}

ObjectRef singularValues(ExecutionHandler &handler, Node &node)
{
    if (tooManyArguments(node, 3))
        return {};
    Value source = getCallArgument(handler, node, 0, true);
    Value valuesTarget = getCallArgument(handler, node, 1, false);
    Value vectorsTarget = getCallArgument(handler, node, 2, false);
    if (errorPending() || source.isNull())
        return {};
    if (!isMatrixLike(source.type())) {
        raiseOperandTypeError('(', source.type(), typeMatrix);
        return {};
    }
    // The outputs are written in place, so only a vector and a matrix are taken.
    if (!valuesTarget.isNull() && valuesTarget.type() != typeVector) {
        raiseOperandTypeError('(', valuesTarget.type(), typeVector);
        return {};
    }
    if (!vectorsTarget.isNull() && vectorsTarget.type() != typeMatrix) {
        raiseOperandTypeError('(', vectorsTarget.type(), typeMatrix);
        return {};
    }
    auto u = std::make_unique<Matrix>(*asBaseMatrix(source.get()));
    if (errorPending() || !checkNoNA(*u))
        return {};
    Vector values;
    Matrix vectors;
    singularValueDecomposition(*u, values, vectors);
    if (errorPending())
        return {};
    if (!valuesTarget.isNull() &&
        !BaseMatrix::assign(valuesTarget.get(), &values, true, nullptr, nullptr, nullptr, false))
        return {};
    if (!vectorsTarget.isNull() &&
        !BaseMatrix::assign(vectorsTarget.get(), &vectors, true, nullptr, nullptr, nullptr, false))
        return {};
    return ownedObject(u.release());
}

// Whether @COV and @COR take the type as a vector-like argument.
bool isCovarianceVector(int type)
{
    return type == typeVector || type == typeCoef || type == typeSeries;
}

// @COV or @COR of two vectors or series; series over the sample given third.
ObjectRef pairCovariance(ExecutionHandler &handler, Node &node, const Value &x, bool correlation)
{
    if (tooManyArguments(node, x.type() == typeSeries ? 3 : 2))
        return {};
    if (node.childCount() < 2) {
        setErrorWithText(errMoreArgumentsRequired, vstring(), vstring());
        return {};
    }
    Value y = columnArgument(handler, node, 1, true);
    if (errorPending() || y.isNull())
        return {};
    if (!isCovarianceVector(y.type())) {
        raiseOperandTypeErrorText(')', capitalisedTypeName(y.type()), vstring("vector"));
        return {};
    }
    const auto &other = dynamic_cast<const nvMatrix &>(*y.get());
    if (const auto *values = dynamic_cast<const series *>(x.get())) {
        Value held;
        const sample *smpl =
            sampleArgument(handler, node, 2, SampleRefusalKind::expectingSample, held);
        if (!smpl)
            return {};
        return ownedObject(values->covarianceWith(other, 0, 0, smpl, correlation));
    }
    return ownedObject(dynamic_cast<Vector &>(*x.get()).covarianceWith(other, correlation));
}

ObjectRef covariance(ExecutionHandler &handler, Node &node)
{
    const bool correlation = node.kind == functionCorrelation;
    if (node.childCount() == 0) {
        setErrorWithText(errMoreArgumentsRequired, vstring(), vstring());
        return {};
    }
    Value x = columnArgument(handler, node, 0, true);
    if (errorPending() || x.isNull())
        return {};
    const int type = x.type();
    if (isCovarianceVector(type))
        return pairCovariance(handler, node, x, correlation);
    if (type != typeGroup && type != typeSym && type != typeMatrix) {
        setErrorWithText(errInvalidObjectType,
                         capitalisedTypeName(type) + " " + objectNameOf(x.get()), vstring());
        return {};
    }
    if (tooManyArguments(node, type == typeGroup ? 2 : 1))
        return {};
    if (type == typeGroup) {
        Value held;
        const sample *smpl =
            sampleArgument(handler, node, 1, SampleRefusalKind::expectingSample, held);
        if (!smpl)
            return {};
        x = groupMatrix(*x.get(), true, smpl);
    }
    auto *matrix = dynamic_cast<nvMatrix *>(x.get());
    return matrix ? ownedObject(matrix->covarianceOrCorrelation(correlation)) : ObjectRef{};
}

// The source of @CONVERT; written x(i), a group's member i, or a series
// with the index passed on as the lag of its values.
Value conversionSource(ExecutionHandler &handler, Node &node, vstring &lagText)
{
    if (!isIndexedArgument(node, 0))
        return getCallArgument(handler, node, 0, true);
    Node &argument = *node.child(0);
    const double index = numericArgument(handler, argument, 1, 0, true);
    Value whole = getCallArgument(handler, argument, 0, true);
    if (errorPending() || whole.isNull())
        return {};
    if (auto *group = dynamic_cast<series_list *>(whole.get()))
        return Value(groupMember(*group, index - 1));
    if (whole.type() != typeSeries)
        return whole;
    if (isNA(index) || std::fabs(index) > largestDimension || index != std::trunc(index)) {
        setErrorWithText(errInvalidIndex, vstring(), vstring(formatNumber(index)));
        return {};
    }
    lagText = vstring(std::to_string(static_cast<long long>(index)));
    return whole;
}

// @CONVERT: a series as a column vector, a group as a matrix, over the sample.
ObjectRef convertToMatrix(ExecutionHandler &handler, Node &node)
{
    vstring lagText;
    Value source = conversionSource(handler, node, lagText);
    if (errorPending() || source.isNull())
        return {};
    const int type = source.type();
    if (type != typeSeries && type != typeGroup) {
        setErrorWithText(errNotConvertible, capitalisedTypeName(type), vstring());
        return {};
    }
    Value held;
    const sample *smpl = sampleArgument(handler, node, 1, SampleRefusalKind::expectingSample, held);
    if (!smpl)
        return {};
    std::unique_ptr<BaseMatrix> made;
    if (type == typeSeries)
        made = std::make_unique<Vector>();
    else
        made = std::make_unique<Matrix>();
    if (!BaseMatrix::assign(made.get(), source.get(), true, smpl,
                            lagText.isEmpty() ? nullptr : &lagText, nullptr, false))
        return {};
    return ownedObject(made.release());
}

ObjectRef convert(ExecutionHandler &handler, Node &node)
{
    if (node.childCount() == 0) {
        setErrorWithText(errMoreArgumentsRequired, vstring(), vstring());
        return {};
    }
    if (tooManyArguments(node, node.kind == functionConvert ? 2 : 1))
        return {};
    if (node.kind == functionConvert)
        return convertToMatrix(handler, node);
    Value source = getCallArgument(handler, node, 0, true);
    if (errorPending() || source.isNull())
        return {};
    const int type = source.type();
    if (node.kind == functionExplode) {
        if (type != typeSym) {
            raiseOperandTypeErrorText('(', capitalisedTypeName(type), vstring("sym"));
            return {};
        }
        return ownedObject(new Matrix(*asBaseMatrix(source.get())));
    }
    auto *matrix = type == typeMatrix ? dynamic_cast<Matrix *>(source.get()) : nullptr;
    if (!matrix) {
        raiseOperandTypeErrorText('(', capitalisedTypeName(type), vstring("matrix"));
        return {};
    }
    return ownedObject(Matrix::copyLowerToTriangular(*matrix, nullptr, false));
}

// A 1-based table index or size argument: at least 1 (0 for a width) and
// whole, else error 290.
bool tableNumber(double value, double least, int &out)
{
    if (isNA(value) || value < least || value > largestDimension) {
        setErrorWithText(errTableIndex, vstring(), vstring());
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// The optional format and justification arguments of SETCELL (children 4
// and 5): a number is the format w.d, a string's first letter the
// justification; the later one of a kind wins.
bool cellOptions(ExecutionHandler &handler, Node &node, double &format, int &justification)
{
    for (int i = 4; i < node.childCount(); ++i) {
        Value option = getCallArgument(handler, node, i, true);
        if (errorPending())
            return false;
        if (const vstring *text = stringValueOf(option.get())) {
            const vstring letter = text->trimmed().left(1);
            const char first = letter.isEmpty() ? '\0' : letter[0];
            switch (std::toupper(static_cast<unsigned char>(first))) {
            case 'L':
                justification = justifyLeft;
                break;
            case 'R':
                justification = justifyRight;
                break;
            case 'C':
                justification = justifyCentre;
                break;
            default:
                setErrorWithText(errInvalidJustification, vstring(), vstring());
                return false;
            }
        } else if (option.type() == typeScalar) {
            (void)numericValueOf(option.get(), format);
        } else {
            setErrorWithText(errInvalidArgument, vstring(), vstring());
            return false;
        }
    }
    return true;
}

bool setCell(ExecutionHandler &handler, Node &node, nobject &table)
{
    const double row = numericArgument(handler, node, 1, 0, true);
    const double column = numericArgument(handler, node, 2, 0, true);
    Value value = getCallArgument(handler, node, 3, true);
    if (errorPending())
        return false;
    const vstring *text = stringValueOf(value.get());
    if (!text && value.type() != typeScalar) {
        setErrorWithText(errTableValue, vstring(), vstring());
        return false;
    }
    double format = 0;
    int justification = justifyNone;
    if (!cellOptions(handler, node, format, justification))
        return false;
    const int r = zeroBasedIndex(row);
    const int c = zeroBasedIndex(column);
    TableStatementHook &tables = tableStatementHook();
    if (!tables.checkCellIndex(table, r, c))
        return false;
    if (text)
        return tables.setCellText(table, r, c, *text, justification);
    double number = naValue;
    (void)numericValueOf(value.get(), number);
    // A format without decimals is also the cell's integer display setting.
    const bool whole = !isNA(format) && std::fmod(std::floor(format * 100), 100) == 0;
    const int integerDigits = whole ? static_cast<int>(format) : -1;
    return tables.setCellNumber(table, r, c, number, isNA(format) ? 0 : format, justification,
                                integerDigits);
}

ObjectRef tableStatement(ExecutionHandler &handler, Node &node)
{
    const int most = node.kind == functionSetCell ? 6 : node.kind == functionSetLine ? 2 : 3;
    if (tooManyArguments(node, most))
        return {};
    Value table = getCallArgument(handler, node, 0, true);
    if (errorPending() || table.isNull())
        return {};
    auto *named = dynamic_cast<nobject *>(table.get());
    if (table.type() != typeTable || !named) {
        if (node.kind == functionSetCell)
            setErrorWithText(errNotATable, vstring(), vstring());
        else
            raiseOperandTypeErrorText('(', capitalisedTypeName(table.type()), vstring("table"));
        return {};
    }
    bool done = false;
    int first = 0;
    int second = 0;
    if (node.kind == functionSetCell) {
        done = setCell(handler, node, *named);
    } else if (node.kind == functionSetLine) {
        done = tableNumber(numericArgument(handler, node, 1, 0, true), 1, first) &&
               tableStatementHook().insertRule(*named, first - 1);
    } else {
        const double column = numericArgument(handler, node, 1, 0, true);
        const double width = numericArgument(handler, node, 2, 0, true);
        done = !errorPending() && tableNumber(column, 1, first) && tableNumber(width, 0, second) &&
               tableStatementHook().setColumnWidth(*named, first - 1,
                                                   static_cast<int>(std::lround(width * 10)));
    }
    if (done && !errorPending())
        named->markModified();
    return {};
}

} // namespace

ObjectRef evaluateMatrixFunction(ExecutionHandler &handler, Node &node, FunctionFamily family)
{
    switch (family) {
    case FunctionFamily::matrixCreation:
        return createFilled(handler, node);
    case FunctionFamily::matrixExtraction:
        return extract(handler, node);
    case FunctionFamily::matrixTransform:
        return transform(handler, node);
    case FunctionFamily::matrixSummary:
        return summarise(handler, node);
    case FunctionFamily::placement:
        return twoObjects(handler, node);
    case FunctionFamily::innerProduct:
        return innerProduct(handler, node);
    case FunctionFamily::solveSystem:
        return solveSystem(handler, node);
    case FunctionFamily::singularValues:
        return singularValues(handler, node);
    case FunctionFamily::covariance:
        return covariance(handler, node);
    case FunctionFamily::conversion:
        return convert(handler, node);
    case FunctionFamily::tableStatement:
        return tableStatement(handler, node);
    case FunctionFamily::resample:
        return evalResample(handler, node);
    case FunctionFamily::permute:
        return evalPermute(handler, node);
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
    case FunctionFamily::clock:
    case FunctionFamily::comparison:
    case FunctionFamily::arithmetic:
        break;
    }
    assert(false && "a family of another evaluator reached the matrix functions");
    setErrorWithText(errInvalidParseNode, vstring(),
                     vstring("node type(" + std::to_string(node.kind) + ")"));
    return {};
}

} // namespace zolvin
