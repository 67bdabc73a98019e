// opcode_interpreter_test.cpp: the value and error rules of the interpreter, every function
// against the numerical library, scalar and integer evaluation, and the two evaluation paths.
#include "expr/rpn_equation.h"

#include "core/dates/sample.h"
#include "core/objects/worker_pool.h"
#include "expr/scalar_evaluation.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/incomplete_beta.h"
#include "numeric/dist/incomplete_gamma.h"
#include "numeric/dist/special_functions.h"
#include "numeric/misc/elementary_functions.h"
#include "numeric/misc/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using expr_testing::ExprTest;
using expr_testing::Outcome;
using expr_testing::sameBits;

class InterpreterTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp(); // annual 1980 .. 2019
        addSeriesOf("X", [](int obs) { return obs + 1.0; });
    }
};

TEST_F(InterpreterTest, ValueAndErrorRules)
{
    const struct {
        const char *text;
        double value; // NA for NA
        int code;
    } cases[] = {
        {"1/0", naValue, errDivisionByZero},
        {"1/NA", naValue, 0},
        {"NA/0", naValue, errDivisionByZero},
        {"2^0", 1.0, 0},
        {"NA^0", naValue, 0},
        {"0^0", 1.0, 0},
        {"NA = NA", 1.0, 0},
        {"NA <> 1", 1.0, 0},
        {"NA <> NA", 0.0, 0},
        {"NA = 1", 0.0, 0},
        {"NA > 1", naValue, 0},
        {"1 OR NA", 1.0, 0},
        {"NA OR 2", 1.0, 0},
        {"0 OR NA", naValue, 0},
        {"0 AND NA", naValue, 0},
        {"1 AND 2", 1.0, 0},
        {"1 OR 0 AND 0", 0.0, 0}, // AND and OR share one class, left to right
        // Every finite result stands, the largest and the denormal ones too.
        {"1e200", 1e200, 0},
        {"1e-200", 1e-200, 0},
        {"-1e-200", -1e-200, 0},
        {"1e-308", 1e-308, 0},
        {"-4.9e-324", -4.9e-324, 0},
        {"1.7e308", 1.7e308, 0},
        {"@ROUND(-2.5)", -3.0, 0},
        {"@ROUND(2.5)", 3.0, 0},
        {"2^3^2", 64.0, 0},
        {"-X^2", -1.0, 0}, // -(X^2) at X = 1
        {"2^-1", 0.5, 0},
        {"1+2*3-4/2", 5.0, 0},
        {"(1+2)*3", 9.0, 0},
        {"1 < 2 = 1", 1.0, 0}, // comparisons are left to right
        {"EXP(351)", naValue, errOverflow},
        {"EXP(NA)", naValue, 0},
        {"LOG(0)", naValue, errLogNonPositive},
        {"LOG(NA)", naValue, 0},
        {"SQR(-1)", naValue, errSqrtNegative},
        {"@SQRT(4)", 2.0, 0},
        {"@INV(0)", naValue, errDivisionByZero},
        {"@LOG10(100)", 2.0, 0},
        {"@LOGX(8,1)", naValue, errInvalidArgument},
        {"@LOGX(-8,2)", naValue, errLogNonPositive},
        {"@LOGX(8,2)", elementaryLog(8.0) / elementaryLog(2.0), 0},
        {"@RECODE(NA,1,2)", naValue, 0},
        {"@RECODE(0,1,2)", 2.0, 0},
        {"@NAN(NA,7)", 7.0, 0},
        {"@MOD(7,3)", 1.0, 0},
        {"@MOD(-7,3)", -1.0, 0}, // the sign of x
        {"@MOD(3,0)", naValue, errFunctionRange},
        {"@MOD(NA,0)", naValue, 0},
        {"@ASIN(2)", naValue, errFunctionRange},
        {"@ACOS(-1.5)", naValue, errFunctionRange},
        {"@ASIN(1)", std::asin(1.0), 0},
        {"@ASIN(NA)", naValue, 0},
        {"(-8)^(1/3)", naValue, errNegativePower},
        {"(-8)^3", -512.0, 0},
        {"0^(-1)", naValue, errFunctionRange},
        {"0^2", 0.0, 0},
        {"0^0.5", 0.0, 0},
        {"1e300*1e300", naValue, 0}, // an infinity reads as NA, without error
        {"X(-1)", naValue, 0},       // observation 0: before the series
        {"X(40)", naValue, 0},       // past the end of the range
        {"X(39)", 40.0, 0},
        {"@TREND", 0.0, 0},
    };
    for (const auto &c : cases) {
        const Outcome outcome = evaluate(c.text);
        EXPECT_EQ(outcome.code, c.code) << c.text;
        if (isNA(c.value))
            EXPECT_TRUE(sameBits(outcome.value, naValue)) << c.text << " gives " << outcome.value;
        else
            EXPECT_EQ(outcome.value, c.value) << c.text;
    }
    // Error 194 carries its detail.
    RPNequation base;
    ASSERT_TRUE(compiles(base, "@LOGX(8,1)"));
    (void)evaluateRpnAt(base, 0);
    EXPECT_EQ(errorDetail(), vstring("for base of logarithm"));
    clearError();
    // Error 68 names the function as the command language shows it (the
    // names of the C library's math faults: "^", ARCSIN, ARCCOS, FMOD).
    const struct {
        const char *text;
        const char *subject;
    } ranges[] = {{"0^(-1)", "^"},
                  {"X^(-2)*0^(-1)", "^"},
                  {"@ASIN(2)", "ARCSIN"},
                  {"@ACOS(2)", "ARCCOS"},
                  {"@MOD(3,0)", "FMOD"}};
    for (const auto &range : ranges) {
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, range.text)) << range.text;
        (void)evaluateRpnAt(equation, 0);
        EXPECT_EQ(errorCode(), errFunctionRange) << range.text;
        EXPECT_EQ(errorSubject(), vstring(range.subject)) << range.text;
        clearError();
    }
}

