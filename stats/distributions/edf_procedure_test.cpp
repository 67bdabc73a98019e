// edf_procedure_test.cpp: the EDF test view: its options and the words it writes for the
// driver, the distribution it builds, the results holder's block and probability texts, and the
// table of runs over a workfile series in batch use.
#include "stats/distributions/edf_procedure.h"

#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "output/dense_table.h"
#include "series/series.h"
#include "series/series_services.h"
#include "stats/distributions/fitted_distributions.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Returns strings that own their text. A temporary result lives until the end of the full call,
// long enough for the span made from it.
std::vector<vstring> words(std::initializer_list<const char *> items)
{
    std::vector<vstring> result;
    for (const char *item : items)
        result.emplace_back(item);
    return result;
}

// Leaves out the empty slots, so the expected lists name just the words that were written, in slot
// order.
std::vector<std::string> optionWordsOf(const basic_dist &dist)
{
    std::vector<std::string> result;
    for (const vstring &word : dist.optionWords)
        if (word.length() > 0)
            result.push_back(word.toStdString());
    return result;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Each case starts from a fresh record, whose distribution is Normal; that is why the unknown word
// NOSUCH expects Normal. The last case has blanks around the equals sign.
TEST(EdfOptionsTest, TypeWordsSelectTheDistribution)
{
    const struct {
        const char *option;
        int code;
    } cases[] = {
        {"TYPE=XMAX", edfExtremeMax},     {"TYPE=EXTRMAX", edfExtremeMax},
        {"TYPE=XMIN", edfExtremeMin},     {"TYPE=WEIB", edfWeibull},
        {"TYPE=CHISQUARE", edfChiSquare}, {"TYPE=LOGIT", edfLogistic},
        {"TYPE=UNIF", edfUniform},        {"TYPE=NOSUCH", edfNormal},
        {"TYPE = GAMMA", edfGamma},
    };
    for (const auto &test : cases) {
        EdfOptions record;
        parseEdfOptions(record, words({test.option}));
        EXPECT_EQ(record.distribution, test.code) << test.option;
    }
    clearError();
}

TEST(EdfOptionsTest, EstimationChoicesReachTheDriverInOrder)
{
    EdfOptions record;
    // The words are out of order, one is in lower case and OTHER=1 is unknown, to show that the
    // written order does not depend on the typed one.
    parseEdfOptions(record, words({"SHOWOPTS", "TYPE=WEIBULL", "P2=40", "s", "B", "M=50", "C=1e-5",
                                   "P1=7", "OTHER=1"}));
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(record.bhhh, 1);
    EXPECT_EQ(record.marquardt, 0);
    EXPECT_EQ(record.userStart, 1);
    EXPECT_EQ(record.computedStart, 0);
    auto dist = makeEdfDistribution(record.distribution, 7, 40, naValue);
    writeEdfEstimationOptions(record, *dist);
    // The tolerance typed as 1e-5 comes back in its number format as 1e-05. P1=7 is still written
    // although Weibull fixes its location at 0.
    EXPECT_EQ(optionWordsOf(*dist),
              (std::vector<std::string>{"C=1e-05", "M=50", "B", "S", "SHOWOPTS", "P1=7", "P2=40"}));
    // Without options: Marquardt, computed starts, no S, no B.
    EdfOptions plain;
    parseEdfOptions(plain, {});
    auto normal = makeEdfDistribution(plain.distribution, naValue, naValue, naValue);
    writeEdfEstimationOptions(plain, *normal);
    const std::vector<std::string> plainWords = optionWordsOf(*normal);
    // Stops the test here if words are missing, since the next lines index the first two.
    ASSERT_GE(plainWords.size(), 2u);
    // rfind from position 0 tests for a prefix. The values behind it come from the settings, so
    // the test does not fix them.
    EXPECT_EQ(plainWords[0].rfind("C=", 0), 0u);
    EXPECT_EQ(plainWords[1].rfind("M=", 0), 0u);
    EXPECT_EQ(plain.marquardt, 1);
    EXPECT_EQ(plain.computedStart, 1);
}

TEST(EdfOptionsTest, GammaAndWeibullTakeLocationZeroAndPagesMapBothWays)
{
    // P1 is given as 5 but must not reach the location, which stays 0. Two parameters are left to
    // estimate, and the mask 3 has two bits set.
    for (int code : {edfGamma, edfWeibull}) {
        auto dist = makeEdfDistribution(code, 5, naValue, naValue);
        EXPECT_EQ(dist->parameterValue(0), 0.0) << code;
        EXPECT_EQ(dist->estimatedCount(), 2) << code;
        EXPECT_EQ(dist->estimatedMask(), 3) << code;
    }
    for (int code = 0; code < 10; ++code) {
        EdfOptions record;
        record.distribution = code;
        EdfOptions back;
        // Goes from code to page and back; a page listed twice in the table would break the round
        // trip for one of its codes.
        setEdfDistributionByPage(back, edfPageOfDistribution(record));
        EXPECT_EQ(back.distribution, code);
    }
    EdfOptions bad;
    // 10 is the first code past the end of the page table.
    bad.distribution = 10;
    EXPECT_EQ(edfPageOfDistribution(bad), 0);
    EXPECT_EQ(errorCode(), errInternal);
    // Cleared so that the next check sees the error of makeEdfDistribution and not this one.
    clearError();
    EXPECT_EQ(makeEdfDistribution(11, 0, 1, 1), nullptr);
    EXPECT_EQ(errorCode(), errInternal);
    clearError();
}

TEST(EdfTestsHolder, RangesAndShownRows)
{
    edfTests tests;
    const struct {
        double lo, hi;
        const char *text;
    } ranges[] = {{0.15, 1, "> 0.15"}, {0, 0.01, "< 0.01"}, {0.05, 0.1, "[0.05, 0.1)"}};
    // Row i of the holder takes the bounds, upper in column 3 and lower in column 4.
    for (int i = 0; i < 3; ++i) {
        *tests.values.elementAddress(3, i) = ranges[i].hi;
        *tests.values.elementAddress(4, i) = ranges[i].lo;
        EXPECT_EQ(tests.probabilityText(i).toStdString(), ranges[i].text);
    }
    // Rows: D+ as a range, W2 with a probability; the others have neither.
    edfTests shown;
    // Only the flag makes this row appear, as its probability in column 2 stays NA.
    shown.rangeFlags[0] = 1;
    *shown.values.elementAddress(3, 0) = 1;
    *shown.values.elementAddress(4, 0) = 0.15;
    *shown.values.elementAddress(0, 5) = 0.04;
    *shown.values.elementAddress(2, 5) = 0.6;
    DenseTable table(5, 10, 110, false);
    // Heading in row 0, rule in row 1, the two shown statistics in rows 2 and 3, closing rule in
    // row 4, so the next free row is 5.
    EXPECT_EQ(shown.writeTable(table, 0), 5);
    const std::string text = table.toDisplayText().toStdString();
    EXPECT_TRUE(contains(text, "Kolmogorov (D+)")) << text;
    EXPECT_TRUE(contains(text, "> 0.15")) << text;
    EXPECT_TRUE(contains(text, "Cramer-von Mises (W2)")) << text;
    EXPECT_TRUE(contains(text, "0.6000")) << text;
    EXPECT_FALSE(contains(text, "Kolmogorov (D-)")) << text;
    edfTests copy;
    copy.assign(shown);
    EXPECT_EQ(copy.rangeFlags[0], 1);
    EXPECT_EQ(*copy.values.elementAddress(2, 5), 0.6);
}

// Runs the whole view on a series of 100 undated observations read from a data file, without the
// dialog.
class EdfRun : public session_testing::SessionTest {
protected:
    void SetUp() override
    {
        // The base class must set up the session before a workfile can be opened in it.
        SessionTest::SetUp();
        wf = &openWorkfile("EDF", freqUndated, "1", "100");
        nile = seriesServices().makeNamedSeries(vstring("NILE"), true, true);
        std::ifstream file(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                           "stats/distributions/testdata/nile.csv");
        std::string line;
        // Reads and drops the heading line of the data file.
        std::getline(file, line);
        // Stops at the end of the file or after 100 values, so it never writes past the range of
        // the workfile. A line that does not start with a number makes stod throw.
        for (int obs = 0; std::getline(file, line) && obs < 100; ++obs)
            nile->storage()[obs] = std::stod(line);
        // Batch input: the options stand for the dialog.
        dialogState().dialogsAvailable = false;
    }
    // The text of a run, empty with the error code in failure.
    std::string run(std::initializer_list<const char *> options)
    {
        // Takes over the table that runEdfTest hands to its caller.
        std::unique_ptr<DenseTable> table(runEdfTest(*nile, *wf->currentSample(), words(options)));
        // Puts the code in the text so that a test can compare failures as strings. The error
        // stays pending, so the test can read its detail and must then clear it.
        if (!table)
            return "error " + std::to_string(errorCode());
        return table->toDisplayText().toStdString();
    }

    workfile *wf = nullptr;
    series *nile = nullptr;
};

// With both parameters given nothing is estimated: the coefficient count is 0 and the warning and
// adjustment lines are left out.
TEST_F(EdfRun, EveryParameterGivenShowsFixedRows)
{
    const std::string text = run({"TYPE=NORMAL", "P1=900", "P2=170"});
    EXPECT_FALSE(contains(text, "WARNING")) << text;
    EXPECT_FALSE(contains(text, "after adjusting")) << text;
    EXPECT_TRUE(contains(text, "No. of Coefficients           0")) << text;
    EXPECT_TRUE(contains(text, "* Fixed parameter value")) << text;
    // MU and SIGMA: "*     " for the standard error, NA for z and the probability.
    EXPECT_TRUE(contains(text, "MU            900.0000     *            NA            NA\n"))
        << text;
    EXPECT_TRUE(contains(text, "SIGMA           170.0000     *            NA            NA\n"))
        << text;
}

TEST_F(EdfRun, ParameterTextThatDoesNotEvaluateIsEstimated)
{
    // P1 is ignored because the location is fixed, and P2 fails to evaluate and turns into NA. So
    // two coefficients are estimated, and the evaluation error must be gone afterwards.
    const std::string text = run({"TYPE=WEIBULL", "P1=5", "P2=NOSUCH+1"});
    EXPECT_TRUE(contains(text, "No. of Coefficients           2")) << text;
    EXPECT_TRUE(contains(text, "M             0.000000     *")) << text;
    EXPECT_FALSE(errorPending());
}

TEST_F(EdfRun, NaObservationsLeaveTheSampleAndFailuresReachTheCaller)
{
    // One of the 100 observations becomes NA, which leaves 99. The fit uses all 99, so the line
    // about observations used does not appear.
    nile->storage()[3] = naValue;
    const std::string text = run({"TYPE=LOGISTIC"});
    EXPECT_TRUE(contains(text, "Included observations: 99")) << text;
    EXPECT_FALSE(contains(text, "observations used in EDF tests")) << text;
    // Index 5 is the sixth observation, which the error detail names as 6.
    nile->storage()[5] = -1;
    EXPECT_EQ(run({"TYPE=GAMMA"}), "error 612");
    EXPECT_EQ(errorDetail().toStdString(), "6: data must be positive for Gamma distribution");
    // Without this the next run would return at once, as runEdfTest does nothing while an error is
    // pending.
    clearError();
    // The lower limit 3 lies above the upper limit 2, so the run has to fail with the
    // distribution's own error.
    EXPECT_EQ(run({"TYPE=UNIFORM", "P1=3", "P2=2"}), "error 188");
    EXPECT_EQ(errorDetail().toStdString(), "Uniform Distribution: (a = 3)");
    clearError();
}

} // namespace
} // namespace zolvin
