// Tests of the "Unit Root Test" dialog: the proposals from the series, the remembered record, the
// controls that follow the chosen test, and the record read into the settings.
#include "stats/unitroot/unit_root_dialog.h"

#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "platform/ui/controls.h"
#include "series/series.h"
#include "series/series_services.h"
#include "stats/unitroot/long_run_variance.h"
#include "stats/unitroot/unit_root_procedure.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::Button;
using platform::Dialog;
using platform::DropDownList;
using session_testing::SessionTest;

// Fixture for the dialog tests. Each test starts with an open 150-observation workfile and a
// default remembered record. It queues a script of dialog actions on the driver and then calls the
// code that opens the dialog. The static helpers read controls by id while the scripted dialog is
// running and give a plain value when the control is absent or of another kind.
class UnitRootDialogTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The remembered record lives as long as the program, so without this reset a dialog
        // confirmed in one test would change the starting choices and proposals of the next.
        rememberedUnitRootRecord() = UnitRootDialogRecord();
        openWorkfile("W", freqAnnual, "1851", "2000"); // 150 observations
    }
    void TearDown() override
    {
        // Reset again so that tests outside this fixture do not inherit choices confirmed here.
        rememberedUnitRootRecord() = UnitRootDialogRecord();
        SessionTest::TearDown();
    }
    // A series whose last n observations hold a random walk, NA before.
    static series *walk(const char *name, int n)
    {
        series *s = seriesServices().makeNamedSeries(vstring(name), true, true);
        Vector *values = seriesServices().asVector(s);
        const int length = values->length();
        double level = 0.0;
        for (int obs = 0; obs < length; ++obs) {
            // The steps come from a fixed formula, so every run sees the same data. The level also
            // accumulates over observations stored as NA, so series with different n agree
            // wherever both have values.
            level += std::sin(1.7 * obs * obs + 0.3 * obs) + 0.05;
            // With length 150 and n = 60, observations 0 to 89 become NA and 90 to 149 keep the
            // walk. With n = 0 the whole series is NA.
            values->storage()[obs] = obs < length - n ? naValue : level;
        }
        return s;
    }
    // Refers to the workfile's own sample, so a test that needs another range copies it first.
    static const sample &fullSample() { return *currentWorkfile()->currentSample(); }

    static bool visible(Dialog &dialog, int id)
    {
        // An absent control counts as not visible, so a false result does not prove that the
        // control exists.
        return dialog.control(id) && dialog.control(id)->isVisible();
    }
    static bool enabled(Dialog &dialog, int id)
    {
        return dialog.control(id) && dialog.control(id)->isEnabled();
    }
    static bool checked(Dialog &dialog, int id)
    {
        // The cast gives null both for an absent control and for one that is not a button; either
        // counts as unchecked.
        auto *button = dynamic_cast<Button *>(dialog.control(id));
        return button && button->isChecked();
    }
    static std::vector<std::string> items(Dialog &dialog, int id)
    {
        auto *list = dynamic_cast<DropDownList *>(dialog.control(id));
        // Anything but a drop-down list gives an empty vector, so check the size before indexing
        // the result.
        return list ? list->items() : std::vector<std::string>{};
    }
    static std::string text(Dialog &dialog, int id)
    {
        auto *item = dynamic_cast<platform::Control *>(dialog.control(id));
        // The marker keeps an absent control distinct from one whose text is empty.
        return item ? item->text() : std::string("(none)");
    }
};

