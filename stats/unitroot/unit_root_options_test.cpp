// Tests of the unit-root settings: the option words, their defaults and checks, and the answers
// of the view.
#include "stats/unitroot/unit_root_procedure.h"

#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "series/series.h"
#include "series/series_services.h"
#include "stats/unitroot/long_run_variance.h"

#include <string>
#include <vector>

namespace zolvin {
namespace {

using session_testing::SessionTest;

class UnitRootOptions : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        openWorkfile("W", freqAnnual, "1901", "2000");
        x = countingSeries("X");
        countingSeries("Y");
        programState().programRunning = true;
    }
    void TearDown() override
    {
        programState().programRunning = false;
        SessionTest::TearDown();
    }
    // Parses the words into the test; the answer of parseOptions.
    int parse(UnitRootTest &test, const std::vector<const char *> &words)
    {
        std::vector<vstring> options;
        for (const char *word : words)
            options.emplace_back(word);
        const std::span<const vstring> span(options);
        return test.parseOptions(&span);
    }

    series *x = nullptr;
};

TEST_F(UnitRootOptions, DefaultsAfterReset)
{
    UnitRootTest test(*x, *currentWorkfile()->currentSample());
    EXPECT_EQ(parse(test, {}), 0); // in a program an empty list takes the defaults
    EXPECT_EQ(test.testType, adfTest);
    EXPECT_EQ(test.exogenous, 1);
    EXPECT_EQ(test.spectralMethod, bartlettKernel);
    EXPECT_EQ(test.lagCriterion, 2);
    EXPECT_EQ(test.integratedCount, 1);
    EXPECT_EQ(test.bandwidth, -1.0);
    EXPECT_EQ(test.lagLength, -1);
    EXPECT_EQ(test.minLag, 0);
    EXPECT_EQ(test.maxLag, -1);
    EXPECT_EQ(test.differenceOrder, 0);
    EXPECT_EQ(test.bandwidthMethod, neweyWestMethod);
    EXPECT_TRUE(test.saveName.isEmpty());
    EXPECT_TRUE(isNA(test.statistic));
    EXPECT_TRUE(isNA(test.longRunVariance));
}

TEST_F(UnitRootOptions, SettingsAfterParsing)
{
    struct Case {
        std::vector<const char *> words;
        int testType, exogenous, spectralMethod, lagCriterion, integratedCount;
        double bandwidth;
        int lagLength, differenceOrder, bandwidthMethod;
    };
    const Case cases[] = {
        // A bare number: the lag of ADF (no criterion), the bandwidth of PP (fixed).
        {{"ADF", "4"}, 1, 1, 2, 0, 1, -1.0, 4, 0, 2},
        {{"PP", "4"}, 2, 1, 2, 2, 1, 4.0, -1, 0, 0},
        {{"4.7", "DFGLS"}, 4, 1, 2, 0, 1, -1.0, 4, 0, 2},
        {{"LAG=2", "5"}, 1, 1, 2, 0, 1, -1.0, 2, 0, 2}, // a given lag keeps its value
        // HAC=AR is the OLS-detrended estimate, ARDT the OLS regression one; without a
        // bandwidth the autoregression's lag is chosen by the criterion (Schwarz).
        {{"PP", "HAC=AR"}, 2, 1, 6, 2, 1, -1.0, -1, 0, 4},
        {{"PP", "HAC=ARDT"}, 2, 1, 5, 2, 1, -1.0, -1, 0, 4},
        {{"KPSS", "HAC=ARGLS", "INFO=MAIC"}, 3, 1, 7, 4, 1, -1.0, -1, 0, 4},
        {{"PP", "HAC=QS", "BAND=A"}, 2, 1, 4, 2, 1, -1.0, -1, 0, 1},
        {{"PP", "HAC=PR", "B=3.5"}, 2, 1, 3, 2, 1, 3.5, -1, 0, 0},
        // The default spectral method of ERS and Ng-Perron.
        {{"ERS"}, 5, 1, 5, 2, 1, -1.0, -1, 0, 4},
        {{"NGP", "T"}, 6, 2, 7, 2, 1, -1.0, -1, 0, 4},
        // I(1) series: kept for ADF, 1 for every other test.
        {{"I1=3"}, 1, 1, 2, 2, 3, -1.0, -1, 0, 2},
        {{"H", "I1=3"}, 2, 1, 2, 2, 1, -1.0, -1, 0, 2},
        // DIF: the digits of any text, none meaning the level.
        {{"DIF=X"}, 1, 1, 2, 2, 1, -1.0, -1, 0, 2},
        {{"D=2"}, 1, 1, 2, 2, 1, -1.0, -1, 2, 2},
        // A later word overrides an earlier one.
        {{"PP", "ADF", "T", "N", "INFO=AIC", "INFO=HQ"}, 1, 0, 2, 3, 1, -1.0, -1, 0, 2},
        {{"EXOG=T", "LAG=1", "LAG=3"}, 1, 2, 2, 0, 1, -1.0, 3, 0, 2},
        // Words after the first empty one are not read.
        {{"PP", "", "KPSS"}, 2, 1, 2, 2, 1, -1.0, -1, 0, 2},
    };
    for (const Case &c : cases) {
        std::string label;
        for (const char *word : c.words)
            label += std::string(word) + " ";
        UnitRootTest test(*x, *currentWorkfile()->currentSample());
        ASSERT_EQ(parse(test, c.words), 0) << label << "error " << errorCode();
        EXPECT_EQ(test.testType, c.testType) << label;
        EXPECT_EQ(test.exogenous, c.exogenous) << label;
        EXPECT_EQ(test.spectralMethod, c.spectralMethod) << label;
        EXPECT_EQ(test.lagCriterion, c.lagCriterion) << label;
        EXPECT_EQ(test.integratedCount, c.integratedCount) << label;
        EXPECT_EQ(test.bandwidth, c.bandwidth) << label;
        EXPECT_EQ(test.lagLength, c.lagLength) << label;
        EXPECT_EQ(test.differenceOrder, c.differenceOrder) << label;
        EXPECT_EQ(test.bandwidthMethod, c.bandwidthMethod) << label;
    }
}

