// quadratic_forms_test.cpp: x'Ax, B'AB, BAB', the sandwich BAB, correlations, identities, unit
// vectors, the in-place transpose, column means and the sym inverse in a work sym, each checked
// by hand on small matrices.
#include "numeric/matrix/quadratic_forms.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/dbl_array.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/matrix_test_doubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zolvin {
namespace {
using matrix_testing::makeSample;
using matrix_testing::matrixOf;
using matrix_testing::storedValues;
using matrix_testing::symOf;
using matrix_testing::vectorOf;

using Values = std::vector<double>;

class QuadraticFormsTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// Values equal element by element, NA equal to NA.
void expectValues(const Values &got, const Values &want, double tolerance = 0.0)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (isNA(want[i]))
            EXPECT_TRUE(isNA(got[i])) << "element " << i;
        else
            EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
    }
}

TEST_F(QuadraticFormsTest, ScalarFormsByHand)
{
    // A = [[2, 0], [0, 3]], x = (1, 1): 2 + 3 = 5; the packed sym (2, 0, 3) the same.
    const auto ones = vectorOf({1, 1});
    EXPECT_EQ(matrixOf(2, 2, {2, 0, 0, 3})->quadraticFormScalar(*ones), 5.0);
    EXPECT_EQ(symOf(2, {2, 0, 3})->quadraticFormScalar(*ones), 5.0);
    // S packed (1, 2, 3) = [[1, 2], [2, 3]]: 1 + 3 + 2 x 2 = 8.
    EXPECT_EQ(symOf(2, {1, 2, 3})->quadraticFormScalar(*ones), 8.0);
    // A = [[1, 2], [3, 4]] (column-major 1 3 2 4), x = (1, 2): 1 + 2x2 + 2x3 + 4x4 = 27.
    EXPECT_EQ(matrixOf(2, 2, {1, 3, 2, 4})->quadraticFormScalar(*vectorOf({1, 2})), 27.0);
    // S = [[4, 1, 0], [1, 2, 5], [0, 5, 3]], x = (1, -1, 2):
    // 4 + 2 + 12 + 2 (1 x -1 x 1 + 1 x 2 x 0 + -1 x 2 x 5) = 18 - 22 = -4.
    EXPECT_EQ(symOf(3, {4, 1, 0, 2, 5, 3})->quadraticFormScalar(*vectorOf({1, -1, 2})), -4.0);
}

TEST_F(QuadraticFormsTest, ScalarFormFailures)
{
    struct Case {
        const char *what;
        int columns, rows, length;
        int error;
    };
    const Case cases[] = {
        {"x too short", 2, 2, 3, 127},
        {"not square", 3, 2, 3, 622},
        {"not square and x too short: 622 prevails", 3, 2, 2, 622},
    };
    for (const Case &c : cases) {
        clearError();
        Matrix a(c.columns, c.rows);
        Vector x(c.length);
        EXPECT_TRUE(isNA(a.quadraticFormScalar(x))) << c.what;
        EXPECT_EQ(errorCode(), c.error) << c.what;
        EXPECT_NE(errorMessageText().toStdString().find("in quadratic form"), std::string::npos)
            << c.what;
    }
    clearError();
    EXPECT_TRUE(isNA(TriangularMatrix(2).quadraticFormScalar(Vector(3))));
    EXPECT_EQ(errorCode(), 127);
}

