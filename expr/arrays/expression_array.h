// expression_array.h: expression arrays, matrices, symmetric matrices and vectors whose elements
// are numbers or element equations, with their evaluation, texts, derivatives and products.
#pragma once

#include "core/text/vstring.h"
#include "expr/element_class.h"
#include "expr/symbolic/math_expr.h"
#include "model/equation_set/rpn_array.h"

#include <vector>

namespace zolvin {

class Matrix;
class nobject;
class TriangularMatrix;
class Vector;
class UpdateMatrix;
class UpdateTriangularMatrix;
class UpdateVector;

// Handles of elements without an equation.
inline constexpr int unspecifiedElement = -2;
inline constexpr int constantElement = -1;

// The first evaluation error a pass absorbed: the values are NA there and the
// error state is clear, so the owner reports it when it wants to.
struct SuppressedError {
    int code = 0; // 0 when none was absorbed
    vstring subject;
    vstring detail;
};

// What the three array classes share: the values in storage order, one handle
// per stored value (-2 unspecified, -1 constant, k equation k), the equation
// set with the position, kind and observation offset of every equation.
// Invariants: the set and the three lists have one entry per equation and the
// handle at equation k's element is k; a constant is never NA; an
// unspecified element holds NA. Owned by its estimator; never written to a
// workfile. Every operation returns at once (0 or false) while an error is
// pending.
class ExpressionArray {
public:
    ExpressionArray(const ExpressionArray &) = delete;
    ExpressionArray &operator=(const ExpressionArray &) = delete;

    const nobject *compileContext() const { return compileContext_; }
    int equationCount() const { return equations_.count(); }
    // The position, kind and offset of equation k.
    int equationPosition(int k) const { return positions_[k]; }
    int equationKind(int k) const { return kinds_[k]; }
    int equationOffset(int k) const { return offsets_[k]; }

    // --- Evaluation: each equation bound and evaluated at one observation;
    // the value goes to its element. A pass goes on after an error (the
    // interpreter gives NA for every later equation), then clears the error
    // state and keeps the first such error in `suppressedError` ---
    // Every equation at its offset; true when the array has one.
    bool evaluateAll();
    // Equations of kind 3 at their offsets; true when one was evaluated.
    bool evaluateFixed();
    // Every equation but kind 2, and kind 3 only for t below 1, at t + offset.
    bool evaluateAt(int t);
    // The first error absorbed by a pass since the last `clearSuppressedError`.
    const SuppressedError &suppressedError() const { return suppressedError_; }
    void clearSuppressedError() { suppressedError_ = SuppressedError(); }

    // --- Whole-array predicates over the element equations ---
    bool isNumeric() const;  // every equation of kind 2
    bool isConstant() const; // every equation of kind 2 or 3
    bool hasRandomElements() const;

protected:
    enum class ShapeKind { General, Symmetric, Column };
    explicit ExpressionArray(ShapeKind shape, const nobject *context);
    ~ExpressionArray();

    // Storage index and equation position of an element.
    int storageIndex(int i, int j) const;
    int positionOf(int i, int j) const;
    // The element (row, column) of an equation position.
    void elementOfPosition(int position, int &i, int &j) const;
    // Empties the array to rows x columns (order n x n for a symmetric
    // array), every element unspecified.
    void reshape(int rows, int columns);

    enum class SetMode { Set, Replace, Assign };
    // Whether the mode may act on the element; error 711 otherwise.
    bool modeAllows(SetMode mode, int i, int j) const;
    int setConstantAt(double value, int i, int j, SetMode mode);
    int setTextAt(const vstring &text, int i, int j, const MathSymTable *table, int offset,
                  SetMode mode);
    int setExprAt(const MathExpr &expression, int i, int j, int offset, SetMode mode);
    int setScalarTextAt(const vstring &text, int i, int j, SetMode mode);
    int addEquationAt(const MathExpr &expression, int i, int j, int offset);
    int recompileEquationAt(const MathExpr &expression, int i, int j, int offset);
    int assignEquationAt(const MathExpr &expression, int i, int j, int offset);
    void storeValueAt(double value, int i, int j);
    void removeEquationAt(int i, int j);
    void deleteAllEquations();
    // Writes a value or handle to the element and, in a mirrored matrix, to
    // its mirror.
    void writeElement(int i, int j, double value, int handle);