// Follows one record through three situations: the same series and size, the same series with
// another size, and another series. The remembered name and observation count decide which texts
// are proposed afresh and which typed ones survive.
TEST_F(UnitRootDialogTest, ProposalsFromTheSeriesAndTheRememberedTexts)
{
    series *x = walk("X", 150);
    UnitRootTest test(*x, fullSample());
    // First use: both maximum lags, the user lag and the bandwidth proposed.
    std::string shownMaxLag, shownSpectralMaxLag, shownLag, shownBandwidth;
    // The script has to be queued before the dialog opens. The shown texts are captured in its
    // first step, before the typing replaces them.
    driver.scriptDialog("UROOT")
        .then([&](Dialog &dialog) {
            shownMaxLag = text(dialog, urMaxLagEdit);
            shownSpectralMaxLag = text(dialog, urSpectralMaxLagEdit);
            shownLag = text(dialog, urUserLagEdit);
            shownBandwidth = text(dialog, urBandwidthEdit);
        })
        .type(urMaxLagEdit, "7")
        .type(urUserLagEdit, "3")
        .type(urBandwidthEdit, "6")
        .press(1);
    // Button 1 is OK, which runDialog reports as 0; Cancel is button 2.
    ASSERT_EQ(test.runDialog(), 0);
    // The expected maximum lags agree with the whole part of 12 * (n / 100)^0.25: for n = 150 that
    // is 13.28, hence 13.
    EXPECT_EQ(shownMaxLag, "13");
    EXPECT_EQ(shownSpectralMaxLag, "13");
    EXPECT_EQ(shownLag, "4");
    // The expected bandwidths agree with the whole part of 4 * (n / 100)^(2/9): for n = 150 that
    // is 4.38, hence 4.
    EXPECT_EQ(shownBandwidth, "4");
    EXPECT_EQ(rememberedUnitRootRecord().rememberedObservations, 150);
    EXPECT_EQ(rememberedUnitRootRecord().rememberedName, "X");

    // Same series and size: the edited texts stay.
    UnitRootDialogRecord record = rememberedUnitRootRecord();
    test.fillDialogRecord(record);
    EXPECT_EQ(record.maxLagText, "7");
    EXPECT_EQ(record.userLagText, "3");
    EXPECT_EQ(record.bandwidthText, "6");
    // Another size of the same series (the last 80 years): only the maximum lags again.
    sample shorter(fullSample());
    // Positions count from 0 and both ends belong to the range: 149 - 70 + 1 = 80 observations,
    // the years 1921 to 2000.
    shorter.setRange(70, 149);
    UnitRootTest onShorter(*x, shorter);
    onShorter.fillDialogRecord(record);
    // The typed 7 gives way to a new proposal because the count went from 150 to 80: 12 * 0.8^0.25
    // is 11.35, hence 11.
    EXPECT_EQ(record.maxLagText, "11");
    EXPECT_EQ(record.spectralMaxLagText, "11");
    EXPECT_EQ(record.userLagText, "3");
    EXPECT_EQ(record.bandwidthText, "6");
    EXPECT_EQ(record.rememberedObservations, 80);

    // Another series: all four; user lag 1 up to 60 observations, 2 from 61.
    struct Case {
        // Number of non-NA observations at the end of the series. The sizes sit on both sides of
        // the steps in the user lag, 60/61 and 100/101, with 5 as a very short series.
        int n;
        // Expected texts; maxLag serves for both the lag group's and the spectral group's maximum.
        const char *maxLag, *lag, *bandwidth;
    };
    const Case cases[] = {{60, "10", "1", "3"},
                          {61, "10", "2", "3"},
                          {100, "12", "2", "4"},
                          {101, "12", "4", "4"},
                          {5, "5", "1", "2"}};
    for (const Case &c : cases) {
        const std::string name = "S" + std::to_string(c.n);
        series *s = walk(name.c_str(), c.n);
        UnitRootTest other(*s, fullSample());
        // Each case starts again from the record confirmed for X, so it is the change of name that
        // replaces the typed 7, 3 and 6.
        UnitRootDialogRecord proposed = rememberedUnitRootRecord();
        other.fillDialogRecord(proposed);
        EXPECT_EQ(proposed.maxLagText, c.maxLag) << c.n;
        EXPECT_EQ(proposed.spectralMaxLagText, c.maxLag) << c.n;
        EXPECT_EQ(proposed.userLagText, c.lag) << c.n;
        EXPECT_EQ(proposed.bandwidthText, c.bandwidth) << c.n;
        // The sample spans 150 observations in every case, so this shows that the count covers
        // only those with a value.
        EXPECT_EQ(proposed.rememberedObservations, c.n);
    }
    // Proposals are not remembered until a dialog is confirmed.
    EXPECT_EQ(rememberedUnitRootRecord().rememberedName, "X");
}

