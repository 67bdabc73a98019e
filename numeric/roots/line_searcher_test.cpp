// line_searcher_test.cpp: the bracket searches and Brent's method: the first brackets and the
// direction of widening, the fall-back to the magnitude search, the failures with their carried
// messages, the halved step after a failed trial, and roots against scipy.optimize.brentq.
#include "numeric/roots/line_searcher.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A function of the variable it is given, recording every value it was asked at.
class RecordingSearcher : public LineSearcher {
public:
    RecordingSearcher(double *variable, std::function<double(double)> f)
        : variable_(variable), f_(std::move(f))
    {
    }
    double evaluate(int index) override
    {
        EXPECT_EQ(index, 7);
        trials.push_back(*variable_);
        return f_(*variable_);
    }
    std::vector<double> trials;

private:
    double *variable_;
    std::function<double(double)> f_;
};

class LineSearcherTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(LineSearcherTest, FirstBracketAroundTheStartValue)
{
    struct Case {
        double start, lo, hi;
    };
    for (const Case &c : {Case{0.0, 0.0, 0.0001}, Case{-2.0, -2.0002, -1.9998}}) {
        double x = c.start;
        // A root well inside the first bracket: found on the first pass.
        const double root = (c.lo + c.hi) / 2.0;
        RecordingSearcher searcher(&x, [root](double v) { return v - root; });
        double lo = 0.0, hi = 0.0;
        bracketRoot(searcher, lo, hi, &x, 7);
        ASSERT_FALSE(errorPending());
        ASSERT_EQ(searcher.trials.size(), 2u);
        EXPECT_DOUBLE_EQ(lo, c.lo);
        EXPECT_DOUBLE_EQ(hi, c.hi);
        EXPECT_EQ(searcher.trials[0], lo);
        EXPECT_EQ(searcher.trials[1], hi);
        EXPECT_EQ(x, hi); // the last value tried
    }
}

TEST_F(LineSearcherTest, RisingFunctionBelowItsRootWidensTheUpperEnd)
{
    double x = 1.0;
    RecordingSearcher searcher(&x, [](double v) { return v - 3.0; });
    double lo = 0.0, hi = 0.0;
    bracketRoot(searcher, lo, hi, &x, 7);
    ASSERT_FALSE(errorPending());
    ASSERT_GE(searcher.trials.size(), 3u);
    EXPECT_DOUBLE_EQ(searcher.trials[2], 1.0001 + 1.6 * 0.0002);
    EXPECT_DOUBLE_EQ(lo, 0.9999); // the lower end never moved
    EXPECT_LT(lo, 3.0);
    EXPECT_GT(hi, 3.0);
    // Each widening steps 1.6 bracket widths beyond the upper end.
    for (std::size_t i = 3; i < searcher.trials.size(); ++i) {
        const double previous = searcher.trials[i - 1];
        EXPECT_NEAR(searcher.trials[i], previous + 1.6 * (previous - lo), 1e-12);
    }
    findRoot(searcher, lo, hi, &x, 7, 0.0);
    ASSERT_FALSE(errorPending());
    EXPECT_NEAR(x, 3.0, 4e-15);
}

TEST_F(LineSearcherTest, NAAtTheFirstLowerEndGoesToTheMagnitudeSearch)
{
    // NA below 0.99995, so the first lower end (0.9999) is NA; the magnitude
    // search starts again from 1 and meets the same NA: 1007 and NA.
    double x = 1.0;
    RecordingSearcher searcher(&x, [](double v) { return v < 0.99995 ? naValue : v + 5.0; });
    double lo = 0.0, hi = 0.0;
    bracketRoot(searcher, lo, hi, &x, 7);
    EXPECT_EQ(errorCode(), errNoControlInterval);
    EXPECT_EQ(errorDetail(), vstring(""));
    EXPECT_TRUE(isNA(x));
    EXPECT_TRUE(isNA(lo));
    EXPECT_TRUE(isNA(hi));
    const std::vector<double> expected{0.9999, 1.0001, 0.9999, 1.0001};
    EXPECT_EQ(searcher.trials, expected);
}

// A searcher that fails like the model does: NA with an error pending.
class FailingSearcher : public LineSearcher {
public:
    FailingSearcher(double *variable, std::function<bool(double)> fails)
        : variable_(variable), fails_(std::move(fails))
    {
    }
    double evaluate(int) override
    {
        trials.push_back(*variable_);
        if (fails_(*variable_)) {
            setErrorWithText(errMissingData, vstring(), vstring());
            return naValue;
        }
        return *variable_ - 3.0;
    }
    std::vector<double> trials;

private:
    double *variable_;
    std::function<bool(double)> fails_;
};

