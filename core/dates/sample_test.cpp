// sample_test.cpp: sample texts, conditions, sample objects, describe lines and observation access.
#include "core/dates/sample.h"

#include "core/dates/sample_test_doubles_internal.h"
#include "core/testing/text_testing.h"
#include "core/text/text_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zolvin::sample_testing {
namespace {

using text_testing::str;

// The included observations of a sample, in order.
std::vector<int> includedList(const sample &s)
{
    std::vector<int> list;
    for (int obs = 0; obs < s.nobs(); ++obs) {
        if (s.isIncluded(obs))
            list.push_back(obs);
    }
    return list;
}

// X = obs - 12 (negative before 1972, 0 in 1972, positive after), NA in 1975.
std::vector<double> seriesX()
{
    std::vector<double> values;
    for (int obs = 0; obs < 41; ++obs)
        values.push_back(obs - 12.0);
    values[15] = naValue;
    return values;
}

DateDisplayOptions optionsForTest;
DateDisplayOptions currentOptionsForTest()
{
    return optionsForTest;
}

TEST_F(SampleTest, NewSampleIncludesTheWholeRange)
{
    EXPECT_EQ(smpl().nobs(), 41);
    EXPECT_EQ(str(smpl().text()), "1960 2000");
    EXPECT_EQ(smpl().included(), 41);
    EXPECT_EQ(smpl().typeCode(), 1);

    sample forWorkfile(-1, nullptr); // count and dates from the current workfile
    EXPECT_EQ(forWorkfile.nobs(), 41);
    EXPECT_EQ(str(forWorkfile.text()), "1960 2000");
}

TEST_F(SampleTest, PairsSetFlagsCountsAndText)
{
    ASSERT_TRUE(smpl().parse("1970 1980", 0));
    EXPECT_EQ(smpl().included(), 11);
    EXPECT_EQ(smpl().first(), 10);
    EXPECT_EQ(smpl().last(), 20);
    EXPECT_EQ(smpl().gaps(), 0);
    EXPECT_EQ(str(smpl().text()), "1970 1980");

    ASSERT_TRUE(smpl().parse("1970 1975 1978 1980", 0));
    EXPECT_EQ(smpl().included(), 9); // 1970-1975 and 1978-1980
    EXPECT_EQ(smpl().gaps(), 1);
    EXPECT_EQ(str(smpl().text()), "1970 1975  1978 1980");

    ASSERT_TRUE(smpl().parse("@all", 0));
    EXPECT_EQ(str(smpl().text()), "1960 2000");
    EXPECT_EQ(smpl().included(), 41);
}

TEST_F(SampleTest, ErrorsLeaveTheSampleUnchanged)
{
    workfile.addSeries("X", seriesX());
    struct Case {
        const char *text;
        int code;
    };
    const Case cases[] = {
        {"1970 1980 1975 1990", 7}, // second pair starts inside the first
        {"1970", 7},                // a pair without its end
        {"1980 1970", 7},           // end before start
        {"1950 1980", 59},          // starts before the range
        {"1990 2010", 59},          // ends after the range
        {"", 41},
        {"   ", 41},
        {"1970 19x0", 39},
        {"S9", 6},               // no such sample object
        {"1970 1980 IF Z>0", 6}, // no such series in the condition
        {"1970 1980 IF X>", 14}, // the condition does not compile
        {"1970 1980 IF X>0", 0}, // control: this one succeeds
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(smpl().parse("1965 1985 IF X>0", 0));
        const std::vector<int> before = includedList(smpl());
        EXPECT_EQ(smpl().parse(c.text, 0), c.code == 0) << c.text;
        EXPECT_EQ(errorCode(), c.code) << c.text;
        if (c.code == 0)
            continue;
        EXPECT_EQ(str(smpl().text()), "1965 1985 IF X>0") << c.text;
        EXPECT_EQ(includedList(smpl()), before) << c.text;
        EXPECT_EQ(smpl().included(), 12) << c.text; // 1973-1985 without 1975
        EXPECT_EQ(smpl().first(), 13) << c.text;
        clearError();
    }
}

TEST_F(SampleTest, OutsideTheRangeSaysHowToExpand)
{
    EXPECT_FALSE(smpl().parse("1950 1980", 0));
    EXPECT_EQ(str(errorMessageText()),
              "Attempt to set sample outside of workfile range.\n\n"
              "EXPAND (from \\WORKFILE\\PROC menu) will expand the workfile range.");
}

TEST_F(SampleTest, FirstAndLastWithOffsets)
{
    struct Case {
        const char *text;
        const char *normalized;
    };
    const Case cases[] = {
        {"@FIRST+5 @LAST-5", "1965 1995"},
        {"@FIRST @LAST + 0", "1960 2000"}, // the offset is read from the words that follow
        {"@first + 2 @last -10", "1962 1990"},
        {"1970 +2 1980- 1", "1972 1979"}, // an operator at the end takes the next word
        {"1970 + 2 * 3 1980", "1976 1980"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(smpl().parse(c.text, 0)) << c.text;
        EXPECT_EQ(str(smpl().text()), c.normalized) << c.text;
    }
}

TEST_F(SampleTest, OffsetSpreadOverWordsInQuarterlyWorkfile)
{
    TestWorkfile quarterly(freqQuarterly, "1980:1", 100); // 1980:1 - 2004:4
    installSampleContext(&quarterly);
    sample &s = *quarterly.current;
    ASSERT_TRUE(s.parse("1990:1 + 2*4 1995:4", 0));
    EXPECT_EQ(str(s.text()), "1992:1 1995:4"); // 1990:1 + 8 quarters
    EXPECT_EQ(s.included(), 16);
}

TEST_F(SampleTest, ConditionsExcludeZeroAndNA)
{
    workfile.addSeries("X", seriesX());
    ASSERT_TRUE(smpl().parse("1970 1980 IF X>0", 0));
    // X > 0 from 1973 on; 1975 is NA.
    EXPECT_EQ(includedList(smpl()), (std::vector<int>{13, 14, 16, 17, 18, 19, 20}));
    EXPECT_EQ(smpl().first(), 13);
    EXPECT_EQ(smpl().gaps(), 1);
    EXPECT_EQ(str(smpl().text()), "1970 1980 IF X>0");
    EXPECT_EQ(TestCondition::lastSampleText(), "1970 1980");

    // A text that begins with IF keeps the pairs and replaces the condition.
    ASSERT_TRUE(smpl().parse("IF X<5", 0));
    EXPECT_EQ(str(smpl().text()), "1970 1980 IF X<5");
    EXPECT_EQ(includedList(smpl()), (std::vector<int>{10, 11, 12, 13, 14, 16}));

    ASSERT_TRUE(smpl().parse("IF", 0));
    EXPECT_EQ(str(smpl().text()), "1970 1980");
    EXPECT_EQ(smpl().included(), 11);

    // A value as condition: every number but 0 keeps the observation, negative ones too.
    ASSERT_TRUE(smpl().parse("1970 1980 IF X", 0));
    EXPECT_EQ(includedList(smpl()), (std::vector<int>{10, 11, 13, 14, 16, 17, 18, 19, 20}));

    // The condition text is kept as compiled (comment cut); ignoreCondition drops it.
    ASSERT_TRUE(smpl().parse("1970 1980 if x>0 'positive only", 0));
    EXPECT_EQ(str(smpl().text()), "1970 1980 IF X>0");
    ASSERT_TRUE(smpl().parse("1970 1980 IF X>0", 1));
    EXPECT_EQ(str(smpl().text()), "1970 1980");
    EXPECT_EQ(smpl().included(), 11);
}

TEST_F(SampleTest, LaggedConditionExcludesTheFirstObservation)
{
    workfile.addSeries("Y", std::vector<double>(41, 1.0));
    ASSERT_TRUE(smpl().parse("@ALL IF Y(-1)>0", 0));
    EXPECT_FALSE(smpl().isIncluded(0)); // 1960 has no Y(-1)
    EXPECT_EQ(smpl().included(), 40);
    EXPECT_EQ(str(smpl().text()), "1960 2000 IF Y(-1)>0");
}

TEST_F(SampleTest, SampleObjectsWithConditions)
{
    workfile.addSeries("X", seriesX());
    std::vector<double> y(41, 1.0);
    y[12] = -1.0; // 1972
    workfile.addSeries("Y", y);
    sample &s1 = workfile.addSample("S1", "1970 1980 IF Y>0");
    workfile.addSample("S2", "1970 1980");
    EXPECT_EQ(s1.included(), 10);

    ASSERT_TRUE(smpl().parse("S1 IF X>0", 0));
    EXPECT_EQ(str(smpl().text()), "1970 1980 IF (Y>0) AND (X>0)");
    EXPECT_EQ(includedList(smpl()), (std::vector<int>{13, 14, 16, 17, 18, 19, 20}));
    EXPECT_EQ(TestCondition::lastSampleText(), "1970 1980");

    ASSERT_TRUE(smpl().parse("S2 IF X>0", 0));
    EXPECT_EQ(str(smpl().text()), "1970 1980 IF X>0");

    ASSERT_TRUE(smpl().parse("s1 whatever follows", 0)); // a plain copy; the rest is ignored
    EXPECT_EQ(str(smpl().text()), "1970 1980 IF Y>0");
    EXPECT_EQ(smpl().included(), 10);

    EXPECT_FALSE(smpl().parse("S2 IF Z>0", 0));
    EXPECT_EQ(errorCode(), 6);
    EXPECT_EQ(str(smpl().text()), "1970 1980 IF Y>0");
    EXPECT_EQ(smpl().included(), 10);
}

TEST_F(SampleTest, WithoutExpressionCompilerConditionsFail)
{
    workfile.addSeries("X", seriesX());
    setExpressionFactory(nullptr);
    ASSERT_TRUE(smpl().parse("1970 1980", 0));
    EXPECT_FALSE(smpl().parse("1960 1990 IF X>0", 0));
    EXPECT_EQ(errorCode(), 950);
    EXPECT_EQ(str(errorSubject()), "Sample condition");
    EXPECT_EQ(str(smpl().text()), "1970 1980");
    EXPECT_EQ(smpl().included(), 11);
}

TEST_F(SampleTest, MoreThanAHundredPairs)
{
    TestWorkfile large(freqAnnual, "1600", 400); // 1600-1999
    installSampleContext(&large);
    std::string pairs;
    for (int k = 0; k < 150; ++k) {
        const std::string year = std::to_string(1600 + 2 * k);
        pairs += year + " " + year + " ";
    }
    sample &s = *large.current;
    ASSERT_TRUE(s.parse(pairs.c_str(), 0));
    EXPECT_EQ(s.included(), 150); // every other year, 1600-1898
    EXPECT_EQ(s.gaps(), 149);
    EXPECT_EQ(s.last(), 298);
    EXPECT_TRUE(str(s.text()).ends_with("1898 1898"));
}

TEST_F(SampleTest, DescribeAfterMissingValues)
{
    ASSERT_TRUE(smpl().parse("1970 1980", 0));
    std::vector<double> w(41, 2.0);
    w[10] = w[11] = w[15] = naValue; // 1970, 1971, 1975
    EXPECT_EQ(smpl().excludeMissingOfSeries(w, 0), 3);
    EXPECT_EQ(smpl().excluded(), 3);

    vstring lines[3];
    EXPECT_EQ(smpl().describe(lines), 2); // 1970 and 1971 were endpoint adjustments
    EXPECT_EQ(str(smpl().text()), "1972 1980");
    EXPECT_EQ(str(lines[0]), "Sample(adjusted): 1972 1980");
    EXPECT_EQ(str(lines[1]), "Included observations: 8");
    EXPECT_EQ(str(lines[2]), "Excluded observations: 1 after adjusting endpoints");
}

// Missing values over several blocks of observations: blocks with none, one at the last place
// of a block and one at the first place of the next, and an observation already excluded.
TEST_F(SampleTest, MissingValuesAcrossBlocksOfObservations)
{
    TestWorkfile undated(freqUndated, "1", 2000);
    installSampleContext(&undated);
    sample s(-1, nullptr);
    std::vector<std::uint8_t> flags(2000, 1);
    flags[1500] = 0; // not in the sample: its missing value clears nothing
    s.setFlags(0, flags);
    s.countObs();
    std::vector<double> w(2000, 1.0);
    for (const int obs : {3, 767, 768, 1500, 1501, 1998})
        w[static_cast<std::size_t>(obs)] = naValue;
    EXPECT_EQ(s.excludeMissingOfSeries(w, 0), 5);
    EXPECT_EQ(s.first(), 0);
    EXPECT_EQ(s.last(), 1999);
    EXPECT_EQ(s.included(), 2000 - 6);
    // Runs end before 3, 767, 1500 and 1998.
    EXPECT_EQ(s.gaps(), 4);
    for (const int obs : {2, 4, 766, 769, 1499, 1502, 1997, 1999})
        EXPECT_TRUE(s.isIncluded(obs)) << obs;
    for (const int obs : {3, 767, 768, 1500, 1501, 1998})
        EXPECT_FALSE(s.isIncluded(obs)) << obs;
}

TEST_F(SampleTest, DescribeWithoutAdjustmentsAndWithACondition)
{
    workfile.addSeries("X", seriesX());
    ASSERT_TRUE(smpl().parse("1970 1980", 0));
    vstring lines[3];
    EXPECT_EQ(smpl().describe(lines), 0);
    EXPECT_EQ(str(lines[0]), "Sample: 1970 1980");
    EXPECT_EQ(str(lines[1]), "Included observations: 11");
    EXPECT_TRUE(lines[2].isEmpty());

    // The condition moved first to 1973: three endpoint adjustments, nothing excluded.
    ASSERT_TRUE(smpl().parse("1970 1980 IF X>0", 0));
    EXPECT_EQ(smpl().describe(lines), 3);
    EXPECT_EQ(str(lines[0]), "Sample(adjusted): 1973 1980 IF X>0");
    EXPECT_EQ(str(lines[1]), "Included observations: 7 after adjusting endpoints");
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(SampleTest, ObsMemberAndUnknownMembers)
{
    sample &s1 = workfile.addSample("S1", "1970 1980");
    ObjectRef obs = s1.evaluateDataMember("@obs");
    ASSERT_NE(obs.obj, nullptr);
    EXPECT_EQ(obs.owned, 1);
    EXPECT_EQ(obs.obj->typeCode(), 35);
    EXPECT_EQ(static_cast<TestScalar *>(obs.obj)->value, 11.0);
    EXPECT_EQ(memberResultType(s1, "@OBS"), 35);
    obs.release();

    EXPECT_EQ(s1.evaluateDataMember("@NOBS").obj, nullptr);
    EXPECT_EQ(errorCode(), 105);
    EXPECT_EQ(str(errorSubject()), "@NOBS");
    EXPECT_EQ(str(errorDetail()), "S1");
}

// A text written under the other day/month order: parseInOrder reads it in
// that order and writes it in the settings' order, the stored observations
// tell which reading was meant (a condition only drops observations), and
// takePairsOf keeps the condition after the rewritten pairs.
TEST_F(SampleTest, TextOfTheOtherDateOrderReadsAndWritesAgain)
{
    optionsForTest = {};
    setDateDisplayOptionsSource(&currentOptionsForTest);
    TestWorkfile daily(freqSevenDay, "12/01/1989", 400); // 1/05/1990 is 35, 5/01/1990 is 151
    installSampleContext(&daily);
    std::vector<double> alternating;
    for (int obs = 0; obs < 400; ++obs)
        alternating.push_back(obs % 2);
    daily.addSeries("X", alternating);
    sample &s = *daily.current;
    ASSERT_TRUE(s.parse("1/05/1990 1/09/1990 IF X>0", 0));
    EXPECT_EQ(includedList(s), (std::vector<int>{35, 37, 39}));

    optionsForTest.dayFirst = true;
    sample inSettingsOrder(s);
    ASSERT_TRUE(inSettingsOrder.parseInOrder(s.text(), 1, 1));
    EXPECT_EQ(inSettingsOrder.first(), 151);
    EXPECT_FALSE(s.agreesWithReading(inSettingsOrder));
    sample inOtherOrder(s);
    ASSERT_TRUE(inOtherOrder.parseInOrder(s.text(), 1, 0));
    EXPECT_TRUE(s.agreesWithReading(inOtherOrder));
    EXPECT_EQ(str(inOtherOrder.text()), "5/01/1990 9/01/1990");
    s.takePairsOf(inOtherOrder);
    EXPECT_EQ(str(s.text()), "5/01/1990 9/01/1990 IF X>0");
    EXPECT_EQ(includedList(s), (std::vector<int>{35, 37, 39}));
    // The text now reads in the settings' order as it was meant.
    ASSERT_TRUE(s.refresh());
    EXPECT_EQ(includedList(s), (std::vector<int>{35, 37, 39}));
    EXPECT_EQ(str(s.text()), "5/01/1990 9/01/1990 IF X>0");

    // @FIRST and @LAST stand for dates in the order the words are read in.
    sample ends(s);
    ASSERT_TRUE(ends.parseInOrder("@FIRST 1/05/1990  1/02/1991 @LAST", 1, 0));
    EXPECT_EQ(str(ends.text()), "1/12/1989 5/01/1990  2/01/1991 4/01/1991");
    // Without a condition the reading must give the same observations, not
    // only hold them.
    ASSERT_TRUE(s.parse("1/05/1990 1/06/1990", 0));
    sample wider(s);
    ASSERT_TRUE(wider.parse("1/05/1990 1/07/1990", 0));
    EXPECT_FALSE(s.agreesWithReading(wider));
    sample same(s);
    ASSERT_TRUE(same.parse(s.text(), 0));
    EXPECT_TRUE(s.agreesWithReading(same));
}

// Only a sample that is the whole range by its flags, its counts and its text
// may skip the second reading of its text.
TEST_F(SampleTest, WholeRangeWithItsTextNeedsNoReading)
{
    TestWorkfile annual(freqAnnual, "1990", 10);
    installSampleContext(&annual);
    sample whole(-1, nullptr);
    EXPECT_EQ(str(whole.text()), "1990 1999");
    EXPECT_TRUE(whole.isWholeRangeWithItsText());
    ASSERT_TRUE(whole.parse("@ALL", 0));
    EXPECT_TRUE(whole.isWholeRangeWithItsText());
    // Counts of the whole range over a flag that is not set.
    sample gap(whole);
    gap.setFlag(4, false);
    EXPECT_FALSE(gap.isWholeRangeWithItsText());
    // The same observations under another text, a narrower text, a condition.
    for (const char *other : {"1990 1995  1996 1999", "1990 1998", "1990 1999 IF 1>0"}) {
        sample stored(whole);
        stored.restoreFromRecord(vstring(other), 0, 9, 0, 10, 0);
        EXPECT_FALSE(stored.isWholeRangeWithItsText()) << other;
    }
    sample narrower(whole);
    ASSERT_TRUE(narrower.parse("1990 1998", 0));
    EXPECT_FALSE(narrower.isWholeRangeWithItsText());
}

// A run of stored flags sets only the observations of the range it covers.
TEST_F(SampleTest, RunsOfStoredFlagsStayInsideTheRange)
{
    TestWorkfile annual(freqAnnual, "1990", 6);
    installSampleContext(&annual);
    sample s(-1, nullptr);
    const std::uint8_t run[] = {0, 2, 0, 1};
    s.setFlags(-1, run); // observations -1 .. 2: 0 and 2 included, 1 excluded
    s.setFlags(4, run);  // observations 4 .. 7: 4 excluded, 5 included
    EXPECT_EQ(includedList(s), (std::vector<int>{0, 2, 3, 5}));
}

// Flags are set, copied from stored runs and compared sixteen at a time: runs
// and ranges whose ends fall inside a block and in the short tail.
TEST_F(SampleTest, LongRunsOfFlagsKeepEveryObservation)
{
    constexpr int n = 100;
    TestWorkfile annual(freqAnnual, "1900", n);
    installSampleContext(&annual);
    sample s(-1, nullptr);
    EXPECT_EQ(includedList(s).size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(s.isWholeRangeWithItsText());
    for (const int cleared : {0, 15, 16, 50, 95, n - 1}) {
        sample gap(s);
        gap.setFlag(cleared, false);
        EXPECT_FALSE(gap.isWholeRangeWithItsText()) << cleared;
    }
    // A stored run of 41 bytes from observation 5: any byte but 0 includes.
    std::vector<std::uint8_t> run(41);
    std::vector<int> expected;
    for (int obs = 0; obs < n; ++obs) {
        const bool inRun = obs >= 5 && obs < 46;
        if (inRun)
            run[static_cast<std::size_t>(obs - 5)] = obs % 3 == 0 ? 0 : (obs % 3 == 1 ? 1 : 255);
        if (!inRun || obs % 3 != 0)
            expected.push_back(obs);
    }
    s.setFlags(5, run);
    EXPECT_EQ(includedList(s), expected);
    // A run reaching past the end sets only the observations inside.
    s.setFlags(n - 20, run);
    for (int obs = n - 20; obs < n; ++obs)
        EXPECT_EQ(s.isIncluded(obs), run[static_cast<std::size_t>(obs - (n - 20))] != 0) << obs;
    ASSERT_TRUE(s.parse("1903 1950", 0));
    std::vector<int> range;
    for (int obs = 3; obs <= 50; ++obs)
        range.push_back(obs);
    EXPECT_EQ(includedList(s), range);
}

TEST_F(SampleTest, DisplayFormFollowsFreqInDateFormat)
{
    optionsForTest = {};
    setDateDisplayOptionsSource(&currentOptionsForTest);
    TestWorkfile quarterly(freqQuarterly, "1980:1", 100);
    installSampleContext(&quarterly);
    const sample &s = *quarterly.current;

    const vstring plain("1990:1 1995:4");
    EXPECT_EQ(str(sample::formatText(s, 0, &plain)), "1990:1 1995:4");
    optionsForTest.freqInDateFormat = true;
    EXPECT_EQ(str(sample::formatText(s, 0, &plain)), "1990Q1 1995Q4");

    const vstring withCondition("@FIRST 1995:4 IF X>0");
    EXPECT_EQ(str(sample::formatText(s, 1, &withCondition)), "@FIRST 1995Q4 if x>0");
    EXPECT_EQ(str(sample::formatText(s, 0, &withCondition)), "@FIRST 1995Q4 IF X>0");

    optionsForTest.freqInDateFormat = false;
    const vstring lettered("1990Q1 1995Q4");
    EXPECT_EQ(str(sample::formatText(s, 0, &lettered)), "1990:1 1995:4");
    // Annual texts have no separators to change.
    const vstring annual("1970 1980 IF X>0");
    EXPECT_EQ(str(sample::formatText(smpl(), 1, &annual)), "1970 1980 if x>0");
}

TEST_F(SampleTest, DialogTextFollowsTheDialogCase)
{
    const bool saved = textCaseFlags().dialogLowerCase;
    textCaseFlags().dialogLowerCase = false;
    EXPECT_EQ(str(applyOutputCase("s1 if x>0")), "S1 IF X>0");
    textCaseFlags().dialogLowerCase = true;
    EXPECT_EQ(str(applyOutputCase("S1 IF X>0")), "s1 if x>0");
    EXPECT_EQ(str(applyOutputCase(" 1970 1980 IF X>0")), " 1970 1980 if x>0");
    textCaseFlags().dialogLowerCase = saved;
}

TEST_F(SampleTest, ObservationAccessAndIteration)
{
    ASSERT_TRUE(smpl().parse("1970 1975 1978 1980", 0));
    sample &s = smpl();
    // Included: 10-15 (positions 0-5) and 18-20 (positions 6-8).
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(s.includedObs(0), 10);
        EXPECT_EQ(s.includedObs(6), 18);
        EXPECT_EQ(s.includedObs(8), 20);
        EXPECT_EQ(s.includedObs(9), -1); // k equal to the number included
        EXPECT_EQ(s.includedObs(-1), -1);
        EXPECT_EQ(s.positionOfObs(18), 6);
        EXPECT_EQ(s.positionOfObs(16), -1);
        EXPECT_EQ(s.positionOfObs(9), -1);
        EXPECT_EQ(s.positionOfObs(21), -1);
        ASSERT_TRUE(s.buildObsMaps()); // the second pass reads the maps
    }
    s.releaseObsMaps();

    std::vector<int> visited;
    for (int obs = s.firstIncluded(); obs >= 0; obs = s.nextIncluded())
        visited.push_back(obs);
    EXPECT_EQ(visited, (std::vector<int>{10, 11, 12, 13, 14, 15, 18, 19, 20}));
    EXPECT_EQ(s.nextIncluded(), -1);
    EXPECT_EQ(s.firstIncluded(), 10);
    EXPECT_EQ(s.nextIncludedIndex(), 1);
}

// Runs of included observations, found a block of flags at a time: runs
// longer and shorter than a block, at the ends of the range, and limits
// before, inside and beyond it.
TEST_F(SampleTest, RunsOfIncludedObservations)
{
    TestWorkfile undated(freqUndated, "1", 500);
    installSampleContext(&undated);
    sample s(-1, nullptr);
    // Included: 0-199, 201, 203-329, 400-499.
    std::vector<std::uint8_t> flags(500, 1);
    flags[200] = flags[202] = 0;
    std::fill(flags.begin() + 330, flags.begin() + 400, 0);
    s.setFlags(0, flags);
    struct Case {
        int obs, limit, runEnd, next;
    };
    for (const Case &c : std::initializer_list<Case>{
             {0, 499, 199, 0},     // a run of three blocks and more
             {0, 150, 150, 0},     // cut by the limit
             {200, 499, 199, 201}, // excluded: no run; the next included is 201
             {201, 499, 201, 201}, // a run of one
             {202, 499, 201, 203}, //
             {203, 499, 329, 203}, //
             {330, 499, 329, 400}, // a gap of more than a block
             {330, 380, 329, 381}, // none included up to the limit
             {420, 499, 499, 420}, // to the end of the range
             {420, 800, 499, 420}, // a limit beyond the range
             {-5, 499, -6, 0},     // before the range
             {500, 800, 499, 801}, // after it
             {10, 5, 9, 6}}) {     // limit before obs
        EXPECT_EQ(s.includedRunEnd(c.obs, c.limit), c.runEnd) << c.obs << " " << c.limit;
        EXPECT_EQ(s.nextIncludedFrom(c.obs, c.limit), c.next) << c.obs << " " << c.limit;
    }
}

TEST_F(SampleTest, TextBoundsReadTheDatePart)
{
    workfile.addSeries("X", seriesX());
    ASSERT_TRUE(smpl().parse("1970 1975 1978 1980 IF X>0", 0));
    int low = 0;
    int high = 0;
    smpl().textBounds(low, high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 20);
}

TEST_F(SampleTest, ParsingTheCurrentSampleMarksTheWorkfile)
{
    const int before = workfile.modifiedMarks;
    ASSERT_TRUE(smpl().parse("1970 1980", 0));
    EXPECT_GT(workfile.modifiedMarks, before);

    sample loose(-1, nullptr);
    const int afterCurrent = workfile.modifiedMarks;
    ASSERT_TRUE(loose.parse("1970 1980", 0));
    EXPECT_EQ(workfile.modifiedMarks, afterCurrent); // neither named nor current
}

TEST_F(SampleTest, RefreshAfterTheRangeShrinks)
{
    sample &s1 = workfile.addSample("S1", "1990 2000");
    sample &s2 = workfile.addSample("S2", "1970 1980");
    const std::unique_ptr<sample> old = std::move(workfile.current);
    vstring base("1960");
    workfile.current = std::make_unique<sample>(freqAnnual, base, 31); // 1960-1990

    ASSERT_TRUE(s1.adaptToNewRange(nullptr, *old));
    EXPECT_EQ(s1.nobs(), 31);
    EXPECT_EQ(str(s1.text()), "1990 2000"); // the text stays until refreshed
    EXPECT_TRUE(s1.refresh());
    EXPECT_FALSE(errorPending()); // no longer in the range: the whole range, no error
    EXPECT_EQ(str(s1.text()), "1960 1990");
    EXPECT_EQ(s1.included(), 31);

    ASSERT_TRUE(s2.adaptToNewRange(nullptr, *old));
    EXPECT_TRUE(s2.refresh());
    EXPECT_EQ(str(s2.text()), "1970 1980");
    EXPECT_EQ(s2.included(), 11);
}

TEST_F(SampleTest, RefreshLeavesOtherFailuresPending)
{
    workfile.addSeries("X", std::vector<double>(41, 1.0));
    sample &s1 = workfile.addSample("S1", "1970 1980 IF X>0");
    // The series of the condition is gone when the text is read again: the
    // error stays pending for the command to show, the sample takes the range.
    workfile.objects.erase("X");
    EXPECT_FALSE(s1.refresh());
    EXPECT_EQ(errorCode(), 6);
    EXPECT_EQ(s1.included(), 41);
    clearError();

    // A pending error is never touched.
    setErrorCode(errUserBreak);
    EXPECT_FALSE(s1.refresh());
    EXPECT_EQ(errorCode(), errUserBreak);
}

TEST_F(SampleTest, CopyKeepsTextAndFlags)
{
    workfile.addSeries("X", seriesX());
    sample &s1 = workfile.addSample("S1", "1970 1980 IF X>0");
    std::unique_ptr<nobject> copied(s1.copy("S3"));
    auto *s3 = dynamic_cast<sample *>(copied.get());
    ASSERT_NE(s3, nullptr);
    EXPECT_STREQ(s3->name(), "S3");
    EXPECT_EQ(str(s3->text()), "1970 1980 IF X>0");
    EXPECT_TRUE(s3->compare(s1));
    EXPECT_EQ(s3->included(), 7);
}

// Records the commands run in an object's context.
std::vector<std::string> commandsRun;
const nobject *lastContext = nullptr;
bool recordCommand(const vstring &commandText, nobject &context)
{
    commandsRun.push_back(commandText.toStdString());
    lastContext = &context;
    return true;
}

TEST_F(SampleTest, SetAndShowRunSmplInTheSampleContext)
{
    sample &s1 = workfile.addSample("S1", "1970 1980");
    EXPECT_EQ(lookupKeyword(s1.getAttributes().keywords, "set"), 120);

    int code = 120;
    EXPECT_EQ(s1.runCommand(code, {}, "1975 1985"), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable); // no command interpreter yet
    EXPECT_EQ(errorSubject(), "Object commands");
    clearError();

    commandsRun.clear();
    setCommandInContextRunner(&recordCommand);
    (void)s1.runCommand(code, {}, "1975 1985");
    (void)s1.show(nullptr, 0);
    setCommandInContextRunner(nullptr);
    EXPECT_EQ(commandsRun, (std::vector<std::string>{"SMPL 1975 1985", "SMPL"}));
    EXPECT_EQ(lastContext, &s1);
    EXPECT_EQ(s1.makeView(0, 0), nullptr);
}

} // namespace
} // namespace zolvin::sample_testing
