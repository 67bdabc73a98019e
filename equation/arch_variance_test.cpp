// Tests of the ARCH variance recursion and likelihood: GARCH(2,1) and threshold GARCH at fixed
// coefficients against fGarch's likelihood routine (testdata/arch_reference.R), the models fGarch
// lacks against the textbook formulas (testdata/arch_reference.py), the pre-sample values, the
// edges of the recursion, the component normalisation, the failures, and the variance forecast.
#include "equation/arch_variance.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/reference_values_test_support_internal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::map<std::string, std::vector<double>> readArchFixture()
{
    std::map<std::string, std::vector<double>> columns;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/equation/testdata/arch_fixture.csv");
    std::string line;
    std::vector<std::string> names;
    if (!std::getline(in, line))
        return columns;
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, ',');)
        names.push_back(name);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::size_t i = 0;
        for (std::string field; std::getline(fields, field, ',') && i < names.size(); ++i)
            columns[names[i]].push_back(std::stod(field));
    }
    return columns;
}

const std::map<std::string, std::vector<double>> &archVarianceReference()
{
    static const auto values = readReferenceValues("equation/testdata/arch_reference.txt");
    return values;
}

const std::map<std::string, std::vector<double>> &archFgarchReference()
{
    static const auto values = readReferenceValues("equation/testdata/arch_fgarch.txt");
    return values;
}

void expectArchRelative(double value, double expected, double tolerance, const std::string &what)
{
    EXPECT_LE(std::fabs(value - expected), tolerance * std::fabs(expected))
        << what << ": " << value << " against " << expected;
}

class ArchVarianceTest : public ::testing::Test {
protected:
    void TearDown() override { clearError(); }
};

// GARCH(2,1) and threshold GARCH(1,1) at fixed coefficients over the simulated data against
// fGarch's own likelihood routine: with option Z and the pre-sample value that makes fGarch's
// initial variance the program's (the script's header derives it), every h(t) and the log
// likelihood (fGarch's exact constant log(2 pi)/2 against the program's 0.9189385). 14 digits
// are reached for h(t) and the likelihood. With backcast the same recursion starts from the
// backcast value: the run equals the run of option Z whose pre-sample value is that backcast.
TEST_F(ArchVarianceTest, GarchAndThresholdMatchFgarch)
{
    const auto data = readArchFixture();
    ASSERT_EQ(data.count("y"), 1U);
    const std::vector<double> one(data.at("y").size(), 1.0);
    const double n = static_cast<double>(one.size());
    struct Case {
        const char *name;
        int model, p;
    };
    for (const Case &c : {Case{"garch21", 0, 2}, Case{"tarch", 16, 1}}) {
        SCOPED_TRACE(c.name);
        const std::vector<double> coefficients =
            archFgarchReference().at(std::string("fg_coef_") + c.name);
        auto evaluate = [&](bool backcast, double presample, double *h0) {
            ArchShape shape;
            shape.model = c.model;
            shape.archOrder = c.p;
            shape.garchOrder = 1;
            shape.meanCount = 2;
            shape.backcast = backcast;
            ArchVarianceModel model(shape, static_cast<int>(one.size()));
            model.dependent = data.at("y");
            model.meanRegressors = {one, data.at("x")};
            model.presampleVariance = presample;
            std::vector<double> b = coefficients;
            bool bad = true;
            const double logL = model.logLikelihood(b, true, false, nullptr, &bad);
            EXPECT_FALSE(errorPending());
            EXPECT_FALSE(bad);
            if (h0)
                *h0 = model.backcastVariance(0.7, static_cast<int>(one.size()) - 1);
            return std::make_pair(logL, model.variances());
        };
        const double presample =
            archFgarchReference().at(std::string("fg_presample_") + c.name).at(0);
        const auto [logL, variances] = evaluate(false, presample, nullptr);
        const double constant = 0.5 * std::log(2.0 * 3.14159265358979323846) - 0.9189385;
        expectArchRelative(logL,
                           archFgarchReference().at(std::string("fg_ll_") + c.name).at(0) +
                               n * constant,
                           1e-12, "log likelihood");
        const std::vector<double> &h = archFgarchReference().at(std::string("fg_h_") + c.name);
        ASSERT_EQ(h.size(), variances.size());
        for (std::size_t t = 0; t < h.size(); ++t)
            expectArchRelative(variances[t], h[t], 1e-12, "h(" + std::to_string(t) + ")");
        // Backcast (its weight lambda^T on the same pre-sample value): the recursion of Z
        // from the backcast value.
        double h0 = 0.0;
        const auto [logB, backcastVariances] = evaluate(true, presample, &h0);
        const auto [logZ, zVariances] = evaluate(false, h0, nullptr);
        EXPECT_NE(h0, presample);
        EXPECT_NEAR(logB, logZ, 1e-10 * std::fabs(logZ));
        for (std::size_t t = 0; t < zVariances.size(); ++t)
            expectArchRelative(backcastVariances[t], zVariances[t], 1e-13,
                               "backcast h(" + std::to_string(t) + ")");
    }
}

