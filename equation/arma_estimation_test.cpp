// Tests of the engine's estimation of list specifications with ARMA terms: the published Series A
// benchmark, reference estimates over R's arima CSS objective, the AR(1) identity with a lagged
// dependent variable, the optimiser's start and the MA-side derivatives, and the failures.
#include "equation/estimation_engine.h"

#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/reference_values_test_support_internal.h"
#include "numeric/matrix/matrix.h"
#include "series/series.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// The columns of a CSV file under the source tree: a names line (names may be quoted, as R's
// write.csv writes them), then numbers.
std::map<std::string, std::vector<double>> readArmaCsv(const std::string &path)
{
    std::map<std::string, std::vector<double>> columns;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/" + path);
    std::string line;
    std::vector<std::string> names;
    if (!std::getline(in, line))
        return columns;
    std::istringstream header(line);
    for (std::string field; std::getline(header, field, ',');) {
        std::string name;
        for (const char c : field)
            if (c != '"')
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(name);
    }
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::size_t i = 0;
        for (std::string field; std::getline(fields, field, ',') && i < names.size(); ++i)
            columns[names[i]].push_back(std::stod(field));
    }
    return columns;
}

const std::map<std::string, std::vector<double>> &armaReference()
{
    static const std::map<std::string, std::vector<double>> values =
        readReferenceValues("equation/testdata/arma_estimation_reference.txt");
    return values;
}

// Correct significant digits of a value against the expected one (at most 11).
double armaDigitsOf(double value, double expected)
{
    const double error = std::fabs(value - expected) / std::fabs(expected);
    return error == 0.0 ? 11.0 : std::min(11.0, -std::log10(error));
}

class ArmaSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
    }

    // A new workfile (the CREATE text) holding the columns of the CSV file as series.
    static void loadCsv(const char *create, const std::string &path)
    {
        ASSERT_EQ(run(create), 0) << create;
        for (const auto &[name, values] : readArmaCsv(path)) {
            ASSERT_EQ(run(("SERIES " + name).c_str()), 0) << name;
            series *s = seriesNamed(name.c_str());
            ASSERT_TRUE(s && s->length() >= static_cast<int>(values.size())) << name;
            for (std::size_t obs = 0; obs < values.size(); ++obs)
                *s->elementAddress(0, static_cast<int>(obs)) = values[obs];
        }
    }
    static void loadSeriesA() { loadCsv("CREATE U 197", "equation/testdata/series_a.csv"); }
    static void loadGenerated()
    {
        loadCsv("CREATE Q 1960:1 2019:4", "equation/testdata/arma_estimation_data.csv");
    }
    static series *seriesNamed(const char *name)
    {
        return currentWorkfile()->findSeries(vstring(name), false, false);
    }
    static double value(const char *name, int obs)
    {
        return *seriesNamed(name)->elementAddress(0, obs);
    }
    static double standardError(const Equation &eq, int i)
    {
        return std::sqrt(*eq.results()->covariance->elementAddress(i, i));
    }
    static double statistic(const Equation &eq, int index)
    {
        return eq.results()->statistics->value(index);
    }
    static std::vector<std::string> notesOf(const Equation &eq)
    {
        std::vector<std::string> notes;
        for (int note = sampleNoteLines; eq.results() && note < eq.results()->noteCount; ++note)
            notes.push_back(eq.results()->notes[static_cast<std::size_t>(note)].toStdString());
        return notes;
    }
    static bool hasNote(const Equation &eq, const std::string &text)
    {
        for (const std::string &note : notesOf(eq))
            if (note == text)
                return true;
        return false;
    }
    // Estimates the equation E1 by its own engine, which stays for the test
    // to read the run's record. The outcome goes to the equation.
    static ArmaRunRecord estimateE1(int method, const char *specification,
                                    std::vector<const char *> options, bool &done)
    {
        Equation *eq = equationNamed("E1");
        if (!eq) {
            EXPECT_EQ(run("EQUATION E1"), 0);
            eq = equationNamed("E1");
        }
        eq->setMethod(method);
        eq->specification = vstring(specification);
        eq->sampleText = currentWorkfile()->currentSample()->text();
        for (vstring &option : eq->options)
            option = vstring();
        for (std::size_t slot = 0; slot < options.size(); ++slot)
            eq->options[slot] = vstring(options[slot]);
        EquationEngine engine(*eq, true, true, 0);
        done = !errorPending() && eq->acceptEstimation(engine.estimate(nullptr));
        return engine.armaRecord();
    }
};

