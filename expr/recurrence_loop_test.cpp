// recurrence_loop_test.cpp: series generation of recurrences in the target through the compiled
// loop: values by hand, the same bits and the same report as the observation-by-observation road
// over samples with gaps, IF conditions, NA and a user break, and the formulas that keep that road.
#include "core/dates/sample.h"
#include "core/objects/expression_hook.h"
#include "core/objects/series_data_hook.h"
#include "expr/expression_services.h"
#include "expr/recurrence_loop_internal.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/base_matrix.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

using expr_testing::ExprTest;
using expr_testing::sameBits;

// What one generation left: its report and the target's values.
struct Generated {
    int code = 0;
    std::string subject;
    std::string detail;
    std::vector<double> values;
};

class RecurrenceTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
    }
    void TearDown() override
    {
        RecurrenceLoop::enabled = true;
        setExpressionFactory(nullptr);
        installExpressionHook(nullptr);
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    series *find(const char *name)
    {
        return dynamic_cast<series *>(wf->findObject(vstring(name), 0, false));
    }
    void setSample(const char *text) { ASSERT_TRUE(wf->currentSample()->parse(vstring(text), 0)); }
    // GENR of the text over the current sample, through the loop or (loop
    // false) observation by observation, the target first set by start.
    template <class F> Generated generate(const char *text, const char *target, bool loop, F start)
    {
        series *column = find(target);
        for (int obs = 0; obs < column->length(); ++obs)
            column->storage()[obs] = start(obs);
        RecurrenceLoop::enabled = loop;
        RPNequation equation;
        (void)equation.generateSeries(vstring(text), nullptr);
        RecurrenceLoop::enabled = true;
        Generated made{errorCode(), errorSubject().toStdString(), errorDetail().toStdString(), {}};
        clearError();
        made.values.assign(column->storage(), column->storage() + column->length());
        return made;
    }
    // Whether generation of the text takes the loop (the target's lag given).
    bool takesLoop(const char *text, int lag)
    {
        RPNequation equation;
        if (!equation.compile(vstring(text), compileGenerateFlags) || !equation.bindData()) {
            ADD_FAILURE() << text << ": compile error " << errorCode();
            clearError();
            return false;
        }
        auto *target = dynamic_cast<series *>(equation.getTargetObject());
        RecurrenceLoop loop(equation);
        return target && loop.plan(target->storage(), lag);
    }
};

// Compares two generations: report and every bit.
void expectSame(const Generated &loop, const Generated &road, const std::string &where)
{
    EXPECT_EQ(loop.code, road.code) << where;
    EXPECT_EQ(loop.subject, road.subject) << where;
    EXPECT_EQ(loop.detail, road.detail) << where;
    ASSERT_EQ(loop.values.size(), road.values.size()) << where;
    for (std::size_t obs = 0; obs < loop.values.size(); ++obs)
        ASSERT_TRUE(sameBits(loop.values[obs], road.values[obs]))
            << where << " at " << obs << ": " << loop.values[obs] << " and " << road.values[obs];
}

TEST_F(RecurrenceTest, FirstAndSecondOrderByHand)
{
    makeWorkfile(freqAnnual, "1990", "1999");
    addSeries("X", {1, 0, 2, 0, 4, 5, 6, 7, 8, 9});
    addSeries("Y", {});
    setSample("1991 1999");
    // Y(1990) = 10, Y = X + 0.5*Y(-1): 0 + 5, 2 + 2.5, 0 + 2.25, 4 + 1.125, ...
    // every value exact in binary.
    const auto ten = [](int obs) { return obs == 0 ? 10.0 : naValue; };
    ASSERT_TRUE(takesLoop("Y = X + 0.5*Y(-1)", 0));
    const Generated first = generate("Y = X + 0.5*Y(-1)", "Y", true, ten);
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.values, (std::vector<double>{10, 5, 4.5, 2.25, 5.125, 7.5625, 9.78125,
                                                 11.890625, 13.9453125, 15.97265625}));
    // Y(1990) = Y(1991) = 1 and Y = Y(-1) + Y(-2) over 1992-1999: Fibonacci numbers.
    setSample("1992 1999");
    ASSERT_TRUE(takesLoop("Y = Y(-1) + Y(-2)", 0));
    const Generated second =
        generate("Y = Y(-1) + Y(-2)", "Y", true, [](int obs) { return obs < 2 ? 1.0 : naValue; });
    EXPECT_EQ(second.values, (std::vector<double>{1, 1, 2, 3, 5, 8, 13, 21, 34, 55}));
    // Over 1990-1999 the first value reads Y(1989), outside the series: NA, and
    // NA carries on without an error.
    setSample("@ALL");
    const Generated all = generate("Y = X + 0.5*Y(-1)", "Y", true, ten);
    EXPECT_EQ(all.code, 0);
    for (double value : all.values)
        EXPECT_TRUE(isNA(value)) << value;
}

