// estimation_options_test.cpp: the estimation options record read from option strings over the
// settings, written back, and the current iteration limits it sets.
#include "equation/estimation_options.h"

#include "command/testing/installed_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "equation/estimator_types.h"
#include "numeric/optim/iteration_limits.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using OptionsTestSlots = std::array<vstring, 20>;

// Items go into the slots from 0 up in the order given, and the slots after them stay
// default-constructed, which is how the record expects unused options to look. The index is not
// checked, so a list may hold at most 20 items.
OptionsTestSlots optionSlots(std::initializer_list<const char *> items)
{
    OptionsTestSlots result;
    int slot = 0;
    for (const char *item : items)
        result[slot++] = vstring(item);
    return result;
}

// The texts come back in slot order with empty slots dropped, so comparing the result checks
// content and order but not the slot numbers. Tests that care about position check the returned
// next slot or index the array directly.
std::vector<std::string> written(const OptionsTestSlots &options)
{
    std::vector<std::string> texts;
    for (const vstring &option : options)
        if (!option.isEmpty())
            texts.emplace_back(option.view());
    return texts;
}

// The settings, the text case flags, the current iteration limits and the pending error outlive a
// test, so the fixture gives each test known values and puts the shared state back afterwards.
class EstimationOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        // Copied after the session is installed and before the three fields below are overwritten.
        // The expected texts "500" and "0.0001" in the tests rest on these defaults.
        saved_ = zolvinIni();
        zolvinIni().maxIterations = defaultMaxIterations;
        zolvinIni().convergenceTolerance = defaultConvergenceTolerance;
        zolvinIni().estimationOptions = 0;
    }
    void TearDown() override
    {
        TZolvinIni &settings = zolvinIni();
        settings.maxIterations = saved_.maxIterations;
        settings.convergenceTolerance = saved_.convergenceTolerance;
        settings.estimationOptions = saved_.estimationOptions;
        textCaseFlags().dialogLowerCase = savedDialogCase_;
        // Must follow the restored settings fields: parsing changes the current pair, and taking
        // it from the settings any earlier would carry a test's values onward.
        followSettingsIterationLimits();
        command_testing::uninstallCommandSession();
        clearError();
    }
    TZolvinIni saved_;
    // Initialised when the fixture is constructed, so it holds the flag from before SetUp and
    // before a test body can change it.
    bool savedDialogCase_ = textCaseFlags().dialogLowerCase;
};

TEST_F(EstimationOptions, CommonOptionsOverTheSettings)
{
    struct Case {
        // The list does not own its items. Their backing array lives as long as `cases` because
        // the table is initialised in place, so rows are read by reference and not kept beyond the
        // test.
        std::initializer_list<const char *> options;
        const char *iterations;
        const char *convergence;
        int fast, accurate, numeric, show, bhhh;
    };
    // C=0.5 is pulled down to 0.2 and C=1E-30 up to 1e-24, while M=2.9 is cut to 2, not rounded to
    // 3. In DERIV=FN the F selects fast and the N numeric; a later DERIV=A leaves the numeric flag
    // from DERIV=AN set. With +SHOWOPTS then -SHOWOPTS the later one wins, and BX shows that B
    // must match as a whole word.
    const Case cases[] = {
        {{}, "500", "0.0001", 0, 1, 0, 0, 0},
        {{"C=0.5"}, "500", "0.2", 0, 1, 0, 0, 0},
        {{"C=1E-30"}, "500", "1e-24", 0, 1, 0, 0, 0},
        {{"C=1E-6", "M=40"}, "40", "1e-06", 0, 1, 0, 0, 0},
        {{"M=-5"}, "500", "0.0001", 0, 1, 0, 0, 0},
        {{"M=0"}, "500", "0.0001", 0, 1, 0, 0, 0},
        {{"M=2.9"}, "2", "0.0001", 0, 1, 0, 0, 0},
        {{"DERIV=FN"}, "500", "0.0001", 1, 0, 1, 0, 0},
        {{"DERIV=AN", "DERIV=A"}, "500", "0.0001", 0, 1, 1, 0, 0},
        {{"SHOWOPTS"}, "500", "0.0001", 0, 1, 0, 1, 0},
        {{"+SHOWOPTS", "-SHOWOPTS"}, "500", "0.0001", 0, 1, 0, 0, 0},
        {{"B"}, "500", "0.0001", 0, 1, 0, 0, 1},
        {{"BX"}, "500", "0.0001", 0, 1, 0, 0, 0},
    };
    for (const Case &test : cases) {
        const OptionsTestSlots options = optionSlots(test.options);
        EqOpTransfer record;
        record.parseCommonOptions(options.data());
        // Names a failing row by its first option, so the row with C=1E-6 and M=40 is reported as
        // C=1E-6.
        const std::string label = written(options).empty() ? "none" : written(options)[0];
        EXPECT_FALSE(errorPending()) << label;
        EXPECT_EQ(record.maxIterationsText.view(), test.iterations) << label;
        EXPECT_EQ(record.convergenceText.view(), test.convergence) << label;
        EXPECT_EQ(record.fastDerivatives, test.fast) << label;
        EXPECT_EQ(record.accurateDerivatives, test.accurate) << label;
        EXPECT_EQ(record.numericDerivatives, test.numeric) << label;
        EXPECT_EQ(record.showOptions, test.show) << label;
        EXPECT_EQ(record.bhhh, test.bhhh) << label;
        // B replaces the first algorithm, so exactly one of the two flags is 1 in these cases.
        EXPECT_EQ(record.firstAlgorithm, 1 - test.bhhh) << label;
    }
}