// Covers the ways in which no test is run from the dialog: a series without data, a cancelled
// dialog, and a program that passes an empty option list.
TEST_F(UnitRootDialogTest, NoObservationsAndCancel)
{
    series *empty = walk("E", 0);
    // A null option list asks for the dialog, but the missing data is reported before it can open.
    EXPECT_EQ(seriesUnitRootTest(*empty, nullptr, &fullSample()), nullptr);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    EXPECT_TRUE(driver.dialogs().runs().empty()); // the dialog never opened
    // Cleared so that the error code checked after the cancel can only come from that call.
    clearError();

    // Cancel: no table, no message, the remembered record unchanged.
    series *x = walk("X", 150);
    // The script changes the test and a text before Cancel, so an edit that leaked into the
    // remembered record would show below.
    driver.scriptDialog("UROOT").choose(urTestCombo, 2).type(urMaxLagEdit, "2").press(2);
    EXPECT_EQ(seriesUnitRootTest(*x, nullptr, &fullSample()), nullptr);
    EXPECT_EQ(errorCode(), errSilent);
    clearError();
    ASSERT_EQ(driver.dialogs().runs().size(), 1u);
    EXPECT_EQ(driver.dialogs().runs()[0].result, 2);
    // Still ADF although PP was chosen. The name is also unchanged, so the proposals made for X on
    // opening were dropped with the edits.
    EXPECT_EQ(rememberedUnitRootRecord().testIndex, 0);
    EXPECT_EQ(rememberedUnitRootRecord().rememberedName, "");

    // In a program an empty list takes the defaults and no dialog opens.
    programState().programRunning = true;
    UnitRootTest test(*x, fullSample());
    const std::vector<vstring> none;
    const std::span<const vstring> words(none);
    EXPECT_EQ(test.parseOptions(&words), 0);
    programState().programRunning = false;
    // Still the one cancelled run from above.
    EXPECT_EQ(driver.dialogs().runs().size(), 1u);
}

