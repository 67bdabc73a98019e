// forecast_dialog_test.cpp: the "Forecast" dialog that FORECAST and FIT open when a name or the
// sample is missing, scripted through the headless window harness, and FORECAST and FIT typed
// without an equation. The figures are those of forecast_reference.R (testdata/).
#include "equation/views/forecast_dialog.h"

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "equation/equation_test_support_internal.h"
#include "equation/views/graph_builder.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"

#include <cstring>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// What a run of the dialog showed: its template, the enabled and checked states and texts.
struct DialogLook {
    // Stays empty when the scripted dialog never opens, so comparing it with the expected template
    // also proves that the dialog ran.
    std::string templateName;
    // The three maps are keyed by control id. A control the template lacks gets no entry, and
    // reading it with [] gives false or an empty text, the same as a disabled or unchecked
    // control.
    std::map<int, bool> enabled;
    std::map<int, bool> checked;
    std::map<int, std::string> text;
};

// The D40 workfile of the forecasting tests (annual 1961 - 2000, EQ2 estimated over 1961 -
// 1990, the sample 1991 - 2000), with commands run as typed at the command window.
class ForecastDialogTest : public EquationSession {
protected:
    // The program and dialog states are saved right after the base set-up and before this fixture
    // changes them, so TearDown can put back exactly what it found.
    void SetUp() override
    {
        EquationSession::SetUp();
        savedState_ = programState();
        savedDialogs_ = dialogState();
        installEqHandlerFactory(nullptr);
        // Order matters here: YD is set to 1 everywhere first, then generated from 1962 on, so
        // 1961 keeps its 1 and YD(-1) has a value in 1962. EQ2 is estimated on 1961 - 1990 before
        // the sample moves to the ten forecast years.
        for (const char *line :
             {"CREATE A 1961 2000", "SERIES TT = @TREND(1960)", "SERIES X = TT/10 + @SIN(TT)",
              "SERIES YD = 1", "SMPL 1962 2000", "GENR YD = 0.5 + 0.6*YD(-1) + X + 0.3*@SIN(TT^2)",
              "SMPL 1961 1990", "EQUATION EQ2.LS YD C X YD(-1)", "SMPL 1991 2000"})
            ASSERT_EQ(run(line), 0) << line;
        // Both flags are set after the commands above have run. The dialog needs an interactive
        // session: where none may be shown, a missing name ends in an error instead.
        programState().programRunning = false;
        dialogState().dialogsAvailable = true;
        graphRecorder().clear();
    }
    void TearDown() override
    {
        // The states are restored before the base class tears the session down, the reverse of the
        // order in SetUp.
        programState() = savedState_;
        dialogState() = savedDialogs_;
        graphRecorder().clear();
        EquationSession::TearDown();
    }

    // Runs a line as typed in the command window (an object's procedure as "name.proc"): 0,
    // or the code of the error it showed.
    static int typed(const char *text)
    {
        // The count of shown errors decides, not the last code alone, since that code may still be
        // the one left by an earlier line. Cancel counts as a shown error too and comes back as
        // errSilent.
        const unsigned before = shownCommandErrorCount();
        RunCommandLine(vstring(text));
        return shownCommandErrorCount() == before ? 0 : lastShownCommandErrorCode();
    }
    static std::vector<double> values(const char *name)
    {
        // Returns a copy of the whole storage, so a series can be compared with itself after a
        // later command. A series that does not exist gives an empty vector, which the tests use
        // to prove that nothing was written.
        series *s = currentWorkfile()->findSeries(vstring(name), false, false);
        return s ? std::vector<double>(s->storage(), s->storage() + s->length())
                 : std::vector<double>();
    }
    static bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
    {
        // Comparing bytes lets a NaN match the same NaN, which == would not. Two empty vectors
        // count as different, so a pair of missing series cannot pass as equal forecasts.
        return a.size() == b.size() && !a.empty() &&
               std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    }
    // A step that records the dialog's look into look.
    static std::function<void(platform::Dialog &)> recordInto(DialogLook &look)
    {
        // The step holds a reference and runs only when the script reaches it, so look must
        // outlive the command that opens the dialog.
        return [&look](platform::Dialog &dialog) {
            look.templateName = dialog.templateName();
            // The range spans the ids of the record's fields and the static text 663; ids the
            // template does not have are skipped.
            for (int id = 650; id <= 668; ++id) {
                platform::Window *control = dialog.control(id);
                if (!control)
                    continue;
                look.enabled[id] = control->isEnabled();
                look.checked[id] = platform::isControlChecked(dialog, id);
                if (auto *c = dynamic_cast<platform::Control *>(control))
                    look.text[id] = c->caption();
            }
        };
    }
    int runsOf(const std::string &templateName) const
    {
        int count = 0;
        for (const auto &ran : driver.dialogs().runs())
            count += ran.templateName == templateName ? 1 : 0;
        return count;
    }

