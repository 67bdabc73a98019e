// descrip_stat_spec_test.cpp: the whole-sample statistic functions in formulas: their values over
// the current or a written sample, their argument errors, one computation per evaluation, and
// the sample written into a sample condition's calls.
#include "expr/descrip_stat_spec.h"

#include "core/dates/sample.h"
#include "core/objects/expression_hook.h"
#include "expr/expression_sample_text.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "series/series_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using expr_testing::ExprTest;

// An annual workfile 1990-1999 with X = 1, 2, 3, NA, 5, 6, 7, 8, 9, 10 and
// Y = 2 X - 1 except Y(1999) = 0.
class StatisticTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        makeWorkfile(freqAnnual, "1990", "1999");
        addSeries("X", {1, 2, 3, naValue, 5, 6, 7, 8, 9, 10});
        addSeries("Y", {1, 3, 5, naValue, 9, 11, 13, 15, 17, 0});
    }
    void TearDown() override
    {
        setExpressionFactory(nullptr);
        installExpressionHook(nullptr);
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    void setSample(const char *text) { ASSERT_TRUE(wf->currentSample()->parse(vstring(text), 0)); }
    double value(const char *text) { return evaluate(text, 0).value; }
};

TEST_F(StatisticTest, ValuesOverTheSample)
{
    const struct {
        const char *text;
        double expected; // worked by hand over 1990-1999, X's NA at 1993 left out
    } cases[] = {
        {"@OBS(X)", 9},
        {"@SUM(X)", 51},
        {"@MEAN(X)", 51.0 / 9},
        {"@MEAN(X, \"1990 1995\")", 17.0 / 5}, // 1 2 3 5 6
        {"@MEAN(X, 1990 1992)", 2},
        {"@MEAN(X(-1))", 41.0 / 8}, // X(1989) is outside: 1 2 3 5 6 7 8 9
        {"@MIN(X)", 1},
        {"@MAX(X)", 10},
        {"@MEDIAN(X)", 6},
        {"@MEDIAN(X, \"1990 1995\")", 3},
        {"@VAR(X, \"1990 1992\")", 2.0 / 3}, // 1 2 3: divisor n
        {"@STDEV(X, \"1990 1992\")", 1},     // divisor n - 1
        {"@SUMSQ(X, \"1990 1992\")", 14},
        {"@CROSS(X, Y, \"1990 1992\")", 1 + 6 + 15},
        {"@INNER(X, Y, \"1990 1992\")", 1 + 6 + 15},
        {"@COV(X, Y, \"1990 1992\")", 4.0 / 3}, // Y = 2X - 1 there: 2 var(X)
        {"@COR(X, Y, \"1990 1992\")", 1},
        {"@ELEM(X, 1995)", 6},
        {"@ELEM(X(-1), \"1995\")", 5},
        {"@QUANTILE(X, 0.5)", 6},
        {"@MEAN(LOG(X), \"1990 1990\")", 0}, // an expression argument
        {"2*@MEAN(X, \"1990 1992\") + X", 5},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(value(c.text), c.expected, 1e-12) << c.text;
    // Without a sample the current workfile sample counts, as it stands when computed.
    setSample("1994 1996");
    EXPECT_EQ(value("@MEAN(X)"), 6);
    EXPECT_EQ(value("@OBS(X)"), 3);
    setSample("1993 1993");
    EXPECT_TRUE(isNA(value("@MEAN(X)")));
    EXPECT_EQ(value("@OBS(X)"), 0);
}

TEST_F(StatisticTest, ArgumentErrors)
{
    auto *group = new series_list(4);
    group->addNameList(vstring("X Y"), false, true, 1, false, false);
    ASSERT_TRUE(group->rename(vstring("G"), true, true));
    const struct {
        const char *text;
        int code;
        const char *detail;
    } cases[] = {
        {"@ELEM(X, 2001)", errMessageInSubject, "2001 is out of range in @ELEM"},
        {"@ELEM(X(1), 1999)", errMessageInSubject, "1999 is out of range in @ELEM"},
        {"@QUANTILE(X, 0.5, 6)", errInvalidArgument, "value for quantile type"},
        {"@QUANTILE(X, 0.5, 1.5)", errIntegerArgument, ""},
        {"@QUANTILE(X, 0.5, 0)", errPositiveArgument, ""},
        {"@QUANTILE(X, 1.5)", 605, ""},
        {"@MEAN(G)", errBadArgument, ""},
        {"@COV(X, G)", errBadArgument, ""},
        {"@MEAN(, 1990 1991)", errSyntax, ""},
        {"@COV(X)", errSyntax, ""},
        {"@MEAN(NOSUCH)", errNotDefined, ""},
        {"@MEAN(X, \"1995 1990\")", 7, ""},
    };
    for (const auto &c : cases) {
        RPNequation equation;
        EXPECT_FALSE(equation.compile(vstring(c.text), 0)) << c.text;
        EXPECT_EQ(errorCode(), c.code) << c.text;
        EXPECT_EQ(errorDetail().toStdString(), c.detail) << c.text;
        clearError();
    }
}

TEST_F(StatisticTest, ComputedOncePerEvaluation)
{
    // X = X - @MEAN(X) over the sample: every observation loses the same mean,
    // though the loop changes X as it goes.
    setSample("1990 1992");
    RPNequation equation;
    ASSERT_NE(equation.generateSeries(vstring("X = X - @MEAN(X)"), nullptr), nullptr);
    const series &x = dynamic_cast<const series &>(*wf->findObject(vstring("X"), 0, false));
    EXPECT_EQ(x.storage()[0], -1);
    EXPECT_EQ(x.storage()[1], 0);
    EXPECT_EQ(x.storage()[2], 1);
    EXPECT_EQ(x.storage()[4], 5); // outside the sample
    // evaluateStatistics computes the records again for new data.
    RPNequation mean;
    ASSERT_TRUE(compiles(mean, "@MEAN(X)"));
    EXPECT_EQ(evaluateRpnAt(mean, 0), 0);
    const_cast<double *>(x.storage())[0] = 3;
    EXPECT_EQ(evaluateRpnAt(mean, 0), 0);
    ASSERT_TRUE(mean.evaluateStatistics());
    EXPECT_EQ(evaluateRpnAt(mean, 0), 4.0 / 3);
}

TEST_F(StatisticTest, SampleConditionsKeepTheirStatisticsSample)
{
    // The mean over 1990-1999 is 51/9 = 5.67: X is 6 .. 10 from 1995.
    sample &smpl = *wf->currentSample();
    ASSERT_TRUE(smpl.parse(vstring("1990 1999 IF X > @MEAN(X)"), 0));
    std::vector<int> years;
    for (int obs = 0; obs < smpl.nobs(); ++obs)
        if (smpl.isIncluded(obs))
            years.push_back(1990 + obs);
    EXPECT_EQ(years, (std::vector<int>{1995, 1996, 1997, 1998, 1999}));
    EXPECT_EQ(smpl.text().toStdString(), "1990 1999 IF X > @MEAN(X, \"1990 1999\")");
    // A statistic compiled under that sample reads it, quotes and all: 6 .. 10.
    EXPECT_EQ(value("@MEAN(X)"), 8);
    // @QUANTILE's sample goes to the fourth place, with the default method written.
    ASSERT_TRUE(
        smpl.parse(vstring("1990 1994 IF X >= @QUANTILE(X, 0.5) AND X < @MAX(X,1990 1999)"), 0));
    EXPECT_EQ(smpl.text().toStdString(),
              "1990 1994 IF X >= @QUANTILE(X,0.5, 1, \"1990 1994\") AND X < @MAX(X,1990 1999)");
    // The text so written means the same when it is read again under another sample.
    setSample("1990 1991");
    sample again(*wf->currentSample());
    ASSERT_TRUE(again.parse(vstring(smpl.text()), 0));
    EXPECT_TRUE(again.compare(smpl));
    // The default sample of a formula's statistics is the text given to the compile.
    RPNequation equation;
    vstring text("X - @MEAN(X)");
    ASSERT_TRUE(equation.compileWithSubstitutions(text, 0, vstring("1995 1999")));
    EXPECT_EQ(text.toStdString(), "X - @MEAN(X, \"1995 1999\")");
    EXPECT_EQ(equation.statistic(0).value, 8);
}

TEST_F(StatisticTest, ExpressionSampleTextIsTheDefaultWhileInForce)
{
    // X over 1990-1994 is 1 2 3 NA 5 (mean 11/4), over 1995-1999 6 .. 10 (mean 8),
    // over the whole range 51/9.
    EXPECT_DOUBLE_EQ(value("@MEAN(X)"), 51.0 / 9);
    {
        const ExpressionSampleTextScope outer(vstring("1990 1994"));
        EXPECT_EQ(value("@MEAN(X)"), 11.0 / 4);
        EXPECT_EQ(value("@MEAN(X, 1995 1999)"), 8); // a written sample stands
        {
            const ExpressionSampleTextScope inner(vstring("1995 1999"));
            EXPECT_EQ(value("@MEAN(X)"), 8);
            // A condition compiled meanwhile takes its own sample for the
            // compile and hands the inner text back afterwards.
            sample smpl(*wf->currentSample());
            ASSERT_TRUE(smpl.parse(vstring("1990 1999 IF X > @MEAN(X)"), 0));
            EXPECT_EQ(smpl.included(), 5);
            EXPECT_EQ(expressionSampleText().toStdString(), "1995 1999");
        }
        EXPECT_EQ(expressionSampleText().toStdString(), "1990 1994");
        EXPECT_EQ(value("@MEAN(X)"), 11.0 / 4);
    }
    EXPECT_TRUE(expressionSampleText().isEmpty());
    EXPECT_DOUBLE_EQ(value("@MEAN(X)"), 51.0 / 9);
}

// A sample text of date pairs (undated: observation numbers from 1) from
// include flags; empty when nothing is included.
std::string samplePairs(const std::string &flags)
{
    std::string text;
    for (std::size_t obs = 0; obs < flags.size(); ++obs) {
        if (flags[obs] != '1' || (obs > 0 && flags[obs - 1] == '1'))
            continue;
        std::size_t end = obs;
        while (end + 1 < flags.size() && flags[end + 1] == '1')
            ++end;
        text += (text.empty() ? "" : " ") + std::to_string(obs + 1) + " " + std::to_string(end + 1);
    }
    return text;
}

// The values of R's cov (scaled to divisor n), cor, sum of products, median
// and quantile types over lagged series with NA values and samples with gaps
// (expr/testdata/make_statistic_functions_fixture.R writes them with R).
TEST_F(StatisticTest, AgreesWithTheIndependentFixture)
{
    makeWorkfile(freqUndated, "1", "24");
    series *x = addSeries("X", {});
    series *y = addSeries("Y", {});
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "expr/testdata/statistic_function_cases.csv");
    ASSERT_TRUE(in.good());
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 8u + 48u) << line;
        for (int obs = 0; obs < 24; ++obs) {
            const std::string &xs = fields[8 + obs];
            const std::string &ys = fields[32 + obs];
            x->storage()[obs] = xs == "NA" ? naValue : std::stod(xs);
            y->storage()[obs] = ys == "NA" ? naValue : std::stod(ys);
        }
        const auto lagged = [](const char *name, const std::string &lag) {
            return lag == "0" ? std::string(name) : std::string(name) + "(" + lag + ")";
        };
        const std::string &function = fields[1];
        std::string call = "@" + function + "(" + lagged("X", fields[2]);
        if (function == "COV" || function == "COR" || function == "CROSS")
            call += ", " + lagged("Y", fields[3]);
        if (function == "QUANTILE")
            call += ", " + fields[5] + ", " + fields[4];
        call += ", \"" + samplePairs(fields[6]) + "\")";
        const double got = value(call.c_str());
        if (fields[7] == "NA") {
            EXPECT_TRUE(isNA(got)) << call << " = " << got;
        } else {
            const double expected = std::stod(fields[7]);
            EXPECT_NEAR(got, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << call;
        }
        ++rows;
    }
    EXPECT_EQ(rows, 228);
}

