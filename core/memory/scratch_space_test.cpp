// scratch_space_test.cpp: scratch sizes checked in 64 bits and failed allocations as error 4.
#include "core/memory/scratch_space.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace zolvin {
namespace {

TEST(ScratchSpace, CountsAreCheckedProducts)
{
    EXPECT_EQ(scratchCount<double>(0, 5), 0u);
    EXPECT_EQ(scratchCount<double>(3, 4), 12u);
    EXPECT_EQ(scratchCount<double>(7), 7u);
    // 46341^2 passes an int; in 64 bits it is an ordinary count.
    EXPECT_EQ(scratchCount<double>(46341, 46341), 2147488281u);
    // Doubles up to 2^60 fit in a byte count; 2^31 x 2^31 = 2^62 do not.
    const std::int64_t half = std::int64_t{1} << 31;
    EXPECT_THROW((void)scratchCount<double>(half, half), std::bad_alloc);
    EXPECT_THROW((void)scratchCount<char>(std::numeric_limits<std::int64_t>::max(), 2),
                 std::bad_alloc);
    EXPECT_THROW((void)scratchCount<double>(-1, 3), std::bad_alloc);
    EXPECT_THROW((void)scratchCount<double>(3, -1), std::bad_alloc);
}

// A routine guarded as the header shows: n x n doubles of scratch.
double sumOfSquareScratch(std::int64_t n)
try {
    std::vector<double> square(scratchCount<double>(n, n), 1.0);
    return static_cast<double>(square.size());
} catch (const std::bad_alloc &) {
    return scratchUnavailable(-1.0);
}

TEST(ScratchSpace, AGuardedRoutineAnswersFailureWithError4)
{
    clearError();
    EXPECT_EQ(sumOfSquareScratch(3), 9.0);
    EXPECT_FALSE(errorPending());

    // A count beyond memory fails as running out of it, never as std::length_error.
    EXPECT_EQ(sumOfSquareScratch(std::int64_t{1} << 31), -1.0);
    EXPECT_EQ(errorCode(), errOutOfMemory);

    // An error already pending is the one that stays.
    forceError(errUserBreak, vstring(), vstring());
    EXPECT_EQ(sumOfSquareScratch(std::int64_t{1} << 31), -1.0);
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
}

} // namespace
} // namespace zolvin
