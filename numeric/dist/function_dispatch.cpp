// function_dispatch.cpp: the code switches of the built-in scalar functions and random fills.
#include "numeric/dist/function_dispatch.h"

#include "core/text/error_state.h"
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
    const std::string detail = fourArguments ? "distribution " + std::to_string(code)
                                             : "distribution(" + std::to_string(code) + ")";
    setErrorWithCStrings(errBadDistribution, "", detail.c_str());
    return naValue;
}

// NA with the error set (kept when one is pending).
double failWith(int code)
{
    setErrorCode(code);
    return naValue;
}

// A derivative kind truncated toward zero; false for NA. A value outside the
// int range becomes 0, which no operation accepts as a kind.
bool toKind(double value, int &kind)
{
    if (isNA(value))
        return false;
    kind = std::fabs(value) < 2147483648.0 ? static_cast<int>(value) : 0;
    return true;
}

// log x with 64 for x <= 0; NA stays NA.
double logOf(double x)
{
    if (isNA(x))
        return naValue;
    if (x <= 0.0)
        return failWith(errLogNonPositive);
    return elementaryLog(x);
}

// e^x with 60 when it overflows (an error already pending is kept); NA stays
// NA and an underflow gives 0.
double expOf(double x)
{
    if (isNA(x))
        return naValue;
    const double result = elementaryExp(x);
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
    if (isNA(x) || isNA(base))
        return naValue;
    if (x <= 0.0)
        return failWith(errLogNonPositive);
    if (base <= 1.0) {
        setErrorWithCStrings(errInvalidArgument, "", "for base of logarithm");
        return naValue;
    }
    return elementaryLog(x) / elementaryLog(base);
}

// Half away from zero.
double roundHalfAway(double x)
{
    if (isNA(x))
        return naValue;
    return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

// The elementary functions of one argument; false when the code is not one.
bool elementaryFunction(double x, int code, double &result)
{
    switch (code) {
    case 700:
        result = std::fabs(x);
        return true;
    case 701:
    case 702:
        if (!(x >= -1.0 && x <= 1.0))
            result = failWith(errArgumentOutOfRange);
        else
            result = code == 701 ? std::acos(x) : std::asin(x);
        return true;
    case 703:
        result = std::atan(x);
        return true;
    case 714:
        result = std::ceil(x);
        return true;
    case 716:
        result = std::cos(x);
        return true;
    case 757:
        result = expOf(x);
        return true;
    case 761:
        result = std::floor(x);
        return true;
    case 768:
        result = logOf(x);
        return true;
    case 770:
        result = isNA(logOf(x)) ? naValue : elementaryLog(x) / elementaryLog(10.0);
        return true;
    case 790:
        result = roundHalfAway(x);
        return true;
    case 792:
        result = std::sin(x);
        return true;
    case 793:
        result = x >= 0.0 && !isNA(x) ? std::sqrt(x) : failWith(errNegativeRoot);
        return true;
    case 795:
        result = std::tan(x);
        return true;
    case 1525:
        result = -x;
        return true;
    default:
        return false;
    }
}

} // namespace

double evaluateFunction0(int code)
{
    switch (code) {
    case 616:
    case 1313:
        return drawStandardNormal();
    case 607:
    case 1305:
        return drawExtremeValue();
    case 613:
    case 1310:
        return drawLogistic();
    case 612:
    case 1309:
        return drawLaplace();
    case 628:
    case 1319:
        return uniformDraw();
    case 1601:
        return static_cast<double>(ErrorLog::count());
    default:
        return unknownCode(code, false);
    }
}

double evaluateFunction1(double x, int code)
{
    double result;
    if (elementaryFunction(x, code, result))
        return isNA(result) ? naValue : result;
    switch (code) {
    // Standard families.
    case 749:
        return normalDensity(x);
    case 729:
        return normalCdf(x);
    case 784:
        return normalQuantile(x);
    case 739:
        return extremeValueDensity(x);
    case 721:
        return extremeValueCdf(x);
    case 776:
        return extremeValueQuantile(x);
    case 746:
        return logisticDensity(x);
    case 726:
        return logisticCdf(x);
    case 781:
        return logisticQuantile(x);
    case 745:
        return laplaceDensity(x);
    case 725:
        return laplaceCdf(x);
    case 780:
        return laplaceQuantile(x);
    // Draws with one parameter.
    case 605:
    case 1304:
        return drawExponential(x);
    case 602:
    case 1303:
        return drawChiSquare(x);
    case 626:
    case 1317:
        return drawT(x);
    case 618:
    case 1315:
        return drawPoisson(x);
    case 610:
    case 1308:
        return drawGed(x);
    case 619:
    case 1316:
        return drawUniformInteger(x);
    // Special functions.
    case 744:
        return digamma(x);
    case 755:
        return errorFunction(x);
    case 756:
        return errorFunctionComplement(x);
    case 759:
        return factorial(x);
    case 760:
        return logFactorial(x);
    case 762:
        return gammaFunction(x);
    case 763:
        return logGamma(x);
    case 764:
        return gammaDerivative(x);
    case 796:
        return trigamma(x);
    default:
        return unknownCode(code, false);
    }
}