    // Evaluates the chosen equations in set order; true when one was evaluated.
    template <class Choose> bool evaluatePass(Choose choose, int base);
    bool evaluateListed(const std::vector<int> &equations, int t, bool atObservation);
    // The equations of the elements listed, in list order.
    std::vector<int> equationsOf(const std::vector<std::pair<int, int>> &elements) const;

    int kindAt(int i, int j) const;
    int offsetAt(int i, int j) const;
    vstring textAt(int i, int j) const;
    double valueAt(int i, int j) const;
    int handleAt(int i, int j) const;
    // The element text of (i, j) joined over the listed elements.
    vstring joinTexts(const std::vector<std::pair<int, int>> &elements, const vstring &separator,
                      int lineLength) const;
    // Names the element equations use, sorted once each (objectNames).
    vstring namesOfEquations(const std::vector<int> &equations, int typeFilter,
                             const MathSymTable *table, bool namesOnly) const;
    // Copies every element (values, handles, equations) of a source of the
    // same shape kind.
    void copyEquationsFrom(const ExpressionArray &source);

    ShapeKind shape_;
    const nobject *compileContext_ = nullptr; // not owned; may be null
    int rows_ = 0;                            // rows (order for a symmetric array)
    int columns_ = 0;                         // columns (order; 1 for a vector)
    bool mirrored_ = false;      // a general array copied from a symmetric one: (i, j) is (j, i)
    std::vector<double> values_; // in storage order; NA where unspecified
    std::vector<int> handles_;   // one per value
    RPNArray equations_;         // the element equations, owned
    std::vector<int> positions_; // per equation: position of its element
    std::vector<int> kinds_;     // per equation: 1, 3, 4 or 5 (any when added directly)
    std::vector<int> offsets_;   // per equation: its observation offset
    SuppressedError suppressedError_;

    friend class UpdateMatrix;
    friend class UpdateTriangularMatrix;
    friend class UpdateVector;
};

// A rows x columns expression array; element (i, j) is stored at i + j x rows.
class UpdateMatrix : public ExpressionArray {
public:
    explicit UpdateMatrix(const nobject *context = nullptr);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // Every element unspecified and NA; every equation deleted.
    void resize(int rows, int columns);

    // The set form fills an unspecified element, the replace form changes a
    // specified one (error 711 otherwise, nothing changed), the assign form
    // either. Each answers nonzero when the element ends up specified.
    int setElementConstant(double value, int i, int j);
    int replaceElementConstant(double value, int i, int j);
    int assignElementConstant(double value, int i, int j);
    // An empty text is NA; otherwise parsed in the table and classified: a
    // number or numeric expression becomes a constant (evaluated once by the
    // program's expression engine), class 0 leaves the element unspecified,
    // the rest becomes an element equation (compile errors stay pending and
    // the element keeps its state).
    int setElementText(const vstring &text, int i, int j, const MathSymTable *table, int offset);
    int replaceElementText(const vstring &text, int i, int j, const MathSymTable *table,
                           int offset);
    int assignElementText(const vstring &text, int i, int j, const MathSymTable *table, int offset);
    int setElementExpr(const MathExpr &expression, int i, int j, int offset);
    int replaceElementExpr(const MathExpr &expression, int i, int j, int offset);
    int assignElementExpr(const MathExpr &expression, int i, int j, int offset);
    // The upper-cased text evaluated once as a scalar expression: a constant,
    // or unspecified when it gives NA (without an error).
    int setElementScalarText(const vstring &text, int i, int j);
    int replaceElementScalarText(const vstring &text, int i, int j);
    int assignElementScalarText(const vstring &text, int i, int j);
    // The expression becomes the element's equation without classification.
    int addElementEquation(const MathExpr &expression, int i, int j, int offset);
    int recompileElementEquation(const MathExpr &expression, int i, int j, int offset);
    int assignElementEquation(const MathExpr &expression, int i, int j, int offset);
    void storeValue(double value, int i, int j);
    // The element becomes the constant value whatever it was (its equation
    // deleted).
    int setElementValue(double value, int i, int j) { return assignElementConstant(value, i, j); }
    void fillUnsetElements(double value);
    void setAllConstant(double value);
    // Error 16 for a source of another shape.
    [[nodiscard]] bool setValues(const Matrix &source);
    [[nodiscard]] bool setValuesFromSym(const TriangularMatrix &source);
    void transpose();
    void copyFrom(const UpdateMatrix &source);
    void copyFromSym(const UpdateTriangularMatrix &source);
    void copyFromVector(const UpdateVector &source);

