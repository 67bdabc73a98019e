// base_matrix.h: `BaseMatrix`, the matrix kinds with their own double storage and header words.
#pragma once

#include "numeric/matrix/nv_matrix.h"

#include <cstdint>
#include <span>

namespace zolvin {

class sample;

// Asks a matrix constructor to leave the new doubles as the allocator gives
// them, for a maker that writes every one of them before anything reads them.
struct UnsetValues {
    explicit UnsetValues() = default;
};

// The matrix kinds that keep their own doubles (matrix, vector, coefficient
// vector, sym; series through the vector). The doubles are the payload of the
// object's block from the object allocator; the shape is kept in five header
// words. The object owns its block; addresses into it are valid until the
// next resize.
class BaseMatrix : public nvMatrix {
public:
    // A payload of elementCount doubles and extraBytes more (only the extra
    // bytes when the count is not positive), every double initialValue and the
    // extra bytes zero, with the flags and row origin stored. A payload of
    // millions of doubles is written by the worker pool's threads. A negative
    // count or negative extra bytes set error 19 "Matrix size error" and leave
    // every header word zero; a count beyond the allocator's reach sets error
    // 4. The shape words are set by the derived classes.
    BaseMatrix(std::int64_t elementCount, std::uint16_t flags, int extraBytes, int rowOrigin,
               double initialValue = 0.0);
    // The same with the doubles unset (the extra bytes still zero).
    BaseMatrix(std::int64_t elementCount, std::uint16_t flags, int extraBytes, int rowOrigin,
               UnsetValues);

    // --- Named-object operations ---
    // 0 <= column < columns and 0 <= row < rows; otherwise false and, with
    // report, error 132 "is not a valid index for" with the subject "matrix "
    // + name and the detail "(row + 1,column + 1)".
    bool checkIndex(int column, int row, bool report) const override;
    // A copy of the kind of the type code (sym, matrix, vector, coefficient
    // vector, series), named newName when one is given. Null for other codes,
    // on failure (the copy is destroyed), or when the name is not taken.
    nobject *copy(const vstring &newName) override;
    // Moves into the current workfile as any object does; the workfile's
    // built-in object of its name and kind (the coefficient vector C), which
    // nothing may replace, takes its values instead (`assign`, no resizing:
    // error 116 when the sizes differ), after the overwrite question.
    bool fetchFromDatabase(HelperWF &holding) override;
    // The attribute record shared by the matrix kinds.
    NobAttr &getAttributes() override;
    int viewMenuIndex() const override;    // 23
    int procMenuIndex() const override;    // 49
    int contextMenuIndex() const override; // 19
    // --- Views and commands (matrix_views.cpp) ---
    // The view of a code (a negative code: the current view), finished by
    // attachView: 0 the spreadsheet, 4 the descriptive statistics, 5 the
    // correlation and 6 the covariance table, made by the installed
    // MatrixViewHook. The graph codes (30-34, 38-44, 48-50) and the transfers
    // 20 (read) and 21 (write) set error 950 with the keyword as subject until
    // graphs and foreign data exist; other codes make no view.
    viewObject *makeView(int viewCode, int flag) override;
    // A negative code is the current view. The graph codes (40-44 the
    // multiple forms) and 101 READ, 102 WRITE: error 950 with the keyword as
    // subject (READ and WRITE then code 0). 103 FILL: fillFromList with the
    // arguments and options, code 0. Other codes: the common procedures. No
    // view is answered.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;

    // --- Matrix operations ---
    int columnCount() const override { return columns_; }
    int rowCount() const override { return rows_; }
    // Every stored element (storageLength many) set to the value; marks the
    // object modified.
    void fill(double value) override;
    // Error 134 "Matrix is two dimensional and cannot be converted to a vector"
    // when both dimensions exceed 1. Otherwise a new vector of max(columns,
    // rows) elements in storage order, a column when there is one column.
    Vector *convertToVector() const override;