// Box, Jenkins and Reinsel, Time Series Analysis, Series A (197 concentration
// readings), ARMA(1,1) with a constant by conditional least squares with the
// first observation dropped for the AR lag and zero pre-sample innovations:
// the published CLS-1 values, reproduced to 7 digits by extended-precision
// code. The MA coefficient carries the sign of the program's MA polynomial
// 1 + theta L, the opposite of the book's. The digits reached are kept as
// floors in arma_series_a_floors.txt: a change may raise one, never lower it.
TEST_F(ArmaSession, SeriesAMatchesThePublishedConditionalLeastSquares)
{
    loadSeriesA();
    ASSERT_EQ(run("EQUATION E1.LS(Z,C=1E-10,M=1000) SA C AR(1) MA(1)"), 0)
        << errorMessageText().text();
    const Equation &eq = *equationNamed("E1");
    const std::map<std::string, std::vector<double>> floors =
        readReferenceValues("equation/testdata/arma_series_a_floors.txt");
    const struct {
        const char *name;
        double value;
        double published;
    } checks[] = {
        {"C(1)", eq.results()->values()[0], 17.0937523895},
        {"AR(1)", eq.results()->values()[1], 0.906587036003},
        {"MA(1)", eq.results()->values()[2], -0.568809102811},
        {"logl", statistic(eq, statLogLikelihood), -50.7889277349},
        {"ssr", statistic(eq, statSumSquaredResid), 19.2688915258},
    };
    for (const auto &check : checks) {
        SCOPED_TRACE(check.name);
        const double digits = armaDigitsOf(check.value, check.published);
        EXPECT_GE(digits, 7.0) << check.value;
        ASSERT_EQ(floors.count(check.name), 1u);
        EXPECT_GE(digits, floors.at(check.name).at(0)) << check.value;
    }
    EXPECT_EQ(statistic(eq, statObservations), 196);
    EXPECT_EQ(notesOf(eq).back(), "Backcast: OFF");
}