// First checks, for each of the six tests, which groups, terms and list contents the dialog shows.
// Then it walks through the radio pairs and spectral methods within one dialog. Every dialog is
// cancelled, so each starts from the default record.
TEST_F(UnitRootDialogTest, ControlsFollowTheTest)
{
    const std::vector<std::string> criteria = {"Akaike Info Criterion",  "Schwartz Info Criterion",
                                               "Hannan-Quinn Criterion", "Modified Akaike",
                                               "Modified Schwartz",      "Modified Hannan-Quinn"};
    const std::vector<std::string> bandwidthRules = {"Newey-West Bandwidth", "Andrews Bandwidth"};
    struct Case {
        // Index in the test list, which is also the position of the case in the table.
        int test;
        // Whether the lag group shows. The spectral groups show exactly when it does not, so one
        // flag covers both.
        bool lagGroup;
        bool noneAllowed;
        const char *defaultItem;
        const char *bandwidthTitle; // for the spectral tests
        // Whether the list in the bandwidth group offers lag criteria instead of bandwidth rules;
        // the default methods of ERS and NP are autoregressive, those of PP and KPSS kernels.
        bool listsCriteria;
    };
    const Case cases[] = {
        {0, true, true, "Default  (Bartlett kernel)", "", false},
        {1, true, false, "Default  (Bartlett kernel)", "", false},
        {2, false, true, "Default  (Bartlett kernel)", "Bandwidth", false},
        {3, false, false, "Default  (Bartlett kernel)", "Bandwidth", false},
        {4, false, false, "Default  (AR spectral OLS)", "Lag length", true},
        {5, false, false, "Default  (AR GLS-detrended)", "Lag length", true},
    };
    series *x = walk("X", 150);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.test);
        // Set as the last step inside the dialog. A failed ASSERT there leaves only the lambda,
        // and a dialog that never opens skips it; both leave this false.
        bool done = false;
        // "None" is checked before the test is chosen, so that the switch to a test without that
        // option has something to replace.
        driver.scriptDialog("UROOT")
            .check(urNoTermsRadio)
            .choose(urTestCombo, c.test)
            .then([&](Dialog &dialog) {
                const int lagIds[] = {urLagGroup,    urAutomaticLagRadio, urLagCriterionCombo,
                                      urMaxLagLabel, urMaxLagEdit,        urUserLagRadio,
                                      urUserLagEdit};
                const int spectralIds[] = {urSpectralGroup,       urSpectralMethodCombo,
                                           urBandwidthGroup,      urAutomaticBandwidthRadio,
                                           urUserBandwidthRadio,  urBandwidthEdit,
                                           urBandwidthChoiceCombo};
                for (int id : lagIds)
                    EXPECT_EQ(visible(dialog, id), c.lagGroup) << id;
                for (int id : spectralIds)
                    EXPECT_EQ(visible(dialog, id), !c.lagGroup) << id;
                // "None" stays for ADF and PP, else Intercept takes its place.
                EXPECT_EQ(enabled(dialog, urNoTermsRadio), c.noneAllowed);
                EXPECT_EQ(checked(dialog, urNoTermsRadio), c.noneAllowed);
                EXPECT_EQ(checked(dialog, urInterceptRadio), !c.noneAllowed);
                const std::vector<std::string> methods = items(dialog, urSpectralMethodCombo);
                // Has to stop the step here on a wrong size, because items 0 and 6 are read next.
                ASSERT_EQ(methods.size(), 7u);
                EXPECT_EQ(methods[0], c.defaultItem);
                EXPECT_EQ(methods[6], "AR spectral - GLS detrended");
                EXPECT_EQ(items(dialog, urTestCombo)[static_cast<std::size_t>(c.test)].empty(),
                          false);
                if (!c.lagGroup) {
                    EXPECT_EQ(text(dialog, urBandwidthGroup), c.bandwidthTitle);
                    // The same control serves both kinds of choice, so its items must be replaced
                    // when the method changes between kernel and autoregressive.
                    EXPECT_EQ(items(dialog, urBandwidthChoiceCombo),
                              c.listsCriteria ? criteria : bandwidthRules);
                    // The autoregression's maximum lag shows with automatic selection only.
                    EXPECT_EQ(visible(dialog, urSpectralMaxLagEdit), c.listsCriteria);
                    EXPECT_EQ(visible(dialog, urSpectralMaxLagLabel), c.listsCriteria);
                } else {
                    EXPECT_FALSE(visible(dialog, urSpectralMaxLagEdit));
                    EXPECT_EQ(items(dialog, urLagCriterionCombo), criteria);
                }
                done = true;
            })
            .press(2);
        EXPECT_EQ(seriesUnitRootTest(*x, nullptr, &fullSample()), nullptr);
        clearError();
        EXPECT_TRUE(done);
    }

    // Radios of the lag and bandwidth choices enable their fields; a kernel
    // method of PP lists the bandwidth rules, an AR one the criteria and the
    // maximum lag, which user selection hides.
    driver.scriptDialog("UROOT")
        .then([&](Dialog &dialog) {
            // Opening state for ADF with automatic selection: criterion and maximum lag are open,
            // the user's own lag is closed.
            EXPECT_TRUE(enabled(dialog, urLagCriterionCombo));
            EXPECT_TRUE(enabled(dialog, urMaxLagEdit));
            EXPECT_FALSE(enabled(dialog, urUserLagEdit));
        })
        .check(urUserLagRadio)
        .then([&](Dialog &dialog) {
            // The two lag radios are not side by side in the template, so the dialog itself has to
            // clear the partner of the one clicked.
            EXPECT_FALSE(checked(dialog, urAutomaticLagRadio));
            EXPECT_FALSE(enabled(dialog, urLagCriterionCombo));
            EXPECT_FALSE(enabled(dialog, urMaxLagLabel));
            EXPECT_TRUE(enabled(dialog, urUserLagEdit));
        })
        .choose(urTestCombo, 2)
        .choose(urSpectralMethodCombo, 2)
        .then([&](Dialog &dialog) {
            EXPECT_EQ(text(dialog, urBandwidthGroup), "Bandwidth");
            EXPECT_EQ(items(dialog, urBandwidthChoiceCombo), bandwidthRules);
            EXPECT_FALSE(visible(dialog, urSpectralMaxLagEdit));
        })
        .choose(urSpectralMethodCombo, 5)
        .then([&](Dialog &dialog) {
            // Still PP: only the spectral method changed, from a kernel to an autoregression, and
            // the title and list follow it.
            EXPECT_EQ(text(dialog, urBandwidthGroup), "Lag length");
            EXPECT_EQ(items(dialog, urBandwidthChoiceCombo), criteria);
            EXPECT_TRUE(visible(dialog, urSpectralMaxLagEdit));
            EXPECT_TRUE(enabled(dialog, urBandwidthChoiceCombo));
            EXPECT_FALSE(enabled(dialog, urBandwidthEdit));
        })
        .check(urUserBandwidthRadio)
        .then([&](Dialog &dialog) {
            // User selection hides the maximum lag but only disables the criterion list, which
            // stays in view.
            EXPECT_FALSE(checked(dialog, urAutomaticBandwidthRadio));
            EXPECT_FALSE(visible(dialog, urSpectralMaxLagEdit));
            EXPECT_FALSE(visible(dialog, urSpectralMaxLagLabel));
            EXPECT_FALSE(enabled(dialog, urBandwidthChoiceCombo));
            EXPECT_TRUE(enabled(dialog, urBandwidthEdit));
        })
        .press(2);
    EXPECT_EQ(seriesUnitRootTest(*x, nullptr, &fullSample()), nullptr);
    clearError();
}

