// iteration_limits_test.cpp: the current iteration limit and convergence criterion.
#include "numeric/optim/iteration_limits.h"

#include "core/settings/zolvin_ini.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

// Takes the process-wide pair from following the settings, through an explicit override, and back
// to following.
TEST(IterationLimits, FollowTheSettingsUntilSetAndLeaveThemAlone)
{
    TZolvinIni &settings = zolvinIni();
    const int savedIterations = settings.maxIterations;
    const double savedConvergence = settings.convergenceTolerance;
    // Drops any pair set earlier in this process, which would otherwise hide the 40 and 1e-6
    // written below.
    followSettingsIterationLimits();
    settings.maxIterations = 40;
    settings.convergenceTolerance = 1e-6;
    EXPECT_EQ(currentIterationLimits().maxIterations, 40);
    EXPECT_EQ(currentIterationLimits().convergence, 1e-6);

    setCurrentIterationLimits(7, 1e-9);
    EXPECT_EQ(currentIterationLimits().maxIterations, 7);
    EXPECT_EQ(currentIterationLimits().convergence, 1e-9);
    EXPECT_EQ(settings.maxIterations, 40);
    EXPECT_EQ(settings.convergenceTolerance, 1e-6);

    // Also keeps the 7 and 1e-9 from outliving this test.
    followSettingsIterationLimits();
    EXPECT_EQ(currentIterationLimits().maxIterations, 40);
    // EXPECT checks don't return on failure, so the shared settings are restored even then.
    settings.maxIterations = savedIterations;
    settings.convergenceTolerance = savedConvergence;
}

} // namespace
} // namespace zolvin
