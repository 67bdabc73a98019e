// matrix_fill_test.cpp: FILL of matrices, vectors and syms: order, looping, start, and the
// errors of bad options and lists of the wrong length.
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/testing/matrix_test_doubles.h"

namespace zolvin {
namespace {

using matrix_testing::MatrixTest;
using matrix_testing::storedValues;

using Values = std::vector<double>;
using MatrixFillTest = MatrixTest;

// The stored elements after a FILL of an object whose elements start at 9
// (the old values), with the error code it leaves.
struct FillCase {
    const char *name;
    std::function<std::unique_ptr<BaseMatrix>()> make;
    const char *list;
    std::vector<vstring> options;
    Values expected; // the elements afterwards, in storage order
    int error;       // the error code left pending, 0 for none
};

std::unique_ptr<BaseMatrix> matrix2x2()
{
    return std::make_unique<Matrix>(2, 2);
}
std::unique_ptr<BaseMatrix> matrix3x2()
{
    return std::make_unique<Matrix>(3, 2); // 3 columns, 2 rows
}
std::unique_ptr<BaseMatrix> vectorOfLength(int n)
{
    return std::make_unique<Vector>(n);
}
std::unique_ptr<BaseMatrix> symOfOrder2()
{
    return std::make_unique<TriangularMatrix>(2);
}

TEST_F(MatrixFillTest, FillFollowsOrderOptionsAndListLength)
{
    const std::vector<FillCase> cases = {
        {"by columns", matrix2x2, "1,2,3,4", {}, {1, 2, 3, 4}, 0},
        {"B=C", matrix2x2, "1,2,3,4", {"B=C"}, {1, 2, 3, 4}, 0},
        // Rows (1, 2) and (3, 4), stored by columns.
        {"by rows", matrix2x2, "1,2,3,4", {"B=R"}, {1, 3, 2, 4}, 0},
        {"by rows, lower case", matrix2x2, "1,2,3,4", {"B=r"}, {1, 3, 2, 4}, 0},
        // Rows (1, 2, 3) and (4, 5, 6) of a 2 x 3 matrix.
        {"by rows, wide", matrix3x2, "1,2,3,4,5,6", {"B=R"}, {1, 4, 2, 5, 3, 6}, 0},
        // O=2 by rows starts at column 1 of row 0; the rest of row 0, then row 1.
        {"by rows from column 2", matrix3x2, "1,2,3,4", {"B=R", "O=2"}, {9, 3, 1, 4, 2, 9}, 0},
        {"loop", [] { return vectorOfLength(3); }, "1,2", {"L"}, {1, 2, 1}, 0},
        {"short list keeps the rest", [] { return vectorOfLength(3); }, "1,2", {}, {1, 2, 9}, 0},
        {"long list", [] { return vectorOfLength(2); }, "1,2,3", {}, {1, 2}, errFillCount},
        {"long list with loop", [] { return vectorOfLength(2); }, "1,2,3", {"L"}, {1, 2}, 0},
        {"start", [] { return vectorOfLength(3); }, "5", {"O=2"}, {9, 5, 9}, 0},
        {"start past the end",
         [] { return vectorOfLength(2); },
         "1",
         {"O=3"},
         {9, 9},
         errInvalidIndex},
        {"start 0", [] { return vectorOfLength(2); }, "1", {"O=0"}, {9, 9}, errInvalidIndex},
        {"start not a number",
         [] { return vectorOfLength(2); },
         "1",
         {"O=abc"},
         {9, 9},
         errFillStart},
        {"bad B", matrix2x2, "1", {"B=X"}, {9, 9, 9, 9}, errFillOption},
        {"S on a matrix", matrix2x2, "1", {"S"}, {9, 9, 9, 9}, errFillOption},
        {"empty list", matrix2x2, "", {}, {9, 9, 9, 9}, errFillCount},
        {"blank list", matrix2x2, "  ", {"L"}, {9, 9, 9, 9}, errFillCount},
        {"NA item", [] { return vectorOfLength(2); }, "na,2", {}, {naValue, 2}, 0},
        // An item that is no number needs the expression layer (not installed
        // here): its error stops the fill after the items before it.
        {"item failing",
         [] { return vectorOfLength(3); },
         "1,x+,3",
         {},
         {1, 9, 9},
         errNotAvailable},
        // The packed triangle: (0,0), (1,0), (1,1).
        {"sym", symOfOrder2, "1,2,3", {}, {1, 2, 3}, 0},
        {"sym from 2", symOfOrder2, "7", {"O=2"}, {9, 7, 9}, 0},
        {"B on a sym", symOfOrder2, "1,2,3", {"B=C"}, {9, 9, 9}, errFillOption},
        {"S on a sym", symOfOrder2, "1,2,3", {"S"}, {9, 9, 9}, errFillOption},
    };
    for (const FillCase &test : cases) {
        SCOPED_TRACE(test.name);
        const auto m = test.make();
        m->fill(9);
        m->fillFromList(vstring(test.list), test.options);
        EXPECT_EQ(errorCode(), test.error);
        const Values stored = storedValues(*m);
        ASSERT_EQ(stored.size(), test.expected.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            if (isNA(test.expected[i]))
                EXPECT_TRUE(isNA(stored[i])) << i;
            else
                EXPECT_EQ(stored[i], test.expected[i]) << i;
        }
        clearError();
    }
}

// A pending error leaves the elements untouched.
TEST_F(MatrixFillTest, PendingErrorFillsNothing)
{
    Vector v(2);
    setErrorCode(errDivisionByZero);
    v.fillFromList(vstring("1,2"), {});
    EXPECT_EQ(errorCode(), errDivisionByZero);
    EXPECT_EQ(storedValues(v), (Values{0, 0}));
}

} // namespace
} // namespace zolvin
