// edf_dialog_test.cpp: the "EDF Test" sheet driven by scripted answers: its pages, the change of
// distribution that shows it again, Cancel, and the estimation page's effect on the run.
#include "stats/distributions/edf_dialog.h"

#include "command/testing/session_test.h"
#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "output/dense_table.h"
#include "platform/ui/controls.h"
#include "series/series.h"
#include "series/series_services.h"
#include "stats/distributions/edf_procedure.h"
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

using platform::Dialog;
using platform::DropDownList;
using platform::PropertySheet;

// What a script saw on the sheet when it opened.
struct SheetSeen {
    std::vector<std::string> tabs;
    std::string page; // template of the specification page
    std::vector<std::string> items;
    int selected = -1;
    std::string p1;
    bool p1Enabled = true;
};

// The fixture gives every test an undated workfile of 100 observations and the series NILE filled
// from a data file. The tests queue one script for each sheet they expect to open, then run the
// dialog or the whole procedure, which uses up the scripts in order.
class EdfDialogTest : public session_testing::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        wf = &openWorkfile("EDF", freqUndated, "1", "100");
        nile = seriesServices().makeNamedSeries(vstring("NILE"), true, true);
        std::ifstream file(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                           "stats/distributions/testdata/nile.csv");
        std::string line;
        // The first line of the file is dropped before the numbers start; std::stod below throws
        // on text that is not a number.
        std::getline(file, line);
        // The line is read before the count is tested, and at most 100 values are stored. A
        // shorter file would leave the last observations as the new series had them.
        for (int obs = 0; std::getline(file, line) && obs < 100; ++obs)
            nile->storage()[obs] = std::stod(line);
    }
    // A step that notes what the sheet shows.
    static std::function<void(Dialog &)> look(SheetSeen &seen)
    {
        // The step holds a reference and runs only when the sheet opens, so the SheetSeen passed
        // in must outlive the run of the dialog.
        return [&seen](Dialog &dialog) {
            // A cast to a reference throws std::bad_cast if the scripted dialog is not a property
            // sheet; the pointer casts below give null instead and fall back to marker values.
            auto &sheet = dynamic_cast<PropertySheet &>(dialog);
            seen.tabs = sheet.tabTitles();
            seen.page = sheet.page(0)->templateName();
            auto *list = dynamic_cast<DropDownList *>(dialog.control(edfDistributionCombo));
            seen.items = list ? list->items() : std::vector<std::string>{};
            seen.selected = list ? list->selected() : -1;
            auto *p1 = dynamic_cast<platform::Edit *>(dialog.control(edfP1Edit));
            seen.p1 = p1 ? p1->text() : "(none)";
            seen.p1Enabled = p1 && p1->isEnabled();
        };
    }

    workfile *wf = nullptr;
    series *nile = nullptr;
};

TEST_F(EdfDialogTest, ChangeOfDistributionShowsTheSheetAgainOnItsPage)
{
    SheetSeen first, second, third;
    // P2 is typed before the distribution changes, to show that a change resets P1 and carries the
    // text of P2 over to the next sheet.
    driver.scriptDialog("EDF Test")
        .then(look(first))
        .type(edfP2Edit, "170")
        .choose(edfDistributionCombo, edfGamma);
    driver.scriptDialog("EDF Test").then(look(second)).choose(edfDistributionCombo, edfLogistic);
    // Logistic is already selected here. If choosing it counted as a change, the sheet would close
    // before the press of OK, so a third run that ends the dialog shows that it does not.
    driver.scriptDialog("EDF Test")
        .then(look(third))
        .choose(edfDistributionCombo, edfLogistic)
        .press(1);
    std::unique_ptr<DenseTable> table(runEdfTest(*nile, *wf->currentSample(), {}));
    ASSERT_NE(table, nullptr) << errorCode();
    ASSERT_EQ(driver.dialogs().runs().size(), 3u);

    EXPECT_EQ(first.tabs, (std::vector<std::string>{"Test Specification", "Estimation Options"}));
    EXPECT_EQ(first.items, (std::vector<std::string>{"Normal", "Chi-Square", "Exponential",
                                                     "Extreme (Max)", "Extreme (Min)", "Gamma",
                                                     "Logistic", "Pareto", "Uniform", "Weibull"}));
    EXPECT_EQ(first.page, "EDFNORMALTEST");
    // The row in the list is compared with the distribution code itself, so the order of the names
    // above must follow the enumerators.
    EXPECT_EQ(first.selected, edfNormal);
    EXPECT_TRUE(first.p1Enabled);
    // Gamma: P1 "0" and disabled, on the Gamma page.
    EXPECT_EQ(second.page, "EDFGAMMATEST");
    EXPECT_EQ(second.selected, edfGamma);
    EXPECT_EQ(second.p1, "0");
    EXPECT_FALSE(second.p1Enabled);
    // Logistic from Gamma: P1 empty again; choosing it once more changes nothing.
    EXPECT_EQ(third.page, "EDFLOGISTICTEST");
    EXPECT_EQ(third.p1, "");
    EXPECT_TRUE(third.p1Enabled);
    // A change of distribution closes the sheet with 1, the same as OK; the 100 that asks for
    // another sheet is kept in the record, not in the dialog's own result.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(driver.dialogs().runs()[static_cast<std::size_t>(run)].result, 1);
    EXPECT_EQ(driver.dialogs().runs()[2].result, 1);
    // The run is the logistic test with the typed scale kept.
    const std::string text = table->toDisplayText().toStdString();
    EXPECT_NE(text.find("Logistic"), std::string::npos) << text;
    // P2 was given as 170 and P1 left empty, so of the two parameters one is left to estimate.
    EXPECT_NE(text.find("No. of Coefficients           1"), std::string::npos) << text;
}

