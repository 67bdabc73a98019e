// linpack_test.cpp: the LU factorisation and inverse of the LINPACK contracts asking their
// caller's stop question between columns.
#include "platform/linalg/linpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zolvin::platform::linpack {
namespace {

// The stand-in for a user break: counts the questions and answers true from
// the stopAt-th on (never with 0).
int questions = 0;
int stopAt = 0;
bool countingStop()
{
    ++questions;
    return stopAt != 0 && questions >= stopAt;
}

// An n x n matrix, column-major, without structure the factorisation could
// exploit: entries from a fixed linear congruential sequence in [-1, 1) and
// n added on the diagonal (diagonally dominant, so regular).
std::vector<double> testMatrix(int n)
{
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    std::uint64_t state = 12345;
    for (std::size_t i = 0; i < a.size(); ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        a[i] = static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
    }
    for (int i = 0; i < n; ++i)
        a[static_cast<std::size_t>(i) * n + i] += n;
    return a;
}

class LinpackStop : public ::testing::Test {
protected:
    void SetUp() override
    {
        questions = 0;
        stopAt = 0;
    }
};

TEST_F(LinpackStop, FactorsAndInverseAskingStopAreTheLibrarysOwn)
{
    // Order 300 with the library's block size 64: the factorisation asks once
    // per panel and once per column right of each panel, the inverse once per
    // column of its products. Asked but never stopping, both give the bits of
    // the routines without a stop question (dgetrf, dgetri).
    constexpr int n = 300;
    std::vector<double> plain = testMatrix(n);
    std::vector<double> asking = plain;
    std::vector<std::int32_t> plainPivots(n), askingPivots(n);
    std::vector<double> z(n), work(n);
    double plainCondition = 0.0, askingCondition = 0.0;
    ASSERT_TRUE(dgeco(plain.data(), n, n, plainPivots.data(), plainCondition, z.data()));
    ASSERT_TRUE(
        dgeco(asking.data(), n, n, askingPivots.data(), askingCondition, z.data(), countingStop));
    EXPECT_GE(questions, n);
    EXPECT_EQ(askingPivots, plainPivots);
    EXPECT_EQ(askingCondition, plainCondition);
    EXPECT_GT(plainCondition, 0.1);
    EXPECT_EQ(asking, plain);

    questions = 0;
    double det[2] = {0.0, 0.0};
    EXPECT_EQ(dgedi(plain.data(), n, n, plainPivots.data(), det, work.data(), 1), 0);
    EXPECT_EQ(dgedi(asking.data(), n, n, askingPivots.data(), det, work.data(), 1, countingStop),
              0);
    EXPECT_GE(questions, n);
    EXPECT_EQ(asking, plain);

    // And the inverse is one: A A^-1 = I to rounding.
    const std::vector<double> a = testMatrix(n);
    double worst = 0.0;
    for (int col = 0; col < n; col += 7)
        for (int row = 0; row < n; ++row) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += a[static_cast<std::size_t>(k) * n + row] *
                       asking[static_cast<std::size_t>(col) * n + k];
            worst = std::max(worst, std::fabs(sum - (row == col ? 1.0 : 0.0)));
        }
    EXPECT_LT(worst, 1e-14);
}

TEST_F(LinpackStop, AnAnswerTrueEndsTheRoutineAtOnce)
{
    // Stopped at the 100th question (inside the trailing update of the first
    // panels) and at the first: no further question, the outputs of no use.
    constexpr int n = 300;
    for (int at : {1, 100}) {
        SCOPED_TRACE(at);
        std::vector<double> a = testMatrix(n);
        std::vector<std::int32_t> pivots(n);
        std::vector<double> z(n), work(n);
        double rcond = 1.0;
        questions = 0;
        stopAt = at;
        EXPECT_TRUE(dgeco(a.data(), n, n, pivots.data(), rcond, z.data(), countingStop));
        EXPECT_EQ(questions, at);
        EXPECT_EQ(rcond, 0.0);

        // The inverse from complete factors, stopped likewise.
        a = testMatrix(n);
        stopAt = 0;
        ASSERT_TRUE(dgeco(a.data(), n, n, pivots.data(), rcond, z.data()));
        questions = 0;
        stopAt = at;
        double det[2] = {0.0, 0.0};
        EXPECT_EQ(dgedi(a.data(), n, n, pivots.data(), det, work.data(), 1, countingStop),
                  stoppedOnRequest);
        EXPECT_EQ(questions, at);
    }
}

TEST_F(LinpackStop, ASmallMatrixAsksNothing)
{
    // Order 64 is one block: the routines run whole.
    constexpr int n = 64;
    std::vector<double> a = testMatrix(n);
    std::vector<std::int32_t> pivots(n);
    std::vector<double> z(n), work(n);
    double rcond = 0.0;
    stopAt = 1;
    ASSERT_TRUE(dgeco(a.data(), n, n, pivots.data(), rcond, z.data(), countingStop));
    EXPECT_GT(rcond, 0.1);
    double det[2] = {0.0, 0.0};
    EXPECT_EQ(dgedi(a.data(), n, n, pivots.data(), det, work.data(), 1, countingStop), 0);
    EXPECT_EQ(questions, 0);
}

} // namespace
} // namespace zolvin::platform::linpack
