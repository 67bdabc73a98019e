// tramo_sheet_test.cpp: the "TRAMO/SEATS Options" sheet: its enabling rules, the regressor and
// outlier lists and their dialogs, the entry texts read back, and the sheet opened again until
// its choices pass.
#include "seasonal/tramo_sheet.h"

#include "core/text/error_codes.h"
#include "seasonal/seasonal_test_session.h"
#include "seasonal/tramo_run.h"

namespace zolvin {
namespace {

using platform::Dialog;
using platform::DropDownList;
using platform::isControlChecked;

// Plays scripted answers into the sheet and its child dialogs, then checks what reached the
// options and the controls. A test makes a workfile and a series, queues scripts on driver by
// template name and calls tramo(), which runs the procedure without options. Scripts have to be
// queued before that call, because the dialogs open and close inside it; what they see goes out
// through captured locals. The options are shared program state, so the fixture saves them and
// puts them back. The entry texts are tested at the end without a session.
class TramoSheetSession : public seasonal_testing::OutsideRunSession {
protected:
    void SetUp() override
    {
        OutsideRunSession::SetUp();
        installProgram("tramo_standin", {"tramo"});
        installProgram("seats_standin", {"SEATS"});
        savedOptions = tramoSeatsOptions();
        programState().commandInProgress = true;
        programState().programRunning = false;
        dialogState().dialogsAvailable = true;
    }
    void TearDown() override
    {
        tramoSeatsOptions() = savedOptions;
        OutsideRunSession::TearDown();
    }
    // TRAMOSEATS without options (the sheet opens): the error code (cleared).
    int tramo(const char *name)
    {
        lastTable.reset(runTramoSeatsProcedure(*seriesNamed(name), {}, vstring("")));
        // Read before clearing; a code left pending would spill into the next run of the same
        // test.
        const int code = errorCode();
        clearError();
        return code;
    }
    // Makes 120 months of data in a 144-month workfile, which leaves 24 months after the sample.
    // An ASSERT that fails here ends only this helper, so the calling test would go on without its
    // series.
    void monthly(const char *name = "X")
    {
        // The workfile reaches past the sample: regressors cover the forecasts.
        ASSERT_EQ(run("create m 1985:01 1996:12"), 0);
        ASSERT_EQ(run("smpl 1985:01 1994:12"), 0);
        std::vector<double> x(120);
        // A rising line plus a yearly pattern, positive throughout: i = 13 gives 100 + 1 + 6.5 =
        // 107.5.
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 100 + static_cast<double>(i % 12) + 0.5 * static_cast<double>(i);
        makeSeries(name, x);
    }
    // A control that does not exist counts as disabled, so an expected false does not show that
    // the id is there.
    static bool enabled(const Dialog &dialog, int id)
    {
        return dialog.control(id) && dialog.control(id)->isEnabled();
    }
    // The "(none)" entry tells a missing control, or one of another kind, from a list that is
    // empty.
    static std::vector<std::string> items(const Dialog &dialog, int id)
    {
        const auto *list = dynamic_cast<const DropDownList *>(dialog.control(id));
        return list ? list->items() : std::vector<std::string>{"(none)"};
    }
    platform::TestDriver driver;
    qzTramoSeatsOptions savedOptions;
};

TEST_F(TramoSheetSession, PagesEnableByTheirChoices)
{
    monthly();
    // Filled while the sheet is open and checked after it closes. A key that was not set reads as
    // false, so the expected trues are what show that the steps ran.
    std::map<std::string, bool> seen;
    driver.scriptDialog("TramoSeatsOptions")
        .set(3118, "1")
        .set(3114, "1")
        .set(3102, "1")
        .then([&](Dialog &sheet) {
            seen["AR"] = enabled(sheet, 3107);
            seen["SMA"] = enabled(sheet, 3111);
            seen["D"] = enabled(sheet, 3109);
            seen["SD"] = enabled(sheet, 3112);
        })
        .set(3114, "0")
        .then([&](Dialog &sheet) {
            // Joined by "or" and expected false, so both 3118 and 3122 must be off. The tick in
            // 3118 stays although the control is disabled.
            seen["SA on"] = enabled(sheet, 3118) || enabled(sheet, 3122);
            seen["SA kept"] = isControlChecked(sheet, 3118);
            seen["HAT on"] = enabled(sheet, 3115);
        })
        .set(3106, "0")
        .then([&](Dialog &sheet) {
            seen["td none"] = enabled(sheet, 3127) || enabled(sheet, 3150) || enabled(sheet, 3151);
        })
        .set(3106, "1")
        .then([&](Dialog &sheet) {
            // Choosing 1 in 3106 opens 3127 and 3150 but not 3151, which waits until 3150 is
            // ticked.
            seen["td on"] = enabled(sheet, 3127) && enabled(sheet, 3150);
            seen["holiday edit"] = enabled(sheet, 3151);
        })
        .set(3150, "1")
        .then([&](Dialog &sheet) { seen["holiday edit after"] = enabled(sheet, 3151); })
        .set(3104, "1")
        .then([&](Dialog &sheet) { seen["user outliers"] = enabled(sheet, 3136); })
        .press(2);
    EXPECT_EQ(tramo("X"), 0);
    EXPECT_FALSE(seen["AR"] || seen["SMA"]);
    EXPECT_TRUE(seen["D"] && seen["SD"]);
    EXPECT_FALSE(seen["SA on"]);
    EXPECT_TRUE(seen["SA kept"]);
    EXPECT_TRUE(seen["HAT on"]);
    EXPECT_FALSE(seen["td none"]);
    EXPECT_TRUE(seen["td on"]);
    EXPECT_FALSE(seen["holiday edit"]);
    EXPECT_TRUE(seen["holiday edit after"]);
    EXPECT_FALSE(seen["user outliers"]);
}

TEST_F(TramoSheetSession, RegressorAndOutlierLists)
{
    monthly();
    // X1 is filled over the whole workfile, forecast months included, before the sample goes back
    // to the 120 months of X.
    ASSERT_EQ(run("smpl @all"), 0);
    ASSERT_EQ(run("series X1 = 1 + @trend"), 0);
    ASSERT_EQ(run("smpl 1985:01 1994:12"), 0);
    qzTramoSeatsOptions &o = tramoSeatsOptions();
    o.regressorEntries.clear();
    o.outlierEntries.clear();
    o.runType = 2;
    o.tradingDays = 1;
    // X1 as a holiday with Trend, twice: one entry; with Cycle a second; a name that is no
    // series nor group is 1158 and the dialog opens again.
    for (const char *effect : {"1", "1", "2"})
        driver.scriptDialog("TramoExogChild")
            .set(3132, "x1")
            .set(3133, "1")
            .set(3134, effect)
            .press(1);
    bool keptName = false;
    driver.scriptDialog("TramoExogChild").set(3132, "nosuch").press(1);
    driver.scriptDialog("TramoExogChild")
        .then([&](Dialog &dialog) {
            const auto *edit = dynamic_cast<const platform::Control *>(dialog.control(3132));
            keptName = edit && edit->text() == "nosuch";
        })
        .press(2);
    // October 1990 as an additive outlier.
    driver.scriptDialog("TramoOutlierChild").set(3146, "5").set(3147, "9").press(1);
    // Four presses of 3128 use up five TramoExogChild scripts: the fourth opens the dialog for the
    // unknown name, then once more with that name still in its edit, where button 2 ends it.
    driver.scriptDialog("TramoSeatsOptions")
        .page(1)
        .press(3128)
        .press(3128)
        .press(3128)
        .press(3128)
        .page(2)
        .press(3136)
        .press(1);
    ASSERT_EQ(tramo("X"), 0);
    EXPECT_TRUE(keptName);
    // Duplicates are judged by the whole entry, not by the name: X1 stays twice because the
    // effects differ. The typed x1 is stored in capitals.
    EXPECT_EQ(o.regressorEntries,
              (std::vector<std::string>{"X1(holiday, regeff=trd)", "X1(holiday, regeff=cyc)"}));
    // Year index 5 counts from 1985 and period index 9 stands for the tenth month. October is
    // written 1990.1, while January would be 1990.01.
    EXPECT_EQ(o.outlierEntries, (std::vector<std::string>{"ao=1990.1, regeff=add"}));

    // Edit opens on October 1990; Remove asks, and No keeps the entry.
    int year = -1, period = -1;
    driver.scriptDialog("TramoOutlierChild")
        .then([&](Dialog &dialog) {
            // Must give back the 5 and 9 behind 1990.1, so reading the entry may not take .1 for
            // January.
            year = dynamic_cast<DropDownList *>(dialog.control(3146))->selected();
            period = dynamic_cast<DropDownList *>(dialog.control(3147))->selected();
        })
        .press(2);
    std::string question;
    driver.scriptDialog("YNQuestion")
        .then([&](Dialog &dialog) {
            if (const auto *text = dynamic_cast<const platform::Control *>(dialog.control(101)))
                question = text->text();
        })
        .press(7);
    // The script selects no entry before Remove, yet the question names the first one.
    driver.scriptDialog("TramoSeatsOptions").page(2).press(3137).page(1).press(3130).press(1);
    ASSERT_EQ(tramo("X"), 0);
    EXPECT_EQ(year, 5);
    EXPECT_EQ(period, 9);
    EXPECT_EQ(o.regressorEntries.size(), 2u);
    EXPECT_EQ(question, "Remove X1(holiday, regeff=trd) from list?");

    // Another series: the outliers emptied, the regressors kept.
    makeSeries("Y", std::vector<double>(120, 5.0));
    // Both start as the reverse of what is expected, so a script that does not run fails the
    // checks.
    std::vector<std::string> outliers{"x"}, regressors;
    driver.scriptDialog("TramoSeatsOptions")
        .page(2)
        .then([&](Dialog &sheet) { outliers = items(sheet, 3139); })
        .page(1)
        .then([&](Dialog &sheet) { regressors = items(sheet, 3131); })
        .press(2);
    EXPECT_EQ(tramo("Y"), 0);
    EXPECT_TRUE(outliers.empty());
    EXPECT_EQ(regressors.size(), 2u);
}

// On annual data the outlier dialog hides its period, the other controls still shown, and the
// entry names the year alone.
TEST_F(TramoSheetSession, AnnualOutliersNameTheYearAlone)
{
    // Forty years with a sample of thirty, so ten years lie past the sample.
    ASSERT_EQ(run("create a 1980 2019"), 0);
    ASSERT_EQ(run("smpl 1980 2009"), 0);
    std::vector<double> x(40);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 100 + 0.5 * static_cast<double>(i) + static_cast<double>(i % 3);
    makeSeries("X", x);
    qzTramoSeatsOptions &o = tramoSeatsOptions();
    o.outlierEntries.clear();
    o.runType = 2;
    bool periodShown = true, yearShown = false;
    driver.scriptDialog("TramoOutlierChild")
        .then([&](Dialog &dialog) {
            periodShown = dialog.control(3147) && dialog.control(3147)->isVisible();
            yearShown = dialog.control(3146) && dialog.control(3146)->isVisible() &&
                        dialog.control(3142)->isVisible() && dialog.control(1)->isVisible();
        })
        .set(3146, "5")
        .press(1);
    driver.scriptDialog("TramoSeatsOptions").page(2).press(3136).press(1);
    ASSERT_EQ(tramo("X"), 0);
    EXPECT_FALSE(periodShown);
    EXPECT_TRUE(yearShown);
    EXPECT_EQ(o.outlierEntries, (std::vector<std::string>{"ao=1985, regeff=add"}));
}

TEST_F(TramoSheetSession, AnUnknownHolidaySeriesOpensTheSheetAgain)
{
    monthly();
    std::string again;
    driver.scriptDialog("TramoSeatsOptions")
        .set(3106, "1")
        .set(3150, "1")
        .set(3151, "nohol")
        .press(1);
    driver.scriptDialog("TramoSeatsOptions")
        .page(1)
        .then([&](Dialog &sheet) {
            const auto *edit = dynamic_cast<const platform::Control *>(sheet.control(3151));
            again = edit ? edit->text() : "";
        })
        .press(2);
    // The refused name does not end the procedure; the cancelled second sheet does, and it leaves
    // no error code.
    EXPECT_EQ(tramo("X"), 0);
    EXPECT_EQ(again, "nohol");
    int sheets = 0;
    // A true comparison adds 1. Exactly two sheets means that OK was refused once and that Cancel
    // opened no third.
    for (const auto &r : driver.dialogs().runs())
        sheets += r.templateName == "TramoSeatsOptions";
    EXPECT_EQ(sheets, 2);
}

TEST(TramoEntries, TextsAndTheirReading)
{
    TramoDialogTransfer monthly;
    monthly.periods = 12;
    monthly.firstYear = 1985;
    TramoDialogTransfer annual;
    annual.periods = 1;
    annual.firstYear = 1980;
    struct Row {
        const TramoDialogTransfer *sample;
        TramoOutlierEntry entry;
        const char *text;
    };
    // Entry fields run ao, ls, tc, io, year index, period index, effect. The rows pin the effect
    // codes 0 add, 2 cyc, 3 sf, 4 irr and 5 sa; 1, trd, comes with the regressors below.
    const Row rows[] = {
        {&monthly, {1, 0, 0, 0, 5, 9, 0}, "ao=1990.1, regeff=add"},
        {&monthly, {1, 0, 0, 0, 5, 2, 3}, "ao=1990.03, regeff=sf"},
        {&monthly, {0, 1, 0, 0, 0, 11, 5}, "ls=1985.12, regeff=sa"},
        {&monthly, {0, 0, 1, 0, 1, 0, 4}, "tc=1986.01, regeff=irr"},
        {&monthly, {0, 0, 0, 1, 2, 6, 2}, "io=1987.07, regeff=cyc"},
        {&annual, {1, 0, 0, 0, 5, 0, 0}, "ao=1985, regeff=add"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(tramoOutlierText(row.entry, *row.sample), row.text);
        // Going from text to entry and back to text covers the flags and the effect; the two
        // indexes are also compared directly.
        TramoOutlierEntry back;
        ASSERT_TRUE(parseOutlierEntry(row.text, *row.sample, back)) << row.text;
        EXPECT_EQ(tramoOutlierText(back, *row.sample), row.text);
        EXPECT_EQ(back.yearIndex, row.entry.yearIndex) << row.text;
        EXPECT_EQ(back.periodIndex, row.entry.periodIndex) << row.text;
    }
    // Each failure leaves its code pending, so it is cleared before the next check; otherwise the
    // second could pass on the first one's error.
    TramoOutlierEntry bad;
    EXPECT_FALSE(parseOutlierEntry("xx=1990.1, regeff=add", monthly, bad));
    EXPECT_EQ(errorCode(), errInternal);
    EXPECT_NE(errorMessageText().toStdString().find("unknown TRAMO outlier type"),
              std::string::npos);
    clearError();
    EXPECT_FALSE(parseOutlierEntry("ao=1990.1, regeff=zz", monthly, bad));
    EXPECT_EQ(errorCode(), errInternal);
    clearError();

    TramoRegressorEntry entry{"x1", 1, 1};
    EXPECT_EQ(tramoRegressorText(entry), "X1(holiday, regeff=trd)");
    EXPECT_EQ(tramoRegressorText({"g", 0, 5}), "G(regeff=sa)");
    TramoRegressorEntry read;
    ASSERT_TRUE(parseRegressorEntry("X1(holiday, regeff=trd)", read));
    // The capitals are part of the text, so x1 comes back as X1.
    EXPECT_EQ(read.name, "X1");
    EXPECT_EQ(read.holiday, 1);
    EXPECT_EQ(read.effect, 1);
    EXPECT_FALSE(parseRegressorEntry("X1(regeff=qq)", read));
    EXPECT_EQ(errorCode(), errInternal);
    clearError();
}

} // namespace
} // namespace zolvin