// Every recurrence form over samples with gaps and IF conditions, inputs with
// NA and values outside the functions' domains, lags that reach across the
// gaps into values the sample leaves alone: the loop gives the road's bits
// and report; the forms it does not serve keep the road.
TEST_F(RecurrenceTest, LoopGivesTheBitsAndReportOfTheRoad)
{
    makeWorkfile(freqUndated, "1", "3000");
    addSeriesOf("X", [](int obs) {
        return obs == 1700 || obs == 2950 ? naValue : 0.1 * (obs % 17) - 0.75;
    });
    addSeriesOf("X1", [](int obs) { return obs % 11 - 5.0; });
    addSeriesOf("X2", [](int obs) { return obs % 13 == 0 ? -1.0 : 0.01 * (obs % 97) - 0.2; });
    addSeriesOf("X3", [](int obs) { return 0.001 * (obs % 3001); });
    addSeriesOf("Z", [](int obs) { return obs % 29 == 3 ? 0.0 : 1.0 + 0.01 * (obs % 7); });
    addSeriesOf("A", [](int) { return 0.0; });
    auto *c = dynamic_cast<BaseMatrix *>(wf->findObject(vstring("C"), 0, false));
    ASSERT_NE(c, nullptr);
    c->storage()[0] = 0.35;
    const struct {
        const char *text;
        bool loop; // the recurrence takes the loop
        int lag;   // the target's lag
    } formulas[] = {
        {"A = X + 0.9*A(-1)", true, 0},
        {"A = 0.9*A(-1) + X", true, 0},
        {"A = X - 0.5*A(-1) + 0.25*A(-2)", true, 0},
        {"A = A(-1)*0.7 - A(-2)/3 + LOG(X2)", true, 0}, // 64 in a free piece
        {"A = (A(-1) + A(-3))/X1 - X2", true, 0},       // 66 at the loop's division
        {"A = LOG(Z) + A(-1)/Z", true, 0},              // both at once: 64 comes first
        {"A = A(-1)/Z + LOG(Z)", true, 0},              // 66 comes first
        {"A = -A(-1) + @TREND/1000", true, 0},
        {"A = X3 - (A(-1) - A(-2))*0.5", true, 0},
        {"A = A(-2)", true, 0},
        {"A = @MOVAV(A(-1), 3) + X", true, 0},
        {"A = 0.5*A(-1) + 0.5*X*A(-2)", true, 0},
        {"A = X(-1) + C(1)*A(-1)", true, 0},
        {"A = 1e300*A(-1) + X", true, 0}, // overflow: NA from there on
        {"A(1) = X + 0.5*A", true, 1},
        {"A(-1) = X - 0.5*A(-2)", true, -1},
        {"2*A = X + A(-1)", true, 0},
        // The road: not linear in the target, a lead, the cell written.
        {"A = 0.5*A(-1)^2 + X", false, 0},
        {"A = LOG(ABS(A(-1)) + 1) + X", false, 0},
        {"A = @NAN(A(-1), 0) + X", false, 0},
        {"A = A(-1)*A(-2) + X", false, 0},
        {"A = X/A(-1)", false, 0},
        {"A = (A(-1) > 1) + X", false, 0},
        {"A = A(1) + 0.5*A(-1)", false, 0},
        {"A = 0.5*A + X", false, 0},
    };
    const char *samples[] = {
        "@ALL",
        "2 700 705 1500 1502 1502 1510 3000",
        "@ALL IF X2 > 0",
        "100 2800 IF X1 <> 0 AND X3 < 2.5",
    };
    // Values the sample leaves alone, read by lags across the gaps.
    const auto start = [](int obs) { return 0.3 + 0.001 * obs; };
    for (const auto &f : formulas) {
        EXPECT_EQ(takesLoop(f.text, f.lag), f.loop) << f.text;
        for (const char *smplText : samples) {
            setSample(smplText);
            const std::string where = std::string(f.text) + " over " + smplText;
            const Generated loop = generate(f.text, "A", true, start);
            const Generated road = generate(f.text, "A", false, start);
            expectSame(loop, road, where);
            // Over @ALL the first observation reads NA before the range and
            // passes it on; elsewhere values the sample left alone start it.
            int finite = 0;
            for (double value : loop.values)
                finite += isNA(value) ? 0 : 1;
            if (std::string(smplText) != "@ALL") {
                EXPECT_GT(finite, 0) << where;
            }
        }
    }
    // The order of errors at one observation: the report names the first met.
    setSample("@ALL");
    EXPECT_EQ(generate("A = LOG(Z) + A(-1)/Z", "A", true, start).code, errLogNonPositive);
    EXPECT_EQ(generate("A = A(-1)/Z + LOG(Z)", "A", true, start).code, errDivisionByZero);
}

// A user break at the first pump: both roads have written the same first
// stretch of 65,536 observations of the range and nothing after it.
TEST_F(RecurrenceTest, UserBreakStopsWhereTheRoadStops)
{
    makeWorkfile(freqUndated, "1", "200000");
    addSeriesOf("X", [](int obs) { return 0.01 * (obs % 91) - 0.4; });
    addSeriesOf("Y", [](int) { return 0.0; });
    const auto start = [](int) { return -1.0; };
    for (const char *smplText : {"@ALL", "10 200000 IF X > 0"}) {
        setSample(smplText);
        for (const char *text : {"Y = X + 0.9*Y(-1)", "Y = LOG(X) + 0.5*Y(-1) - 0.25*Y(-2)"}) {
            const std::string where = std::string(text) + " over " + smplText;
            platform::requestBreak();
            const Generated loop = generate(text, "Y", true, start);
            platform::requestBreak();
            const Generated road = generate(text, "Y", false, start);
            EXPECT_EQ(loop.code, errUserBreak) << where;
            expectSame(loop, road, where);
            // The stretch starts at the sample's first observation.
            int written = 0;
            const int from = wf->currentSample()->first();
            for (int obs = 0; obs < 200000; ++obs) {
                if (obs < from || obs >= from + 65536) {
                    ASSERT_EQ(loop.values[obs], -1.0) << where << " at " << obs;
                }
                written += loop.values[obs] != -1.0 ? 1 : 0;
            }
            EXPECT_GT(written, 30000) << where;
        }
    }
}

} // namespace
} // namespace zolvin
