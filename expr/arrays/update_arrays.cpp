// update_arrays.cpp: the shapes of expression arrays: `UpdateMatrix`, `UpdateTriangularMatrix` and
// `UpdateVector`, their addressing, whole-array setters, copies, blocks and texts.
#include "expr/arrays/expression_array.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <algorithm>
#include <string>
#include <utility>

namespace zolvin {

namespace {

using ElementList = std::vector<std::pair<int, int>>;

// The elements (rows[a], columns[b]), rows first.
ElementList blockElements(const std::vector<int> &rows, const std::vector<int> &columns)
{
    // The lists are used as given, with no sorting or removal of duplicates: rows {2, 0} and
    // columns {1} give (2, 1), (0, 1). An empty list on either side gives no elements.
    ElementList elements;
    for (const int row : rows)
        for (const int column : columns)
            elements.emplace_back(row, column);
    return elements;
}

// The elements (list[a], list[b]) with b <= a.
ElementList lowerBlockElements(const std::vector<int> &list)
{
    // The condition b <= a compares places in the list, not the indexes stored there. For the list
    // {2, 0} the result is (2, 2), (0, 2), (0, 0), so an unsorted list also yields elements above
    // the diagonal, and the callers hand these to handleAt, kindAt and equationsOf as they are.
    ElementList elements;
    for (std::size_t a = 0; a < list.size(); ++a)
        for (std::size_t b = 0; b <= a; ++b)
            elements.emplace_back(list[a], list[b]);
    return elements;
}

// A vector is addressed as a shape of n rows and one column, so each index is paired with column 0
// to suit the element-based helpers.
ElementList vectorElements(const std::vector<int> &list)
{
    ElementList elements;
    for (const int i : list)
        elements.emplace_back(i, 0);
    return elements;
}

// Every element of a rows x columns shape, row by row or column by column.
ElementList allElements(int rows, int columns, bool byRows)
{
    ElementList elements;
    // For a 2 x 3 shape, byRows starts (0, 0), (0, 1), (0, 2), (1, 0), while the other order
    // starts (0, 0), (1, 0), (0, 1). The order decides how the joined texts read.
    if (byRows) {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j)
                elements.emplace_back(i, j);
        return elements;
    }
    for (int j = 0; j < columns; ++j)
        for (int i = 0; i < rows; ++i)
            elements.emplace_back(i, j);
    return elements;
}

// Reads one source value for the setters that take numeric matrices. A cell without an address
// becomes naValue, so a gap in the source is stored as a missing value and does not stop the copy.
double elementOf(const nvMatrix &source, int i, int j)
{
    // elementAddress takes the column first, so the arguments are swapped against the (i, j) order
    // used in the rest of this code.
    const double *address = source.elementAddress(j, i);
    return address ? *address : naValue;
}

} // namespace

// --- UpdateMatrix ---

UpdateMatrix::UpdateMatrix(const nobject *context) : ExpressionArray(ShapeKind::General, context) {}

void UpdateMatrix::resize(int rows, int columns)
{
    reshape(rows, columns);
}

// The set, replace and assign variants of each setter differ only in the SetMode they pass on. The
// integer result of the shared routine is returned unchanged.
int UpdateMatrix::setElementConstant(double value, int i, int j)
{
    return setConstantAt(value, i, j, SetMode::Set);
}
int UpdateMatrix::replaceElementConstant(double value, int i, int j)
{
    return setConstantAt(value, i, j, SetMode::Replace);
}
int UpdateMatrix::assignElementConstant(double value, int i, int j)
{
    return setConstantAt(value, i, j, SetMode::Assign);
}
// Joins all element texts row by row with the same separator everywhere, also between the last
// element of one row and the first of the next: a 2 x 2 array with separator ";" gives a;b;c;d. An
// array without elements gives an empty text.
vstring UpdateMatrix::toText(const vstring &separator) const
{
    std::string joined;
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < columns_; ++j) {
            // The separator goes in front of each element except (0, 0), which avoids a trailing
            // one without having to know which element is last.
            if (i != 0 || j != 0)
                joined += separator.view();
            joined += textAt(i, j).view();
        }
    return vstring(std::string_view(joined));
}

