// Tests of the equation engine: parsing paths, data set-up, starting values and the checks
// before an estimator runs.
#include "equation/estimation_engine.h"

#include "core/text/na.h"
#include "equation/arma_struct.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "expr/expression_sample_text.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <cmath>
#include <initializer_list>
#include <limits>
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
        installEqHandlerFactory(nullptr);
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
        eq.setMethod(method);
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
        {methodLeastSquares, "Y C @RNORM", {}, nullptr, 707},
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
        EXPECT_EQ(eq->acceptEstimation(engine.estimate(nullptr)), c.error == 0);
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
    // and the list's error stands, its message ending with the member.
    auto coefficients = make(methodLeastSquares, "Y C LOG(X+1)*C(3)");
    EquationEngine rejected(*coefficients, false, true, 0);
    EXPECT_EQ(errorCode(), 450);
    EXPECT_EQ(errorMessageText().toStdString(),
              "Regressors specified by list contains coefficients. Specify by explicit equation, "
              "i.e. Y=C(1)+C(2)*X, or correct error in LOG(X+1)*C(3)");
    clearError();
    // A member that draws random numbers, a lone draw among them (a plain name
    // such as RND is taken for a series).
    for (const char *text : {"Y C X+@RNORM", "Y C @RNORM", "Y C 2*RND", "Y C X*NRND"}) {
        SCOPED_TRACE(text);
        auto random = make(methodLeastSquares, text);
        EquationEngine drawing(*random, false, true, 0);
        EXPECT_EQ(errorCode(), 707);
        EXPECT_EQ(errorDetail().toStdString(), "in equation specification");
        clearError();
    }

    // An unknown name as the only list member: the text is no equation
    // either, and the list's error stands.
    auto unknown = make(methodLeastSquares, "QQ");
    EquationEngine failed(*unknown, false, true, 0);
    EXPECT_EQ(errorCode(), 6);
    clearError();
}

