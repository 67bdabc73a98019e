// Tests of the names of the unit-root tests' spectral methods (the kernels themselves are tested
// in numeric/longrun).
#include "stats/unitroot/long_run_variance.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

TEST(SpectralMethods, Names)
{
    EXPECT_STREQ(spectralMethodName(2), "Bartlett kernel");
    EXPECT_STREQ(spectralMethodName(4), "Quadratic Spectral kernel");
    EXPECT_STREQ(spectralMethodName(6), "Spectral OLS-detrended AR");
    EXPECT_STREQ(spectralMethodName(8), "unknown");
}

} // namespace
} // namespace zolvin