    // --- Evaluation of blocks (rows and columns lists) ---
    bool evaluateBlock(const std::vector<int> &rows, const std::vector<int> &columns);
    bool evaluateFixedInBlock(const std::vector<int> &rows, const std::vector<int> &columns);
    bool evaluateBlockAt(int t, const std::vector<int> &rows, const std::vector<int> &columns);

    // --- Queries ---
    double value(int i, int j) const { return valueAt(i, j); }
    int getElementKind(int i, int j) const { return kindAt(i, j); }
    int getElementOffset(int i, int j) const { return offsetAt(i, j); }
    // Element (a, b) of the target takes element (rows[a], columns[b]).
    void copyValuesOfBlock(Matrix &target, const std::vector<int> &rows,
                           const std::vector<int> &columns) const;
    bool isFullySpecified() const;
    bool isBlockFullySpecified(const std::vector<int> &rows, const std::vector<int> &columns) const;
    // flag 1: column index; otherwise row index.
    bool isLineFullySpecified(int index, int flag) const;
    bool isBlockNumeric(const std::vector<int> &rows, const std::vector<int> &columns) const;
    bool isBlockConstant(const std::vector<int> &rows, const std::vector<int> &columns) const;
    bool hasRandomElementsInBlock(const std::vector<int> &rows,
                                  const std::vector<int> &columns) const;

    // --- Texts: an equation's compiled text, else "%.10g" of the value ("NA") ---
    vstring getElementText(int i, int j) const { return textAt(i, j); }
    vstring textOfElements(const vstring &separator) const;
    vstring textByRows(const vstring &separator) const;
    // Every element text, row by row, with the separator between any two
    // (no line breaks): "1, 0, -C(2), 1".
    vstring toText(const vstring &separator) const;
    vstring textByColumns(const vstring &separator) const;

    // --- Symbolic derivatives and products (array_derivatives.cpp) ---
    // Row g of the result holds the derivatives of element (i, j) by the
    // symbols (column k for symbol k): g = i + j x rows with order set, else
    // j + i x columns. Unspecified source elements leave their row unspecified.
    [[nodiscard]] bool jacobian(const MathExpr &symbols, UpdateMatrix &result,
                                const MathSymTable *table, int order) const;
    // The same with the coefficients of the linear form; error 714 for a
    // nonlinear element (the rows filled so far stay).
    [[nodiscard]] bool linearCoefficients(const MathExpr &symbols, UpdateMatrix &result,
                                          const MathSymTable *table, int order) const;
    // Element (i, j) of the result: the derivative of the element's equation.
    [[nodiscard]] bool deriveElements(const MathExpr &symbol, UpdateMatrix &result,
                                      const MathSymTable *table) const;
    // C = op(A) x op(B) into an unspecified result of the product's shape.
    [[nodiscard]] bool multiply(const UpdateMatrix &b, UpdateMatrix &result,
                                const MathSymTable *table, int transposeA, int transposeB) const;
    [[nodiscard]] bool multiplySym(const UpdateTriangularMatrix &s, UpdateMatrix &result,
                                   const MathSymTable *table, int transposeA) const;
    // The names of the workfile objects of the type that element (i, j)'s
    // equation uses; empty for an element without one.
    vstring elementObjectNames(int i, int j, int typeFilter, const MathSymTable *table,
                               int namesOnly) const;
    // The same over every element equation: sorted, once each, blank-separated.
    vstring objectNames(int typeFilter, const MathSymTable *table, int namesOnly) const;
};

// A symmetric expression array of order n; (i, j) and (j, i) are one element,
// stored packed in the lower triangle by columns.
class UpdateTriangularMatrix : public ExpressionArray {
public:
    explicit UpdateTriangularMatrix(const nobject *context = nullptr);