TEST_F(EdfDialogTest, CancelAfterAChangeRunsNothing)
{
    driver.scriptDialog("EDF Test").choose(edfDistributionCombo, edfWeibull);
    driver.scriptDialog("EDF Test").press(2);
    EXPECT_EQ(runEdfTest(*nile, *wf->currentSample(), {}), nullptr);
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(driver.dialogs().runs().size(), 2u);
    EXPECT_EQ(driver.dialogs().runs()[1].result, 2);

    // The record itself holds the new distribution after the change.
    EdfOptions record;
    driver.scriptDialog("EDF Test").choose(edfDistributionCombo, edfWeibull);
    // One call shows one sheet: it returns 100 and leaves it to the caller to show the next, so
    // this test makes the second call itself.
    EXPECT_EQ(runEdfDialog(nullptr, record), edfShowAgain);
    EXPECT_EQ(record.distribution, edfWeibull);
    EXPECT_EQ(record.parameterTexts[0], vstring("0"));
    record.dialogResult = 0;
    driver.scriptDialog("EDF Test").type(edfP2Edit, "9").press(2);
    EXPECT_EQ(runEdfDialog(nullptr, record), 2);
    // The earlier sheet wrote the change to the record at once, so a later Cancel does not undo
    // it.
    EXPECT_EQ(record.distribution, edfWeibull);
    EXPECT_EQ(record.parameterTexts[1], vstring()); // Cancel moves no text
}

TEST_F(EdfDialogTest, EstimationPageChangesTheRecordAndTheRunsOptionWords)
{
    EdfOptions record;
    record.distribution = edfWeibull;
    record.parameterTexts[0] = vstring("0");
    driver.scriptDialog("EDF Test")
        .page(1)
        .type(edfMaxIterationsEdit, "77")
        .type(edfConvergenceEdit, "1e-6")
        .check(edfShowSettingsCheck)
        .check(edfBhhhRadio)
        .check(edfUserStartRadio)
        .then([](Dialog &dialog) {
            auto *marquardt = dynamic_cast<platform::Button *>(dialog.control(edfMarquardtRadio));
            EXPECT_FALSE(marquardt->isChecked());
        })
        .press(1);
    EXPECT_EQ(runEdfDialog(nullptr, record), 1);
    EXPECT_EQ(record.maxIterationsText, vstring("77"));
    EXPECT_EQ(record.convergenceText, vstring("1e-6"));
    EXPECT_EQ(record.showSettings, 1);
    EXPECT_EQ(record.bhhh, 1);
    EXPECT_EQ(record.marquardt, 0);
    EXPECT_EQ(record.userStart, 1);
    EXPECT_EQ(record.computedStart, 0);
    auto dist = makeEdfDistribution(record.distribution, 0, naValue, naValue);
    writeEdfEstimationOptions(record, *dist);
    std::vector<std::string> words;
    // Words that are not in use are empty in the array, so they are skipped and the comparison
    // sees the set ones in slot order.
    for (const vstring &word : dist->optionWords)
        if (word.length() > 0)
            words.push_back(word.toStdString());
    EXPECT_EQ(words, (std::vector<std::string>{"C=1e-6", "M=77", "B", "S", "SHOWOPTS", "P1=0"}));

    // And back: Marquardt, computed starting values, settings off.
    driver.scriptDialog("EDF Test")
        .page(1)
        .check(edfMarquardtRadio)
        .check(edfComputedStartRadio)
        .check(edfShowSettingsCheck, false)
        .press(1);
    // The same record is used again, so each flag must be turned back from the state the first run
    // left.
    EXPECT_EQ(runEdfDialog(nullptr, record), 1);
    EXPECT_EQ(record.marquardt, 1);
    EXPECT_EQ(record.bhhh, 0);
    EXPECT_EQ(record.computedStart, 1);
    EXPECT_EQ(record.userStart, 0);
    EXPECT_EQ(record.showSettings, 0);
}

} // namespace
} // namespace zolvin
