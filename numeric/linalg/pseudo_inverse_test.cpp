// pseudo_inverse_test.cpp: the minimum-norm least-squares solution through the singular value
// decomposition, with rank-deficient systems worked by hand and the failure cases.
#include "numeric/matrix/matrix.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/testing/matrix_test_doubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zolvin {
namespace {

using matrix_testing::matrixFromRows;

class PseudoInverseTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(PseudoInverseTest, MinimumNormSolutionsByHand)
{
    struct Case {
        const char *what;
        std::vector<std::vector<double>> a;
        std::vector<std::vector<double>> b;
        std::vector<std::vector<double>> expected;
    };
    const Case cases[] = {
        // Rank 1: A = 2 u u', u = (1,1)/sqrt(2), so A^+ = u u' / 2 = A / 4;
        // A^+ (2, 4) = (1.5, 1.5): x1 + x2 = 3 at least norm.
        {"rank one", {{1, 1}, {1, 1}}, {{2}, {4}}, {{1.5}, {1.5}}},
        // Rank 2 of 3, null space (1, -2, 1). B's columns are A (1,1,1) and
        // A (1,0,0); the answers are those vectors less their part in the
        // null space: (1,1,1) is orthogonal to it, (1,0,0) - (1/6)(1,-2,1) =
        // (5/6, 1/3, -1/6).
        {"rank two, two right-hand sides",
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
         {{6, 1}, {15, 4}, {24, 7}},
         {{1, 5.0 / 6}, {1, 1.0 / 3}, {1, -1.0 / 6}}},
        // Wide, full row rank: A'(AA')^-1 b = (1, 2) 5 / 5.
        {"wide", {{1, 2}}, {{5}}, {{1}, {2}}},
        // Tall least squares: A'A = [[2,1],[1,2]], A'b = (5, 6), x = (1/3)
        // [[2,-1],[-1,2]] (5, 6) = (4/3, 7/3).
        {"tall", {{1, 0}, {0, 1}, {1, 1}}, {{1}, {2}, {4}}, {{4.0 / 3}, {7.0 / 3}}},
        // Singular values 1 and 1e-20 < max(2, 2) x 1 x 2^-52: the second is
        // dropped, so the answer is (1, 0), not (1, 1e20).
        {"tolerance", {{1, 0}, {0, 1e-20}}, {{1}, {1}}, {{1}, {0}}},
        // The zero matrix: no singular value is kept, the answer is zero.
        {"zero", {{0, 0}, {0, 0}}, {{1}, {2}}, {{0}, {0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearError();
        auto a = matrixFromRows(c.a);
        auto b = matrixFromRows(c.b);
        Matrix x(b->columnCount(), a->columnCount());
        a->solvePseudoInverse(*b, x);
        ASSERT_FALSE(errorPending());
        for (int row = 0; row < x.rowCount(); ++row)
            for (int col = 0; col < x.columnCount(); ++col)
                EXPECT_NEAR(x.column(col)[row], c.expected[row][col], 1e-13)
                    << "(" << row + 1 << "," << col + 1 << ")";
    }
}

TEST_F(PseudoInverseTest, SolutionMayBeTheRightHandSide)
{
    auto a = matrixFromRows({{1, 1}, {1, 1}});
    auto b = matrixFromRows({{2}, {4}});
    a->solvePseudoInverse(*b, *b);
    EXPECT_NEAR(b->column(0)[0], 1.5, 1e-14);
    EXPECT_NEAR(b->column(0)[1], 1.5, 1e-14);
}

TEST_F(PseudoInverseTest, Failures)
{
    auto b2 = matrixFromRows({{1}, {2}});
    auto b3 = matrixFromRows({{1}, {2}, {3}});
    Matrix x2(1, 2), x3(1, 3), wide2(2, 2);
    struct Case {
        const char *what;
        Matrix *b;
        Matrix *x;
    };
    // A is 2 x 2: B must have 2 rows, C 2 rows and B's one column.
    for (const Case &c : {Case{"B rows", b3.get(), &x2}, Case{"C rows", b2.get(), &x3},
                          Case{"C columns", b2.get(), &wide2}}) {
        SCOPED_TRACE(c.what);
        clearError();
        auto a = matrixFromRows({{1, 2}, {3, 4}});
        a->solvePseudoInverse(*c.b, *c.x);
        EXPECT_EQ(errorCode(), 16);
        EXPECT_EQ(a->column(0)[0], 1.0); // nothing done
    }
    clearError();
    Matrix empty;
    Matrix none;
    empty.solvePseudoInverse(none, none);
    EXPECT_EQ(errorCode(), 16);
    // NA: the decomposition refuses it.
    clearError();
    auto withNA = matrixFromRows({{1, naValue}, {3, 4}});
    withNA->solvePseudoInverse(*b2, x2);
    EXPECT_EQ(errorCode(), 122);
}

} // namespace
} // namespace zolvin