// The statistics of one running sum in observation order over the observations
// a sample includes: the way they were computed before the partial sums, kept
// here to compare with.
struct RunningStatistics {
    int count = 0;
    double sum = 0;
    double sumOfSquares = 0;
    double absoluteSum = 0; // sum |x|, for the error bounds
    double mean = naValue;
    double variance = naValue;
    double standardDeviation = naValue;
    double minimum = naValue;
    double maximum = naValue;
    double median = naValue;
};

RunningStatistics runningStatistics(const series &x, int lag, const sample &smpl)
{
    std::vector<double> used;
    const int from = std::max({smpl.first(), -lag, 0});
    const int to = std::min(smpl.last(), x.length() - 1 - lag);
    for (int obs = from; obs <= to; ++obs)
        if (smpl.isIncluded(obs) && !isNA(x.storage()[obs + lag]))
            used.push_back(x.storage()[obs + lag]);
    RunningStatistics r;
    r.count = static_cast<int>(used.size());
    if (used.empty())
        return r;
    const int n = r.count;
    r.minimum = std::numeric_limits<double>::max();
    r.maximum = -r.minimum;
    for (const double value : used) {
        r.sum += value;
        r.sumOfSquares += value * value;
        r.absoluteSum += std::fabs(value);
        r.minimum = value < r.minimum ? value : r.minimum;
        r.maximum = value > r.maximum ? value : r.maximum;
    }
    double s1 = 0;
    double s2 = 0;
    for (const double value : used) {
        s1 += value - r.sum / n;
        s2 += (value - r.sum / n) * (value - r.sum / n);
    }
    r.mean = r.sum / n + s1 / n;
    r.variance = (s2 - s1 * s1 / n) / n;
    if (n >= 2)
        r.standardDeviation = std::sqrt(n * r.variance / (n - 1));
    std::sort(used.begin(), used.end());
    r.median = n % 2 == 1 ? used[n / 2] : (used[n / 2 - 1] + used[n / 2]) / 2;
    return r;
}