// The symbol table and the offset are passed on untouched. The scalar text setters further down
// take neither.
int UpdateMatrix::setElementText(const vstring &text, int i, int j, const MathSymTable *table,
                                 int offset)
{
    return setTextAt(text, i, j, table, offset, SetMode::Set);
}
int UpdateMatrix::replaceElementText(const vstring &text, int i, int j, const MathSymTable *table,
                                     int offset)
{
    return setTextAt(text, i, j, table, offset, SetMode::Replace);
}
int UpdateMatrix::assignElementText(const vstring &text, int i, int j, const MathSymTable *table,
                                    int offset)
{
    return setTextAt(text, i, j, table, offset, SetMode::Assign);
}
int UpdateMatrix::setElementExpr(const MathExpr &expression, int i, int j, int offset)
{
    return setExprAt(expression, i, j, offset, SetMode::Set);
}
int UpdateMatrix::replaceElementExpr(const MathExpr &expression, int i, int j, int offset)
{
    return setExprAt(expression, i, j, offset, SetMode::Replace);
}
int UpdateMatrix::assignElementExpr(const MathExpr &expression, int i, int j, int offset)
{
    return setExprAt(expression, i, j, offset, SetMode::Assign);
}
int UpdateMatrix::setElementScalarText(const vstring &text, int i, int j)
{
    return setScalarTextAt(text, i, j, SetMode::Set);
}
int UpdateMatrix::replaceElementScalarText(const vstring &text, int i, int j)
{
    return setScalarTextAt(text, i, j, SetMode::Replace);
}
int UpdateMatrix::assignElementScalarText(const vstring &text, int i, int j)
{
    return setScalarTextAt(text, i, j, SetMode::Assign);
}
int UpdateMatrix::addElementEquation(const MathExpr &expression, int i, int j, int offset)
{
    return addEquationAt(expression, i, j, offset);
}
int UpdateMatrix::recompileElementEquation(const MathExpr &expression, int i, int j, int offset)
{
    return recompileEquationAt(expression, i, j, offset);
}
int UpdateMatrix::assignElementEquation(const MathExpr &expression, int i, int j, int offset)
{
    return assignEquationAt(expression, i, j, offset);
}

// Does nothing while an error is pending. The check is made here, before storeValueAt, so the
// loops below that test once at their start can call storeValueAt directly.
void UpdateMatrix::storeValue(double value, int i, int j)
{
    if (!errorPending())
        storeValueAt(value, i, j);
}

// Touches just the elements whose handle is unspecifiedElement. Elements that have an equation, or
// a negative handle of another meaning, keep what they hold.
void UpdateMatrix::fillUnsetElements(double value)
{
    if (errorPending())
        return;
    for (int j = 0; j < columns_; ++j)
        for (int i = 0; i < rows_; ++i)
            if (handleAt(i, j) == unspecifiedElement)
                storeValueAt(value, i, j);
}

void UpdateMatrix::setAllConstant(double value)
{
    if (errorPending())
        return;
    // The fill that follows skips specified elements, so the value reaches the whole array only if
    // reshape has put the elements back to unspecified first. Keep this order.
    reshape(rows_, columns_);
    fillUnsetElements(value);
}

// The source must already have the shape of this array; it is not resized to fit. The comparison
// comes before reshape, so on a mismatch the error code is set and the existing elements stay as
// they were.
bool UpdateMatrix::setValues(const Matrix &source)
{
    if (errorPending())
        return false;
    if (source.rowCount() != rows_ || source.columnCount() != columns_) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    reshape(rows_, columns_);
    for (int j = 0; j < columns_; ++j)
        for (int i = 0; i < rows_; ++i)
            storeValueAt(elementOf(source, i, j), i, j);
    return true;
}

// Expands a triangular source into a full square array, which is why this array has to be square
// as well as of equal size.
bool UpdateMatrix::setValuesFromSym(const TriangularMatrix &source)
{
    if (errorPending())
        return false;
    if (source.rowCount() != rows_ || rows_ != columns_) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    reshape(rows_, columns_);
    // With the larger index first, each read falls in the lower triangle: both (0, 2) and (2, 0)
    // take their value from source element (2, 0).
    for (int j = 0; j < columns_; ++j)
        for (int i = 0; i < rows_; ++i)
            storeValueAt(elementOf(source, std::max(i, j), std::min(i, j)), i, j);
    return true;
}

// Rearranges the stored values and handles for the swapped shape. Equations keep their numbers, so
// handles move without being renumbered, and kinds_ and offsets_, which are indexed by equation
// number, need no change.
void UpdateMatrix::transpose()
{
    if (errorPending() || mirrored_) // a mirrored array is its own transpose
        return;
    const int r = rows_;
    const int c = columns_;
    // New buffers are filled first because an in-place move would overwrite elements of a
    // non-square array that have not been read yet.
    std::vector<double> values(values_.size());
    std::vector<int> handles(handles_.size());
    for (int j = 0; j < c; ++j)
        for (int i = 0; i < r; ++i) {
            // Storage runs column by column, so element (i, j) sits at i + j * r before and, as
            // element (j, i), at j + i * c after.
            values[j + i * c] = values_[i + j * r];
            handles[j + i * c] = handles_[i + j * r];
        }
    values_ = std::move(values);
    handles_ = std::move(handles);
    // Each equation's position is split into its row (position % r) and column (position / r) and
    // rebuilt for the new shape. In a 2 x 3 array, element (0, 1) is at position 2, which becomes
    // (2 % 2) * 3 + 2 / 2 = 1. The old dimensions are needed for this, hence the saved r and c.
    for (int &position : positions_)
        position = (position % r) * c + position / r;
    rows_ = c;
    columns_ = r;
}

