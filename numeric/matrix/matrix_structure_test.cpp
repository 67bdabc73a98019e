// matrix_structure_test.cpp: columns, rows, vec and vech, diagonals, sub-matrices, appending
// and the element-wise functions of the matrix kinds.
#include "numeric/matrix/matrix_structure.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/incomplete_beta.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"
#include "numeric/testing/matrix_test_doubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace zolvin {
namespace {

using matrix_testing::vectorOf;

// A columns x rows matrix whose element (row r, column c) is 10 (r + 1) + c + 1,
// so that each value names its 1-based position: 11 12 / 21 22 / ...
std::unique_ptr<Matrix> positional(int columns, int rows)
{
    auto m = std::make_unique<Matrix>(columns, rows);
    for (int col = 0; col < columns; ++col)
        for (int row = 0; row < rows; ++row)
            m->storage()[col * rows + row] = 10.0 * (row + 1) + col + 1;
    return m;
}

// A vector with the given elements (column, unless column is false).
// The stored elements of an object, in storage order.
std::vector<double> elements(const BaseMatrix &m)
{
    return std::vector<double>(m.storage(), m.storage() + m.storedElementCount());
}

// The sym of order 3 of full meaning [[1 2 4] [2 3 5] [4 5 6]]: packed 1 2 4 3 5 6.
std::unique_ptr<TriangularMatrix> sym3()
{
    auto s = std::make_unique<TriangularMatrix>(3);
    const double packed[] = {1, 2, 4, 3, 5, 6};
    std::copy(std::begin(packed), std::end(packed), s->storage());
    return s;
}

class MatrixStructure : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(MatrixStructure, ColumnsAndRowsComeOutWithTheirOrientation)
{
    auto m = positional(3, 2); // rows 11 12 13 / 21 22 23
    std::unique_ptr<Vector> column(m->extractColumn(2));
    ASSERT_TRUE(column);
    EXPECT_TRUE(column->isColumn());
    EXPECT_EQ(elements(*column), (std::vector<double>{13, 23}));
    std::unique_ptr<Vector> row(m->extractRow(1));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isColumn());
    EXPECT_EQ(row->columnCount(), 3);
    EXPECT_EQ(elements(*row), (std::vector<double>{21, 22, 23}));

    // Indices one past either end, and negative ones.
    for (int bad : {-1, 3}) {
        clearError();
        EXPECT_EQ(m->extractColumn(bad), nullptr);
        EXPECT_EQ(errorCode(), 119) << bad;
    }
    for (int bad : {-1, 2}) {
        clearError();
        EXPECT_EQ(m->extractRow(bad), nullptr);
        EXPECT_EQ(errorCode(), 119) << bad;
    }
}

TEST_F(MatrixStructure, SymColumnsAndRowsAreThoseOfTheFullMatrix)
{
    auto s = sym3();
    std::unique_ptr<Vector> column(s->extractColumn(1));
    ASSERT_TRUE(column);
    EXPECT_EQ(elements(*column), (std::vector<double>{2, 3, 5}));
    std::unique_ptr<Vector> row(s->extractRow(2));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isColumn());
    EXPECT_EQ(elements(*row), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(s->extractColumn(3), nullptr);
    EXPECT_EQ(errorCode(), 119);
}