// R's LakeHuron (98 annual levels, 1875-1972), the two models of R's examples as regressions
// with ARMA errors: ARMA(1,1) with a mean (option Z: zero pre-sample innovations) and AR(2) with
// a mean and the trend year - 1920. The estimator is conditional least squares, the first p
// observations conditioning the AR part, as arima(method = "CSS") and gretl's
// arma --conditional (lakehuron_reference.R and .inp wrote lakehuron_r.txt and
// lakehuron_gretl.txt): coefficients to 7 digits of gretl's (7.4 to 11 reached; gretl and
// R's nls agree with each other to 7.5), standard errors s^2 (G'G)^-1 to 7 digits of R's nls,
// which forms the same (7.7 to 9 reached), SSR and log likelihood (n the observations used) to
// 10 (12 reached). R's CSS standard errors come from the Hessian of its objective scaled by
// SSR/n (0.0732 for AR(1) against 0.0770) and its log likelihood counts the conditioning
// observations in n; R's exact likelihood (arima's default) is another estimator (AR(1)
// 0.745); neither is compared.
TEST_F(ArmaSession, LakeHuronMatchesConditionalLeastSquaresOfRAndGretl)
{
    loadCsv("CREATE A 1875 1972", "equation/testdata/lakehuron.csv");
    ASSERT_EQ(run("SERIES TREND = YEAR - 1920"), 0);
    const std::map<std::string, std::vector<double>> r =
        readReferenceValues("equation/testdata/lakehuron_r.txt");
    const std::map<std::string, std::vector<double>> gretl =
        readReferenceValues("equation/testdata/lakehuron_gretl.txt");
    const struct {
        std::string name;
        const char *command;
        int observations;
    } cases[] = {
        {"arma11", "EQUATION E1.LS(Z,C=1E-10) LEVEL C AR(1) MA(1)", 97},
        {"ar2t", "EQUATION E1.LS(C=1E-10) LEVEL C TREND AR(1) AR(2)", 96},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_EQ(run(test.command), 0) << errorMessageText().text();
        const Equation &eq = *equationNamed("E1");
        const std::vector<double> &coef = gretl.at(test.name + "_cond_coef");
        const std::vector<double> &se = r.at(test.name + "_nls_se");
        ASSERT_EQ(eq.results()->values().size(), coef.size());
        for (std::size_t i = 0; i < coef.size(); ++i) {
            EXPECT_GE(armaDigitsOf(eq.results()->values()[i], coef[i]), 7.0)
                << i << ": " << eq.results()->values()[i] << " against " << coef[i];
            EXPECT_GE(armaDigitsOf(standardError(eq, static_cast<int>(i)), se[i]), 7.0)
                << i << ": " << standardError(eq, static_cast<int>(i)) << " against " << se[i];
        }
        const double ssr = statistic(eq, statSumSquaredResid);
        EXPECT_GE(armaDigitsOf(ssr, gretl.at(test.name + "_cond_ssr")[0]), 10.0) << ssr;
        EXPECT_GE(armaDigitsOf(ssr, r.at(test.name + "_css_ssr")[0]), 10.0) << ssr;
        EXPECT_GE(
            armaDigitsOf(statistic(eq, statLogLikelihood), gretl.at(test.name + "_cond_logl")[0]),
            10.0);
        EXPECT_EQ(statistic(eq, statObservations), test.observations);
    }
}

// The conditional sums of squares of R's arima (CSS) residuals minimised by
// nls (testdata/arma_estimation_reference.R; the back-forecast and TSLS cases by
// their definitions there): the coefficients, SSR and log likelihood to 1e-6
// relative (8 to 10 digits reached), the standard errors s^2 (G'G)^-1 of nls to
// 1e-5 (9 to 10 reached); RESID holds the
// innovations, whose squares add up to the SSR, NA before the sample.
TEST_F(ArmaSession, EstimatesMatchTheReferenceScript)
{
    const struct {
        const char *name;
        const char *command;
        bool seriesA;
        int first; // the first observation of the estimation sample
    } cases[] = {
        {"ma1_ma2_z", "EQUATION E1.LS(Z,C=1E-10) YMA C X MA(1) MA(2)", false, 0},
        {"ar1_sar4_z", "EQUATION E1.LS(Z,C=1E-10) YQ C AR(1) SAR(4)", false, 5},
        {"ar1_ma1_backcast", "EQUATION E1.LS(C=1E-10) YARMA C AR(1) MA(1)", false, 1},
        {"series_a_backcast", "EQUATION E1.LS(C=1E-10) SA C AR(1) MA(1)", true, 1},
        {"series_a_z", "EQUATION E1.LS(Z,C=1E-10) SA C AR(1) MA(1)", true, 1},
        {"tsls_ar1", "EQUATION E1.TSLS(C=1E-10) YIV C XE AR(1) @ Z1 Z2", false, 1},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        if (test.seriesA)
            loadSeriesA();
        else
            loadGenerated();
        ASSERT_EQ(run(test.command), 0) << errorMessageText().text();
        const Equation &eq = *equationNamed("E1");
        const std::vector<double> &expected = armaReference().at(test.name);
        const int k = eq.results()->coefficientCount();
        const bool twoStage = std::string(test.name).starts_with("tsls");
        ASSERT_EQ(static_cast<int>(expected.size()), 2 * k + (twoStage ? 1 : 2));
        for (int j = 0; j < k; ++j) {
            EXPECT_NEAR(eq.results()->values()[j], expected[j], 1e-6 * std::fabs(expected[j]))
                << "coefficient " << j;
            EXPECT_NEAR(standardError(eq, j), expected[k + j], 1e-5 * expected[k + j])
                << "standard error " << j;
        }
        const double ssr = expected[2 * k];
        EXPECT_NEAR(statistic(eq, statSumSquaredResid), ssr, 1e-6 * ssr);
        if (twoStage) {
            EXPECT_TRUE(isNA(statistic(eq, statLogLikelihood)));
        } else {
            EXPECT_NEAR(statistic(eq, statLogLikelihood), expected[2 * k + 1],
                        1e-6 * std::fabs(expected[2 * k + 1]));
        }
        const series &resid = *seriesNamed("RESID");
        double squares = 0.0;
        for (int obs = 0; obs < resid.length(); ++obs) {
            const double e = value("RESID", obs);
            EXPECT_EQ(isNA(e), obs < test.first) << obs;
            squares += isNA(e) ? 0.0 : e * e;
        }
        EXPECT_NEAR(squares, statistic(eq, statSumSquaredResid), 1e-10 * ssr);
        EXPECT_EQ(statistic(eq, statObservations), resid.length() - test.first);
    }
}