TEST_F(QuadraticFormsTest, MatrixFormsByHand)
{
    struct Case {
        const char *what;
        int aOrder;
        Values a; // column-major
        int bColumns, bRows;
        Values b; // column-major
        bool transpose;
        Values want; // column-major p x p
    };
    const Case cases[] = {
        // A = I, B = [[1, 2], [3, 4]]: B'B = [[10, 14], [14, 20]].
        {"B'B", 2, {1, 0, 0, 1}, 2, 2, {1, 3, 2, 4}, false, {10, 14, 14, 20}},
        // A = [[1, 2], [0, 1]], B = [[1, 0], [1, 1]]: AB = [[3, 2], [1, 1]],
        // B'AB = [[4, 3], [1, 1]].
        {"B'AB of a non-symmetric A", 2, {1, 0, 2, 1}, 2, 2, {1, 1, 0, 1}, false, {4, 1, 3, 1}},
        // BA = [[1, 2], [1, 3]], BAB' = [[1, 3], [1, 4]].
        {"BAB' of a non-symmetric A", 2, {1, 0, 2, 1}, 2, 2, {1, 1, 0, 1}, true, {1, 1, 3, 4}},
        // A = diag(1, 2, 3), B = [[1, 0], [0, 1], [1, 1]] (3 x 2): the sum of
        // a_i b_i b_i' = [[1, 0], [0, 0]] + [[0, 0], [0, 2]] + [[3, 3], [3, 3]].
        {"B'AB of a 3 x 2 B",
         3,
         {1, 0, 0, 0, 2, 0, 0, 0, 3},
         2,
         3,
         {1, 0, 1, 0, 1, 1},
         false,
         {4, 3, 3, 5}},
        // The same B transposed (2 x 3) with BAB'.
        {"BAB' of a 2 x 3 B",
         3,
         {1, 0, 0, 0, 2, 0, 0, 0, 3},
         3,
         2,
         {1, 0, 0, 1, 1, 1},
         true,
         {4, 3, 3, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = matrixOf(c.aOrder, c.aOrder, c.a);
        const auto b = matrixOf(c.bColumns, c.bRows, c.b);
        const int p = c.transpose ? c.bRows : c.bColumns;
        Matrix result(p, p);
        a->quadraticForm(*b, result, c.transpose, nullptr);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        expectValues(storedValues(result), c.want);
        // With a work vector of the caller's.
        Vector work(c.aOrder);
        Matrix again(p, p);
        a->quadraticForm(*b, again, c.transpose, &work);
        expectValues(storedValues(again), c.want);
        // The sym form where A is symmetric: the lower triangle.
        if (c.a == Values{1, 0, 0, 0, 2, 0, 0, 0, 3}) {
            TriangularMatrix packed(p);
            symOf(3, {1, 0, 0, 2, 0, 3})->quadraticForm(*b, packed, c.transpose, nullptr);
            expectValues(storedValues(packed), {4, 3, 5});
        }
    }
}

TEST_F(QuadraticFormsTest, MatrixFormResultMayBeAnOperand)
{
    // C = B'IB written over B itself: [[10, 14], [14, 20]].
    const auto a = matrixOf(2, 2, {1, 0, 0, 1});
    const auto b = matrixOf(2, 2, {1, 3, 2, 4});
    a->quadraticForm(*b, *b, false, nullptr);
    expectValues(storedValues(*b), {10, 14, 14, 20});
    // S = [[2, 1], [1, 3]] written over S: B'SB with B = I is S.
    auto s = symOf(2, {2, 1, 3});
    s->quadraticForm(*matrixOf(2, 2, {1, 0, 0, 1}), *s, false, nullptr);
    expectValues(storedValues(*s), {2, 1, 3});
}

TEST_F(QuadraticFormsTest, MatrixFormFailures)
{
    struct Case {
        const char *what;
        int aColumns, aRows, bColumns, bRows, cSize, workRows;
        bool transpose;
        int error;
    };
    const Case cases[] = {
        {"result of the wrong size", 2, 2, 2, 2, 3, -1, false, 127},
        {"A not square", 3, 2, 2, 3, 2, -1, false, 622},
        {"A against B's rows", 2, 2, 2, 3, 2, -1, false, 127},
        {"A against B's columns", 2, 2, 3, 2, 2, -1, true, 127},
        {"work of the wrong length", 2, 2, 2, 2, 2, 3, false, 127},
    };
    for (const Case &c : cases) {
        clearError();
        Matrix a(c.aColumns, c.aRows);
        Matrix b(c.bColumns, c.bRows);
        Matrix result(c.cSize, c.cSize);
        result.fill(7.0);
        Vector work(c.workRows < 0 ? 0 : c.workRows);
        a.quadraticForm(b, result, c.transpose, c.workRows < 0 ? nullptr : &work);
        EXPECT_EQ(errorCode(), c.error) << c.what;
        EXPECT_EQ(storedValues(result), Values(c.cSize * c.cSize, 7.0)) << c.what;
    }
    // The sym form: result order, S against B, work.
    clearError();
    TriangularMatrix s(2), wrongResult(3);
    s.quadraticForm(Matrix(2, 2), wrongResult, false, nullptr);
    EXPECT_EQ(errorCode(), 127);
    clearError();
    TriangularMatrix result(2);
    s.quadraticForm(Matrix(2, 3), result, false, nullptr);
    EXPECT_EQ(errorCode(), 127);
}

TEST_F(QuadraticFormsTest, SandwichProductByHand)
{
    // A = [[2, 1], [1, 3]], B = [[1, 1], [1, 2]]: BA = [[3, 4], [4, 7]],
    // BAB = [[7, 11], [11, 18]].
    const auto a = symOf(2, {2, 1, 3});
    const auto b = symOf(2, {1, 1, 2});
    TriangularMatrix c(2);
    a->sandwichProduct(*b, c, nullptr);
    ASSERT_FALSE(errorPending());
    expectValues(storedValues(c), {7, 11, 18});
    // Order 3 against the general product B x A x B of the full matrices.
    const auto a3 = symOf(3, {4, 1, -2, 3, 0.5, 5});
    const auto b3 = symOf(3, {1, 2, 0, -1, 3, 2});
    TriangularMatrix c3(3);
    Vector work(3);
    a3->sandwichProduct(*b3, c3, &work);
    std::unique_ptr<Matrix> fa(a3->toMatrix(nullptr)), fb(b3->toMatrix(nullptr));
    std::unique_ptr<nvMatrix> ba(BaseMatrix::applyBinaryOperator(fb.get(), fa.get(), nullptr, '*'));
    std::unique_ptr<nvMatrix> bab(
        BaseMatrix::applyBinaryOperator(ba.get(), fb.get(), nullptr, '*'));
    ASSERT_TRUE(bab);
    for (int col = 0; col < 3; ++col)
        for (int row = col; row < 3; ++row)
            EXPECT_NEAR(elementValue(c3, col, row), elementValue(*bab, col, row), 1e-12);
    // The result may be an operand: C = B A B over B.
    auto bOver = symOf(2, {1, 1, 2});
    a->sandwichProduct(*bOver, *bOver, nullptr);
    expectValues(storedValues(*bOver), {7, 11, 18});
    // Sizes.
    TriangularMatrix wrong(3);
    a->sandwichProduct(*b, wrong, nullptr);
    EXPECT_EQ(errorCode(), 127);
}

TEST_F(QuadraticFormsTest, CorrelationsFromACovarianceSym)
{
    // S = [[4, 2, 0], [2, 9, 0], [0, 0, 0]]: r(1, 0) = 2 / sqrt(4 x 9) = 1/3;
    // the third variable has no variance: its row and column are NA.
    const auto s = symOf(3, {4, 2, 0, 9, 0, 0});
    std::unique_ptr<TriangularMatrix> r(s->toCorrelation());
    ASSERT_TRUE(r);
    expectValues(storedValues(*r), {1, 1.0 / 3.0, naValue, 1, naValue, naValue}, 1e-15);
    // An NA variance does the same. A negative variance makes the products
    // with the other variances negative (NA), while its own diagonal product
    // (-1)(-1) is positive: -1 / 1.
    std::unique_ptr<TriangularMatrix> na(symOf(2, {naValue, 1, 4})->toCorrelation());
    expectValues(storedValues(*na), {naValue, naValue, 1});
    std::unique_ptr<TriangularMatrix> negative(symOf(2, {-1, 1, 4})->toCorrelation());
    expectValues(storedValues(*negative), {-1, naValue, 1});
}

TEST_F(QuadraticFormsTest, IdentitiesAndUnitVectors)
{
    TriangularMatrix s(2);
    s.fill(5.0);
    EXPECT_EQ(s.setIdentity(3), &s);
    expectValues(storedValues(s), {1, 0, 0, 1, 0, 1});
    Matrix m(2, 5);
    m.fill(5.0);
    EXPECT_EQ(m.setIdentity(3), &m);
    EXPECT_EQ(m.rowCount(), 3);
    expectValues(storedValues(m), {1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(m.setIdentity(0), &m);
    EXPECT_EQ(errorCode(), 113);
    EXPECT_EQ(m.rowCount(), 3);
    clearError();

    // (3, 2) on a vector of 5 rows: the column (0, 1, 0); on a row vector of
    // 3, a column too.
    for (bool column : {true, false}) {
        Vector v(column ? 5 : 3, 0, column);
        v.fill(9.0);
        EXPECT_EQ(v.makeUnitVector(3, 2), &v);
        EXPECT_TRUE(v.isColumn());
        EXPECT_EQ(v.rowCount(), 3);
        expectValues(storedValues(v), {0, 1, 0});
    }
    // Positions outside 1 .. n: error 156, the vector unchanged.
    for (int position : {0, 4, -1}) {
        clearError();
        Vector v(3);
        v.fill(9.0);
        EXPECT_EQ(v.makeUnitVector(3, position), nullptr);
        EXPECT_EQ(errorCode(), 156);
        expectValues(storedValues(v), {9, 9, 9});
    }
}

TEST_F(QuadraticFormsTest, TransposeInPlaceKeepsTheName)
{
    // 2 rows x 3 columns [[1, 3, 5], [2, 4, 6]] becomes [[1, 2], [3, 4], [5, 6]].
    auto m = matrixOf(3, 2, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(m->setName("M", false), 0);
    m->transposeInPlace();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->columnCount(), 2);
    expectValues(storedValues(*m), {1, 3, 5, 2, 4, 6});
    EXPECT_STREQ(m->name(), "M");
    // A column vector becomes a row vector.
    auto v = vectorOf({1, 2, 3});
    v->transposeInPlace();
    EXPECT_EQ(v->rowCount(), 1);
    EXPECT_EQ(v->columnCount(), 3);
    EXPECT_FALSE(v->isColumn());
    expectValues(storedValues(*v), {1, 2, 3});
}

TEST_F(QuadraticFormsTest, ColumnMeansOverASample)
{
    // Columns (1 .. 5) and (10, 20, 30, 40, 50); rows are observations.
    const auto x = matrixOf(2, 5, {1, 2, 3, 4, 5, 10, 20, 30, 40, 50});
    struct Case {
        const char *what;
        int first, last;
        std::vector<int> gaps;
        Values want;
    };
    const Case cases[] = {
        {"observations 1 and 3", 1, 3, {2}, {(2 + 4) / 2.0, (20 + 40) / 2.0}},
        {"one observation divides by 1", 4, 4, {}, {5, 50}},
        {"all five", 0, 4, {}, {3, 30}},
        {"none: 0 / 1", 3, 2, {}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto smpl = makeSample(5, c.first, c.last, c.gaps);
        dblArray means(2, -1.0);
        computeColumnMeans(*x, &means, smpl.get());
        ASSERT_FALSE(errorPending());
        expectValues({means.values(), means.values() + 2}, c.want);
    }
    // A shorter result takes the first columns only; no result or sample does nothing.
    const auto all = makeSample(5, 0, 4);
    dblArray one(1);
    computeColumnMeans(*x, &one, all.get());
    EXPECT_EQ(one.values()[0], 3.0);
    computeColumnMeans(*x, nullptr, all.get());
    computeColumnMeans(*x, &one, nullptr);
    EXPECT_FALSE(errorPending());
    // A sample reaching past the rows is refused.
    const auto longer = makeSample(8, 0, 7);
    computeColumnMeans(*x, &one, longer.get());
    EXPECT_EQ(errorCode(), 127);
}

TEST_F(QuadraticFormsTest, InverseInAWorkSym)
{
    // The second-difference matrix [[2, -1, 0], [-1, 2, -1], [0, -1, 2]] has
    // the inverse [[3, 2, 1], [2, 4, 2], [1, 2, 3]] / 4.
    auto s = symOf(3, {2, -1, 0, 2, -1, 2});
    TriangularMatrix work(3);
    s->invertWithWork(work);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    expectValues(storedValues(*s), {0.75, 0.5, 0.25, 1.0, 0.5, 0.75}, 1e-14);
    // Order 2 by the closed form: [[2, 1], [1, 2]]^-1 = [[2, -1], [-1, 2]] / 3.
    auto two = symOf(2, {2, 1, 2});
    TriangularMatrix unused(2);
    two->invertWithWork(unused);
    expectValues(storedValues(*two), {2.0 / 3, -1.0 / 3, 2.0 / 3}, 1e-15);

    // Indefinite (eigenvalues 3, -1, 1): error 15, the sym unchanged, no
    // fall-back to the general inverse.
    auto indefinite = symOf(3, {1, 2, 0, 1, 0, 1});
    indefinite->invertWithWork(work);
    EXPECT_EQ(errorCode(), 15);
    expectValues(storedValues(*indefinite), {1, 2, 0, 1, 0, 1});
    // A work sym of another order: 116, unchanged.
    clearError();
    auto again = symOf(3, {2, -1, 0, 2, -1, 2});
    TriangularMatrix small(2);
    again->invertWithWork(small);
    EXPECT_EQ(errorCode(), 116);
    expectValues(storedValues(*again), {2, -1, 0, 2, -1, 2});
}

TEST_F(QuadraticFormsTest, NothingHappensWhileAnErrorIsPending)
{
    auto a = matrixOf(2, 2, {1, 0, 0, 1});
    auto s = symOf(2, {2, 1, 3});
    Vector x(2);
    auto work = symOf(2, {0, 0, 0});
    Matrix result(2, 2);
    result.fill(7.0);
    setErrorCode(errSyntax);
    EXPECT_TRUE(isNA(a->quadraticFormScalar(x)));
    EXPECT_TRUE(isNA(s->quadraticFormScalar(x)));
    a->quadraticForm(*a, result, false, nullptr);
    EXPECT_EQ(s->toCorrelation(), nullptr);
    EXPECT_EQ(s->setIdentity(3), nullptr);
    s->invertWithWork(*work);
    a->transposeInPlace();
    EXPECT_EQ(x.makeUnitVector(2, 1), nullptr);
    EXPECT_EQ(errorCode(), 14);
    EXPECT_EQ(storedValues(result), Values(4, 7.0));
    expectValues(storedValues(*s), {2, 1, 3});
    expectValues(storedValues(x), {0, 0});
}

} // namespace
} // namespace zolvin
