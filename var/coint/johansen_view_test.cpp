// johansen_view_test.cpp: the COINT view of a VAR and of a group through the command road, the
// settings kept afterwards, SAVE=, and the rank-test block's stars and selection sentences.
#include "var/coint/johansen.h"

#include "output/text_object.h"
#include "platform/ui/property_sheet.h"
#include "var/coint/coint_test_sheet.h"

#include "var/coint/johansen_peer_testing_internal.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "output/dense_table.h"
#include "output/output_services.h"
#include "platform/clock/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class JohansenView : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installOutputServices();
        installEquationServices();
        installVarServices();
        ASSERT_EQ(run("CREATE U 90"), 0);
        loadFixture();
        ASSERT_EQ(run("group g y1 y2 y3"), 0);
    }
    void TearDown() override
    {
        clearError();
        programState().programRunning = false;
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        platform::installClock(nullptr);
        clearError();
    }
    // Runs a command; the code of the error it showed, 0 when none.
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(std::string_view(text))))
            return 0;
        return lastShownCommandErrorCode();
    }
    // The COINT view of the object (a group or a VAR) with the option words and arguments the
    // command would hand over; the error code it left, 0 when none (then cleared).
    static int coint(const char *name, std::vector<const char *> words, const char *arguments = "",
                     bool inProgram = false)
    {
        std::vector<vstring> options;
        for (const char *word : words)
            options.emplace_back(word);
        programState().programRunning = inProgram;
        programState().commandInProgress = true;
        viewObject *view = nullptr;
        object *obj = find(name);
        if (auto *group = dynamic_cast<series_list *>(obj))
            view = makeGroupCointegrationTest(*group, vstring(arguments), options);
        else if (VAR *var = asVAR(obj))
            view = makeCointegrationTest(*var, vstring(arguments), options, 1);
        delete view;
        programState().programRunning = false;
        programState().commandInProgress = false;
        const int code = errorCode();
        clearError();
        return code;
    }
    static object *find(const char *name)
    {
        return currentWorkfile()->findObject(vstring(name), 0, false);
    }
    // Y1, Y2, Y3 of var/coint/testdata/johansen_fixture.csv as series.
    static void loadFixture()
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/var/coint/testdata/johansen_fixture.csv");
        ASSERT_TRUE(in) << "fixture missing";
        std::string line;
        std::getline(in, line);
        std::vector<std::vector<double>> columns(3);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            for (auto &column : columns) {
                std::getline(fields, field, ',');
                column.push_back(std::stod(field));
            }
        }
        const char *names[] = {"Y1", "Y2", "Y3"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(run(std::string("series ") + names[i]), 0);
            auto *made = dynamic_cast<series *>(find(names[i]));
            ASSERT_NE(made, nullptr);
            for (std::size_t obs = 0; obs < columns[i].size(); ++obs)
                *made->elementAddress(0, static_cast<int>(obs)) = columns[i][obs];
        }
    }
    platform::TestClock clock{1700000000};
};

TEST_F(JohansenView, CommandErrors)
{
    struct Case {
        std::vector<const char *> options;
        const char *arguments;
        bool inProgram;
        int code;
    };
    const Case cases[] = {
        // C= sets the convergence only: no trend option in a program.
        {{"C=0.001"}, "", true, errMessageInSubject},
        // A lag pair whose second value is below its first.
        {{"C"}, "2 1", false, errIllegalLagSpecification},
        // Lags 1 to 25 over 90 observations leave T = 64 < 3 (25 + 2) + 3 = 84; the check
        // counts the test's own lags although the group's scratch VAR was never estimated.
        {{"C", "25"}, "", false, errInsufficientObservations},
        // Lags 1 to 20 leave T = 69 = 3 (20 + 2) + 3: just enough.
        {{"C", "20"}, "", false, 0},
        // A lag beyond the data is refused before the lag pairs are expanded.
        {{"C"}, "1 2000000000", false, errInsufficientObservations},
        // "R" on a group is dropped, not refused.
        {{"R", "B"}, "", false, 0},
        {{"C"}, "@ nosuch", false, -1},
    };
    for (const Case &c : cases) {
        const int code = coint("G", c.options, c.arguments, c.inProgram);
        if (c.code < 0)
            EXPECT_NE(code, 0) << c.arguments;
        else
            EXPECT_EQ(code, c.code) << c.options[0] << " " << c.arguments;
    }
}

