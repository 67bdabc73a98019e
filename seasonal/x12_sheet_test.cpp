// x12_sheet_test.cpp: the "X12 Options" sheet: what it opens on, the choices it gives back
// (against the spec file written by the stand-in run), the outlier lists and their dates, and
// the base name refused after OK.
#include "seasonal/x12_sheet.h"

#include "core/text/error_codes.h"
#include "seasonal/outside_programs.h"
#include "seasonal/seasonal_test_session.h"
#include "seasonal/x12_options.h"
#include "seasonal/x12_run.h"

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using platform::Dialog;
using platform::DropDownList;
using platform::isControlChecked;

// Drives the options sheet through scripted dialogs and checks what it shows, what it leaves in
// the options and what the run writes to the spec file. A test first queues its answers with the
// driver, the inner dialogs ahead of the sheet that opens them; x12() then runs the procedure, and
// the answers are used up as the dialogs open. After that the test reads x12Options(), the spec
// text, or values its lambdas stored while a dialog was open. The options are shared between runs,
// so the fixture resets them around each test. The last test needs no fixture: it passes outlier
// entries straight through parsing, date checking and formatting.
class X12SheetSession : public seasonal_testing::OutsideRunSession {
protected:
    void SetUp() override
    {
        OutsideRunSession::SetUp();
        installProgram("x12_standin", {"X12A"});
        // Puts the program in the state the tests open the sheet in: a command in progress, no
        // program running and dialogs available.
        programState().commandInProgress = true;
        programState().programRunning = false;
        dialogState().dialogsAvailable = true;
        x12Options().resetAll();
        // Both lists are emptied explicitly, so a test never starts with outliers chosen by
        // another.
        x12Options().x11Outliers.clear();
        x12Options().arimaOutliers.clear();
    }
    void TearDown() override
    {
        // The options outlive the fixture object, so they are reset here before the base class
        // takes down the session.
        x12Options().resetAll();
        OutsideRunSession::TearDown();
    }
    // X12 without options (the sheet opens): the error code (cleared).
    int x12(const char *name, const char *arguments = "")
    {
        // lastTable takes over the returned table and drops the one from the previous run; after a
        // cancelled sheet it holds null.
        lastTable.reset(x12Procedure(*seriesNamed(name), {}, vstring(arguments)));
        // The code has to be read before clearError() wipes it, and the clearing lets the next
        // call in the same test start with no error pending.
        const int code = errorCode();
        clearError();
        return code;
    }
    // Reads the file anew at each call, so call it after the x12() run whose spec is wanted.
    std::string spec() const { return seasonal_testing::readFile(temp("QZX12TMP.SPC")); }
    void monthly()
    {
        // A failed ASSERT in a helper leaves only monthly(), not the test that called it.
        ASSERT_EQ(run("create m 1990:01 1999:12"), 0);
        std::vector<double> x(120);
        // A monthly pattern on a rising line: element 13 is 50 + 1 + 1.3 = 52.3. Every value is
        // positive, as a multiplicative adjustment requires.
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 50 + static_cast<double>(i % 12) + 0.1 * static_cast<double>(i);
        makeSeries("X", x);
    }
    static std::string text(const Dialog &dialog, int id)
    {
        // An absent control gives "(none)", so a comparison fails with a readable text instead of
        // following a null pointer.
        const auto *control = dynamic_cast<const platform::Control *>(dialog.control(id));
        return control ? control->text() : "(none)";
    }
    static int selected(const Dialog &dialog, int id)
    {
        const auto *list = dynamic_cast<const DropDownList *>(dialog.control(id));
        // -2 cannot be mistaken for a list index, so a missing list never passes for a selection.
        return list ? list->selected() : -2;
    }
    static bool enabled(const Dialog &dialog, int id)
    {
        // A control that does not exist also counts as not enabled.
        return dialog.control(id) && dialog.control(id)->isEnabled();
    }
    // Google Test builds a new fixture object for each test, so each test starts with its own
    // driver.
    platform::TestDriver driver;
};