// AR(1) errors about a constant are the regression on the lagged dependent
// variable: y = a + phi y(-1) + e with C(1) = a / (1 - phi), the same SSR.
TEST_F(ArmaSession, FirstOrderAutoregressionIsTheLaggedDependentRegression)
{
    loadGenerated();
    ASSERT_EQ(run("EQUATION E0.LS YQ C YQ(-1)"), 0) << errorMessageText().text();
    const Equation &lagged = *equationNamed("E0");
    std::vector<double> residuals;
    for (int obs = 0; obs < 240; ++obs)
        residuals.push_back(value("RESID", obs));
    const double a = lagged.results()->values()[0];
    const double phi = lagged.results()->values()[1];
    ASSERT_EQ(run("EQUATION E1.LS(C=1E-10) YQ C AR(1)"), 0) << errorMessageText().text();
    const Equation &eq = *equationNamed("E1");
    EXPECT_NEAR(eq.results()->values()[0], a / (1.0 - phi), 1e-8 * std::fabs(a / (1.0 - phi)));
    EXPECT_NEAR(eq.results()->values()[1], phi, 1e-8 * std::fabs(phi));
    const double ssr = statistic(lagged, statSumSquaredResid);
    EXPECT_NEAR(statistic(eq, statSumSquaredResid), ssr, 1e-10 * ssr);
    EXPECT_EQ(statistic(eq, statObservations), statistic(lagged, statObservations));
    // The innovations are the lagged regression's residuals.
    EXPECT_TRUE(isNA(value("RESID", 0)));
    for (int obs = 1; obs < 240; ++obs)
        EXPECT_NEAR(value("RESID", obs), residuals[static_cast<std::size_t>(obs)], 1e-8) << obs;
}

