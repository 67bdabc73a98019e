// exponential_smoothing_test.cpp: the five smoothing methods against a plain transcription of
// their rules (testdata/smoothing_reference.py) on the Nile flows and the airline passengers,
// the single and Holt figures against the published statsmodels fits, and the procedure's
// options, dialog, errors, history line and table.
#include "stats/filters/exponential_smoothing.h"

#include "core/text/error_codes.h"
#include "core/objects/type_codes.h"
#include "core/text/na.h"
#include "output/dense_table.h"
#include "stats/filters/filter_test_support_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace zolvin {
namespace {

using filter_testing::csvColumn;
using filter_testing::FilterSession;
using filter_testing::tableLines;
using filter_testing::takeError;

// One case of the reference file: its lines by their first word.
using ReferenceCase = std::map<std::string, std::vector<double>>;

std::map<std::string, ReferenceCase> readSmoothingReference()
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                     "/stats/filters/testdata/smoothing_reference.txt");
    std::map<std::string, ReferenceCase> cases;
    std::string line, current;
    while (std::getline(in, line)) {
        std::stringstream words(line);
        std::string key;
        words >> key;
        if (key == "case") {
            words >> current;
            continue;
        }
        std::vector<double> &values = cases[current][key];
        std::string word;
        while (words >> word)
            values.push_back(word == "None" ? naValue : std::stod(word));
    }
    return cases;
}