// Copying an array onto itself is left out, as is any copy while an error is pending.
void UpdateMatrix::copyFrom(const UpdateMatrix &source)
{
    if (!errorPending() && &source != this)
        copyEquationsFrom(source);
}

// Builds a full square array in two passes: first the values and negative handles, then the
// equations, each of which is added from its text and then attached to its element. Unlike the
// value setters, it takes its size from the source.
void UpdateMatrix::copyFromSym(const UpdateTriangularMatrix &source)
{
    if (errorPending())
        return;
    // The compile context is taken over before any equation is added, so that the source's texts
    // are added under the context they belong to.
    compileContext_ = source.compileContext_;
    equations_.setCompileContext(compileContext_);
    reshape(source.rows_, source.rows_);
    // The loops below visit only i >= j, so the flag has to be set before the first writeElement
    // for the upper half to be covered. It also makes transpose return early.
    mirrored_ = true;
    // The two mirror elements share the symmetric element's value and equation.
    const int n = source.rows_;
    for (int j = 0; j < n; ++j)
        for (int i = j; i < n; ++i) {
            // A handle of zero or more is an equation number, and that equation does not exist in
            // this array yet. Such an element is written as unspecified for now and gets its
            // handle in the second pass; negative handles are copied as they are.
            const int handle = source.handleAt(i, j);
            writeElement(i, j, source.valueAt(i, j), handle >= 0 ? unspecifiedElement : handle);
        }
    for (int k = 0; k < source.equationCount(); ++k) {
        vstring text = source.equations_.equation(k)->text();
        // On failure the copy stops part way, and the elements of the remaining equations stay
        // unspecified. The parallel lists below are extended only after success, so they keep one
        // entry for each equation.
        if (!equations_.addEquation(text, equationSetExpressionFlag))
            return;
        // Both arrays are n x n, so a source position can be used here unchanged.
        positions_.push_back(source.positions_[k]);
        kinds_.push_back(source.kinds_[k]);
        offsets_.push_back(source.offsets_[k]);
        int i = 0;
        int j = 0;
        elementOfPosition(source.positions_[k], i, j);
        // The number k is valid as a handle because the equations are added in source order, so
        // each one keeps the number it had. That holds only if the list was empty when the loop
        // began.
        writeElement(i, j, source.valueAt(i, j), k);
    }
}

void UpdateMatrix::copyFromVector(const UpdateVector &source)
{
    if (errorPending())
        return;
    copyEquationsFrom(source);
    // A flag left over from an earlier copyFromSym must not survive: the array is now a single
    // column, and with the flag set transpose would do nothing.
    mirrored_ = false;
}

// Turns the index lists into elements, the elements into equation numbers, and evaluates those.
// The time argument is fixed at 0 and the last flag is false; evaluateBlockAt passes its own t and
// true.
bool UpdateMatrix::evaluateBlock(const std::vector<int> &rows, const std::vector<int> &columns)
{
    return evaluateListed(equationsOf(blockElements(rows, columns)), 0, false);
}

bool UpdateMatrix::evaluateFixedInBlock(const std::vector<int> &rows,
                                        const std::vector<int> &columns)
{
    std::vector<int> chosen;
    // equationsOf returns equation numbers, which index kinds_ directly. Only equations of kind 3
    // are evaluated here.
    for (const int k : equationsOf(blockElements(rows, columns)))
        if (kinds_[k] == 3)
            chosen.push_back(k);
    return evaluateListed(chosen, 0, false);
}

bool UpdateMatrix::evaluateBlockAt(int t, const std::vector<int> &rows,
                                   const std::vector<int> &columns)
{
    std::vector<int> chosen;
    // Kind 2 is left out at all times and kind 3 as soon as t reaches 1. With equations of kinds
    // 1, 2 and 3 in the block, t = 0 evaluates kinds 1 and 3, while t = 1 evaluates kind 1 alone.
    for (const int k : equationsOf(blockElements(rows, columns)))
        if (kinds_[k] != 2 && (kinds_[k] != 3 || t < 1))
            chosen.push_back(k);
    return evaluateListed(chosen, t, true);
}