TEST_F(UnitRootOptions, RefusedSettings)
{
    struct Case {
        std::vector<const char *> words;
        int code;
        const char *subject;
        const char *detail;
    };
    const Case cases[] = {
        {{"KPSS", "NONE"}, errDeterministicTerms, "", "KPSS test."},
        {{"ERS", "EXOG=NONE"}, errDeterministicTerms, "", "ERS test."},
        {{"DFGLS", "N"}, errDeterministicTerms, "", "DF-GLS test."},
        {{"NP", "EXOG=N"}, errDeterministicTerms, "", "Ng-Perron test."},
        {{"MINLAG=2"}, errLagRange, "", ""},
        {{"MINLAG=2", "MAXLAG=1"}, errLagRange, "", ""},
        {{"PP", "HAC=AR", "BAND=NW"}, errSpectralBandwidth, "", ""},
        {{"ERS", "BAND=A"}, errSpectralBandwidth, "", ""},
        {{"I1=13"}, errIntegratedCount, "", ""},
        {{"I1=0"}, errIntegratedCount, "", ""},
        {{"I1=1e30"}, errIntegratedCount, "", ""},
        {{"DIF=3"}, errDifferenceOrder, "", ""},
        {{"D=-1"}, errDifferenceOrder, "", ""},
        {{"HAC=ZZ"}, errUnrecognizedOption, "HAC=ZZ", "UROOT"},
        {{"LAG=A"}, errUnrecognizedOption, "LAG=A", "UROOT"},
        {{"EXOG=ADF"}, errUnrecognizedOption, "EXOG=ADF", "UROOT"},
        {{"MAXLAG=X"}, errUnrecognizedOption, "MAXLAG=X", "UROOT"},
        {{"FOO=1"}, errUnrecognizedOption, "FOO=1", "UROOT"},
        {{"ADF", "TRENDS"}, errUnrecognizedOption, "TRENDS", "UROOT"},
        {{"pp"}, errUnrecognizedOption, "pp", "UROOT"}, // the words arrive upper-cased
        // A SAVE name held by a series, and an illegal name.
        {{"SAVE=y"}, errDifferentType, "Y", ""},
        {{"SAVE=1A"}, errIllegalName, "1A", ""},
    };
    for (const Case &c : cases) {
        std::string label;
        for (const char *word : c.words)
            label += std::string(word) + " ";
        UnitRootTest test(*x, *currentWorkfile()->currentSample());
        EXPECT_EQ(parse(test, c.words), -1) << label;
        EXPECT_EQ(errorCode(), c.code) << label;
        EXPECT_EQ(errorSubject(), c.subject) << label;
        EXPECT_EQ(errorDetail(), c.detail) << label;
        clearError();
    }
    // MINLAG=MAXLAG=2 passes, and so does a new SAVE name.
    UnitRootTest accepted(*x, *currentWorkfile()->currentSample());
    EXPECT_EQ(parse(accepted, {"MINLAG=2", "MAXLAG=2", "SAVE=res"}), 0);
    EXPECT_EQ(accepted.saveName, "RES");
}

