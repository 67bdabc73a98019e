// Tests of the engine's ARCH estimation: the estimates, log likelihood and both standard errors
// against gretl's maximisation (testdata/arch_reference.inp) under both pre-sample rules, and
// against the textbook formulas (testdata/arch_reference.py) for the ARMA and in-mean equations
// no peer has, the starting values, the failures, the convergence criterion kept over any run,
// and the conditional-variance services.
#include "equation/estimation_engine.h"

#include "core/text/error_codes.h"
#include "core/text/na.h"
#include "equation/arch_variance.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_results.h"
#include "equation/reference_values_test_support_internal.h"
#include "numeric/optim/iteration_limits.h"
#include "platform/ui/ui.h"
#include "series/series.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

const std::map<std::string, std::vector<double>> &archEstimationReference()
{
    static const auto values = readReferenceValues("equation/testdata/arch_reference.txt");
    return values;
}

const std::map<std::string, std::vector<double>> &archGretlReference()
{
    static const auto values = readReferenceValues("equation/testdata/arch_gretl.txt");
    return values;
}

// gretl's log likelihoods use the exact half of ln 2 pi; the program's constant 0.9189385 makes
// its log likelihood of n observations higher by n times this.
constexpr double gretlConstantGap = 0.91893853320467274 - 0.9189385;

class ArchSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        // 500 observations of data and 20 after them for the forecasts.
        ASSERT_EQ(run("CREATE U 520"), 0);
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/equation/testdata/arch_fixture.csv");
        std::string line;
        std::getline(in, line);
        std::vector<std::string> names;
        std::istringstream header(line);
        for (std::string name; std::getline(header, name, ',');) {
            for (char &c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            names.push_back(name);
            ASSERT_EQ(run(("SERIES " + name).c_str()), 0);
        }
        for (int obs = 0; std::getline(in, line); ++obs) {
            std::istringstream fields(line);
            std::size_t i = 0;
            for (std::string field; std::getline(fields, field, ',') && i < names.size(); ++i) {
                series *s = seriesNamed(names[i].c_str());
                ASSERT_NE(s, nullptr) << names[i];
                *s->elementAddress(0, obs) = std::stod(field);
            }
        }
        ASSERT_EQ(run("SMPL 1 500"), 0);
    }
    static series *seriesNamed(const char *name)
    {
        return currentWorkfile()->findSeries(vstring(name), false, false);
    }
    // Estimates E1 by ARCH with the option slots given; whether it succeeded.
    static bool estimate(const char *specification, std::vector<const char *> options,
                         const char *varianceRegressors = nullptr)
    {
        Equation *eq = equationNamed("E1");
        if (!eq) {
            EXPECT_EQ(run("EQUATION E1"), 0);
            eq = equationNamed("E1");
        }
        eq->setMethod(methodArch);
        eq->specification = vstring(specification);
        eq->sampleText = currentWorkfile()->currentSample()->text();
        if (varianceRegressors)
            eq->varianceRegressors = vstring(varianceRegressors);
        else
            eq->varianceRegressors.reset();
        for (vstring &option : eq->options)
            option = vstring();
        for (std::size_t slot = 0; slot < options.size(); ++slot)
            eq->options[slot] = vstring(options[slot]);
        EquationEngine engine(*eq, true, true, 0);
        return !errorPending() && eq->acceptEstimation(engine.estimate(nullptr));
    }
    static std::vector<std::string> notes()
    {
        std::vector<std::string> out;
        const Equation *eq = equationNamed("E1");
        for (int note = 0; eq && eq->results() && note < eq->results()->noteCount; ++note)
            out.push_back(eq->results()->notes[static_cast<std::size_t>(note)].toStdString());
        return out;
    }
    static bool hasNote(const std::string &text)
    {
        for (const std::string &note : notes())
            if (note.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The numbers after "=" in the "Initial Values:" note.
    static std::vector<double> initialValues()
    {
        std::vector<double> values;
        for (const std::string &note : notes()) {
            if (note.rfind("Initial Values: ", 0) != 0)
                continue;
            for (std::size_t at = note.find('='); at != std::string::npos;
                 at = note.find('=', at + 1))
                values.push_back(std::stod(note.substr(at + 1)));
        }
        return values;
    }
    // Compares E1's estimates, log likelihood and outer-product standard errors
    // with the lines <prefix>coef, <prefix>logl and <prefix>se_opg of the
    // Python script, or of gretl (whose log likelihood has the exact constant,
    // over the given observations). A coefficient agrees to 1e-6 of its size
    // or, near 0 where the likelihood is flat, to 1e-5 of its standard error.
    static void expectReferenceEstimates(const std::string &prefix, bool gretl = false,
                                         int observations = 500)
    {
        const auto &reference = gretl ? archGretlReference() : archEstimationReference();
        const EqEstimates &results = *equationNamed("E1")->results();
        const std::vector<double> &expected = reference.at(prefix + "coef");
        const std::vector<double> &se = reference.at(prefix + "se_opg");
        ASSERT_EQ(results.values().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(results.values()[i], expected[i],
                        std::max(1e-6 * std::fabs(expected[i]), 1e-5 * se[i]))
                << i;
            const double s = std::sqrt(
                *results.covariance->elementAddress(static_cast<int>(i), static_cast<int>(i)));
            EXPECT_NEAR(s, se[i], 1e-4 * se[i]) << i;
        }
        EXPECT_NEAR(results.statistics->value(statLogLikelihood),
                    reference.at(prefix + "logl")[0] + (gretl ? observations * gretlConstantGap : 0.0),
                    1e-6);
    }
};

// GARCH(1,1) of r on a constant, with and without Z and H: the estimates,
// the log likelihood, and the outer-product or Bollerslev-Wooldridge
// standard errors of gretl's mle over the same likelihood (7 to 8 digits of
// the estimates reached; gretl's likelihood under its own rule reproduces its
// garch command, which the first lines check); then threshold GARCH with
// backcast.
TEST_F(ArchSession, EstimatesMatchGretl)
{
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(archGretlReference().at("fcp_coef")[i], archGretlReference().at("garch_coef")[i],
                    1e-6 * std::fabs(archGretlReference().at("garch_coef")[i]));
    EXPECT_NEAR(archGretlReference().at("fcp_logl")[0], archGretlReference().at("garch_logl")[0],
                1e-8);
    struct Case {
        bool z, h;
    };
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        const std::string rule = c.z ? "0" : "1";
        SCOPED_TRACE((c.z ? "Z" : "backcast") + std::string(c.h ? " H" : ""));
        std::vector<const char *> options = {"1", "1", "C=1E-8"};
        if (c.z)
            options.push_back("Z");
        if (c.h)
            options.push_back("H");
        ASSERT_TRUE(estimate("R C", options)) << errorMessageText().text();
        const EqEstimates &results = *equationNamed("E1")->results();
        const std::vector<double> &expected = archGretlReference().at("ml_coef_" + rule);
        const std::vector<double> &se =
            archGretlReference().at((c.h ? "se_bw_" : "se_opg_") + rule);
        ASSERT_EQ(results.values().size(), 4U);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(results.values()[i], expected[i], 1e-6 * std::fabs(expected[i])) << i;
            const double s = std::sqrt(
                *results.covariance->elementAddress(static_cast<int>(i), static_cast<int>(i)));
            EXPECT_NEAR(s, se[i], 1e-4 * se[i]) << i;
        }
        EXPECT_NEAR(results.statistics->value(statLogLikelihood),
                    archGretlReference().at("ml_logl_" + rule)[0] + 500 * gretlConstantGap, 1e-6);
        const double sigma2 = archGretlReference().at("ml_sigma2_" + rule)[0];
        EXPECT_NEAR(results.statistics->value(14), sigma2, 1e-12 * sigma2);
        EXPECT_TRUE(hasNote("Convergence achieved"));
        EXPECT_EQ(hasNote("Bollerslev-Wooldrige robust standard errors & covariance"), c.h);
        EXPECT_TRUE(hasNote(c.z ? "Variance backcast: OFF" : "Variance backcast: ON"));
    }
    ASSERT_TRUE(estimate("R C", {"1", "1", "T", "C=1E-8"})) << errorMessageText().text();
    SCOPED_TRACE("threshold");
    expectReferenceEstimates("tarch_", true);
}