TEST_F(X12SheetSession, OpensOnTheKeptChoices)
{
    monthly();
    // The lambdas capture this map by reference and run only inside x12(), so it must be declared
    // outside the script and stay alive until that call returns.
    std::map<std::string, std::string> seen;
    driver.scriptDialog("X12Options")
        .then([&](Dialog &sheet) {
            seen["mult"] = isControlChecked(sheet, x12Multiplicative) ? "1" : "0";
            seen["auto"] = isControlChecked(sheet, x12TrendAutomatic) ? "1" : "0";
            seen["length"] = text(sheet, x12TrendLength);
            seen["lengthOn"] = enabled(sheet, x12TrendLength) ? "1" : "0";
            const auto *filter = dynamic_cast<DropDownList *>(sheet.control(x12SeasonalFilter));
            seen["filter"] = filter ? filter->items()[filter->selected()] : "";
            int saves = 0;
            // Each checked box adds one, so a sum of 0 shows that none of the six is checked.
            for (int id : {x12SaveD10, x12SaveD11, x12SaveD12, x12SaveD13, x12SaveD16, x12SaveD18})
                saves += isControlChecked(sheet, id);
            seen["saves"] = std::to_string(saves);
            // Pages count from 0. The model controls are read after their page has been selected.
            sheet.selectPage(1);
            seen["arima"] = text(sheet, x12ArimaModel);
            seen["file"] = text(sheet, x12ModelFile);
        })
        .press(2);
    EXPECT_EQ(x12("X", "x"), 0); // Cancel: no error, no output
    EXPECT_EQ(lastTable, nullptr);
    EXPECT_EQ(seen["mult"], "1");
    EXPECT_EQ(seen["auto"], "1");
    EXPECT_EQ(seen["length"], "13");
    EXPECT_EQ(seen["lengthOn"], "0");
    EXPECT_EQ(seen["filter"], "Auto (X12 default)");
    EXPECT_EQ(seen["saves"], "0");
    EXPECT_EQ(seen["arima"], "(0 1 1)(0 1 1)");
    // The sheet may show the path in lower or in upper case, so both spellings are built and
    // either one is accepted.
    std::string lowered = joinPath(seasonalProgramFolder(), "X12A.MDL");
    std::string upper = lowered;
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen["file"] == lowered || seen["file"] == upper) << seen["file"];

    // A quarterly series: the monthly-only choices are cleared and their controls disabled.
    ASSERT_EQ(run("create q 1990:1 2004:4"), 0);
    // Sixty values fill the range: 15 years of 4 quarters.
    makeSeries("Q", std::vector<double>(60, 7.0));
    // These choices are written straight into the live options before the sheet opens, as if kept
    // from a monthly series, so the sheet itself has to clear them.
    X12Options &o = x12Options();
    o.labor = o.thanksgiving = true;
    o.tradingDay = 3;
    o.calendarPlacement = 1;
    // Looking up a missing key inserts false. The checks for disabled controls would therefore
    // pass even if the lambda never ran; the check that Easter and day of week are enabled proves
    // that it did.
    std::map<int, bool> on;
    driver.scriptDialog("X12Options")
        .then([&](Dialog &sheet) {
            seen["length"] = text(sheet, x12TrendLength);
            sheet.selectPage(2);
            for (int id : {x12Labor, x12Thanksgiving, x12Stock, x12Easter, x12DayOfWeek})
                on[id] = enabled(sheet, id);
            seen["laborChecked"] = isControlChecked(sheet, x12Labor) ? "1" : "0";
            seen["none"] = isControlChecked(sheet, x12NoTradingDay) ? "1" : "0";
        })
        .press(2);
    EXPECT_EQ(x12("Q", "q"), 0);
    // The same field showed 13 for the monthly series, so the length shown follows the frequency.
    EXPECT_EQ(seen["length"], "5");
    EXPECT_FALSE(on[x12Labor] || on[x12Thanksgiving] || on[x12Stock]);
    EXPECT_TRUE(on[x12Easter] && on[x12DayOfWeek]);
    EXPECT_EQ(seen["laborChecked"], "0");
    EXPECT_EQ(seen["none"], "1");
}

