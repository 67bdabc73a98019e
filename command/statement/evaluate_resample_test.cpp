// evaluate_resample_test.cpp: @RESAMPLE, @PERMUTE and @SHUFFLE: argument checks, blocks,
// weights, permutations and repeatability after a seed.
#include "command/statement/evaluate_test_fixture_internal.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class Resampling : public EvaluateTest {
protected:
    void SetUp() override
    {
        EvaluateTest::SetUp();
        setRandomSeed("TYPE=MT", "7");
        // M: 5 rows (10 + row, 20 + row); V: 1 .. 3; W: weights of M's rows.
        ok("matrix(5,2) m");
        for (int row = 1; row <= 5; ++row) {
            ok("m(" + std::to_string(row) + ",1) = " + std::to_string(10 + row));
            ok("m(" + std::to_string(row) + ",2) = " + std::to_string(20 + row));
        }
        ok("vector v = @filledvector(3, 0)");
        for (int row = 1; row <= 3; ++row)
            ok("v(" + std::to_string(row) + ") = " + std::to_string(row));
    }
    // The first column of a result as input row numbers (1-based).
    std::vector<int> drawnRows(const char *name)
    {
        std::vector<int> rows;
        for (int row = 1; row <= shape(name).first; ++row)
            rows.push_back(static_cast<int>(element(name, row, 1)) - 10);
        return rows;
    }
    std::string subject() const { return errorSubject().text(); }
};

TEST_F(Resampling, ArgumentErrors)
{
    struct Case {
        const char *statement;
        int code;
        const char *subject;
    };
    const Case cases[] = {
        {"matrix r = @resample(m, -5)", errMessageInSubject, "No rows to draw"},
        {"vector r = @resample(v, 0, 4)", errMessageInSubject, "Block size exceeds rows to draw"},
        // A block longer than the input's rows could begin before its first
        // row even with extra rows to draw.
        {"vector r = @resample(v, 5, 4)", errMessageInSubject, "Block size exceeds rows to draw"},
        {"matrix r = @resample(m, 0, 1, @filledvector(4, 1))", errMessageInSubject,
         "Weighting vector must have the same number of rows as the input matrix"},
        {"matrix r = @resample(m, 0, 1, @filledmatrix(5, 1, 1))", errMessageInSubject,
         "Fourth argument for weights must be a vector"},
        {"matrix r = @resample(m, 0, 1, @filledvector(5, 0))", errMessageInSubject,
         "Weights cannot be all zero."},
        {"matrix r = @resample(\"abc\")", errMessageInSubject,
         "First argument must be a matrix, vector, or coef"},
        {"matrix r = @permute(\"abc\")", errMessageInSubject,
         "Input argument must be a matrix, vector, or coef"},
        {"matrix r = @resample(m, 0, 1, v, 2)", errTooManyArguments, ""},
        {"matrix r = @permute(m, 1)", errTooManyArguments, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(run(c.statement), c.code);
        if (*c.subject) {
            EXPECT_EQ(subject(), c.subject);
        }
        EXPECT_EQ(find("R"), nullptr);
    }
    ok("vector w = @filledvector(5, 1)");
    ok("w(3) = na");
    EXPECT_EQ(run("matrix r = @resample(m, 0, 1, w)"), errMessageInSubject);
    EXPECT_EQ(subject(), "Weights must be non-missing and non-negative.");
    ok("w(3) = -1");
    EXPECT_EQ(run("matrix r = @resample(m, 0, 1, w)"), errMessageInSubject);
}

TEST_F(Resampling, RowsBlocksAndWeights)
{
    ok("matrix r = @resample(m, 3)");
    ASSERT_EQ(shape("R"), (std::pair{8, 2}));
    for (int row = 1; row <= 8; ++row) {
        const double first = element("R", row, 1);
        EXPECT_GE(first, 11);
        EXPECT_LE(first, 15);
        EXPECT_EQ(element("R", row, 2), first + 10) << "rows are copied whole";
    }
    // Blocks of consecutive rows, the last one cut at the end of the output,
    // each starting where a full block fits (rows 1 to 3 of 5).
    ok("matrix b = @resample(m, 2, 3)");
    const std::vector<int> blocks = drawnRows("B");
    ASSERT_EQ(blocks.size(), 7u);
    for (std::size_t start = 0; start < blocks.size(); start += 3) {
        EXPECT_LE(blocks[start], 3);
        for (std::size_t i = start + 1; i < std::min(start + 3, blocks.size()); ++i)
            EXPECT_EQ(blocks[i], blocks[i - 1] + 1);
    }
    // Block sizes 0 and below count as 1.
    ok("matrix b0 = @resample(m, 0, 0)");
    ok("matrix b2 = @resample(m, 0, -2)");
    EXPECT_EQ(shape("B2"), (std::pair{5, 2}));
    // Weights 0, 1, 0, 0, 0 draw the second row every time, also on a draw
    // of exactly 0.
    ok("vector w = @filledvector(5, 0)");
    ok("w(2) = 1");
    ok("matrix s = @resample(m, 20, 1, w)");
    for (int row : drawnRows("S"))
        EXPECT_EQ(row, 2);
    ok("vector cu = @filledvector(3, 0)");
    ok("cu(2) = 0.5");
    ok("cu(3) = 1");
    const auto *cumulative = dynamic_cast<const Vector *>(find("CU"));
    ASSERT_NE(cumulative, nullptr);
    EXPECT_EQ(Vector::searchCumulative(*cumulative, 0.0), 1);
    EXPECT_EQ(Vector::searchCumulative(*cumulative, 0.5), 2);
    EXPECT_EQ(Vector::searchCumulative(*cumulative, 0.25), 1);
    EXPECT_EQ(Vector::searchCumulative(*cumulative, 1.0), 3);
    EXPECT_EQ(Vector::searchCumulative(*cumulative, naValue), 0);
    // A vector input gives a vector.
    ok("vector vr = @resample(v, 1)");
    EXPECT_EQ(shape("VR"), (std::pair{4, 1}));
}

TEST_F(Resampling, PermutationsAndRepeatability)
{
    ok("matrix p = @permute(m)");
    std::vector<int> rows = drawnRows("P");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5}));
    ok("rowvector rv = @transpose(v)");
    ok("rowvector rp = @permute(rv)");
    EXPECT_EQ(shape("RP"), (std::pair{1, 3}));
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(element("RP", 1, column), column) << "one row has one order";
    // @SHUFFLE is @PERMUTE, and a seed reproduces a run.
    setRandomSeed("TYPE=MT", "11");
    ok("matrix p1 = @permute(m)");
    ok("matrix r1 = @resample(m, 10, 2)");
    setRandomSeed("TYPE=MT", "11");
    ok("matrix p2 = @shuffle(m)");
    ok("matrix r2 = @resample(m, 10, 2)");
    EXPECT_EQ(drawnRows("P1"), drawnRows("P2"));
    EXPECT_EQ(drawnRows("R1"), drawnRows("R2"));
}