// Explicit mean equations: one nonlinear in its coefficients (least squares
// by the optimiser for the starting values) with backcast, one linear with a
// variance regressor and no backcast, against gretl's mle. The variance
// coefficients follow the equation's own.
TEST_F(ArchSession, ExplicitMeanEquationsMatchGretl)
{
    setC(1, 0.0);
    setC(2, 1.0);
    ASSERT_TRUE(estimate("Y = C(1) + X/C(2)", {"1", "1", "C=1E-8"})) << errorMessageText().text();
    SCOPED_TRACE("nonlinear");
    expectReferenceEstimates("explicit_nl_", true);
    EXPECT_EQ(equationNamed("E1")->coefficientNames->toStdString().substr(0, 20),
              "C(1) C(2) C(3) C(4) ");
    EXPECT_TRUE(hasNote("(for starting values)"));
    EXPECT_TRUE(hasNote("Convergence achieved"));
    EXPECT_TRUE(hasNote("Variance backcast: ON"));
    // The residual variance of the least-squares fit, which the nonlinear
    // form reaches too.
    const double sigma2 = archGretlReference().at("explicit_nl_sigma2")[0];
    EXPECT_NEAR(equationNamed("E1")->results()->statistics->value(14), sigma2, 1e-9 * sigma2);

    ASSERT_TRUE(estimate("Y = C(1) + C(2)*X", {"1", "1", "Z", "C=1E-8"}, "Z"))
        << errorMessageText().text();
    SCOPED_TRACE("linear, variance regressor, Z");
    expectReferenceEstimates("explicit_lin_z_", true);
    EXPECT_FALSE(hasNote("(for starting values)"));
    EXPECT_TRUE(hasNote("Variance backcast: OFF"));
}

// ARMA(1,1) in the mean: the MA innovations with backcast pre-sample values
// are the residuals; the AR lag takes the first observation.
TEST_F(ArchSession, ArmaMeanMatchesTheReferenceScript)
{
    ASSERT_TRUE(estimate("A C AR(1) MA(1)", {"1", "1", "C=1E-8"})) << errorMessageText().text();
    expectReferenceEstimates("arma_");
    const EqEstimates &results = *equationNamed("E1")->results();
    EXPECT_EQ(results.statistics->value(statObservations), 499.0);
    const double sigma2 = archEstimationReference().at("arma_sigma2")[0];
    EXPECT_NEAR(results.statistics->value(14), sigma2, 1e-12 * sigma2);
    EXPECT_TRUE(hasNote("MA backcast: 1, Variance backcast: ON")) << notes().back();
    ASSERT_NE(results.extraMatrix, nullptr); // the inverted roots
    EXPECT_NEAR(*results.extraMatrix->elementAddress(0, 0), results.values()[1], 1e-12);
    EXPECT_NEAR(*results.extraMatrix->elementAddress(2, 0), -results.values()[2], 1e-12);

    // The same model written as an explicit equation with an ARMA bracket
    // that asks for the backcast.
    ASSERT_TRUE(estimate("A = C(1) + [AR(1)=C(2), MA(1)=C(3), BACKCAST=2]", {"1", "1", "C=1E-8"}))
        << errorMessageText().text();
    SCOPED_TRACE("explicit");
    expectReferenceEstimates("arma_");
    EXPECT_EQ(equationNamed("E1")->results()->statistics->value(statObservations), 499.0);
    EXPECT_TRUE(hasNote("MA backcast: 1, Variance backcast: ON")) << notes().back();
}

// The starting values of ARMA terms in the mean: 0.005, seasonal ones 0.01.
TEST_F(ArchSession, ArmaStartingValues)
{
    struct Case {
        const char *specification;
        std::vector<double> arma; // after the constant
    };
    for (const Case &c : {Case{"A C AR(1) MA(1)", {0.005, 0.005}},
                          Case{"A C AR(1) SAR(4) MA(1) SMA(4)", {0.005, 0.01, 0.005, 0.01}}}) {
        SCOPED_TRACE(c.specification);
        (void)estimate(c.specification, {"1", "1", "SHOWOPTS", "M=1"});
        const std::vector<double> values = initialValues();
        ASSERT_EQ(values.size(), 4 + c.arma.size());
        for (std::size_t i = 0; i < c.arma.size(); ++i)
            EXPECT_DOUBLE_EQ(values[1 + i], c.arma[i]) << i;
        EXPECT_NEAR(values[2 + c.arma.size()], 0.15, 1e-12);
        EXPECT_NEAR(values[3 + c.arma.size()], 0.6, 1e-12);
    }
}