TEST_F(EstimationOptions, SettingsBitsGiveTheDerivativeAndShowDefaults)
{
    // 5 is 1 + 4, two bits: together they turn on fast derivatives and the show flag, and numeric
    // derivatives stay off.
    zolvinIni().estimationOptions = 5;
    EqOpTransfer record;
    record.parseCommonOptions(nullptr);
    EXPECT_EQ(record.fastDerivatives, 1);
    EXPECT_EQ(record.accurateDerivatives, 0);
    EXPECT_EQ(record.numericDerivatives, 0);
    EXPECT_EQ(record.showOptions, 1);
    // The settings' own values write nothing back.
    OptionsTestSlots options;
    EXPECT_EQ(record.writeCommonOptions(options.data(), 0), 0);
}

TEST_F(EstimationOptions, ParsingSetsTheCurrentPairAndLeavesTheSettings)
{
    const OptionsTestSlots tight = optionSlots({"C=1E-8", "M=50"});
    EqOpTransfer first;
    first.parseCommonOptions(tight.data());
    EXPECT_EQ(currentIterationLimits().convergence, 1e-8);
    EXPECT_EQ(currentIterationLimits().maxIterations, 50);
    EXPECT_EQ(zolvinIni().convergenceTolerance, defaultConvergenceTolerance);
    EXPECT_EQ(zolvinIni().maxIterations, defaultMaxIterations);

    // H is not a common option, so this parse has neither C= nor M=. The pair must return to 1e-4
    // and 500 instead of keeping the 1e-8 and 50 of the first record.
    const OptionsTestSlots none = optionSlots({"H"});
    EqOpTransfer second;
    second.parseCommonOptions(none.data());
    EXPECT_EQ(currentIterationLimits().convergence, 1e-4);
    EXPECT_EQ(currentIterationLimits().maxIterations, 500);
}

TEST_F(EstimationOptions, AFailingValueKeepsTheSettingsTexts)
{
    // Evaluating the C= text raises an error and ends the parse, so the 7 of the M= slot after it
    // must reach neither the text nor the current pair.
    const OptionsTestSlots options = optionSlots({"C=1/0+NOSUCHSERIES", "M=7"});
    EqOpTransfer record;
    record.parseCommonOptions(options.data());
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_EQ(record.convergenceText.view(), "0.0001");
    EXPECT_EQ(record.maxIterationsText.view(), "500");
    EXPECT_EQ(currentIterationLimits().maxIterations, 500);
}