TEST_F(InterpreterTest, DatesTrendAndSeasons)
{
    // Annual 1980 .. 2019: 1980 is observation 0.
    EXPECT_EQ(evaluate("@TREND(1990)", 10).value, 0.0);
    EXPECT_EQ(evaluate("@TREND(1990)", 20).value, 10.0);
    EXPECT_EQ(evaluate("@TREND(1990)", 0).value, -10.0);
    EXPECT_EQ(evaluate("@YEAR", 5).value, 1985.0);
    EXPECT_EQ(evaluate("@YEAR(-1)", 5).value, 1984.0);

    makeWorkfile(freqQuarterly, "1990:1", "1999:4");
    EXPECT_EQ(evaluate("@QUARTER", 6).value, 3.0);
    EXPECT_EQ(evaluate("@SEAS(2)", 5).value, 1.0);
    EXPECT_EQ(evaluate("@SEAS(2)", 6).value, 0.0);
    addSeriesOf("Q", [](int obs) { return obs; });
    // A seasonal dummy in a lagged argument tests the shifted observation.
    EXPECT_EQ(evaluate("D(Q*@SEAS(2))", 6).value, 0.0 - 5.0);
    EXPECT_EQ(evaluate("D(Q*@SEAS(2))", 5).value, 5.0);

    makeWorkfile(freqMonthly, "1990:01", "1999:12");
    EXPECT_EQ(evaluate("@QUARTER", 4).value, 2.0); // May
    EXPECT_EQ(evaluate("@MONTH", 4).value, 5.0);

    makeWorkfile(freqSevenDay, "1/1/2024", "12/31/2024");
    EXPECT_EQ(evaluate("@WEEKDAY", 0).value, 1.0); // 2024-01-01 was a Monday
    EXPECT_EQ(evaluate("@WEEKDAY", 6).value, 7.0);
    EXPECT_EQ(evaluate("@WEEKDAY(1)", 6).value, 1.0);
    EXPECT_EQ(evaluate("@DAY", 31).value, 1.0); // February 1
}

TEST_F(InterpreterTest, DrawsRepeatWithDrawFlagZero)
{
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "@RNORM + @RNORM"));
    seedRandomGenerator(42);
    const double fresh = evaluateRpnAt(equation, 0);
    equation.setDrawFlag(0);
    EXPECT_EQ(evaluateRpnAt(equation, 0), 2.0 * equation.lastDraw());
    EXPECT_NE(fresh, 2.0 * equation.lastDraw()); // two different draws before
    EXPECT_FALSE(equation.canEvaluateInStrips());
}

