// function_dispatch_test.cpp: every code reaches its operation with its arguments in order; the
// checks made by the dispatchers; unknown codes; draws through the fill and @-function codes.
#include "numeric/dist/function_dispatch.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/incomplete_beta.h"
#include "numeric/dist/incomplete_gamma.h"
#include "numeric/dist/special_functions.h"
#include "numeric/misc/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zolvin {
namespace {

// The pending error is state shared by the whole process, so it is cleared on both sides of a
// test. Without that, an error left by one test would fail the errorPending() checks of the next,
// or hide the code that test expects.
class FunctionDispatch : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// A dispatcher call beside the direct call of the operation it must reach;
// the arguments are chosen so that a swapped argument or a neighbouring code
// gives a different value.
struct RoutingCase {
    // Used only to label a failure. The code that is really dispatched is written again inside the
    // dispatched lambda, so both numbers have to be changed together.
    int code;
    // A plain function pointer is enough because the lambdas capture nothing; the arguments must
    // therefore be written as constants inside them.
    double (*dispatched)();
    double (*direct)();
};

// Runs each case through both paths and demands identical results. The cases must be valid calls:
// an error or an NA from the direct call ends the helper, since a comparison of two failures would
// prove nothing about the routing.
void expectSameValues(const RoutingCase *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Cleared for each case so that a failure in one does not count against the next.
        clearError();
        // The direct call goes first, so bad test arguments are reported as such before the
        // dispatcher is involved.
        const double expected = cases[i].direct();
        // ASSERT leaves only this helper, not the calling test: the remaining cases are skipped,
        // but the statements after the call in the test still run.
        ASSERT_FALSE(errorPending()) << cases[i].code;
        ASSERT_FALSE(isNA(expected)) << cases[i].code;
        // Exact equality is right here, with no tolerance: both sides run the same operation on
        // the same doubles, so any difference means another operation or another argument order.
        EXPECT_EQ(cases[i].dispatched(), expected) << cases[i].code;
        EXPECT_FALSE(errorPending()) << cases[i].code;
    }
}