double evaluateFunction2(double x, double y, int code)
{
    switch (code) {
    case 738:
        return exponentialDensity(x, y);
    case 720:
        return exponentialCdf(x, y);
    case 775:
        return exponentialQuantile(x, y);
    case 737:
        return chiSquareDensity(x, y);
    case 719:
        return chiSquareCdf(x, y);
    case 715:
        return chiSquareProbability(x, y);
    case 774:
        return chiSquareQuantile(x, y);
    case 752:
        return tDensity(x, y);
    case 732:
        return tCdf(x, y);
    case 794:
        return tTwoSidedProbability(x, y);
    case 787:
        return tQuantile(x, y);
    case 751:
        return poissonDensity(x, y);
    case 731:
        return poissonCdf(x, y);
    case 786:
        return poissonQuantile(x, y);
    case 742:
        return gedDensity(x, y);
    case 743:
        return gedLogDensity(x, y);
    case 724:
        return gedCdf(x, y);
    case 779:
        return gedQuantile(x, y);
    // Draws with two parameters.
    case 608:
    case 1306:
        return drawF(x, y);
    case 609:
    case 1307:
        return drawGamma(x, y);
    case 614:
    case 1311:
        return drawLognormal(x, y);
    case 600:
    case 1301:
        return drawBeta(x, y);
    case 629:
    case 1320:
        return drawWeibull(x, y);
    case 617:
    case 1314:
        return drawPareto(x, y);
    case 627:
    case 1318:
        return drawUniform(x, y);
    case 601:
    case 1302:
        return drawBinomial(x, y);
    case 615:
    case 1312:
        return drawNegativeBinomial(x, y);
    // Special and elementary functions.
    case 705:
        return betaFunction(x, y);
    case 707:
        return logBeta(x, y);
    case 712:
        return binomialCoefficient(x, y);
    case 713:
        return logBinomialCoefficient(x, y);
    case 765:
        return incompleteGamma(y, x);
    case 767:
        return inverseIncompleteGamma(y, x);
    case 769:
        return logToBase(x, y);
    case 771:
        return isNA(x) || isNA(y) ? naValue : std::fmod(x, y);
    default:
        return unknownCode(code, false);
    }
}

double evaluateFunction3(double x, double y, double z, int code)
{
    int kind = 0;
    switch (code) {
    case 740:
        return fDensity(x, y, z);
    case 722:
        return fCdf(x, y, z);
    case 758:
        return fProbability(x, y, z);
    case 777:
        return fQuantile(x, y, z);
    case 741:
        return gammaDensity(x, y, z);
    case 723:
        return gammaCdf(x, y, z);
    case 778:
        return gammaQuantile(x, y, z);
    case 747:
        return lognormalDensity(x, y, z);
    case 727:
        return lognormalCdf(x, y, z);
    case 782:
        return lognormalQuantile(x, y, z);
    case 735:
        return betaDensity(x, y, z);
    case 718:
        return betaCdf(x, y, z);
    case 772:
        return betaQuantile(x, y, z);
    case 754:
        return weibullDensity(x, y, z);
    case 734:
        return weibullCdf(x, y, z);
    case 789:
        return weibullQuantile(x, y, z);
    case 750:
        return paretoDensity(x, y, z);
    case 730:
        return paretoCdf(x, y, z);
    case 785:
        return paretoQuantile(x, y, z);
    case 753:
        return uniformDensity(x, y, z);
    case 733:
        return uniformCdf(x, y, z);
    case 788:
        return uniformQuantile(x, y, z);
    case 736:
        return binomialDensity(x, y, z);
    case 717:
        return binomialCdf(x, y, z);
    case 773:
        return binomialQuantile(x, y, z);
    case 748:
        return negativeBinomialDensity(x, y, z);
    case 728:
        return negativeBinomialCdf(x, y, z);
    case 783:
        return negativeBinomialQuantile(x, y, z);
    // Special functions.
    case 704:
        return besselK(x, y, z);
    case 706:
        return toKind(z, kind) ? betaDerivative(x, y, kind) : naValue;
    case 708:
        return toKind(z, kind) ? logBetaDerivative(x, y, kind) : naValue;
    case 709:
        return incompleteBeta(x, y, z);
    case 711:
        return inverseIncompleteBeta(x, y, z);
    case 766:
        return toKind(z, kind) ? incompleteGammaDerivative(y, x, kind) : naValue;
    default:
        return unknownCode(code, false);
    }
}

double evaluateFunction4(double x, double y, double z, double w, int code)
{
    int kind = 0;
    if (code == 710)
        return toKind(w, kind) ? incompleteBetaDerivative(x, y, z, kind) : naValue;
    return unknownCode(code, true);
}

} // namespace zolvin