// Every function code evaluates to the numerical library's value for the same arguments.
TEST_F(InterpreterTest, EveryFunctionGivesTheLibraryValue)
{
    using F = double (*)();
    const std::vector<std::pair<const char *, F>> cases = {
        {"LOG(2.5)", [] { return elementaryLog(2.5); }},
        {"SQR(2.5)", [] { return std::sqrt(2.5); }},
        {"ABS(-2.5)", [] { return 2.5; }},
        {"EXP(2.5)", [] { return elementaryExp(2.5); }},
        {"SIN(0.3)", [] { return std::sin(0.3); }},
        {"COS(0.3)", [] { return std::cos(0.3); }},
        {"@SQRT(2.5)", [] { return std::sqrt(2.5); }},
        {"@ASIN(0.3)", [] { return std::asin(0.3); }},
        {"@ACOS(0.3)", [] { return std::acos(0.3); }},
        {"@TAN(0.3)", [] { return std::tan(0.3); }},
        {"@ATAN(0.3)", [] { return std::atan(0.3); }},
        {"@FLOOR(-2.5)", [] { return -3.0; }},
        {"@CEIL(2.1)", [] { return 3.0; }},
        {"@CEILING(2.1)", [] { return 3.0; }},
        {"@ROUND(2.4)", [] { return 2.0; }},
        {"@LOGIT(0.3)", [] { return logisticCdf(0.3); }},
        {"@INV(4)", [] { return 0.25; }},
        {"@CNORM(0.3)", [] { return normalCdf(0.3); }},
        {"@DNORM(0.3)", [] { return normalDensity(0.3); }},
        {"@QNORM(0.3)", [] { return normalQuantile(0.3); }},
        {"@CLOGISTIC(0.3)", [] { return logisticCdf(0.3); }},
        {"@DLOGISTIC(0.3)", [] { return logisticDensity(0.3); }},
        {"@QLOGISTIC(0.3)", [] { return logisticQuantile(0.3); }},
        {"@CEXTREME(0.3)", [] { return extremeValueCdf(0.3); }},
        {"@DEXTREME(0.3)", [] { return extremeValueDensity(0.3); }},
        {"@QEXTREME(0.3)", [] { return extremeValueQuantile(0.3); }},
        {"@CLOGLOG(0.3)", [] { return extremeValueQuantile(0.3); }},
        {"@CLAPLACE(0.3)", [] { return laplaceCdf(0.3); }},
        {"@DLAPLACE(0.3)", [] { return laplaceDensity(0.3); }},
        {"@QLAPLACE(0.3)", [] { return laplaceQuantile(0.3); }},
        {"@FACT(5)", [] { return factorial(5); }},
        {"@FACTLOG(5)", [] { return logFactorial(5); }},
        {"@GAMMA(2.5)", [] { return gammaFunction(2.5); }},
        {"@GAMMALOG(2.5)", [] { return logGamma(2.5); }},
        {"@GAMMADER(2.5)", [] { return gammaDerivative(2.5); }},
        {"@DIGAMMA(2.5)", [] { return digamma(2.5); }},
        {"@ERF(0.3)", [] { return errorFunction(0.3); }},
        {"@ERFC(0.3)", [] { return errorFunctionComplement(0.3); }},
        {"@TRIGAMMA(2.5)", [] { return trigamma(2.5); }},
        {"@LOG10(2.5)", [] { return elementaryLog(2.5) / elementaryLog(10.0); }},
        {"@TDIST(1.5,7)", [] { return tTwoSidedProbability(1.5, 7); }},
        {"@DTDIST(1.5,7)", [] { return tDensity(1.5, 7); }},
        {"@CTDIST(1.5,7)", [] { return tCdf(1.5, 7); }},
        {"@QTDIST(0.3,7)", [] { return tQuantile(0.3, 7); }},
        {"@CHISQ(1.5,7)", [] { return chiSquareProbability(1.5, 7); }},
        {"@CCHISQ(1.5,7)", [] { return chiSquareCdf(1.5, 7); }},
        {"@DCHISQ(1.5,7)", [] { return chiSquareDensity(1.5, 7); }},
        {"@QCHISQ(0.3,7)", [] { return chiSquareQuantile(0.3, 7); }},
        {"@CPOISSON(3,2.5)", [] { return poissonCdf(3, 2.5); }},
        {"@DPOISSON(3,2.5)", [] { return poissonDensity(3, 2.5); }},
        {"@QPOISSON(0.3,2.5)", [] { return poissonQuantile(0.3, 2.5); }},
        {"@BINOMIAL(7,3)", [] { return binomialCoefficient(7, 3); }},
        {"@BINOMIALLOG(7,3)", [] { return logBinomialCoefficient(7, 3); }},
        {"@BETA(1.5,2.5)", [] { return betaFunction(1.5, 2.5); }},
        {"@BETALOG(1.5,2.5)", [] { return logBeta(1.5, 2.5); }},
        {"@GAMMAINC(1.5,2.5)", [] { return incompleteGamma(2.5, 1.5); }},
        {"@GAMMAINCINV(0.3,2.5)", [] { return inverseIncompleteGamma(2.5, 0.3); }},
        {"@NAN(1.5,2.5)", [] { return 1.5; }},
        {"@MODULUS(7.5,2)", [] { return std::fmod(7.5, 2.0); }},
        {"@MOD(-7.5,2)", [] { return std::fmod(-7.5, 2.0); }},
        {"@CEXP(1.5,2.5)", [] { return exponentialCdf(1.5, 2.5); }},
        {"@DEXP(1.5,2.5)", [] { return exponentialDensity(1.5, 2.5); }},
        {"@QEXP(0.3,2.5)", [] { return exponentialQuantile(0.3, 2.5); }},
        {"@CGED(0.5,1.5)", [] { return gedCdf(0.5, 1.5); }},
        {"@DGED(0.5,1.5)", [] { return gedDensity(0.5, 1.5); }},
        {"@QGED(0.3,1.5)", [] { return gedQuantile(0.3, 1.5); }},
        {"@DLOGGED(0.5,1.5)", [] { return gedLogDensity(0.5, 1.5); }},
        {"@LOGX(2.5,3)", [] { return elementaryLog(2.5) / elementaryLog(3.0); }},
        {"@FDIST(1.5,3,7)", [] { return fProbability(1.5, 3, 7); }},
        {"@DFDIST(1.5,3,7)", [] { return fDensity(1.5, 3, 7); }},
        {"@CFDIST(1.5,3,7)", [] { return fCdf(1.5, 3, 7); }},
        {"@QFDIST(0.3,3,7)", [] { return fQuantile(0.3, 3, 7); }},
        {"@CWEIB(1.5,2,3)", [] { return weibullCdf(1.5, 2, 3); }},
        {"@DWEIB(1.5,2,3)", [] { return weibullDensity(1.5, 2, 3); }},
        {"@QWEIB(0.3,2,3)", [] { return weibullQuantile(0.3, 2, 3); }},
        {"@CBINOM(3,10,0.4)", [] { return binomialCdf(3, 10, 0.4); }},
        {"@DBINOM(3,10,0.4)", [] { return binomialDensity(3, 10, 0.4); }},
        {"@QBINOM(0.3,10,0.4)", [] { return binomialQuantile(0.3, 10, 0.4); }},
        {"@CNEGBIN(3,10,0.4)", [] { return negativeBinomialCdf(3, 10, 0.4); }},
        {"@DNEGBIN(3,10,0.4)", [] { return negativeBinomialDensity(3, 10, 0.4); }},
        {"@QNEGBIN(0.3,10,0.4)", [] { return negativeBinomialQuantile(0.3, 10, 0.4); }},
        {"@CLOGNORM(1.5,0.2,0.7)", [] { return lognormalCdf(1.5, 0.2, 0.7); }},
        {"@DLOGNORM(1.5,0.2,0.7)", [] { return lognormalDensity(1.5, 0.2, 0.7); }},
        {"@QLOGNORM(0.3,0.2,0.7)", [] { return lognormalQuantile(0.3, 0.2, 0.7); }},
        {"@BETADER(1.5,2.5,1)", [] { return betaDerivative(1.5, 2.5, 1); }},
        {"@BETAINC(0.3,1.5,2.5)", [] { return incompleteBeta(0.3, 1.5, 2.5); }},
        {"@BETAINCINV(0.3,1.5,2.5)", [] { return inverseIncompleteBeta(0.3, 1.5, 2.5); }},
        {"@BETALOGDER(1.5,2.5,2.7)", [] { return logBetaDerivative(1.5, 2.5, 2); }},
        {"@DBETA(0.3,1.5,2.5)", [] { return betaDensity(0.3, 1.5, 2.5); }},
        {"@CBETA(0.3,1.5,2.5)", [] { return betaCdf(0.3, 1.5, 2.5); }},
        {"@QBETA(0.3,1.5,2.5)", [] { return betaQuantile(0.3, 1.5, 2.5); }},
        {"@GAMMAINCDER(1.5,2.5,1)", [] { return incompleteGammaDerivative(2.5, 1.5, 1); }},
        {"@DGAMMA(1.5,2,3)", [] { return gammaDensity(1.5, 2, 3); }},
        {"@CGAMMA(1.5,2,3)", [] { return gammaCdf(1.5, 2, 3); }},
        {"@QGAMMA(0.3,2,3)", [] { return gammaQuantile(0.3, 2, 3); }},
        {"@RECODE(1,2,3)", [] { return 2.0; }},
        {"@DUNIF(1.5,1,3)", [] { return uniformDensity(1.5, 1, 3); }},
        {"@CUNIF(1.5,1,3)", [] { return uniformCdf(1.5, 1, 3); }},
        {"@QUNIF(0.3,1,3)", [] { return uniformQuantile(0.3, 1, 3); }},
        {"@CPARETO(2.5,1,3)", [] { return paretoCdf(2.5, 1, 3); }},
        {"@DPARETO(2.5,1,3)", [] { return paretoDensity(2.5, 1, 3); }},
        {"@QPARETO(0.3,1,3)", [] { return paretoQuantile(0.3, 1, 3); }},
        {"@BETAINCDER(0.3,1.5,2.5,1)", [] { return incompleteBetaDerivative(0.3, 1.5, 2.5, 1); }},
    };
    for (const auto &[text, expected] : cases) {
        const Outcome outcome = evaluate(text);
        const double reference = expected();
        EXPECT_EQ(outcome.code, 0) << text;
        EXPECT_TRUE(sameBits(outcome.value, reference))
            << text << " gives " << outcome.value << ", the library " << reference;
    }
    clearError();
    // The draws give what the generator gives after the same seed.
    const std::vector<std::pair<const char *, F>> draws = {
        {"RND", [] { return uniformDraw(); }},
        {"NRND", [] { return drawStandardNormal(); }},
        {"@RNORM", [] { return drawStandardNormal(); }},
        {"@REXTREME", [] { return drawExtremeValue(); }},
        {"@RLOGISTIC", [] { return drawLogistic(); }},
        {"@RLAPLACE", [] { return drawLaplace(); }},
        {"@RTDIST(5)", [] { return drawT(5); }},
        {"@REXP(2)", [] { return drawExponential(2); }},
        {"@RPOISSON(3)", [] { return drawPoisson(3); }},
        {"@RCHISQ(4)", [] { return drawChiSquare(4); }},
        {"@RGED(1.5)", [] { return drawGed(1.5); }},
        {"@RFDIST(3,7)", [] { return drawF(3, 7); }},
        {"@RBETA(2,3)", [] { return drawBeta(2, 3); }},
        {"@RGAMMA(2,3)", [] { return drawGamma(2, 3); }},
        {"@RWEIB(2,3)", [] { return drawWeibull(2, 3); }},
        {"@RBINOM(10,0.4)", [] { return drawBinomial(10, 0.4); }},
        {"@RNEGBIN(10,0.4)", [] { return drawNegativeBinomial(10, 0.4); }},
        {"@RLOGNORM(0.2,0.7)", [] { return drawLognormal(0.2, 0.7); }},
        {"@RCAUCHY(1,2)", [] { return drawCauchy(1, 2); }},
        {"@RPARETO(1,3)", [] { return drawPareto(1, 3); }},
        {"@RUNIF(1,3)", [] { return drawUniform(1, 3); }},
    };
    for (const auto &[text, draw] : draws) {
        seedRandomGenerator(7);
        const Outcome outcome = evaluate(text);
        seedRandomGenerator(7);
        EXPECT_TRUE(sameBits(outcome.value, draw())) << text;
        EXPECT_EQ(outcome.code, 0) << text;
    }
}