// The rows drawn after RNDSEED(TYPE=MT) 7, as series/testdata/resample_reference.py draws them
// with Python's own Mersenne Twister from the same state.
TEST_F(Resampling, ReferenceDraws)
{
    struct Case {
        const char *statement;
        const char *result;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"matrix r = @resample(m, 3)", "R", {1, 1, 3, 5, 1, 5, 2, 1}},
        {"matrix r = @resample(m, 2, 3)", "R", {1, 2, 3, 1, 2, 3, 2}},
        {"matrix r = @resample(m, 10, 2, w)", "R", {1, 2, 1, 2, 3, 4, 4, 5, 1, 2, 4, 5, 3, 4, 2}},
        {"matrix r = @permute(m)", "R", {4, 3, 2, 5, 1}},
        {"vector rv = @permute(v12)", "RV", {3, 10, 6, 4, 9, 2, 7, 11, 8, 5, 12, 1}},
    };
    ok("vector w = @filledvector(5, 0)");
    ok("vector v12 = @filledvector(12, 0)");
    for (int row = 1; row <= 12; ++row) {
        if (row <= 5)
            ok("w(" + std::to_string(row) + ") = " + std::to_string(row));
        ok("v12(" + std::to_string(row) + ") = " + std::to_string(10 + row));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        setRandomSeed("TYPE=MT", "7");
        ok(c.statement);
        EXPECT_EQ(drawnRows(c.result), c.rows);
    }
}

} // namespace
} // namespace zolvin