    int order() const { return rows_; }
    void resize(int n);

    int setElementConstant(double value, int i, int j);
    int replaceElementConstant(double value, int i, int j);
    int assignElementConstant(double value, int i, int j);
    int setElementText(const vstring &text, int i, int j, const MathSymTable *table, int offset);
    int replaceElementText(const vstring &text, int i, int j, const MathSymTable *table,
                           int offset);
    int assignElementText(const vstring &text, int i, int j, const MathSymTable *table, int offset);
    int setElementExpr(const MathExpr &expression, int i, int j, int offset);
    int replaceElementExpr(const MathExpr &expression, int i, int j, int offset);
    int assignElementExpr(const MathExpr &expression, int i, int j, int offset);
    int setElementScalarText(const vstring &text, int i, int j);
    int replaceElementScalarText(const vstring &text, int i, int j);
    int assignElementScalarText(const vstring &text, int i, int j);
    int addElementEquation(const MathExpr &expression, int i, int j, int offset);
    int recompileElementEquation(const MathExpr &expression, int i, int j, int offset);
    int assignElementEquation(const MathExpr &expression, int i, int j, int offset);
    void storeValue(double value, int i, int j);
    // The element becomes the constant value whatever it was (its equation
    // deleted).
    int setElementValue(double value, int i, int j) { return assignElementConstant(value, i, j); }
    void fillUnsetElements(double value);
    // Error 16 for a source of another order.
    [[nodiscard]] bool setValues(const TriangularMatrix &source);
    [[nodiscard]] bool setValuesFromMatrix(const Matrix &source);
    void copyFrom(const UpdateTriangularMatrix &source);
    // The lower triangle of a square matrix; error 16 for another shape.
    [[nodiscard]] bool copyFromMatrix(const UpdateMatrix &source);

    bool evaluateBlock(const std::vector<int> &list);
    bool evaluateFixedInBlock(const std::vector<int> &list);
    bool evaluateBlockAt(int t, const std::vector<int> &list);

    double value(int i, int j) const { return valueAt(i, j); }
    int getElementKind(int i, int j) const { return kindAt(i, j); }
    int getElementOffset(int i, int j) const { return offsetAt(i, j); }
    bool isFullySpecified() const;
    bool isBlockFullySpecified(const std::vector<int> &list) const;
    bool isLineFullySpecified(int index, int flag) const;
    bool isBlockNumeric(const std::vector<int> &list) const;
    bool isBlockConstant(const std::vector<int> &list) const;
    bool hasRandomElementsInBlock(const std::vector<int> &list) const;

    vstring getElementText(int i, int j) const { return textAt(i, j); }
    vstring textByRows(const vstring &separator) const;
    // Every element text, row by row, with the separator between any two
    // (no line breaks): "1, 0, -C(2), 1".
    vstring toText(const vstring &separator) const;
    vstring lowerTextByRows(const vstring &separator) const;
    vstring textByColumns(const vstring &separator) const;
    vstring lowerTextByColumns(const vstring &separator) const;
    vstring lowerTextOfElements(const vstring &separator) const;
    vstring upperTextOfElements(const vstring &separator) const;

    [[nodiscard]] bool jacobian(const MathExpr &symbols, UpdateMatrix &result,
                                const MathSymTable *table, int order) const;
    [[nodiscard]] bool linearCoefficients(const MathExpr &symbols, UpdateMatrix &result,
                                          const MathSymTable *table, int order) const;
    [[nodiscard]] bool deriveElements(const MathExpr &symbol, UpdateTriangularMatrix &result,
                                      const MathSymTable *table) const;
    // C = S x op(A).
    [[nodiscard]] bool multiply(const UpdateMatrix &a, UpdateMatrix &result,
                                const MathSymTable *table, int transposeA) const;
    // C = S x S2.
    [[nodiscard]] bool multiplySym(const UpdateTriangularMatrix &s2, UpdateMatrix &result,
                                   const MathSymTable *table) const;
    // flag 1: R = A S A' (order: the rows of A); flag 0: R = A' S A.
    [[nodiscard]] bool sandwich(const UpdateMatrix &a, UpdateTriangularMatrix &result,
                                const MathSymTable *table, int flag) const;
    // R = S2 S S2.
    [[nodiscard]] bool sandwichSym(const UpdateTriangularMatrix &s2, UpdateTriangularMatrix &result,
                                   const MathSymTable *table) const;
    vstring elementObjectNames(int i, int j, int typeFilter, const MathSymTable *table,
                               int namesOnly) const;
    vstring objectNames(int typeFilter, const MathSymTable *table, int namesOnly) const;
};

// An expression array of n elements (n rows, one column).
class UpdateVector : public ExpressionArray {
public:
    explicit UpdateVector(const nobject *context = nullptr);