// Packs the chosen elements into the target by their places in the lists: with rows {4, 1} and
// columns {2}, element (4, 2) goes to target cell (0, 0) and element (1, 2) to cell (1, 0).
void UpdateMatrix::copyValuesOfBlock(Matrix &target, const std::vector<int> &rows,
                                     const std::vector<int> &columns) const
{
    if (errorPending())
        return;
    for (std::size_t b = 0; b < columns.size(); ++b)
        for (std::size_t a = 0; a < rows.size(); ++a)
            if (double *address = target.elementAddress(static_cast<int>(b), static_cast<int>(a)))
                *address = valueAt(rows[a], columns[b]);
}

// Scans the handles, not the values, so an element holding naValue still counts as specified. An
// array with no elements is fully specified.
bool UpdateMatrix::isFullySpecified() const
{
    return !errorPending() &&
           std::find(handles_.begin(), handles_.end(), unspecifiedElement) == handles_.end();
}

// An empty row or column list selects nothing and gives true, unless an error is pending.
bool UpdateMatrix::isBlockFullySpecified(const std::vector<int> &rows,
                                         const std::vector<int> &columns) const
{
    if (errorPending())
        return false;
    for (const auto &[i, j] : blockElements(rows, columns))
        if (handleAt(i, j) == unspecifiedElement)
            return false;
    return true;
}

// With flag 1, index names a column and the rows are walked: index 2 tests (0, 2), (1, 2) and so
// on. With any other flag, index names a row and its columns are walked.
bool UpdateMatrix::isLineFullySpecified(int index, int flag) const
{
    if (errorPending())
        return false;
    const int count = flag == 1 ? rows_ : columns_;
    for (int n = 0; n < count; ++n)
        if (handleAt(flag == 1 ? n : index, flag == 1 ? index : n) == unspecifiedElement)
            return false;
    return true;
}

// Accepts kinds 0 and 2 and stops at the first element of another kind. isBlockConstant accepts
// kind 3 as well, so a block that passes here passes there too.
bool UpdateMatrix::isBlockNumeric(const std::vector<int> &rows,
                                  const std::vector<int> &columns) const
{
    if (errorPending())
        return false;
    for (const auto &[i, j] : blockElements(rows, columns))
        if (kindAt(i, j) != 0 && kindAt(i, j) != 2)
            return false;
    return true;
}

bool UpdateMatrix::isBlockConstant(const std::vector<int> &rows,
                                   const std::vector<int> &columns) const
{
    if (errorPending())
        return false;
    for (const auto &[i, j] : blockElements(rows, columns))
        if (kindAt(i, j) != 0 && kindAt(i, j) != 2 && kindAt(i, j) != 3)
            return false;
    return true;
}

// A pending error gives false here as well, so false does not by itself prove that the block has
// no element of kind 1.
bool UpdateMatrix::hasRandomElementsInBlock(const std::vector<int> &rows,
                                            const std::vector<int> &columns) const
{
    if (errorPending())
        return false;
    for (const auto &[i, j] : blockElements(rows, columns))
        if (kindAt(i, j) == 1)
            return true;
    return false;
}

vstring UpdateMatrix::textOfElements(const vstring &separator) const
{
    return joinTexts(allElements(rows_, columns_, true), separator, 0);
}

// Uses the same element order as textOfElements but hands joinTexts the number of columns where
// the other passes 0.
vstring UpdateMatrix::textByRows(const vstring &separator) const
{
    return joinTexts(allElements(rows_, columns_, true), separator, columns_);
}

// A 2 x 2 array is listed as (0, 0), (1, 0), (0, 1), (1, 1), with 0 as the last argument, as in
// textOfElements.
vstring UpdateMatrix::textByColumns(const vstring &separator) const
{
    return joinTexts(allElements(rows_, columns_, false), separator, 0);
}

// --- UpdateTriangularMatrix ---

UpdateTriangularMatrix::UpdateTriangularMatrix(const nobject *context)
    : ExpressionArray(ShapeKind::Symmetric, context)
{
}

// Both dimensions are always given as n, which is why the methods of this class can use rows_ as
// the limit for rows and columns alike.
void UpdateTriangularMatrix::resize(int n)
{
    reshape(n, n);
}

