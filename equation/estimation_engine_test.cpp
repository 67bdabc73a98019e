// Tests of the equation engine: parsing paths, data set-up, starting values and the checks
// before an estimator runs.
#include "equation/estimation_engine.h"

#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimator_types.h"
#include "series/series.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

class EngineSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEquationEngine();
        for (const char *text :
             {"SERIES X = @TREND", "SERIES Y = 2 + 3*@TREND", "SERIES Z = @TREND^2",
              "SERIES W = 1 + @TREND", "SERIES B = @TREND > 9"})
            ASSERT_EQ(run(text), 0) << text;
    }

    static void setValue(const char *name, int obs, double value)
    {
        series *s = currentWorkfile()->findSeries(vstring(name), false, false);
        ASSERT_NE(s, nullptr);
        *s->elementAddress(0, obs) = value;
    }

    // An equation of the method and specification over the sample, with options.
    static std::unique_ptr<Equation> make(int method, const char *specification,
                                          std::initializer_list<const char *> options = {},
                                          const char *instruments = nullptr,
                                          const char *sampleText = "1 20")
    {
        auto made = std::make_unique<Equation>();
        Equation &eq = *made;
        eq.methodCode = method;
        eq.estimatorType = methodToEstimatorType(method);
        eq.specification = vstring(specification);
        eq.sampleText = vstring(sampleText);
        if (instruments)
            eq.instruments = vstring(instruments);
        int slot = 0;
        for (const char *option : options)
            eq.options[static_cast<std::size_t>(slot++)] = vstring(option);
        return made;
    }
};

TEST_F(EngineSession, WeightsDropMissingObservationsAndAverageOne)
{
    setValue("W", 2, naValue);
    setValue("W", 7, naValue);
    auto eq = make(methodLeastSquares, "Y C X", {"W=W"});
    EquationEngine engine(*eq, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(engine.observationCount(), 18);
    double sum = 0.0;
    int n = 0;
    for (int t = 0; t < 20; ++t) {
        const double w = engine.weights()[static_cast<std::size_t>(t)];
        EXPECT_EQ(engine.estimationSample()->isIncluded(t), !std::isnan(w)) << t;
        if (!std::isnan(w)) {
            sum += w;
            ++n;
        }
    }
    EXPECT_NEAR(sum / n, 1.0, 1e-14);
    // No series of the workfile stands for the weights.
    EXPECT_EQ(currentWorkfile()->findSeries(vstring("WEIGHT"), false, false), nullptr);
}

TEST_F(EngineSession, DataPreparationErrors)
{
    struct Case {
        int method;
        const char *specification;
        std::initializer_list<const char *> options;
        const char *instruments;
        int error;
    };
    const Case cases[] = {
        {methodLeastSquares, "Y C X", {"W=W", "N"}, nullptr, 447},
        {methodLeastSquares, "Y C X", {"W=X-9.5"}, nullptr, 640},
        {methodLeastSquares, "Y C RESID", {}, nullptr, 406},
        {methodTwoStage, "Y C X", {}, "C RESID", 406},
        {methodTwoStage, "Y C X", {}, "C Z AR(1)", 474},
        {methodLogit, "Y = C(1) + C(2)*X", {}, nullptr, 449},
        {methodArch, "Y = C(1) + C(2)*X", {"M"}, nullptr, 492},
        {methodLeastSquares, "Y C Q", {}, nullptr, 6},
        {methodLeastSquares, "Y C LOG(X+1)*C(3)", {}, nullptr, 450},
        {methodLogit, "B C LOG(X+1)*C(3)", {}, nullptr, 450},
        {methodLeastSquares, "Y C X+@RNORM", {}, nullptr, 707},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.specification);
        clearError();
        auto eq = make(c.method, c.specification, c.options, c.instruments);
        EquationEngine engine(*eq, true, true, 0);
        EXPECT_EQ(errorCode(), c.error) << errorMessageText().text();
    }
    clearError();
}

