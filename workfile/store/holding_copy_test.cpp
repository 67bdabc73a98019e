// holding_copy_test.cpp: a holding workfile's objects reaching the current workfile converted to
// its frequency: replacement series, alignment by date and position, a refused method, and the
// overwrite question for names the workfile already has.
#include "workfile/store/holding_workfile.h"

#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/text/na.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/workfile_list.h"

#include <vector>

namespace zolvin {
namespace {

using platform::scriptedQuestions;
using session_testing::SessionTest;

const double missing = naValue; // an NA expected

// Fixture for copies from a holding workfile: the helpers build one with a known series X, find a
// series by name in either workfile and compare values with NA allowed for.
class HoldingCopyTest : public SessionTest {
protected:
    // The remembered fetch answer and the running-program flag are shared program state that tests
    // here change, so both go back to their resting values or the next test would start with them.
    void TearDown() override
    {
        fetchAnswerState() = fetchAnswerAsk;
        programState().programRunning = false;
        SessionTest::TearDown();
    }
    // A holding workfile of count observations from the start date, with a
    // series X counting 1, 2, ... (values given replace the count).
    static std::unique_ptr<HelperWF> holdingWith(int frequency, const char *start, int count,
                                                 std::vector<double> values = {})
    {
        basedate range;
        vstring text(start);
        EXPECT_TRUE(range.setFrequency(frequency, text, 0));
        std::unique_ptr<HelperWF> holding = HelperWF::make(range, count, 4);
        // The series is created in whichever workfile is current, so the holding one is made
        // current until this function returns; the caller's workfile is then current again.
        CurrentWorkfileSwitch inside(holding.get());
        series *x = countingSeries("X");
        // Given values replace the counting ones from the first observation on. Nothing bounds the
        // loop by the series length, so a caller passes no more values than count.
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            x->storage()[obs] = values[obs];
        return holding;
    }
    static series *seriesOf(workfile &wf, const char *name)
    {
        return dynamic_cast<series *>(wf.findObject(vstring(name), typeSeries, false));
    }
    static std::vector<double> valuesOf(workfile &wf, const char *name)
    {
        // An absent series gives an empty vector, so a test that expects values fails on the size
        // instead of reading through a null pointer.
        series *s = seriesOf(wf, name);
        if (!s)
            return {};
        return std::vector<double>(s->storage(), s->storage() + s->length());
    }
    // Equal vectors, NA matching NA.
    static void expectValues(const std::vector<double> &got, const std::vector<double> &want)
    {
        // A size mismatch ends only this helper, before the loop can index past the shorter
        // vector; the calling test goes on.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (isNA(want[i]))
                EXPECT_TRUE(isNA(got[i])) << "obs " << i << " is " << got[i];
            else
                EXPECT_DOUBLE_EQ(got[i], want[i]) << "obs " << i;
        }
    }
};

// Follows one series through a down conversion: the replacement must carry the converted values
// and also the label, conversion word and modification stamp of the source.
TEST_F(HoldingCopyTest, MonthlySeriesBecomesItsQuarterlyReplacement)
{
    workfile &quarterly = openWorkfile("Q", freqQuarterly, "1990:1", "1990:4");
    // February 1990 to January 1991: 1 .. 12.
    std::unique_ptr<HelperWF> holding = holdingWith(freqMonthly, "1990:02", 12);
    series *source = seriesOf(*holding, "X");
    {
        // The switch has a block of its own because the copy converts to the current workfile's
        // dates: the quarterly workfile must be current again before it starts.
        CurrentWorkfileSwitch inside(holding.get());
        source->setLabelField(0, vstring("monthly x"));
        source->setConversionWord(0x102); // sum, constant-match average
    }
    // Read before the copy, which takes the holding workfile over; the source pointer is not used
    // after that.
    const ModificationStamp stamp = source->modificationStamp();
    HelperWF::copyIntoCurrentWorkfile(std::move(holding), 0, vstring());
    ASSERT_EQ(errorCode(), errNone);
    EXPECT_EQ(currentWorkfile(), &quarterly);
    // Observation 12 is January 1991, after the last quarter 1990:4, so it adds to none of the
    // sums below.
    series *x = seriesOf(quarterly, "X");
    ASSERT_NE(x, nullptr);
    // Sums by quarter over the months present (partial periods: propagation
    // off): Feb+Mar = 1+2, Apr-Jun = 3+4+5, Jul-Sep = 6+7+8, Oct-Dec = 9+10+11.
    expectValues(valuesOf(quarterly, "X"), {3, 12, 21, 30});
    EXPECT_EQ(x->conversionWord(), 0x102);
    EXPECT_EQ(x->labelField(0), vstring("monthly x"));
    EXPECT_EQ(x->modificationStamp(), stamp);
    EXPECT_EQ(x->lastHistoryLine(), vstring("Modified: Frequency converted from Monthly"));
    EXPECT_EQ(platform::statusText(), "Frequency converted from Monthly");
}

// In these cases values are placed without being converted: between equal frequencies by date, and
// by position as soon as either side is undated.
TEST_F(HoldingCopyTest, RangesWithoutConversionAlignByDateOrPosition)
{
    struct Case {
        const char *label;
        int targetFrequency;
        const char *targetStart, *targetEnd;
        int sourceFrequency;
        const char *sourceStart;
        int count;
        std::vector<double> expected;
    };
    // Each source counts 1, 2, ... from its start. In the first case 1 to 4 stand for 2003 to 2006
    // and only 2003 and 2004 exist in the target; in the second 1 to 3 stand for 1999 to 2001, so
    // just the 3 arrives. The last case has five months for three observations and drops 4 and 5.
    const Case cases[] = {
        // Same frequency: 2003 and 2004 of a source starting in 2003.
        {"annual by date",
         freqAnnual,
         "2001",
         "2004",
         freqAnnual,
         "2003",
         4,
         {missing, missing, 1, 2}},
        {"annual earlier",
         freqAnnual,
         "2001",
         "2004",
         freqAnnual,
         "1999",
         3,
         {3, missing, missing, missing}},
        // An undated source from observation 1 lands on the first observation.
        {"undated from 1",
         freqQuarterly,
         "1990:1",
         "1990:4",
         freqUndated,
         "1",
         3,
         {1, 2, 3, missing}},
        {"undated from 3",
         freqQuarterly,
         "1990:1",
         "1990:4",
         freqUndated,
         "3",
         2,
         {missing, missing, 1, 2}},
        // An undated target takes the values by position.
        {"to undated", freqUndated, "1", "3", freqMonthly, "1995:06", 5, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        workfile &target = openWorkfile("T", c.targetFrequency, c.targetStart, c.targetEnd);
        // Emptied first, so that text found after the copy comes from this case and not from an
        // earlier one.
        platform::setStatusText("");
        HelperWF::copyIntoCurrentWorkfile(holdingWith(c.sourceFrequency, c.sourceStart, c.count), 0,
                                          vstring());
        ASSERT_EQ(errorCode(), errNone);
        expectValues(valuesOf(target, "X"), c.expected);
        // Only a copy between equal frequencies is required to leave the status line empty; the
        // undated cases check the values alone.
        if (c.targetFrequency == c.sourceFrequency)
            EXPECT_EQ(platform::statusText(), "");
        (void)openWorkfiles().removeWorkfile(&target);
    }
}

// Conversion comes before any object is moved, so a refused method must leave the target with the
// same object count, no X and its place as current workfile.
TEST_F(HoldingCopyTest, RefusedConversionLeavesTheWorkfileUnchanged)
{
    workfile &quarterly = openWorkfile("Q", freqQuarterly, "1990:1", "1990:4");
    // Compared again after the failure, to catch an object of any name or type left behind, not
    // just X.
    const int before = quarterly.objects()->count();
    std::unique_ptr<HelperWF> holding = holdingWith(freqMonthly, "1990:01", 12);
    seriesOf(*holding, "X")->setConversionWord(7); // no down conversion
    HelperWF::copyIntoCurrentWorkfile(std::move(holding), 0, vstring());
    EXPECT_EQ(errorCode(), 823);
    EXPECT_EQ(errorDetail(), vstring("for the series X"));
    // Cleared only after the code and detail have been checked, and before the workfile is
    // searched.
    clearError();
    EXPECT_EQ(quarterly.objects()->count(), before);
    EXPECT_EQ(seriesOf(quarterly, "X"), nullptr);
    EXPECT_EQ(currentWorkfile(), &quarterly);
}

// Runs the name collision once for each answer and once under a program, where the series is
// overwritten with no question asked.
TEST_F(HoldingCopyTest, ExistingSeriesIsOverwrittenMergedOrKept)
{
    struct Case {
        const char *label;
        int answer; // the OverwriteMergeAll button; 0: a program runs
        std::vector<double> expected;
    };
    // The workfile's X is 1 .. 4 over 2001-2004; the fetched X covers 2002
    // and 2003 with 10 and NA.
    const Case cases[] = {
        {"overwrite", fetchAnswerOverwrite, {missing, 10, missing, missing}},
        {"merge", fetchAnswerMerge, {1, 10, 3, 4}},
        {"cancel", fetchAnswerCancel, {1, 2, 3, 4}},
        {"program", 0, {missing, 10, missing, missing}},
    };
    // Overwriting replaces the whole series: 2001 and 2004, which the fetch does not cover, become
    // NA, and so does 2003, fetched as NA. Merging takes only fetched numbers, so 2002 becomes 10
    // while the NA for 2003 leaves the 3 in place.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        workfile &home = openWorkfile("HOME", freqAnnual, "2001", "2004");
        series *old = countingSeries("X");
        // The list of asked questions outlives a case; emptying it lets the size check below count
        // this case's question alone.
        scriptedQuestions().clearAsked();
        if (c.answer != 0)
            scriptedQuestions().queueAnswer(c.answer);
        programState().programRunning = c.answer == 0;
        // Back to asking for each case, or an answer remembered from the case before could settle
        // this one without a question.
        fetchAnswerState() = fetchAnswerAsk;
        HelperWF::copyIntoCurrentWorkfile(holdingWith(freqAnnual, "2002", 2, {10, missing}), 0,
                                          vstring());
        // Cancelling keeps the old series but is no failure, so no error is expected in that case
        // either.
        EXPECT_EQ(errorCode(), errNone);
        EXPECT_EQ(seriesOf(home, "X"), old); // the same object keeps its dependents
        expectValues(valuesOf(home, "X"), c.expected);
        if (c.answer == 0) {
            EXPECT_TRUE(scriptedQuestions().asked().empty());
        } else {
            ASSERT_EQ(scriptedQuestions().asked().size(), 1u);
            EXPECT_EQ(scriptedQuestions().asked()[0].templateName, "OverwriteMergeAll");
            EXPECT_EQ(scriptedQuestions().asked()[0].text, "X already exists in the workfile.");
        }
        (void)openWorkfiles().removeWorkfile(&home);
    }
}


// Checks when a holding workfile is handed out again: same dates and count, inside a scope, and no
// conversion done in it.
TEST_F(HoldingCopyTest, OneHoldingWorkfileServesEveryObjectOfItsRangeWithinAScope)
{
    workfile &home = openWorkfile("HOME", freqAnnual, "2001", "2004");
    // With a program running, the later copies of X replace the earlier one without an overwrite
    // question.
    programState().programRunning = true;
    basedate from2002;
    vstring text("2002");
    ASSERT_TRUE(from2002.setFrequency(freqAnnual, text, 0));
    {
        const HoldingWorkfileReuse scope;
        std::unique_ptr<HelperWF> first = holdingWith(freqAnnual, "2002", 2, {10, 11});
        // Kept only to compare identity later; ownership goes to the copy on the next line.
        const HelperWF *address = first.get();
        HelperWF::copyIntoCurrentWorkfile(std::move(first), 0, vstring());
        ASSERT_EQ(errorCode(), errNone);
        EXPECT_EQ(HoldingWorkfileReuse::keptCount(), 1);

        // The same range is served by the kept one, emptied of the series
        // whose values moved; another range gets a holding workfile of its own.
        std::unique_ptr<HelperWF> again = HelperWF::make(from2002, 2, 4);
        ASSERT_EQ(again.get(), address);
        EXPECT_EQ(seriesOf(*again, "X"), nullptr);
        // Handing a holding workfile out removes it from the kept ones, so it cannot be given to
        // two users at once.
        EXPECT_EQ(HoldingWorkfileReuse::keptCount(), 0);
        {
            CurrentWorkfileSwitch inside(again.get());
            series *y = countingSeries("Y");
            y->storage()[0] = 20;
            y->storage()[1] = missing;
        }
        HelperWF::copyIntoCurrentWorkfile(std::move(again), 0, vstring());
        ASSERT_EQ(errorCode(), errNone);
        expectValues(valuesOf(home, "X"), {missing, 10, 11, missing});
        expectValues(valuesOf(home, "Y"), {missing, 20, missing, missing});
        // The count is 2 again but the start is 2003 instead of 2002, which is enough to make the
        // ranges differ.
        std::unique_ptr<HelperWF> other = holdingWith(freqAnnual, "2003", 2, {30, 31});
        EXPECT_NE(other.get(), address);
        EXPECT_EQ(HoldingWorkfileReuse::keptCount(), 1);
        HelperWF::copyIntoCurrentWorkfile(std::move(other), 0, vstring());
        EXPECT_EQ(HoldingWorkfileReuse::keptCount(), 2);
        // The second X covers 2003 and 2004, and overwriting clears 2002, where the first copy had
        // put 10.
        expectValues(valuesOf(home, "X"), {missing, missing, 30, 31});

        // A holding workfile whose series were converted is not kept.
        workfile &quarterly = openWorkfile("Q", freqQuarterly, "1990:1", "1990:4");
        HelperWF::copyIntoCurrentWorkfile(holdingWith(freqMonthly, "1990:01", 12), 0, vstring());
        ASSERT_EQ(errorCode(), errNone);
        // With no conversion word set the quarters are averages: (1+2+3)/3 = 2, then 5, 8 and 11.
        expectValues(valuesOf(quarterly, "X"), {2, 5, 8, 11});
        EXPECT_EQ(HoldingWorkfileReuse::keptCount(), 2);
        (void)openWorkfiles().removeWorkfile(&quarterly);
        // Copies go to the current workfile, so HOME is made current again for the last one below.
        setCurrentWorkfile(&home);
    }
    // The outermost scope has ended and destroyed what was kept.
    EXPECT_EQ(HoldingWorkfileReuse::keptCount(), 0);
    // Outside a scope nothing is kept.
    HelperWF::copyIntoCurrentWorkfile(holdingWith(freqAnnual, "2002", 2, {40, 41}), 0, vstring());
    EXPECT_EQ(HoldingWorkfileReuse::keptCount(), 0);
    expectValues(valuesOf(home, "X"), {missing, 40, 41, missing});
}

} // namespace
} // namespace zolvin
