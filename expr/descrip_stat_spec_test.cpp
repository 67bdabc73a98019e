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

#include <cmath>
#include <filesystem>
#include <fstream>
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
// (expr/testdata/make_statistic_functions_fixture.py).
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

} // namespace
} // namespace zolvin