// The setters of this class pass i and j on in the order given, without swapping them into the
// lower triangle first.
int UpdateTriangularMatrix::setElementConstant(double value, int i, int j)
{
    return setConstantAt(value, i, j, SetMode::Set);
}
int UpdateTriangularMatrix::replaceElementConstant(double value, int i, int j)
{
    return setConstantAt(value, i, j, SetMode::Replace);
}
int UpdateTriangularMatrix::assignElementConstant(double value, int i, int j)
{
    return setConstantAt(value, i, j, SetMode::Assign);
}
int UpdateTriangularMatrix::setElementText(const vstring &text, int i, int j,
                                           const MathSymTable *table, int offset)
{
    return setTextAt(text, i, j, table, offset, SetMode::Set);
}
int UpdateTriangularMatrix::replaceElementText(const vstring &text, int i, int j,
                                               const MathSymTable *table, int offset)
{
    return setTextAt(text, i, j, table, offset, SetMode::Replace);
}
int UpdateTriangularMatrix::assignElementText(const vstring &text, int i, int j,
                                              const MathSymTable *table, int offset)
{
    return setTextAt(text, i, j, table, offset, SetMode::Assign);
}
int UpdateTriangularMatrix::setElementExpr(const MathExpr &expression, int i, int j, int offset)
{
    return setExprAt(expression, i, j, offset, SetMode::Set);
}
int UpdateTriangularMatrix::replaceElementExpr(const MathExpr &expression, int i, int j, int offset)
{
    return setExprAt(expression, i, j, offset, SetMode::Replace);
}
int UpdateTriangularMatrix::assignElementExpr(const MathExpr &expression, int i, int j, int offset)
{
    return setExprAt(expression, i, j, offset, SetMode::Assign);
}
int UpdateTriangularMatrix::setElementScalarText(const vstring &text, int i, int j)
{
    return setScalarTextAt(text, i, j, SetMode::Set);
}
int UpdateTriangularMatrix::replaceElementScalarText(const vstring &text, int i, int j)
{
    return setScalarTextAt(text, i, j, SetMode::Replace);
}
int UpdateTriangularMatrix::assignElementScalarText(const vstring &text, int i, int j)
{
    return setScalarTextAt(text, i, j, SetMode::Assign);
}
int UpdateTriangularMatrix::addElementEquation(const MathExpr &expression, int i, int j, int offset)
{
    return addEquationAt(expression, i, j, offset);
}
int UpdateTriangularMatrix::recompileElementEquation(const MathExpr &expression, int i, int j,
                                                     int offset)
{
    return recompileEquationAt(expression, i, j, offset);
}
int UpdateTriangularMatrix::assignElementEquation(const MathExpr &expression, int i, int j,
                                                  int offset)
{
    return assignEquationAt(expression, i, j, offset);
}

void UpdateTriangularMatrix::storeValue(double value, int i, int j)
{
    if (!errorPending())
        storeValueAt(value, i, j);
}

// Starting i at j visits each symmetric pair once, through its lower element.
void UpdateTriangularMatrix::fillUnsetElements(double value)
{
    if (errorPending())
        return;
    for (int j = 0; j < rows_; ++j)
        for (int i = j; i < rows_; ++i)
            if (handleAt(i, j) == unspecifiedElement)
                storeValueAt(value, i, j);
}

// Comparing the row count is enough, as a triangular source is square. Only elements with i >= j
// are read and stored.
bool UpdateTriangularMatrix::setValues(const TriangularMatrix &source)
{
    if (errorPending())
        return false;
    if (source.rowCount() != rows_) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    reshape(rows_, rows_);
    for (int j = 0; j < rows_; ++j)
        for (int i = j; i < rows_; ++i)
            storeValueAt(elementOf(source, i, j), i, j);
    return true;
}

// Takes the lower half of a full square matrix and ignores the upper half without comparing the
// two: with 7 at (1, 0) and 5 at (0, 1), the value stored for the pair is 7.
bool UpdateTriangularMatrix::setValuesFromMatrix(const Matrix &source)
{
    if (errorPending())
        return false;
    if (source.rowCount() != rows_ || source.columnCount() != rows_) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    reshape(rows_, rows_);
    for (int j = 0; j < rows_; ++j)
        for (int i = j; i < rows_; ++i)
            storeValueAt(elementOf(source, i, j), i, j);
    return true;
}

void UpdateTriangularMatrix::copyFrom(const UpdateTriangularMatrix &source)
{
    if (!errorPending() && &source != this)
        copyEquationsFrom(source);
}

