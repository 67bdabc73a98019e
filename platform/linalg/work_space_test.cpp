// work_space_test.cpp: sizes of the LINPACK and EISPACK work arrays and their allocation.
#include "platform/linalg/work_space.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace zolvin::platform {
namespace {

TEST(WorkSpace, CountsAndLengths)
{
    std::size_t count = 99;
    EXPECT_TRUE(workCount(3, 4, sizeof(double), count));
    EXPECT_EQ(count, 12u);
    EXPECT_TRUE(workCount(0, 1 << 30, sizeof(double), count));
    EXPECT_EQ(count, 0u);
    // p x p of a p beyond 2^30 doubles overflows no 64-bit count, but no
    // byte count holds it.
    const std::int64_t p = std::numeric_limits<std::int32_t>::max();
    EXPECT_FALSE(workCount(p, p, sizeof(double), count));
    EXPECT_FALSE(workCount(-1, 2, sizeof(double), count));

    std::int32_t length = 0;
    EXPECT_TRUE(workLength(100.0, 7, length));
    EXPECT_EQ(length, 100);
    EXPECT_TRUE(workLength(2.0, 7, length));
    EXPECT_EQ(length, 7);
    // A size query answering more than a 32-bit length, or not a number.
    EXPECT_FALSE(workLength(3e9, 7, length));
    EXPECT_FALSE(workLength(std::numeric_limits<double>::quiet_NaN(), 7, length));
}

TEST(WorkSpace, ObtainingMoreThanMemoryHoldsFailsWithoutThrowing)
{
    std::vector<double> work(3, 1.0);
    EXPECT_TRUE(obtainWork(work, 5));
    EXPECT_EQ(work, std::vector<double>(5, 0.0));
    EXPECT_FALSE(obtainWork(work, work.max_size() + 1));
    EXPECT_TRUE(work.empty());
}

} // namespace
} // namespace zolvin::platform
