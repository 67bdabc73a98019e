// function_dispatch.cpp: the code switches of the built-in scalar functions and random fills.
#include "numeric/dist/function_dispatch.h"

#include "core/text/error_state.h"
#include "core/text/function_codes.h"
#include "core/text/na.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/incomplete_beta.h"
#include "numeric/dist/incomplete_gamma.h"
#include "numeric/dist/special_functions.h"
#include "numeric/misc/elementary_functions.h"
#include "numeric/misc/random.h"

#include <cmath>
#include <string>

namespace zolvin {

namespace {

// NA with 281 and the detail naming the code: "distribution(<code>)", or
// "distribution <code>" for the four-argument dispatcher.
double unknownCode(int code, bool fourArguments)
{
    // With code 812 this gives "distribution(812)"; with code 709 and fourArguments set it gives
    // "distribution 709". Only the wording of the detail depends on the flag, and the error number
    // is 281 either way.
    const std::string detail = fourArguments ? "distribution " + std::to_string(code)
                                             : "distribution(" + std::to_string(code) + ")";
    // The pointer from c_str() is valid only until this function returns, yet the detail is read
    // later through errorDetail(), so the error state has to hold its own copy of the text. The
    // empty second argument leaves the subject blank.
    setErrorWithCStrings(errBadDistribution, "", detail.c_str());
    return naValue;
}

// NA with the error set (kept when one is pending).
double failDispatch(int code)
{
    // Returning NA from here lets a caller raise an error and leave in one expression, as the
    // conditional operators below do.
    setErrorCode(code);
    return naValue;
}

// A derivative kind truncated toward zero; false for NA. A value outside the
// int range becomes 0, which no operation accepts as a kind.
bool toKind(double value, int &kind)
{
    // On false, kind is left untouched and no error is set; the callers then return NA without
    // reaching the operation.
    if (isNA(value))
        return false;
    // Converting a double that does not fit an int is undefined behaviour, so the magnitude is
    // tested against 2^31 before the cast. Examples: 2.9 becomes 2, -1.0 stays -1 and 3e9 becomes
    // 0. A NaN that got this far would fail the comparison and also give 0.
    kind = std::fabs(value) < 2147483648.0 ? static_cast<int>(value) : 0;
    return true;
}

// log x with 64 for x <= 0; NA stays NA.
double logOf(double x)
{
    // NA is sorted out before the sign test, so the outcome does not depend on how NA compares
    // with zero.
    if (isNA(x))
        return naValue;
    // Zero is refused together with the negatives, so no infinity leaves this function.
    if (x <= 0.0)
        return failDispatch(errLogNonPositive);
    return elementaryLog(x);
}

// e^x with 60 when it overflows (an error already pending is kept); NA stays
// NA and an underflow gives 0.
double expOf(double x)
{
    if (isNA(x))
        return naValue;
    const double result = elementaryExp(x);
    // For an argument that is not NA, an NA result is read as overflow. Example: e^1000 is about
    // 10^434, far above the largest double of about 1.8 * 10^308, so 60 is raised. If
    // elementaryExp has already set an error, that one stands.
    if (isNA(result)) {
        if (!errorPending())
            setErrorCode(errOverflow);
        return naValue;
    }
    return result;
}

// log x / log base: NA for NA, 64 for x <= 0, 194 for base <= 1.
double logToBase(double x, double base)
{
    // The order of the three tests decides which error is seen: NA in either argument ends
    // quietly, then x is judged, then the base. With x = 0 and base = 0.5 the caller therefore
    // gets 64 and not 194.
    if (isNA(x) || isNA(base))
        return naValue;
    if (x <= 0.0)
        return failDispatch(errLogNonPositive);
    // A base of 1 would divide by log 1 = 0; bases between 0 and 1 are refused along with it.
    if (base <= 1.0) {
        setErrorWithCStrings(errInvalidArgument, "", "for base of logarithm");
        return naValue;
    }
    // Example: log 8 / log 2 = 2.0794 / 0.6931 = 3. The divisor is positive here because the base
    // is above 1.
    return elementaryLog(x) / elementaryLog(base);
}

// Half away from zero.
double roundHalfAway(double x)
{
    if (isNA(x))
        return naValue;
    // Each sign needs its own formula. 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3,
    // while floor(x + 0.5) alone would turn -2.5 into -2. -2.4 gives ceil(-2.9) = -2.
    return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

// The elementary functions of one argument; false when the code is not one.
bool elementaryFunction(double x, int code, double &result)
{
    // A case must assign result before it returns true, because evaluateFunction1 passes in an
    // uninitialised variable and reads it on true. On false, result is left as it was.
    switch (code) {
    case functionAbs:
        result = std::fabs(x);
        return true;
    case functionAcos:
    case functionAsin:
        // The range test is written in the negated form so that a NaN, which fails both
        // comparisons, lands on the error side. Rewriting it as x < -1 || x > 1 would let a NaN
        // through to std::acos or std::asin.
        if (!(x >= -1.0 && x <= 1.0))
            result = failDispatch(errArgumentOutOfRange);
        else
            result = code == functionAcos ? std::acos(x) : std::asin(x);
        return true;
    case functionAtan:
        result = std::atan(x);
        return true;
    case functionCeiling:
        result = std::ceil(x);
        return true;
    case functionCos:
        result = std::cos(x);
        return true;
    case functionExp:
        result = expOf(x);
        return true;
    case functionFloor:
        result = std::floor(x);
        return true;
    case functionLog:
        result = logOf(x);
        return true;
    case functionLog10:
        // logOf serves here as the check: it raises 64 for x <= 0 and passes NA on quietly. The
        // logarithm is then taken again for the quotient, so 1000 gives 6.9078 / 2.3026 = 3.
        result = isNA(logOf(x)) ? naValue : elementaryLog(x) / elementaryLog(10.0);
        return true;
    case functionRound:
        result = roundHalfAway(x);
        return true;
    case functionSin:
        result = std::sin(x);
        return true;
    case functionSqrt:
        // Unlike the logarithms, an NA argument raises an error here. The explicit isNA test keeps
        // that true whatever a comparison of NA with 0 yields.
        result = x >= 0.0 && !isNA(x) ? std::sqrt(x) : failDispatch(errNegativeRoot);
        return true;
    case functionTan:
        result = std::tan(x);
        return true;
    case functionNegation:
        // NA needs no test of its own here, nor in the other plain cases such as std::fabs, since
        // evaluateFunction1 checks the result for NA.
        result = -x;
        return true;
    default:
        // Not an error yet: evaluateFunction1 goes on to its own switch and reports the code only
        // if that fails too.
        return false;
    }
}

} // namespace

// Functions without arguments. A fill code and its draw code share one case, so both give the same
// sequence from the same seed. A draw advances the shared random generator, so its value depends
// on the seed and on the draws made before it.
double evaluateFunction0(int code)
{
    switch (code) {
    case functionFillNormal:
    case functionDrawNormal:
        return drawStandardNormal();
    case functionFillExtreme:
    case functionDrawExtreme:
        return drawExtremeValue();
    case functionFillLogistic:
    case functionDrawLogistic:
        return drawLogistic();
    case functionFillLaplace:
    case functionDrawLaplace:
        return drawLaplace();
    case functionFillStandardUniform:
    case functionDrawStandardUniform:
        return uniformDraw();
    case functionErrorCount:
        // The count comes from the shared error log and not from the pending error, and is
        // converted because the dispatchers return doubles.
        return static_cast<double>(ErrorLog::count());
    default:
        return unknownCode(code, false);
    }
}

// Works in two stages: the elementary functions are tried first, then the switch over the
// remaining one-argument codes. A code added to both would be answered by elementaryFunction.
double evaluateFunction1(double x, int code)
{
    double result;
    // result is read only when the call returns true. An NA in whatever form the arithmetic left
    // it is replaced by naValue; an error raised on the way stays pending.
    if (elementaryFunction(x, code, result))
        return isNA(result) ? naValue : result;
    // From here on, the operation's result is returned as it is, and argument checks are left to
    // the operation. For example, a factorial of -1 raises 603 inside factorial, not here.
    switch (code) {
    // Standard families.
    case functionDensityNormal:
        return normalDensity(x);
    case functionCumulativeNormal:
        return normalCdf(x);
    case functionQuantileNormal:
        return normalQuantile(x);
    case functionDensityExtreme:
        return extremeValueDensity(x);
    case functionCumulativeExtreme:
        return extremeValueCdf(x);
    case functionCloglogQuantileExtreme:
        return extremeValueQuantile(x);
    case functionDensityLogistic:
        return logisticDensity(x);
    case functionCumulativeLogistic:
        return logisticCdf(x);
    case functionQuantileLogistic:
        return logisticQuantile(x);
    case functionDensityLaplace:
        return laplaceDensity(x);
    case functionCumulativeLaplace:
        return laplaceCdf(x);
    case functionQuantileLaplace:
        return laplaceQuantile(x);
    // Draws with one parameter.
    case functionFillExponential:
    case functionDrawExponential:
        return drawExponential(x);
    case functionFillChiSquare:
    case functionDrawChiSquare:
        return drawChiSquare(x);
    case functionFillT:
    case functionDrawT:
        return drawT(x);
    case functionFillPoisson:
    case functionDrawPoisson:
        return drawPoisson(x);
    case functionFillGed:
    case functionDrawGed:
        return drawGed(x);
    case functionFillInteger:
    case functionDrawInteger:
        return drawUniformInteger(x);
    // Special functions.
    case functionDigamma:
        return digamma(x);
    case functionErf:
        return errorFunction(x);
    case functionErfc:
        return errorFunctionComplement(x);
    case functionFactorial:
        return factorial(x);
    case functionFactorialLog:
        return logFactorial(x);
    case functionGamma:
        return gammaFunction(x);
    case functionGammaLog:
        return logGamma(x);
    case functionGammaDerivative:
        return gammaDerivative(x);
    case functionTrigamma:
        return trigamma(x);
    default:
        return unknownCode(code, false);
    }
}

// x is the point, the probability or the first parameter, and y the next parameter. Since both are
// doubles, a swapped pair compiles without complaint, so the order in each call has to be checked
// against the declaration of the operation.
double evaluateFunction2(double x, double y, int code)
{
    switch (code) {
    case functionDensityExponential:
        return exponentialDensity(x, y);
    case functionCumulativeExponential:
        return exponentialCdf(x, y);
    case functionQuantileExponential:
        return exponentialQuantile(x, y);
    case functionDensityChiSquare:
        return chiSquareDensity(x, y);
    case functionCumulativeChiSquare:
        return chiSquareCdf(x, y);
    case functionChiSquare:
        return chiSquareProbability(x, y);
    case functionQuantileChiSquare:
        return chiSquareQuantile(x, y);
    case functionDensityT:
        return tDensity(x, y);
    case functionCumulativeT:
        return tCdf(x, y);
    case functionT:
        return tTwoSidedProbability(x, y);
    case functionQuantileT:
        return tQuantile(x, y);
    case functionDensityPoisson:
        return poissonDensity(x, y);
    case functionCumulativePoisson:
        return poissonCdf(x, y);
    case functionQuantilePoisson:
        return poissonQuantile(x, y);
    case functionDensityGed:
        return gedDensity(x, y);
    case functionDensityLogGed:
        return gedLogDensity(x, y);
    case functionCumulativeGed:
        return gedCdf(x, y);
    case functionQuantileGed:
        return gedQuantile(x, y);
    // Draws with two parameters.
    case functionFillF:
    case functionDrawF:
        return drawF(x, y);
    case functionFillGamma:
    case functionDrawGamma:
        return drawGamma(x, y);
    case functionFillLognormal:
    case functionDrawLognormal:
        return drawLognormal(x, y);
    case functionFillBeta:
    case functionDrawBeta:
        return drawBeta(x, y);
    case functionFillWeibull:
    case functionDrawWeibull:
        return drawWeibull(x, y);
    case functionFillPareto:
    case functionDrawPareto:
        return drawPareto(x, y);
    case functionFillUniform:
    case functionDrawUniform:
        return drawUniform(x, y);
    case functionFillBinomial:
    case functionDrawBinomial:
        return drawBinomial(x, y);
    case functionFillNegativeBinomial:
    case functionDrawNegativeBinomial:
        return drawNegativeBinomial(x, y);
    // Special and elementary functions.
    case functionBeta:
        return betaFunction(x, y);
    case functionBetaLog:
        return logBeta(x, y);
    case functionBinomial:
        return binomialCoefficient(x, y);
    case functionBinomialLog:
        return logBinomialCoefficient(x, y);
    case functionGammaIncomplete:
        // The arguments are swapped on purpose: the command gives the point first, the operation
        // takes its parameter first. A call with x = 1.5 and y = 2.5 becomes incompleteGamma(2.5,
        // 1.5).
        return incompleteGamma(y, x);
    case functionGammaIncompleteInverse:
        // Same swap as above: x = 0.3 is the probability and y = 2.5 the parameter, giving
        // inverseIncompleteGamma(2.5, 0.3).
        return inverseIncompleteGamma(y, x);
    case functionLogToBase:
        return logToBase(x, y);
    case functionModulus:
        // std::fmod truncates the quotient toward zero, so the remainder takes the sign of x: -7
        // and 3 give -1, and 7.5 and -2 give 1.5.
        return isNA(x) || isNA(y) ? naValue : std::fmod(x, y);
    default:
        return unknownCode(code, false);
    }
}

double evaluateFunction3(double x, double y, double z, int code)
{
    int kind = 0;
    switch (code) {
    case functionDensityF:
        return fDensity(x, y, z);
    case functionCumulativeF:
        return fCdf(x, y, z);
    case functionF:
        return fProbability(x, y, z);
    case functionQuantileF:
        return fQuantile(x, y, z);
    case functionDensityGamma:
        return gammaDensity(x, y, z);
    case functionCumulativeGamma:
        return gammaCdf(x, y, z);
    case functionQuantileGamma:
        return gammaQuantile(x, y, z);
    case functionDensityLognormal:
        return lognormalDensity(x, y, z);
    case functionCumulativeLognormal:
        return lognormalCdf(x, y, z);
    case functionQuantileLognormal:
        return lognormalQuantile(x, y, z);
    case functionDensityBeta:
        return betaDensity(x, y, z);
    case functionCumulativeBeta:
        return betaCdf(x, y, z);
    case functionQuantileBeta:
        return betaQuantile(x, y, z);
    case functionDensityWeibull:
        return weibullDensity(x, y, z);
    case functionCumulativeWeibull:
        return weibullCdf(x, y, z);
    case functionQuantileWeibull:
        return weibullQuantile(x, y, z);
    case functionDensityPareto:
        return paretoDensity(x, y, z);
    case functionCumulativePareto:
        return paretoCdf(x, y, z);
    case functionQuantilePareto:
        return paretoQuantile(x, y, z);
    case functionDensityUniform:
        return uniformDensity(x, y, z);
    case functionCumulativeUniform:
        return uniformCdf(x, y, z);
    case functionQuantileUniform:
        return uniformQuantile(x, y, z);
    case functionDensityBinomial:
        return binomialDensity(x, y, z);
    case functionCumulativeBinomial:
        return binomialCdf(x, y, z);
    case functionQuantileBinomial:
        return binomialQuantile(x, y, z);
    case functionDensityNegativeBinomial:
        return negativeBinomialDensity(x, y, z);
    case functionCumulativeNegativeBinomial:
        return negativeBinomialCdf(x, y, z);
    case functionQuantileNegativeBinomial:
        return negativeBinomialQuantile(x, y, z);
    // Special functions.
    case functionBesselK:
        // z is passed on as a double here; only the derivative functions below send it through
        // toKind.
        return besselK(x, y, z);
    case functionBetaDerivative:
        // The condition is evaluated completely before the chosen branch, so kind is already set
        // when it is passed on. With z = 2.9 the operation receives 2; with 7.5 it receives 7 and
        // refuses it itself with 188.
        return toKind(z, kind) ? betaDerivative(x, y, kind) : naValue;
    case functionBetaLogDerivative:
        return toKind(z, kind) ? logBetaDerivative(x, y, kind) : naValue;
    case functionBetaIncomplete:
        return incompleteBeta(x, y, z);
    case functionBetaIncompleteInverse:
        return inverseIncompleteBeta(x, y, z);
    case functionGammaIncompleteDerivative:
        // Combines the argument swap of the incomplete gamma with the kind conversion: (1.5, 2.5,
        // 2.7) becomes incompleteGammaDerivative(2.5, 1.5, 2). The incomplete beta calls above
        // keep the table order.
        return toKind(z, kind) ? incompleteGammaDerivative(y, x, kind) : naValue;
    default:
        return unknownCode(code, false);
    }
}

double evaluateFunction4(double x, double y, double z, double w, int code)
{
    int kind = 0;
    // Here the kind is the fourth argument, so w is converted and x, y and z go through unchanged:
    // w = 1.9 asks for kind 1.
    if (code == functionBetaIncompleteDerivative)
        return toKind(w, kind) ? incompleteBetaDerivative(x, y, z, kind) : naValue;
    return unknownCode(code, true);
}

} // namespace zolvin