// ARCH-in-mean beside ARMA terms: the in-mean term joins the innovation of
// its own observation, and sigma2 (the pre-sample variance with the term)
// comes from the iterated starting regressions, so the script's sigma2
// checks those too. A bracket of numbers keeps its values fixed: the
// equation estimates the constant and the variance alone.
TEST_F(ArchSession, InMeanWithArmaAndFixedBracketsMatchTheReferenceScript)
{
    struct Case {
        const char *specification;
        const char *option;
        const char *prefix;
        double observations;
        int arIndex, maIndex; // of the estimate whose inverted root is expected; -1 none
        double ar, ma;        // the inverted roots of fixed values; NA none
    };
    for (const Case c : {Case{"A C AR(1) MA(1)", "M", "inmean_arma_", 499, 2, 3, naValue, naValue},
                         Case{"A C AR(1)", "V", "inmean_var_ar_", 499, 2, -1, naValue, naValue},
                         Case{"A = C(1) + [AR(1)=0.5]", "", "fixed_ar_", 499, -1, -1, 0.5, naValue},
                         Case{"A = C(1) + [MA(1)=0.3, BACKCAST=2]", "", "fixed_ma_", 500, -1, -1,
                              naValue, -0.3}}) {
        SCOPED_TRACE(c.specification);
        // A new equation: the last one's estimation text is not carried over.
        (void)run("DELETE E1");
        ASSERT_TRUE(estimate(c.specification, {"1", "1", "C=1E-8", c.option}))
            << errorMessageText().text();
        expectReferenceEstimates(c.prefix);
        const EqEstimates &results = *equationNamed("E1")->results();
        EXPECT_EQ(results.statistics->value(statObservations), c.observations);
        const double sigma2 = archEstimationReference().at(std::string(c.prefix) + "sigma2")[0];
        EXPECT_NEAR(results.statistics->value(14), sigma2, 1e-10 * sigma2);
        EXPECT_TRUE(hasNote("Convergence achieved"));
        // The inverted roots: of the estimates, or of the fixed values.
        ASSERT_NE(results.extraMatrix, nullptr);
        const std::vector<double> &b = results.values();
        const double ar = c.arIndex >= 0 ? b[static_cast<std::size_t>(c.arIndex)] : c.ar;
        const double ma = c.maIndex >= 0 ? -b[static_cast<std::size_t>(c.maIndex)] : c.ma;
        if (!isNA(ar))
            EXPECT_NEAR(*results.extraMatrix->elementAddress(0, 0), ar, 1e-12);
        if (!isNA(ma))
            EXPECT_NEAR(*results.extraMatrix->elementAddress(2, 0), ma, 1e-12);
    }
    // The bracket's fixed values are no coefficients of the equation.
    EXPECT_EQ(equationNamed("E1")->coefficientNames->toStdString(), "C(1) C(2) C(3) C(4) ");
}

