// arma_forecast_test.cpp: the ARMA disturbance forecasts of `ARMAstruct` against values worked
// by hand: AR(1) and MA(1), dynamic and static, the start of the range, the reads of the
// ARMA-term instruction and an innovation sample with a gap.
#include "equation/arma_struct.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

// Structural residuals of observations 0 .. 9 (10 and 11 unknown).
std::vector<double> residuals()
{
    return {1, -2, 3, 0.5, 2, 4, 1, -1, 2, 3, naValue, naValue};
}

sample range(int first, int last)
{
    sample smpl(12, nullptr);
    smpl.setRange(first, last);
    return smpl;
}

ARMAstruct termsOf(const char *text)
{
    ARMAstruct terms(false);
    EXPECT_TRUE(terms.parseTermText(vstring(text), nullptr)) << text;
    return terms;
}

// With MA(1) theta = 0.4 and zero pre-sample innovations, e(t) = u(t) - 0.4 e(t - 1):
// e(0 .. 8) = 1, -2.4, 3.96, -1.084, 2.4336, 3.02656, -0.210624, -0.9157504, 2.36630016.
TEST(ArmaForecast, DisturbanceForecastsWorkedByHand)
{
    struct Case {
        const char *terms;
        bool dynamic;
        int innovationLast;           // the innovation sample is 0 .. innovationLast
        std::vector<double> expected; // u over the forecast sample 6 .. 9
    };
    const Case cases[] = {
        // AR(1) 0.5, dynamic: 0.5 u(5), then 0.5 times the forecast before.
        {"AR(1)=0.5", true, 5, {2, 1, 0.5, 0.25}},
        // AR(1), static: 0.5 times the actual residual before.
        {"AR(1)=0.5", false, 9, {2, 0.5, -0.5, 1}},
        // MA(1), dynamic: theta e(5) at the first period, then 0.
        {"MA(1)=0.4", true, 5, {1.210624, 0, 0, 0}},
        // MA(1), static: theta e(t - 1) of the actual residuals.
        {"MA(1)=0.4", false, 9, {1.210624, -0.0842496, -0.36630016, 0.946520064}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.terms) + (c.dynamic ? " dynamic" : " static"));
        ARMAstruct terms = termsOf(c.terms);
        std::vector<double> u = residuals();
        std::vector<double> innovations;
        ASSERT_TRUE(terms.prepareForecast(u, range(0, c.innovationLast), range(6, 9), c.dynamic,
                                          &innovations));
        for (int t = 0; t < 4; ++t) {
            EXPECT_NEAR(u[6 + t], c.expected[t], 1e-14) << t;
            EXPECT_NEAR(terms.forecastValueAt(6 + t), c.expected[t], 1e-14) << t;
        }
        // Before the forecast the residuals stay; outside the kept range NA.
        EXPECT_EQ(u[5], 4.0);
        EXPECT_TRUE(isNA(terms.forecastValueAt(5)));
        EXPECT_TRUE(isNA(terms.forecastValueAt(10)));
        if (terms.maxMaLag() > 0) {
            // e(t) at t + 1: e(5) = 3.02656; the forecast period's innovations are 0.
            ASSERT_GE(innovations.size(), 11u);
            EXPECT_NEAR(innovations[6], 3.02656, 1e-14);
            if (c.dynamic)
                EXPECT_EQ(innovations[7], 0.0);
        }
    }
}

TEST(ArmaForecast, RangeStartsAndUnpreparedRecords)
{
    // A record never prepared adds nothing; one prepared and released neither.
    ARMAstruct terms = termsOf("AR(1)=0.5");
    EXPECT_EQ(terms.forecastValueAt(3), 0.0);
    // From observation 0 the positions before the largest AR lag are NA.
    std::vector<double> u = residuals();
    ASSERT_TRUE(terms.prepareForecast(u, range(0, 3), range(0, 3), false, nullptr));
    EXPECT_TRUE(isNA(u[0]));
    EXPECT_TRUE(isNA(terms.forecastValueAt(0)));
    EXPECT_EQ(terms.forecastValueAt(1), 0.5);
    EXPECT_EQ(terms.forecastValueAt(3), 1.5);
    // Positions the forecast sample excludes are NA.
    u = residuals();
    sample gap = range(6, 9);
    gap.setFlag(7, false);
    gap.countObs();
    ASSERT_TRUE(terms.prepareForecast(u, range(0, 9), gap, true, nullptr));
    EXPECT_EQ(u[6], 2.0);
    EXPECT_TRUE(isNA(u[7]));
    EXPECT_TRUE(isNA(u[8]));
    terms.releaseForecast();
    EXPECT_EQ(terms.forecastValueAt(6), 0.0);
    // A copy keeps its own forecasts.
    u = residuals();
    ASSERT_TRUE(terms.prepareForecast(u, range(0, 5), range(6, 9), true, nullptr));
    ARMAstruct copy(terms);
    terms.releaseForecast();
    EXPECT_EQ(copy.forecastValueAt(7), 1.0);
}

TEST(ArmaForecast, InnovationSampleWithAGapIsRefused)
{
    ARMAstruct terms = termsOf("MA(1)=0.4");
    std::vector<double> u = residuals();
    sample innovation = range(0, 5);
    innovation.setFlag(2, false);
    innovation.countObs();
    std::vector<double> innovations{1.0};
    EXPECT_FALSE(terms.prepareForecast(u, innovation, range(6, 9), true, &innovations));
    EXPECT_EQ(errorCode(), errMaNeedsContinuousSample);
    clearError();
    EXPECT_TRUE(innovations.empty());
    EXPECT_EQ(terms.forecastValueAt(6), 0.0);
    EXPECT_EQ(u[6], 1.0);
}

} // namespace
} // namespace zolvin