// The optimiser's start and the MA-side derivatives, one row per case.
TEST_F(ArmaSession, StartingValuesDampingAndInnovationRuns)
{
    loadGenerated();
    // The regression coefficients of the starting values: LS of YMA on C and
    // X over the sample after the AR lags 1, 4 and 5, and YMA's mean there.
    ASSERT_EQ(run("SMPL 1961:2 @LAST"), 0);
    ASSERT_EQ(run("EQUATION E0.LS YMA C X"), 0);
    ASSERT_EQ(run("SMPL @ALL"), 0);
    const double b0 = equationNamed("E0")->results()->values()[0];
    const double b1 = equationNamed("E0")->results()->values()[1];
    double mean = 0.0;
    for (int obs = 5; obs < 240; ++obs)
        mean += value("YMA", obs);
    mean /= 235.0;
    const auto field = [](double v) {
        return formatNumberInField(v, -8.0f).trimmed().toStdString();
    };
    const struct {
        const char *name;
        const char *specification;
        std::vector<const char *> options;
        double lambda;
        double fraction;
        int differenceRunsPerEvaluation; // innovation runs of the MA-side differences
        std::string initialValues;       // the SHOWOPTS line; empty: not asserted
    } cases[] = {
        {"pure AR", "YQ C AR(1) SAR(4)", {}, 0.00001, 1.0, 0, ""},
        {"pure AR scaled", "YQ C AR(1) SAR(4)", {"S=0.5"}, 0.05, 0.5, 0, ""},
        {"MA, accurate", "YARMA C AR(1) MA(1)", {}, 0.01001, 1.0, 4, ""},
        {"MA, fast", "YARMA C AR(1) MA(1)", {"DERIV=F"}, 0.01001, 1.0, 2, ""},
        {"two MA, accurate", "YMA C X MA(1) MA(2)", {"Z"}, 0.01001, 1.0, 8, ""},
        {"current values", "YARMA C AR(1) MA(1)", {"S"}, 0.05, 0.0, 4, ""},
        {"S=0.5 with seasonal terms",
         "YMA C X AR(1) SAR(4) MA(1)",
         {"S=0.5", "SHOWOPTS", "M=1"},
         0.05,
         0.5,
         4,
         "Initial Values: C(1)=" + field(0.5 * b0 + 0.5 * mean) + ", C(2)=" + field(0.5 * b1) +
             ", C(3)=" + field(0.0025) + ", C(4)=" + field(0.01) + ", C(5)=" + field(0.0025)},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        for (int c = 1; c <= 5; ++c)
            setC(c, 0.1);
        bool done = false;
        const ArmaRunRecord record =
            estimateE1(methodLeastSquares, test.specification, test.options, done);
        ASSERT_TRUE(done) << errorMessageText().text();
        EXPECT_DOUBLE_EQ(record.initialLambda, test.lambda);
        EXPECT_EQ(record.startingFraction, test.fraction);
        EXPECT_GE(record.derivativeEvaluations, 2);
        EXPECT_EQ(record.differenceRuns,
                  test.differenceRunsPerEvaluation * record.derivativeEvaluations);
        if (!test.initialValues.empty()) {
            EXPECT_TRUE(hasNote(*equationNamed("E1"), test.initialValues))
                << ::testing::PrintToString(notesOf(*equationNamed("E1")));
        }
    }
}

// An MA root of squared modulus 0.996 at the start: backcasting is refused for
// the evaluations there only; the estimates, well inside, backcast again.
TEST_F(ArmaSession, BackcastingIsRefusedOnlyWhileTheMaRootIsNearTheUnitCircle)
{
    loadGenerated();
    setC(1, 3.0);
    setC(2, 0.6);
    setC(3, std::sqrt(0.996));
    bool done = false;
    const ArmaRunRecord record =
        estimateE1(methodLeastSquares, "YARMA C AR(1) MA(1)", {"S", "C=1E-10"}, done);
    ASSERT_TRUE(done) << errorMessageText().text();
    EXPECT_GE(record.objectiveRunsWithoutBackcast, 1);
    EXPECT_LT(record.objectiveRunsWithoutBackcast, record.objectiveRuns);
    const Equation &eq = *equationNamed("E1");
    EXPECT_NEAR(eq.results()->values()[2], armaReference().at("ar1_ma1_backcast")[2], 1e-4);
    EXPECT_EQ(notesOf(eq).back(), "Backcast: 1960:1") << ::testing::PrintToString(notesOf(eq));
}