TEST_F(JohansenView, TableShowsExogenousWarningAndRestrictedConstant)
{
    // A centred seasonal dummy as the exogenous series.
    ASSERT_EQ(run("series s1"), 0);
    auto *dummy = dynamic_cast<series *>(find("S1"));
    ASSERT_NE(dummy, nullptr);
    for (int obs = 0; obs < 90; ++obs)
        *dummy->elementAddress(0, obs) = (obs % 4 == 0 ? 1.0 : 0.0) - 0.25;
    auto *group = dynamic_cast<series_list *>(find("G"));
    ASSERT_NE(group, nullptr);
    const std::vector<vstring> options = {vstring("B"), vstring("1")};
    std::unique_ptr<viewObject> view(makeGroupCointegrationTest(*group, vstring("@ s1"), options));
    auto *table = dynamic_cast<DenseTable *>(view.get());
    ASSERT_NE(table, nullptr) << errorCode();
    const std::string text(table->toDisplayText().view());
    for (const char *line :
         {"Trend assumption: No deterministic trend (restricted constant)", "Exogenous series: S1",
          "Warning: Critical values assume no exogenous series",
          "Lags interval (in first differences): 1 to 1", "Sample(adjusted): 3 90"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Case B: the coefficient headings are the three series and the constant (the third
    // column stands 3 further right: "1 Cointegrating Equation(s): " overruns the first two
    // columns, and "Log likelihood" in the third keeps a blank from it).
    EXPECT_NE(text.find("Y1           Y2              Y3            C"), std::string::npos) << text;
    // A group's test of three series shows the relations normalized for ranks 1 and 2.
    EXPECT_NE(text.find("1 Cointegrating Equation(s): Log likelihood"), std::string::npos) << text;
    EXPECT_NE(text.find("2 Cointegrating Equation(s): Log likelihood"), std::string::npos) << text;
    EXPECT_EQ(text.find("3 Cointegrating Equation(s"), std::string::npos) << text;
}

TEST_F(JohansenView, GroupStartsFromItsLastTest)
{
    auto *group = dynamic_cast<series_list *>(find("G"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(coint("G", {"D", "3"}), 0);
    EXPECT_EQ(group->optionByte(2) % 7, johansenCaseD);
    EXPECT_EQ(group->optionByte(3), 4);
    // A trend option alone keeps the remembered lags.
    ASSERT_EQ(coint("G", {"E"}), 0);
    EXPECT_EQ(group->optionByte(2) % 7, johansenCaseE);
    EXPECT_EQ(group->optionByte(3), 4);
    // A failed test remembers nothing.
    EXPECT_NE(coint("G", {"A", "40"}), 0);
    clearError();
    EXPECT_EQ(group->optionByte(2) % 7, johansenCaseE);
}

// The view keeps a VAR's test settings for its next test and leaves its results alone: the
// test's eigenvectors stay in the test's own record (once they became the VAR's relations), so
// the VAR's record is the same bytes after a second test of the same settings. A VEC's settings
// are its estimation's and stay as they were.
TEST_F(JohansenView, VarKeepsItsSettingsButNotTheTestsNumbers)
{
    ASSERT_EQ(run("var v.ls 1 2 y1 y2 y3"), 0);
    VAR *var = asVAR(find("V"));
    ASSERT_NE(var, nullptr);
    const Matrix *coefficients = var->coefficients.get();
    const double firstCoefficient = *coefficients->elementAddress(0, 0);
    ASSERT_EQ(coint("V", {"B", "4"}), 0);
    ASSERT_NE(var->johansenSpec, nullptr);
    EXPECT_EQ(var->johansenSpec->trendCase, johansenCaseB);
    EXPECT_EQ(std::string(var->johansenSpec->lagText.view()), "1 4");
    EXPECT_EQ(var->cointVectors, nullptr);
    EXPECT_EQ(var->coefficients.get(), coefficients);
    EXPECT_EQ(*var->coefficients->elementAddress(0, 0), firstCoefficient);
    const std::vector<std::uint8_t> before = objectImageBytes(*var);
    ASSERT_EQ(coint("V", {"B", "4"}), 0);
    EXPECT_EQ(objectImageBytes(*var), before);
    // The kept lags serve the next test when it gives only a trend.
    ASSERT_EQ(coint("V", {"C"}), 0);
    EXPECT_EQ(std::string(var->johansenSpec->lagText.view()), "1 4");
    EXPECT_EQ(var->johansenSpec->trendCase, johansenCaseC);
    EXPECT_EQ(var->cointVectors, nullptr);
    // A VEC's settings are its own: a test leaves them as they were.
    var->kind = 1;
    var->johansenSpec->trendCase = johansenCaseD;
    var->johansenSpec->lagText = command("1 1");
    ASSERT_EQ(coint("V", {"A", "2"}), 0);
    EXPECT_EQ(var->johansenSpec->trendCase, johansenCaseD);
    EXPECT_EQ(std::string(var->johansenSpec->lagText.view()), "1 1");
}

TEST_F(JohansenView, SaveKeepsTheTestsNumbers)
{
    ASSERT_EQ(coint("G", {"C", "1", "SAVE=jm"}), 0);
    auto *saved = dynamic_cast<Matrix *>(find("JM"));
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->rowCount(), 4);
    ASSERT_EQ(saved->columnCount(), 4);
    // Case C, lags 1 1: the eigenvalues and log likelihoods by rank of gretl's vecm
    // (testdata/johansen_fixture_gretl.txt), the statistics of "at most i" from those
    // likelihoods: maximum eigenvalue 2 (LL(i + 1) - LL(i)), trace 2 (LL(3) - LL(i)).
    const auto &gretl = johansen_testing::peerFile("johansen_fixture_gretl.txt");
    const std::vector<double> &values = johansen_testing::peerValues(gretl, "C gretl lambda");
    const std::vector<double> &ll = johansen_testing::peerValues(gretl, "C gretl loglik");
    ASSERT_EQ(ll.size(), 4u);
    for (int row = 0; row < 4; ++row) {
        const std::size_t r = static_cast<std::size_t>(row);
        const double expected[4] = {row < 3 ? values[r] : naValue,
                                    row < 3 ? 2 * (ll[r + 1] - ll[r]) : naValue,
                                    row < 3 ? 2 * (ll[3] - ll[r]) : naValue, ll[r]};
        for (int col = 0; col < 4; ++col) {
            const double value = *saved->elementAddress(col, row);
            if (isNA(expected[col]))
                EXPECT_TRUE(isNA(value)) << row << "," << col;
            else
                EXPECT_NEAR(value, expected[col], 1e-8 * std::max(1.0, std::fabs(value)))
                    << row << "," << col;
        }
    }
}

// The text of a rank-test block of k series whose statistics are given for r = 0, 1, ...
std::string rankBlock(int trendCase, const std::vector<double> &statistics, int traceFlag)
{
    const int k = static_cast<int>(statistics.size());
    Johansen test(trendCase);
    test.endogenousCount = k;
    test.eigenvalues.resize(1, k, 0.5, false);
    Matrix table(3, k + 1);
    for (int r = 0; r < k; ++r)
        *table.elementAddress(traceFlag ? 1 : 0, k - 1 - r) = statistics[r];
    DenseTable out(6, 3 * k + 20, 130, false);
    int row = 0;
    test.writeRankTest(out, row, table, traceFlag);
    return std::string(out.toDisplayText().view());
}

TEST(JohansenRankBlock, StarsAndSentences)
{
    // Case C, k = 2: 18.0 exceeds 15.41 but not 20.04; 2.1 is below 3.76.
    const std::string two = rankBlock(johansenCaseC, {18.0, 2.1}, 1);
    EXPECT_NE(two.find("None *"), std::string::npos) << two;
    EXPECT_EQ(two.find("None **"), std::string::npos) << two;
    EXPECT_NE(two.find(" Trace test indicates 1 cointegrating equation(s) at the 5% level"),
              std::string::npos)
        << two;
    EXPECT_NE(two.find(" Trace test indicates no cointegration at the 1% level"), std::string::npos)
        << two;
    // A statistic equal to its 5% value: no star, but a rejection in the sentence.
    const std::string equal = rankBlock(johansenCaseC, {static_cast<double>(14.07f), 1.0}, 0);
    EXPECT_EQ(equal.find("None *"), std::string::npos) << equal;
    EXPECT_NE(equal.find(" Max-eigenvalue test indicates 1 cointegrating equation(s) at the 5%"),
              std::string::npos)
        << equal;
    // Nothing rejected at either level: one sentence.
    const std::string none = rankBlock(johansenCaseA, {5.0, 1.0}, 1);
    EXPECT_NE(none.find(" Trace test indicates no cointegration at both 5% and 1% levels"),
              std::string::npos)
        << none;
    // k = 12: no critical values for r = 0, and neither footnote nor sentences.
    const std::string wide = rankBlock(johansenCaseC, std::vector<double>(12, 500.0), 1);
    EXPECT_EQ(wide.find("denotes rejection"), std::string::npos) << wide;
    EXPECT_EQ(wide.find("test indicates"), std::string::npos) << wide;
    EXPECT_NE(wide.find("NA"), std::string::npos) << wide;
    EXPECT_NE(wide.find("At most 1 **"), std::string::npos) << wide;
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// What the "Johansen" dialog showed when it opened: the checked radio and the two edits.
struct ShownDialog {
    int checkedRadio = -1;
    std::string lags, exogenous;
};

platform::DialogScript &scriptDialog(ShownDialog &shown)
{
    return platform::scriptedDialogs().script("Johansen").then([&shown](platform::Dialog &d) {
        for (int id : {691, 692, 694, 693, 741, 740})
            if (auto *radio = dynamic_cast<platform::Button *>(d.control(id));
                radio && radio->isChecked())
                shown.checkedRadio = id;
        if (auto *edit = dynamic_cast<platform::Control *>(d.control(701)))
            shown.lags = edit->text();
        if (auto *edit = dynamic_cast<platform::Control *>(d.control(690)))
            shown.exogenous = edit->text();
    });
}

class JohansenDialog : public JohansenView {
protected:
    void SetUp() override
    {
        JohansenView::SetUp();
        dialogState().dialogsAvailable = true;
        group = dynamic_cast<series_list *>(find("G"));
        ASSERT_NE(group, nullptr);
    }
    // The group's test without options at the terminal; the view's title ("" for none).
    std::string testWithoutOptions(const char *arguments, int &code)
    {
        programState().commandInProgress = true;
        std::unique_ptr<viewObject> view(
            makeGroupCointegrationTest(*group, vstring(arguments), {}));
        programState().commandInProgress = false;
        code = errorCode();
        clearError();
        auto *table = dynamic_cast<DenseTable *>(view.get());
        return table ? std::string(table->title().view()) : std::string();
    }
    series_list *group = nullptr;
};

TEST_F(JohansenDialog, OkRunsTheChosenCaseAndKeepsItsSettings)
{
    // The sample has 90 observations: the default lag count is 2.
    ShownDialog shown;
    scriptDialog(shown).check(692).type(701, "3").press(1);
    int code = 0;
    EXPECT_EQ(testWithoutOptions("", code), "Johansen Cointegration Test");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown.checkedRadio, 691);
    EXPECT_EQ(shown.lags, "1 2");
    EXPECT_EQ(group->optionByte(2) % 7, johansenCaseD);
    // A single lag 3 is "1 3"; byte 3 keeps 3 + 1.
    EXPECT_EQ(group->optionByte(3), 4);
    // The next dialog opens on what was kept; the summary radio runs the five models.
    ShownDialog again;
    scriptDialog(again).check(740).press(1);
    EXPECT_EQ(testWithoutOptions("", code), "Johansen Cointegration Test Summary");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(again.checkedRadio, 692);
    EXPECT_EQ(again.lags, "1 3");
    EXPECT_EQ(group->optionByte(2) % 7, 5);
}

TEST_F(JohansenDialog, SettingsAreWrittenBackAfterCancelAndByTheLagRules)
{
    // A kept summary (5, above a correlogram quotient of 1) opens on case C; Cancel makes no
    // table, raises nothing and writes what the dialog showed back.
    group->setOptionByte(2, 7 + 5);
    group->setOptionByte(3, 0);
    ShownDialog shown;
    scriptDialog(shown).type(701, "7").press(2);
    int code = 0;
    EXPECT_EQ(testWithoutOptions("", code), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown.checkedRadio, 691);
    EXPECT_EQ(group->optionByte(2), 7 + johansenCaseC);
    EXPECT_EQ(group->optionByte(3), 0);
    // The lag rules on OK: the default lag keeps no byte; 25 and more keep none either
    // (then too few observations for the test); 0 means no lags.
    struct Case {
        const char *typed;
        int byte3;
        int code;
    };
    const Case cases[] = {{"2", 0, 0}, {"1 4", 5, 0}, {"25", 0, 29}, {"0", 1, 0}};
    for (const Case &c : cases) {
        ShownDialog ignored;
        scriptDialog(ignored).check(693).type(701, c.typed).type(690, "").press(1);
        const std::string title = testWithoutOptions("", code);
        EXPECT_EQ(code, c.code) << c.typed;
        EXPECT_EQ(title.empty(), c.code != 0) << c.typed;
        EXPECT_EQ(group->optionByte(2) % 7, johansenCaseA) << c.typed;
        EXPECT_EQ(group->optionByte(3), c.byte3) << c.typed;
    }
    // A lag text starting with 0 opens as "0 0".
    ShownDialog zero;
    scriptDialog(zero).press(2);
    (void)testWithoutOptions("", code);
    EXPECT_EQ(zero.lags, "0 0");
}

TEST_F(JohansenDialog, ExogenousSeriesTypedInTheDialogEnterTheTest)
{
    ASSERT_EQ(run("series s1 = @trend * 0.01 + sin(@trend)"), 0);
    ShownDialog shown;
    scriptDialog(shown).check(691).type(690, "c s1").press(1);
    int code = 0;
    EXPECT_EQ(testWithoutOptions("", code), "Johansen Cointegration Test");
    EXPECT_EQ(code, 0);
    // The same test with the options road and the series after "@".
    std::vector<vstring> options{vstring("C"), vstring("2")};
    programState().commandInProgress = true;
    std::unique_ptr<viewObject> byOptions(
        makeGroupCointegrationTest(*group, vstring("@ s1"), options));
    programState().commandInProgress = false;
    ASSERT_NE(byOptions, nullptr);
    ShownDialog again;
    scriptDialog(again).press(1);
    std::unique_ptr<viewObject> viaDialog([&] {
        programState().commandInProgress = true;
        viewObject *v = makeGroupCointegrationTest(*group, vstring("@ s1"), {});
        programState().commandInProgress = false;
        return v;
    }());
    ASSERT_NE(viaDialog, nullptr);
    EXPECT_EQ(again.exogenous, "S1"); // the dialog case: upper unless lower case is chosen
    EXPECT_EQ(std::string(dynamic_cast<DenseTable *>(viaDialog.get())->toDisplayText().view()),
              std::string(dynamic_cast<DenseTable *>(byOptions.get())->toDisplayText().view()));
    clearError();
}

// The test of a VAR asks "Johansen Cointegration Test" with its restrictions page.
TEST_F(JohansenDialog, AVarsTestAsksItsPropertySheet)
{
    ASSERT_EQ(run("var v.ls 1 2 y1 y2 y3"), 0);
    VAR *var = asVAR(find("V"));
    ASSERT_NE(var, nullptr);
    const auto testAtTheTerminal = [&] {
        programState().commandInProgress = true;
        viewObject *view = makeCointegrationTest(*var, vstring(), {}, 1);
        programState().commandInProgress = false;
        return std::unique_ptr<viewObject>(view);
    };
    const auto enabled = [](const platform::Dialog &sheet, int id) {
        const platform::Window *item = sheet.control(id);
        return item && item->isEnabled();
    };

    // Pages; the restriction fields follow "&Impose Restrictions"; case D and lags "1 2".
    std::vector<std::string> titles;
    std::vector<bool> fields;
    platform::scriptedDialogs()
        .script("Johansen Cointegration Test")
        .then([&](platform::Dialog &sheet) {
            titles = dynamic_cast<platform::PropertySheet &>(sheet).tabTitles();
        })
        .page(1)
        .then([&](platform::Dialog &sheet) { fields.push_back(enabled(sheet, 3153)); })
        .check(3158)
        .then([&](platform::Dialog &sheet) {
            for (int id : {3153, 3154, 3155})
                fields.push_back(enabled(sheet, id));
        })
        .check(3158, false)
        .page(0)
        .check(3162)
        .type(3152, "1 2")
        .press(1);
    std::unique_ptr<viewObject> asked = testAtTheTerminal();
    ASSERT_NE(asked, nullptr) << errorMessageText().toStdString();
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Cointegration Test Specification:", "VEC Restrictions"}));
    EXPECT_EQ(fields, (std::vector<bool>{false, true, true, true}));
    ASSERT_NE(var->johansenSpec, nullptr);
    EXPECT_EQ(var->johansenSpec->trendCase, johansenCaseD);
    EXPECT_EQ(std::string(var->johansenSpec->lagText.view()), "1 2");
    EXPECT_EQ(var->johansenSpec->restrict, 0);
    // The same test as the options give.
    std::vector<vstring> options{vstring("D")};
    programState().commandInProgress = true;
    std::unique_ptr<viewObject> typed(makeCointegrationTest(*var, vstring("1 2"), options, 1));
    programState().commandInProgress = false;
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(std::string(dynamic_cast<DenseTable *>(asked.get())->toDisplayText().view()),
              std::string(dynamic_cast<DenseTable *>(typed.get())->toDisplayText().view()));

    // Cancel runs nothing and keeps the settings.
    platform::scriptedDialogs().script("Johansen Cointegration Test").check(3159).press(2);
    EXPECT_EQ(testAtTheTerminal(), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(var->johansenSpec->trendCase, johansenCaseD);

    // Restrictions imposed: the text reaches the VAR and the restricted test
    // runs, its table with the restricted section.
    platform::scriptedDialogs()
        .script("Johansen Cointegration Test")
        .page(1)
        .check(3158)
        .type(3153, "B(1,1)=1")
        .press(1);
    std::unique_ptr<viewObject> restricted = testAtTheTerminal();
    ASSERT_NE(restricted, nullptr) << errorMessageText().toStdString();
    EXPECT_NE(std::string(dynamic_cast<DenseTable *>(restricted.get())->toDisplayText().view())
                  .find("Tests of cointegration restrictions:"),
              std::string::npos);
    ASSERT_NE(var->cointRestrictionText, nullptr);
    std::string text;
    var->cointRestrictionText->copyTextTo(text);
    EXPECT_EQ(text, "B(1,1)=1");

    // Without restrictions allowed the sheet has the specification page alone.
    CointTestTransfer record;
    platform::scriptedDialogs()
        .script("Johansen Cointegration Test")
        .then([&](platform::Dialog &sheet) {
            titles = dynamic_cast<platform::PropertySheet &>(sheet).tabTitles();
        });
    EXPECT_EQ(runCointTestPropertySheet(nullptr, record, 0, *var), 2);
    EXPECT_EQ(titles, std::vector<std::string>{"Cointegration Test Specification:"});

    // In a program COINT without a trend option still fails.
    programState().programRunning = true;
    programState().commandInProgress = true;
    EXPECT_EQ(makeCointegrationTest(*var, vstring(), {}, 1), nullptr);
    EXPECT_EQ(errorCode(), errMessageInSubject);
    EXPECT_EQ(errorSubject(), vstring("COINT command requires trend specification option."));
    programState().programRunning = false;
    programState().commandInProgress = false;
    clearError();
}

} // namespace
} // namespace zolvin
