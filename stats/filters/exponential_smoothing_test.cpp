// exponential_smoothing_test.cpp: single, double and Holt smoothing against statsmodels on the
// Nile flows (testdata/statsmodels_filters.py), the seasonal methods by hand, and the
// procedure's options, dialog, errors, history line and table.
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

// One case of smoothing_statsmodels.csv: its values by key.
using ReferenceCase = std::map<std::string, std::vector<double>>;

std::map<std::string, ReferenceCase> readStatsmodelsSmoothing()
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                     "/stats/filters/testdata/smoothing_statsmodels.csv");
    std::map<std::string, ReferenceCase> cases;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string name, key, index, value;
        std::getline(fields, name, ',');
        std::getline(fields, key, ',');
        std::getline(fields, index, ',');
        std::getline(fields, value, ',');
        cases[name][key].push_back(std::stod(value));
    }
    return cases;
}

void expectClose(double actual, double expected, double relative, const std::string &what)
{
    EXPECT_NEAR(actual, expected, relative * std::max(1.0, std::fabs(expected))) << what;
}

// Single, double (Brown's, as Holt's method with level a(2 - a) and trend a/(2 - a)) and Holt's
// smoothing with given parameters against statsmodels' SimpleExpSmoothing and Holt started from
// the program's starting values (testdata/statsmodels_filters.py): every fitted value and the
// ten forecasts, the sum of squares and the last level and trend.
TEST(Smoother, GivenParametersEqualStatsmodelsFromTheSameStart)
{
    const auto reference = readStatsmodelsSmoothing();
    const std::vector<double> nile = csvColumn("nile.csv", 1);
    struct Case {
        const char *name;
        int method;
        std::array<double, 3> given;
    };
    const Case cases[] = {
        {"nile_s_0.3", smoothSingle, {0.3, -1, -1}},
        {"nile_d_0.2", smoothDouble, {0.2, -1, -1}},
        {"nile_d_0.6", smoothDouble, {0.6, -1, -1}},
        {"nile_n_0.5_0.2", smoothNoSeasonal, {0.5, 0.2, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReferenceCase &expected = reference.at(c.name);
        // Two observations before the sample show that it need not start the range; ten
        // periods after it take the forecasts.
        std::vector<double> values(2, 5.0);
        values.insert(values.end(), nile.begin(), nile.end());
        values.resize(values.size() + 10, naValue);
        Smoother fit(values, 2, 101, c.method, 0, c.given);
        ASSERT_TRUE(fit.fit()) << errorMessageText().text();
        // The starts statsmodels was given are the program's rule worked out by hand.
        expectClose(fit.initialLevel(), expected.at("start")[0], 1e-13, "initial level");
        expectClose(fit.initialTrend(), expected.at("start")[1], 1e-13, "initial trend");
        // Digits reached: 13 and more (the sum of squares 12).
        expectClose(fit.observationCount() * fit.bestMeanSquare(), expected.at("sse")[0], 1e-12,
                    "sse");
        expectClose(fit.finalLevel(), expected.at("level")[0], 1e-13, "level");
        expectClose(fit.finalTrend(), expected.at("trend")[0], 1e-12, "trend");
        const std::vector<double> &fitted = expected.at("fitted");
        ASSERT_EQ(fitted.size() + 2, fit.fitted().size());
        EXPECT_TRUE(isNA(fit.fitted()[0]) && isNA(fit.fitted()[1]));
        for (std::size_t t = 0; t < fitted.size(); ++t)
            expectClose(fit.fitted()[t + 2], fitted[t], 1e-13, "fitted " + std::to_string(t));
    }
}

// With free parameters the program's grid and line (single) or pattern (Holt) search stops at
// its step limits; statsmodels minimises the sum of squares from the same start (the start held
// fixed). Single: the program's Alpha 0.27399 against 0.27464, the sum of squares 3e-6 above.
// Holt: the pattern search ends at a sum of squares 1.6e-5 below statsmodels' (2042759.2 against
// 2042792.6; statsmodels stops at Beta 1e-4, short of the bound 0).
TEST(Smoother, SearchesLandAtStatsmodelsMinimum)
{
    const auto reference = readStatsmodelsSmoothing();
    const std::vector<double> nile = csvColumn("nile.csv", 1);
    struct Case {
        const char *name;
        int method;
        double parameterGap; // the largest distance of a parameter
    };
    const Case cases[] = {
        {"nile_s", smoothSingle, 1e-3},
        {"nile_n", smoothNoSeasonal, 1e-2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReferenceCase &expected = reference.at(c.name);
        Smoother fit(nile, 0, 99, c.method, 0, {-1, -1, -1});
        ASSERT_TRUE(fit.fit());
        const double sse = fit.observationCount() * fit.bestMeanSquare();
        const double minimum = expected.at("sse")[0];
        EXPECT_NEAR(sse, minimum, 2e-5 * minimum);
        if (c.method == smoothNoSeasonal) // 2042759.2 against 2042792.6: the program's is lower
            EXPECT_LT(sse, minimum);
        const std::vector<double> &params = expected.at("params");
        for (std::size_t k = 0; k < params.size(); ++k)
            EXPECT_NEAR(fit.bestParams()[k], params[k], c.parameterGap) << k;
    }
}

// The seasonal methods differ from statsmodels' by definition (the factors renormalised after
// each cycle; the multiplicative factor updated with the new level), so they are checked by
// hand on y = 10, 20, 13, 22, 14, 26 with two seasons and Alpha = Beta = Gamma = 0.5.
// Start: block means 15, 17.5, 20 stand at 1.5, 3.5, 5.5, so the trend is (20 - 15)/4 = 5/4
// and the level 15 - 1.5 * 5/4 = 105/8; the block's trend line gives the bases 115/8, 125/8
// (first block), 135/8, 145/8, 155/8, 165/8.
TEST(Smoother, SeasonalMethodsByHand)
{
    const std::vector<double> y{10, 20, 13, 22, 14, 26};
    // Additive: factors the mean of y - base, -109/24 and 109/24 (mean 0 already).
    // t = 1: f = -109/24 + 105/8 + 5/4 = 59/6; level (10 + 109/24)/2 + (115/8)/2 = 347/24,
    // trend (347/24 - 105/8)/2 + 5/8 = 31/24, factor (10 - 347/24)/2 - 109/48 = -9/2.
    // t = 2: f = 109/24 + 347/24 + 31/24 = 487/24; level 749/48, trend 39/32, factor 429/96;
    // the cycle ends: their mean -1/64 is taken off, -287/64 and 287/64.
    // t = 3: f = -287/64 + 749/48 + 39/32 = 2369/192.
    Smoother additive(y, 0, 5, smoothAdditive, 2, {0.5, 0.5, 0.5});
    ASSERT_TRUE(additive.fit());
    EXPECT_DOUBLE_EQ(additive.initialLevel(), 105.0 / 8);
    EXPECT_DOUBLE_EQ(additive.initialTrend(), 5.0 / 4);
    const double additiveFitted[] = {59.0 / 6, 487.0 / 24, 2369.0 / 192};
    for (int t = 0; t < 3; ++t)
        EXPECT_NEAR(additive.fitted()[t], additiveFitted[t], 1e-13) << t;
    EXPECT_NEAR(additive.seasonal(2), -287.0 / 64, 1e-13);
    EXPECT_NEAR(additive.seasonal(3), 287.0 / 64, 1e-13);
    // Multiplicative: factors the mean of y/base, (10/(115/8) + 13/(135/8) + 14/(155/8))/3 and
    // (20/(125/8) + 22/(145/8) + 26/(165/8))/3 divided by their mean: 0.73653115353593,
    // 1.26346884646407. t = 1: f = 0.73653115353593 * (105/8 + 5/4) = 10.587635332079; the
    // level (115/8)/2 + 10/0.73653.../2, trend and factor 10/level/2 + 0.73653.../2 likewise;
    // t = 2: f = 18.985664543826; the cycle's factors divided by their mean, 0.72387518077585
    // and 1.27612481922415; t = 3: f = 12.073710793357.
    Smoother multiplicative(y, 0, 5, smoothMultiplicative, 2, {0.5, 0.5, 0.5});
    ASSERT_TRUE(multiplicative.fit());
    const double multiplicativeFitted[] = {10.587635332079026, 18.985664543825642,
                                           12.073710793357417};
    for (int t = 0; t < 3; ++t)
        EXPECT_NEAR(multiplicative.fitted()[t], multiplicativeFitted[t], 1e-12) << t;
    EXPECT_NEAR(multiplicative.seasonal(2), 0.7238751807758509, 1e-13);
    EXPECT_NEAR(multiplicative.seasonal(3), 1.2761248192241492, 1e-13);
}

// The pattern search of the seasonal methods stops when no step of its last length (0.04001/4) along a parameter
// lowers the mean square: on the airline passengers (12 seasons) no such neighbour fits better.
TEST(Smoother, SeasonalSearchesEndWhereNoStepImproves)
{
    const std::vector<double> air = csvColumn("airpass.csv", 1);
    for (int method : {smoothAdditive, smoothMultiplicative}) {
        SCOPED_TRACE(method);
        Smoother best(air, 0, 143, method, 12, {-1, -1, -1});
        ASSERT_TRUE(best.fit());
        for (int k = 0; k < 3; ++k)
            for (double step : {-0.0100025, 0.0100025}) {
                std::array<double, 3> given = best.bestParams();
                given[k] += step;
                if (given[k] < 0 || given[k] > 1)
                    continue;
                Smoother neighbour(air, 0, 143, method, 12, given);
                ASSERT_TRUE(neighbour.fit());
                EXPECT_GE(neighbour.bestMeanSquare(), best.bestMeanSquare() * (1 - 1e-12))
                    << "parameter " << k << " step " << step;
            }
    }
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
        "Parameters: Alpha                           0.3000",
        "Sum of Squared Residuals                  2075334.",
        "Root Mean Squared Error                   144.0602",
        "End of Period Levels: Mean                788.4401",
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