// garchFit's GARCH(1,1) of R on a constant: at fGarch's estimates, with option Z and the mean
// squared residual there as the pre-sample value (fGarch's own rule), every fitted variance
// h.t and the log likelihood (14 digits reached).
TEST_F(ArchVarianceTest, FittedVariancesAtTheEstimatesOfGarchFit)
{
    const auto data = readArchFixture();
    ASSERT_EQ(data.count("r"), 1U);
    const std::vector<double> one(data.at("r").size(), 1.0);
    ArchShape shape;
    shape.archOrder = 1;
    shape.garchOrder = 1;
    shape.meanCount = 1;
    shape.backcast = false;
    ArchVarianceModel model(shape, static_cast<int>(one.size()));
    model.dependent = data.at("r");
    model.meanRegressors = {one};
    model.presampleVariance = archFgarchReference().at("fg_fit_presample").at(0);
    std::vector<double> coefficients = archFgarchReference().at("fg_fit_coef");
    bool bad = true;
    const double logL = model.logLikelihood(coefficients, true, false, nullptr, &bad);
    EXPECT_FALSE(bad);
    const double constant = 0.5 * std::log(2.0 * 3.14159265358979323846) - 0.9189385;
    expectArchRelative(logL,
                       archFgarchReference().at("fg_fit_ll").at(0) +
                           static_cast<double>(one.size()) * constant,
                       1e-12, "log likelihood");
    const std::vector<double> &h = archFgarchReference().at("fg_fit_h");
    ASSERT_EQ(h.size(), model.variances().size());
    for (std::size_t t = 0; t < h.size(); ++t)
        expectArchRelative(model.variances()[t], h[t], 1e-12, "h(" + std::to_string(t) + ")");
}