// Each row answers the sheet's controls and names the texts the options and the spec file
// must then hold.
TEST_F(X12SheetSession, AnswersBecomeOptionsAndSpecLines)
{
    monthly();
    struct Case {
        const char *what;
        std::vector<std::pair<int, std::string>> answers;
        std::vector<std::string> inSpec;
        std::vector<std::string> notInSpec;
        // May be empty (nullptr in the table); the loop tests it first, because calling an empty
        // std::function throws.
        std::function<void(const X12Options &)> check;
    };
    // Combo answers are indexes, not the numbers written to the spec. Thanksgiving index 0 gives
    // thank[-8] and index 25 gives thank[17], so the window is the index minus 8; stock day index
    // 4 gives tdstock[5], the index plus 1. The save row checks D11 before D10 and still expects
    // D10 first: the order comes from the table codes, not from the clicks. The blanks before the
    // save codes and after the regressors are part of the stored texts.
    const std::vector<Case> cases = {
        {"fixed trend",
         {{x12TrendFixed, "1"}, {x12TrendLength, "13"}},
         {"trendma = 13"},
         {},
         nullptr},
        {"automatic trend", {{x12TrendAutomatic, "1"}}, {}, {"trendma"}, nullptr},
        {"save boxes in their order",
         {{x12SaveD11, "1"}, {x12SaveD10, "1"}},
         {"save = ( D10 D11)"},
         {},
         [](const X12Options &o) { EXPECT_EQ(o.saveTables.toStdString(), " D10 D11"); }},
        {"easter in the ARIMA step",
         {{x12PlacementArima, "1"}, {x12Easter, "1"}},
         {"easter[8]"},
         {},
         [](const X12Options &o) { EXPECT_EQ(o.regressors.toStdString(), "easter[8] "); }},
        {"thanksgiving window 0",
         {{x12PlacementArima, "1"}, {x12Thanksgiving, "1"}, {x12ThanksgivingWindow, "0"}},
         {"thank[-8]"},
         {},
         nullptr},
        {"thanksgiving window 25",
         {{x12PlacementArima, "1"}, {x12Thanksgiving, "1"}, {x12ThanksgivingWindow, "25"}},
         {"thank[17]"},
         {},
         nullptr},
        {"stock day 4 in the X-11 step",
         {{x12PlacementX11, "1"}, {x12Stock, "1"}, {x12StockDay, "4"}},
         {"tdstock[5]"},
         {},
         [](const X12Options &o) {
             // The chosen placement decides which list receives the regressor: with the X-11 step
             // it goes here, and the ARIMA list must stay empty.
             EXPECT_EQ(o.x11Regressors.toStdString(), "tdstock[5] ");
             EXPECT_TRUE(o.regressors.isEmpty());
         }},
        {"only if significant",
         {{x12PlacementArima, "1"}, {x12DayOfWeek, "1"}, {x12OnlyIfSignificant, "1"}},
         {"aictest"},
         {},
         [](const X12Options &o) { EXPECT_TRUE(o.aicX11 && o.aicRegression); }},
        {"constant and seasonal dummies",
         {{x12Constant, "1"}, {x12SeasonalDummies, "1"}},
         {"const seasonal"},
         {},
         [](const X12Options &o) { EXPECT_EQ(o.regressors.toStdString(), "const seasonal "); }},
        {"additive mode and D11",
         {{x12Additive, "1"}, {x12SaveD11, "1"}},
         {"mode = add", "save = ( D11)"},
         {},
         nullptr},
    };
    for (const Case &c : cases) {
        // OK keeps the choices for the next run, so without this reset each row would start from
        // the answers of the row before.
        x12Options().resetAll();
        platform::DialogScript &script = driver.scriptDialog("X12Options");
        for (const auto &[id, value] : c.answers)
            script.set(id, value);
        script.press(1);
        // An ASSERT, because after a failed run the spec file could still be the one written for
        // an earlier row.
        ASSERT_EQ(x12("X", "x"), 0) << c.what;
        // Counts script steps the dialog did not accept. Without this check, a row that only
        // expects a text to be absent could pass although its answer never reached the control.
        ASSERT_EQ(driver.dialogs().runs().back().refusedSteps, 0) << c.what;
        const std::string written = spec();
        for (const std::string &line : c.inSpec)
            EXPECT_NE(written.find(line), std::string::npos) << c.what << "\n" << written;
        for (const std::string &line : c.notInSpec)
            EXPECT_EQ(written.find(line), std::string::npos) << c.what << "\n" << written;
        if (c.check)
            c.check(x12Options());
    }
    // After an in-line model, choosing a model file runs automdl with no arima block (1104
    // would follow from both).
    x12Options().resetAll();
    driver.scriptDialog("X12Options").set(x12InLine, "1").press(1);
    ASSERT_EQ(x12("X", "x"), 0);
    EXPECT_NE(spec().find("arima{"), std::string::npos);
    // The temporary stream is closed at the end of this statement, so the model file is complete
    // on disk before the run reads it.
    std::ofstream(joinPath(seasonalProgramFolder(), "X12A.MDL")) << "(0 1 1)(0 1 1) *\n";
    // The options are deliberately not reset here: the in-line choice from the previous run is
    // still in force and has to give way to the model file.
    driver.scriptDialog("X12Options").set(x12FromFile, "1").press(1);
    ASSERT_EQ(x12("X", "x"), 0);
    EXPECT_EQ(spec().find("arima{"), std::string::npos);
    EXPECT_NE(spec().find("automdl{"), std::string::npos);
}