TEST_F(EstimationOptions, EquationLettersDependOnTheEstimator)
{
    struct Case {
        EstimatorKind estimator;
        const char *option;
        int robust, white, neweyWest, glm, newton, first, starting, backcast;
    };
    // A row reading 0, 1, 0, 0, 0, 1, 0, 1 is the untouched default, so it shows a letter being
    // ignored: N for GMM, G for binary, R for least squares. White stays 1 there although robust
    // covariance is off. S= values map to a choice number, 0.6 to 2 (x0.5) and 0.2 to 3 (x0.3),
    // while 7 falls back to 0. SHOWOPTS must not be taken for the letter S.
    const Case cases[] = {
        {EstimatorKind::leastSquares, "H", 1, 1, 0, 0, 0, 1, 0, 1},
        {EstimatorKind::leastSquares, "N", 1, 0, 1, 0, 0, 1, 0, 1},
        {EstimatorKind::gmm, "N", 0, 1, 0, 0, 0, 1, 0, 1},
        {EstimatorKind::count, "G", 1, 0, 0, 1, 0, 1, 0, 1},
        {EstimatorKind::binary, "G", 0, 1, 0, 0, 0, 1, 0, 1},
        {EstimatorKind::leastSquares, "R", 0, 1, 0, 0, 0, 1, 0, 1},
        {EstimatorKind::censored, "R", 0, 1, 0, 0, 1, 0, 0, 1},
        {EstimatorKind::ordered, "R", 0, 1, 0, 0, 1, 0, 0, 1},
        {EstimatorKind::leastSquares, "S", 0, 1, 0, 0, 0, 1, 5, 1},
        {EstimatorKind::leastSquares, "SHOWOPTS", 0, 1, 0, 0, 0, 1, 0, 1},
        {EstimatorKind::leastSquares, "S=0.6", 0, 1, 0, 0, 0, 1, 2, 1},
        {EstimatorKind::leastSquares, "S=1", 0, 1, 0, 0, 0, 1, 0, 1},
        {EstimatorKind::leastSquares, "S=0.8", 0, 1, 0, 0, 0, 1, 1, 1},
        {EstimatorKind::leastSquares, "S=0.2", 0, 1, 0, 0, 0, 1, 3, 1},
        {EstimatorKind::leastSquares, "S=0", 0, 1, 0, 0, 0, 1, 4, 1},
        {EstimatorKind::leastSquares, "S=7", 0, 1, 0, 0, 0, 1, 0, 1},
        {EstimatorKind::arch, "Z", 0, 1, 0, 0, 0, 1, 0, 0},
    };
    for (const Case &test : cases) {
        const OptionsTestSlots options = optionSlots({test.option});
        const EqOpTransfer record(test.estimator, options.data());
        const std::string label = std::string(test.option) + " on type " +
                                  std::to_string(estimatorNumber(test.estimator));
        EXPECT_EQ(record.robustCovariance, test.robust) << label;
        EXPECT_EQ(record.whiteCovariance, test.white) << label;
        EXPECT_EQ(record.neweyWestCovariance, test.neweyWest) << label;
        EXPECT_EQ(record.glmCovariance, test.glm) << label;
        EXPECT_EQ(record.newtonRaphson, test.newton) << label;
        EXPECT_EQ(record.firstAlgorithm, test.first) << label;
        EXPECT_EQ(record.startingValues, test.starting) << label;
        EXPECT_EQ(record.backcast, test.backcast) << label;
    }
}