// Table test of the step from record to settings, without opening a dialog. Each case names one
// record and the full set of settings expected from it, so a field that should stay untouched is
// checked too.
TEST_F(UnitRootDialogTest, RecordToSettings)
{
    series *x = walk("X", 150);
    struct Case {
        const char *what;
        UnitRootDialogRecord record;
        // A maxLag or lagLength of -1 means that the choices do not supply one. exogenous is 0 for
        // no terms, 1 for intercept and 2 for trend and intercept.
        int testType, differenceOrder, exogenous, spectralMethod, lagCriterion, maxLag, lagLength;
        // -1.0 under automatic selection, otherwise the number typed by the user.
        double bandwidth;
        // 0 for the user's bandwidth, 1 for Andrews, 2 for Newey-West and 4 for a lag chosen by
        // criterion.
        int bandwidthMethod;
    };
    // Builds a default record with known texts and applies the case's change last, so a case can
    // also replace one of the texts.
    auto make = [](auto change) {
        UnitRootDialogRecord record;
        // The four texts hold different numbers, so a result shows which field it was read from: a
        // maxLag of 9 comes from the lag group, 6 from the spectral group.
        record.maxLagText = "9";
        record.spectralMaxLagText = "6";
        record.userLagText = "3";
        record.bandwidthText = "2.5";
        change(record);
        return record;
    };
    auto test = [&](int index) {
        return make([index](UnitRootDialogRecord &r) { r.testIndex = index; });
    };
    const Case cases[] = {
        // The six tests by index, each with its default settings.
        {"ADF", test(0), adfTest, 0, 1, bartlettKernel, 2, 9, -1, -1.0, 2},
        {"DF-GLS", test(1), dfglsTest, 0, 1, bartlettKernel, 2, 9, -1, -1.0, 2},
        {"PP", test(2), ppTest, 0, 1, bartlettKernel, 2, -1, -1, -1.0, 2},
        {"KPSS", test(3), kpssTest, 0, 1, bartlettKernel, 2, -1, -1, -1.0, 2},
        {"ERS", test(4), ersTest, 0, 1, spectralOlsRegression, 2, 6, -1, -1.0, 4},
        {"NP", test(5), ngPerronTest, 0, 1, spectralGlsDetrended, 2, 6, -1, -1.0, 4},
        // Difference order and terms.
        {"first, trend", make([](UnitRootDialogRecord &r) {
             // The flags are plain integers here with no radio group behind them, so setting one
             // means clearing its default partner by hand.
             r.level = 0, r.firstDifference = 1, r.intercept = 0, r.trendAndIntercept = 1;
         }),
         adfTest, 1, 2, bartlettKernel, 2, 9, -1, -1.0, 2},
        {"second, none", make([](UnitRootDialogRecord &r) {
             r.level = 0, r.secondDifference = 1, r.intercept = 0, r.noTerms = 1;
         }),
         adfTest, 2, 0, bartlettKernel, 2, 9, -1, -1.0, 2},
        // ADF: the criterion index + 1 and the typed maximum, or the user's lag.
        {"ADF Hannan-Quinn", make([](UnitRootDialogRecord &r) { r.lagCriterionIndex = 2; }),
         adfTest, 0, 1, bartlettKernel, 3, 9, -1, -1.0, 2},
        {"ADF user lag", make([](UnitRootDialogRecord &r) { r.automaticLag = 0, r.userLag = 1; }),
         adfTest, 0, 1, bartlettKernel, 0, -1, 3, -1.0, 2},
        {"ADF text without digits", make([](UnitRootDialogRecord &r) {
             // Text that holds no number reads as lag 0, not as the -1 of an absent lag.
             r.automaticLag = 0, r.userLag = 1, r.userLagText = "x";
         }),
         adfTest, 0, 1, bartlettKernel, 0, -1, 0, -1.0, 2},
        // Spectral indices 1-6 for PP.
        {"PP Bartlett",
         make([](UnitRootDialogRecord &r) { r.testIndex = 2, r.spectralMethodIndex = 1; }), ppTest,
         0, 1, bartlettKernel, 2, -1, -1, -1.0, 2},
        {"PP Parzen Andrews", make([](UnitRootDialogRecord &r) {
             // The rule index starts at 0 with Newey-West, so index 1 gives Andrews, method 1.
             r.testIndex = 2, r.spectralMethodIndex = 2, r.bandwidthMethodIndex = 1;
         }),
         ppTest, 0, 1, parzenKernel, 2, -1, -1, -1.0, 1},
        {"PP QS user bandwidth", make([](UnitRootDialogRecord &r) {
             // Both flags of the pair change, as the radios would do it; the typed 2.5 is then
             // taken and the method becomes 0.
             r.testIndex = 2, r.spectralMethodIndex = 3, r.automaticBandwidth = 0,
             r.userBandwidth = 1;
         }),
         ppTest, 0, 1, quadraticSpectralKernel, 2, -1, -1, 2.5, 0},
        {"PP AR OLS", make([](UnitRootDialogRecord &r) {
             // Criterion index 0 becomes criterion 1, and the maximum is the spectral 6, although
             // the lag group's text holds 9.
             r.testIndex = 2, r.spectralMethodIndex = 4, r.spectralCriterionIndex = 0;
         }),
         ppTest, 0, 1, spectralOlsRegression, 1, 6, -1, -1.0, 4},
        {"KPSS AR OLS detrended", make([](UnitRootDialogRecord &r) {
             // The last criterion, index 5, becomes 6.
             r.testIndex = 3, r.spectralMethodIndex = 5, r.spectralCriterionIndex = 5;
         }),
         kpssTest, 0, 1, spectralOlsDetrended, 6, 6, -1, -1.0, 4},
        {"ERS AR GLS user lag", make([](UnitRootDialogRecord &r) {
             // With an autoregressive method the user's lag travels in the bandwidth setting, so
             // lagLength stays -1; the spectral maximum of 6 is not read either.
             r.testIndex = 4, r.spectralMethodIndex = 6, r.automaticBandwidth = 0,
             r.userBandwidth = 1, r.bandwidthText = "";
         }),
         ersTest, 0, 1, spectralGlsDetrended, 2, -1, -1, 0.0, 0},
        {"NP Bartlett Newey-West",
         make([](UnitRootDialogRecord &r) { r.testIndex = 5, r.spectralMethodIndex = 1; }),
         ngPerronTest, 0, 1, bartlettKernel, 2, -1, -1, -1.0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // New settings for every case, so nothing read from an earlier record can satisfy a later
        // one.
        UnitRootTest settings(*x, fullSample());
        settings.readDialogRecord(c.record);
        EXPECT_EQ(settings.testType, c.testType);
        EXPECT_EQ(settings.differenceOrder, c.differenceOrder);
        EXPECT_EQ(settings.exogenous, c.exogenous);
        EXPECT_EQ(settings.spectralMethod, c.spectralMethod);
        EXPECT_EQ(settings.lagCriterion, c.lagCriterion);
        EXPECT_EQ(settings.maxLag, c.maxLag);
        EXPECT_EQ(settings.lagLength, c.lagLength);
        // Exact comparison is sound because -1, 0 and 2.5 have exact binary forms.
        EXPECT_EQ(settings.bandwidth, c.bandwidth);
        EXPECT_EQ(settings.bandwidthMethod, c.bandwidthMethod);
    }
}

// Runs complete tests from the dialog's choices. The first part compares a KPSS run through the
// dialog with one described by option words. The second part opens the dialog again on the
// remembered KPSS record and checks that switching to ADF leaves the spectral choices behind.
TEST_F(UnitRootDialogTest, DialogRunsTheTestOfItsChoices)
{
    series *x = walk("X", 150);
    auto statisticOf = [&](viewObject *table, UnitRootTest &test) {
        // Takes ownership of the table and frees it on return; the statistic is read from the test
        // object, which run() has filled by then.
        std::unique_ptr<viewObject> owned(table);
        EXPECT_NE(table, nullptr) << errorCode();
        return test.statistic;
    };
    // KPSS with trend and intercept and an AR spectral method, through the dialog.
    driver.scriptDialog("UROOT")
        .choose(urTestCombo, 3)
        .check(urTrendRadio)
        .choose(urSpectralMethodCombo, 4)
        .choose(urBandwidthChoiceCombo, 0)
        .type(urSpectralMaxLagEdit, "5")
        .press(1);
    UnitRootTest viaDialog(*x, fullSample());
    // A null list opens the scripted dialog. In that script the spectral method has to come before
    // the criterion, because item 0 of the bandwidth list is a bandwidth rule until an
    // autoregressive method is chosen.
    ASSERT_EQ(viaDialog.parseOptions(nullptr), 0);
    EXPECT_EQ(viaDialog.bandwidthMethod, criterionLagMethod);
    // Despite their names, this and the value it is compared with are KPSS statistics.
    const double ppDialog = statisticOf(viaDialog.run(), viaDialog);

    programState().programRunning = true;
    // The same choices as in the dialog script, written as option words.
    std::vector<vstring> ppWords = {vstring("KPSS"), vstring("TREND"), vstring("HAC=ARDT"),
                                    vstring("INFO=AIC"), vstring("MAXLAG=5")};
    const std::span<const vstring> ppSpan(ppWords);
    UnitRootTest viaWords(*x, fullSample());
    ASSERT_EQ(viaWords.parseOptions(&ppSpan), 0) << errorCode();
    const double ppWordsStatistic = statisticOf(viaWords.run(), viaWords);
    // Checked first so that two statistics that both failed to compute cannot pass as agreement.
    EXPECT_FALSE(isNA(ppDialog));
    // No tolerance: both routes should lead to the same settings, and so to the same arithmetic on
    // the same data.
    EXPECT_EQ(ppDialog, ppWordsStatistic);
    // Back to interactive use before the next dialog is scripted.
    programState().programRunning = false;

    // Then ADF after that run: the lag group's criterion and maximum, not the spectral ones.
    driver.scriptDialog("UROOT")
        .then([](Dialog &dialog) {
            auto *list = dynamic_cast<DropDownList *>(dialog.control(urTestCombo));
            EXPECT_EQ(list->selected(), 3); // remembered
        })
        .choose(urTestCombo, 0)
        .choose(urLagCriterionCombo, 2)
        .type(urMaxLagEdit, "3")
        .press(1);
    UnitRootTest adf(*x, fullSample());
    ASSERT_EQ(adf.parseOptions(nullptr), 0);
    EXPECT_EQ(adf.testType, adfTest);
    // Not chosen in this script: trend and intercept carries over from the confirmed KPSS dialog.
    EXPECT_EQ(adf.exogenous, 2);
    // Index 2 of the lag group's list gives 3; the remembered spectral criterion, index 0, would
    // have given 1.
    EXPECT_EQ(adf.lagCriterion, 3);
    // The 3 typed into the lag group, not the 5 remembered for the spectral group.
    EXPECT_EQ(adf.maxLag, 3);
    // The record still holds the autoregressive method from the KPSS run, but ADF does not use the
    // spectral group, so both settings keep their defaults.
    EXPECT_EQ(adf.bandwidthMethod, neweyWestMethod);
    EXPECT_EQ(adf.spectralMethod, bartlettKernel);
}

} // namespace
} // namespace zolvin