    // Mutable so that the const runsOf can go through it to the list of dialog runs.
    mutable platform::TestDriver driver;
    ProgramState savedState_;
    DialogState savedDialogs_;
};

TEST_F(ForecastDialogTest, SetUpFollowsTheEquation)
{
    // Each equation stands for one kind of left side or dynamics, and all are estimated on the
    // early years before the sample returns to 1991 - 2000.
    for (const char *line :
         {"SMPL 1961 1990", "SERIES B = YD > 5", "SERIES N = @ROUND(YD)",
          "SERIES YC = (YD > 5)*(YD - 5)", "EQUATION EQX.LS YD C X", "EQUATION EQA.LS YD C X AR(1)",
          "EQUATION EQB.BINARY B C X", "EQUATION EQT.CENSORED YC C X",
          "EQUATION EQL.LS LOG(YD) C X", "EQUATION EQN.COUNT N C X", "SMPL 1991 2000"})
        ASSERT_EQ(run(line), 0) << line;
    struct Case {
        const char *command;
        const char *templateName;
        const char *forecastOf; // 661's text, or 663's on FORECASTNE
        const char *indexLabel; // 662's text on FORECAST
        // One flag serves four checks below: whether Dynamic is enabled and chosen, and whether
        // the start adjustment is enabled and checked.
        bool dynamicEnabled;
        bool seEnabled;
    };
    // Dynamic is offered only to EQ2, through YD(-1), and to EQA, through AR(1). The binary and
    // censored equations have no S.E. field, while the count equation keeps it. LOG(YD) offers the
    // variable or the expression.
    const Case cases[] = {
        {"EQX.FORECAST", "FORECASTNE", "Forecast of YD", "", false, true},
        {"EQ2.FORECAST", "FORECASTNE", "Forecast of YD", "", true, true},
        {"EQA.FORECAST", "FORECASTNE", "Forecast of YD", "", true, true},
        {"EQB.FORECAST", "FORECAST", "Probability", "Index - where Prob = 1-F( -Index )", false,
         false},
        {"EQT.FORECAST", "FORECAST", "Expected dependent variable",
         "Index - Expected latent variable", false, false},
        {"EQL.FORECAST", "FORECAST", "YD", "LOG(YD)", false, true},
        {"EQN.FORECAST", "FORECAST", "N", "Index - where E(Dep) ...", false, true},
    };
    for (const Case &c : cases) {
        // A fresh look for each case, so no control state carries over from the previous template.
        DialogLook look;
        // The look is recorded before Cancel is pressed, so it shows the dialog as set up, with no
        // button used yet.
        driver.scriptDialog(c.templateName).then(recordInto(look)).press(2);
        EXPECT_EQ(typed(c.command), errSilent) << c.command;
        EXPECT_EQ(look.templateName, c.templateName) << c.command;
        // FORECASTNE has the static text 663 where FORECAST has the radio buttons 661 and 662, so
        // each template is checked on its own ids.
        if (std::string(c.templateName) == "FORECASTNE") {
            EXPECT_EQ(look.text[663], c.forecastOf) << c.command;
        } else {
            EXPECT_EQ(look.text[661], c.forecastOf) << c.command;
            EXPECT_EQ(look.text[662], c.indexLabel) << c.command;
        }
        EXPECT_EQ(look.enabled[653], c.dynamicEnabled) << c.command;
        EXPECT_EQ(look.enabled[668], c.dynamicEnabled) << c.command;
        EXPECT_EQ(look.checked[668], c.dynamicEnabled) << c.command;
        EXPECT_EQ(look.checked[653], c.dynamicEnabled) << c.command;
        EXPECT_EQ(look.enabled[651], c.seEnabled) << c.command;
        EXPECT_FALSE(look.enabled[659]) << c.command; // GARCH: ARCH equations only
        EXPECT_TRUE(look.checked[655] && look.checked[657]) << c.command;
    }
    EXPECT_EQ(values("YDF"), std::vector<double>()); // nothing written on Cancel
}