// The starting values SHOWOPTS reports, from the least-squares residual
// variance sigma2 of the mean equation.
TEST_F(ArchSession, StartingValuesFollowTheVarianceModel)
{
    const double sigma2 = archEstimationReference().at("sigma2")[0]; // of Y on C and X
    struct Case {
        const char *model;
        const char *varianceRegressors;
        std::vector<double> variance; // the variance coefficients' starting values
    };
    const std::vector<Case> cases = {
        {"", nullptr, {0.65 * sigma2, 0.15, 0.6}},
        {"", "Z", {sigma2, 0.15, 0.6, 0.0}},
        {"E", nullptr, {std::log(sigma2), 0.01, 0.01, 0.01}},
        {"T", nullptr, {0.65 * sigma2, 0.15, 0.05, 0.6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        std::vector<const char *> options = {"1", "1", "SHOWOPTS", "M=1"};
        if (*c.model)
            options.push_back(c.model);
        (void)estimate("Y C X", options, c.varianceRegressors);
        const std::vector<double> values = initialValues();
        ASSERT_EQ(values.size(), 2 + c.variance.size());
        for (std::size_t i = 0; i < c.variance.size(); ++i)
            // The note shows six significant digits.
            EXPECT_NEAR(values[2 + i], c.variance[i],
                        5e-6 * std::max(0.1, std::fabs(c.variance[i])))
                << i;
    }
    // S alone starts from the values the coefficients hold.
    for (int i = 1; i <= 5; ++i)
        setC(i, 0.1 * i);
    (void)estimate("Y C X", {"1", "1", "SHOWOPTS", "S", "M=1"});
    const std::vector<double> kept = initialValues();
    ASSERT_EQ(kept.size(), 5U);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(kept[i], 0.1 * static_cast<double>(i + 1));
}

// The failures, and the convergence criterion in force before a run in force
// after it, whichever way the run ends.
TEST_F(ArchSession, FailuresAndTheConvergenceCriterion)
{
    // A sample with a gap: error 432 before anything else.
    ASSERT_EQ(run("SMPL 1 200 250 500"), 0);
    EXPECT_FALSE(estimate("R C", {"1", "1"}));
    EXPECT_EQ(errorCode(), errArchContinuousSample);
    clearError();
    ASSERT_EQ(run("SMPL 1 500"), 0);
    // From beta = 2.5 the variance passes 1e150 within the 500
    // observations: error 60 and no results; the criterion of the options
    // is back bit for bit.
    setC(1, 0.05);
    setC(2, 1.0);
    setC(3, 0.5);
    setC(4, 2.5);
    EXPECT_FALSE(estimate("R C", {"1", "1", "S", "C=1E-7"}));
    EXPECT_EQ(errorCode(), errOverflow);
    clearError();
    ASSERT_NE(equationNamed("E1"), nullptr);
    EXPECT_EQ(equationNamed("E1")->results(), nullptr);
    EXPECT_EQ(currentIterationLimits().convergence, 1e-7);
    // An iteration limit keeps the estimates and says so.
    EXPECT_TRUE(estimate("R C", {"1", "1", "M=3", "C=1E-7"}));
    EXPECT_TRUE(hasNote("Convergence not achieved after 3 iterations"));
    EXPECT_EQ(currentIterationLimits().convergence, 1e-7);
    // Scores that stay bad however small the step (every variance below the
    // floor from omega = -1): the optimiser says so, the covariance is NA.
    setC(1, 0.05);
    setC(2, -1.0);
    setC(3, 0.0);
    setC(4, 0.0);
    EXPECT_TRUE(estimate("R C", {"1", "1", "S", "Z", "C=1E-7"}));
    EXPECT_TRUE(hasNote("Unable to evaluate derivatives at current parameter values"));
    EXPECT_TRUE(isNA(*equationNamed("E1")->results()->covariance->elementAddress(0, 0)));
    EXPECT_EQ(currentIterationLimits().convergence, 1e-7);
    // A successful run leaves the criterion as it found it too.
    EXPECT_TRUE(estimate("R C", {"1", "1", "C=0.00013"}));
    EXPECT_EQ(currentIterationLimits().convergence, 0.00013);
}

// With H and a coefficient the likelihood does not depend on, the robust
// covariance cannot be formed: the outer-product covariance stays and the
// status line says so.
TEST_F(ArchSession, RobustCovarianceFailureKeepsTheOuterProduct)
{
    ASSERT_EQ(run("SERIES ZERO = 0"), 0);
    platform::setStatusText("");
    EXPECT_TRUE(estimate("R C", {"1", "1", "H", "M=5"}, "ZERO"));
    EXPECT_EQ(platform::statusText(), "Unable to compute robust standard errors");
    EXPECT_FALSE(hasNote("Bollerslev-Wooldrige"));
}

// The variance services over estimates: the forecast after the sample and
// the conditional variance handed over.
TEST_F(ArchSession, ForecastAndConditionalVarianceServices)
{
    ASSERT_TRUE(estimate("R C", {"1", "1", "Z", "C=1E-8"}));
    Equation &eq = *equationNamed("E1");
    {
        EquationEngine engine(eq, true, true, 0);
        ASSERT_FALSE(errorPending());
        sample forecast(-1, nullptr);
        forecast.setRange(500, 519);
        series target;
        ASSERT_TRUE(engine.forecastArchVariance(forecast, target));
        const std::vector<double> &expected = archGretlReference().at("forecast_0");
        for (int j = 0; j < 20; ++j)
            EXPECT_NEAR(*target.elementAddress(0, 500 + j), expected[static_cast<std::size_t>(j)],
                        1e-5 * expected[static_cast<std::size_t>(j)])
                << j;
        // The forecasting road asks the same through the handler: dynamic
        // gives the forecasts above; static keeps the variance of the actual
        // residuals inside the sample and forecasts after it.
        EqHandler &handler = engine;
        std::vector<double> dynamic, fitted;
        ASSERT_TRUE(handler.forecastArchVariance(forecast, true, dynamic));
        ASSERT_EQ(dynamic.size(), 520u);
        EXPECT_TRUE(isNA(dynamic[499]));
        for (int j = 0; j < 20; ++j)
            EXPECT_EQ(dynamic[static_cast<std::size_t>(500 + j)],
                      *target.elementAddress(0, 500 + j));
        sample inside(-1, nullptr);
        inside.setRange(490, 509);
        ASSERT_TRUE(handler.forecastArchVariance(inside, false, fitted));
        std::unique_ptr<sample> used;
        std::unique_ptr<series> conditional;
        EquationEngine again(eq, true, false, 0);
        ASSERT_TRUE(again.takeConditionalVariance(used, conditional));
        for (int t = 490; t < 500; ++t)
            EXPECT_DOUBLE_EQ(fitted[static_cast<std::size_t>(t)],
                             *conditional->elementAddress(0, t))
                << t;
        for (int t = 500; t < 510; ++t)
            EXPECT_DOUBLE_EQ(fitted[static_cast<std::size_t>(t)],
                             dynamic[static_cast<std::size_t>(t)])
                << t;
    }
    // A forecast sample that starts before the estimation sample (whose
    // first observation the AR lag takes): NA there, and the forecasts of a
    // sample that starts with the estimation sample after it.
    ASSERT_TRUE(estimate("A C AR(1)", {"1", "1", "M=1"}));
    {
        EquationEngine engine(eq, true, false, 0);
        EqHandler &handler = engine;
        sample early(-1, nullptr);
        early.setRange(0, 519);
        sample fromFirst(-1, nullptr);
        fromFirst.setRange(1, 519);
        for (const bool dynamic : {true, false}) {
            SCOPED_TRACE(dynamic ? "dynamic" : "static");
            std::vector<double> before, from;
            ASSERT_TRUE(handler.forecastArchVariance(early, dynamic, before))
                << errorMessageText().text();
            ASSERT_TRUE(handler.forecastArchVariance(fromFirst, dynamic, from));
            ASSERT_EQ(before.size(), 520u);
            EXPECT_TRUE(isNA(before[0]));
            for (std::size_t t = 1; t < 520; ++t)
                EXPECT_EQ(before[t], from[t]) << t;
        }
        series target;
        ASSERT_TRUE(engine.forecastArchVariance(early, target));
        EXPECT_TRUE(isNA(*target.elementAddress(0, 0)));
        EXPECT_FALSE(isNA(*target.elementAddress(0, 1)));
    }
    // The conditional variance of the fixture's GARCH(2,1) coefficients,
    // from the least-squares residual variance a previous run kept: the
    // recursion that arch_variance_test.cpp checks against fGarch, run from
    // the backcast of that variance.
    ASSERT_TRUE(estimate("Y C X", {"2", "1", "M=1"}));
    static const auto fgarch = readReferenceValues("equation/testdata/arch_fgarch.txt");
    const std::vector<double> &c = fgarch.at("fg_coef_garch21");
    for (std::size_t i = 0; i < c.size(); ++i)
        setC(static_cast<int>(i) + 1, c[i]);
    EquationEngine engine(eq, true, false, 0);
    std::unique_ptr<sample> used;
    std::unique_ptr<series> variance;
    ASSERT_TRUE(engine.takeConditionalVariance(used, variance));
    ASSERT_TRUE(used && variance);
    EXPECT_EQ(used->first(), 0);
    EXPECT_EQ(used->last(), 499);
    ArchShape shape;
    shape.archOrder = 2;
    shape.garchOrder = 1;
    shape.meanCount = 2;
    ArchVarianceModel model(shape, 500);
    const std::vector<double> one(500, 1.0);
    std::vector<double> y(500), x(500);
    for (int t = 0; t < 500; ++t) {
        y[static_cast<std::size_t>(t)] = *seriesNamed("Y")->elementAddress(0, t);
        x[static_cast<std::size_t>(t)] = *seriesNamed("X")->elementAddress(0, t);
    }
    model.dependent = y;
    model.meanRegressors = {one, x};
    model.presampleVariance = archEstimationReference().at("sigma2")[0];
    std::vector<double> b = c;
    (void)model.logLikelihood(b, true, false, nullptr, nullptr);
    const std::vector<double> &h = model.variances();
    ASSERT_EQ(h.size(), 500u);
    for (int t = 0; t < 500; ++t)
        EXPECT_NEAR(*variance->elementAddress(0, t), h[static_cast<std::size_t>(t)],
                    1e-10 * h[static_cast<std::size_t>(t)])
            << t;
    EXPECT_TRUE(isNA(*variance->elementAddress(0, 510)));
}

} // namespace
} // namespace zolvin::equation_testing