// The backcast note names the pre-sample observations the backcast fills, the
// first and (with a largest MA lag above 1) the last; before the workfile's
// first observation they are the dates before its start, or for undated data
// the observation numbers counting down from 1 through 0.
TEST_F(ArmaSession, BackcastNoteNamesThePresampleObservations)
{
    struct Case {
        const char *create;
        const char *sample;
        const char *specification;
        const char *note;
    };
    const Case cases[] = {
        {"CREATE A 1960 2100", "@ALL", "Y C MA(2)", "Backcast: 1958 1959"},
        {"CREATE Q 1960:1 2000:4", "@ALL", "Y C MA(1)", "Backcast: 1959:4"},
        {"CREATE Q 1960:1 2000:4", "@ALL", "Y C MA(3)", "Backcast: 1959:2 1959:4"},
        {"CREATE Q 1960:1 2000:4", "1961:1 2000:4", "Y C MA(2)", "Backcast: 1960:3 1960:4"},
        {"CREATE U 141", "@ALL", "Y C MA(1)", "Backcast: 0"},
        {"CREATE U 141", "@ALL", "Y C MA(2)", "Backcast: -1 0"},
        {"CREATE U 141", "5 141", "Y C MA(3)", "Backcast: 2 4"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.create), 0) << c.create;
        ASSERT_EQ(run("SERIES Y"), 0);
        // Y: a fixed irregular sequence in -0.5 .. 0.5.
        series *y = seriesNamed("Y");
        std::uint32_t state = 61;
        for (int obs = 0; obs < y->length(); ++obs) {
            state = state * 1664525u + 1013904223u;
            *y->elementAddress(0, obs) = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
        }
        ASSERT_EQ(run((std::string("SMPL ") + c.sample).c_str()), 0) << c.sample;
        bool done = false;
        (void)estimateE1(methodLeastSquares, c.specification, {}, done);
        ASSERT_TRUE(done) << c.create << " " << c.specification << ": "
                          << errorMessageText().text();
        const Equation &eq = *equationNamed("E1");
        ASSERT_FALSE(notesOf(eq).empty());
        EXPECT_EQ(notesOf(eq).back(), c.note)
            << c.create << " " << c.sample << " " << c.specification;
    }
}

// The failures: MA terms over a sample with a gap (32); an iteration limit
// reached stores its estimates with its note; a failed run leaves the
// equation's results, C and RESID as they were.
TEST_F(ArmaSession, FailuresKeepThePreviousResults)
{
    loadGenerated();
    ASSERT_EQ(run("EQUATION E1.LS(M=2) YARMA C AR(1) MA(1)"), 0) << errorMessageText().text();
    const Equation *eq = equationNamed("E1");
    ASSERT_TRUE(eq->hasEstimates());
    EXPECT_TRUE(hasNote(*eq, "Convergence not achieved after 2 iterations"))
        << ::testing::PrintToString(notesOf(*eq));
    const std::vector<double> before = eq->results()->values();
    std::vector<double> resid;
    for (int obs = 0; obs < 240; ++obs)
        resid.push_back(value("RESID", obs));
    const auto keptAsTheyWere = [&] {
        const Equation &kept = *equationNamed("E1");
        ASSERT_TRUE(kept.hasEstimates());
        EXPECT_EQ(kept.results()->values(), before);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(coefficientC(c + 1), before[static_cast<std::size_t>(c)]);
        for (int obs = 0; obs < 240; ++obs) {
            const double now = value("RESID", obs);
            const double then = resid[static_cast<std::size_t>(obs)];
            EXPECT_TRUE(now == then || (isNA(now) && isNA(then))) << obs;
        }
    };
    ASSERT_EQ(run("SMPL 1960:1 1970:4 1972:1 2019:4"), 0);
    EXPECT_EQ(run("DO_ E1.LS YARMA C AR(1) MA(1)"), errMaNeedsContinuousSample);
    clearError();
    keptAsTheyWere();
    // Collinear regressors fail the starting values' least squares (15).
    ASSERT_EQ(run("SMPL @ALL"), 0);
    ASSERT_EQ(run("SERIES XCOPY = X"), 0);
    EXPECT_EQ(run("DO_ E1.LS YARMA C X XCOPY AR(1) MA(1)"), errNearSingular);
    clearError();
    keptAsTheyWere();
    // A pure AR specification runs over a sample with a gap.
    ASSERT_EQ(run("SMPL 1960:1 1970:4 1972:1 2019:4"), 0);
    EXPECT_EQ(run("EQUATION E2.LS YARMA C AR(1)"), 0) << errorMessageText().text();
    EXPECT_EQ(equationNamed("E2")->results()->statistics->value(statObservations), 235);
}