TEST_F(X12SheetSession, AnEmptiedBaseNameEndsTheRunWith1103)
{
    monthly();
    driver.scriptDialog("X12Options").set(x12BaseName, "").press(1);
    // The sheet closes normally on OK; the empty name is refused by the run after it, and the
    // error comes back as the procedure's code.
    EXPECT_EQ(x12("X", "x"), errX12BaseName);
    // The sheet's field takes 19 characters.
    driver.scriptDialog("X12Options").set(x12BaseName, std::string(20, 'A')).press(2);
    EXPECT_EQ(x12("X", "x"), 0);
    // Twenty characters are one more than the field takes, so the set step is refused. Cancel then
    // ends the run without an error.
    EXPECT_EQ(driver.dialogs().runs().back().refusedSteps, 1);
}

TEST_F(X12SheetSession, OutlierEntriesAndTheirDates)
{
    // The date scripts answer with list indexes: year 5 is 1990 + 5 = 1995, and period 9, counted
    // from 0, is October.
    monthly();
    // Add October 1995 to the ARIMA list, twice: one entry; a ramp March-October 1995.
    for (int round = 0; round < 2; ++round)
        driver.scriptDialog("X12OptOutlierDate")
            .set(x12DateFirstYear, "5")
            .set(x12DateFirstPeriod, "9")
            .press(1);
    driver.scriptDialog("X12OptOutlierDate")
        .set(x12DateRamp, "1")
        .set(x12DateFirstYear, "5")
        .set(x12DateFirstPeriod, "2")
        .set(x12DateSecondYear, "5")
        .set(x12DateSecondPeriod, "9")
        .press(1);
    // The X-11 list offers the additive outlier only.
    std::map<int, bool> on;
    driver.scriptDialog("X12OptOutlierDate")
        .then([&](Dialog &dialog) {
            for (int id : {x12DateAdditive, x12DateLevelShift, x12DateTemporary, x12DateRamp})
                on[id] = enabled(dialog, id);
            // Only a ramp has a second date, so for an additive outlier the second year must be
            // hidden, not merely disabled.
            on[x12DateSecondYear] = dialog.control(x12DateSecondYear)->isVisible();
            // Shown: the screen follows the dialog's shown controls once it hides some.
            on[x12DateFirstYear] = dialog.control(x12DateFirstYear)->isVisible() &&
                                   dialog.control(x12DateAdditive)->isVisible() &&
                                   dialog.control(1)->isVisible();
        })
        .set(x12DateFirstYear, "0")
        .set(x12DateFirstPeriod, "0")
        .press(1);
    // The four Add presses use up the four date scripts in the order they were queued: October
    // 1995 twice, the ramp, then the X-11 entry. Changing the order of either side would pair them
    // wrongly.
    driver.scriptDialog("X12Options")
        .page(3)
        .press(x12ArimaAdd)
        .press(x12ArimaAdd)
        .press(x12ArimaAdd)
        .press(x12X11Add)
        .press(1);
    ASSERT_EQ(x12("X", "x"), 0);
    // A reference to the live options, so the later checks in this test see the result of each new
    // run without fetching it again.
    const X12Options &o = x12Options();
    ASSERT_EQ(o.arimaOutliers.size(), 2u);
    EXPECT_EQ(o.arimaOutliers[0].toStdString(), "ao1995.10");
    EXPECT_EQ(o.arimaOutliers[1].toStdString(), "rp1995.03-1995.10");
    ASSERT_EQ(o.x11Outliers.size(), 1u);
    EXPECT_EQ(o.x11Outliers[0].toStdString(), "ao1990.01");
    EXPECT_TRUE(on[x12DateAdditive]);
    EXPECT_FALSE(on[x12DateLevelShift] || on[x12DateTemporary] || on[x12DateRamp]);
    EXPECT_FALSE(on[x12DateSecondYear]);
    EXPECT_TRUE(on[x12DateFirstYear]);
    // The run builds the regressor texts from the lists, in list order and with a blank after each
    // entry.
    EXPECT_EQ(o.regressors.toStdString(), "ao1995.10 rp1995.03-1995.10 ");
    EXPECT_EQ(o.x11Regressors.toStdString(), "ao1990.01 ");
    EXPECT_NE(spec().find("ao1995.10"), std::string::npos);

    // Edit opens on 1995 and period 10; a level shift on the first period is 1117 and the
    // dialog opens again on the same choice; Cancel keeps the list.
    int year = -1, period = -1, shiftAgain = 0;
    driver.scriptDialog("X12OptOutlierDate")
        .then([&](Dialog &dialog) {
            year = selected(dialog, x12DateFirstYear);
            period = selected(dialog, x12DateFirstPeriod);
        })
        .set(x12DateLevelShift, "1")
        .set(x12DateFirstYear, "0")
        .set(x12DateFirstPeriod, "0")
        .press(1);
    // The refused date makes the dialog open a second time, so a second script has to be waiting
    // for it.
    driver.scriptDialog("X12OptOutlierDate")
        .then([&](Dialog &dialog) {
            shiftAgain = isControlChecked(dialog, x12DateLevelShift) &&
                         selected(dialog, x12DateFirstYear) == 0 &&
                         selected(dialog, x12DateFirstPeriod) == 0;
        })
        .press(2);
    // Edit works on the selected entry, here the first one, which is why the dialog is expected to
    // open on ao1995.10.
    driver.scriptDialog("X12Options").page(3).press(x12ArimaEdit).press(1);
    // The 1117 raised for the refused date is dealt with inside the sheet and does not become the
    // result of the run.
    ASSERT_EQ(x12("X", "x"), 0);
    EXPECT_EQ(year, 5);
    EXPECT_EQ(period, 9);
    EXPECT_TRUE(shiftAgain);
    EXPECT_EQ(o.arimaOutliers.size(), 2u);
    EXPECT_EQ(o.arimaOutliers[0].toStdString(), "ao1995.10");

    // Remove asks first: No keeps the entry, Yes removes it.
    driver.scriptDialog("YNQuestion").press(7);
    driver.scriptDialog("YNQuestion").press(6);
    // The first press meets the No and the second the Yes. Both act on the first entry, so the
    // ramp is the one left.
    driver.scriptDialog("X12Options").page(3).press(x12ArimaRemove).press(x12ArimaRemove).press(1);
    ASSERT_EQ(x12("X", "x"), 0);
    ASSERT_EQ(o.arimaOutliers.size(), 1u);
    EXPECT_EQ(o.arimaOutliers[0].toStdString(), "rp1995.03-1995.10");

    // Another series starts with empty lists.
    makeSeries("Y", std::vector<double>(120, 3.0));
    bool empty = false;
    driver.scriptDialog("X12Options")
        .page(3)
        .then([&](Dialog &sheet) {
            const auto *a = dynamic_cast<DropDownList *>(sheet.control(x12ArimaOutliers));
            const auto *b = dynamic_cast<DropDownList *>(sheet.control(x12X11Outliers));
            empty = a && b && a->items().empty() && b->items().empty();
        })
        .press(1);
    ASSERT_EQ(x12("Y", "y"), 0);
    EXPECT_TRUE(empty);
    // The sheet was closed with OK, so the options themselves must now be empty, not just the
    // lists on the page.
    EXPECT_TRUE(o.arimaOutliers.empty());

    // Nor does a series of the same name in another workfile inherit the outliers chosen in
    // the first.
    driver.scriptDialog("X12OptOutlierDate")
        .set(x12DateFirstYear, "5")
        .set(x12DateFirstPeriod, "9")
        .press(1);
    driver.scriptDialog("X12Options").page(3).press(x12ArimaAdd).press(1);
    ASSERT_EQ(x12("X", "x"), 0);
    ASSERT_EQ(o.arimaOutliers.size(), 1u);
    // Creates a new workfile with another X of the same range, so the name alone cannot tell the
    // two series apart.
    monthly();
    // 99 left over means the lambda never ran and 98 means the list was not found, so neither can
    // pass for the expected 0.
    std::size_t shown = 99;
    driver.scriptDialog("X12Options")
        .page(3)
        .then([&](Dialog &sheet) {
            const auto *a = dynamic_cast<DropDownList *>(sheet.control(x12ArimaOutliers));
            shown = a ? a->items().size() : 98;
        })
        .press(2);
    ASSERT_EQ(x12("X", "x"), 0);
    EXPECT_EQ(shown, 0u);
}

