// johansen_settings_test.cpp: the Johansen test's option words, their checks, the kept settings
// of a VAR and the remembered settings of a group.
#include "var/coint/johansen.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "var/johansen_spec.h"
#include "var/var_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

TEST(JohansenSettings, OptionWordsAndArguments)
{
    struct Case {
        std::vector<const char *> options;
        const char *arguments;
        int allowRestrictions;
        int given;
        int trendCase;
        const char *lagText;
        const char *exogenous;
        int restrict;
    };
    // The test starts from case C, the VAR's lags "1 2" and no exogenous series.
    const Case cases[] = {
        {{"B", "4"}, "", 1, 1, johansenCaseB, "1 4", "", 0},
        {{"C", "0"}, "", 1, 1, johansenCaseC, "0 0", "", 0},
        {{"A", "E"}, "", 1, 1, johansenCaseE, "1 2", "", 0},
        {{"F"}, "", 1, 1, 5, "1 2", "", 0},
        {{"S"}, "", 1, 1, 5, "1 2", "", 0},
        // A negative lag word is ignored; the lag pairs of the arguments win over it.
        {{"D", "-3"}, "1 3 @ s1 c s2", 1, 1, johansenCaseD, "1 3", "s1 s2", 0},
        // "R" only where restrictions are allowed (not on a group's test).
        {{"R", "B"}, "", 1, 1, johansenCaseB, "1 2", "", 1},
        {{"RESTRICT", "B"}, "", 0, 1, johansenCaseB, "1 2", "", 0},
        // C= sets the convergence, not case C: no trend given.
        {{"C=0.001"}, "", 1, 0, johansenCaseC, "1 2", "", 0},
        // Without any option word the trend is not given either.
        {{}, "2 4", 1, 0, johansenCaseC, "2 4", "", 0},
        // Other words are ignored.
        {{"XYZ", "E"}, "", 1, 1, johansenCaseE, "1 2", "", 0},
    };
    for (const Case &c : cases) {
        std::vector<vstring> options;
        for (const char *word : c.options)
            options.emplace_back(word);
        Johansen test(johansenCaseC);
        test.allowRestrictions = c.allowRestrictions;
        test.lagText = "1 2";
        const std::string what =
            std::string(c.options.empty() ? "-" : c.options[0]) + " " + c.arguments;
        EXPECT_EQ(test.parseOptions(vstring(c.arguments), options, "1 2"), c.given) << what;
        EXPECT_EQ(test.trendCase, c.trendCase) << what;
        EXPECT_EQ(test.lagText, c.lagText) << what;
        EXPECT_EQ(test.exogenousText, c.exogenous) << what;
        EXPECT_EQ(test.restrict, c.restrict) << what;
    }
}

TEST(JohansenSettings, AssignmentsAndTheirDefaults)
{
    Johansen test(johansenCaseC);
    test.lagText = "1 1";
    const std::vector<vstring> options = {vstring("B"), vstring("M=40"), vstring("CVG=1e-6"),
                                          vstring("SAVE=jm")};
    ASSERT_EQ(test.parseOptions(vstring(), options, "1 1"), 1);
    EXPECT_EQ(test.maxIterations, 40);
    EXPECT_DOUBLE_EQ(test.convergence, 1e-6);
    EXPECT_EQ(test.saveName, "jm");
    // A non-positive limit and an NA or negative criterion take the settings' defaults.
    const std::vector<vstring> bad = {vstring("B"), vstring("MAXITER=-5"), vstring("C=NA")};
    ASSERT_EQ(test.parseOptions(vstring(), bad, "1 1"), 1);
    EXPECT_EQ(test.maxIterations, zolvinIni().maxIterations);
    EXPECT_EQ(test.convergence, zolvinIni().convergenceTolerance);
    // An empty lag text takes the fallback, and the trend then counts as not given.
    test.lagText.clear();
    EXPECT_EQ(test.parseOptions(vstring(), bad, "1 1"), 0);
    EXPECT_EQ(test.lagText, "1 1");
    test.convergence = -1.0;
    test.trendCase = 9;
    EXPECT_EQ(test.validateSettings(), 1);
    EXPECT_EQ(test.convergence, zolvinIni().convergenceTolerance);
    EXPECT_EQ(test.trendCase, johansenCaseC);
}

TEST(JohansenSettings, KeptSettingsRoundTripAndReplaceABadLimit)
{
    JohansenSpec spec(nullptr);
    Johansen first(johansenCaseD);
    first.exogenousText = "s1 s2";
    first.lagText = "1 3";
    first.saveName = "jm";
    first.maxIterations = 77;
    first.convergence = 0.01;
    first.cointegratingCount = 2;
    first.storeSpecification(spec);
    Johansen second(johansenCaseC);
    second.loadSpecification(spec);
    EXPECT_EQ(second.trendCase, johansenCaseD);
    EXPECT_EQ(second.exogenousText, "s1 s2");
    EXPECT_EQ(second.lagText, "1 3");
    EXPECT_EQ(second.saveName, "jm");
    EXPECT_EQ(second.maxIterations, 77);
    EXPECT_EQ(second.convergence, 0.01);
    EXPECT_EQ(second.cointegratingCount, 2);
    // An iteration limit read back negative becomes the settings' default.
    spec.maxIterations = -32768;
    second.loadSpecification(spec);
    second.validateSettings();
    EXPECT_EQ(second.maxIterations, zolvinIni().maxIterations);
}

TEST(JohansenSettings, GroupRemembersItsLastTest)
{
    struct Case {
        int byte2, byte3, observations;
        int trendCase;
        const char *lagText;
    };
    // Nothing remembered: the lag by the size of the current sample.
    const Case defaults[] = {
        {0, 0, 60, johansenCaseC, "1 1"},
        {0, 0, 61, johansenCaseC, "1 2"},
        {0, 0, 80, johansenCaseC, "1 2"},
        {0, 0, 100, johansenCaseC, "1 2"},
        {0, 0, 101, johansenCaseC, "1 4"},
        {14 + 1, 4, 80, johansenCaseD, "1 3"},
        {johansenCaseA, 1, 500, johansenCaseA, "0 0"},
    };
    for (const Case &c : defaults) {
        int trendCase = -1;
        std::string lagText;
        cointegrationDefaults(c.byte2, c.byte3, c.observations, trendCase, lagText);
        EXPECT_EQ(trendCase, c.trendCase) << c.byte2 << " " << c.byte3 << " " << c.observations;
        EXPECT_EQ(lagText, c.lagText) << c.byte2 << " " << c.byte3 << " " << c.observations;
    }
    // After case D with lags "1 3" the next test starts from them; the multiple of 7 stays.
    int byte2 = 14 + johansenCaseE, byte3 = 0;
    rememberCointegrationSettings(byte2, byte3, johansenCaseD, "1 3");
    EXPECT_EQ(byte2, 14 + johansenCaseD);
    EXPECT_EQ(byte3, 4);
    int trendCase = -1;
    std::string lagText;
    cointegrationDefaults(byte2, byte3, 80, trendCase, lagText);
    EXPECT_EQ(trendCase, johansenCaseD);
    EXPECT_EQ(lagText, "1 3");
    // A last lag above 24 is not remembered.
    rememberCointegrationSettings(byte2, byte3, johansenCaseC, "1 30");
    EXPECT_EQ(byte3, 0);
}

} // namespace
} // namespace zolvin