TEST_F(MatrixStructure, VecAndVech)
{
    auto m = positional(2, 3); // 11 12 / 21 22 / 31 32
    std::unique_ptr<Vector> vec(m->stackColumns());
    ASSERT_TRUE(vec);
    EXPECT_TRUE(vec->isColumn());
    EXPECT_EQ(elements(*vec), (std::vector<double>{11, 21, 31, 12, 22, 32}));
    // 3 x 2: a(0,0), a(1,0), a(2,0), a(1,1), a(2,1); 3*4/2 - 1*2/2 = 5 elements.
    std::unique_ptr<Vector> vech(m->stackLowerTriangle());
    ASSERT_TRUE(vech);
    EXPECT_EQ(elements(*vech), (std::vector<double>{11, 21, 31, 22, 32}));
    // Wider than tall: only min(columns, rows) columns contribute.
    auto wide = positional(3, 2);
    std::unique_ptr<Vector> wideVech(wide->stackLowerTriangle());
    EXPECT_EQ(elements(*wideVech), (std::vector<double>{11, 21, 22}));

    auto s = sym3();
    std::unique_ptr<Vector> symVec(s->stackColumns());
    EXPECT_EQ(elements(*symVec), (std::vector<double>{1, 2, 4, 2, 3, 5, 4, 5, 6}));
    std::unique_ptr<Vector> symVech(s->stackLowerTriangle());
    EXPECT_EQ(elements(*symVech), (std::vector<double>{1, 2, 4, 3, 5, 6}));
}

TEST_F(MatrixStructure, DiagonalIntoTargetOrNewVector)
{
    auto m = positional(3, 2);
    std::unique_ptr<Vector> diagonal(m->extractDiagonal(nullptr));
    ASSERT_TRUE(diagonal);
    EXPECT_EQ(elements(*diagonal), (std::vector<double>{11, 22}));
    // A row target of another length becomes a column of min(rows, columns).
    auto target = vectorOf({7, 7, 7, 7}, false);
    EXPECT_EQ(sym3()->extractDiagonal(target.get()), target.get());
    EXPECT_TRUE(target->isColumn());
    EXPECT_EQ(elements(*target), (std::vector<double>{1, 3, 6}));
    EXPECT_FALSE(errorPending());
}

