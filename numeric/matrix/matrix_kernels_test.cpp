// matrix_kernels_test.cpp: the arithmetic kernels against plain loops over small integer matrices
// (exact in double), the division and error rules, the scatter into series and the renderings.
#include "numeric/matrix/matrix_kernels.h"

#include "numeric/matrix/matrix_text.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/testing/matrix_test_doubles.h"

#include <functional>

namespace zolvin {
namespace {
using matrix_testing::matrixOf;
using matrix_testing::MatrixTest;
using matrix_testing::storedValues;
using matrix_testing::TestSeries;
using matrix_testing::vectorOf;

using Values = std::vector<double>;
using MatrixKernelsTest = MatrixTest;

// A columns x rows matrix of small distinct integers (some negative), seeded
// so that different operands differ.
std::unique_ptr<Matrix> integerMatrix(int columns, int rows, int seed)
{
    auto m = std::make_unique<Matrix>(columns, rows);
    // Since 7 and 11 share no factor, the remainders run through all 11 values before any repeats,
    // giving integers from -4 to 6. With seed 1 the storage starts 1, -3, 4. A matrix of more than
    // 11 elements repeats the pattern.
    for (int i = 0; i < columns * rows; ++i)
        m->storage()[i] = static_cast<double>((i * 7 + seed * 5) % 11 - 4);
    return m;
}

// A sym of order n with small integer elements.
std::unique_ptr<TriangularMatrix> integerSym(int n, int seed)
{
    auto s = std::make_unique<TriangularMatrix>(n);
    // The loop runs over the packed elements, not n * n. The values lie between -3 and 5; order 2
    // with seed 1 gives the storage 0, 5, 1.
    for (int i = 0; i < s->storedElementCount(); ++i)
        s->storage()[i] = static_cast<double>((i * 5 + seed * 3) % 9 - 3);
    return s;
}

// Element (row, column) of a full matrix or, through its packed index, of a sym.
double at(const BaseMatrix &m, int row, int column)
{
    // The accessor takes the column first while this helper takes the row first. Swapping them
    // would read the transposed element of a full matrix, yet go unnoticed for a sym, whose (r, c)
    // and (c, r) share one packed element.
    return *m.elementAddress(column, row);
}

// Element-wise kernels against the formula per element, for both signs and modes.
TEST_F(MatrixKernelsTest, ElementWiseKernelsFollowTheirFormulas)
{
    const auto a = matrixOf(2, 2, {1, -2, 3, 4});
    // No element is 0 or NA, so the division case below raises no error and the check for a
    // pending error can hold for every case.
    const auto b = matrixOf(2, 2, {5, 6, -7, 8});
    using Kernel = std::function<void(BaseMatrix & target)>;
    struct Case {
        const char *name;
        // The target reaches the kernel as a BaseMatrix, so in-place forms call the kernel on it
        // and the Into forms pass it as the destination.
        Kernel run; // writes into the target, a copy of A for the in-place forms
        // Takes the elements of A and B at the same storage position. Formulas for kernels with a
        // scalar or no second operand ignore the second argument.
        std::function<double(double, double)> element;
    };
    // The mode argument adds or multiplies when it is 1. The other values used here, 0, -1 and 2,
    // all select the opposite operation, subtraction or division. The lambdas capture a and b by
    // reference, so both must outlive this table.
    const std::vector<Case> cases = {
        {"negateInto", [&](BaseMatrix &c) { a->negateInto(c); },
         [](double x, double) { return -x; }},
        {"scale", [&](BaseMatrix &c) { c.scale(3); }, [](double x, double) { return 3 * x; }},
        {"scaleInto", [&](BaseMatrix &c) { a->scaleInto(3, c); },
         [](double x, double) { return 3 * x; }},
        {"addScalar +", [&](BaseMatrix &c) { c.addScalar(2, 1); },
         [](double x, double) { return x + 2; }},
        {"addScalar -", [&](BaseMatrix &c) { c.addScalar(2, 0); },
         [](double x, double) { return x - 2; }},
        {"addScalarInto -", [&](BaseMatrix &c) { a->addScalarInto(2, -1, c); },
         [](double x, double) { return x - 2; }},
        {"addElementsInPlace +", [&](BaseMatrix &c) { c.addElementsInPlace(*b, 1); },
         [](double x, double y) { return x + y; }},
        {"addElementsInPlace -", [&](BaseMatrix &c) { c.addElementsInPlace(*b, 2); },
         [](double x, double y) { return x - y; }},
        {"sumElementsInto -", [&](BaseMatrix &c) { a->sumElementsInto(*b, 0, c); },
         [](double x, double y) { return x - y; }},
        {"addElementsInto +", [&](BaseMatrix &c) { a->addElementsInto(*b, c, 1); },
         [](double x, double y) { return x + y; }},
        {"multiplyElementsInPlace", [&](BaseMatrix &c) { c.multiplyElementsInPlace(*b, 1); },
         [](double x, double y) { return x * y; }},
        {"multiplyElementsInto /", [&](BaseMatrix &c) { a->multiplyElementsInto(*b, 0, c); },
         [](double x, double y) { return x / y; }},
        {"addInPlace", [&](BaseMatrix &c) { c.addInPlace(*b, 0, false); },
         [](double x, double y) { return x - y; }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a new copy of A: the in-place kernels need A as their starting value, and
        // a itself must stay unchanged because the expected values are computed from it
        // afterwards.
        Matrix target(*a);
        test.run(target);
        EXPECT_FALSE(errorPending());
        // The comparison is exact, also for the division case, where 1 / 5 and 3 / -7 have no
        // exact double. A kernel that multiplied by a rounded reciprocal could differ in the last
        // bit and fail.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(target.storage()[i], test.element(a->storage()[i], b->storage()[i])) << i;
    }
}

// Division by 0 or NA gives NA there and error 66 once the whole loop has run.
TEST_F(MatrixKernelsTest, DivisionByZeroOrNAGivesNAAndErrorAfterTheLoop)
{
    // The 0 and the NA sit between two ordinary divisors. With 4 in every element of the dividend
    // the expected result is 2, NA, NA, 0.5, so the last value shows whether the loop went on
    // after the failures.
    const auto divisor = vectorOf({2, 0, naValue, 8});
    auto a = vectorOf({4, 4, 4, 4});
    a->multiplyElementsInPlace(*divisor, 0);
    EXPECT_EQ(errorCode(), errDivisionByZero);
    EXPECT_EQ(a->storage()[0], 2);
    EXPECT_TRUE(isNA(a->storage()[1]));
    EXPECT_TRUE(isNA(a->storage()[2]));
    EXPECT_EQ(a->storage()[3], 0.5); // written after the failing elements
    // The error has to be cleared before the second half, because a kernel called with an error
    // pending leaves its target alone and c would never be filled.
    clearError();

    const auto b = vectorOf({4, 4, 4, 4});
    Vector c(4);
    // Mode 2 divides just as mode 0 does above. This form writes to c, and the operand b must keep
    // its four values.
    b->multiplyElementsInto(*divisor, 2, c);
    EXPECT_EQ(errorCode(), errDivisionByZero);
    EXPECT_EQ(storedValues(c)[0], 2);
    EXPECT_TRUE(isNA(c.storage()[1]) && isNA(c.storage()[2]));
    EXPECT_EQ(storedValues(*b), (Values{4, 4, 4, 4}));
}

// The four transpose combinations of the general product equal the triple loop.
TEST_F(MatrixKernelsTest, ProductInAllTransposeCombinationsEqualsTripleLoop)
{
    // Three different sizes make a mixed-up dimension visible: with square operands, a wrong
    // stride or a forgotten transpose could still stay inside the storage.
    const int m = 3, k = 4, n = 5; // op(A) is m x k, op(B) k x n
    for (int flags = 0; flags < 4; ++flags) {
        // Bit 0 of flags transposes A and bit 1 transposes B, so 0 to 3 cover the four
        // combinations; flags 2, for instance, transposes B alone.
        const bool ta = flags & 1, tb = flags & 2;
        SCOPED_TRACE(testing::Message() << "transpose A " << ta << ", B " << tb);
        // The helper takes columns before rows. A transposed A is stored with 3 columns and 4
        // rows, so that A' is again 3 x 4 and the result keeps the same shape in all four passes.
        auto a = ta ? integerMatrix(m, k, 1) : integerMatrix(k, m, 1);
        auto b = tb ? integerMatrix(k, n, 2) : integerMatrix(n, k, 2);
        Matrix c(n, m);
        // A new matrix starts at 0, which would hide a kernel that adds to the old contents
        // instead of replacing them; 99 exposes it.
        c.fill(99); // every element is overwritten
        a->multiplyInto(*b, c, ta, tb);
        for (int row = 0; row < m; ++row)
            for (int col = 0; col < n; ++col) {
                double sum = 0;
                for (int l = 0; l < k; ++l)
                    sum += (ta ? at(*a, l, row) : at(*a, row, l)) *
                           (tb ? at(*b, col, l) : at(*b, l, col));
                // Exact equality is allowed although the kernel may add the terms in another
                // order: all products and partial sums are small integers, which a double holds
                // without rounding.
                EXPECT_EQ(at(c, row, col), sum) << row << "," << col;
            }
    }
}

// Products with a sym: S X, S X', A S and A' S.
TEST_F(MatrixKernelsTest, SymProductsEqualTripleLoopOverTheFullSym)
{
    const int n = 4, p = 3;
    const auto s = integerSym(n, 1);
    for (bool transposed : {false, true}) {
        SCOPED_TRACE(transposed ? "transposed" : "plain");
        // S X needs n rows in op(X). The transposed pass therefore stores X with n columns and p
        // rows, and sx is n x p in both passes.
        auto x = transposed ? integerMatrix(n, p, 2) : integerMatrix(p, n, 2);
        Matrix sx(p, n);
        s->multiplyMatrix(*x, sx, transposed);
        // Here the sym is on the right, so op(A) needs n columns: the transposed pass stores A
        // with n rows and p columns, and the result has p rows.
        auto a = transposed ? integerMatrix(p, n, 3) : integerMatrix(n, p, 3);
        Matrix as(n, p);
        a->multiplyBySymmetric(*s, as, transposed);
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < p; ++col) {
                // Reading S through at() supplies both halves from the packed storage, so this sum
                // runs over the full square. A kernel that used only the stored half, or counted
                // the diagonal twice, would not match it.
                double sum = 0;
                for (int l = 0; l < n; ++l)
                    sum += at(*s, row, l) * (transposed ? at(*x, col, l) : at(*x, l, col));
                EXPECT_EQ(at(sx, row, col), sum) << "S X " << row << "," << col;
            }
        for (int row = 0; row < p; ++row)
            for (int col = 0; col < n; ++col) {
                double sum = 0;
                for (int l = 0; l < n; ++l)
                    sum += (transposed ? at(*a, l, row) : at(*a, row, l)) * at(*s, l, col);
                EXPECT_EQ(at(as, row, col), sum) << "A S " << row << "," << col;
            }
    }
}

// The sums with transposition and with syms against their element formulas.
TEST_F(MatrixKernelsTest, SumsWithTranspositionAndSymsFollowTheirFormulas)
{
    // The operands must be square, since the same A and B are used both plain and transposed and
    // are combined with a sym.
    const int n = 3;
    const auto a = integerMatrix(n, n, 1);
    const auto b = integerMatrix(n, n, 2);
    const auto s = integerSym(n, 3);
    using Formula = std::function<double(int row, int col)>;
    struct Case {
        const char *name;
        std::function<void(Matrix &c)> run;
        Formula element;
    };
    // The last flag does not mean the same in each kernel. In addInPlace, addInto and
    // sumWithMatrix, true transposes B only. In sumInto, true leaves both operands plain, and
    // false transposes both, giving A' - B' in the case below.
    const std::vector<Case> cases = {
        {"addInPlace transposed", [&](Matrix &c) { c.addInPlace(*b, 1, true); },
         [&](int r, int c) { return at(*a, r, c) + at(*b, c, r); }},
        {"addInto transposed", [&](Matrix &c) { a->addInto(*b, c, 0, true); },
         [&](int r, int c) { return at(*a, r, c) - at(*b, c, r); }},
        {"addSymmetricInPlace", [&](Matrix &c) { c.addSymmetricInPlace(*s, 1); },
         [&](int r, int c) { return at(*a, r, c) + at(*s, r, c); }},
        {"addSymmetricInto", [&](Matrix &c) { a->addSymmetricInto(*s, c, 0); },
         [&](int r, int c) { return at(*a, r, c) - at(*s, r, c); }},
        {"sumInto same", [&](Matrix &c) { a->sumInto(*b, c, 1, true); },
         [&](int r, int c) { return at(*a, r, c) + at(*b, r, c); }},
        {"sumInto transposed", [&](Matrix &c) { a->sumInto(*b, c, 0, false); },
         [&](int r, int c) { return at(*a, c, r) - at(*b, c, r); }},
        {"transposeSumWithSymmetric", [&](Matrix &c) { a->transposeSumWithSymmetric(*s, c, 1); },
         [&](int r, int c) { return at(*a, c, r) + at(*s, r, c); }},
        {"sumWithMatrix", [&](Matrix &c) { s->sumWithMatrix(*b, c, 0, false); },
         [&](int r, int c) { return at(*s, r, c) - at(*b, r, c); }},
        {"sumWithMatrix transposed", [&](Matrix &c) { s->sumWithMatrix(*b, c, 1, true); },
         [&](int r, int c) { return at(*s, r, c) + at(*b, c, r); }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The in-place kernels read c as their left operand, so it starts as A. The formulas read
        // a, which is not written, and so are not disturbed by what the kernel has already stored
        // in c.
        Matrix c(*a);
        test.run(c);
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n; ++col)
                EXPECT_EQ(at(c, row, col), test.element(row, col)) << row << "," << col;
    }
}

// Rank-one updates: the sym's q q' (the documented 1, 2, 4) and the matrix's q v'.
TEST_F(MatrixKernelsTest, OuterProductUpdates)
{
    // The packed order is (0,0), (1,0), (1,1), so q q' is stored as 1 * 1, 1 * 2, 2 * 2.
    const auto q = vectorOf({1, 2});
    TriangularMatrix s(2);
    s.addOuterProduct(*q, 1);
    EXPECT_EQ(storedValues(s), (Values{1, 2, 4}));
    // The sign -1 subtracts the same product again, which must bring the sym back to exactly 0.
    s.addOuterProduct(*q, -1);
    EXPECT_EQ(storedValues(s), (Values{0, 0, 0}));

    const auto source = integerSym(2, 1);
    // The result is the source plus q q', whatever s held before. The source is 0, 5, 1 in packed
    // order, so s becomes 1, 7, 5.
    s.setOuterProduct(source.get(), *q, 1);
    EXPECT_EQ(storedValues(s), (Values{source->storage()[0] + 1, source->storage()[1] + 2,
                                       source->storage()[2] + 4}));

    const auto v = vectorOf({3, 4, 5});
    auto m = matrixOf(3, 2, {1, 1, 1, 1, 1, 1});
    // q has one element per row and v one per column. Column 0 of M - q v' is 1 - 1 * 3 = -2 and 1
    // - 2 * 3 = -5; the other two columns follow with 4 and 5.
    m->addOuterProduct(*q, *v, 0); // M - q v'
    EXPECT_EQ(storedValues(*m), (Values{-2, -5, -3, -7, -4, -9}));
    const auto zero = matrixOf(3, 2, {0, 0, 0, 0, 0, 0});
    // m still holds the negative values of the previous step. Getting the plain product 3, 6, 4,
    // 8, 5, 10 shows that set starts from the given base and not from the target.
    m->setOuterProduct(zero.get(), *q, *v, 1);
    EXPECT_EQ(storedValues(*m), (Values{3, 6, 4, 8, 5, 10}));
}

// Vector and block copies between matrices and syms.
TEST_F(MatrixKernelsTest, VectorAndBlockCopiesPlaceEveryElement)
{
    const auto v = vectorOf({7, 8, 9});
    Matrix m(2, 3); // 3 rows, 2 columns
    // With true the index names a column, so the vector fills the last three of the six
    // column-major elements.
    m.storeVector(*v, 1, true);
    EXPECT_EQ(storedValues(m), (Values{0, 0, 0, 7, 8, 9}));
    const auto w = vectorOf({5, 6});
    // With false the index names a row. Row 2 lies at storage positions 2 and 5, one per column,
    // so the 6 replaces the 9 stored just before.
    m.storeVector(*w, 2, false);
    EXPECT_EQ(storedValues(m), (Values{0, 0, 5, 7, 8, 6}));

    TriangularMatrix s(3);
    // Packed storage holds (0,0), (1,0), (2,0), (1,1), (2,1), (2,2). The element above the
    // diagonal, S(0, 1), is therefore kept as (1,0) at position 1, while 8 and 9 go to positions 3
    // and 4.
    s.storeVector(*v, 1); // S(0, 1), S(1, 1), S(2, 1)
    EXPECT_EQ(storedValues(s), (Values{0, 7, 0, 8, 9, 0}));

    // placeBlock: X (2 rows, 1 column) at column 0, rows 1..2, mirrored above.
    TriangularMatrix big(4);
    const auto x = matrixOf(1, 2, {3, 4});
    // The 3 lands at row 1 and the 4 at row 2 of column 0. The second check below reads (0, 2) to
    // show that the same value is seen from above the diagonal.
    big.placeBlock(*x, 0, 1);
    EXPECT_EQ(at(big, 1, 0), 3);
    EXPECT_EQ(at(big, 0, 2), 4);
    // placeDiagonalBlock then extractDiagonalBlock give the block back.
    const auto block = integerSym(2, 5);
    // The block of order 2 covers rows and columns 2 and 3 of big, so its element (1, 0) becomes
    // element (3, 2), here -1.
    big.placeDiagonalBlock(*block, 2);
    TriangularMatrix back(2);
    back.extractDiagonalBlock(big, 2);
    EXPECT_EQ(storedValues(back), storedValues(*block));
    EXPECT_EQ(at(big, 3, 2), at(*block, 1, 0));

    const auto sym = integerSym(4, 2);
    for (bool transpose : {false, true}) {
        Matrix copied(2, 3);
        // Plain, the offsets 1 and 0 are the first column and first row in the sym. With transpose
        // the 1 shifts the rows instead: copied(2, 0) is sym(2, 1) when plain and sym(3, 0) when
        // transposed. Both blocks stay within order 4.
        copied.copyBlockFromSym(*sym, 1, 0, transpose);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                EXPECT_EQ(at(copied, row, col),
                          transpose ? at(*sym, 1 + row, col) : at(*sym, row, 1 + col));
    }
}

// Mode 1 turns negative diagonal elements into 0, any other mode into NA.
TEST_F(MatrixKernelsTest, DiagonalToVectorTreatsNegativeElementsByMode)
{
    TriangularMatrix s(3);
    *s.elementAddress(0, 0) = 1;
    *s.elementAddress(1, 1) = -2;
    *s.elementAddress(2, 2) = naValue;
    Vector v(3);
    s.diagonalToVector(v, 1);
    EXPECT_EQ(v.storage()[0], 1);
    EXPECT_EQ(v.storage()[1], 0);
    EXPECT_TRUE(isNA(v.storage()[2]));
    // The same vector is filled again, so element 1 has to change from the 0 of mode 1 to NA. The
    // NA on the diagonal stays NA in either mode.
    s.diagonalToVector(v, 0);
    EXPECT_EQ(v.storage()[0], 1);
    EXPECT_TRUE(isNA(v.storage()[1]));
    EXPECT_TRUE(isNA(v.storage()[2]));
}

// While an error is pending every kernel but negate leaves its target as it was.
TEST_F(MatrixKernelsTest, PendingErrorLeavesEveryTargetButNegateUntouched)
{
    const auto a = integerMatrix(2, 2, 1);
    const auto b = integerMatrix(2, 2, 2);
    const auto s = integerSym(2, 3);
    const auto q = vectorOf({1, 2});
    using Kernel = std::function<void(Matrix & m, TriangularMatrix & t)>;
    // Each kernel receives both targets and writes to the one of its own kind. All operands have
    // order or length 2, so one pair of 2 x 2 targets serves the whole table.
    const std::vector<std::pair<const char *, Kernel>> kernels = {
        {"negateInto", [&](Matrix &m, TriangularMatrix &) { a->negateInto(m); }},
        {"scale", [&](Matrix &m, TriangularMatrix &) { m.scale(2); }},
        {"scaleInto", [&](Matrix &m, TriangularMatrix &) { a->scaleInto(2, m); }},
        {"addScalar", [&](Matrix &m, TriangularMatrix &) { m.addScalar(2, 1); }},
        {"addScalarInto", [&](Matrix &m, TriangularMatrix &) { a->addScalarInto(2, 1, m); }},
        {"addElementsInPlace", [&](Matrix &m, TriangularMatrix &) { m.addElementsInPlace(*b, 1); }},
        {"sumElementsInto", [&](Matrix &m, TriangularMatrix &) { a->sumElementsInto(*b, 1, m); }},
        {"addElementsInto", [&](Matrix &m, TriangularMatrix &) { a->addElementsInto(*b, m, 1); }},
        {"multiplyElementsInPlace",
         [&](Matrix &m, TriangularMatrix &) { m.multiplyElementsInPlace(*b, 0); }},
        {"multiplyElementsInto",
         [&](Matrix &m, TriangularMatrix &) { a->multiplyElementsInto(*b, 1, m); }},
        {"addInPlace", [&](Matrix &m, TriangularMatrix &) { m.addInPlace(*b, 1, true); }},
        {"addInto", [&](Matrix &m, TriangularMatrix &) { a->addInto(*b, m, 1, true); }},
        {"addSymmetricInPlace",
         [&](Matrix &m, TriangularMatrix &) { m.addSymmetricInPlace(*s, 1); }},
        {"addSymmetricInto", [&](Matrix &m, TriangularMatrix &) { a->addSymmetricInto(*s, m, 1); }},
        {"sumInto", [&](Matrix &m, TriangularMatrix &) { a->sumInto(*b, m, 1, false); }},
        {"transposeSumWithSymmetric",
         [&](Matrix &m, TriangularMatrix &) { a->transposeSumWithSymmetric(*s, m, 1); }},
        {"sumWithMatrix", [&](Matrix &m, TriangularMatrix &) { s->sumWithMatrix(*b, m, 1, true); }},
        {"multiplyInto",
         [&](Matrix &m, TriangularMatrix &) { a->multiplyInto(*b, m, true, true); }},
        {"multiplyMatrix", [&](Matrix &m, TriangularMatrix &) { s->multiplyMatrix(*b, m, false); }},
        {"multiplyBySymmetric",
         [&](Matrix &m, TriangularMatrix &) { a->multiplyBySymmetric(*s, m, true); }},
        {"Matrix::addOuterProduct",
         [&](Matrix &m, TriangularMatrix &) { m.addOuterProduct(*q, *q, 1); }},
        {"Matrix::setOuterProduct",
         [&](Matrix &m, TriangularMatrix &) { m.setOuterProduct(b.get(), *q, *q, 1); }},
        {"Matrix::storeVector", [&](Matrix &m, TriangularMatrix &) { m.storeVector(*q, 0, true); }},
        {"copyBlockFromSym",
         [&](Matrix &m, TriangularMatrix &) { m.copyBlockFromSym(*s, 0, 0, false); }},
        {"TriangularMatrix::addOuterProduct",
         [&](Matrix &, TriangularMatrix &t) { t.addOuterProduct(*q, 1); }},
        {"TriangularMatrix::setOuterProduct",
         [&](Matrix &, TriangularMatrix &t) { t.setOuterProduct(s.get(), *q, 1); }},
        {"TriangularMatrix::storeVector",
         [&](Matrix &, TriangularMatrix &t) { t.storeVector(*q, 1); }},
        {"placeBlock", [&](Matrix &, TriangularMatrix &t) { t.placeBlock(*b, 0, 0); }},
        {"placeDiagonalBlock", [&](Matrix &, TriangularMatrix &t) { t.placeDiagonalBlock(*s, 0); }},
        {"extractDiagonalBlock",
         [&](Matrix &, TriangularMatrix &t) { t.extractDiagonalBlock(*s, 0); }},
        {"diagonalToVector", [&](Matrix &m, TriangularMatrix &) { s->diagonalToVector(m, 1); }},
    };
    for (const auto &[name, kernel] : kernels) {
        SCOPED_TRACE(name);
        Matrix m(2, 2);
        // The 42 is a marker that the operands do not contain. The targets are built and filled
        // before the error is set, so that their own setup runs without an error pending.
        m.fill(42);
        TriangularMatrix t(2);
        t.fill(42);
        setErrorCode(errDivisionByZero);
        kernel(m, t);
        EXPECT_EQ(errorCode(), errDivisionByZero);
        // The parentheses matter: Values(4, 42) is four elements of 42, whereas braces would make
        // a list of the two numbers 4 and 42. The sym has three, its packed count for order 2.
        EXPECT_EQ(storedValues(m), Values(4, 42));
        EXPECT_EQ(storedValues(t), Values(3, 42));
        // Without this the next pass would build and fill its targets with the error still
        // pending.
        clearError();
    }
    // The in-place negate is the exception: it must change its matrix despite the pending error,
    // unlike negateInto in the table. The copy is taken before the error is set.
    Matrix m(*a);
    setErrorCode(errDivisionByZero);
    m.negate();
    EXPECT_EQ(m.storage()[0], -a->storage()[0]);
}

// Each element goes to its series at offset + observation; a position outside
// a series' data is skipped, never written past its end.
TEST_F(MatrixKernelsTest, ScatterWritesOnlyInsideEachSeries)
{
    TestSeries first(5), second(5);
    const auto v = vectorOf({1.5, 2.5});
    // The position is offset plus observation: with observation 1, the first element goes to
    // position 1 and the second to 2 + 1 = 3.
    const std::vector<SeriesTarget> targets = {{&first, 0}, {&second, 2}};
    scatterVectorToSeries(targets, *v, 1);
    EXPECT_EQ(first.storage()[1], 1.5);
    EXPECT_EQ(second.storage()[3], 2.5);

    // Observation 3 puts the second element at position 5, past the end.
    EXPECT_DEBUG_DEATH(scatterVectorToSeries(targets, *v, 3), "within the target");
#ifdef NDEBUG
    // In a debug build the call above dies in a child process and leaves these series alone. With
    // NDEBUG it runs here, so its effect can be checked: the element that fits is written although
    // the other is skipped.
    EXPECT_EQ(first.storage()[3], 1.5);
    // Position 3 is left out because it holds the 2.5 of the first scatter. The others must still
    // have the NA they started with.
    for (int obs : {0, 1, 2, 4})
        EXPECT_TRUE(isNA(second.storage()[obs])) << obs;
#endif
}

// Numbers by formatNumber, column and row separators as the caller gives them.
TEST_F(MatrixKernelsTest, RenderingsJoinElementsByRowsWithSeparators)
{
    // The values are given by columns but rendered by rows, so the second value, NA, opens the
    // second line. Without a third argument rows are joined by a newline, with no separator after
    // the last one.
    const auto m = matrixOf(2, 2, {1, naValue, 1.0 / 3.0, 4});
    EXPECT_EQ(delimitedMatrixText(*m, ",").toStdString(), "1,0.3333333333\nNA,4");
    EXPECT_EQ(delimitedMatrixText(*m, "\t", "|").toStdString(), "1\t0.3333333333|NA\t4");

    TriangularMatrix s(2);
    // The temporary list lives until the end of this statement, long enough for the copy. The
    // packed values are (0,0) = 1, (1,0) = 2, (1,1) = 3.
    std::copy_n(Values{1, 2, 3}.begin(), 3, s.storage());
    EXPECT_EQ(delimitedSymText(s, ",", false).toStdString(), "1,2\n2,3");
    // With true each row stops at the diagonal, so the 2 appears once; with false it is repeated
    // above the diagonal.
    EXPECT_EQ(delimitedSymText(s, ",", true).toStdString(), "1\n2,3");
    EXPECT_EQ(delimitedSymText(s, " ", true, ";").toStdString(), "1;2 3");

    // The third argument false makes a row vector. Both orientations must give the same single
    // line, with the column separator between the elements.
    Vector column(3), row(3, 0, false);
    for (int i = 0; i < 3; ++i)
        column.storage()[i] = row.storage()[i] = i + 0.5;
    EXPECT_EQ(delimitedVectorText(column, ",").toStdString(), "0.5,1.5,2.5");
    EXPECT_EQ(delimitedVectorText(row, ",").toStdString(), "0.5,1.5,2.5");
    EXPECT_EQ(delimitedMatrixText(Matrix(), ",").toStdString(), "");
}

} // namespace
} // namespace zolvin