// The models fGarch lacks (EGARCH, component, asymmetric component, in mean) at fixed
// coefficients over the simulated data, with backcast and with Z: the log likelihood and every
// h(t) as the textbook formulas of arch_reference.py give them.
TEST_F(ArchVarianceTest, ModelsWithoutAPeerMatchTheTextbookFormulas)
{
    const auto data = readArchFixture();
    ASSERT_EQ(data.count("y"), 1U);
    const std::vector<double> one(data.at("y").size(), 1.0);
    struct Case {
        const char *name;
        int model, p, q, inMean;
        std::vector<const char *> permanent, variance;
    };
    const std::vector<Case> cases = {
        {"egarch", 1, 1, 1, 0, {}, {}},
        {"egarch_z", 1, 1, 1, 0, {}, {"z"}},
        {"comp_z1_z2", 2, 1, 1, 0, {"z1"}, {"z2"}},
        {"acomp", 18, 1, 1, 0, {}, {}},
        {"inmean_sd", 0, 1, 1, 1, {}, {}},
        {"inmean_var", 0, 1, 1, 2, {}, {}},
    };
    const double sigma2 = archVarianceReference().at("sigma2").at(0);
    for (const Case &c : cases)
        for (const int backcast : {1, 0}) {
            const std::string key = std::string(c.name) + "_" + std::to_string(backcast);
            SCOPED_TRACE(key);
            ArchShape shape;
            shape.model = c.model;
            shape.archOrder = c.p;
            shape.garchOrder = c.q;
            shape.inMean = c.inMean;
            shape.permanentCount = static_cast<int>(c.permanent.size());
            shape.varianceRegressorCount = static_cast<int>(c.variance.size());
            shape.meanCount = 2 + (c.inMean ? 1 : 0);
            shape.backcast = backcast == 1;
            std::vector<double> coefficients =
                archVarianceReference().at(std::string("coef_") + c.name);
            ASSERT_EQ(static_cast<int>(coefficients.size()), shape.coefficientCount());
            ArchVarianceModel model(shape, static_cast<int>(one.size()));
            model.dependent = data.at("y");
            model.meanRegressors = {one, data.at("x")};
            for (const char *name : c.permanent)
                model.permanentRegressors.push_back(data.at(name));
            for (const char *name : c.variance)
                model.varianceRegressors.push_back(data.at(name));
            model.presampleVariance = sigma2;
            bool bad = true;
            const double logL = model.logLikelihood(coefficients, true, false, nullptr, &bad);
            EXPECT_FALSE(errorPending());
            EXPECT_FALSE(bad);
            expectArchRelative(logL, archVarianceReference().at("ll_" + key).at(0), 1e-10,
                               "log likelihood");
            const std::vector<double> &h = archVarianceReference().at("h_" + key);
            ASSERT_EQ(h.size(), model.variances().size());
            for (std::size_t t = 0; t < h.size(); ++t)
                expectArchRelative(model.variances()[t], h[t], 1e-10,
                                   "h(" + std::to_string(t) + ")");
        }
}

// A model of the residuals alone (no mean coefficients): e(t) = y(t); y
// must outlive the model.
ArchVarianceModel archResidualModel(int model, int p, int q, bool backcast,
                                    const std::vector<double> &y, double sigma2)
{
    ArchShape shape;
    shape.model = model;
    shape.archOrder = p;
    shape.garchOrder = q;
    shape.backcast = backcast;
    ArchVarianceModel m(shape, static_cast<int>(y.size()));
    m.dependent = y;
    m.presampleVariance = sigma2;
    return m;
}