std::uint64_t bitsOf(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// An undated workfile of 2,000 observations: X a walk around 1000 with NA at
// the start, inside blocks and in a run; K whole numbers -11 .. 11 with NA.
class WholeSampleTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        makeWorkfile(freqUndated, "1", "2000");
        std::uint64_t state = 88172645463325252ULL;
        x = addSeriesOf("X", [&state](int obs) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const bool missing =
                obs == 0 || obs == 5 || obs == 999 || obs == 1000 || (obs >= 1500 && obs <= 1503);
            return missing ? naValue : 1000.0 + static_cast<double>(state >> 11) * 0x1p-53 - 0.5;
        });
        k = addSeriesOf("K", [](int obs) {
            return obs == 8 || obs == 1024 ? naValue : static_cast<double>(obs * 7 % 23 - 11);
        });
    }
    void TearDown() override
    {
        setExpressionFactory(nullptr);
        installExpressionHook(nullptr);
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    double value(const std::string &text) { return evaluate(text, 0).value; }

    series *x = nullptr;
    series *k = nullptr;
};

TEST_F(WholeSampleTest, StatisticsOverSamplesWithGapsNAAndConditions)
{
    // Against one running sum over the included observations: counts,
    // extremes and medians bit for bit; sums of whole numbers bit for bit
    // (exact in any order); other sums within the error bound of the running
    // sum plus that of the partial sums, (n + n/8 + 3) u sum|x|; mean,
    // variance and standard deviation within a few units of their last place.
    const double u = std::numeric_limits<double>::epsilon() / 2;
    const char *const samples[] = {
        "@ALL",  "1 700 901 2000", "@ALL IF X > 1000.1", "3 1990 IF K <> 0 AND X < 1000.3",
        "17 17", "1 1 IF X > 0"};
    for (const char *smplText : samples) {
        ASSERT_TRUE(wf->currentSample()->parse(vstring(smplText), 0)) << smplText;
        for (const series *s : {x, k}) {
            const std::string name = s == x ? "X" : "K";
            for (const int lag : {0, -1, 3}) {
                const std::string arg = lag == 0 ? name : name + "(" + std::to_string(lag) + ")";
                const std::string what = std::string(smplText) + ": " + arg;
                const RunningStatistics r = runningStatistics(*s, lag, *wf->currentSample());
                EXPECT_EQ(value("@OBS(" + arg + ")"), r.count) << what;
                EXPECT_EQ(bitsOf(value("@MIN(" + arg + ")")), bitsOf(r.minimum)) << what;
                EXPECT_EQ(bitsOf(value("@MAX(" + arg + ")")), bitsOf(r.maximum)) << what;
                EXPECT_EQ(bitsOf(value("@MEDIAN(" + arg + ")")), bitsOf(r.median)) << what;
                const double sum = value("@SUM(" + arg + ")");
                const double squares = value("@SUMSQ(" + arg + ")");
                if (r.count == 0) {
                    EXPECT_TRUE(isNA(sum) && isNA(squares)) << what;
                    EXPECT_TRUE(isNA(value("@MEAN(" + arg + ")"))) << what;
                    continue;
                }
                const double bound = (r.count * 1.125 + 3) * u;
                if (s == k) {
                    EXPECT_EQ(bitsOf(sum), bitsOf(r.sum)) << what;
                    EXPECT_EQ(bitsOf(squares), bitsOf(r.sumOfSquares)) << what;
                }
                EXPECT_LE(std::fabs(sum - r.sum), bound * r.absoluteSum) << what;
                EXPECT_LE(std::fabs(squares - r.sumOfSquares), (bound + 2 * u) * r.sumOfSquares)
                    << what;
                const double mean = value("@MEAN(" + arg + ")");
                EXPECT_LE(std::fabs(mean - r.mean), 8 * u * r.absoluteSum / r.count) << what;
                const double variance = value("@VAR(" + arg + ")");
                EXPECT_NEAR(variance, r.variance, 1e-12 * r.variance + 1e-300) << what;
                const double deviation = value("@STDEV(" + arg + ")");
                if (r.count < 2)
                    EXPECT_TRUE(isNA(deviation)) << what;
                else
                    EXPECT_NEAR(deviation, r.standardDeviation, 1e-12 * r.standardDeviation)
                        << what;
            }
        }
    }
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