TEST_F(UnitRootOptions, SaveMatrixOfTheResults)
{
    UnitRootTest test(*x, *currentWorkfile()->currentSample());
    ASSERT_EQ(parse(test, {"PP", "SAVE=out"}), 0);
    test.observations = 99;
    test.bandwidth = 4.7;
    test.statistic = -2.5;
    test.probability = 0.12;
    test.longRunVariance = 1.75;
    test.saveResults();
    ASSERT_FALSE(errorPending()) << errorCode();
    auto *saved = dynamic_cast<Matrix *>(currentWorkfile()->findObject(vstring("OUT"), 0, false));
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->rowCount(), 7);
    ASSERT_EQ(saved->columnCount(), 1);
    // observations, the bandwidth truncated, statistic, probability, NA, NA, variance
    const double expected[] = {99, 4, -2.5, 0.12, naValue, naValue, 1.75};
    for (int row = 0; row < 7; ++row) {
        const double value = *saved->elementAddress(0, row);
        if (isNA(expected[row]))
            EXPECT_TRUE(isNA(value)) << row;
        else
            EXPECT_DOUBLE_EQ(value, expected[row]) << row;
    }
    // Ng-Perron into the same matrix, reshaped from 2 x 3: MZa, MZt, MSB, MPT;
    // an automatic lag of ADF is left NA.
    saved->resize(2, 3, 0.0, false);
    UnitRootTest np(*x, *currentWorkfile()->currentSample());
    ASSERT_EQ(parse(np, {"NP", "SAVE=OUT"}), 0);
    np.observations = 50;
    np.secondStatistic = -10.0;
    np.statistic = 3.0;
    np.bandwidth = 2.0;
    np.saveResults(-2.2, 0.22);
    ASSERT_EQ(saved->rowCount(), 7);
    EXPECT_DOUBLE_EQ(*saved->elementAddress(0, 1), 2.0);
    EXPECT_DOUBLE_EQ(*saved->elementAddress(0, 2), -10.0);
    EXPECT_DOUBLE_EQ(*saved->elementAddress(0, 3), -2.2);
    EXPECT_DOUBLE_EQ(*saved->elementAddress(0, 4), 0.22);
    EXPECT_DOUBLE_EQ(*saved->elementAddress(0, 5), 3.0);
    UnitRootTest adf(*x, *currentWorkfile()->currentSample());
    ASSERT_EQ(parse(adf, {"ADF", "SAVE=OUT"}), 0);
    adf.saveResults();
    EXPECT_TRUE(isNA(*saved->elementAddress(0, 1)));
    EXPECT_FALSE(errorPending());
}

TEST_F(UnitRootOptions, RunWithoutWordsOrOfAnUnknownType)
{
    // Without words at the terminal the dialog asks: cancelled (no script),
    // nothing runs and nothing is reported; a type outside 1..6 is an
    // internal error.
    programState().programRunning = false;
    EXPECT_EQ(seriesUnitRootTest(*x, nullptr, currentWorkfile()->currentSample()), nullptr);
    EXPECT_EQ(errorCode(), errSilent);
    clearError();
    programState().programRunning = true;
    UnitRootTest unknown(*x, *currentWorkfile()->currentSample());
    unknown.testType = 7;
    EXPECT_EQ(unknown.run(), nullptr);
    EXPECT_EQ(errorCode(), errInternal);
    EXPECT_EQ(errorSubject(), "Unknown unit root test type");
}

} // namespace
} // namespace zolvin