TEST_F(LineSearcherTest, FailuresCarryThePendingMessage)
{
    const vstring carried = vstring("\r\n") + vstring(stringTableText(2000 + errMissingData));
    {
        double x = 1.0;
        FailingSearcher searcher(&x, [](double v) { return v < 0.99995; });
        double lo = 0.0, hi = 0.0;
        bracketRoot(searcher, lo, hi, &x, 0);
        EXPECT_EQ(errorCode(), errNoControlInterval);
        EXPECT_EQ(errorSubject(), vstring(""));
        EXPECT_EQ(errorDetail(), carried);
        EXPECT_TRUE(isNA(x));
        clearError();
    }
    {
        // The bracket [1, 10] is fine at its ends, the interior fails.
        double x = 1.0;
        FailingSearcher searcher(&x, [](double v) { return v > 1.5 && v < 9.5; });
        findRoot(searcher, 1.0, 10.0, &x, 0, 0.0);
        EXPECT_EQ(errorCode(), errNoRootFound);
        EXPECT_EQ(errorDetail(), carried);
        EXPECT_TRUE(isNA(x));
        clearError();
    }
    {
        // An NA without an error: no detail.
        double x = 1.0;
        RecordingSearcher searcher(&x,
                                   [](double v) { return v > 1.5 && v < 9.5 ? naValue : v - 3; });
        findRoot(searcher, 1.0, 10.0, &x, 7, 0.0);
        EXPECT_EQ(errorCode(), errNoRootFound);
        EXPECT_EQ(errorDetail(), vstring(""));
        EXPECT_TRUE(isNA(x));
    }
}

TEST_F(LineSearcherTest, UserBreakIsNotTurnedIntoASearchFailure)
{
    double x = 1.0;
    RecordingSearcher searcher(&x, [](double) {
        setErrorCode(errUserBreak);
        return naValue;
    });
    double lo = 0.0, hi = 0.0;
    bracketRoot(searcher, lo, hi, &x, 7);
    EXPECT_EQ(errorCode(), errUserBreak);
}

TEST_F(LineSearcherTest, FailedTrialHalvesItsStepOnce)
{
    // The third evaluation (the first step of the search) is NA once.
    double x = 0.0;
    int calls = 0;
    double failedAt = 0.0;
    RecordingSearcher searcher(&x, [&](double v) {
        if (++calls == 3) {
            failedAt = v;
            return naValue;
        }
        return v - 3.0;
    });
    findRoot(searcher, 1.0, 10.0, &x, 7, 0.0);
    ASSERT_FALSE(errorPending());
    EXPECT_NEAR(x, 3.0, 4e-15);
    ASSERT_GE(searcher.trials.size(), 4u);
    // b was 1 (the smaller |f|); the retry is halfway back from the failed trial.
    EXPECT_DOUBLE_EQ(searcher.trials[3], (1.0 + failedAt) / 2.0);
}

TEST_F(LineSearcherTest, PendingErrorLeavesEverythingAlone)
{
    setErrorCode(errMissingData);
    double x = 2.0, lo = 5.0, hi = 6.0;
    RecordingSearcher searcher(&x, [](double v) { return v; });
    bracketRoot(searcher, lo, hi, &x, 7);
    findRoot(searcher, lo, hi, &x, 7, 0.0);
    EXPECT_TRUE(searcher.trials.empty());
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(errorCode(), errMissingData);
}

// testdata/brent_roots.csv, made by testdata/make_brent_roots.py with scipy's brentq.
std::map<std::string, double> readBrentRoots()
{
    std::map<std::string, double> roots;
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "numeric/roots/testdata/brent_roots.csv");
    EXPECT_TRUE(in);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, value;
        std::getline(fields, name, ',');
        std::getline(fields, value, ',');
        roots[name] = std::stod(value);
    }
    return roots;
}

TEST_F(LineSearcherTest, RootsAgreeWithBrentq)
{
    const std::map<std::string, double> roots = readBrentRoots();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_DOUBLE_EQ(roots.at("exponential"), std::log(10.0));
    struct Case {
        const char *name;
        std::function<double(double)> f;
        std::vector<double> starts;
    };
    const std::vector<Case> cases{
        {"cubic", [](double v) { return v * v * v - 2.0 * v - 5.0; }, {1.0, 2.0, 3.0, 10.0, -1.0}},
        {"cosine", [](double v) { return std::cos(v) - v; }, {0.0, 0.5, 1.0, 4.0, -3.0}},
        {"exponential", [](double v) { return std::exp(v) - 10.0; }, {0.0, 1.0, 3.0, 6.0, -2.0}},
    };
    for (const Case &c : cases) {
        for (double start : c.starts) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(start));
            double x = start;
            RecordingSearcher searcher(&x, c.f);
            double lo = 0.0, hi = 0.0;
            bracketRoot(searcher, lo, hi, &x, 7);
            ASSERT_FALSE(errorPending());
            ASSERT_FALSE(isNA(lo) || isNA(hi));
            findRoot(searcher, lo, hi, &x, 7, 0.0);
            ASSERT_FALSE(errorPending());
            const double root = roots.at(c.name);
            EXPECT_LE(std::fabs(x - root), 1e-14 * std::fabs(root));
        }
    }
}

} // namespace
} // namespace zolvin