// The residual service of the views gives the innovations of the estimates,
// as the estimation left them in RESID, whatever C holds now; C stays.
TEST_F(ArmaSession, ResidualsOfTheEstimatesAreTheInnovations)
{
    loadGenerated();
    ASSERT_EQ(run("EQUATION E1.LS YARMA C AR(1) MA(1)"), 0) << errorMessageText().text();
    Equation &eq = *equationNamed("E1");
    for (int c = 1; c <= 3; ++c)
        setC(c, 0.2);
    EquationEngine engine(eq, true, false, 0);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(run("SERIES R2"), 0);
    series &target = *seriesNamed("R2");
    const double ssr = engine.fillResiduals(target, false);
    EXPECT_NEAR(ssr, statistic(eq, statSumSquaredResid), 1e-12 * ssr);
    for (int obs = 0; obs < 240; ++obs) {
        const double e = *target.elementAddress(0, obs);
        if (obs == 0) {
            EXPECT_TRUE(isNA(e));
        } else {
            EXPECT_NEAR(e, value("RESID", obs), 1e-12) << obs;
        }
    }
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(coefficientC(c), 0.2);
}

// Equations estimated one after another share the run's work arrays (an
// equation declared anew takes those of the one before): each estimation's
// coefficients, covariance and statistics are those it gives alone, whatever
// ran between, over samples of other lengths and the backcast or not.
TEST_F(ArmaSession, EstimationsSharingWorkArraysGiveTheirOwnResults)
{
    loadGenerated();
    struct Fit {
        std::vector<double> coefficients;
        std::vector<double> standardErrors;
        std::vector<double> statistics;
        bool operator==(const Fit &) const = default;
    };
    const auto fitOf = [&](const char *name) {
        Fit fit;
        const Equation &eq = *equationNamed(name);
        fit.coefficients = eq.results()->values();
        for (int i = 0; i < static_cast<int>(fit.coefficients.size()); ++i)
            fit.standardErrors.push_back(standardError(eq, i));
        for (const int index : {statSumSquaredResid, statDurbinWatson})
            fit.statistics.push_back(statistic(eq, index));
        return fit;
    };
    const char *first = "EQUATION E1.LS(Z) YARMA C AR(1) MA(1)";
    ASSERT_EQ(run(first), 0) << errorMessageText().text();
    const Fit alone = fitOf("E1");
    // Others between: a shorter sample with the backcast, an MA(2).
    ASSERT_EQ(run("SMPL 1970:1 1999:4"), 0);
    ASSERT_EQ(run("EQUATION E2.LS YARMA C AR(1) MA(1)"), 0) << errorMessageText().text();
    ASSERT_EQ(run("SMPL @ALL"), 0);
    ASSERT_EQ(run("EQUATION E3.LS(Z) YMA C MA(1) MA(2)"), 0) << errorMessageText().text();
    ASSERT_EQ(run(first), 0) << errorMessageText().text();
    EXPECT_TRUE(fitOf("E1") == alone);
    ASSERT_EQ(run("EQUATION E4.LS(Z) YARMA C AR(1) MA(1)"), 0) << errorMessageText().text();
    EXPECT_TRUE(fitOf("E4") == alone);
    EXPECT_FALSE(fitOf("E2") == alone);
}

} // namespace
} // namespace zolvin::equation_testing