TEST_F(InterpreterTest, ScalarAndIntegerEvaluation)
{
    const struct {
        const char *text;
        int value;
        int code;
    } cases[] = {
        {" 12", 12, 0},          {"+7", 7, 0}, {"2.9", 2, 0},    {"-2.1", -3, 0}, {"NA", 0, 0},
        {"5000000", 0, 65},      {"-", 0, 0},  {"3*4-1", 11, 0}, {"1/0", 0, 66},  {"", 0, 0},
        {"4194303", 4194303, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(evaluateIntegerExpression(vstring(c.text)), c.value) << c.text;
        EXPECT_EQ(errorCode(), c.code) << c.text;
        clearError();
    }
    // Series read at the first observation of the sample.
    EXPECT_TRUE(isNA(evaluateScalarExpression(vstring("X(-1)"))));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(evaluateScalarExpression(vstring("X*10")), 10.0);
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1985 1990"), 0));
    EXPECT_EQ(evaluateScalarExpression(vstring("X(-1)")), 5.0);
}

// The strip evaluator and the per-observation interpreter give the same bits
// and the same errors, observation by observation.
class TwoPathsTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        makeWorkfile(freqQuarterly, "1900:1", "2049:4"); // 600 observations: strips and a rest
        addInputs();
    }
    // X1, X2 and X3 over the workfile: NA, 0 and 1 a tenth of the time each,
    // else standard normal values.
    void addInputs()
    {
        std::mt19937 generator(2024);
        std::normal_distribution<double> normal;
        std::uniform_int_distribution<int> pick(0, 9);
        for (const char *name : {"X1", "X2", "X3"}) {
            inputs.push_back(addSeriesOf(name, [&](int) {
                const int kind = pick(generator);
                return kind == 0 ? naValue : kind == 1 ? 0.0 : kind == 2 ? 1.0 : normal(generator);
            }));
        }
    }
    // Refills X1, X2 and X3 with standard normal values and a few specials in
    // the later strips only, so that the first strip takes the evaluator's
    // plain loops and the later ones their checked forms.
    void useRareSpecials()
    {
        std::mt19937 generator(7);
        std::normal_distribution<double> normal;
        for (series *input : inputs)
            for (int obs = 0; obs < input->length(); ++obs)
                input->storage()[obs] = normal(generator);
        const double infinity = std::numeric_limits<double>::infinity();
        const struct {
            int input;
            int obs;
            double value;
        } specials[] = {
            {0, 300, naValue}, {0, 310, 400.0},    {0, 530, -0.0},      {0, 540, 0.0},
            {1, 420, 0.0},     {1, 580, 1e-200},   {1, 590, -infinity}, {2, 450, -infinity},
            {2, 520, 1e160},   {2, 560, infinity}, {2, 570, -1e-320},
        };
        for (const auto &special : specials)
            inputs[special.input]->storage()[special.obs] = special.value;
    }
    // Refills X1 and X3 with the edge values of exp and log, cycling (X3 the
    // other way round) so that every strip and the short last one meet them,
    // and X2 with normal values scaled up to the range of exp. The last six
    // are the edges of the table-driven routines: the lower end of exp's core,
    // the largest denormal, the ends of log's interval around 1 and an edge
    // between two of its intervals.
    void useEdgeValues()
    {
        const double infinity = std::numeric_limits<double>::infinity();
        const double edges[] = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                0x1p-1022,
                                0x1.8p-1030,
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                infinity,
                                -infinity,
                                naValue,
                                350.0,
                                350.00000000000006,
                                349.99999999999994,
                                708.0,
                                -708.0,
                                709.0,
                                -709.0,
                                709.782712893384,
                                -745.1332191019411,
                                -745.1332191019412,
                                -744.44,
                                -746.0,
                                1e-300,
                                1e300,
                                0.6931471805599453,
                                2.718281828459045,
                                0x1.6a09e667f3bcdp0,
                                0x1.6a09e667f3bccp0,
                                1.38,
                                1.42,
                                -700.0,
                                -700.0000000000001,
                                0x1.fffffffffffffp-1023,
                                1.0 - 0x1p-9,
                                1.0 + 0x1p-8,
                                0x1.6a1p-1};
        const int count = static_cast<int>(std::size(edges));
        std::mt19937 generator(11);
        std::normal_distribution<double> normal;
        const int n = inputs[0]->length();
        for (int obs = 0; obs < n; ++obs) {
            inputs[0]->storage()[obs] = edges[obs % count];
            inputs[1]->storage()[obs] = 300.0 * normal(generator);
            inputs[2]->storage()[obs] = edges[(n - obs) % count];
        }
    }
    // A random formula of operands, operators and functions nested to the depth.
    std::string randomFormula(std::mt19937 &generator, int depth)
    {
        static const std::vector<std::string> operands = {
            "X1",  "X2", "X3",    "X1(-1)", "X2(3)", "X3(-300)", "0",       "1",
            "2.5", "-3", "1e200", "1e-200", "NA",    "@TREND",   "@SEAS(3)"};
        static const std::vector<std::string> binaries = {
            "+", "-", "*", "/", "^", "=", "<>", ">", "<", ">=", "<=", " AND ", " OR "};
        static const std::vector<std::string> unaries = {
            "-",      "LOG",    "EXP",    "SQR",   "ABS",  "@INV",  "@ROUND", "@CNORM",
            "@QNORM", "@LOGIT", "@GAMMA", "@FACT", "@ERF", "@ACOS", "D",      "DLOG"};
        static const std::vector<std::string> pairs = {"@MOD",   "@LOGX", "@NAN",      "@CHISQ",
                                                       "@TDIST", "@BETA", "@BINOMIAL", "@CPOISSON"};
        const int kind = depth <= 0 ? 0 : std::uniform_int_distribution<int>(0, 4)(generator);
        auto any = [&](const std::vector<std::string> &choices) {
            return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() -
                                                                             1)(generator)];
        };
        switch (kind) {
        case 0:
            return any(operands);
        case 1:
        case 2: {
            const std::string left = randomFormula(generator, depth - 1);
            const std::string op = any(binaries);
            return "(" + left + op + randomFormula(generator, depth - 1) + ")";
        }
        case 3: {
            const std::string function = any(unaries);
            return function + "(" + randomFormula(generator, depth - 1) + ")";
        }
        default: {
            const std::string function = any(pairs);
            const std::string first = randomFormula(generator, depth - 1);
            return function + "(" + first + "," + randomFormula(generator, depth - 1) + ")";
        }
        }
    }
    // Compares both paths over the whole range; false when the text does not compile.
    bool comparePaths(const std::string &text)
    {
        RPNequation equation;
        if (!compiles(equation, text)) {
            clearError();
            return false;
        }
        EXPECT_TRUE(equation.canEvaluateInStrips()) << text;
        const int n = wf->obsCount();
        std::vector<double> byObservation(n), inStrips(n);
        std::vector<ObservationError> errorsByObservation, errorsInStrips;
        EXPECT_TRUE(
            equation.evaluateRangeByObservation(0, n, byObservation.data(), errorsByObservation));
        EXPECT_TRUE(equation.evaluateRangeInStrips(0, n, inStrips.data(), errorsInStrips));
        EXPECT_FALSE(errorPending());
        for (int obs = 0; obs < n; ++obs) {
            if (!sameBits(byObservation[obs], inStrips[obs])) {
                ADD_FAILURE() << text << " at " << obs << ": " << byObservation[obs] << " and "
                              << inStrips[obs];
                return true;
            }
        }
        EXPECT_EQ(errorsByObservation.size(), errorsInStrips.size()) << text;
        for (std::size_t k = 0; k < std::min(errorsByObservation.size(), errorsInStrips.size());
             ++k) {
            const ObservationError &a = errorsByObservation[k];
            const ObservationError &b = errorsInStrips[k];
            if (a.obs != b.obs || a.code != b.code || a.subject != b.subject ||
                a.detail != b.detail) {
                ADD_FAILURE() << text << ": error " << a.code << " at " << a.obs << " against "
                              << b.code << " at " << b.obs;
                return true;
            }
        }
        return true;
    }

    std::vector<series *> inputs; // X1, X2, X3
};