// Covers the density, cumulative and quantile codes of the distribution families, plus the extra
// probability codes 715, 758 and 794. The draws have their own test further down.
TEST_F(FunctionDispatch, FamiliesReachTheirOperations)
{
    // The point 0.7 also serves as a probability, so most rows can share it. Rows that need
    // something else deviate: the Poisson, binomial and negative binomial densities and
    // cumulatives take the whole number 3, and the Pareto and uniform ones take 3.5. For the
    // uniform on 3 to 5 that point lies inside the interval, where the cumulative is (3.5 - 3) /
    // (5 - 3) = 0.25, while 0.7 would lie outside it. Parameters within a row differ, so an
    // exchange shows up.
    const RoutingCase cases[] = {
        {749, [] { return evaluateFunction1(0.3, 749); }, [] { return normalDensity(0.3); }},
        {729, [] { return evaluateFunction1(0.3, 729); }, [] { return normalCdf(0.3); }},
        {784, [] { return evaluateFunction1(0.3, 784); }, [] { return normalQuantile(0.3); }},
        {739, [] { return evaluateFunction1(0.3, 739); }, [] { return extremeValueDensity(0.3); }},
        {721, [] { return evaluateFunction1(0.3, 721); }, [] { return extremeValueCdf(0.3); }},
        {776, [] { return evaluateFunction1(0.3, 776); }, [] { return extremeValueQuantile(0.3); }},
        {746, [] { return evaluateFunction1(0.3, 746); }, [] { return logisticDensity(0.3); }},
        {726, [] { return evaluateFunction1(0.3, 726); }, [] { return logisticCdf(0.3); }},
        {781, [] { return evaluateFunction1(0.3, 781); }, [] { return logisticQuantile(0.3); }},
        {745, [] { return evaluateFunction1(0.3, 745); }, [] { return laplaceDensity(0.3); }},
        {725, [] { return evaluateFunction1(0.3, 725); }, [] { return laplaceCdf(0.3); }},
        {780, [] { return evaluateFunction1(0.3, 780); }, [] { return laplaceQuantile(0.3); }},
        {738, [] { return evaluateFunction2(0.7, 2.5, 738); },
         [] { return exponentialDensity(0.7, 2.5); }},
        {720, [] { return evaluateFunction2(0.7, 2.5, 720); },
         [] { return exponentialCdf(0.7, 2.5); }},
        {775, [] { return evaluateFunction2(0.7, 2.5, 775); },
         [] { return exponentialQuantile(0.7, 2.5); }},
        {737, [] { return evaluateFunction2(0.7, 2.5, 737); },
         [] { return chiSquareDensity(0.7, 2.5); }},
        {719, [] { return evaluateFunction2(0.7, 2.5, 719); },
         [] { return chiSquareCdf(0.7, 2.5); }},
        {715, [] { return evaluateFunction2(0.7, 2.5, 715); },
         [] { return chiSquareProbability(0.7, 2.5); }},
        {774, [] { return evaluateFunction2(0.7, 2.5, 774); },
         [] { return chiSquareQuantile(0.7, 2.5); }},
        {752, [] { return evaluateFunction2(0.7, 2.5, 752); }, [] { return tDensity(0.7, 2.5); }},
        {732, [] { return evaluateFunction2(0.7, 2.5, 732); }, [] { return tCdf(0.7, 2.5); }},
        {794, [] { return evaluateFunction2(0.7, 2.5, 794); },
         [] { return tTwoSidedProbability(0.7, 2.5); }},
        {787, [] { return evaluateFunction2(0.7, 2.5, 787); }, [] { return tQuantile(0.7, 2.5); }},
        {751, [] { return evaluateFunction2(3, 2.5, 751); }, [] { return poissonDensity(3, 2.5); }},
        {731, [] { return evaluateFunction2(3, 2.5, 731); }, [] { return poissonCdf(3, 2.5); }},
        {786, [] { return evaluateFunction2(0.7, 2.5, 786); },
         [] { return poissonQuantile(0.7, 2.5); }},
        {742, [] { return evaluateFunction2(0.7, 2.5, 742); }, [] { return gedDensity(0.7, 2.5); }},
        {743, [] { return evaluateFunction2(0.7, 2.5, 743); },
         [] { return gedLogDensity(0.7, 2.5); }},
        {724, [] { return evaluateFunction2(0.7, 2.5, 724); }, [] { return gedCdf(0.7, 2.5); }},
        {779, [] { return evaluateFunction2(0.7, 2.5, 779); },
         [] { return gedQuantile(0.7, 2.5); }},
        {740, [] { return evaluateFunction3(0.7, 3, 5, 740); }, [] { return fDensity(0.7, 3, 5); }},
        {722, [] { return evaluateFunction3(0.7, 3, 5, 722); }, [] { return fCdf(0.7, 3, 5); }},
        {758, [] { return evaluateFunction3(0.7, 3, 5, 758); },
         [] { return fProbability(0.7, 3, 5); }},
        {777, [] { return evaluateFunction3(0.7, 3, 5, 777); },
         [] { return fQuantile(0.7, 3, 5); }},
        {741, [] { return evaluateFunction3(0.7, 3, 5, 741); },
         [] { return gammaDensity(0.7, 3, 5); }},
        {723, [] { return evaluateFunction3(0.7, 3, 5, 723); }, [] { return gammaCdf(0.7, 3, 5); }},
        {778, [] { return evaluateFunction3(0.7, 3, 5, 778); },
         [] { return gammaQuantile(0.7, 3, 5); }},
        {747, [] { return evaluateFunction3(0.7, 3, 5, 747); },
         [] { return lognormalDensity(0.7, 3, 5); }},
        {727, [] { return evaluateFunction3(0.7, 3, 5, 727); },
         [] { return lognormalCdf(0.7, 3, 5); }},
        {782, [] { return evaluateFunction3(0.7, 3, 5, 782); },
         [] { return lognormalQuantile(0.7, 3, 5); }},
        {735, [] { return evaluateFunction3(0.7, 3, 5, 735); },
         [] { return betaDensity(0.7, 3, 5); }},
        {718, [] { return evaluateFunction3(0.7, 3, 5, 718); }, [] { return betaCdf(0.7, 3, 5); }},
        {772, [] { return evaluateFunction3(0.7, 3, 5, 772); },
         [] { return betaQuantile(0.7, 3, 5); }},
        {754, [] { return evaluateFunction3(0.7, 3, 5, 754); },
         [] { return weibullDensity(0.7, 3, 5); }},
        {734, [] { return evaluateFunction3(0.7, 3, 5, 734); },
         [] { return weibullCdf(0.7, 3, 5); }},
        {789, [] { return evaluateFunction3(0.7, 3, 5, 789); },
         [] { return weibullQuantile(0.7, 3, 5); }},
        {750, [] { return evaluateFunction3(3.5, 3, 5, 750); },
         [] { return paretoDensity(3.5, 3, 5); }},
        {730, [] { return evaluateFunction3(3.5, 3, 5, 730); },
         [] { return paretoCdf(3.5, 3, 5); }},
        {785, [] { return evaluateFunction3(0.7, 3, 5, 785); },
         [] { return paretoQuantile(0.7, 3, 5); }},
        {753, [] { return evaluateFunction3(3.5, 3, 5, 753); },
         [] { return uniformDensity(3.5, 3, 5); }},
        {733, [] { return evaluateFunction3(3.5, 3, 5, 733); },
         [] { return uniformCdf(3.5, 3, 5); }},
        {788, [] { return evaluateFunction3(0.7, 3, 5, 788); },
         [] { return uniformQuantile(0.7, 3, 5); }},
        {736, [] { return evaluateFunction3(3, 10, 0.3, 736); },
         [] { return binomialDensity(3, 10, 0.3); }},
        {717, [] { return evaluateFunction3(3, 10, 0.3, 717); },
         [] { return binomialCdf(3, 10, 0.3); }},
        {773, [] { return evaluateFunction3(0.7, 10, 0.3, 773); },
         [] { return binomialQuantile(0.7, 10, 0.3); }},
        {748, [] { return evaluateFunction3(3, 2.5, 0.3, 748); },
         [] { return negativeBinomialDensity(3, 2.5, 0.3); }},
        {728, [] { return evaluateFunction3(3, 2.5, 0.3, 728); },
         [] { return negativeBinomialCdf(3, 2.5, 0.3); }},
        {783, [] { return evaluateFunction3(0.7, 2.5, 0.3, 783); },
         [] { return negativeBinomialQuantile(0.7, 2.5, 0.3); }},
    };
    // The array decays to a pointer in the call, so its length has to be passed along.
    expectSameValues(cases, std::size(cases));
    // Closed forms: the binomial cdf P(X <= 3) for n = 10, p = 0.3 is 0.6496107184
    // (exact sum); the lognormal cdf at e with mu = 0, sigma = 1 is Phi(1) = 0.8413447460685429.
    EXPECT_NEAR(evaluateFunction3(3, 10, 0.3, 717), 0.6496107184, 1e-13);
    // The table above compares an operation only with itself, so it cannot notice a wrong formula;
    // these fixed values can. Here log e = 1, and (1 - 0) / 1 = 1 is the point at which the
    // standard normal is read.
    EXPECT_NEAR(evaluateFunction3(std::exp(1.0), 0, 1, 727), 0.8413447460685429, 1e-14);
}