TEST(X12OutlierDates, EntriesParseAndCheckAgainstTheSample)
{
    // The sample starts in March and ends in November, so the rows can test its edges inside a
    // year and not only by whole years.
    X12SheetTransfer sample;
    sample.periods = 12;
    sample.firstYear = 1990;
    sample.firstPeriod = 3;
    sample.lastYear = 1999;
    sample.lastPeriod = 11;
    struct Row {
        const char *entry;
        int ok;        // parsed
        int firstYear; // index
        int firstPeriod;
        int secondYear;
        int secondPeriod;
        int check; // 0, 1117 or 1118
    };
    // Year indexes count from 1990 and period indexes from January, not from the sample's first
    // period: 1995.10 gives 5 and 9, and 1990.03 gives 0 and 2. An entry with one date repeats it
    // as the second date. A ramp must lie in the sample with both dates and must not run
    // backwards.
    const Row rows[] = {
        {"ao1995.10", 1, 5, 9, 5, 9, 0},
        {"LS1990.03", 1, 0, 2, 0, 2, errX12OutlierOutsideSample}, // a shift needs a date before
        {"tc1990.03", 1, 0, 2, 0, 2, 0},
        {"ao1990.02", 1, 0, 1, 0, 1, errX12OutlierOutsideSample},
        {"ao1999.11", 1, 9, 10, 9, 10, 0},
        {"ao1999.12", 1, 9, 11, 9, 11, errX12OutlierOutsideSample},
        {"rp1995.03-1995.10", 1, 5, 2, 5, 9, 0},
        {"rp1995.10-1995.03", 1, 5, 9, 5, 2, errX12RampDates},
        {"rp1999.10-1999.12", 1, 9, 9, 9, 11, errX12OutlierOutsideSample},
        {"xx1995.01", 0, 0, 0, 0, 0, 0},
    };
    for (const Row &row : rows) {
        OutlierDateChoice choice;
        const bool parsed = parseX12Outlier(row.entry, sample, choice);
        EXPECT_EQ(parsed, row.ok != 0) << row.entry;
        if (!parsed) {
            EXPECT_EQ(errorCode(), errInternal);
            // Position 0 means the message begins with this text; whatever follows it is not
            // checked.
            EXPECT_EQ(errorMessageText().toStdString().find("unknown X12 outlier type"), 0u);
            clearError();
            continue;
        }
        EXPECT_EQ(choice.firstYearIndex, row.firstYear) << row.entry;
        EXPECT_EQ(choice.firstPeriodIndex, row.firstPeriod) << row.entry;
        EXPECT_EQ(choice.secondYearIndex, row.secondYear) << row.entry;
        EXPECT_EQ(choice.secondPeriodIndex, row.secondPeriod) << row.entry;
        // The check returns its code without setting an error, so nothing has to be cleared before
        // the next row.
        EXPECT_EQ(checkX12OutlierDates(choice, sample), row.check) << row.entry;
        // Formatting writes the type in lower case, so LS1990.03 comes back as ls1990.03 and the
        // expected text is lowered to match.
        std::string back = row.entry;
        for (char &c : back)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(x12OutlierEntry(choice, sample), back);
    }
}

} // namespace
} // namespace zolvin