TEST_F(TwoPathsTest, ChosenFormulas)
{
    const char *formulas[] = {
        "LOG(ABS(X1)+1)*X2 + EXP(-X3^2)/(1+X1*X1) - 0.5*X2",
        "1/X1",
        "X1/X2(-1) + X3(2)",
        "LOG(X1) + SQR(X2)",
        "EXP(X1*400)",
        "X1*1e160",
        "X1*1e-160",
        "@LOGX(X1, X2)",
        "@QNORM(X1) + @CHISQ(X2, X3)",
        "@GAMMA(X1)",
        "X1 > 0 AND X2 <= 0 OR X3 = NA",
        "@RECODE(X1 > 0, X2, X3)",
        "D(X1,1,4) + @MOVAV(X2,5) + @PCH(X3)",
        "A = X1 + 1 -> B = A*A -> B - A/X2",
        "@TREND + @SEAS(2) + @QUARTER + @YEAR(-1)",
        "@NAN(X1, 0) ^ X2",
        "@INV(X1) + @ROUND(X2*3)",
        "X1 ^ X2 + (X1 - 0.5) ^ 0.5",
        "@ASIN(X1 * 1.5) + @ACOS(X2)",
        "@MOD(X1, X2) + @MODULUS(X3, 0.5)",
        "X1 * 1e-310 + X2 * 1e300",
    };
    for (const char *text : formulas)
        EXPECT_TRUE(comparePaths(text)) << text;
}

