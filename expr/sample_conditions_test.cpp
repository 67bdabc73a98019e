// sample_conditions_test.cpp: sample IF conditions and the lower layers' expression hooks,
// answered by the expression layer over the series of a real workfile.
#include "expr/expression_services.h"

#include "core/dates/sample.h"
#include "core/objects/expression_hook.h"
#include "expr/testing/expr_test_fixture.h"
#include "series/series_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

using expr_testing::ExprTest;

// An annual workfile 1960-2000 with X = -20 .. 20 (0 at 1980) and Y = 0, 1, 2, 0, ...
// from 1960 (Y(1972) = 0), NA at 1975.
class SampleConditionTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        makeWorkfile(freqAnnual, "1960", "2000");
        addSeriesOf("X", [](int obs) { return obs - 20.0; });
        addSeriesOf("Y", [](int obs) { return obs == 15 ? naValue : obs % 3; });
    }
    void TearDown() override
    {
        setExpressionFactory(nullptr);
        installExpressionHook(nullptr);
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    sample &smpl() { return *wf->currentSample(); }
    // The years the current sample includes.
    std::vector<int> years()
    {
        std::vector<int> included;
        for (int obs = 0; obs < smpl().nobs(); ++obs)
            if (smpl().isIncluded(obs))
                included.push_back(1960 + obs);
        return included;
    }
};

TEST_F(SampleConditionTest, ConditionsSelectObservations)
{
    const struct {
        const char *text;
        std::vector<int> years;
    } cases[] = {
        {"1975 1985 IF X > 2", {1983, 1984, 1985}},
        {"1975 1985 IF X(-1) > 2", {1984, 1985}}, // a lag
        {"@ALL IF X(-1) < -19", {1961}},          // 1960 has no X(-1)
        {"1970 1980 IF Y = 0 AND X < -5", {1972}},
        {"1970 1980 IF Y = 0 OR X > -1", {1972, 1978, 1980}},
        {"1970 1980 IF Y = NA", {1975}}, // NA = NA is 1
        {"1970 1980 IF Y > 1 OR X > -8", {1971, 1973, 1974, 1975, 1976, 1977, 1978, 1979, 1980}},
        {"1973 1977 IF Y <> 1", {1974, 1975, 1977}},  // NA <> 1 is 1
        {"1973 1977 IF Y", {1973, 1974, 1976, 1977}}, // NA and 0 exclude
        {"1990 2000 IF @YEAR >= 1999 OR @TREND(1990) = 0", {1990, 1999, 2000}},
        {"1990 2000 IF D(X) = 1 AND @MOD(@YEAR, 5) = 0", {1990, 1995, 2000}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(smpl().parse(vstring(c.text), 0)) << c.text << ": error " << errorCode();
        EXPECT_EQ(years(), c.years) << c.text;
    }
}

TEST_F(SampleConditionTest, ConditionErrorsLeaveTheSampleAlone)
{
    ASSERT_TRUE(smpl().parse(vstring("1970 1980"), 0));
    const struct {
        const char *text;
        int code;
    } cases[] = {
        {"@ALL IF X >", errSyntax},
        {"@ALL IF Z > 0", errNotDefined},
        {"@ALL IF (X > 0", errUnmatchedParenthesis},
        {"@ALL IF LOG(X) > 0", errLogNonPositive}, // X <= 0 in 1960 .. 1980
        {"@ALL IF 1/X", errDivisionByZero},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(smpl().parse(vstring(c.text), 0)) << c.text;
        EXPECT_EQ(errorCode(), c.code) << c.text;
        clearError();
        EXPECT_EQ(smpl().text().toStdString(), "1970 1980") << c.text;
    }
    // Observations the date pairs leave out are never evaluated.
    EXPECT_TRUE(smpl().parse(vstring("1981 2000 IF LOG(X) > 1"), 0));
    EXPECT_EQ(years().front(), 1983); // log 3 > 1
}

TEST_F(SampleConditionTest, LowerLayersEvaluateThroughTheEngine)
{
    EXPECT_EQ(expressionHook().evaluateIntegerExpression(vstring("2*3+1")), 7);
    EXPECT_EQ(expressionHook().evaluateIntegerExpression(vstring("X(1)")), -19); // at 1960
    EXPECT_FALSE(errorPending());
    // The series layer's FILL items and lag texts take the same road.
    EXPECT_EQ(seriesExpressionHook().evaluateScalarExpression(vstring("X(2)/4")), -4.5);
    EXPECT_EQ(seriesExpressionHook().evaluateIntegerExpression(vstring("-X(2)/4")), 4);
    EXPECT_EQ(seriesExpressionHook().evaluateIntegerExpression(vstring("2^23")), 0);
    EXPECT_EQ(errorCode(), errIntegerOverflow);
    clearError();
}

} // namespace
} // namespace zolvin