// Checks the codes whose arguments are reordered or converted on the way. It has its own loop
// instead of expectSameValues because one row is expected to give NA.
TEST_F(FunctionDispatch, SpecialFunctionsTakeTheirArgumentOrder)
{
    // The fractional kinds 2.9, 1.9 and 2.7 must arrive as 2, 1 and 2; rounding would give 3, 2
    // and 3 and fail. Rows 765, 766 and 767 show the swapped order of the incomplete gamma
    // functions. Two rows are checked against plain numbers: 7! / (3! * 4!) = 5040 / 144 = 35 and
    // 5! = 120.
    const RoutingCase cases[] = {
        {704, [] { return evaluateFunction3(1.5, 2.0, 1, 704); },
         [] { return besselK(1.5, 2.0, 1); }},
        {705, [] { return evaluateFunction2(2.5, 1.5, 705); },
         [] { return betaFunction(2.5, 1.5); }},
        {706, [] { return evaluateFunction3(2.5, 1.5, 2.9, 706); },
         [] { return betaDerivative(2.5, 1.5, 2); }},
        {707, [] { return evaluateFunction2(2.5, 1.5, 707); }, [] { return logBeta(2.5, 1.5); }},
        {708, [] { return evaluateFunction3(2.5, 1.5, 1, 708); },
         [] { return logBetaDerivative(2.5, 1.5, 1); }},
        {709, [] { return evaluateFunction3(0.3, 2, 3, 709); },
         [] { return incompleteBeta(0.3, 2, 3); }},
        {710, [] { return evaluateFunction4(0.3, 2, 3, 1.9, 710); },
         [] { return incompleteBetaDerivative(0.3, 2, 3, 1); }},
        {711, [] { return evaluateFunction3(0.3, 2, 3, 711); },
         [] { return inverseIncompleteBeta(0.3, 2, 3); }},
        {712, [] { return evaluateFunction2(7, 3, 712); }, [] { return 35.0; }},
        {713, [] { return evaluateFunction2(7, 3, 713); },
         [] { return logBinomialCoefficient(7, 3); }},
        {744, [] { return evaluateFunction1(2.5, 744); }, [] { return digamma(2.5); }},
        {759, [] { return evaluateFunction1(5, 759); }, [] { return 120.0; }},
        {760, [] { return evaluateFunction1(5, 760); }, [] { return logFactorial(5); }},
        {762, [] { return evaluateFunction1(2.5, 762); }, [] { return gammaFunction(2.5); }},
        {763, [] { return evaluateFunction1(2.5, 763); }, [] { return logGamma(2.5); }},
        {764, [] { return evaluateFunction1(2.5, 764); }, [] { return gammaDerivative(2.5); }},
        {765, [] { return evaluateFunction2(1.5, 2.5, 765); },
         [] { return incompleteGamma(2.5, 1.5); }},
        {766, [] { return evaluateFunction3(1.5, 2.5, -1.0, 766); },
         [] { return incompleteGammaDerivative(2.5, 1.5, -1); }},
        {766, [] { return evaluateFunction3(1.5, 2.5, 2.7, 766); },
         [] { return incompleteGammaDerivative(2.5, 1.5, 2); }},
        {767, [] { return evaluateFunction2(0.3, 2.5, 767); },
         [] { return inverseIncompleteGamma(2.5, 0.3); }},
        {796, [] { return evaluateFunction1(2.5, 796); }, [] { return trigamma(2.5); }},
    };
    // incompleteGammaDerivative with kind -1 is NA without an error, so NA
    // matches NA there (-1.0 must stay -1, not become another kind).
    for (const RoutingCase &c : cases) {
        // Gives each row a clean start, so the check at the end of the loop body speaks for that
        // row alone.
        clearError();
        const double expected = c.direct();
        const double actual = c.dispatched();
        // NA is compared through isNA, since equality need not hold between two NA values; a NaN,
        // for one, is not equal to itself.
        if (isNA(expected))
            EXPECT_TRUE(isNA(actual)) << c.code;
        else
            EXPECT_EQ(actual, expected) << c.code;
        // Looks at both calls at once, since nothing is cleared between them. It also pins that
        // the row with kind -1 gives its NA without an error.
        EXPECT_FALSE(errorPending()) << c.code;
    }
    // erf(1) = 0.8427007929497149 (Abramowitz and Stegun table 7.1), odd in x;
    // erfc(1) = 0.1572992070502851 and erfc(-1) = 2 - erfc(1). @GAMMAINC(1, 1) =
    // P(1, 1) = 1 - e^-1.
    EXPECT_NEAR(evaluateFunction1(1, 755), 0.8427007929497149, 1e-14);
    // Checks the odd symmetry: the value for 1 with its sign turned.
    EXPECT_NEAR(evaluateFunction1(-1, 755), -0.8427007929497149, 1e-14);
    EXPECT_NEAR(evaluateFunction1(1, 756), 0.1572992070502851, 1e-14);
    // 2 - 0.1572992070502851 = 1.8427007929497149. A complement computed from the absolute value
    // of x would give 0.157 here.
    EXPECT_NEAR(evaluateFunction1(-1, 756), 1.8427007929497149, 1e-14);
    // 1 - e^-1 is about 0.6321. Both arguments are 1, so this line tests the value only; the
    // argument order is covered by the table row for 765.
    EXPECT_NEAR(evaluateFunction2(1, 1, 765), 1.0 - std::exp(-1.0), 1e-14);
    // An NA kind gives NA without an error.
    EXPECT_TRUE(isNA(evaluateFunction4(0.3, 2, 3, naValue, 710)));
    // The kind is the third argument for 706 and the fourth for 710, so both places where an NA
    // kind can enter are tried.
    EXPECT_TRUE(isNA(evaluateFunction3(2.5, 1.5, naValue, 706)));
    // No error has been cleared since the last table row, so this one check covers the erf and
    // erfc calls as well as the two NA kinds.
    EXPECT_FALSE(errorPending());
}