// Keeps the lower half of a square expression matrix, with its values, handles and equations.
// Equations above the diagonal are dropped, so the remaining ones are numbered afresh in the order
// the loops meet them.
bool UpdateTriangularMatrix::copyFromMatrix(const UpdateMatrix &source)
{
    if (errorPending())
        return false;
    if (source.rows_ != source.columns_) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    compileContext_ = source.compileContext_;
    equations_.setCompileContext(compileContext_);
    reshape(source.rows_, source.rows_);
    for (int j = 0; j < rows_; ++j)
        for (int i = j; i < rows_; ++i) {
            const int handle = source.handleAt(i, j);
            // The element is first written without its equation. If adding the equation then
            // fails, it is left unspecified and does not refer to an equation that was not added.
            writeElement(i, j, source.valueAt(i, j), handle >= 0 ? unspecifiedElement : handle);
            if (handle < 0)
                continue;
            vstring text = source.equations_.equation(handle)->text();
            if (!equations_.addEquation(text, equationSetExpressionFlag))
                return false;
            positions_.push_back(positionOf(i, j));
            // The kind and offset are looked up under the source's handle, because the equation's
            // number here may differ.
            kinds_.push_back(source.kinds_[handle]);
            offsets_.push_back(source.offsets_[handle]);
            // The new handle is the number of the equation just added. If a 2 x 2 source has
            // equations 0, 1 and 2 at (0, 0), (0, 1) and (1, 0), number 1 is skipped and element
            // (1, 0) gets handle 1 here.
            writeElement(i, j, source.valueAt(i, j), equationCount() - 1);
        }
    return true;
}

// One list serves as both rows and columns, and only pairs with b <= a are collected, so each
// symmetric pair of a list without duplicates is looked up once.
bool UpdateTriangularMatrix::evaluateBlock(const std::vector<int> &list)
{
    return evaluateListed(equationsOf(lowerBlockElements(list)), 0, false);
}

bool UpdateTriangularMatrix::evaluateFixedInBlock(const std::vector<int> &list)
{
    std::vector<int> chosen;
    for (const int k : equationsOf(lowerBlockElements(list)))
        if (kinds_[k] == 3)
            chosen.push_back(k);
    return evaluateListed(chosen, 0, false);
}

bool UpdateTriangularMatrix::evaluateBlockAt(int t, const std::vector<int> &list)
{
    std::vector<int> chosen;
    // The choice by kind is the same as in UpdateMatrix::evaluateBlockAt; kind 3 takes part only
    // while t is below 1.
    for (const int k : equationsOf(lowerBlockElements(list)))
        if (kinds_[k] != 2 && (kinds_[k] != 3 || t < 1))
            chosen.push_back(k);
    return evaluateListed(chosen, t, true);
}

bool UpdateTriangularMatrix::isFullySpecified() const
{
    return !errorPending() &&
           std::find(handles_.begin(), handles_.end(), unspecifiedElement) == handles_.end();
}

bool UpdateTriangularMatrix::isBlockFullySpecified(const std::vector<int> &list) const
{
    if (errorPending())
        return false;
    for (const auto &[i, j] : lowerBlockElements(list))
        if (handleAt(i, j) == unspecifiedElement)
            return false;
    return true;
}

bool UpdateTriangularMatrix::isLineFullySpecified(int index, int flag) const
{
    if (errorPending())
        return false;
    // In a symmetric array the row and the column of one index hold the same elements, so a single
    // walk answers for either value of flag. It passes n beyond index too, and so depends on
    // handleAt accepting elements above the diagonal.
    for (int n = 0; n < rows_; ++n)
        if (handleAt(index, n) == unspecifiedElement)
            return false;
    return true;
}

bool UpdateTriangularMatrix::isBlockNumeric(const std::vector<int> &list) const
{
    if (errorPending())
        return false;
    // Checking the lower pairs is enough, since the mirrored pair shares the same element.
    for (const auto &[i, j] : lowerBlockElements(list))
        if (kindAt(i, j) != 0 && kindAt(i, j) != 2)
            return false;
    return true;
}

bool UpdateTriangularMatrix::isBlockConstant(const std::vector<int> &list) const
{
    if (errorPending())
        return false;
    for (const auto &[i, j] : lowerBlockElements(list))
        if (kindAt(i, j) != 0 && kindAt(i, j) != 2 && kindAt(i, j) != 3)
            return false;
    return true;
}

bool UpdateTriangularMatrix::hasRandomElementsInBlock(const std::vector<int> &list) const
{
    if (errorPending())
        return false;
    for (const auto &[i, j] : lowerBlockElements(list))
        if (kindAt(i, j) == 1)
            return true;
    return false;
}

// Lists the full square, so each off-diagonal element appears twice; the lower and upper variants
// below list it once.
vstring UpdateTriangularMatrix::textByRows(const vstring &separator) const
{
    return joinTexts(allElements(rows_, rows_, true), separator, rows_);
}

vstring UpdateTriangularMatrix::lowerTextByRows(const vstring &separator) const
{
    vstring text;
    for (int i = 0; i < rows_; ++i) {
        // The line break goes in front of each row but the first, so the text neither starts nor
        // ends with one. Row i contributes i + 1 texts: for n = 3 the lines hold one, two and
        // three.
        if (i > 0)
            text += "\n";
        ElementList row;
        for (int j = 0; j <= i; ++j)
            row.emplace_back(i, j);
        text += joinTexts(row, separator, 0);
    }
    return text;
}