// EQA is dynamic through its AR term alone. Ignoring the ARMA terms leaves nothing to forecast
// dynamically, so checking 658 must move the choice to Static and clear and disable the start
// adjustment.
TEST_F(ForecastDialogTest, StructuralSwitchesToStaticWithoutALaggedDependent)
{
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("EQUATION EQA.LS YD C X AR(1)"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    DialogLook on;
    DialogLook off;
    // The same check box is pressed twice, with the look taken after each press: first on, then
    // off.
    driver.scriptDialog("FORECASTNE")
        .press(658)
        .then(recordInto(on))
        .press(658)
        .then(recordInto(off))
        .press(2);
    EXPECT_EQ(typed("EQA.FORECAST"), errSilent);
    EXPECT_FALSE(on.enabled[653]);
    EXPECT_FALSE(on.checked[653]);
    EXPECT_TRUE(on.checked[654]);
    EXPECT_FALSE(on.checked[668]);
    EXPECT_FALSE(on.enabled[668]);
    EXPECT_TRUE(off.enabled[653]); // enabled again, not chosen
    EXPECT_FALSE(off.checked[653]);
    EXPECT_TRUE(off.checked[654]);
}

TEST_F(ForecastDialogTest, EmptyAnswersAskAgainAndCancelWritesNothing)
{
    // Taken before the command, because a forecast writes its errors into RESID and a cancelled
    // one must leave it alone.
    const std::vector<double> resid = values("RESID");
    // One script for each opening: an empty name and a blank sample are each refused and bring the
    // dialog up again, and the third run cancels. That makes the three runs counted below.
    driver.scriptDialog("FORECASTNE").type(650, "").press(1);
    driver.scriptDialog("FORECASTNE").type(652, " ").press(1);
    driver.scriptDialog("FORECASTNE").press(2);
    EXPECT_EQ(typed("EQ2.FIT"), errSilent);
    EXPECT_EQ(runsOf("FORECASTNE"), 3);
    EXPECT_EQ(values("YDF"), std::vector<double>());
    EXPECT_TRUE(sameBits(values("RESID"), resid));
}

TEST_F(ForecastDialogTest, AnswersGiveTheCommandsForecasts)
{
    // The forecasts typed in full come first and serve as the yardstick: YS is static, YDYN
    // dynamic.
    ASSERT_EQ(typed("EQ2.FIT(E) YS"), 0);
    ASSERT_EQ(typed("EQ2.FORECAST(E) YDYN"), 0);
    // Static, lower-case name: the fit; the graph with its evaluation box.
    driver.scriptDialog("FORECASTNE").type(650, "yf").type(652, "1991 2000").press(654).press(1);
    // Cleared so that the count of graphs below covers only the next command.
    graphRecorder().clear();
    ASSERT_EQ(typed("EQ2.FORECAST"), 0);
    // FORECAST starts dynamic, so equality with the static YS shows that pressing 654 took effect,
    // and that the name typed as yf reached the workfile as YF.
    EXPECT_TRUE(sameBits(values("YF"), values("YS")));
    ASSERT_EQ(graphRecorder().graphs().size(), 1u);
    ASSERT_EQ(graphRecorder().graphs()[0].texts.size(), 1u);
    std::string box(graphRecorder().graphs()[0].texts[0].text.view());
    EXPECT_NE(box.find("Root Mean Squared Error"), std::string::npos) << box;
    // The dynamic run further down must show 0.176800 instead, so the box tells the two methods
    // apart as well.
    EXPECT_NE(box.find("0.191842"), std::string::npos) << box;
    // Dynamic: the forecast.
    driver.scriptDialog("FORECASTNE").type(650, "yf2").press(1);
    graphRecorder().clear();
    ASSERT_EQ(typed("EQ2.FIT"), 0); // FIT starts static; the dialog's Dynamic was not chosen
    EXPECT_TRUE(sameBits(values("YF2"), values("YS")));
    // Only the name is typed here; FORECAST's own dynamic default stands, and the result must be
    // YDYN.
    driver.scriptDialog("FORECASTNE").type(650, "yf3").press(1);
    graphRecorder().clear();
    ASSERT_EQ(typed("EQ2.FORECAST"), 0);
    EXPECT_TRUE(sameBits(values("YF3"), values("YDYN")));
    ASSERT_EQ(graphRecorder().graphs().size(), 1u);
    box = std::string(graphRecorder().graphs()[0].texts[0].text.view());
    EXPECT_NE(box.find("0.176800"), std::string::npos) << box;
}

TEST_F(ForecastDialogTest, TheIndexChoiceIsOptionI)
{
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("SERIES B = YD > 5"), 0);
    ASSERT_EQ(run("EQUATION EQB.BINARY B C X"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    ASSERT_EQ(typed("EQB.FIT(I) BI"), 0);
    ASSERT_EQ(typed("EQB.FIT BP"), 0);
    driver.scriptDialog("FORECAST").type(650, "bx").press(662).press(1);
    ASSERT_EQ(typed("EQB.FIT"), 0);
    EXPECT_TRUE(sameBits(values("BX"), values("BI")));
    driver.scriptDialog("FORECAST").type(650, "by").press(1);
    ASSERT_EQ(typed("EQB.FIT"), 0);
    EXPECT_TRUE(sameBits(values("BY"), values("BP")));
}

TEST_F(ForecastDialogTest, BareCommandsForecastTheLastEquation)
{
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("EQUATION E1.LS YD C X"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    // E1 was estimated after the fixture's EQ2, so the bare command must pick E1; with EQ2 the
    // lagged term would give other values than YG.
    ASSERT_EQ(run("FIT YF"), 0);
    ASSERT_EQ(typed("E1.FIT YG"), 0);
    EXPECT_TRUE(sameBits(values("YF"), values("YG")));
    // The second name receives the standard errors, so both output series are compared.
    ASSERT_EQ(run("FORECAST(E) YH YSEH"), 0);
    ASSERT_EQ(typed("E1.FORECAST(E) YI YSEI"), 0);
    EXPECT_TRUE(sameBits(values("YH"), values("YI")));
    EXPECT_TRUE(sameBits(values("YSEH"), values("YSEI")));
    // An equation estimated later becomes the one forecast.
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    // E3 repeats the specification and sample of EQ2, so a forecast by E3 can be checked bit for
    // bit against EQ2's. E1, without YD(-1), would not match.
    ASSERT_EQ(run("EQUATION E3.LS YD C X YD(-1)"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    ASSERT_EQ(run("FORCST YJ"), 0);
    ASSERT_EQ(typed("EQ2.FORECAST YK"), 0);
    EXPECT_TRUE(sameBits(values("YJ"), values("YK")));
    // Without an equation: 25.
    ASSERT_EQ(run("CREATE A 1961 2000"), 0);
    // CREATE has opened a new workfile, and the equation estimated in the earlier one must not be
    // used for it.
    EXPECT_EQ(run("FIT YF"), errNoEquation);
}

} // namespace
} // namespace zolvin::equation_testing
