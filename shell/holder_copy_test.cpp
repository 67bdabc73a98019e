// holder_copy_test.cpp: objects copied between open workfiles of different frequencies: series
// by their own conversion settings, groups rebuilt on the converted members.
#include "shell/holder_copy.h"

#include "command/command_interpreter.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "series/series.h"
#include "series/series_list.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <vector>

namespace zolvin {
namespace {

// The values of a series of the workfile; empty when there is none.
std::vector<double> valuesOf(workfile &wf, const char *name)
{
    auto *s = dynamic_cast<series *>(wf.findObject(vstring(name), typeSeries, false));
    if (!s)
        return {};
    // A copy of the values, so the result no longer depends on the series.
    return std::vector<double>(s->storage(), s->storage() + s->length());
}

// The application over a headless screen; the workfiles opened go at the end.
class HolderCopyTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installLayerServices();
        start();
    }
    void TearDown() override
    {
        // The workfiles go while the application is still up, before the base fixture closes it
        // down.
        openWorkfiles().removeAll();
        ShellTest::TearDown();
    }
};

void run(const char *command)
{
    // Cleared first, so that the last question read after a failure comes from this command.
    platform::scriptedQuestions().clearAsked();
    EXPECT_TRUE(executeCommandText(vstring(command)))
        << command << ": "
        << (platform::scriptedQuestions().asked().empty()
                ? std::string()
                : platform::scriptedQuestions().asked().back().text);
}

TEST_F(HolderCopyTest, CopiedSeriesAndGroupArriveConvertedByTheirOwnSettings)
{
    run("create m m 1990:01 1991:12");
    // The trend is 0 in 1990:01, so X runs from 1 to 24 over the two years.
    run("series x = @trend(1990:01) + 1");
    run("series y = x");
    run("group g x y");
    auto *y = dynamic_cast<series *>(currentWorkfile()->findObject(vstring("Y"), 0, false));
    ASSERT_NE(y, nullptr);
    // Only Y gets a setting of its own; X is left to the default conversion, so the two methods
    // can be told apart in the results.
    y->setFrequencyConversion(vstring("s"));
    // The new workfile becomes the current one and thus the target of the copy; M has to be found
    // again by name.
    run("create q q 1990:1 1991:4");
    workfile *monthly = openWorkfiles().findByName(vstring("M"));
    workfile *quarterly = currentWorkfile();
    ASSERT_NE(monthly, nullptr);
    ASSERT_NE(quarterly, monthly);
    // A stale answer is planted on purpose: the copy must not use it and has to leave the state at
    // ask.
    fetchAnswerState() = fetchAnswerMergeAll;
    // Y is not named. It comes along as a member of G, while X, both named and a member, is
    // collected once.
    const std::vector<vstring> names = {vstring("X"), vstring("G")};
    copyBetweenWorkfiles(*monthly, names);
    ASSERT_EQ(errorCode(), errNone);
    // The holding workfile is current while it is filled, so the switch back is checked here.
    EXPECT_EQ(currentWorkfile(), quarterly);
    // X averages each quarter's months: (1+2+3)/3 = 2, then 5, 8, ...;
    // Y (method word S) sums them: 1+2+3 = 6, 15, ..., 22+23+24 = 69.
    EXPECT_EQ(valuesOf(*quarterly, "X"), (std::vector<double>{2, 5, 8, 11, 14, 17, 20, 23}));
    EXPECT_EQ(valuesOf(*quarterly, "Y"), (std::vector<double>{6, 15, 24, 33, 42, 51, 60, 69}));
    auto *group = dynamic_cast<series_list *>(quarterly->findObject(vstring("G"), 0, false));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->count(), 2);
    // The rebuilt group must refer to the converted series of the target, not to those of the
    // source.
    EXPECT_EQ(group->getMember(0), quarterly->findObject(vstring("X"), 0, false));
    EXPECT_EQ(group->getMember(1), quarterly->findObject(vstring("Y"), 0, false));
    EXPECT_EQ(fetchAnswerState(), fetchAnswerAsk);
    // The source is untouched.
    EXPECT_EQ(valuesOf(*monthly, "Y").size(), 24u);
    // December 1991 still holds its monthly value, so the conversion worked on copies.
    EXPECT_EQ(valuesOf(*monthly, "Y")[23], 24);
}

TEST_F(HolderCopyTest, CopiedEquationBecomesTheDefaultEquation)
{
    run("create wa u 6");
    run("series x = @trend + 1");
    run("series y = (x - 3) ^ 2");
    run("equation e1.ls y c x");
    workfile *source = currentWorkfile();
    run("create wb u 6");
    workfile *target = currentWorkfile();
    // Checked before the copy, so that the default found afterwards can only come from it.
    EXPECT_EQ(target->defaultEquation(), nullptr);
    // X and Y are not collected along with E1: only a group brings in the series it refers to.
    const std::vector<vstring> names = {vstring("E1")};
    copyBetweenWorkfiles(*source, names);
    ASSERT_EQ(errorCode(), errNone);
    nobject *copied = dynamic_cast<nobject *>(target->findObject(vstring("E1"), 0, false));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(target->defaultEquation(), copied);
    EXPECT_NE(source->findObject(vstring("E1"), 0, false), copied);
}

} // namespace
} // namespace zolvin
