// series_generation_commands_test.cpp: GENR, DATA and PARAM through the dispatcher, and a
// program run by the zolvin binary whose saved workfile is read back and checked.
#include "command/series_generation_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/group_commands.h"
#include "command/testing/installed_services.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "expr/expression_services.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "platform/testing/program_run.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

// Records what the groups shown hold as they are shown; no window opens.
class GenerationRecordingWindows final : public WindowHook {
public:
    struct Shown {
        int members = 0;
        int optionByte = 0;
        int view = 0;
    };
    ObjectWindow *showObject(nobject &obj, viewObject *, int) override
    {
        const auto *group = dynamic_cast<const series_list *>(&obj);
        shown.push_back({group ? group->count() : -1, obj.optionByte(0), obj.currentView()});
        return nullptr;
    }
    std::vector<Shown> shown;
};

// The series commands over a real workfile; no dialogs unless a test says so.
class SeriesCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installWindowHook(&windows);
        ASSERT_TRUE(run("CREATE A 1990 1999"));
    }
    void TearDown() override
    {
        installWindowHook(nullptr);
        command_testing::uninstallCommandSession();
        zolvinIni().autoLabel = false;
        clearError();
    }

    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    // The last message shown, without the carriage returns of wrapped words.
    static std::string lastShown()
    {
        const auto &asked = platform::scriptedQuestions().asked();
        std::string text = asked.empty() ? std::string() : asked.back().text;
        std::erase(text, '\r');
        return text;
    }
    static nobject *find(const char *name)
    {
        return dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    static std::vector<double> valuesOf(const char *name)
    {
        const auto *s = dynamic_cast<const series *>(find(name));
        return s ? std::vector<double>(s->storage(), s->storage() + s->length())
                 : std::vector<double>();
    }

    GenerationRecordingWindows windows;
};

TEST_F(SeriesCommands, GenrReportsAndShows)
{
    // After GENR X=1 the status line shows the left side as typed.
    ASSERT_TRUE(run("GENR X=1"));
    EXPECT_EQ(platform::statusText(), "X successfully computed.");
    ASSERT_TRUE(run("GENR Y = @TREND - 2"));
    // LOG of non-positive values: NA there, one report with the detail.
    EXPECT_FALSE(run("GENR Z = LOG(Y)"));
    EXPECT_EQ(lastShown(), "Log of non positive number  - Missing data generated");
    const std::vector<double> z = valuesOf("Z");
    ASSERT_EQ(z.size(), 10u);
    EXPECT_TRUE(isNA(z[0]) && isNA(z[1]) && isNA(z[2]));
    EXPECT_DOUBLE_EQ(z[3], 0.0);
    EXPECT_DOUBLE_EQ(z[9], std::log(7.0));
    // With Auto Label on, the history keeps the equation over the sample.
    zolvinIni().autoLabel = true;
    ASSERT_TRUE(run("SMPL 1991 1995"));
    ASSERT_TRUE(run("GENR Y = 1/X"));
    EXPECT_EQ(find("Y")->lastHistoryLine().toStdString(), "Modified: 1991 1995 // y = 1/x");
    // A compile error: nothing written, the error shown as it is.
    EXPECT_FALSE(run("GENR Y = 1/"));
    EXPECT_EQ(lastShown(), "Syntax error");
    // Without an equation in a program: error 80.
    programState().programRunning = true;
    EXPECT_FALSE(run("GENR"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode in \"GENR\"");
    programState().programRunning = false;
}

TEST_F(SeriesCommands, GenrAsksForItsEquation)
{
    // Typed with nothing after it, GENR asks; the prompt starts from the
    // equation that last generated the context series.
    zolvinIni().autoLabel = true;
    ASSERT_TRUE(run("GENR X = 2"));
    dialogState().dialogsAvailable = true;
    std::string offered;
    vstring answer("x = 3 + 1");
    installArgumentPrompt([&](const char *templateName, int, vstring &text) {
        offered = std::string(templateName) + ": " + text.toStdString();
        text = answer;
        return static_cast<int>(answerOk);
    });
    ASSERT_TRUE(dispatchCommand(vstring("GENR"), find("X")));
    EXPECT_EQ(offered, "Genr: x=2");
    EXPECT_EQ(valuesOf("X")[0], 4);
    // An asked equation that does not compile is shown and asked again with
    // the same text; an evaluation error is reported once, not asked again.
    std::vector<std::string> answers{"x = 1/", "x = 1/0"};
    std::vector<std::string> offers;
    installArgumentPrompt([&](const char *, int, vstring &text) {
        offers.push_back(text.toStdString());
        text = vstring(answers[offers.size() - 1]);
        return static_cast<int>(answerOk);
    });
    EXPECT_FALSE(run("GENR"));
    EXPECT_EQ(offers, (std::vector<std::string>{"", "X = 1/"}));
    EXPECT_EQ(lastShown(), "Division by zero  - Missing data generated");
    EXPECT_TRUE(isNA(valuesOf("X")[0]));
    // An empty answer does nothing and shows nothing.
    installArgumentPrompt([&](const char *, int, vstring &text) {
        text = answer;
        return static_cast<int>(answerOk);
    });
    answer = vstring();
    const std::size_t shownBefore = platform::scriptedQuestions().asked().size();
    EXPECT_FALSE(run("GENR"));
    EXPECT_EQ(platform::scriptedQuestions().asked().size(), shownBefore);
    EXPECT_TRUE(isNA(valuesOf("X")[0]));
}

TEST_F(SeriesCommands, DataOpensAGroupInEditMode)
{
    ASSERT_TRUE(run("GENR A = 1"));
    ASSERT_TRUE(run("DATA A B"));
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0].members, 2);
    EXPECT_EQ(windows.shown[0].optionByte, 2); // edit mode
    EXPECT_EQ(windows.shown[0].view, 0);       // the spreadsheet
    // B was made, every value NA.
    const std::vector<double> b = valuesOf("B");
    ASSERT_EQ(b.size(), 10u);
    for (const double value : b)
        EXPECT_TRUE(isNA(value));
    // A name of another type: the name-list error and no group.
    auto *scalar = new Scalar(1.0);
    ASSERT_TRUE(scalar->rename(vstring("S"), true, true));
    ASSERT_TRUE(currentWorkfile()->addObject(scalar));
    EXPECT_FALSE(run("DATA A S"));
    EXPECT_EQ(lastShown(), "S is not a series");
    EXPECT_EQ(windows.shown.size(), 1u);
}