    // --- Descriptive statistics (numeric/linalg/matrix_statistics.cpp) ---
    // Over the stored elements, NA skipped. Each answers NA (0 for
    // observations, sum and sum of squares) when no element is usable and at
    // once while an error is pending.
    // The largest and smallest element.
    double maximum() const override;
    double minimum() const override;
    // sum / observations, corrected by the mean deviation from it (a second
    // pass that recovers the rounding of the sum).
    double mean() const override;
    // The middle value, or the mean of the two middle values.
    double median() const override;
    // The count of elements that are not NA.
    double observations() const override;
    // Divisor n - 1: NA below two observations.
    double standardDeviation() const override;
    double sum() const override;
    double sumOfSquares() const override;
    // Divisor n, by the corrected two-pass formula (sum d^2 - (sum d)^2/n)/n
    // with d = x - mean; a negative rounding result becomes 0.
    double variance() const override;
    // The quantile p by the position method (0 Cleveland p m + 1/2, 1 p m,
    // 2 p(m + 1), 3 Blom, 4 Tukey; 1-based among the m non-NA values, linear
    // interpolation). Error 605 for p outside [0, 1] (NA), error 500 for
    // another method; NA without error when the position falls outside.
    double quantile(double p, double unused, int method) const override;

    // --- Comparisons (numeric/linalg/matrix_statistics.cpp) ---
    // Relation codes: 0 equal (NA equals only NA), 1 greater, 2 greater or
    // equal, 3 less, 4 less or equal (a pair with NA passes over these four);
    // any other code tests nothing and gives 1.
    // 1 when every stored element stands in the relation to x, else 0.
    int compareAllWithScalar(double x, int relation) const;
    // 1 when every element pair stands in the relation; 0 otherwise. Error
    // 127 "Sizes do not match in matrix function" and 0 for another shape. A
    // sym against a full kind compares element (row, column) of both.
    int compareAll(const BaseMatrix &other, int relation) const;

    // --- Storage operations ---
    // The record code of the kind; here error 10001 and 9.
    virtual int recordTypeCode() const;
    int rowOrigin() const override { return rowOrigin_; }
    // The doubles the storage holds (at least the element count).
    virtual int storageLength() const;
    // The storage position of (column, row): column x rows + row. 0 while an
    // error is pending.
    virtual int linearIndex(int column, int row) const;
    // The address of (column, row) in the storage; null when the position
    // falls outside the storage.
    double *elementAddress(int column, int row) const override;
    // Every element equal to oldValue (equalWithNA) becomes newValue.
    virtual void replaceValue(double oldValue, double newValue);
    // Assigns the source to this object with conversion (`assign`), no
    // resizing, over the current workfile's sample, dropping missing values.
    // This object, or null when it failed.
    virtual BaseMatrix *assignFrom(const object *source);
    // FILL: the elements from a comma list text, each item evaluated as a
    // scalar expression (matrix_fill.cpp). Here: error 156.
    virtual void fillFromList(const vstring &list, std::span<const vstring> options);

    // --- Element access and values ---
    // The first stored double; null without storage.
    double *storage() const;
    // The element count word: the doubles in use.
    int storedElementCount() const { return elementCount_; }
    std::uint16_t flags() const { return flags_; }
    // Scans the elements in use: at the first NA, error 265 "NA found in
    // matrix" and 1; otherwise 0. 0 while an error is pending.
    int checkNoNA() const;
    // Every NA element becomes the placeholder 1e-37, and back: every element
    // exactly equal to 1e-37 (a genuine one too) becomes NA. Files carry NA
    // as 1e-37.
    void replaceNAWithTiny();
    void replaceTinyWithNA();
    // Takes the shape of a stored record (the record readers of workfile
    // files): storage for elementCount doubles and the five header words as
    // given. The doubles are not set (the caller writes every one of them
    // next: zeroing millions first would only cost time). The reader has
    // checked that the words suit the kind.
    // False with error 19 for a negative count or dimension, 4 when memory
    // runs out; the object then keeps its old shape and storage.
    [[nodiscard]] bool setStoredShape(int columns, int rows, int elementCount, int rowOrigin,
                                      std::uint16_t flags);