// Checks the elementary functions against known values instead of a second call, because most of
// them are computed in the dispatcher itself and have no separate operation to compare with.
TEST_F(FunctionDispatch, ElementaryFunctions)
{
    // One layout for both tables below. The one-argument rows fill y with 0, and their loop does
    // not read it.
    struct Case {
        int code;
        double x, y;
        double expected;
    };
    const double pi = 3.14159265358979323846;
    // Values by the textbook identities named beside them.
    const Case oneArgument[] = {
        {700, -2.5, 0, 2.5},          {701, 0.5, 0, pi / 3}, // acos(1/2)
        {702, 0.5, 0, pi / 6},        {703, 1.0, 0, pi / 4}, // asin(1/2), atan(1)
        {714, -2.5, 0, -2.0},         {716, pi / 3, 0, 0.5}, // cos(pi/3)
        {757, 1.0, 0, std::exp(1.0)}, {761, -2.5, 0, -3.0},
        {768, std::exp(2.0), 0, 2.0}, {770, 1000.0, 0, 3.0},
        {790, 2.5, 0, 3.0},           {790, -2.5, 0, -3.0},  // half away from zero
        {790, -2.4, 0, -2.0},         {792, pi / 6, 0, 0.5}, // sin(pi/6)
        {793, 2.25, 0, 1.5},          {795, pi / 4, 0, 1.0}, // tan(pi/4)
        {1525, 4.0, 0, -4.0},
    };
    // The tolerance grows with the expected value but does not drop below 1e-15: it is 4e-15 for
    // an expected 3.0 and 1.5e-15 for 0.5. That allows a few rounding steps, such as those in a
    // quotient of two logarithms, and little more.
    for (const Case &c : oneArgument)
        EXPECT_NEAR(evaluateFunction1(c.x, c.code), c.expected, 1e-15 * (1 + std::fabs(c.expected)))
            << c.code << " " << c.x;
    // The rows for 771 fix the sign rule: -7 / 3 truncates to -2, which leaves -7 + 6 = -1, and
    // 7.5 / -2 truncates to -3, which leaves 7.5 - 6 = 1.5. A modulus that follows the divisor
    // would give 2 and -0.5.
    const Case twoArguments[] = {
        {769, 8, 2, 3.0},                      // log2 8
        {769, 100, 10, 2.0}, {771, 7, 3, 1.0}, // remainder with the sign of x
        {771, -7, 3, -1.0},  {771, 7.5, -2, 1.5},
    };
    for (const Case &c : twoArguments)
        EXPECT_NEAR(evaluateFunction2(c.x, c.y, c.code), c.expected,
                    1e-15 * (1 + std::fabs(c.expected)))
            << c.code << " " << c.x;
    // Neither loop clears the error, so a single check here covers all the calls above.
    EXPECT_FALSE(errorPending());

    // NA passes through without an error where the operation allows it.
    for (int code : {700, 703, 714, 716, 757, 761, 768, 770, 790, 792, 795, 1525})
        EXPECT_TRUE(isNA(evaluateFunction1(naValue, code))) << code;
    // The list above leaves out 701, 702 and 793, because arc cosine, arc sine and square root
    // answer NA with an error; ArgumentChecks tries two of them.
    EXPECT_TRUE(isNA(evaluateFunction2(naValue, 2, 769)));
    // An NA base has to be recognised before the base is compared with 1, otherwise 194 could be
    // raised here.
    EXPECT_TRUE(isNA(evaluateFunction2(8, naValue, 769)));
    EXPECT_TRUE(isNA(evaluateFunction2(naValue, 2, 771)));
    EXPECT_FALSE(errorPending());
}

