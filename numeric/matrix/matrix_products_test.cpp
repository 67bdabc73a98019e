// matrix_products_test.cpp: sums, products, scalar arithmetic, cross, Kronecker, inner and outer
// products, checked against small matrices worked by hand.
#include "numeric/matrix/matrix_products.h"

#include "core/memory/object_allocator.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/testing/matrix_test_doubles.h"
#include "platform/memory/virtual_memory.h"
#include "platform/ui/ui.h"

namespace zolvin {
namespace {
using matrix_testing::CurrentSample;
using matrix_testing::makeSample;
using matrix_testing::matrixOf;
using matrix_testing::MatrixTest;
using matrix_testing::storedValues;
using matrix_testing::symOf;
using matrix_testing::TestGroup;
using matrix_testing::TestSeries;
using matrix_testing::vectorOf;

using Values = std::vector<double>;

// A = [1 2 3; 4 5 6] (2 rows, 3 columns), stored by columns.
std::unique_ptr<Matrix> matrixA()
{
    return matrixOf(3, 2, {1, 4, 2, 5, 3, 6});
}

using MatrixProductsTest = MatrixTest;

TEST_F(MatrixProductsTest, ProductsFollowRowAndColumnOrientation)
{
    auto a = matrixA();
    // A x with x = (1, 2, 3)': (1+4+9, 4+10+18) = (14, 32); a new column vector.
    auto x = vectorOf({1, 2, 3});
    std::unique_ptr<nvMatrix> ax(BaseMatrix::applyBinaryOperator(a.get(), x.get(), nullptr, '*'));
    ASSERT_NE(ax, nullptr);
    ASSERT_EQ(ax->typeCode(), typeVector);
    EXPECT_TRUE(static_cast<Vector &>(*ax).isColumn());
    EXPECT_EQ(storedValues(static_cast<Vector &>(*ax)), (Values{14, 32}));

    // A B with B = [7 8; 9 10; 11 12]: [58 64; 139 154] (rows), stored by columns.
    auto b = matrixOf(2, 3, {7, 9, 11, 8, 10, 12});
    std::unique_ptr<nvMatrix> ab(BaseMatrix::applyBinaryOperator(a.get(), b.get(), nullptr, '*'));
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->typeCode(), typeMatrix);
    EXPECT_EQ(ab->columnCount(), 2);
    EXPECT_EQ(ab->rowCount(), 2);
    EXPECT_EQ(storedValues(static_cast<Matrix &>(*ab)), (Values{58, 139, 64, 154}));

    // The row (1 2 3) times B: the first row of A B, a new row vector.
    auto row = vectorOf({1, 2, 3}, false);
    std::unique_ptr<nvMatrix> rb(BaseMatrix::applyBinaryOperator(row.get(), b.get(), nullptr, '*'));
    ASSERT_NE(rb, nullptr);
    EXPECT_FALSE(static_cast<Vector &>(*rb).isColumn());
    EXPECT_EQ(rb->columnCount(), 2);
    EXPECT_EQ(storedValues(static_cast<Vector &>(*rb)), (Values{58, 64}));

    // 2 x 3 times 2 x 3: the inner dimensions differ.
    auto other = matrixA();
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(a.get(), other.get(), nullptr, '*'), nullptr);
    EXPECT_EQ(errorCode(), 127);
}