// A group among the regressors stands for its members in every text the
// parse leaves: one label, one coefficient name and one term per member, as
// the members written one by one give; the specification keeps the group.
TEST_F(EngineSession, GroupsAmongTheRegressorsWriteTheirMembers)
{
    for (const char *text : {"GROUP G X Z", "GROUP GL X Z(-1)", "GROUP G1 W", "GROUP GE"})
        ASSERT_EQ(run(text), 0) << text;
    struct Case {
        const char *specification;
        int coefficients;
        const char *labels;
        const char *estimationEquation;
    };
    const Case cases[] = {
        {"Y C G", 3, "C X Z ", "Y = C(1) + C(2)*X + C(3)*Z"},
        {"Y C X Z", 3, "C X Z ", "Y = C(1) + C(2)*X + C(3)*Z"},
        {"Y C GL", 3, "C X Z(-1) ", "Y = C(1) + C(2)*X + C(3)*Z(-1)"},
        {"Y G C W", 4, "X Z C W ", "Y = C(1)*X + C(2)*Z + C(3) + C(4)*W"},
        {"Y C G1", 2, "C W ", "Y = C(1) + C(2)*W"},
        {"Y C G(2)", 2, "C Z ", "Y = C(1) + C(2)*Z"},
        {"Y C GE X", 2, "C X ", "Y = C(1) + C(2)*X"},
        // A member added as typed keeps its text.
        {"Y C log(X)", 2, "C log(X) ", "Y = C(1) + C(2)*(log(X))"},
        // ARMA coefficients come after the members.
        {"Y C G MA(1)", 4, "C X Z MA(1) ", "Y = C(1) + C(2)*X + C(3)*Z + [MA(1)=C(4)]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.specification);
        auto eq = make(methodLeastSquares, c.specification);
        EquationEngine engine(*eq, false, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(engine.coefficientCount(), c.coefficients);
        EXPECT_EQ(engine.regressors()->count(), c.coefficients + 1 - (engine.arma() ? 1 : 0));
        ASSERT_TRUE(eq->coefficientLabels);
        EXPECT_EQ(eq->coefficientLabels->toStdString(), c.labels);
        EXPECT_EQ(eq->estimationEquation()->toStdString(), c.estimationEquation);
        std::string names;
        for (int i = 1; i <= c.coefficients; ++i)
            names += "C(" + std::to_string(i) + ") ";
        EXPECT_EQ(eq->coefficientNames->toStdString(), names);
        EXPECT_EQ(eq->specification.toStdString(), c.specification);
    }
    // The ARMA coefficient follows the three regressions: C(4).
    auto arma = make(methodLeastSquares, "Y C G MA(1)");
    EquationEngine engine(*arma, false, true, 0);
    ASSERT_NE(engine.arma(), nullptr);
    ASSERT_EQ(engine.arma()->coefficients().count(), 1);
    EXPECT_EQ(engine.arma()->coefficients().getMemberText(0).toStdString(), "C(4)");
}

TEST_F(EngineSession, ExpressionSampleTextIsTheEquationsWhileAnEngineLives)
{
    const ExpressionSampleTextScope before(vstring("2 19"));
    {
        // X is 0 .. 19: its mean over the first ten observations is 4.5, so
        // the regressor X-@MEAN(X) starts at -4.5 under the estimation sample.
        auto outerEquation = make(methodLeastSquares, "Y C X-@MEAN(X)", {}, nullptr, "1 10");
        EquationEngine outer(*outerEquation, true, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(expressionSampleText().toStdString(), "1 10");
        const auto *centred = dynamic_cast<const series *>(outer.regressors()->getMember(2));
        ASSERT_NE(centred, nullptr);
        EXPECT_DOUBLE_EQ(*centred->elementAddress(0, 0), -4.5);
        {
            auto innerEquation = make(methodLeastSquares, "Y C X", {}, nullptr, "5 15");
            EquationEngine inner(*innerEquation, true, true, 0);
            EXPECT_EQ(expressionSampleText().toStdString(), "5 15");
        }
        EXPECT_EQ(expressionSampleText().toStdString(), "1 10");
        {
            // An engine whose parse fails gives the text back as well.
            auto failing = make(methodLeastSquares, "Y C AR(0)", {}, nullptr, "3 4");
            EquationEngine refused(*failing, true, true, 0);
            EXPECT_EQ(errorCode(), 430);
            clearError();
        }
        EXPECT_EQ(expressionSampleText().toStdString(), "1 10");
    }
    EXPECT_EQ(expressionSampleText().toStdString(), "2 19");
}

TEST_F(EngineSession, AViewOnlyEngineLeavesCAsItWas)
{
    setC(1, 5.0);
    setC(2, 6.0);
    auto eq = make(methodLeastSquares, "Y C X");
    {
        EquationEngine parse(*eq, false, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
    }
    acceptedResults(*eq, 2, 2).values() = {1.0, 2.0};
    {
        EquationEngine view(*eq, false, false, 1);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(coefficientC(1), 1.0); // the estimates while the engine lives
    }
    EXPECT_EQ(coefficientC(1), 5.0);
    EXPECT_EQ(coefficientC(2), 6.0);
}

TEST_F(EngineSession, PrepareResultsStartsNewResultsBesideTheValidOnes)
{
    const std::pair<const char *, int> cases[] = {{"W=W", 4}, {"H", 3}};
    for (const auto &[option, notes] : cases) {
        SCOPED_TRACE(option);
        auto eq = make(methodLeastSquares, "Y C X", {option});
        acceptedResults(*eq, 2, 2).values()[0] = 7.0;
        EquationEngine engine(*eq, true, true, 0);
        ASSERT_TRUE(engine.prepareResults()) << errorMessageText().text();
        const EqEstimates *made = engine.newResults();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->values()[0], 0.0);
        EXPECT_EQ(made->noteCount, notes);
        EXPECT_EQ(made->unweightedStatistics != nullptr, notes == 4);
        if (notes == 4) {
            EXPECT_EQ(made->notes[3].toStdString(), "Weighting series: W");
        }
        // The equation's results stay valid and as they were.
        ASSERT_TRUE(eq->hasEstimates());
        EXPECT_EQ(eq->results()->values()[0], 7.0);
    }
}

// An annual workfile 1955-1980 with Y = 1, 2, ... and X = Y^2.
// Each estimator road runs once on data it estimates, the data are then
// spoiled so that the same road fails inside its estimator (after the new
// results were begun), and the equation keeps the earlier results: the
// same object and values, still valid, method and type unchanged.
TEST_F(EngineSession, AFailedEstimationKeepsTheEarlierResultsOnEveryRoad)
{
    // X in 0.1 .. 2, Z an instrument for it, Q apart from both, Y with some noise.
    for (const char *text :
         {"SERIES XN = 0.1*@TREND + 0.1", "SERIES ZN = 0.5 + 0.05*@TREND",
          "SERIES Q = @COS(@TREND)", "SERIES YN = 1 + 2*EXP(0.5*XN) + 0.1*@SIN(3*@TREND)"})
        ASSERT_EQ(run(text), 0) << text;
    struct Road {
        const char *what;
        int method;
        bool dropping; // least squares dropping collinear regressors
        const char *specification;
        const char *instruments;
        const char *spoil; // the command that makes the next estimation fail, or null
        bool missingStart; // or C(3) NA as the optimiser's start
        int error;
    };
    const Road roads[] = {
        {"LS of a list", methodLeastSquares, false, "YN C XN Q", nullptr, "SERIES Q = 2*XN", false,
         errNearSingular},
        {"TSLS of a list", methodTwoStage, false, "YN C XN Q", "C ZN Q", "SERIES Q = 2*XN", false,
         errNearSingular},
        {"LS dropping collinear regressors", methodLeastSquares, true, "YN Q", nullptr,
         "SERIES Q = 0", false, errNearSingular},
        {"LS of a linear explicit equation", methodLeastSquares, false,
         "YN = C(1) + C(2)*XN + C(3)*Q", nullptr, "SERIES Q = 2*XN", false, errNearSingular},
        {"TSLS of a linear explicit equation", methodTwoStage, false,
         "YN = C(1) + C(2)*XN + C(3)*Q", "C ZN Q", "SERIES Q = 2*XN", false, errNearSingular},
        {"NLS", methodLeastSquares, false, "YN = C(1) + C(2)*EXP(C(3)*XN)", nullptr, nullptr, true,
         errMissingValue},
        {"TSLS of a nonlinear explicit equation", methodTwoStage, false,
         "YN = C(1) + C(2)*EXP(C(3)*XN)", "C ZN Q", nullptr, true, errMissingValue},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.what);
        ASSERT_EQ(run("SERIES Q = @COS(@TREND)"), 0);
        setC(1, 1.0);
        setC(2, 2.0);
        setC(3, 0.5);
        auto eq = make(road.method, road.specification, {}, road.instruments);
        if (road.dropping)
            eq->setDroppingCollinear();
        ASSERT_TRUE(eq->estimate(nullptr, true)) << errorMessageText().text();
        const EqEstimates *earlier = eq->results();
        ASSERT_NE(earlier, nullptr);
        const std::vector<double> values = earlier->values();

        if (road.spoil)
            ASSERT_EQ(run(road.spoil), 0);
        if (road.missingStart)
            setC(3, naValue);
        if (road.dropping)
            eq->setDroppingCollinear();
        EXPECT_FALSE(eq->estimate(nullptr, true));
        EXPECT_EQ(errorCode(), road.error) << errorMessageText().text();
        clearError();
        ASSERT_TRUE(eq->hasEstimates());
        EXPECT_EQ(eq->results(), earlier);
        EXPECT_EQ(eq->results()->values(), values);
        EXPECT_EQ(eq->results()->owner(), eq.get());
        EXPECT_EQ(eq->methodCode(), road.method);
        EXPECT_EQ(eq->estimatorType(), road.dropping ? EstimatorKind::leastSquaresDropping
                                                     : *methodToEstimatorType(road.method));
    }
}

// Taking an outcome: only results make them valid; an outcome without any,
// or one offered while an error is pending, leaves what was there.
TEST_F(EngineSession, OnlyAnOutcomeWithResultsMakesThemValid)
{
    auto eq = make(methodLeastSquares, "Y C X");
    EXPECT_FALSE(eq->acceptEstimation({}));
    EXPECT_FALSE(eq->hasEstimates());
    EqEstimates &earlier = acceptedResults(*eq, 2, 2);
    earlier.values() = {1.0, 2.0};
    setErrorCode(errUserBreak);
    EXPECT_FALSE(eq->acceptEstimation({std::make_unique<EqEstimates>(eq.get(), 2, 2)}));
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    EXPECT_FALSE(eq->acceptEstimation({}));
    ASSERT_EQ(eq->results(), &earlier);
    EXPECT_EQ(earlier.values(), (std::vector<double>{1.0, 2.0}));
    // Results from elsewhere (a copy's, a file's) point back to the equation that takes them.
    Equation other;
    EXPECT_TRUE(eq->acceptEstimation({std::make_unique<EqEstimates>(&other, 3, 3)}));
    EXPECT_EQ(eq->results()->owner(), eq.get());
    EXPECT_EQ(eq->results()->coefficientCount(), 3);
}

class AnnualEngineSession : public EngineSession {
protected:
    void SetUp() override
    {
        EngineSession::SetUp();
        for (const char *text :
             {"CREATE A 1955 1980", "SERIES Y = @TREND + 1", "SERIES X = Y^2", "SERIES Z = X + 1"})
            ASSERT_EQ(run(text), 0) << text;
    }

    // Stands in for an estimator: the MA innovations of Y over the sample
    // with the coefficients in C, then the engine's common end.
    static bool harnessRun(EquationEngine &engine)
    {
        if (!engine.prepareResults())
            return false;
        if (ARMAstruct *terms = engine.arma()) {
            terms->expandCoefficients();
            const series *y = currentWorkfile()->findSeries(vstring("Y"), false, false);
            const std::span<const double> input(y->elementAddress(0, 0), y->length());
            if (!terms->computeInnovations(input, *engine.estimationSample(), nullptr, 0, nullptr))
                return false;
        }
        return engine.finishEstimation();
    }

    static std::string lastNote(const EqEstimates &results)
    {
        return results.notes[static_cast<std::size_t>(results.noteCount - 1)].toStdString();
    }

    static bool endsWith(const vstring *text, const std::string &end)
    {
        return text && text->view().size() >= end.size() &&
               text->view().substr(text->view().size() - end.size()) == end;
    }
};

TEST_F(AnnualEngineSession, HarnessRunsNoteTheirBackcast)
{
    struct Case {
        int method;
        const char *specification;
        const char *option;
        double maCoefficient; // the value of the last coefficient, an MA term's
        const char *note;
        const char *ending; // of the forecasting equation
    };
    const Case cases[] = {
        {methodLeastSquares, "Y C X MA(2)", "", 0.2, "Backcast: 1959 1960", ",BACKCAST=1961]"},
        {methodLeastSquares, "Y C X MA(1)", "", 0.2, "Backcast: 1960", ",BACKCAST=1961]"},
        {methodLeastSquares, "Y C X MA(2)", "Z", 0.2, "Backcast: OFF", ",INITMA=1961]"},
        // 1 + 1.5 L^2 has its inverted roots outside the unit circle.
        {methodLeastSquares, "Y C X MA(2)", "", 1.5,
         "Backcast: OFF (Roots of MA process too large)", ",INITMA=1961]"},
        {methodArch, "Y C X", "", 0.0, "Variance backcast: ON", "*X"},
        {methodArch, "Y C X", "Z", 0.0, "Variance backcast: OFF", "*X"},
        {methodArch, "Y C X MA(1)", "", 0.2, "MA backcast: 1960, Variance backcast: ON",
         ",BACKCAST=1961]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.specification) + " " + c.option);
        auto eq = make(c.method, c.specification, {c.option}, nullptr, "1961 1980");
        EquationEngine engine(*eq, true, true, 1);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        setC(3, c.maCoefficient);
        ASSERT_TRUE(harnessRun(engine)) << errorMessageText().text();
        const EqEstimates *made = engine.newResults();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(lastNote(*made), c.note);
        EXPECT_TRUE(endsWith(eq->forecastingEquation(), c.ending))
            << eq->forecastingEquation()->toStdString();
        EXPECT_EQ(made->values()[2], c.maCoefficient);
    }
}

TEST_F(AnnualEngineSession, ExplicitEquationsTakeArmaAndVarianceTerms)
{
    // The bracket's MA coefficient joins the names; on re-estimation the
    // bracket starts from the previous first observation.
    auto arma =
        make(methodLeastSquares, "Y = C(1) + C(2)*X + [MA(1)=C(3)]", {}, nullptr, "1961 1980");
    {
        EquationEngine engine(*arma, false, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(engine.coefficientCount(), 3);
        EXPECT_EQ(arma->coefficientNames->toStdString(), "C(1) C(2) C(3) ");
        EXPECT_EQ(arma->estimationSharing(), Equation::TextSharing::specification);
    }
    acceptedResults(*arma, 3, 3).sampleText = vstring("1962 1980");
    {
        EquationEngine engine(*arma, false, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(arma->estimationEquation()->toStdString(),
                  "Y = C(1) + C(2)*X + [MA(1)=C(3),BACKCAST=1962]");
        EXPECT_EQ(arma->forecastingSharing(), Equation::TextSharing::estimation);
        EXPECT_EQ(arma->specification.toStdString(), "Y = C(1) + C(2)*X + [MA(1)=C(3)]");
    }

    struct Case {
        const char *specification;
        const char *varianceRegressors;
        const char *names;
        const char *labels;
        const char *varianceLabels;
    };
    const Case cases[] = {
        {"Y = C(1) + C(2)*X", nullptr, "C(1) C(2) C(3) C(4) C(5) ", "C(1) C(2) ",
         "C ARCH(1) GARCH(1) "},
        // The variance coefficients follow the highest element in use.
        {"Y = C(5)*X", "Z", "C(5) C(6) C(7) C(8) C(9) ", "C(5) ", "C ARCH(1) GARCH(1) Z "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.specification);
        auto eq = make(methodArch, c.specification, {}, nullptr, "1961 1980");
        if (c.varianceRegressors)
            eq->varianceRegressors = vstring(c.varianceRegressors);
        EquationEngine engine(*eq, false, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(eq->coefficientNames->toStdString(), c.names);
        EXPECT_EQ(eq->coefficientLabels->toStdString(), c.labels);
        EXPECT_EQ(eq->varianceLabels->toStdString(), c.varianceLabels);
        EXPECT_EQ(engine.coefficientCount(), command(vstring(c.names)).countTokens());
    }
}

TEST_F(EngineSession, MissingVarianceRegressorsLeaveTheSample)
{
    setValue("Z", 3, naValue);
    for (const char *regressors : {"Z", "W @ Z"}) {
        SCOPED_TRACE(regressors);
        auto eq = make(methodArch, "Y C X", {regressors[1] == '\0' ? "" : "C"});
        eq->varianceRegressors = vstring(regressors);
        EquationEngine engine(*eq, true, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(engine.observationCount(), 19);
        EXPECT_FALSE(engine.estimationSample()->isIncluded(3));
    }
}

// The set-ups of the censored, ordered and count models over the session's
// series: X = 0 .. 19, Y = 2 + 3X, W = 1 + X, B = (X > 9).
TEST_F(EngineSession, ModelSetUpsScreenTheirDataAndAddCoefficients)
{
    for (const char *text : {"SERIES H = X / 2", "SERIES K = 1", "SERIES N = X - 3"})
        ASSERT_EQ(run(text), 0) << text;
    struct Case {
        int method;
        const char *specification;
        std::initializer_list<const char *> options;
        int error;
        const char *detail;     // the observation an error names
        const char *names;      // the coefficient names after the set-up
        const char *extraTerms; // the extra-terms labels
    };
    const Case cases[] = {
        // Censored: left at 0 unless L= or R= say otherwise.
        {methodCensoredNormal, "Y C X", {}, 0, "", "C(1) C(2) C(3)", "SCALE:C(3)"},
        {methodCensoredNormal, "N C X", {}, 607, "1", "", ""}, // N = -3 below 0
        {methodCensoredNormal, "Y C X", {"I", "T"}, 615, "", "", ""},
        {methodCensoredNormal, "Y C X", {"L=W", "R=X"}, 611, "1", "", ""}, // W = X + 1
        {methodCensoredNormal, "Y C X", {"R=X"}, 607, "1", "", ""},
        {methodCensoredNormal, "Y C X", {"I", "L=X"}, 610, "3", "", ""},
        {methodCensoredNormal, "Y C X", {"I", "L=B", "R=B"}, 609, "11", "", ""},
        {methodCensoredNormal, "Y(-1) C X", {}, 641, "", "", ""},
        // Ordered: the constant gives way to one limit point per value above the lowest.
        {methodOrderedProbit, "B C X", {}, 0, "", "C(1) C(2)", "Limit_1:C(2)"},
        {methodOrderedProbit, "H C X", {}, 620, "2", "", ""},
        {methodOrderedProbit, "K X", {}, 608, "", "", ""},
        // Count: a constant count is no error; the negative binomial adds its shape.
        {methodCountPoisson, "K C X", {}, 0, "", "C(1) C(2) ", ""},
        {methodCountNegbinMl, "Y C X", {}, 0, "", "C(1) C(2) C(3)", "SHAPE:C(3)"},
        {methodCountPoisson, "K", {}, 24, "", "", ""},
        {methodCountPoisson, "H C", {}, 620, "2", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.specification);
        clearError();
        auto eq = make(c.method, c.specification, c.options);
        EquationEngine engine(*eq, true, true, 0);
        EXPECT_EQ(errorCode(), c.error) << errorMessageText().text();
        if (c.error != 0) {
            EXPECT_EQ(errorDetail().toStdString(), c.detail);
            continue;
        }
        EXPECT_EQ(eq->coefficientNames->toStdString(), c.names);
        EXPECT_EQ(eq->varianceLabels.value_or(vstring()).toStdString(), c.extraTerms);
        EXPECT_EQ(engine.coefficientCount(), command(*eq->coefficientNames).countTokens());
    }
    clearError();
}

TEST_F(EngineSession, ModelSetUpsLeaveTheirRecords)
{
    // Truncated at L=2: Y is 2 at the first observation only, which leaves.
    auto truncated = make(methodCensoredNormal, "Y C X", {"L=2", "T"});
    EquationEngine censored(*truncated, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(censored.observationCount(), 19);
    EXPECT_FALSE(censored.estimationSample()->isIncluded(0));
    const CensoringPoints &points = censored.modelSetup().censoring;
    EXPECT_EQ(points.left[5], 2.0);
    EXPECT_EQ(points.right[5], std::numeric_limits<double>::max());

    // Indicators: a left-censored observation is censored at its own value.
    auto indicators = make(methodCensoredNormal, "Y C X", {"I", "L=B"});
    EquationEngine indexed(*indicators, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(indexed.modelSetup().censoring.left[12], 2.0 + 3 * 12);
    EXPECT_EQ(indexed.modelSetup().censoring.left[2], -std::numeric_limits<double>::max());

    ASSERT_EQ(run("SERIES G = (X > 4) + (X > 14) * 2"), 0); // 0, 1 and 3
    auto ordered = make(methodOrderedProbit, "G C X");
    EquationEngine choice(*ordered, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const DependentCategories &categories = choice.modelSetup().categories;
    EXPECT_EQ(categories.values, (std::vector<double>{0, 1, 3}));
    EXPECT_EQ(categories.counts, (std::vector<int>{5, 10, 5}));
    EXPECT_EQ(categories.categoryOf[0], 1);
    EXPECT_EQ(categories.categoryOf[19], 3);
    EXPECT_EQ(ordered->varianceLabels->toStdString(), "Limit_1:C(2)Limit_3:C(3)");
    EXPECT_EQ(ordered->estimationEquation()->toStdString(),
              "I_G =  C(1)*X\r\n\r\n"
              "G_0 = @CNORM(C(2)-I_G)\r\n"
              "G_1 = @CNORM(C(3)-I_G) - @CNORM(C(2)-I_G)\r\n"
              "G_3 = 1 - @CNORM(C(3)-I_G)");
    // A second engine finds the equation written already.
    EquationEngine again(*ordered, true, false, 0);
    EXPECT_EQ(ordered->estimationEquation()->view().substr(0, 14), "I_G =  C(1)*X\r");

    // The normal quasi-likelihood takes V= when it is a positive number.
    for (const auto &[option, expected] :
         {std::pair{"V=2.5", 2.5}, std::pair{"V=-1", 1.0}, std::pair{"V=NA", 1.0}}) {
        auto count = make(methodCountNormalQml, "Y C X", {option});
        EquationEngine engine(*count, true, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(engine.modelSetup().qmlParameter, expected) << option;
    }
}

TEST_F(EngineSession, OrderedModelsHoldAtMost750Coefficients)
{
    // 750 values of the dependent variable and one regressor: 751 > 750.
    ASSERT_EQ(run("CREATE U 750"), 0);
    ASSERT_EQ(run("SERIES V = @TREND"), 0);
    ASSERT_EQ(run("SERIES X = @TREND^2"), 0);
    auto eq = make(methodOrderedProbit, "V X", {}, nullptr, "1 750");
    EquationEngine engine(*eq, true, true, 0);
    EXPECT_EQ(errorCode(), 631);
    EXPECT_EQ(errorDetail().toStdString(), "751>750");
    clearError();
}

// Typed commands over a workfile the test writes: each reports its error
// and leaves no untitled equation behind. (X separates the binary split of
// Y at its median, from which the ordered model starts: 641; Y = 2 + 3X
// leaves the ARCH-in-mean starting regressions no residual variance: 15.)
TEST_F(EngineSession, EstimationCommandsReportSpecificationErrors)
{
    const int objectsBefore = currentWorkfile()->countListed();
    const std::pair<const char *, int> cases[] = {
        {"LS Y C AR(0)", 430},       {"LS Y", 24},
        {"LS(W=W, N) Y C X", 447},   {"LS Y C RESID", 406},
        {"BINARY B C X MA(1)", 474}, {"ARCH(1,1,M) Y C X MA(1)", 15},
        {"TOBIT(I, T) Y C X", 615},  {"ORDERED Y C X", 641},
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