// Pairs failing calls with the error they must leave behind. The rows fall into three groups:
// checks made by the dispatcher, errors raised by the operation and passed through, and codes the
// dispatcher does not know.
TEST_F(FunctionDispatch, ArgumentChecks)
{
    struct Case {
        // Shown when a row fails; it plays no part in the call.
        const char *name;
        double (*call)();
        // The expected error number, not a function code as in the other tables. The two ranges
        // overlap: 605 is the error expected from the negative binomial row and also the function
        // code tried without arguments.
        int code;
        // An empty string demands an empty detail, while a null pointer means the detail is not
        // compared.
        const char *detail;
    };
    // Kind 7.5 reaches betaDerivative as 7, which is then refused with 188. Codes 709, 749, 605
    // and 793 are valid elsewhere and fail here only because they are sent to the dispatcher of
    // another argument count. 709 appears with two and with four arguments to show both spellings
    // of the detail.
    const Case cases[] = {
        {"@ACOS(1.5)", [] { return evaluateFunction1(1.5, 701); }, 110, ""},
        {"@ASIN(-1.01)", [] { return evaluateFunction1(-1.01, 702); }, 110, ""},
        {"@ASIN(NA)", [] { return evaluateFunction1(naValue, 702); }, 110, ""},
        {"@SQRT(-1)", [] { return evaluateFunction1(-1, 793); }, 111, ""},
        {"@SQRT(NA)", [] { return evaluateFunction1(naValue, 793); }, 111, ""},
        {"@LOG(0)", [] { return evaluateFunction1(0, 768); }, 64, ""},
        {"@LOG10(-3)", [] { return evaluateFunction1(-3, 770); }, 64, ""},
        {"@EXP(1000)", [] { return evaluateFunction1(1000, 757); }, 60, ""},
        {"@LOGX(0, 2)", [] { return evaluateFunction2(0, 2, 769); }, 64, ""},
        {"@LOGX(8, 1)", [] { return evaluateFunction2(8, 1, 769); }, 194, "for base of logarithm"},
        {"@LOGX(8, 0.5)", [] { return evaluateFunction2(8, 0.5, 769); }, 194,
         "for base of logarithm"},
        {"@QPOISSON(0, 3)", [] { return evaluateFunction2(0, 3, 786); }, 60, ""},
        {"@DBINOM(1, 2.5, 0.3)", [] { return evaluateFunction3(1, 2.5, 0.3, 736); }, 606, ""},
        {"@DNEGBIN(1, 2, 0)", [] { return evaluateFunction3(1, 2, 0, 748); }, 605, ""},
        {"@FACT(-1)", [] { return evaluateFunction1(-1, 759); }, 603, ""},
        {"@BETADER kind 7", [] { return evaluateFunction3(2, 3, 7.5, 706); }, 188, nullptr},
        {"@RNDINT(0)", [] { return evaluateFunction1(0, 1316); }, 603, ""},
        {"unknown 812", [] { return evaluateFunction1(0.5, 812); }, 281, "distribution(812)"},
        {"@BETAINC with two", [] { return evaluateFunction2(0.5, 3, 709); }, 281,
         "distribution(709)"},
        {"@DNORM with two", [] { return evaluateFunction2(0.5, 3, 749); }, 281,
         "distribution(749)"},
        {"@REXP with none", [] { return evaluateFunction0(605); }, 281, "distribution(605)"},
        {"@SQRT with three", [] { return evaluateFunction3(1, 2, 3, 793); }, 281,
         "distribution(793)"},
        {"four unknown", [] { return evaluateFunction4(1, 2, 3, 1, 709); }, 281,
         "distribution 709"},
    };
    for (const Case &c : cases) {
        // Needed for each row: setting an error keeps one that is already pending, so without this
        // the first row's 110 would be seen in the rows after it.
        clearError();
        EXPECT_TRUE(isNA(c.call())) << c.name;
        EXPECT_EQ(errorCode(), c.code) << c.name;
        // Guards the comparison below, because comparing a std::string with a null character
        // pointer is undefined.
        if (c.detail) {
            EXPECT_EQ(errorDetail().toStdString(), c.detail) << c.name;
        }
    }
    // The whole message of an unknown code: the text, a blank and the detail.
    clearError();
    // The result is ignored on purpose; only the error state left behind is examined.
    evaluateFunction1(0.5, 812);
    // The subject stays empty, so the message checked next starts directly with the error text.
    EXPECT_EQ(errorSubject().toStdString(), "");
    EXPECT_EQ(errorMessageText().toStdString(), "Bad distribution requested distribution(812)");
    // @LOGX(NA, 2) and @LOG(NA) are NA without an error.
    clearError();
    // The base 2 is valid, so the NA can only come from the first argument.
    EXPECT_TRUE(isNA(evaluateFunction2(naValue, 2, 769)));
    EXPECT_TRUE(isNA(evaluateFunction1(naValue, 768)));
    EXPECT_FALSE(errorPending());
}