    // --- Assignment with conversion ---
    // Copies source into target, converting between kinds: same storage
    // layouts copy their doubles; a sym becomes a full matrix; a matrix
    // becomes a sym (lower triangle), the series of a group or a series; a
    // series becomes a vector or a matrix over the sample, a group a matrix.
    // Lag texts are those written with a series; with dropMissing the
    // observations where a series or group member is NA are left out.
    // Errors: 158 without a source; 116 when the sizes differ and resizing is
    // not allowed; with resizing 124 (non-square source for a sym) and 134
    // (two-dimensional source for a vector); 174 "assigned to" for a pair
    // without conversion; and those of the conversions. Nothing happens for
    // target == source (true) or while an error is pending (false).
    [[nodiscard]] static bool assign(object *target, const object *source, bool resizeAllowed,
                                     const sample *smpl, const vstring *sourceLag,
                                     const vstring *targetLag, bool dropMissing);

    // --- Arithmetic (matrix_products.cpp; errors in matrix_products.h) ---
    // left op right for op '*' (matrix product), '+' or '-' (element-wise).
    // Series, groups and other objects below code 40 are first copied into a
    // matrix over the current sample; a sym stays packed only in a sum or
    // difference with another sym. The result is the target when it can be
    // written directly (a sym for sym +/- sym, a matrix, vector or coef
    // otherwise; an operand only for '+' and '-'), else a new sym, vector
    // (one result row or column) or matrix, which is assigned to a given
    // target without resizing and then destroyed. Errors: 170/171/172 an
    // operand of a kind the operators do not take (neither a matrix kind nor
    // a series or group); a failed conversion leaves its own error (4 out of
    // memory, 1 a user break, 29 no observations ...); 127 sizes, 116 a
    // target of another size. Null on failure or without a right operand;
    // new results belong to the caller.
    static nvMatrix *applyBinaryOperator(const object *left, const object *right,
                                         nvMatrix *target, char op);
    // Every element e of the matrix (or series) becomes x * e, x + e, e - x
    // or e / x (NA for x = 0) for op '*', '+', '-', '/': in place when
    // target is the matrix, else in a copy that is returned (no target) or
    // assigned to the target with resizing (then the target is returned).
    // Null on failure.
    static nvMatrix *applyScalarOperator(BaseMatrix &matrix, double x, nvMatrix *target, char op);
    // result_e = b_e * x + a_e over a's elements; error 127 unless the storage
    // lengths of b and result equal a's.
    static void addScaled(const BaseMatrix &a, double x, const BaseMatrix &b, BaseMatrix &result);

    // --- Arithmetic kernels (matrix_kernels.cpp) ---
    // In place or into a target over the stored elements in storage order, for
    // the estimators' inner loops: no allocation, no temporaries, no checks.
    // The caller guarantees the shapes (B and C have this object's element
    // count; C is never an operand unless it is this object). Every kernel but
    // negate does nothing while an error is pending. A sign of 1 adds, any
    // other value subtracts.
    // A_i = -A_i (also while an error is pending).
    void negate();
    // C_i = -A_i.
    void negateInto(BaseMatrix &c) const;
    // A_i = x A_i; C_i = x A_i.
    void scale(double x);
    void scaleInto(double x, BaseMatrix &c) const;
    // A_i = A_i +- x; C_i = A_i +- x.
    void addScalar(double x, int sign);
    void addScalarInto(double x, int sign, BaseMatrix &c) const;
    // A_i = A_i +- B_i.
    void addElementsInPlace(const BaseMatrix &b, int sign);
    // C_i = A_i +- B_i.
    void sumElementsInto(const BaseMatrix &b, int sign, BaseMatrix &c) const;
    // C takes A's elements, then C_i = C_i +- B_i.
    void addElementsInto(const BaseMatrix &b, BaseMatrix &c, int sign) const;
    // Mode 1: A_i = A_i B_i; any other mode A_i = A_i / B_i, where a divisor
    // that is NA or exactly 0 gives NA and error 66 "Division by zero", set
    // after the loop has run over every element.
    void multiplyElementsInPlace(const BaseMatrix &b, int mode);
    // C_i = A_i B_i or A_i / B_i, as multiplyElementsInPlace.
    void multiplyElementsInto(const BaseMatrix &b, int mode, BaseMatrix &c) const;
    // Full matrices: without transpose addElementsInPlace; with it A(r, c) =
    // A(r, c) +- B(c, r) for every row r and column c of A.
    void addInPlace(const BaseMatrix &b, int sign, bool transpose);
    // C takes A's elements, then addInPlace on C.
    void addInto(const BaseMatrix &b, BaseMatrix &c, int sign, bool transpose) const;

