// series_generation_test.cpp: series generation over a sample: the values written, the one error
// reported, lags on either side, the target rules, the history line and the user break.
#include "core/dates/sample.h"
#include "core/objects/expression_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/settings/zolvin_ini.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/misc/elementary_functions.h"
#include "numeric/misc/random.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using expr_testing::ExprTest;
using expr_testing::sameBits;

// An annual workfile 1990-1999 with X = 1, 0, 2, 0, 4, 5, 6, 7, 8, 9.
class GenerationTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        makeWorkfile(freqAnnual, "1990", "1999");
        x = addSeries("X", {1, 0, 2, 0, 4, 5, 6, 7, 8, 9});
    }
    void TearDown() override
    {
        zolvinIni().autoLabel = false;
        setExpressionFactory(nullptr);
        installExpressionHook(nullptr);
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    series *find(const char *name)
    {
        return dynamic_cast<series *>(wf->findObject(vstring(name), 0, false));
    }
    std::vector<double> values(const char *name)
    {
        const series *s = find(name);
        return s ? std::vector<double>(s->storage(), s->storage() + s->length())
                 : std::vector<double>();
    }
    // GENR of the text over the current sample: the error code (cleared).
    int generate(const char *text)
    {
        RPNequation equation;
        (void)equation.generateSeries(vstring(text), nullptr);
        const int code = errorCode();
        detail = errorDetail().toStdString();
        subject = errorSubject().toStdString();
        clearError();
        return code;
    }
    void setSample(const char *text) { ASSERT_TRUE(wf->currentSample()->parse(vstring(text), 0)); }

    series *x = nullptr;
    std::string detail;  // of the last generation's error
    std::string subject; // of the last generation's error
};

// Compares with NA equal to NA.
void expectValues(const std::vector<double> &got, const std::vector<double> &expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t obs = 0; obs < got.size(); ++obs) {
        if (isNA(expected[obs]))
            EXPECT_TRUE(isNA(got[obs])) << "obs " << obs << ": " << got[obs];
        else
            EXPECT_EQ(got[obs], expected[obs]) << "obs " << obs;
    }
}

TEST_F(GenerationTest, ErrorsAtObservationsAreReportedOnceAfterTheLoop)
{
    // 1/X: NA where X is 0 (1991, 1993), the rest written; error 66 once.
    EXPECT_EQ(generate("Y = 1/X"), errDivisionByZero);
    EXPECT_EQ(detail, " - Missing data generated");
    expectValues(values("Y"),
                 {1, naValue, 0.5, naValue, 0.25, 0.2, 1.0 / 6, 1.0 / 7, 0.125, 1.0 / 9});
    // 66 at 1991 and 1993 (X = 0), 64 at 1990 and 1992 (X - 3 < 0): two codes give 65.
    EXPECT_EQ(generate("Z = 1/X + LOG(X - 3)"), errIntegerOverflow);
    EXPECT_EQ(subject, "");
    expectValues(values("Z"), {naValue, naValue, naValue, naValue, 0.25, elementaryLog(2.0) + 0.2,
                               elementaryLog(3.0) + 1.0 / 6, elementaryLog(4.0) + 1.0 / 7,
                               elementaryLog(5.0) + 0.125, elementaryLog(6.0) + 1.0 / 9});
    // The same error at several observations stays that error.
    EXPECT_EQ(generate("W = LOG(X - 3)"), errLogNonPositive);
    // Through the observation-by-observation road (the target is read): the same report.
    EXPECT_EQ(generate("Y = 1/X + 0*Y"), errDivisionByZero);
    expectValues(values("Y"),
                 {1, naValue, 0.5, naValue, 0.25, 0.2, 1.0 / 6, 1.0 / 7, 0.125, 1.0 / 9});
    // A compile error writes nothing.
    EXPECT_EQ(generate("Y = 1/"), errSyntax);
    EXPECT_EQ(values("Y")[0], 1);
}