void expectClose(double actual, double expected, const std::string &what)
{
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(Smoother, MatchesTheTranscriptionOfItsRulesEveryValueAndTrial)
{
    const auto reference = readSmoothingReference();
    ASSERT_EQ(reference.size(), 11u);
    const std::vector<double> nile = csvColumn("nile.csv", 1);
    const std::vector<double> air = csvColumn("airpass.csv", 1);
    struct Case {
        const char *name;
        const std::vector<double> *data;
        int length; // observations of the sample
        int extra;  // forecast periods after it
        int method;
        int cycles;
        std::array<double, 3> given;
    };
    const Case cases[] = {
        {"nile_s_0.3", &nile, 100, 10, smoothSingle, 0, {0.3, -1, -1}},
        {"nile_s", &nile, 100, 10, smoothSingle, 0, {-1, -1, -1}},
        {"nile_d", &nile, 100, 10, smoothDouble, 0, {-1, -1, -1}},
        {"nile_d_0.2", &nile, 100, 10, smoothDouble, 0, {0.2, -1, -1}},
        {"nile_n_0.5_0.2", &nile, 100, 10, smoothNoSeasonal, 0, {0.5, 0.2, -1}},
        {"nile_n", &nile, 100, 10, smoothNoSeasonal, 0, {-1, -1, -1}},
        {"air_m", &air, 144, 24, smoothMultiplicative, 12, {-1, -1, -1}},
        {"air_a_0.2_0.1_0.3", &air, 144, 24, smoothAdditive, 12, {0.2, 0.1, 0.3}},
        {"air_a", &air, 144, 24, smoothAdditive, 12, {-1, -1, -1}},
        {"air_m_gamma_open", &air, 144, 24, smoothMultiplicative, 12, {0.3, 0.05, -1}},
        {"air_a_first_130", &air, 130, 0, smoothAdditive, 12, {-1, -1, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReferenceCase &expected = reference.at(c.name);
        // Two observations before the sample show that it need not start the range.
        std::vector<double> values(2, 5.0);
        values.insert(values.end(), c.data->begin(), c.data->begin() + c.length);
        values.resize(values.size() + static_cast<std::size_t>(c.extra), naValue);
        Smoother fit(values, 2, 1 + c.length, c.method, c.cycles, c.given);
        ASSERT_TRUE(fit.fit()) << errorMessageText().text();
        const std::vector<double> &params = expected.at("params");
        ASSERT_EQ(static_cast<int>(params.size()), fit.paramCount());
        for (std::size_t k = 0; k < params.size(); ++k)
            expectClose(fit.bestParams()[k], params[k], "parameter");
        expectClose(fit.observationCount() * fit.bestMeanSquare(), expected.at("ssr")[0], "ssr");
        expectClose(fit.finalLevel(), expected.at("level")[0], "level");
        expectClose(fit.finalTrend(), expected.at("trend")[0], "trend");
        EXPECT_EQ(fit.passCount(), static_cast<int>(expected.at("passes")[0]));
        if (c.cycles > 0) {
            const std::vector<double> &seasonals = expected.at("seasonals");
            for (int j = 0; j < c.cycles; ++j)
                expectClose(fit.seasonal(2 + c.length - c.cycles + j + c.cycles), seasonals[j],
                            "seasonal " + std::to_string(j));
        }
        const std::vector<double> &fitted = expected.at("fitted");
        ASSERT_EQ(fitted.size() + 2, fit.fitted().size());
        EXPECT_TRUE(isNA(fit.fitted()[0]) && isNA(fit.fitted()[1]));
        for (std::size_t t = 0; t < fitted.size(); ++t)
            expectClose(fit.fitted()[t + 2], fitted[t], "fitted " + std::to_string(t));
    }
}

// The single and Holt fits as statsmodels' SimpleExpSmoothing and Holt give
// them with the same starting values and fixed parameters.
TEST(Smoother, SingleAndHoltEqualThePublishedFitsOfTheNileFlows)
{
    const std::vector<double> nile = csvColumn("nile.csv", 1);
    Smoother single(nile, 0, 99, smoothSingle, 0, {0.3, -1, -1});
    ASSERT_TRUE(single.fit());
    EXPECT_NEAR(single.initialLevel(), 984.32, 1e-10);
    EXPECT_NEAR(single.finalLevel(), 788.4401256, 5e-8);
    EXPECT_NEAR(100 * single.bestMeanSquare(), 2075333.782, 5e-4);
    // The first fitted value is the starting level, each later one the level before it.
    EXPECT_NEAR(single.fitted()[0], 984.32, 1e-10);
    EXPECT_NEAR(single.fitted()[1], 0.3 * 1120 + 0.7 * 984.32, 1e-10);

    Smoother holt(nile, 0, 99, smoothNoSeasonal, 0, {0.5, 0.2, -1});
    ASSERT_TRUE(holt.fit());
    EXPECT_NEAR(holt.initialLevel(), 1127.04, 1e-9);
    EXPECT_NEAR(holt.initialTrend(), -7.04, 1e-12);
    EXPECT_NEAR(100 * holt.bestMeanSquare(), 2447013.266, 5e-4);
    EXPECT_NEAR(holt.finalLevel(), 726.0831227, 5e-8);
    EXPECT_NEAR(holt.finalTrend(), -28.6531032, 5e-8);
}

TEST(Smoother, RefusesWhatCannotBeFitted)
{
    std::vector<double> values{3, 1, 4, 1, 5, 9, 2, 6};
    // Multiplicative seasonals need data above 0.
    values[5] = 0;
    Smoother zero(values, 0, 7, smoothMultiplicative, 4, {-1, -1, -1});
    EXPECT_FALSE(zero.fit());
    EXPECT_EQ(takeError(), 419);
    // Fewer observations than one season, or than four.
    values[5] = 9;
    Smoother shortSeason(values, 0, 7, smoothAdditive, 12, {-1, -1, -1});
    EXPECT_FALSE(shortSeason.fit());
    EXPECT_EQ(takeError(), errInsufficientObservations);
    Smoother three(values, 0, 2, smoothSingle, 0, {-1, -1, -1});
    EXPECT_FALSE(three.fit());
    EXPECT_EQ(takeError(), errInsufficientObservations);
    // Double smoothing with Alpha 1 divides by zero.
    Smoother one(values, 0, 7, smoothDouble, 0, {1, -1, -1});
    EXPECT_FALSE(one.fit());
    EXPECT_EQ(takeError(), errDivisionByZero);
}

class SmoothProcedure : public FilterSession {
protected:
    void SetUp() override
    {
        FilterSession::SetUp();
        ASSERT_EQ(run("create a 1871 1980"), 0);
        ASSERT_EQ(run("smpl 1871 1970"), 0);
        flow = makeSeries("FLOW", csvColumn("nile.csv", 1));
    }
    std::unique_ptr<DenseTable> smooth(std::vector<vstring> options, const char *arguments)
    {
        return smoothProcedure(*flow, options, vstring(arguments));
    }
    series *flow = nullptr;
};

TEST_F(SmoothProcedure, WritesFittedValuesAndForecastsAndShowsTheTable)
{
    zolvinIni().autoLabel = true;
    auto table = smooth({vstring("S"), vstring("0.3")}, "xs");
    ASSERT_TRUE(table) << errorMessageText().text();
    // Fitted values over the sample, the last level over the ten years after it.
    EXPECT_NEAR(valueAt("XS", 0), 984.32, 1e-10);
    for (int t = 100; t < 110; ++t)
        EXPECT_NEAR(valueAt("XS", t), 788.4401255855779, 1e-9);
    const std::vector<std::string> lines = tableLines(*table);
    const std::vector<std::string> expected = {
        "Method: Single Exponential",
        "Original Series: FLOW",
        "Forecast Series: XS",
        "Parameters: Alpha                          0.3000",
        "Sum of Squared Residuals                 2075334.",
        "Root Mean Squared Error                  144.0602",
        "End of Period Levels:Mean                788.4401",
    };
    for (const std::string &line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Sample: 1871 1970"), lines.end());
    // The history line names every parameter, e for the estimated ones, in lower case.
    ASSERT_TRUE(smooth({vstring("N")}, "xn"));
    EXPECT_NE(seriesNamed("XN")->lastHistoryLine().toStdString().find("flow.smooth(n,e,e) xn"),
              std::string::npos)
        << seriesNamed("XN")->lastHistoryLine().toStdString();
}

TEST_F(SmoothProcedure, SeasonalTablesListTheLastCycleByDate)
{
    ASSERT_EQ(run("create q 1990 1999"), 0);
    std::vector<double> quarterly;
    for (int t = 0; t < 40; ++t)
        quarterly.push_back(100 + t + (t % 4 == 1 ? 8 : t % 4 == 3 ? -6 : 0) + (t % 7) * 0.5);
    series *y = makeSeries("Y", quarterly);
    // A quarterly workfile gives four seasons without a length.
    auto table = smoothProcedure(*y, std::vector<vstring>{vstring("A")}, vstring("ya"));
    ASSERT_TRUE(table) << errorMessageText().text();
    const std::vector<std::string> lines = tableLines(*table);
    int seasonRows = 0;
    for (const std::string &line : lines)
        if (line.find("1999:") != std::string::npos && line.rfind("Sample:", 0) != 0)
            ++seasonRows;
    EXPECT_EQ(seasonRows, 4);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string &line) {
                               return line.find("Seasonals:") != std::string::npos &&
                                      line.find("1999:1") != std::string::npos;
                           }),
              lines.end());
}

TEST_F(SmoothProcedure, ErrorsLeaveEveryObjectAsItWas)
{
    ASSERT_EQ(run("series keep = 7"), 0);
    ASSERT_EQ(run("group mat flow"), 0);
    ASSERT_EQ(run("series pos = flow"), 0);
    seriesNamed("POS")->storage()[4] = 0;
    struct Case {
        const char *source;
        std::vector<const char *> options;
        const char *arguments;
        int error;
    };
    const Case cases[] = {
        {"FLOW", {"M"}, "keep 1", errErrorIn},               // a season of 1
        {"FLOW", {"M"}, "keep 1000", errErrorIn},            // and of 1000
        {"POS", {"M"}, "keep 12", 419},                      // a zero in the sample
        {"FLOW", {"S"}, "mat", errWrongType},                // another object's name
        {"FLOW", {"S"}, "flow", errSameDestination},         // the source itself
        {"FLOW", {"M"}, "keep 999", errInsufficientObservations}, // shorter than a season
        {"FLOW", {"N"}, "", errBatchMode},                   // no name in batch use
        {"FLOW", {}, "keep", errBatchMode},                  // no method
        {"FLOW", {"X"}, "keep", errBatchMode},               // no such method
        {"FLOW", {"s"}, "keep", errBatchMode},               // letters are case-sensitive
    };
    for (const Case &c : cases) {
        std::vector<vstring> options;
        for (const char *option : c.options)
            options.emplace_back(option);
        EXPECT_FALSE(smoothProcedure(*seriesNamed(c.source), options, vstring(c.arguments)))
            << c.arguments;
        EXPECT_EQ(takeError(), c.error) << c.arguments;
        EXPECT_EQ(valueAt("KEEP", 3), 7) << c.arguments;
        EXPECT_EQ(currentWorkfile()->findObject(vstring("MAT"), 0, false)->typeCode(), typeGroup)
            << c.arguments;
    }
    // A name that fails creates nothing; one that fits is made.
    EXPECT_FALSE(smoothProcedure(*seriesNamed("POS"), std::vector<vstring>{vstring("M")}, vstring("made 12")));
    EXPECT_EQ(takeError(), 419);
    EXPECT_EQ(seriesNamed("MADE"), nullptr);
    // A gapped sample is cut to its last stretch; fewer than four there is 29 with a note.
    ASSERT_EQ(run("smpl 1871 1960 1968 1970"), 0);
    EXPECT_FALSE(smooth({vstring("S")}, "keep"));
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    EXPECT_EQ(errorMessageText().toStdString(),
              "Insufficient number of observations - Procedure requires continuous sample");
    clearError();
    ASSERT_EQ(run("smpl 1871 1960 1965 1970"), 0);
    auto cut = smooth({vstring("S"), vstring("0.3")}, "keep");
    ASSERT_TRUE(cut) << errorMessageText().text();
    EXPECT_TRUE(isNA(valueAt("KEEP", 93)));
    const double *y = flow->storage();
    EXPECT_NEAR(valueAt("KEEP", 94), (y[94] + y[95] + y[96]) / 3, 1e-9);
    EXPECT_NE(std::find(tableLines(*cut).begin(), tableLines(*cut).end(), "Sample: 1965 1970"),
              tableLines(*cut).end());
}

TEST_F(SmoothProcedure, TheDialogSuggestsANameAndReadsEveryField)
{
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    platform::TestDriver driver;
    // Controls of the "SmoothSpec" template: the methods 1501-1505 (S N M A D),
    // Alpha, Beta, Gamma 1506-1508, the name 1509, the season length 1510.
    std::string offered;
    driver.scriptDialog("SmoothSpec")
        .then([&offered](platform::Dialog &dialog) {
            offered = dynamic_cast<platform::Edit *>(dialog.control(1509))->text();
        })
        .check(1501)
        .check(1502, false)
        .type(1506, "0.3")
        .press(1);
    ASSERT_EQ(run("rename flow gdpreal"), 0);
    auto table = smoothProcedure(*seriesNamed("GDPREAL"), {}, vstring());
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_EQ(offered, "GDPREASM");
    EXPECT_NEAR(valueAt("GDPREASM", 100), 788.4401255855779, 1e-9);
    // Alpha 1 is accepted by the dialog; for double smoothing it divides by zero.
    driver.scriptDialog("SmoothSpec").check(1502, false).check(1505).type(1506, "1").press(1);
    EXPECT_FALSE(smoothProcedure(*seriesNamed("GDPREAL"), {}, vstring()));
    EXPECT_EQ(takeError(), errDivisionByZero);
    // Cancel ends without an error and without a table.
    driver.scriptDialog("SmoothSpec").press(2);
    EXPECT_FALSE(smoothProcedure(*seriesNamed("GDPREAL"), {}, vstring()));
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