vstring UpdateTriangularMatrix::textByColumns(const vstring &separator) const
{
    return joinTexts(allElements(rows_, rows_, false), separator, 0);
}

// For n = 3 the order is (0, 0), (1, 0), (2, 0), (1, 1), (2, 1), (2, 2), joined as one list with
// no division between columns made here.
vstring UpdateTriangularMatrix::lowerTextByColumns(const vstring &separator) const
{
    ElementList elements;
    for (int j = 0; j < rows_; ++j)
        for (int i = j; i < rows_; ++i)
            elements.emplace_back(i, j);
    return joinTexts(elements, separator, 0);
}

// Has the element order of lowerTextByRows, but joins everything in one call, so the separator
// also stands between rows.
vstring UpdateTriangularMatrix::lowerTextOfElements(const vstring &separator) const
{
    ElementList elements;
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j <= i; ++j)
            elements.emplace_back(i, j);
    return joinTexts(elements, separator, 0);
}

// Walks each row from the diagonal rightwards. By symmetry this meets the same elements in the
// same order as lowerTextByColumns: (0, 1) here is (1, 0) there.
vstring UpdateTriangularMatrix::upperTextOfElements(const vstring &separator) const
{
    ElementList elements;
    for (int i = 0; i < rows_; ++i)
        for (int j = i; j < rows_; ++j)
            elements.emplace_back(i, j);
    return joinTexts(elements, separator, 0);
}

// --- UpdateVector ---

UpdateVector::UpdateVector(const nobject *context) : ExpressionArray(ShapeKind::Column, context) {}

// The fixed second dimension of 1 is what allows the element methods below to pass column 0
// throughout.
void UpdateVector::resize(int n)
{
    reshape(n, 1);
}

int UpdateVector::setElementConstant(double value, int i)
{
    return setConstantAt(value, i, 0, SetMode::Set);
}
int UpdateVector::replaceElementConstant(double value, int i)
{
    return setConstantAt(value, i, 0, SetMode::Replace);
}
int UpdateVector::assignElementConstant(double value, int i)
{
    return setConstantAt(value, i, 0, SetMode::Assign);
}
int UpdateVector::setElementText(const vstring &text, int i, const MathSymTable *table, int offset)
{
    return setTextAt(text, i, 0, table, offset, SetMode::Set);
}
int UpdateVector::replaceElementText(const vstring &text, int i, const MathSymTable *table,
                                     int offset)
{
    return setTextAt(text, i, 0, table, offset, SetMode::Replace);
}
int UpdateVector::assignElementText(const vstring &text, int i, const MathSymTable *table,
                                    int offset)
{
    return setTextAt(text, i, 0, table, offset, SetMode::Assign);
}
int UpdateVector::setElementExpr(const MathExpr &expression, int i, int offset)
{
    return setExprAt(expression, i, 0, offset, SetMode::Set);
}
int UpdateVector::replaceElementExpr(const MathExpr &expression, int i, int offset)
{
    return setExprAt(expression, i, 0, offset, SetMode::Replace);
}
int UpdateVector::assignElementExpr(const MathExpr &expression, int i, int offset)
{
    return setExprAt(expression, i, 0, offset, SetMode::Assign);
}
int UpdateVector::setElementScalarText(const vstring &text, int i)
{
    return setScalarTextAt(text, i, 0, SetMode::Set);
}
int UpdateVector::replaceElementScalarText(const vstring &text, int i)
{
    return setScalarTextAt(text, i, 0, SetMode::Replace);
}
int UpdateVector::assignElementScalarText(const vstring &text, int i)
{
    return setScalarTextAt(text, i, 0, SetMode::Assign);
}
int UpdateVector::addElementEquation(const MathExpr &expression, int i, int offset)
{
    return addEquationAt(expression, i, 0, offset);
}
int UpdateVector::recompileElementEquation(const MathExpr &expression, int i, int offset)
{
    return recompileEquationAt(expression, i, 0, offset);
}
int UpdateVector::assignElementEquation(const MathExpr &expression, int i, int offset)
{
    return assignEquationAt(expression, i, 0, offset);
}

void UpdateVector::storeValue(double value, int i)
{
    if (!errorPending())
        storeValueAt(value, i, 0);
}

void UpdateVector::fillUnsetElements(double value)
{
    if (errorPending())
        return;
    for (int i = 0; i < rows_; ++i)
        if (handleAt(i, 0) == unspecifiedElement)
            storeValueAt(value, i, 0);
}