TEST_F(MatrixProductsTest, SumsOfSymsStayPackedAndMixedSumsBecomeMatrices)
{
    // [2 1; 1 3] + [1 4; 4 5] = [3 5; 5 8]; packed (2, 1, 3) + (1, 4, 5).
    auto s = symOf(2, {2, 1, 3});
    auto t = symOf(2, {1, 4, 5});
    std::unique_ptr<nvMatrix> sum(BaseMatrix::applyBinaryOperator(s.get(), t.get(), nullptr, '+'));
    ASSERT_NE(sum, nullptr);
    ASSERT_EQ(sum->typeCode(), typeSym);
    EXPECT_EQ(storedValues(static_cast<TriangularMatrix &>(*sum)), (Values{3, 5, 8}));

    // [2 1; 1 3] - [1 0; 2 1] = [1 1; -1 2]: the sym is expanded, the result a matrix.
    auto m = matrixOf(2, 2, {1, 2, 0, 1});
    std::unique_ptr<nvMatrix> diff(BaseMatrix::applyBinaryOperator(s.get(), m.get(), nullptr, '-'));
    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(diff->typeCode(), typeMatrix);
    EXPECT_EQ(storedValues(static_cast<Matrix &>(*diff)), (Values{1, -1, 1, 2}));

    // The product of two syms goes through full matrices: [2 1; 1 3]^2 = [5 5; 5 10].
    std::unique_ptr<nvMatrix> square(
        BaseMatrix::applyBinaryOperator(s.get(), s.get(), nullptr, '*'));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->typeCode(), typeMatrix);
    EXPECT_EQ(storedValues(static_cast<Matrix &>(*square)), (Values{5, 5, 5, 10}));

    // A sum of shapes that differ.
    auto a = matrixA();
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(a.get(), m.get(), nullptr, '+'), nullptr);
    EXPECT_EQ(errorCode(), 127);
}

TEST_F(MatrixProductsTest, TargetsAreWrittenDirectlyOrThroughTheAssignment)
{
    // A product into its own left operand is formed apart and assigned back:
    // [1 2; 3 4] [0 1; 1 0] = [2 1; 4 3].
    auto a = matrixOf(2, 2, {1, 3, 2, 4});
    auto p = matrixOf(2, 2, {0, 1, 1, 0});
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(a.get(), p.get(), a.get(), '*'), a.get());
    EXPECT_EQ(storedValues(*a), (Values{2, 4, 1, 3}));

    // A sum into its right operand is written in place.
    auto ones = matrixOf(2, 2, {1, 1, 1, 1});
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(a.get(), ones.get(), ones.get(), '-'), ones.get());
    EXPECT_EQ(storedValues(*ones), (Values{1, 3, 0, 2}));

    // A matrix target of another shape is resized and takes the product.
    auto target = std::make_unique<Matrix>(5, 5);
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(a.get(), p.get(), target.get(), '*'), target.get());
    EXPECT_EQ(target->columnCount(), 2);
    EXPECT_EQ(storedValues(*target), (Values{1, 3, 2, 4}));

    // A sym target of a full sum keeps the lower triangle of the result.
    auto sym = std::make_unique<TriangularMatrix>(2);
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(a.get(), p.get(), sym.get(), '+'), sym.get());
    EXPECT_EQ(storedValues(*sym), (Values{2, 5, 3}));

    // A sym target of another order: the assignment may not resize it.
    auto big = std::make_unique<TriangularMatrix>(3);
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(a.get(), p.get(), big.get(), '*'), nullptr);
    EXPECT_EQ(errorCode(), 116);
}