TEST_F(GenerationTest, LagsOnEitherSideAndTheSample)
{
    // Y = X(-1) over the whole range: 1990 has no X(-1): NA, no error.
    EXPECT_EQ(generate("Y = X(-1)"), 0);
    expectValues(values("Y"), {naValue, 1, 0, 2, 0, 4, 5, 6, 7, 8});
    // Y(-1) = X writes one observation earlier; 1999 keeps its value.
    EXPECT_EQ(generate("Y(-1) = X"), 0);
    expectValues(values("Y"), {0, 2, 0, 4, 5, 6, 7, 8, 9, 8});
    // A lead on the left: Y(1) = 100 writes 1991 .. 1999, 1990 keeps its value.
    EXPECT_EQ(generate("Y(1) = 100"), 0);
    expectValues(values("Y"), {0, 100, 100, 100, 100, 100, 100, 100, 100, 100});
    // With Y(1990) = 0, SMPL 1991 1999 and Y = Y(-1) + 1 the values accumulate.
    find("Y")->storage()[0] = 0;
    setSample("1991 1999");
    EXPECT_EQ(generate("Y = Y(-1) + 1"), 0);
    expectValues(values("Y"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Observations outside the sample (with a gap) keep their values.
    setSample("1991 1992 1995 1996");
    EXPECT_EQ(generate("Y = -X"), 0);
    expectValues(values("Y"), {0, 0, -2, 3, 4, -5, -6, 7, 8, 9});
    // A lag far outside the workfile reads NA; the index arithmetic does not wrap.
    setSample("@ALL");
    EXPECT_EQ(generate("Y = X(-4000000) + X(4000000)"), 0);
    expectValues(values("Y"), std::vector<double>(10, naValue));
}

TEST_F(GenerationTest, TargetsAndHistory)
{
    // An auto series is computed from its own definition: error 481 names it.
    series *automatic = wf->findOrMakeAutoSeries(vstring("X*2"), true);
    ASSERT_NE(automatic, nullptr);
    RPNequation equation;
    EXPECT_EQ(equation.generateInto(vstring("Y = X"), nullptr, automatic, compileGenerateFlags),
              nullptr);
    EXPECT_EQ(errorCode(), errCannotModify);
    EXPECT_EQ(errorSubject().toStdString(), "X*2");
    clearError();
    // An explicit target takes the values in place of the left side.
    auto *scratch = new series(vstring("S"), true, true);
    EXPECT_EQ(equation.generateInto(vstring("Y = X + 1"), nullptr, scratch, compileGenerateFlags),
              scratch);
    expectValues(values("S"), {2, 1, 3, 1, 5, 6, 7, 8, 9, 10});
    // An expression without a left side writes nothing.
    EXPECT_EQ(equation.generateInto(vstring("X + 1"), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(errorCode(), 0);
    // A coefficient element takes the value at the first observation the lags
    // allow: X(1990) + 1.
    auto *c = dynamic_cast<BaseMatrix *>(wf->findObject(vstring("C"), 0, false));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(equation.generateInto(vstring("C(2) = X(-1) + 1"), nullptr, nullptr,
                                    compileGenerateFlags | compileLeftExpression),
              c);
    EXPECT_EQ(c->storage()[1], 2);
    // With Auto Label on the history gets the sample and the equation in lower case.
    zolvinIni().autoLabel = true;
    EXPECT_EQ(generate("Y = 1/X"), errDivisionByZero);
    EXPECT_EQ(find("Y")->lastHistoryLine().toStdString(), "Modified: 1990 1999 // y = 1/x");
}

TEST_F(GenerationTest, TwoRoadsGiveTheSameValues)
{
    makeWorkfile(freqUndated, "1", "3000");
    addSeriesOf("X", [](int obs) { return obs % 7 - 2.0; });
    setSample("2 1000 1200 2999");
    // Strips (the target unread) and observation by observation (the target read
    // through a term that adds nothing) over a sample with a gap.
    addSeriesOf("A", [](int) { return 0.0; });
    addSeriesOf("B", [](int) { return 0.0; });
    EXPECT_EQ(generate("A = LOG(X)*2 + X(-1)"), errLogNonPositive);
    EXPECT_EQ(generate("B = LOG(X)*2 + X(-1) + 0*B"), errLogNonPositive);
    const std::vector<double> a = values("A");
    const std::vector<double> b = values("B");
    for (int obs = 0; obs < 3000; ++obs)
        ASSERT_TRUE(sameBits(a[obs], b[obs])) << obs << " " << a[obs] << " " << b[obs];
    EXPECT_TRUE(a[0] == 0 && a[1100] == 0 && isNA(a[1]));
    EXPECT_EQ(a[3], elementaryLog(1.0) * 2 + 0.0);
}

// Long ranges with samples that have gaps or an IF condition, through the
// strips (shared by threads where the code allows) and observation by
// observation: the same bits at every observation and the same report. The
// second road reads its target through a factor of exactly 1, which changes
// no bit.
TEST_F(GenerationTest, LongSamplesGiveTheSameBitsOnBothRoads)
{
    makeWorkfile(freqUndated, "1", "200003");
    // Zeros in X1 (division), non-positive X2 (LOG), X3 large at times (EXP).
    addSeriesOf("X1", [](int obs) { return obs % 11 - 5.0; });
    addSeriesOf("X2", [](int obs) { return obs % 13 == 0 ? -1.0 : 0.01 * (obs % 97) - 0.2; });
    addSeriesOf("X3", [](int obs) { return obs % 1009 == 0 ? 40.0 : 0.001 * (obs % 3001); });
    const char *formulas[] = {
        "LOG(ABS(X1)+1)*X2 + EXP(-X3^2)/(1+X1*X1) - 0.5*X2",
        "1/X1 + LOG(X2) + X3(-70000) - X2(16385)", // two codes, lags across the parts
        "@CNORM(X1) + LOG(X2) * EXP(X3^2)",        // strips on one thread
    };
    const char *samples[] = {
        "@ALL",
        "2 70000 70100 150000 150002 150002 150010 200003",
        "@ALL IF X2 > 0",
        "1000 180000 IF X1 <> 0 AND X3 < 2.5",
    };
    // The target's lag, and a read of it just ahead of the observation written,
    // which the loop has not reached yet: 7 or, beyond the range, NA made 0.
    const struct {
        const char *lag;
        const char *read;
    } lags[] = {{"", "@NAN(B(1),0)"}, {"(-1)", "B"}, {"(3)", "@NAN(B(4),0)"}};
    series *a7 = addSeriesOf("A", [](int) { return 7.0; });
    series *b7 = addSeriesOf("B", [](int) { return 7.0; });
    for (const char *smplText : samples) {
        setSample(smplText);
        for (const char *formula : formulas) {
            for (const auto &[lag, read] : lags) {
                for (series *target : {a7, b7})
                    std::fill(target->storage(), target->storage() + target->length(), 7.0);
                const std::string left = std::string(" = ");
                const int codeA = generate(("A" + std::string(lag) + left + formula).c_str());
                const std::string subjectA = subject, detailA = detail;
                const int codeB = generate(
                    ("B" + std::string(lag) + left + "(" + formula + ")*(1+0*" + read + ")")
                        .c_str());
                const std::string where =
                    std::string(formula) + " lag " + lag + " over " + smplText;
                EXPECT_EQ(codeA, codeB) << where;
                EXPECT_EQ(subjectA, subject) << where;
                EXPECT_EQ(detailA, detail) << where;
                const std::vector<double> a = values("A");
                const std::vector<double> b = values("B");
                int written = 0;
                for (std::size_t obs = 0; obs < a.size(); ++obs) {
                    ASSERT_TRUE(sameBits(a[obs], b[obs]))
                        << where << " at " << obs << ": " << a[obs] << " and " << b[obs];
                    written += a[obs] != 7.0 ? 1 : 0;
                }
                EXPECT_GT(written, 50000) << where;
            }
        }
    }
}

// A draw after terms that cannot fail is generated in strips over each run of
// the sample; the same formula read through a factor of exactly 1 that reads
// the target goes observation by observation. From the same seed both draw
// once per included observation, in order: the same bits everywhere (NA where
// X is NA), the observations outside the sample untouched, and the generator
// left at the same place.
TEST_F(GenerationTest, DrawsInStripsFollowTheSampleAsObservationByObservation)
{
    makeWorkfile(freqUndated, "1", "3000");
    addSeriesOf("X", [](int obs) { return obs % 17 == 0 ? naValue : obs % 7 - 2.0; });
    series *a = addSeriesOf("A", [](int) { return 7.0; });
    series *b = addSeriesOf("B", [](int) { return 7.0; });
    const char *samples[] = {"@ALL", "2 1000 1200 2999", "@ALL IF X > 0", "5 5 700 2990 IF X <> 1"};
    const char *formulas[] = {"1 + 2*X + NRND", "ABS(X)*X - RND"};
    for (const char *smplText : samples) {
        setSample(smplText);
        for (const char *formula : formulas) {
            SCOPED_TRACE(std::string(formula) + " over " + smplText);
            for (series *target : {a, b})
                std::fill(target->storage(), target->storage() + target->length(), 7.0);
            seedRandomGenerator(4242);
            EXPECT_EQ(generate(("A = " + std::string(formula)).c_str()), 0);
            const double nextAfterStrips = uniformDraw();
            seedRandomGenerator(4242);
            EXPECT_EQ(generate(("B = (" + std::string(formula) + ")*(1+0*@NAN(B(1),0))").c_str()),
                      0);
            EXPECT_EQ(uniformDraw(), nextAfterStrips);
            const std::vector<double> left = values("A");
            const std::vector<double> right = values("B");
            int drawn = 0;
            for (std::size_t obs = 0; obs < left.size(); ++obs) {
                ASSERT_TRUE(sameBits(left[obs], right[obs]))
                    << "at " << obs << ": " << left[obs] << " and " << right[obs];
                drawn += left[obs] != 7.0 && !isNA(left[obs]) ? 1 : 0;
            }
            EXPECT_GT(drawn, 1000);
        }
    }
}

TEST_F(GenerationTest, UserBreakKeepsWhatWasWritten)
{
    makeWorkfile(freqUndated, "1", "200000");
    addSeriesOf("X", [](int obs) { return obs + 1.0; });
    addSeriesOf("Y", [](int) { return -1.0; });
    zolvinIni().autoLabel = true;
    // Observation by observation, and in strips on the calling thread alone
    // (the code calls the numerical library): the break is met after the first
    // stretch of 65,536 observations, which was written; the rest is kept.
    // Strips shared by threads: the parts begun before the calling thread met
    // the break are written, the others kept.
    const struct {
        const char *text;
        bool firstStretchOnly;
    } cases[] = {{"Y = X + 0*Y", true}, {"Y = X + 0*@CNORM(X)", true}, {"Y = X", false}};
    for (const auto &c : cases) {
        for (int obs = 0; obs < 200000; ++obs)
            find("Y")->storage()[obs] = -1.0;
        const auto before = find("Y")->modificationStamp();
        platform::requestBreak();
        RPNequation equation;
        EXPECT_EQ(equation.generateSeries(vstring(c.text), nullptr), nullptr) << c.text;
        EXPECT_EQ(errorCode(), errUserBreak) << c.text;
        clearError();
        const std::vector<double> y = values("Y");
        if (c.firstStretchOnly) {
            EXPECT_EQ(y[0], 1.0) << c.text;
            EXPECT_EQ(y[65535], 65536.0) << c.text;
            EXPECT_EQ(y[65536], -1.0) << c.text;
            EXPECT_EQ(y[199999], -1.0) << c.text;
        }
        for (int obs = 0; obs < 200000; ++obs)
            ASSERT_TRUE(y[obs] == obs + 1.0 || y[obs] == -1.0) << c.text << " at " << obs;
        EXPECT_TRUE(before < find("Y")->modificationStamp()) << c.text;
        EXPECT_EQ(find("Y")->lastHistoryLine().toStdString(), "") << c.text;
    }
}

} // namespace
} // namespace zolvin