    int length() const { return rows_; }
    void resize(int n);

    int setElementConstant(double value, int i);
    int replaceElementConstant(double value, int i);
    int assignElementConstant(double value, int i);
    int setElementText(const vstring &text, int i, const MathSymTable *table, int offset);
    int replaceElementText(const vstring &text, int i, const MathSymTable *table, int offset);
    int assignElementText(const vstring &text, int i, const MathSymTable *table, int offset);
    int setElementExpr(const MathExpr &expression, int i, int offset);
    int replaceElementExpr(const MathExpr &expression, int i, int offset);
    int assignElementExpr(const MathExpr &expression, int i, int offset);
    int setElementScalarText(const vstring &text, int i);
    int replaceElementScalarText(const vstring &text, int i);
    int assignElementScalarText(const vstring &text, int i);
    int addElementEquation(const MathExpr &expression, int i, int offset);
    int recompileElementEquation(const MathExpr &expression, int i, int offset);
    int assignElementEquation(const MathExpr &expression, int i, int offset);
    void storeValue(double value, int i);
    void fillUnsetElements(double value);
    void setAllConstant(double value);
    // Error 16 for a vector of another length / a matrix that is not n x 1.
    [[nodiscard]] bool setValues(const Vector &source);
    [[nodiscard]] bool setValuesFromMatrix(const Matrix &source);
    void copyFrom(const UpdateVector &source);
    // Error 16 and no change unless the source has exactly one column.
    [[nodiscard]] bool copyFromMatrix(const UpdateMatrix &source);

    bool evaluateBlock(const std::vector<int> &list);
    bool evaluateFixedInBlock(const std::vector<int> &list);
    bool evaluateBlockAt(int t, const std::vector<int> &list);

    double value(int i) const { return valueAt(i, 0); }
    int getElementKind(int i) const { return kindAt(i, 0); }
    int getElementOffset(int i) const { return offsetAt(i, 0); }
    // Answers also while an error is pending.
    bool isFullySpecified() const;
    bool isBlockFullySpecified(const std::vector<int> &list) const;
    bool isBlockNumeric(const std::vector<int> &list) const;
    bool isBlockConstant(const std::vector<int> &list) const;
    bool hasRandomElementsInBlock(const std::vector<int> &list) const;

    vstring getElementText(int i) const { return textAt(i, 0); }
    vstring textOfElements(const vstring &separator) const;

    [[nodiscard]] bool jacobian(const MathExpr &symbols, UpdateMatrix &result,
                                const MathSymTable *table) const;
    [[nodiscard]] bool linearCoefficients(const MathExpr &symbols, UpdateMatrix &result,
                                          const MathSymTable *table) const;
    [[nodiscard]] bool deriveElements(const MathExpr &symbol, UpdateVector &result,
                                      const MathSymTable *table) const;
    vstring elementObjectNames(int i, int typeFilter, const MathSymTable *table,
                               int namesOnly) const;
    vstring objectNames(int typeFilter, const MathSymTable *table, int namesOnly) const;
};

// --- Symbol classification (array_derivatives.cpp) ---
// The symbol-type callbacks are in expr/element_class.h.
// The class of the parsed and simplified text: 0 while an error is pending,
// without a workfile, or for the text "NA".
int getMathExprPriority(const vstring &text, const MathSymTable *table);

} // namespace zolvin