    // --- Element-wise functions (matrix_structure.cpp) ---
    // Each writes into this object M, over its elements in use in storage
    // order, the scalar function of the code (numeric/dist/function_dispatch.h;
    // an unknown code gives 281 "Bad distribution requested" and NA there).
    // With ownElements M's element is the first argument, without it M only
    // receives the results. The matrix operands must have M's columns and
    // rows, else error 127 "Sizes do not match in matrix function" and
    // nothing is written; a sym operand beside a full M (or the reverse) is
    // read element (row, column) for element (row, column). k is truncated
    // toward zero. Nothing while an error is pending; M is marked modified.
    // f(M_i) or f().
    void applyFunction1(int code, bool ownElements);
    // f(M_i, x) or f(x).
    void applyFunction2(double x, int code, bool ownElements);
    // f(M_i, x, y) or f(x, y).
    void applyFunction3(double x, double y, int code, bool ownElements);
    // Only code 710: M_i = incompleteBetaDerivative(M_i, x, y, kind k) (the
    // flag is not read); another code gives 281 with the detail "distribution
    // <code>" and leaves the elements unchanged.
    void applyFunction4(double x, double y, double k, int code, bool ownElements);
    // f(M_i, B_i) or f(B_i).
    void applyFunction2Elementwise(const BaseMatrix &b, int code, bool ownElements);
    // f(M_i, B_i, x) or f(B_i, x).
    void applyFunction3WithMatrix(const BaseMatrix &b, double x, int code, bool ownElements);
    // f(M_i, B_i, x, y) or f(B_i, x, y).
    void applyFunction4WithMatrix(const BaseMatrix &b, double x, double y, int code,
                                  bool ownElements);
    // f(M_i, B_i, C_i) or f(B_i, C_i).
    void applyFunction3Elementwise(const BaseMatrix &b, const BaseMatrix &c, int code,
                                   bool ownElements);
    // f(M_i, B_i, C_i, x) or f(B_i, C_i, x).
    void applyFunction4WithMatrices(const BaseMatrix &b, const BaseMatrix &c, double x, int code,
                                    bool ownElements);
    // Only code 710 (as applyFunction4): M_i = f(M_i, B_i, C_i, D_i).
    void applyFunction4Elementwise(const BaseMatrix &b, const BaseMatrix &c, const BaseMatrix &d,
                                   int code, bool ownElements);

protected:
    // The flags word of a matrix-like source; 0 for one without (a group).
    static std::uint16_t flagsOf(const nvMatrix &source);
    // Writes the shape words (the derived classes keep them consistent).
    void setShapeWords(int columns, int rows, int elementCount);
    void setFlagsWord(std::uint16_t flags) { flags_ = flags; }
    // Reallocates the storage to hold count doubles (contents kept up to the
    // smaller size). False with error 19 for a negative count, or 4 when the
    // count does not fit in a block or memory runs out; the old storage then stays.
    [[nodiscard]] bool resizeStorage(std::int64_t count);

private:
    int rows_ = 0;            // number of rows
    int columns_ = 0;         // number of columns
    int rowOrigin_ = 0;       // logical index of the first stored row
    int elementCount_ = 0;    // doubles in use: columns x rows, n(n+1)/2 for a sym
    std::uint16_t flags_ = 0; // bit 0: row orientation of a vector
};

// The assigned-to type mismatch: error 174 "assigned to" with the source's
// type name as subject and the target's type name in lower case as detail.
void reportAssignMismatch(const object &target, const object &source);

} // namespace zolvin