TEST_F(MatrixStructure, DiagonalMatrixOnAnyDiagonal)
{
    auto v = vectorOf({1, 2});
    struct Case {
        int k;
        std::vector<double> expected; // column-major
    };
    const Case cases[] = {
        {0, {1, 0, 0, 2}},
        // Above: a(0,1) = 1, a(1,2) = 2.
        {1, {0, 0, 0, 1, 0, 0, 0, 2, 0}},
        // Below: a(1,0) = 1, a(2,1) = 2.
        {-1, {0, 1, 0, 0, 0, 2, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Matrix> d(makeDiagonalMatrix(*v, c.k));
        ASSERT_TRUE(d) << c.k;
        EXPECT_EQ(d->rowCount(), d->columnCount());
        EXPECT_EQ(elements(*d), c.expected) << c.k;
    }
    setErrorCode(errSyntax);
    EXPECT_EQ(makeDiagonalMatrix(*v, 0), nullptr);
    EXPECT_EQ(errorCode(), 14);
}

TEST_F(MatrixStructure, SubmatrixExtraction)
{
    auto m = positional(3, 3);
    std::unique_ptr<Matrix> whole(m->extractSubmatrix(0, 0, -1, -1));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->typeCode(), 41);
    EXPECT_EQ(elements(*whole), elements(*m));
    // Columns 1..2, rows 0..1: 12 13 / 22 23.
    std::unique_ptr<Matrix> block(m->extractSubmatrix(1, 0, 2, 1));
    EXPECT_EQ(elements(*block), (std::vector<double>{12, 22, 13, 23}));
    // One column (a 1 x 1 block too) is a column vector, one row a row vector.
    std::unique_ptr<Matrix> single(m->extractSubmatrix(2, 1, 2, 1));
    ASSERT_EQ(single->typeCode(), 42);
    EXPECT_TRUE(static_cast<Vector &>(*single).isColumn());
    EXPECT_EQ(elements(*single), (std::vector<double>{23}));
    std::unique_ptr<Matrix> row(m->extractSubmatrix(0, 2, -1, 2));
    ASSERT_EQ(row->typeCode(), 42);
    EXPECT_FALSE(static_cast<Vector &>(*row).isColumn());
    EXPECT_EQ(elements(*row), (std::vector<double>{31, 32, 33}));
    // The sym as its full matrix: rows 1..2 of columns 0..1 are 2 3 / 4 5.
    std::unique_ptr<Matrix> symBlock(sym3()->extractSubmatrix(0, 1, 1, 2));
    EXPECT_EQ(elements(*symBlock), (std::vector<double>{2, 4, 3, 5}));

    const int bad[][4] = {{-1, 0, 1, 1}, {2, 0, 1, 1}, {0, 0, 3, 1}, {0, 2, 1, 1}, {0, 0, 1, 3}};
    for (const auto &b : bad) {
        clearError();
        EXPECT_EQ(m->extractSubmatrix(b[0], b[1], b[2], b[3]), nullptr);
        EXPECT_EQ(errorCode(), 119) << b[0] << b[1] << b[2] << b[3];
    }
}

TEST_F(MatrixStructure, PlacementCopiesAndChecksBeforeWriting)
{
    auto m = positional(3, 2);
    m->placeColumn(*vectorOf({1, 2}), 1);
    m->placeRow(*vectorOf({7, 8, 9}, false), 0);
    EXPECT_FALSE(errorPending());
    // 11 12 13 / 21 22 23 -> column 1 = (1, 2) -> row 0 = (7, 8, 9).
    EXPECT_EQ(elements(*m), (std::vector<double>{7, 21, 8, 2, 9, 23}));
    // A 2 x 2 block at column 1, row 0 of the 3 x 2 matrix.
    m->placeSubmatrix(*positional(2, 2), 1, 0);
    EXPECT_EQ(elements(*m), (std::vector<double>{7, 21, 11, 21, 12, 22}));

    const std::vector<double> before = elements(*m);
    auto sym = sym3();
    auto block = positional(2, 2);
    auto longColumn = vectorOf({1, 2, 3});
    struct Failure {
        const char *what;
        std::function<void()> run;
        int code;
    };
    const Failure failures[] = {
        {"sym source", [&] { m->placeColumn(*sym, 0); }, 117},
        {"column index", [&] { m->placeColumn(*vectorOf({1, 2}), 3); }, 119},
        {"column length", [&] { m->placeColumn(*longColumn, 0); }, 16},
        {"row index", [&] { m->placeRow(*vectorOf({1, 2, 3}, false), 2); }, 119},
        {"row length", [&] { m->placeRow(*vectorOf({1, 2}, false), 0); }, 16},
        {"block source", [&] { m->placeSubmatrix(*sym, 0, 0); }, 117},
        {"block offset", [&] { m->placeSubmatrix(*block, 0, -1); }, 119},
        // Column 2 + 2 columns > 3.
        {"block too wide", [&] { m->placeSubmatrix(*block, 2, 0); }, 16},
    };
    for (const Failure &f : failures) {
        clearError();
        f.run();
        EXPECT_EQ(errorCode(), f.code) << f.what;
        EXPECT_EQ(elements(*m), before) << f.what;
    }
    // A 2 x 2 block at column 1, row 0 of a 2 x 2 matrix does not fit.
    clearError();
    auto square = positional(2, 2);
    square->placeSubmatrix(*block, 1, 0);
    EXPECT_EQ(errorCode(), 16);
}

TEST_F(MatrixStructure, AppendingColumnsAndRows)
{
    auto m = positional(2, 2); // 11 12 / 21 22
    m->appendColumns(*vectorOf({5, 6}), false, 0.0);
    EXPECT_EQ(m->columnCount(), 3);
    EXPECT_EQ(elements(*m), (std::vector<double>{11, 21, 12, 22, 5, 6}));
    // A longer column without the flag: 16, nothing changes.
    m->appendColumns(*vectorOf({1, 2, 3}), false, 0.0);
    EXPECT_EQ(errorCode(), 16);
    EXPECT_EQ(m->columnCount(), 3);
    clearError();
    // With the flag the matrix gets a third row filled with -1.
    m->appendColumns(*vectorOf({1, 2, 3}), true, -1.0);
    EXPECT_EQ(elements(*m), (std::vector<double>{11, 21, -1, 12, 22, -1, 5, 6, -1, 1, 2, 3}));

    auto r = positional(2, 1); // 11 12
    r->appendRow(*vectorOf({1, 2}, false), false, 0.0);
    EXPECT_EQ(elements(*r), (std::vector<double>{11, 1, 12, 2}));
    r->appendRow(*vectorOf({1, 2, 3}), false, 0.0);
    EXPECT_EQ(errorCode(), 16);
    clearError();
    // Widened: the old rows' new column gets the fill value.
    r->appendRow(*vectorOf({4, 5, 6}), true, 9.0);
    EXPECT_EQ(r->rowCount(), 3);
    EXPECT_EQ(elements(*r), (std::vector<double>{11, 1, 4, 12, 2, 5, 9, 9, 6}));

    auto oneRow = positional(2, 1);
    oneRow->growBy(0.5, 2);
    EXPECT_EQ(elements(*oneRow), (std::vector<double>{11, 12, 0.5, 0.5}));
    auto tall = positional(1, 2);
    tall->growBy(0.5, 1);
    EXPECT_EQ(elements(*tall), (std::vector<double>{11, 21, 0.5}));
}

TEST_F(MatrixStructure, ElementwiseFunctionsOfOwnElements)
{
    // @ABS (700): NA stays NA without an error.
    auto m = vectorOf({-1.5, 2, naValue});
    m->applyFunction1(700, true);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(m->storage()[0], 1.5);
    EXPECT_EQ(m->storage()[1], 2);
    EXPECT_TRUE(isNA(m->storage()[2]));
    // @SQRT (793) of a negative element: error 111, the element NA; the
    // other elements are still computed.
    auto r = vectorOf({4, -1, 9});
    r->applyFunction1(793, true);
    EXPECT_EQ(errorCode(), 111);
    EXPECT_EQ(r->storage()[0], 2);
    EXPECT_TRUE(isNA(r->storage()[1]));
    EXPECT_EQ(r->storage()[2], 3);
    clearError();
    // Without the flag, a draw per element (RNORM, 616): finite and not all
    // equal. The generator is seeded as the shell does at start-up.
    seedRandomGenerator(5);
    auto draws = vectorOf({0, 0, 0, 0});
    draws->applyFunction1(616, false);
    EXPECT_TRUE(std::isfinite(draws->storage()[0]));
    EXPECT_NE(draws->storage()[0], draws->storage()[1]);

    // @CHOOSE (712): C(7, 3) = 35, C(5, 3) = 10. Without the flag the
    // one-argument function of x alone: @ABS(-4) = 4 in every element.
    auto n = vectorOf({7, 5});
    n->applyFunction2(3, 712, true);
    EXPECT_EQ(elements(*n), (std::vector<double>{35, 10}));
    n->applyFunction2(-4, 700, false);
    EXPECT_EQ(elements(*n), (std::vector<double>{4, 4}));
    // The incomplete beta (709): I_0.3(2, 3) = sum_{j=2..4} C(4,j) 0.3^j 0.7^(4-j) = 0.3483.
    auto x = vectorOf({0.3});
    x->applyFunction3(2, 3, 709, true);
    EXPECT_NEAR(x->storage()[0], 0.3483, 1e-12);
    // An unknown code: 281 from the dispatcher, NA elements.
    auto unknown = vectorOf({1});
    unknown->applyFunction1(1, true);
    EXPECT_EQ(errorCode(), 281);
    EXPECT_TRUE(isNA(unknown->storage()[0]));
}

TEST_F(MatrixStructure, ElementwiseFunctionsOfMatrixOperands)
{
    auto m = vectorOf({7, 5, 6});
    m->applyFunction2Elementwise(*vectorOf({3, 2, 6}), 712, true);
    // C(7,3) = 35, C(5,2) = 10, C(6,6) = 1.
    EXPECT_EQ(elements(*m), (std::vector<double>{35, 10, 1}));
    // Three arguments from two matrices: I_x(a, b) with x = M, a = B, b = C.
    auto x = vectorOf({0.3, 0.5});
    x->applyFunction3Elementwise(*vectorOf({2, 1}), *vectorOf({3, 1}), 709, true);
    EXPECT_NEAR(x->storage()[0], 0.3483, 1e-12); // as above
    EXPECT_NEAR(x->storage()[1], 0.5, 1e-12);    // I_x(1, 1) = x
    // Without the flag M only receives f(B_i, x): C(7, 3) = 35, C(4, 3) = 4.
    auto y = vectorOf({99, 99});
    y->applyFunction3WithMatrix(*vectorOf({7, 4}), 3, 712, false);
    EXPECT_EQ(elements(*y), (std::vector<double>{35, 4}));
    // With it, f(M_i, B_i, x): I_0.3(2, 3) again.
    auto z = vectorOf({0.3});
    z->applyFunction3WithMatrix(*vectorOf({2}), 3, 709, true);
    EXPECT_NEAR(z->storage()[0], 0.3483, 1e-12);

    // A sym beside a full matrix is read by position (row, column): @ABS of
    // B alone shows which element of B reaches each packed element.
    auto s = std::make_unique<TriangularMatrix>(2);
    auto full = positional(2, 2); // 11 12 / 21 22
    s->applyFunction2Elementwise(*full, 700, false);
    // Packed (0,0), (1,0), (1,1) of the full matrix: 11, 21, 22.
    EXPECT_EQ(elements(*s), (std::vector<double>{11, 21, 22}));

    // Unequal shapes: 127 and nothing written.
    auto target = positional(2, 3);
    const std::vector<double> before = elements(*target);
    auto other = positional(3, 2);
    target->applyFunction2Elementwise(*other, 712, true);
    EXPECT_EQ(errorCode(), 127);
    EXPECT_EQ(elements(*target), before);
    clearError();
    target->applyFunction3Elementwise(*positional(2, 3), *other, 709, true);
    EXPECT_EQ(errorCode(), 127);
    EXPECT_EQ(elements(*target), before);
}

TEST_F(MatrixStructure, BetaDerivativeMembersServeOnlyItsCode)
{
    auto m = vectorOf({0.3});
    // The kind 1.9 is truncated to 1.
    m->applyFunction4(2, 3, 1.9, 710, true);
    EXPECT_FALSE(errorPending());
    EXPECT_DOUBLE_EQ(m->storage()[0], incompleteBetaDerivative(0.3, 2, 3, 1));
    auto e = vectorOf({0.3});
    e->applyFunction4Elementwise(*vectorOf({2}), *vectorOf({3}), *vectorOf({1}), 710, true);
    EXPECT_DOUBLE_EQ(e->storage()[0], incompleteBetaDerivative(0.3, 2, 3, 1));

    auto other = vectorOf({0.3});
    other->applyFunction4(2, 3, 1, 709, true);
    EXPECT_EQ(errorCode(), 281);
    EXPECT_EQ(errorSubject(), "");
    EXPECT_EQ(errorDetail(), "distribution 709");
    EXPECT_EQ(other->storage()[0], 0.3);
}

TEST_F(MatrixStructure, NothingWhileAnErrorIsPending)
{
    auto m = positional(2, 2);
    const std::vector<double> before = elements(*m);
    setErrorCode(errSyntax);
    EXPECT_EQ(m->extractColumn(0), nullptr);
    EXPECT_EQ(m->extractDiagonal(nullptr), nullptr);
    m->placeColumn(*vectorOf({1, 2}), 0);
    m->appendColumns(*vectorOf({1, 2}), false, 0);
    m->applyFunction1(700, false);
    m->applyFunction2Elementwise(*positional(2, 2), 700, false);
    EXPECT_EQ(errorCode(), 14);
    EXPECT_EQ(elements(*m), before);
    EXPECT_EQ(m->columnCount(), 2);
}

} // namespace
} // namespace zolvin