// A one-argument function of a series strip met again in a formula takes the values it gave
// the first time: never those of another function, lag or series, of a subexpression slot
// (which a later store changes), of a use whose values an error marked, nor of one pushed out
// by more than four others.
TEST_F(TwoPathsTest, RepeatedFunctionsOfOneSeries)
{
    const char *formulas[] = {
        "@CNORM(X2) + @CNORM(X2)*@DNORM(X2) - @DNORM(X2)",
        "@CNORM(X2) - @CNORM(X2(-1)) + @CNORM(X3) - @DNORM(X2)",
        "@CNORM(X2) + @CLOGISTIC(X2) + @QNORM(X1) + @QNORM(X1) + @LOGIT(X2)",
        "A = X2 -> B = X3 -> @CNORM(A) + @CNORM(B) + @CNORM(A) + @CNORM(X2)",
        "@INV(X1) + @INV(X1) + @INV(X3)*@INV(X3)",
        "@QNORM(X1) - @QNORM(X1) + @QLOGISTIC(X3) - @QLOGISTIC(X3)",
        // One formula over two lines (in parentheses: no comma is missing), five functions of
        // X1 and then the same five again.
        ("@CNORM(X1) + @DNORM(X1) + @CEXTREME(X1) + @DEXTREME(X1) + @CLOGLOG(X1) + "
         "@CNORM(X1) + @DNORM(X1) + @CEXTREME(X1) + @DEXTREME(X1) + @CLOGLOG(X1)"),
    };
    for (const char *text : formulas)
        EXPECT_TRUE(comparePaths(text)) << text;
}

// The strip buffers follow the code compiled last: one equation compiled again
// with a deeper stack and subexpressions, then a shallow formula, gives in
// strips the bits of the per-observation path each time.
TEST_F(TwoPathsTest, StripBuffersFollowTheCodeCompiledLast)
{
    const char *formulas[] = {
        "X1 + 1",
        "X1 + (X2 + (X3 + (X1 * (X2 - (X3 / (X1 + (X2 * (X3 + (X1 - (X2 + 1))))))))))",
        "A = X1 + 1 -> B = A*A -> B - A/X2 + (X3 + (X1 * (X2 - (A + (B * (X3 - 1))))))",
        "X2",
    };
    RPNequation equation;
    const int n = wf->obsCount();
    for (const char *text : formulas) {
        ASSERT_TRUE(compiles(equation, text)) << text;
        ASSERT_TRUE(equation.canEvaluateInStrips()) << text;
        std::vector<double> byObservation(n), inStrips(n);
        std::vector<ObservationError> errorsByObservation, errorsInStrips;
        ASSERT_TRUE(
            equation.evaluateRangeByObservation(0, n, byObservation.data(), errorsByObservation));
        ASSERT_TRUE(equation.evaluateRangeInStrips(0, n, inStrips.data(), errorsInStrips));
        EXPECT_FALSE(errorPending()) << text;
        int differing = 0;
        for (int obs = 0; obs < n; ++obs)
            differing += sameBits(byObservation[obs], inStrips[obs]) ? 0 : 1;
        EXPECT_EQ(differing, 0) << text;
        EXPECT_EQ(errorsByObservation.size(), errorsInStrips.size()) << text;
    }
}