TEST_F(ArchVarianceTest, PresampleValuesAndTheFirstObservation)
{
    const std::vector<double> y = {1.0, -2.0, 0.5};
    std::vector<double> c = {0.1, 0.2, 0.7};
    // With Z both lags of the first observation take sigma2.
    ArchVarianceModel z = archResidualModel(0, 1, 1, false, y, 2.0);
    (void)z.logLikelihood(c, true, false, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(z.variances()[0], 0.1 + 0.2 * 2.0 + 0.7 * 2.0);
    EXPECT_DOUBLE_EQ(z.variances()[1], 0.1 + 0.2 * 1.0 + 0.7 * z.variances()[0]);
    // The backcast: lambda^T sigma2 + (1 - lambda) sum lambda^j e(j)^2.
    ArchVarianceModel b = archResidualModel(0, 1, 1, true, y, 2.0);
    (void)b.logLikelihood(c, true, false, nullptr, nullptr);
    const double h0 = std::pow(0.7, 3) * 2.0 + 0.3 * (1.0 + 0.7 * 4.0 + 0.49 * 0.25);
    EXPECT_NEAR(b.backcastVariance(0.7, 2), h0, 1e-15);
    EXPECT_NEAR(b.variances()[0], 0.1 + 0.9 * h0, 1e-15);
    // The log likelihood of the Z model by hand.
    double expected = 0.0;
    for (std::size_t t = 0; t < y.size(); ++t)
        expected +=
            -0.5 * (std::log(z.variances()[t]) + y[t] * y[t] / z.variances()[t]) - 0.9189385;
    EXPECT_NEAR(z.logLikelihood(c, true, false, nullptr, nullptr), expected, 1e-13);
}

TEST_F(ArchVarianceTest, BackcastWindowEndsBeforeAMissingResidualAndAfter97)
{
    std::vector<double> c = {0.1, 0.2, 0.7};
    const std::vector<double> withGap = {1.0, 2.0, naValue, 3.0};
    ArchVarianceModel gap = archResidualModel(0, 1, 1, true, withGap, 2.0);
    (void)gap.logLikelihood(c, true, false, nullptr, nullptr);
    EXPECT_NEAR(gap.backcastVariance(0.7, 3), 0.49 * 2.0 + 0.3 * (1.0 + 0.7 * 4.0), 1e-15);
    // Residuals of 1 for the first 97 observations and 100 after: only the
    // first 97 enter.
    std::vector<double> y(120, 1.0);
    for (std::size_t t = 97; t < y.size(); ++t)
        y[t] = 100.0;
    ArchVarianceModel longer = archResidualModel(0, 1, 1, true, y, 2.0);
    (void)longer.logLikelihood(c, true, false, nullptr, nullptr);
    const double weight = std::pow(0.7, 97);
    EXPECT_NEAR(longer.backcastVariance(0.7, 119), weight * 2.0 + (1.0 - weight), 1e-14);
    // The window also ends at the last observation asked for.
    EXPECT_NEAR(longer.backcastVariance(0.7, 1), 0.49 * 2.0 + 0.3 * 1.7, 1e-15);
}

TEST_F(ArchVarianceTest, ThresholdTermStartsAtTheSecondObservation)
{
    const std::vector<double> y = {-1.5, 0.5, 1.0};
    std::vector<double> garch = {0.1, 0.2, 0.7};
    std::vector<double> tarch = {0.1, 0.2, 0.5, 0.7};
    ArchVarianceModel g = archResidualModel(0, 1, 1, true, y, 2.0);
    ArchVarianceModel t = archResidualModel(16, 1, 1, true, y, 2.0);
    (void)g.logLikelihood(garch, true, false, nullptr, nullptr);
    (void)t.logLikelihood(tarch, true, false, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(t.variances()[0], g.variances()[0]);
    // e(0) < 0: the second observation adds gamma e(0)^2.
    EXPECT_DOUBLE_EQ(t.variances()[1], 0.1 + 0.2 * 2.25 + 0.5 * 2.25 + 0.7 * t.variances()[0]);
}

TEST_F(ArchVarianceTest, EgarchRegressorsEnterInLogs)
{
    const std::vector<double> y = {0.5, -0.3};
    const std::vector<double> z = {2.0, 3.0};
    ArchShape shape;
    shape.model = 1;
    shape.garchOrder = 0;
    shape.varianceRegressorCount = 1;
    ArchVarianceModel m(shape, 2);
    m.dependent = y;
    m.varianceRegressors = {z};
    m.presampleVariance = 1.0;
    std::vector<double> c = {-0.5, 0.3, -0.1, 0.2}; // omega, alpha, gamma, delta
    (void)m.logLikelihood(c, true, false, nullptr, nullptr);
    EXPECT_NEAR(m.variances()[0], std::exp(-0.5 + 0.3 * std::sqrt(2.0 / M_PI) + 0.2 * 2.0), 1e-13);
    const double z0 = 0.5 / std::sqrt(m.variances()[0]);
    EXPECT_NEAR(m.variances()[1], std::exp(-0.5 + 0.3 * std::fabs(z0) - 0.1 * z0 + 0.2 * 3.0),
                1e-13);
}

TEST_F(ArchVarianceTest, ComponentsAreExchangedWhenTheTransitoryPersistenceIsLarger)
{
    ArchShape shape;
    shape.model = 2;
    ArchVarianceModel m(shape, 1);
    struct Case {
        std::vector<double> before, after;
    };
    const std::vector<Case> cases = {
        // omega, rho, phi, alpha, beta
        {{1.0, 0.5, 0.1, 0.2, 0.6}, {1.0, 0.8, 0.2, 0.1, 0.4}},
        {{1.0, 0.9, 0.1, 0.2, 0.6}, {1.0, 0.9, 0.1, 0.2, 0.6}},   // alpha + beta < rho
        {{1.0, 0.5, 0.1, 0.5, 0.6}, {1.0, 0.5, 0.1, 0.5, 0.6}},   // alpha + beta >= 1
        {{1.0, 1.0, 0.1, 0.2, 0.79}, {1.0, 1.0, 0.1, 0.2, 0.79}}, // rho not below 1
    };
    for (const Case &c : cases) {
        std::vector<double> values = c.before;
        m.normalizeComponents(values);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.after[i], 1e-15) << i;
    }
}

TEST_F(ArchVarianceTest, InMeanVarianceBelowTheFloorEntersAsTheFloor)
{
    ArchShape shape;
    shape.inMean = 1;
    shape.meanCount = 1;
    ArchVarianceModel m(shape, 2);
    const std::vector<double> y = {1.0, 2.0};
    m.dependent = y;
    m.presampleVariance = 4.0;
    std::vector<double> c = {3.0, -1.0, 0.0, 0.0}; // in-mean, omega < 0, alpha, beta
    bool bad = false;
    const double logL = m.logLikelihood(c, true, false, nullptr, &bad);
    EXPECT_TRUE(bad);
    EXPECT_LE(logL, -1e100);
    EXPECT_FALSE(errorPending());
    EXPECT_DOUBLE_EQ(m.residuals()[0], 1.0 - 3.0 * 4e-10);
    EXPECT_DOUBLE_EQ(m.variances()[0], 4.0); // replaced by sigma2
}

TEST_F(ArchVarianceTest, OverflowAndMissingPresampleValuesAreErrors)
{
    std::vector<double> c = {1e151, 0.1, 0.8};
    const std::vector<double> y = {1.0, 2.0};
    ArchVarianceModel big = archResidualModel(0, 1, 1, false, y, 1.0);
    bool bad = false;
    EXPECT_LE(big.logLikelihood(c, true, false, nullptr, &bad), -1e100);
    EXPECT_TRUE(bad);
    EXPECT_EQ(errorCode(), errOverflow);
    clearError();
    std::vector<double> fine = {0.1, 0.1, 0.8};
    const std::vector<double> withMissing = {1.0, naValue};
    ArchVarianceModel missing = archResidualModel(0, 1, 1, true, withMissing, naValue);
    EXPECT_LE(missing.logLikelihood(fine, true, false, nullptr, &bad), -1e100);
    EXPECT_EQ(errorCode(), errArchMissingObservations);
}

// GARCH(1,1) without variance regressors takes a road of its own; with a variance regressor
// of zeros the general loop does the same arithmetic. Both give the same bits: contributions,
// variances (a variance under the floor replaced by sigma2), the bad flag, the total and the
// overflow error with the rows before it.
TEST_F(ArchVarianceTest, GarchOneOneRoadMatchesTheGeneralLoopBitForBit)
{
    struct Case {
        const char *what;
        std::vector<double> y;
        std::vector<double> c; // omega, alpha, beta
    };
    const std::vector<double> y = {0.3, -1.2, 2.5, 0.01, -0.7, 1.9, -0.2, 0.4, 3.1, -2.2};
    std::vector<double> longer(600);
    for (std::size_t t = 0; t < longer.size(); ++t)
        longer[t] = std::sin(0.37 * static_cast<double>(t)) * (1.0 + 0.002 * t);
    std::vector<double> withMissing = longer;
    withMissing[300] = naValue;
    const Case cases[] = {
        {"plain", y, {0.05, 0.1, 0.85}},
        {"longer than a strip", longer, {0.02, 0.08, 0.9}},
        {"under the floor", y, {-0.9, 0.05, 0.1}},
        {"a missing residual", withMissing, {0.02, 0.08, 0.9}},
        {"overflow", y, {1e151, 0.1, 0.8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> zeros(c.y.size(), 0.0);
        ArchVarianceModel road = archResidualModel(0, 1, 1, true, c.y, 1.5);
        ArchShape shape = road.shape();
        shape.varianceRegressorCount = 1;
        ArchVarianceModel general(shape, static_cast<int>(c.y.size()));
        general.dependent = c.y;
        general.presampleVariance = 1.5;
        general.varianceRegressors = {zeros};
        std::vector<double> coefficients = c.c;
        std::vector<double> withRegressor = c.c;
        withRegressor.push_back(0.7);
        std::vector<double> lRoad(c.y.size(), 123.0);
        std::vector<double> lGeneral(c.y.size(), 123.0);
        bool badRoad = false;
        bool badGeneral = false;
        const double totalRoad =
            road.logLikelihood(coefficients, true, false, lRoad.data(), &badRoad);
        const int errorRoad = errorCode();
        clearError();
        const double totalGeneral =
            general.logLikelihood(withRegressor, true, false, lGeneral.data(), &badGeneral);
        EXPECT_EQ(errorRoad, errorCode());
        clearError();
        EXPECT_EQ(badRoad, badGeneral);
        EXPECT_EQ(std::memcmp(&totalRoad, &totalGeneral, sizeof(double)), 0)
            << totalRoad << " against " << totalGeneral;
        for (std::size_t t = 0; t < c.y.size(); ++t) {
            EXPECT_EQ(std::memcmp(&lRoad[t], &lGeneral[t], sizeof(double)), 0)
                << t << ": " << lRoad[t] << " against " << lGeneral[t];
            if (errorRoad == errNone) {
                EXPECT_EQ(std::memcmp(&road.variances()[t], &general.variances()[t],
                                      sizeof(double)),
                          0)
                    << t;
            }
        }
    }
}

// The contributions a batch of GARCH(1,1) chains hands to its sink, by chain.
struct ChainContributions {
    std::vector<std::vector<double>> rows;
    int calls = 0;

    static void take(void *context, int count, int from, int length, const double *values)
    {
        auto &self = *static_cast<ChainContributions *>(context);
        ++self.calls;
        for (int c = 0; c < count; ++c)
            for (int i = 0; i < length; ++i)
                self.rows[static_cast<std::size_t>(c)][static_cast<std::size_t>(from + i)] =
                    values[c * garchStripLength + i];
    }
};

// Batches of one to eight chains, some with residuals of their own (a moved
// mean coefficient), over fewer rows than a strip and over several strips
// with a partial last one, with and without backcast: each chain's total and
// contributions are the one-at-a-time evaluation's bit for bit. A bad
// variance in any chain stops the batch without an error; models other than
// plain GARCH(1,1) are not batched.
TEST_F(ArchVarianceTest, GarchChainsMatchTheOneAtATimeEvaluationBitForBit)
{
    std::vector<double> longer(600);
    for (std::size_t t = 0; t < longer.size(); ++t)
        longer[t] = 0.2 + std::sin(0.37 * static_cast<double>(t)) * (1.0 + 0.002 * t);
    const std::vector<double> shortY = {0.3, -1.2, 2.5, 0.01, -0.7, 1.9, -0.2, 0.4, 3.1, -2.2};
    for (const std::vector<double> *y :
         std::vector<const std::vector<double> *>{&shortY, &longer}) {
        for (const bool backcast : {true, false}) {
            SCOPED_TRACE(std::to_string(y->size()) + (backcast ? " backcast" : " sigma2"));
            const auto n = y->size();
            const std::vector<double> ones(n, 1.0);
            ArchVarianceModel model = archResidualModel(0, 1, 1, backcast, *y, 1.5);
            ArchShape shape = model.shape();
            shape.meanCount = 1;
            ArchVarianceModel withMean(shape, static_cast<int>(n));
            withMean.dependent = *y;
            withMean.meanRegressors = {ones};
            withMean.presampleVariance = 1.5;
            ASSERT_TRUE(withMean.chainsApply());
            for (int count = 1; count <= 8; ++count) {
                SCOPED_TRACE(count);
                std::vector<std::vector<double>> coefficients, residuals;
                std::vector<GarchChain> chains(static_cast<std::size_t>(count));
                const std::vector<double> at = {0.2, 0.05, 0.1, 0.85};
                withMean.takeMeanResiduals(at);
                for (int c = 0; c < count; ++c) {
                    std::vector<double> own = at;
                    own[static_cast<std::size_t>(c % 4)] += (c % 2 == 0 ? 1e-3 : -2e-3) * (c + 1);
                    residuals.emplace_back(n);
                    withMean.meanResidualsAt(own, residuals.back().data());
                    GarchChain &chain = chains[static_cast<std::size_t>(c)];
                    chain.omega = own[1];
                    chain.alpha = own[2];
                    chain.beta = own[3];
                    // Chains that keep the mean share the working residuals.
                    chain.residuals =
                        c % 4 == 0 ? residuals.back().data() : withMean.residuals().data();
                    coefficients.push_back(own);
                }
                ChainContributions sink;
                sink.rows.assign(static_cast<std::size_t>(count), std::vector<double>(n, 123.0));
                ASSERT_TRUE(withMean.garchChains(chains, &ChainContributions::take, &sink));
                EXPECT_FALSE(errorPending());
                EXPECT_EQ(sink.calls,
                          static_cast<int>((n + garchStripLength - 1) / garchStripLength));
                for (int c = 0; c < count; ++c) {
                    std::vector<double> l(n, 0.0);
                    bool bad = true;
                    const double total = withMean.logLikelihood(
                        coefficients[static_cast<std::size_t>(c)], true, false, l.data(), &bad);
                    EXPECT_FALSE(bad);
                    const double batched = chains[static_cast<std::size_t>(c)].total;
                    EXPECT_EQ(std::memcmp(&total, &batched, sizeof(double)), 0)
                        << c << ": " << batched << " against " << total;
                    for (std::size_t t = 0; t < n; ++t)
                        ASSERT_EQ(std::memcmp(&l[t], &sink.rows[static_cast<std::size_t>(c)][t],
                                              sizeof(double)),
                                  0)
                            << c << ", row " << t;
                }
            }
        }
    }
    // A bad variance in the last chain of a batch: under the floor, beyond the
    // overflow bound, or no number after a missing residual.
    std::vector<double> withMissing = longer;
    withMissing[300] = naValue;
    struct Bad {
        const char *what;
        const std::vector<double> &y;
        double omega;
    };
    for (const Bad &b : {Bad{"under the floor", longer, -0.9}, Bad{"overflow", longer, 1e151},
                         Bad{"a missing residual", withMissing, 0.02}}) {
        SCOPED_TRACE(b.what);
        ArchVarianceModel model = archResidualModel(0, 1, 1, true, b.y, 1.5);
        model.takeMeanResiduals(std::vector<double>{});
        GarchChain good{0.02, 0.08, 0.9, longer.data(), 0.0};
        GarchChain bad{b.omega, 0.08, 0.9, model.residuals().data(), 0.0};
        std::vector<GarchChain> chains = {good, good, bad};
        ChainContributions sink;
        sink.rows.assign(3, std::vector<double>(longer.size(), 0.0));
        EXPECT_FALSE(model.garchChains(chains, &ChainContributions::take, &sink));
        EXPECT_FALSE(errorPending());
    }
    for (const int kind : {16, 1, 2}) {
        ArchVarianceModel other = archResidualModel(kind, 1, 1, true, longer, 1.5);
        EXPECT_FALSE(other.chainsApply()) << kind;
    }
    ArchVarianceModel higher = archResidualModel(0, 2, 1, true, longer, 1.5);
    EXPECT_FALSE(higher.chainsApply());
}

// Returns on a scale so small that the floor (1e-10 of the presample
// variance) lies among the denormals: the chains then take their logarithms
// from the library's strip, with variances normal or themselves denormal, and
// still give the one-at-a-time evaluation's totals and contributions.
TEST_F(ArchVarianceTest, GarchChainsUnderADenormalFloorMatchTheOneAtATimeEvaluation)
{
    struct Scale {
        const char *what;
        double returns, presample, omega;
    };
    for (const Scale &scale : {Scale{"normal variances", 1e-150, 1e-300, 1e-301},
                               Scale{"denormal variances", 1e-155, 1e-309, 1e-311}}) {
        SCOPED_TRACE(scale.what);
        std::vector<double> y(300);
        for (std::size_t t = 0; t < y.size(); ++t)
            y[t] = scale.returns * (0.2 + std::sin(0.37 * static_cast<double>(t)));
        ArchVarianceModel model = archResidualModel(0, 1, 1, true, y, scale.presample);
        ASSERT_LT(archVarianceFloorFactor * scale.presample, 0x1p-1022);
        model.takeMeanResiduals(std::vector<double>{});
        const std::vector<std::vector<double>> coefficients = {
            {scale.omega, 0.08, 0.9}, {2.0 * scale.omega, 0.1, 0.85}, {scale.omega, 0.05, 0.92}};
        std::vector<GarchChain> chains;
        for (const std::vector<double> &c : coefficients)
            chains.push_back(GarchChain{c[0], c[1], c[2], model.residuals().data(), 0.0});
        ChainContributions sink;
        sink.rows.assign(chains.size(), std::vector<double>(y.size(), 123.0));
        ASSERT_TRUE(model.garchChains(chains, &ChainContributions::take, &sink));
        for (std::size_t c = 0; c < chains.size(); ++c) {
            std::vector<double> l(y.size(), 0.0);
            bool bad = true;
            std::vector<double> at = coefficients[c];
            const double total = model.logLikelihood(at, true, false, l.data(), &bad);
            EXPECT_FALSE(bad);
            if (scale.returns < 1e-152)
                EXPECT_LT(model.variances()[10], 0x1p-1022);
            EXPECT_EQ(std::memcmp(&total, &chains[c].total, sizeof(double)), 0)
                << c << ": " << chains[c].total << " against " << total;
            EXPECT_EQ(std::memcmp(l.data(), sink.rows[c].data(), l.size() * sizeof(double)), 0)
                << c;
        }
    }
}

TEST_F(ArchVarianceTest, ForecastsFollowTheExpectedVariance)
{
    const std::vector<double> y = {0.5, -1.0, 0.8, -0.6};
    for (const int model : {0, 16}) {
        SCOPED_TRACE(model);
        std::vector<double> c = model == 16 ? std::vector<double>{0.1, 0.1, 0.2, 0.6}
                                            : std::vector<double>{0.1, 0.1, 0.6};
        ArchVarianceModel m = archResidualModel(model, 1, 1, false, y, 1.0);
        std::vector<double> v;
        ASSERT_TRUE(m.forecast(c, 4, 23, v, nullptr));
        const double gamma = model == 16 ? 0.2 : 0.0;
        double expected = 0.1 + 0.1 * 0.36 + gamma * 0.36 + 0.6 * m.variances()[3];
        for (int j = 0; j < 4; ++j)
            EXPECT_DOUBLE_EQ(v[static_cast<std::size_t>(j)],
                             m.variances()[static_cast<std::size_t>(j)]);
        for (int row = 4; row <= 23; ++row) {
            EXPECT_NEAR(v[static_cast<std::size_t>(row)], expected, 1e-14) << row;
            expected = 0.1 + (0.1 + 0.6 + 0.5 * gamma) * expected;
        }
    }
}

} // namespace
} // namespace zolvin
