// array_derivatives.cpp: symbolic derivatives, linear coefficients and products of expression
// arrays, worked on element texts through the symbolic library; the symbol-type callbacks.
#include "expr/arrays/expression_array.h"

#include "core/objects/object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <functional>
#include <string>

namespace zolvin {

namespace {

using TextOf = std::function<vstring(int, int)>;

// Fills row g of the result from the children of a list: column k from child
// k, after skipping the first children (the constant part of linear coefficients).
bool fillRow(const MathExpr &list, UpdateMatrix &result, int g, int skipped)
{
    // Children are taken in list order and mathexpr_next_child moves child on in place. Columns
    // beyond the last child stay unset and are left to fillUnsetElements in derivativeRows.
    MathExpr child = mathexpr_first_child(list);
    for (int k = 0; k < skipped && !child.isError(); ++k)
        mathexpr_next_child(child);
    // The column count of the result bounds the walk, so children beyond it are ignored. A result
    // that is too narrow loses derivatives without an error.
    for (int k = 0; k < result.columns() && !child.isError(); ++k) {
        (void)result.setElementExpr(child, g, k, 0);
        // The return value of setElementExpr is discarded, so the pending error is what tells a
        // failed element from a stored one.
        if (errorPending())
            return false;
        mathexpr_next_child(child);
    }
    return true;
}

// Empties the result: every element unspecified, every equation deleted.
void clearResult(UpdateMatrix &result)
{
    // The result keeps the shape its caller gave it. fillRow relies on that shape to know how many
    // columns to fill.
    result.resize(result.rows(), result.columns());
}

// The Jacobian or linear coefficients of the rows x columns elements of a
// full matrix given by its element texts (unspecified elements answer "").
bool derivativeRows(int rows, int columns, const TextOf &textOf, const MathExpr &symbols,
                    UpdateMatrix &result, const MathSymTable *table, int order, bool linear)
{
    // The source texts are read one by one in the loop below, after the result is emptied, so the
    // result must not be the matrix behind textOf. The sym and vector callers pass a temporary for
    // this reason.
    clearResult(result);
    for (int i = 0; i < rows && !errorPending(); ++i)
        for (int j = 0; j < columns && !errorPending(); ++j) {
            const vstring text = textOf(i, j);
            // An unspecified element still owns its row of the result: g is computed from i and j,
            // not counted, so skipping one does not shift the rows after it.
            if (text.isEmpty())
                continue;
            const MathExpr element = mathexpr_create(table, text.view());
            // A nonzero order numbers the elements column by column, zero row by row. In a 2 x 3
            // matrix, element (1, 0) fills row 1 + 0 * 2 = 1 in the first case and row 0 + 1 * 3 =
            // 3 in the second.
            const int g = order != 0 ? i + j * rows : j + i * columns;
            // Linearity is checked element by element, so a nonlinear element stops the work with
            // the rows of earlier elements already written and the unset ones not yet filled.
            if (linear && !mathexpr_is_linear(element, symbols)) {
                setErrorWithText(errNonlinearSpecification, vstring("Specification"), vstring());
                return false;
            }
            const MathExpr list =
                linear ? mathexpr_lincoefs(element, symbols) : mathexpr_deriv(element, symbols);
            if (!fillRow(list, result, g, linear ? 1 : 0))
                return false;
        }
    // Covers the rows of unspecified elements and the columns for which a list had no child.
    result.fillUnsetElements(naValue);
    return !errorPending();
}

// The text of a specified element, "" for an unspecified one.
template <class Array> TextOf specifiedText(const Array &array)
{
    // The lambda holds a reference, so the array must outlive the returned function. The kind is
    // tested first because derivativeRows recognises an unspecified element by its empty text.
    return [&array](int i, int j) {
        return array.getElementKind(i, j) == 0 ? vstring() : array.getElementText(i, j);
    };
}

// C = L x R with L n x inner and R inner x m given by element texts; the
// element (i, j) of C takes the offset leftOffset(i).
bool product(int n, int inner, int m, const TextOf &left, const TextOf &right,
             const std::function<int(int)> &leftOffset, UpdateMatrix &result,
             const MathSymTable *table)
{
    if (errorPending())
        return false;
    // The result is not resized here: the caller must have given it n rows and m columns.
    if (result.rows() != n || result.columns() != m) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    // The operands are read through left and right while elements of the result are being written,
    // so the result must not be one of the operands.
    for (int i = 0; i < n && !errorPending(); ++i)
        for (int j = 0; j < m && !errorPending(); ++j) {
            // Starting from "0" leaves a readable expression when no term is added, as when inner
            // is 0 or each term has a zero factor.
            std::string sum = "0";
            for (int k = 0; k < inner; ++k) {
                const vstring a = left(i, k);
                const vstring b = right(k, j);
                // Terms with a factor "0" are left out, so sparse factors give short sums.
                if (a == "0" || b == "0")
                    continue;
                // The parentheses keep each factor whole: "X+1" times "Y-2" must become
                // (X+1)*(Y-2), not X+1*Y-2.
                const std::string term = "+(" + a.toStdString() + ")*(" + b.toStdString() + ")";
                sum += mathexpr_create(table, term).toText(1).toStdString();
            }
            // The joined sum is parsed again as one expression, so that terms from different k can
            // be combined before the text is stored.
            MathExpr total = mathexpr_create(table, sum);
            mathexpr_evaluate(total, 3);
            (void)result.setElementText(total.toText(1), i, j, table, leftOffset(i));
        }
    return !errorPending();
}

// A matrix operation of a sym: run on the sym expanded to its full square,
// into a temporary of the result's shape, so that the result may be any
// matrix (also one the operation reads).
using FullMatrixOperation = bool (UpdateMatrix::*)(const MathExpr &, UpdateMatrix &,
                                                   const MathSymTable *, int) const;
// The member pointer lets the Jacobian and the linear coefficients share these steps. Both have
// the same signature in UpdateMatrix.
bool throughFullMatrix(const UpdateTriangularMatrix &sym, FullMatrixOperation operation,
                       const MathExpr &symbols, UpdateMatrix &result, const MathSymTable *table,
                       int order)
{
    if (errorPending())
        return false;
    // Rows of the result count the elements of the full square, not of the stored triangle: a sym
    // of order 2 fills rows 0 to 3, with (1, 0) and (0, 1) each having their own.
    UpdateMatrix full(sym.compileContext());
    full.copyFromSym(sym);
    UpdateMatrix temporary(result.compileContext());
    // The temporary needs the result's shape before the operation runs, since the number of
    // columns decides how many symbols are written.
    temporary.resize(result.rows(), result.columns());
    // On failure the result is left untouched, because only the temporary has been written so far.
    if (!(full.*operation)(symbols, temporary, table, order))
        return false;
    result.copyFrom(temporary);
    return !errorPending();
}

} // namespace

// --- Symbol classes ---

int getMathExprPriority(const vstring &text, const MathSymTable *table)
{
    // These cases answer 0 without parsing. recompileEquationAt reads a priority of 0 as a request
    // to clear the element.
    if (errorPending() || !currentWorkfile() || text == "NA")
        return 0;
    MathExpr expression = mathexpr_create(table, text.view());
    // The priority is asked of the evaluated expression, so it describes what remains after
    // evaluation rather than the text as typed.
    mathexpr_evaluate(expression, 3);
    return mathexpr_get_priority(expression);
}

// --- UpdateMatrix ---

bool UpdateMatrix::jacobian(const MathExpr &symbols, UpdateMatrix &result,
                            const MathSymTable *table, int order) const
{
    if (errorPending())
        return false;
    // The caller shapes the result: rows_ * columns_ rows and a column for each symbol. This call
    // works on the result directly, so it must be a matrix other than this one.
    return derivativeRows(rows_, columns_, specifiedText(*this), symbols, result, table, order,
                          false);
}

// Column k takes child k + 1 of the coefficient list. For 2*X+3 and the symbol X, the constant 3
// is skipped and column 0 receives 2.
bool UpdateMatrix::linearCoefficients(const MathExpr &symbols, UpdateMatrix &result,
                                      const MathSymTable *table, int order) const
{
    if (errorPending())
        return false;
    return derivativeRows(rows_, columns_, specifiedText(*this), symbols, result, table, order,
                          true);
}

// Element (i, j) of the result belongs to element (i, j) here. The result keeps its own shape, so
// it must be able to hold rows_ x columns_ elements, and it must be a different matrix because it
// is emptied first.
bool UpdateMatrix::deriveElements(const MathExpr &symbol, UpdateMatrix &result,
                                  const MathSymTable *table) const
{
    if (errorPending())
        return false;
    clearResult(result);
    for (int i = 0; i < rows_ && !errorPending(); ++i)
        for (int j = 0; j < columns_ && !errorPending(); ++j) {
            // Only elements with an equation are differentiated; a negative handle marks a
            // constant or an unspecified element.
            if (handleAt(i, j) < 0)
                continue;
            // mathexpr_deriv answers a list, of which the first child is stored. Were several
            // symbols passed, the derivatives by the later ones would be dropped.
            const MathExpr element = mathexpr_create(table, textAt(i, j).view());
            (void)result.setElementExpr(mathexpr_first_child(mathexpr_deriv(element, symbol)), i, j,
                                        0);
        }
    result.fillUnsetElements(naValue);
    return !errorPending();
}

bool UpdateMatrix::multiply(const UpdateMatrix &b, UpdateMatrix &result, const MathSymTable *table,
                            int transposeA, int transposeB) const
{
    // Sizes are those after transposition. A 2 x 3 matrix with transposeA has n = 3 and inner = 2,
    // so b must then offer 2 rows, or 2 columns when transposeB is set.
    const int n = transposeA ? columns_ : rows_;
    const int inner = transposeA ? rows_ : columns_;
    const int innerB = transposeB ? b.columns_ : b.rows_;
    const int m = transposeB ? b.rows_ : b.columns_;
    // The inner sizes are compared here because product receives a single inner size. With an
    // error already pending the test is passed over and product returns false.
    if (!errorPending() && inner != innerB) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    // Transposing swaps the indices on reading, so no transposed copy is built.
    const TextOf left = [&](int i, int k) { return transposeA ? textAt(k, i) : textAt(i, k); };
    const TextOf right = [&](int k, int j) { return transposeB ? b.textAt(j, k) : b.textAt(k, j); };
    // Row i of the result takes its offset from the first element of row i of the left factor (of
    // column i when transposed). Offsets of the other elements in that row are not consulted, and
    // a first element without an equation gives 0.
    return product(
        n, inner, m, left, right,
        [&](int i) { return transposeA ? offsetAt(0, i) : offsetAt(i, 0); }, result, table);
}

bool UpdateMatrix::multiplySym(const UpdateTriangularMatrix &s, UpdateMatrix &result,
                               const MathSymTable *table, int transposeA) const
{
    const int n = transposeA ? columns_ : rows_;
    const int inner = transposeA ? rows_ : columns_;
    // A sym is square, so its order serves both as the inner size and as the number of columns of
    // the result.
    if (!errorPending() && inner != s.order()) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    const TextOf left = [&](int i, int k) { return transposeA ? textAt(k, i) : textAt(i, k); };
    const TextOf right = [&](int k, int j) { return s.getElementText(k, j); };
    return product(
        n, inner, s.order(), left, right,
        [&](int i) { return transposeA ? offsetAt(0, i) : offsetAt(i, 0); }, result, table);
}

vstring UpdateMatrix::elementObjectNames(int i, int j, int typeFilter, const MathSymTable *table,
                                         int namesOnly) const
{
    // An element without an equation refers to no objects, so its list is empty.
    if (errorPending() || handleAt(i, j) < 0)
        return vstring();
    return equations_.equation(handleAt(i, j))
        ->referencedObjectNames(typeFilter, table, namesOnly != 0);
}

vstring UpdateMatrix::objectNames(int typeFilter, const MathSymTable *table, int namesOnly) const
{
    std::vector<int> all;
    for (int k = 0; k < equationCount(); ++k)
        all.push_back(k);
    return namesOfEquations(all, typeFilter, table, namesOnly != 0);
}

// Merges the blank-separated name lists of several equations into one without duplicates. The
// lists "X Y" and "Y Z" become "{X, Y, Y, Z}", and after removing duplicates and sorting the
// answer is "X Y Z".
vstring ExpressionArray::namesOfEquations(const std::vector<int> &equations, int typeFilter,
                                          const MathSymTable *table, bool namesOnly) const
{
    if (errorPending())
        return vstring();
    std::string names;
    for (const int k : equations) {
        const vstring list =
            equations_.equation(k)->referencedObjectNames(typeFilter, table, namesOnly);
        // An empty list must not reach the separator below, or the braces would hold an empty item
        // between two commas.
        if (list.isEmpty())
            continue;
        if (!names.empty())
            names += ", ";
        for (const char c : list.view())
            names += c == ' ' ? std::string(", ") : std::string(1, c);
    }
    const MathExpr sorted =
        mathexpr_sort(mathexpr_distinct(mathexpr_create(table, "{" + names + "}")));
    std::string text;
    // The walk has no count to go by: stepping past the last child turns name into an error
    // expression, which ends the loop.
    for (MathExpr name = mathexpr_first_child(sorted); !name.isError(); mathexpr_next_child(name)) {
        if (!text.empty())
            text += ' ';
        text += name.toText(1).toStdString();
    }
    return vstring(std::string_view(text));
}

// --- UpdateTriangularMatrix ---

bool UpdateTriangularMatrix::jacobian(const MathExpr &symbols, UpdateMatrix &result,
                                      const MathSymTable *table, int order) const
{
    // Row numbers follow the full square, so the result needs rows_ * rows_ rows rather than one
    // for each stored element.
    return throughFullMatrix(*this, &UpdateMatrix::jacobian, symbols, result, table, order);
}

bool UpdateTriangularMatrix::linearCoefficients(const MathExpr &symbols, UpdateMatrix &result,
                                                const MathSymTable *table, int order) const
{
    return throughFullMatrix(*this, &UpdateMatrix::linearCoefficients, symbols, result, table,
                             order);
}

bool UpdateTriangularMatrix::deriveElements(const MathExpr &symbol, UpdateTriangularMatrix &result,
                                            const MathSymTable *table) const
{
    if (errorPending())
        return false;
    // The result is emptied at its own order, so the caller must have given it the order of this
    // sym.
    result.resize(result.order());
    // The lower triangle is enough, since (i, j) and (j, i) are one element: order 3 visits 6
    // elements instead of 9.
    for (int i = 0; i < rows_ && !errorPending(); ++i)
        for (int j = 0; j <= i && !errorPending(); ++j) {
            if (handleAt(i, j) < 0)
                continue;
            const MathExpr element = mathexpr_create(table, textAt(i, j).view());
            (void)result.setElementExpr(mathexpr_first_child(mathexpr_deriv(element, symbol)), i, j,
                                        0);
        }
    result.fillUnsetElements(naValue);
    return !errorPending();
}

bool UpdateTriangularMatrix::multiply(const UpdateMatrix &a, UpdateMatrix &result,
                                      const MathSymTable *table, int transposeA) const
{
    // This sym is the left factor, so the rows of a (its columns when transposed) must equal the
    // order.
    const int inner = transposeA ? a.columns() : a.rows();
    const int m = transposeA ? a.rows() : a.columns();
    if (!errorPending() && inner != rows_) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    const TextOf left = [&](int i, int k) { return textAt(i, k); };
    const TextOf right = [&](int k, int j) {
        return transposeA ? a.getElementText(j, k) : a.getElementText(k, j);
    };
    return product(
        rows_, rows_, m, left, right, [&](int i) { return offsetAt(i, 0); }, result, table);
}

// The product of two syms is in general not symmetric, hence the full matrix as result: [1 2; 2 0]
// times [0 1; 1 0] is [2 1; 0 2].
bool UpdateTriangularMatrix::multiplySym(const UpdateTriangularMatrix &s2, UpdateMatrix &result,
                                         const MathSymTable *table) const
{
    if (!errorPending() && s2.rows_ != rows_) {
        setErrorCode(errSizeMismatch);
        return false;
    }
    const TextOf left = [&](int i, int k) { return textAt(i, k); };
    const TextOf right = [&](int k, int j) { return s2.textAt(k, j); };
    return product(
        rows_, rows_, rows_, left, right, [&](int i) { return offsetAt(i, 0); }, result, table);
}

// With S for this sym, a zero flag gives a'Sa and a nonzero one aSa'. For S of order 3 and a 3 x 2
// matrix a with flag 0, t = Sa is 3 x 2 and p = a't is 2 x 2.
bool UpdateTriangularMatrix::sandwich(const UpdateMatrix &a, UpdateTriangularMatrix &result,
                                      const MathSymTable *table, int flag) const
{
    if (errorPending())
        return false;
    const int n = flag ? a.rows() : a.columns();
    UpdateMatrix t;
    t.resize(rows_, n);
    UpdateMatrix p;
    p.resize(n, n);
    // The second product reads t, so it must not run when the first has failed.
    const bool done = flag ? multiply(a, t, table, 1) && a.multiply(t, p, table, 0, 0)
                           : multiply(a, t, table, 0) && a.multiply(t, p, table, 1, 0);
    if (!done)
        return false;
    // p is symmetric in value, so its lower triangle is enough. The result is written only now
    // that p is complete, and may therefore be this sym itself. It must already have order n, and
    // its elements get offset 0.
    for (int i = 0; i < n && !errorPending(); ++i)
        for (int j = 0; j <= i && !errorPending(); ++j)
            (void)result.setElementText(p.getElementText(i, j), i, j, table, 0);
    return !errorPending();
}

bool UpdateTriangularMatrix::sandwichSym(const UpdateTriangularMatrix &s2,
                                         UpdateTriangularMatrix &result,
                                         const MathSymTable *table) const
{
    if (errorPending())
        return false;
    UpdateMatrix t;
    t.resize(rows_, rows_);
    UpdateMatrix p;
    p.resize(rows_, rows_);
    // t is this sym times s2, and p is s2 times t. Since s2 equals its own transpose, p is the
    // sandwich of this sym between two copies of s2.
    if (!multiplySym(s2, t, table) || !s2.multiply(t, p, table, 0))
        return false;
    for (int i = 0; i < rows_ && !errorPending(); ++i)
        for (int j = 0; j <= i && !errorPending(); ++j)
            (void)result.setElementText(p.getElementText(i, j), i, j, table, 0);
    return !errorPending();
}

vstring UpdateTriangularMatrix::elementObjectNames(int i, int j, int typeFilter,
                                                   const MathSymTable *table, int namesOnly) const
{
    if (errorPending() || handleAt(i, j) < 0)
        return vstring();
    return equations_.equation(handleAt(i, j))
        ->referencedObjectNames(typeFilter, table, namesOnly != 0);
}

vstring UpdateTriangularMatrix::objectNames(int typeFilter, const MathSymTable *table,
                                            int namesOnly) const
{
    // The order of the numbers does not matter, because namesOfEquations sorts the merged names.
    std::vector<int> all;
    for (int k = 0; k < equationCount(); ++k)
        all.push_back(k);
    return namesOfEquations(all, typeFilter, table, namesOnly != 0);
}

// --- UpdateVector ---

bool UpdateVector::jacobian(const MathExpr &symbols, UpdateMatrix &result,
                            const MathSymTable *table) const
{
    if (errorPending())
        return false;
    UpdateMatrix full(compileContext_);
    full.copyFromVector(*this);
    UpdateMatrix temporary(result.compileContext());
    // The columns follow the symbols, not the result's present shape. A symbol that is not a list
    // has no children and counts as one column.
    temporary.resize(rows_,
                     mathexpr_get_children(symbols) > 0 ? mathexpr_get_children(symbols) : 1);
    // The order argument has no effect for a single column: both numberings give g = i.
    if (!full.jacobian(symbols, temporary, table, 1))
        return false;
    result.copyFrom(temporary);
    return !errorPending();
}

bool UpdateVector::linearCoefficients(const MathExpr &symbols, UpdateMatrix &result,
                                      const MathSymTable *table) const
{
    if (errorPending())
        return false;
    UpdateMatrix full(compileContext_);
    full.copyFromVector(*this);
    UpdateMatrix temporary(result.compileContext());
    // Unlike the Jacobian above, this takes the shape from the result, so the caller must size it
    // with a column for each coefficient wanted.
    temporary.resize(result.rows(), result.columns());
    if (!full.linearCoefficients(symbols, temporary, table, 1))
        return false;
    result.copyFrom(temporary);
    return !errorPending();
}

bool UpdateVector::deriveElements(const MathExpr &symbol, UpdateVector &result,
                                  const MathSymTable *table) const
{
    if (errorPending())
        return false;
    UpdateMatrix full(compileContext_);
    full.copyFromVector(*this);
    UpdateMatrix temporary(result.compileContext());
    // The temporary mirrors the vector as one column, so derivative i lands in row i.
    temporary.resize(rows_, 1);
    if (!full.deriveElements(symbol, temporary, table))
        return false;
    return result.copyFromMatrix(temporary);
}

vstring UpdateVector::elementObjectNames(int i, int typeFilter, const MathSymTable *table,
                                         int namesOnly) const
{
    if (errorPending() || handleAt(i, 0) < 0)
        return vstring();
    return equations_.equation(handleAt(i, 0))
        ->referencedObjectNames(typeFilter, table, namesOnly != 0);
}

vstring UpdateVector::objectNames(int typeFilter, const MathSymTable *table, int namesOnly) const
{
    std::vector<int> all;
    for (int k = 0; k < equationCount(); ++k)
        all.push_back(k);
    return namesOfEquations(all, typeFilter, table, namesOnly != 0);
}

} // namespace zolvin