// A lone uniform or normal draw that nothing able to fail precedes (operands,
// +, -, *, negation and ABS, which give NA for NA and never an error) is
// evaluated in strips, drawing each strip's values a block at a time: from the
// same seed both paths give the same values at every observation and leave the
// generator at the same place. Two draws, a draw after a term that can fail
// (which skips the draw at that observation) or a draw that repeats the last
// one stay on the per-observation path.
TEST_F(TwoPathsTest, LoneDrawsGiveTheSameValuesInStrips)
{
    const struct {
        const char *text;
        bool strips;
    } cases[] = {
        {"RND", true},
        {"NRND", true},
        {"X1 + RND", true},
        {"3*NRND - X2", true},
        {"@TREND + RND", true},
        {"1 + 2*X1 + NRND", true},
        {"ABS(X1)*X2 - -X3 + RND", true},
        {"X1*1e300*1e300 - X2 + NRND", true},
        {"X1 + (X2 + RND)", true},
        {"X1/2 + NRND", false},
        {"X1^2 + RND", false},
        {"SQR(X1) + NRND", false},
        {"RND + RND", false},
        {"LOG(X1) + RND", false},
        {"1/X1 + NRND", false},
        {"RND + @RNORM", false},
    };
    const int n = wf->obsCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, c.text));
        EXPECT_EQ(equation.canEvaluateInStrips(), c.strips);
        EXPECT_TRUE(equation.drawsRandomNumbers());
        if (!c.strips)
            continue;
        std::vector<double> byObservation(n), inStrips(n);
        std::vector<ObservationError> errorsByObservation, errorsInStrips;
        seedRandomGenerator(77);
        ASSERT_TRUE(
            equation.evaluateRangeByObservation(0, n, byObservation.data(), errorsByObservation));
        const double nextByObservation = uniformDraw();
        seedRandomGenerator(77);
        ASSERT_TRUE(equation.evaluateRangeInStrips(0, n, inStrips.data(), errorsInStrips));
        EXPECT_EQ(uniformDraw(), nextByObservation);
        for (int obs = 0; obs < n; ++obs)
            ASSERT_TRUE(sameBits(byObservation[obs], inStrips[obs])) << "at " << obs;
        EXPECT_EQ(errorsByObservation.size(), errorsInStrips.size());
        equation.setDrawFlag(0);
        EXPECT_FALSE(equation.canEvaluateInStrips());
    }
}

// Random formulas: operands, operators and functions drawn at random.
TEST_F(TwoPathsTest, RandomFormulas)
{
    std::mt19937 generator(99);
    int compared = 0;
    for (int k = 0; k < 3000; ++k)
        compared += comparePaths(randomFormula(generator, 4)) ? 1 : 0;
    EXPECT_GT(compared, 2900);
}

// Constant operands on either side, functions of constants, subexpressions
// read after their strip is stored, and random formulas, over data whose
// first strip has no special value: the plain loops of the strip evaluator
// and their checked forms side by side.
TEST_F(TwoPathsTest, FormulasOverRareSpecials)
{
    useRareSpecials();
    const char *formulas[] = {
        "LOG(ABS(X1)+1)*X2 + EXP(-X3^2)/(1+X1*X1) - 0.5*X2",
        "2 - X1",
        "2 / X1",
        "X1 / 2",
        "X1 / 0",
        "X1 / NA",
        "NA / X1",
        "2 ^ X1",
        "X1 ^ 2",
        "X1 ^ 0",
        "X1 ^ 0.5",
        "X1 ^ NA",
        "0 ^ 0",
        "1/0 + X1",
        "3",
        "1 + 2",
        "-(3) * X1",
        "ABS(-3) + X2",
        "LOG(2) * X1",
        "LOG(0) + X1",
        "EXP(2) * X1",
        "EXP(X1)",
        "EXP(-X1)",
        "LOG(X1)",
        "LOG(X2*X2)",
        "SQR(X1)",
        "SQR(X2*X2)",
        "-X1",
        "ABS(X3)",
        "X1 / X2",
        "X1 / (X2 + 1)",
        "X1 * 1e160",
        "X2 * 1e-160",
        "X3",
        "X1(-1) / X2(3)",
        "A = X1 + 1 -> B = A*A -> B - A/X2",
        "A = 2 -> A * X1 + A",
        "A = X1 -> A",
        "@QNORM(X1) + @CHISQ(X2*X2, 3)",
        "@LOGX(X1*X1, 2)",
    };
    for (const char *text : formulas)
        EXPECT_TRUE(comparePaths(text)) << text;
    std::mt19937 generator(7);
    int compared = 0;
    for (int k = 0; k < 3000; ++k)
        compared += comparePaths(randomFormula(generator, 4)) ? 1 : 0;
    EXPECT_GT(compared, 2900);
}

// The library's exp and log over their edge values (overflow, denormal
// results and arguments, the limits of EXP's 350 and of the finite doubles,
// NA and infinities) and over wide random arguments: both paths give the same
// bits and errors.
TEST_F(TwoPathsTest, ExpAndLogOverEdgeValues)
{
    useEdgeValues();
    const char *formulas[] = {
        "EXP(X1)",
        "EXP(-X1)",
        "LOG(X1)",
        "LOG(-X1)",
        "EXP(X3) + LOG(X1)",
        "EXP(X2)",
        "LOG(ABS(X2))",
        "EXP(X1 - 700)",
        "EXP(X1) * 1e300",
        "EXP(X1 - 1400) * 1e300",
        "LOG(X1 * 1e-10)",
        "@LOG10(X1)",
        "@LOGX(X1, X3)",
        "@LOGX(ABS(X2), 2)",
        "EXP(LOG(X1))",
        "LOG(EXP(X2 / 100))",
        "EXP(-X3^2) / (1 + X1*X1)",
    };
    for (const char *text : formulas)
        EXPECT_TRUE(comparePaths(text)) << text;
    std::mt19937 generator(5);
    int compared = 0;
    for (int k = 0; k < 1000; ++k)
        compared += comparePaths(randomFormula(generator, 3)) ? 1 : 0;
    EXPECT_GT(compared, 950);
}