TEST_F(SeriesCommands, ParamSetsCoefficients)
{
    ASSERT_TRUE(run("PARAM 1 0.5 2 -3"));
    const auto *c = dynamic_cast<const BaseMatrix *>(find("C"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->storage()[0], 0.5);
    EXPECT_EQ(c->storage()[1], -3);
    EXPECT_FALSE(run("PARAM C(0) 1"));
    EXPECT_EQ(lastShown(), "Matrix-Vector index is out of range in Param statement");
    EXPECT_FALSE(run("PARAM 1 X"));
    EXPECT_EQ(c->storage()[0], 0.5);
}

// A program on standard input of the zolvin binary creates a workfile,
// generates series, recurses, sets samples with IF conditions and
// @-statistics, and saves; the saved file is read back here and every value
// compared with the values worked out below.
TEST_F(SeriesCommands, ProgramEndToEnd)
{
    const fs::path folder = fs::temp_directory_path() / "zolvin-genr-program-end-to-end";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        std::ofstream program(folder / "program.prg");
        program << "CREATE A 1990 1999\n"
                   "GENR X = @TREND - 3\n"            // -3 .. 6
                   "GENR Y = 0\n"                     // Y(1990) = 0
                   "SMPL 1991 1999\n"                 //
                   "Y = Y(-1) + X\n"                  // a running sum of X from 1991
                   "SMPL 1990 1999 IF X > @MEAN(X)\n" // mean 1.5: 1995 .. 1999
                   "GENR Z = X - @MEAN(X)\n"          // the mean over 1995-1999 is 4
                   "SMPL @ALL\n"
                   "GENR W = @ELEM(Y, 1995) + @OBS(Z)\n"
                   "GENR V = 1/X\n" // 1993: division by zero
                   "SAVE t\n";
    }
    const platform::ProcessOutcome outcome =
        platform::runProgramInFolder(ZOLVIN_BINARY, folder, "program.prg", {"--max-errors", "5"});
    EXPECT_EQ(outcome.end, platform::ProcessEndKind::exited) << outcome.failure;
    EXPECT_NE(outcome.exitStatus, 0); // the division by zero is a failed line
    const std::string &errorText = outcome.errorTail;
    // Each generation's status text when its line ends, then the error.
    EXPECT_EQ(errorText, "X successfully computed.\nY successfully computed.\n"
                         "Y successfully computed.\nZ successfully computed.\n"
                         "W successfully computed.\n"
                         "line 10: Division by zero  - Missing data generated\n");
    workfile *saved = loadWorkfileFromFile(vstring(std::string_view((folder / "t.zf1").string())));
    ASSERT_NE(saved, nullptr);
    const auto valuesIn = [saved](const char *name) {
        const auto *s = dynamic_cast<const series *>(saved->findObject(vstring(name), 0, false));
        return s ? std::vector<double>(s->storage(), s->storage() + s->length())
                 : std::vector<double>();
    };
    // X = obs - 3.
    EXPECT_EQ(valuesIn("X"), (std::vector<double>{-3, -2, -1, 0, 1, 2, 3, 4, 5, 6}));
    // Y(1990) = 0, then Y(t) = Y(t-1) + X(t): 0, -2, -3, -3, -2, 0, 3, 7, 12, 18.
    EXPECT_EQ(valuesIn("Y"), (std::vector<double>{0, -2, -3, -3, -2, 0, 3, 7, 12, 18}));
    // Z over 1995-1999 (X > 1.5): X - 4 there; NA elsewhere.
    const std::vector<double> z = valuesIn("Z");
    ASSERT_EQ(z.size(), 10u);
    for (int obs = 0; obs < 5; ++obs)
        EXPECT_TRUE(isNA(z[obs])) << obs;
    EXPECT_EQ(std::vector<double>(z.begin() + 5, z.end()), (std::vector<double>{-2, -1, 0, 1, 2}));
    // W = Y(1995) + the count of Z's values over the whole range = 0 + 5.
    EXPECT_EQ(valuesIn("W"), std::vector<double>(10, 5.0));
    // V = 1/X, NA at 1993.
    const std::vector<double> v = valuesIn("V");
    ASSERT_EQ(v.size(), 10u);
    for (int obs = 0; obs < 10; ++obs) {
        if (obs == 3)
            EXPECT_TRUE(isNA(v[obs]));
        else
            EXPECT_EQ(v[obs], 1.0 / (obs - 3)) << obs;
    }
    // The sample saved is the whole range.
    EXPECT_EQ(saved->currentSample()->included(), 10);
    setCurrentWorkfile(nullptr);
    delete saved;
    fs::remove_all(folder);
}

} // namespace
} // namespace zolvin