TEST_F(EngineSession, BinaryDependentOutsideZeroAndOneIsExcluded)
{
    setValue("B", 4, 2.0);
    auto eq = make(methodLogit, "B C X");
    EquationEngine engine(*eq, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(engine.observationCount(), 19);
    EXPECT_FALSE(engine.estimationSample()->isIncluded(4));
    EXPECT_EQ(engine.estimationSample()->excluded(), 1);
}

TEST_F(EngineSession, ArmaTermsAddLaggedInstrumentsAndLoseObservations)
{
    auto tsls = make(methodTwoStage, "Y C X AR(1)", {}, "Z");
    EquationEngine engine(*tsls, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    std::vector<std::string> texts;
    for (int i = 0; i < engine.instruments()->count(); ++i)
        texts.push_back(engine.instruments()->getMemberText(i).toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Z", "Y(-1)", "X(-1)"}));

    auto ar4 = make(methodLeastSquares, "Y C X AR(4)");
    EquationEngine lagged(*ar4, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(lagged.estimationSample()->first(), 4);
    EXPECT_EQ(lagged.observationCount(), 16);
    ASSERT_NE(lagged.laggedSample(), nullptr);
    EXPECT_EQ(lagged.laggedSample()->first(), 0);
}

TEST_F(EngineSession, StartingValueFractionAndScaling)
{
    const std::pair<const char *, double> fractions[] = {
        {"S=0.5", 0.5}, {"S=1.5", 1.0}, {"S", -1.0}, {"SHOWOPTS", 1.0}, {"S=X", 1.0}};
    for (const auto &[option, expected] : fractions) {
        auto eq = make(methodLeastSquares, "Y C X", {option});
        EquationEngine engine(*eq, false, true, 0);
        EXPECT_EQ(engine.startingValueFraction(), expected) << option;
    }
    // Y is 2 + 3t over t = 0..19: its mean is 30.5. The constant is the
    // second regressor here, so its coefficient is the second value.
    auto eq = make(methodLeastSquares, "Y X C");
    EquationEngine engine(*eq, true, true, 0);
    std::vector<double> values{3.0, 2.0};
    engine.scaleStartingValues(values, 0.5, 2);
    EXPECT_DOUBLE_EQ(values[0], 1.5);
    EXPECT_DOUBLE_EQ(values[1], 1.0 + 0.5 * 30.5);
    engine.scaleStartingValues(values, 1.0, 2);
    EXPECT_DOUBLE_EQ(values[0], 1.5);
}

TEST_F(EngineSession, ObservationAndCoefficientChecksBeforeTheEstimator)
{
    struct Case {
        const char *specification;
        const char *sampleText;
        int error;
    };
    const Case cases[] = {
        {"Y C X", "1 2", 0},              // n = k estimates
        {"Y C X X^2", "1 2", 29},         // n = k - 1
        {"Y", "1 20", 24},                // no coefficients
        {"Y = C(1) + C(2)*X", "1 1", 29}, // explicit: two coefficients
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.specification);
        clearError();
        auto eq = make(methodLeastSquares, c.specification, {}, nullptr, c.sampleText);
        EquationEngine engine(*eq, true, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(engine.estimate(nullptr), c.error == 0);
        EXPECT_EQ(errorCode(), c.error);
    }
    clearError();
}

TEST_F(EngineSession, ExplicitEquationsKeepTheirTextAndListsRetryAsEquations)
{
    auto eq = make(methodLeastSquares, "Y = C(1) + C(2)*X");
    EquationEngine engine(*eq, false, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_FALSE(engine.isList());
    EXPECT_EQ(eq->coefficientNames->toStdString(), "C(1) C(2) ");
    EXPECT_EQ(eq->estimationEquation()->toStdString(), "Y = C(1) + C(2)*X");
    EXPECT_EQ(eq->forecastingSharing(), Equation::TextSharing::estimation);

    // A member with coefficients: the retry as an equation fails on syntax
    // and the list's error stands, naming the member.
    auto coefficients = make(methodLeastSquares, "Y C LOG(X+1)*C(3)");
    EquationEngine rejected(*coefficients, false, true, 0);
    EXPECT_EQ(errorCode(), 450);
    EXPECT_EQ(errorSubject().toStdString(), "LOG(X+1)*C(3)");
    clearError();
    auto random = make(methodLeastSquares, "Y C X+@RNORM");
    EquationEngine drawing(*random, false, true, 0);
    EXPECT_EQ(errorCode(), 707);
    EXPECT_EQ(errorDetail().toStdString(), "in equation specification");
    clearError();

    // An unknown name as the only list member: the text is no equation
    // either, and the list's error stands.
    auto unknown = make(methodLeastSquares, "QQ");
    EquationEngine failed(*unknown, false, true, 0);
    EXPECT_EQ(errorCode(), 6);
    clearError();
}

// Typed commands over a workfile the test writes: each reports its error
// and leaves no untitled equation behind.
TEST_F(EngineSession, EstimationCommandsReportSpecificationErrors)
{
    const int objectsBefore = currentWorkfile()->countListed();
    const std::pair<const char *, int> cases[] = {
        {"LS Y C AR(0)", 430},       {"LS Y", 24},
        {"LS(W=W, N) Y C X", 447},   {"LS Y C RESID", 406},
        {"BINARY B C X MA(1)", 474}, {"LS Y = C(1) + C(2)*X", 950},
    };
    for (const auto &[text, error] : cases) {
        EXPECT_EQ(run(text), error) << text;
        clearError();
    }
    ASSERT_EQ(run("SMPL 1 2"), 0);
    EXPECT_EQ(run("LS Y C X X^2"), 29);
    clearError();
    EXPECT_EQ(currentWorkfile()->countListed(), objectsBefore);
}

} // namespace
} // namespace zolvin::equation_testing