void UpdateVector::setAllConstant(double value)
{
    if (errorPending())
        return;
    // As in the matrix version, the fill writes unspecified elements only, so it has to come after
    // reshape.
    reshape(rows_, 1);
    fillUnsetElements(value);
}

// Accepts a column or a row of the right length. The product of the dimensions alone is not
// enough: a 2 x 3 source has length 6 but is refused for a vector of 6, because neither dimension
// is 1.
bool UpdateVector::setValues(const Vector &source)
{
    if (errorPending())
        return false;
    const int length = source.rowCount() * source.columnCount();
    if (length != rows_ || (source.rowCount() != 1 && source.columnCount() != 1)) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    reshape(rows_, 1);
    for (int i = 0; i < rows_; ++i)
        storeValueAt(source.columnCount() == 1 ? elementOf(source, i, 0) : elementOf(source, 0, i),
                     i, 0);
    return true;
}

// Stricter than setValues: the matrix must have exactly one column, so a single row of the right
// length is refused with errSizeMismatch.
bool UpdateVector::setValuesFromMatrix(const Matrix &source)
{
    if (errorPending())
        return false;
    if (source.columnCount() != 1 || source.rowCount() != rows_) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    reshape(rows_, 1);
    for (int i = 0; i < rows_; ++i)
        storeValueAt(elementOf(source, i, 0), i, 0);
    return true;
}

void UpdateVector::copyFrom(const UpdateVector &source)
{
    if (!errorPending() && &source != this)
        copyEquationsFrom(source);
}

// The vector takes its length from the source and needs no matching size beforehand; only the
// single column is required.
bool UpdateVector::copyFromMatrix(const UpdateMatrix &source)
{
    if (errorPending())
        return false;
    if (source.columns_ != 1) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    copyEquationsFrom(source);
    // A vector is not mirrored, even when the source is a 1 x 1 matrix made by copyFromSym.
    mirrored_ = false;
    // The result of copyEquationsFrom is not taken from the call itself, so a failure during the
    // copy is detected through the pending error.
    return !errorPending();
}

bool UpdateVector::evaluateBlock(const std::vector<int> &list)
{
    return evaluateListed(equationsOf(vectorElements(list)), 0, false);
}

bool UpdateVector::evaluateFixedInBlock(const std::vector<int> &list)
{
    std::vector<int> chosen;
    for (const int k : equationsOf(vectorElements(list)))
        if (kinds_[k] == 3)
            chosen.push_back(k);
    return evaluateListed(chosen, 0, false);
}

bool UpdateVector::evaluateBlockAt(int t, const std::vector<int> &list)
{
    std::vector<int> chosen;
    // Follows the same rule as the other two shapes: kind 2 is skipped, and kind 3 is evaluated
    // for t below 1 only.
    for (const int k : equationsOf(vectorElements(list)))
        if (kinds_[k] != 2 && (kinds_[k] != 3 || t < 1))
            chosen.push_back(k);
    return evaluateListed(chosen, t, true);
}

bool UpdateVector::isFullySpecified() const
{
    return std::find(handles_.begin(), handles_.end(), unspecifiedElement) == handles_.end();
}

// Indexes are tested in list order and the first unspecified one ends the search. An empty list
// gives true when no error is pending.
bool UpdateVector::isBlockFullySpecified(const std::vector<int> &list) const
{
    if (errorPending())
        return false;
    for (const int i : list)
        if (handleAt(i, 0) == unspecifiedElement)
            return false;
    return true;
}

bool UpdateVector::isBlockNumeric(const std::vector<int> &list) const
{
    if (errorPending())
        return false;
    for (const int i : list)
        if (kindAt(i, 0) != 0 && kindAt(i, 0) != 2)
            return false;
    return true;
}

bool UpdateVector::isBlockConstant(const std::vector<int> &list) const
{
    if (errorPending())
        return false;
    // Kind 3 is what separates this test from isBlockNumeric: a block with kinds 0 and 3 is
    // constant but not numeric.
    for (const int i : list)
        if (kindAt(i, 0) != 0 && kindAt(i, 0) != 2 && kindAt(i, 0) != 3)
            return false;
    return true;
}

bool UpdateVector::hasRandomElementsInBlock(const std::vector<int> &list) const
{
    if (errorPending())
        return false;
    for (const int i : list)
        if (kindAt(i, 0) == 1)
            return true;
    return false;
}

// With one column, row order and column order coincide, so a vector needs just this one text form.
vstring UpdateVector::textOfElements(const vstring &separator) const
{
    return joinTexts(allElements(rows_, 1, true), separator, 0);
}

} // namespace zolvin