TEST_F(MatrixProductsTest, SeriesAreConvertedOverTheCurrentSample)
{
    // The series over observations 2..4 is the column (3, 4, 5); times the
    // row [2 3] it gives [6 9; 8 12; 10 15].
    TestSeries series(10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    auto b = matrixOf(2, 1, {2, 3});
    {
        auto smpl = makeSample(10, 2, 4);
        CurrentSample current(smpl.get());
        std::unique_ptr<nvMatrix> product(
            BaseMatrix::applyBinaryOperator(&series, b.get(), nullptr, '*'));
        ASSERT_NE(product, nullptr);
        EXPECT_EQ(product->typeCode(), typeMatrix);
        EXPECT_EQ(storedValues(static_cast<Matrix &>(*product)), (Values{6, 8, 10, 9, 12, 15}));
    }

    // Without a workfile the series has no sample to be read over: the
    // conversion's own error, not the operator's type mismatch.
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(&series, b.get(), nullptr, '*'), nullptr);
    EXPECT_EQ(errorCode(), 29);
    clearError();

    // An operand of a kind the operators do not take: the type mismatch,
    // the left operand first, the right one in lower case.
    Scalar scalar;
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(&scalar, b.get(), nullptr, '*'), nullptr);
    EXPECT_EQ(errorCode(), 172);
    EXPECT_EQ(errorSubject(), typeNameOf(scalar));
    vstring lower = typeNameOf(*b);
    lower.lowerCaseOutsideQuotes();
    EXPECT_EQ(errorDetail(), lower);
    clearError();
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(b.get(), &scalar, nullptr, '+'), nullptr);
    EXPECT_EQ(errorCode(), 170);
    clearError();
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(&scalar, b.get(), nullptr, '-'), nullptr);
    EXPECT_EQ(errorCode(), 171);
    clearError();

    // A missing right operand gives null without an error.
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(b.get(), nullptr, nullptr, '*'), nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(MatrixProductsTest, ConversionFailuresKeepTheirOwnError)
{
    // A group of two series over 3000 observations: its matrix copy needs
    // 48,000 bytes, a range of its own whose pages must be committed.
    TestSeries first(3000, std::vector<double>(3000, 1.0));
    TestSeries second(3000, std::vector<double>(3000, 1.0));
    TestGroup group;
    group.add(&first, 0);
    group.add(&second, 0);
    auto smpl = makeSample(3000, 0, 2999);
    CurrentSample current(smpl.get());
    auto row = matrixOf(3000, 1, std::vector<double>(3000, 1.0));

    // A user break seen while the members are copied.
    platform::requestBreak();
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(row.get(), &group, nullptr, '*'), nullptr);
    EXPECT_EQ(errorCode(), errUserBreak);
    (void)platform::takeBreakRequest();
    clearError();

#if !ZOLVIN_MALLOC_ALLOCATOR
    // No memory for the copy: none kept from earlier tests, none from the system.
    releaseRetainedObjectBlocks();
    platform::failCommitsFrom(1);
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(&group, row.get(), nullptr, '+'), nullptr);
    platform::failCommitsFrom(0);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    clearError();
#endif

    // Nothing failing: (1 ... 1) times the group of ones is (3000 3000).
    std::unique_ptr<nvMatrix> product(
        BaseMatrix::applyBinaryOperator(row.get(), &group, nullptr, '*'));
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(storedValues(static_cast<Vector &>(*product)), (Values{3000, 3000}));
}