// Checks draws by replaying the generator: the same seed must give the same numbers through the
// dispatcher and through the direct call.
TEST_F(FunctionDispatch, DrawsThroughFillAndFunctionCodes)
{
    // The generator choice is global and outlives the test, so it is set here explicitly and set
    // again at the end. The checks in between are EXPECTs, which do not leave the test early, so a
    // mismatch still reaches that last step.
    selectRandomGenerator(mersenneTwisterType);
    // Each draw code, from a fresh seed, gives the draw of the operation it names.
    struct DrawCase {
        // The two codes that must lead to the same draw, one from the fill commands and one from
        // the functions.
        int fillCode, functionCode;
        // Takes the code as an argument so that one lambda serves both codes of the row; the
        // parameters of the draw are fixed inside it.
        double (*dispatched)(int);
        double (*direct)();
    };
    // The parameters of the two-parameter draws differ from each other, 3 and 5 for example, so an
    // exchange changes the sequence. The argument count of each row is fixed by which dispatcher
    // its lambda calls.
    const DrawCase cases[] = {
        {616, 1313, [](int c) { return evaluateFunction0(c); },
         [] { return drawStandardNormal(); }},
        {607, 1305, [](int c) { return evaluateFunction0(c); }, [] { return drawExtremeValue(); }},
        {613, 1310, [](int c) { return evaluateFunction0(c); }, [] { return drawLogistic(); }},
        {612, 1309, [](int c) { return evaluateFunction0(c); }, [] { return drawLaplace(); }},
        {628, 1319, [](int c) { return evaluateFunction0(c); }, [] { return uniformDraw(); }},
        {605, 1304, [](int c) { return evaluateFunction1(2.5, c); },
         [] { return drawExponential(2.5); }},
        {602, 1303, [](int c) { return evaluateFunction1(2.5, c); },
         [] { return drawChiSquare(2.5); }},
        {626, 1317, [](int c) { return evaluateFunction1(2.5, c); }, [] { return drawT(2.5); }},
        {618, 1315, [](int c) { return evaluateFunction1(20.5, c); },
         [] { return drawPoisson(20.5); }},
        {610, 1308, [](int c) { return evaluateFunction1(2.5, c); }, [] { return drawGed(2.5); }},
        {619, 1316, [](int c) { return evaluateFunction1(9, c); },
         [] { return drawUniformInteger(9); }},
        {608, 1306, [](int c) { return evaluateFunction2(3, 5, c); }, [] { return drawF(3, 5); }},
        {609, 1307, [](int c) { return evaluateFunction2(3, 5, c); },
         [] { return drawGamma(3, 5); }},
        {614, 1311, [](int c) { return evaluateFunction2(3, 5, c); },
         [] { return drawLognormal(3, 5); }},
        {600, 1301, [](int c) { return evaluateFunction2(3, 5, c); },
         [] { return drawBeta(3, 5); }},
        {629, 1320, [](int c) { return evaluateFunction2(3, 5, c); },
         [] { return drawWeibull(3, 5); }},
        {617, 1314, [](int c) { return evaluateFunction2(3, 5, c); },
         [] { return drawPareto(3, 5); }},
        {627, 1318, [](int c) { return evaluateFunction2(3, 5, c); },
         [] { return drawUniform(3, 5); }},
        {601, 1302, [](int c) { return evaluateFunction2(60, 0.3, c); },
         [] { return drawBinomial(60, 0.3); }},
        {615, 1312, [](int c) { return evaluateFunction2(3, 0.4, c); },
         [] { return drawNegativeBinomial(3, 0.4); }},
    };
    for (const DrawCase &c : cases) {
        // Both codes run with the same seed and are measured against the same direct call, so they
        // are also shown to agree with each other.
        for (int code : {c.fillCode, c.functionCode}) {
            // The dispatched values are stored first, because both paths draw from one shared
            // generator; alternating between them would give each path every other part of the
            // sequence.
            double dispatched[5];
            seedRandomGenerator(4242);
            for (double &value : dispatched)
                value = c.dispatched(code);
            // Winds the generator back to the start of the same sequence for the direct calls.
            seedRandomGenerator(4242);
            // Comparing five values in a row also shows that both paths use up the same amount of
            // random input per draw; a difference there would shift the second value even if the
            // first agreed. The direct calls must run in the order in which the values were
            // stored.
            for (double value : dispatched)
                EXPECT_EQ(value, c.direct()) << code;
        }
    }
    // Selects the lagged Fibonacci generator for whatever runs next in this process.
    selectRandomGenerator(laggedFibonacciType);
    EXPECT_FALSE(errorPending());
}

// Reads the error log through code 1601. The log is separate from the pending error that the
// fixture clears, so this test resets it itself at both ends.
TEST_F(FunctionDispatch, ErrorCountOfTheProgramRun)
{
    // Starts from an empty log, so the counts below do not depend on what ran earlier.
    ErrorLog::reset();
    EXPECT_EQ(evaluateFunction0(1601), 0.0);
    // The second argument decides whether an entry is counted: this one, with false, raises the
    // count to 1.
    ErrorLog::append(vstring("one error"), false);
    // With true the entry leaves the count alone, which is why 1.0 and not 2.0 is expected next.
    ErrorLog::append(vstring("not counted"), true);
    EXPECT_EQ(evaluateFunction0(1601), 1.0);
    // Leaves no entries behind for tests that run later.
    ErrorLog::reset();
}

} // namespace
} // namespace zolvin