TEST_F(EstimationOptions, EquationOptionsAreWrittenBackInTheirOrder)
{
    struct Case {
        EstimatorKind estimator;
        std::initializer_list<const char *> options;
        std::vector<std::string> expected;
    };
    // The record keeps the starting value choice, not the number typed, so S=0.6 returns as S=0.5
    // and S=1, the default, as nothing. C=0.00010001 is so near the setting's 0.0001 that it
    // counts as unchanged.
    const Case cases[] = {
        {EstimatorKind::leastSquares, {}, {}},
        {EstimatorKind::leastSquares, {"S=0.6"}, {"S=0.5"}},
        {EstimatorKind::leastSquares, {"S=1"}, {}},
        {EstimatorKind::leastSquares, {"S"}, {"S"}},
        {EstimatorKind::leastSquares,
         {"Z", "B", "W=WT", "N", "S=0.3"},
         {"S=0.3", "N", "W=WT", "B", "Z"}},
        {EstimatorKind::count, {"R", "G"}, {"G", "R"}},
        {EstimatorKind::gmm, {"H", "Z"}, {}},
        {EstimatorKind::twoStage, {"Z"}, {"Z"}},
        {EstimatorKind::binary, {"Z"}, {}},
        {EstimatorKind::leastSquares,
         {"C=1E-6", "M=40", "DERIV=FN", "SHOWOPTS"},
         {"M=40", "C=1e-06", "DERIV=FN", "+SHOWOPTS"}},
        {EstimatorKind::leastSquares, {"C=0.00010001"}, {}},
    };
    for (const Case &test : cases) {
        const OptionsTestSlots given = optionSlots(test.options);
        const EqOpTransfer record(test.estimator, given.data());
        OptionsTestSlots options;
        // The slot returned here is where the common options continue, so the two writers fill one
        // array without gaps and the final count equals the number of texts.
        int next = record.writeEquationOptions(options.data(), 0);
        next = record.writeCommonOptions(options.data(), next);
        EXPECT_EQ(written(options), test.expected);
        EXPECT_EQ(next, static_cast<int>(test.expected.size()));
    }
}

TEST_F(EstimationOptions, WeightNamesKeepTheDialogCaseAndTheirWholeText)
{
    // Set before the record is built, because the weight text takes its dialog case during the
    // parse. Writing it back gives upper case again.
    textCaseFlags().dialogLowerCase = true;
    const std::string longWeight = "W=" + std::string(150, 'X');
    const OptionsTestSlots options = optionSlots({"W=myweight"});
    const EqOpTransfer record(EstimatorKind::leastSquares, options.data());
    EXPECT_EQ(record.weighted, 1);
    EXPECT_EQ(record.weightSeries.view(), "myweight");
    OptionsTestSlots out;
    EXPECT_EQ(record.writeEquationOptions(out.data(), 0), 1);
    EXPECT_EQ(out[0].view(), "W=MYWEIGHT");

    const OptionsTestSlots longOptions = optionSlots({longWeight.c_str()});
    const EqOpTransfer longRecord(EstimatorKind::leastSquares, longOptions.data());
    // The option has 152 characters; 150 remain once "W=" is removed, so nothing is cut off.
    EXPECT_EQ(longRecord.weightSeries.length(), 150);
}

TEST_F(EstimationOptions, WritingStopsAtTheLastSlot)
{
    const OptionsTestSlots given = optionSlots({"S", "H", "W=WT", "Z"});
    const EqOpTransfer record(EstimatorKind::leastSquares, given.data());
    OptionsTestSlots options = optionSlots({});
    // Slots 0 to 17 are taken, leaving 18 and 19. S and H fill them in writing order, W= and Z
    // find no room, and the returned 20 means the array is full.
    for (int slot = 0; slot < 18; ++slot)
        options[slot] = vstring("X");
    EXPECT_EQ(record.writeEquationOptions(options.data(), 18), 20);
    EXPECT_EQ(options[18].view(), "S");
    EXPECT_EQ(options[19].view(), "H");
}

TEST_F(EstimationOptions, TheFreeFormWritesNoEquationOptions)
{
    const OptionsTestSlots given = optionSlots({"S", "H", "Z"});
    EqOpTransfer record;
    // Without an estimator type the equation letters have no meaning to apply, so the defaults
    // survive the parse and the writer returns its starting slot unchanged.
    record.parseEquationOptions(given.data());
    EXPECT_EQ(record.startingValues, 0);
    EXPECT_EQ(record.robustCovariance, 0);
    OptionsTestSlots options;
    EXPECT_EQ(record.writeEquationOptions(options.data(), 0), 0);
}

} // namespace
} // namespace zolvin