TEST_F(MatrixProductsTest, ScalarOperatorsActOnEveryElement)
{
    struct Case {
        char op;
        Values expected; // elements of (1 2 3 4) op 2
    };
    const Case cases[] = {
        {'*', {2, 4, 6, 8}}, {'+', {3, 4, 5, 6}}, {'-', {-1, 0, 1, 2}}, {'/', {0.5, 1, 1.5, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        auto m = matrixOf(2, 2, {1, 2, 3, 4});
        std::unique_ptr<nvMatrix> copy(BaseMatrix::applyScalarOperator(*m, 2.0, nullptr, c.op));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(storedValues(static_cast<Matrix &>(*copy)), c.expected);
        EXPECT_EQ(storedValues(*m), (Values{1, 2, 3, 4})); // the source is unchanged
        EXPECT_EQ(BaseMatrix::applyScalarOperator(*m, 2.0, m.get(), c.op), m.get());
        EXPECT_EQ(storedValues(*m), c.expected);
    }

    // Division by zero gives NA; NA stays NA.
    auto m = matrixOf(2, 1, {1, naValue});
    ASSERT_EQ(BaseMatrix::applyScalarOperator(*m, 0.0, m.get(), '/'), m.get());
    EXPECT_TRUE(isNA(m->storage()[0]));
    EXPECT_TRUE(isNA(m->storage()[1]));

    // Into a target of another kind: the copy is assigned with resizing.
    auto source = matrixOf(1, 3, {1, 2, 3});
    auto target = std::make_unique<Vector>(1);
    EXPECT_EQ(BaseMatrix::applyScalarOperator(*source, 10.0, target.get(), '*'), target.get());
    EXPECT_EQ(storedValues(*target), (Values{10, 20, 30}));
}

TEST_F(MatrixProductsTest, AddScaledAndMatrixVectorProducts)
{
    // D = A + 2 B.
    auto a = matrixOf(2, 1, {1, 2});
    auto b = matrixOf(2, 1, {10, 20});
    auto d = std::make_unique<Matrix>(2, 1);
    BaseMatrix::addScaled(*a, 2.0, *b, *d);
    EXPECT_EQ(storedValues(*d), (Values{21, 42}));

    // M x = (14, 32) and M'(1, 1) = (5, 7, 9) for M = [1 2 3; 4 5 6].
    auto m = matrixA();
    auto x = vectorOf({1, 2, 3});
    auto y = std::make_unique<Vector>(2);
    Matrix::multiplyVector(*m, *x, *y);
    EXPECT_EQ(storedValues(*y), (Values{14, 32}));
    auto ones = vectorOf({1, 1});
    auto z = std::make_unique<Vector>(3);
    Matrix::multiplyTransposedVector(*m, *ones, *z);
    EXPECT_EQ(storedValues(*z), (Values{5, 7, 9}));

    // Each length check sets 127.
    auto wrong = std::make_unique<Vector>(4);
    Matrix::multiplyVector(*m, *wrong, *y);
    EXPECT_EQ(errorCode(), 127);
    clearError();
    Matrix::multiplyVector(*m, *x, *wrong);
    EXPECT_EQ(errorCode(), 127);
    clearError();
    Matrix::multiplyTransposedVector(*m, *x, *z);
    EXPECT_EQ(errorCode(), 127);
    clearError();
    BaseMatrix::addScaled(*a, 1.0, *wrong, *d);
    EXPECT_EQ(errorCode(), 127);
}

TEST_F(MatrixProductsTest, CrossProducts)
{
    // A matrix of ones with 3 rows and 2 columns: every element of X'X is 3.
    auto ones = matrixOf(2, 3, {1, 1, 1, 1, 1, 1});
    std::unique_ptr<TriangularMatrix> xx(ones->crossProduct(nullptr));
    ASSERT_NE(xx, nullptr);
    EXPECT_EQ(xx->order(), 2);
    EXPECT_EQ(storedValues(*xx), (Values{3, 3, 3}));

    // X = [1 2; 3 4; 5 6]: X'X = [35 44; 44 56] (1+9+25, 2+12+30, 4+16+36).
    auto x = matrixOf(2, 3, {1, 3, 5, 2, 4, 6});
    auto target = std::make_unique<TriangularMatrix>(2);
    EXPECT_EQ(x->crossProduct(target.get()), target.get());
    EXPECT_EQ(storedValues(*target), (Values{35, 44, 56}));
    auto wrongOrder = std::make_unique<TriangularMatrix>(3);
    EXPECT_EQ(x->crossProduct(wrongOrder.get()), nullptr);
    EXPECT_EQ(errorCode(), 125);
    clearError();

    // The sym's square: [2 1; 1 3]^2 = [5 5; 5 10], also into itself.
    auto s = symOf(2, {2, 1, 3});
    EXPECT_EQ(s->crossProduct(s.get()), s.get());
    EXPECT_EQ(storedValues(*s), (Values{5, 5, 10}));

    // A user break stops the sym's square before it starts.
    platform::requestBreak();
    EXPECT_EQ(s->crossProduct(nullptr), nullptr);
    EXPECT_EQ(errorCode(), errUserBreak);
    (void)platform::takeBreakRequest();
}

TEST_F(MatrixProductsTest, KroneckerProducts)
{
    // I2 (x) (1 2) = [1 2 0 0; 0 0 1 2].
    auto identity = matrixOf(2, 2, {1, 0, 0, 1});
    auto row = matrixOf(2, 1, {1, 2});
    std::unique_ptr<Matrix> k(identity->kroneckerProduct(*row, nullptr));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->rowCount(), 2);
    EXPECT_EQ(k->columnCount(), 4);
    EXPECT_EQ(storedValues(*k), (Values{1, 0, 2, 0, 0, 1, 0, 2}));

    // [1 2; 3 4] (x) [0 5; 6 7] = [0 5 0 10; 6 7 12 14; 0 15 0 20; 18 21 24 28].
    const Values expected = {0, 6, 0, 18, 5, 7, 15, 21, 0, 12, 0, 24, 10, 14, 20, 28};
    auto a = matrixOf(2, 2, {1, 3, 2, 4});
    auto b = matrixOf(2, 2, {0, 6, 5, 7});
    auto target = std::make_unique<Matrix>(1, 1);
    EXPECT_EQ(a->kroneckerProduct(*b, target.get()), target.get());
    EXPECT_EQ(storedValues(*target), expected);
    // Into its own left operand.
    EXPECT_EQ(a->kroneckerProduct(*b, a.get()), a.get());
    EXPECT_EQ(storedValues(*a), expected);

    // A sym on either side is expanded: [2 1; 1 3] (x) (1 2) = [2 4 1 2; 1 2 3 6].
    auto s = symOf(2, {2, 1, 3});
    std::unique_ptr<Matrix> left(s->kroneckerProduct(*row, nullptr));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(storedValues(*left), (Values{2, 1, 4, 2, 1, 3, 2, 6}));
    // (1 2) (x) [2 1; 1 3] = [2 1 4 2; 1 3 2 6].
    std::unique_ptr<Matrix> right(row->kroneckerProduct(*s, nullptr));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(storedValues(*right), (Values{2, 1, 1, 3, 4, 2, 2, 6}));

    // A group is no operand of the Kronecker product.
    TestGroup group;
    EXPECT_EQ(identity->kroneckerProduct(group, nullptr), nullptr);
    EXPECT_EQ(errorCode(), 114);
}

TEST_F(MatrixProductsTest, InnerAndOuterProducts)
{
    auto a = vectorOf({1, 2, 3});
    auto b = vectorOf({4, 5, 6});
    EXPECT_EQ(a->innerProduct(*b), 32.0); // 4 + 10 + 18
    auto shorter = vectorOf({1, 2});
    EXPECT_EQ(a->innerProduct(*shorter), 0.0);
    EXPECT_EQ(errorCode(), 127);
    clearError();

    // (1 2)' (3 4) = [3 4; 6 8]: row j, column i holds a_j b_i.
    auto u = vectorOf({1, 2});
    auto v = vectorOf({3, 4});
    std::unique_ptr<Matrix> outer(Matrix::outerProduct(*u, *v));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(storedValues(*outer), (Values{3, 6, 4, 8}));
    // Lengths that differ: error 127 and a zero matrix.
    std::unique_ptr<Matrix> zero(Matrix::outerProduct(*u, *a));
    EXPECT_EQ(errorCode(), 127);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(storedValues(*zero), Values(6, 0.0));
}

TEST_F(MatrixProductsTest, NothingHappensWhileAnErrorIsPending)
{
    auto a = matrixOf(2, 2, {1, 2, 3, 4});
    setErrorCode(errSilent);
    EXPECT_EQ(BaseMatrix::applyBinaryOperator(a.get(), a.get(), nullptr, '+'), nullptr);
    EXPECT_EQ(BaseMatrix::applyScalarOperator(*a, 2.0, a.get(), '*'), nullptr);
    EXPECT_EQ(a->crossProduct(nullptr), nullptr);
    EXPECT_EQ(a->kroneckerProduct(*a, nullptr), nullptr);
    EXPECT_EQ(Matrix::outerProduct(*a, *a), nullptr);
    EXPECT_EQ(storedValues(*a), (Values{1, 2, 3, 4}));
    EXPECT_EQ(errorCode(), 999);
}

} // namespace
} // namespace zolvin