// Runs of instructions that the strip evaluator takes in one pass (a negated
// square, a product taken by + or -, a product-sum taken as a divisor, ABS
// taken by +, - or * with a constant or a series), with operands read in
// place, in the entry's own buffer, from a subexpression or a lag reaching
// outside the series, divisors that are zero, NA or overflow (the division
// then runs as its own instruction), and a last product-sum written straight
// to the results after errors or with results that are not finite (the end
// rule in place): the bits and errors of one instruction at a time, over
// dense specials, rare specials and the edge values of exp.
TEST_F(TwoPathsTest, FusedRunsGiveTheBitsOfTheirSteps)
{
    const char *formulas[] = {
        "-X1^2",
        "-(X1 + 1)^2",
        "EXP(-X3^2)",
        "X3 - X1*X2",
        "X3 + X1*X1",
        "2 + X1*X2",
        "X1 - 0.5*X2",
        "X1 - X2*0.5",
        "(X1 + 1) - X2(-1)*X3(300)",
        "A = X1 - 1 -> X2 + A*A",
        "X2/(1 + X1*X1)",
        "X2/(1 - X1*X1)",
        "X2/(0 + X1*X2)",
        "(X2 + 1)/(1 + X1*X2)",
        "X1/(1 + X1*X1)",
        "X2/(NA + X1*X1)",
        "X2/(1e308 + X1*X1)",
        "X2/(1 + X1*3)",
        "2/(1 + X1*X1)",
        "ABS(X1) + 1",
        "ABS(X1) - X2",
        "ABS(X1) * X2(-1)",
        "ABS(X1) * X2(300)",
        "ABS(X1 + 1) * 2",
        "ABS(X1)^2",
        "LOG(ABS(X1)+1)*X2 + EXP(-X3^2)/(1+X1*X1) - 0.5*X2",
        "LOG(X1) - 0.5*X2",
        "X2/X1 + X3*X3",
        "X1 + X2*1e308",
        "1 - X1*1e-320",
    };
    for (int data = 0; data < 3; ++data) {
        if (data == 1)
            useRareSpecials();
        else if (data == 2)
            useEdgeValues();
        for (const char *text : formulas)
            EXPECT_TRUE(comparePaths(text)) << text << " (data " << data << ")";
    }
}

// A range long enough for the strip evaluator to share it among threads: the
// same bits and errors as one observation at a time, errors in every share and
// lags reaching across the shares' boundaries.
class ThreadedStripsTest : public TwoPathsTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // Three shares of whole strips and a short last strip.
        makeWorkfile(freqUndated, "1", "98317");
        addInputs();
    }
};

TEST_F(ThreadedStripsTest, SharedRangesGiveTheSameBitsAndErrors)
{
    const bool severalCores = WorkerPool::shared().participants() > 1;
    const char *formulas[] = {
        "LOG(ABS(X1)+1)*X2 + EXP(-X3^2)/(1+X1*X1) - 0.5*X2",
        "1/X1 + LOG(X2) + SQR(X3)",
        "EXP(X1*400) + X2(-40000) / X3(70000)",
        "A = X1 + 1 -> B = A*A -> B - A/X2",
        "@TREND * X1 + X2 ^ X3 + (X1 > X2 AND X3 <> NA)",
        "@INV(X1) + @ROUND(X2*3) + @LOG10(X3) + X1*1e160",
    };
    for (const char *text : formulas) {
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, text)) << text;
        if (severalCores) {
            EXPECT_GT(equation.stripWorkersFor(wf->obsCount()), 1) << text;
        }
        EXPECT_TRUE(comparePaths(text)) << text;
    }
    // Random formulas, on threads where their code allows.
    std::mt19937 generator(31);
    int compared = 0;
    for (int k = 0; k < 60; ++k)
        compared += comparePaths(randomFormula(generator, 3)) ? 1 : 0;
    EXPECT_GT(compared, 55);
    // Random formulas whose code may be shared, and only those, until 120
    // of them have been compared.
    int shared = 0;
    for (int k = 0; k < 20000 && shared < 120; ++k) {
        const std::string text = randomFormula(generator, 3);
        RPNequation equation;
        if (!compiles(equation, text)) {
            clearError();
            continue;
        }
        if (equation.stripWorkersFor(wf->obsCount()) < 2)
            continue;
        shared += comparePaths(text) ? 1 : 0;
    }
    if (severalCores) {
        EXPECT_EQ(shared, 120);
    }
}

// One thread for short ranges and for code that calls the numerical library,
// reads dates or may name LOGX's base in an error.
TEST_F(ThreadedStripsTest, ThreadsOnlyForLongRangesOfPlainCode)
{
    const struct {
        const char *text;
        int count;
        bool shared;
    } cases[] = {
        {"X1 + X2", 65535, false},      {"X1 + X2", 65536, true},
        {"@CNORM(X1)", 98317, false},   {"@SEAS(2) + X1", 98317, false},
        {"@LOGX(X1, 2)", 98317, false}, {"LOG(X1) / EXP(X2)", 98317, true},
    };
    const bool severalCores = WorkerPool::shared().participants() > 1;
    for (const auto &c : cases) {
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, c.text)) << c.text;
        const int workers = equation.stripWorkersFor(c.count);
        EXPECT_LE(workers, WorkerPool::shared().participants()) << c.text;
        EXPECT_EQ(workers > 1, c.shared && severalCores) << c.text << " over " << c.count;
    }
}

} // namespace
} // namespace zolvin
