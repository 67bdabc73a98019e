// distributions.h: densities, cdfs, quantiles and draws of the continuous distribution families,
// the test probabilities of estimates and the densities' derivatives for binary-choice links.
#pragma once

namespace zolvin {

// Common rules. An NA argument gives NA without an error unless noted. Parameter
// checks raise 603 (not positive), 605 (not a probability) or 632 (uniform with
// upper <= lower) only when no error is pending, and the function returns NA; the
// first failing check in parameter order decides the error. Quantiles at p = 1
// raise 60 for the exponential, extreme value (also at 0), chi-square, F, gamma
// and Weibull families. Densities formed through logarithms are 0 below
// e^(-1e300) and raise 60 above e^(1e300).

// a * P(x) / Q(x) for coefficients[0..7] = P's coefficients of x^0..x^7 and
// coefficients[8..15] = Q's, both by Horner's rule.
double evaluateRationalFunction(const double *coefficients, double a, double x);

// Standard normal. normalCdf is Hart's algorithm 5666 (about 1e-16 absolute;
// relative to a tail value 1e-14 up to |x| = 3, down to 8 digits near |x| = 7):
// 0 below -37, 1 above 37. normalQuantile is AS 241 (PPND16,
// about 1e-16 relative); NA at p = 0 and p = 1 without an error.
double normalDensity(double x);
double normalCdf(double x);
double normalUpperTail(double x);
double normalQuantile(double p);
double normalDensityDerivative(double x);
double normalDensitySecondDerivative(double x);

// Extreme value (minimum; the complementary log-log link): F(x) = 1 - exp(-e^x).
double extremeValueDensity(double x);
double extremeValueCdf(double x);
double extremeValueUpperTail(double x);
double extremeValueQuantile(double p);
double extremeValueDensityDerivative(double x);
double extremeValueDensitySecondDerivative(double x);

// Logistic: F(x) = e^x / (1 + e^x). The quantile at p = 0 or 1 raises 64.
double logisticDensity(double x);
double logisticCdf(double x);
double logisticUpperTail(double x);
double logisticQuantile(double p);
double logisticDensityDerivative(double x);
double logisticDensitySecondDerivative(double x);

// Laplace with unit scale: density e^-|x| / 2. The quantile at p = 0 or 1 raises 64.
double laplaceDensity(double x);
double laplaceCdf(double x);
double laplaceQuantile(double p);

// Exponential with mean m > 0.
double exponentialDensity(double x, double mean);
double exponentialCdf(double x, double mean);
double exponentialUpperTail(double x, double mean);
double exponentialQuantile(double p, double mean);

// Chi-square with df > 0. chiSquareProbability is the upper tail (the test
// p-value), computed directly so that it keeps its digits down to the smallest
// doubles; the quantile solves on the smaller tail to nearly full precision.
double chiSquareDensity(double x, double df);
double chiSquareCdf(double x, double df);
double chiSquareProbability(double x, double df);
double chiSquareQuantile(double p, double df);

// Student t with df > 0 (df <= 0 raises 29). tTwoSidedProbability = P(|T| > |t|);
// both sides of tCdf are formed without 1 - tail, so tCdf(-t, df) is the upper
// tail. The quantile at p = 0 or 1, or where it passes the largest double
// (tiny df), raises 60.
double tDensity(double x, double df);
double tCdf(double t, double df);
double tTwoSidedProbability(double t, double df);
double tQuantile(double p, double df);

// F with df1, df2 > 0. fProbability is the upper tail (the F test p-value), 1 for
// x <= 0; fCdf the lower tail; each computed directly, so both keep their
// digits down to the smallest doubles. The density at 0 is 1 for df1 = 2 and
// raises 60 (infinite) for df1 < 2. A quantile beyond the largest double raises 60.
double fDensity(double x, double df1, double df2);
double fProbability(double x, double df1, double df2);
double fCdf(double x, double df1, double df2);
double fQuantile(double p, double df1, double df2);

// Gamma with scale b > 0 and shape r > 0. The density at 0 is 1/b for shape 1
// and raises 60 (infinite) below shape 1.
double gammaDensity(double x, double scale, double shape);
double gammaCdf(double x, double scale, double shape);
double gammaUpperTail(double x, double scale, double shape);
double gammaQuantile(double p, double scale, double shape);

// Lognormal: log x is normal with mean mu and standard deviation sigma > 0.
double lognormalDensity(double x, double mu, double sigma);
double lognormalCdf(double x, double mu, double sigma);
double lognormalUpperTail(double x, double mu, double sigma);
double lognormalQuantile(double p, double mu, double sigma);

// Beta with shapes a, b > 0. The density at 0 is b when a = 1 and raises 60
// (infinite) when a < 1; at 1 likewise with the shapes exchanged.
double betaDensity(double x, double a, double b);
double betaCdf(double x, double a, double b);
double betaUpperTail(double x, double a, double b);
double betaQuantile(double p, double a, double b);

// Weibull with scale b > 0 and shape c > 0 (c is checked first).
double weibullDensity(double x, double scale, double shape);
double weibullCdf(double x, double scale, double shape);
double weibullUpperTail(double x, double scale, double shape);
double weibullQuantile(double p, double scale, double shape);

// Pareto with minimum k > 0 and shape a > 0; an NA x counts as below k (0).
double paretoDensity(double x, double minimum, double shape);
double paretoCdf(double x, double minimum, double shape);
double paretoUpperTail(double x, double minimum, double shape);
double paretoQuantile(double p, double minimum, double shape);

// Uniform on [a, b]; b <= a raises 632.
double uniformDensity(double x, double lower, double upper);
double uniformCdf(double x, double lower, double upper);
double uniformQuantile(double p, double lower, double upper);

// Cauchy quantile tan(pi (p - 1/2)) scale + location; scale > 0. Near 0 and 1 the
// tail probability goes into the tangent directly; p = 0 or 1 raises 60.
double cauchyQuantile(double p, double location, double scale);

// Generalized error distribution with shape r > 0 and unit variance (r = 2 is
// the standard normal). gedUpperTail takes x >= 0. The quantile is Newton's
// method from 0, to a few units in the last place.
double gedDensity(double x, double shape);
double gedLogDensity(double x, double shape);
double gedUpperTail(double x, double shape);
double gedCdf(double x, double shape);
double gedQuantile(double p, double shape);

// Draws: the family's quantile at one uniformDraw (inversion), with the family's
// checks; the lognormal draw is exp(drawStandardNormal() sigma + mu) unchecked.
double drawExtremeValue();
double drawLogistic();
double drawLaplace();
double drawExponential(double mean);
double drawChiSquare(double df);
double drawT(double df);
double drawF(double df1, double df2);
double drawGamma(double scale, double shape);
double drawLognormal(double mu, double sigma);
double drawBeta(double a, double b);
double drawWeibull(double scale, double shape);
double drawPareto(double minimum, double shape);
double drawUniform(double lower, double upper);
double drawCauchy(double location, double scale);
double drawGed(double shape);

// The z statistic estimate / se stored in *statistic (NA first, and NA when se is
// 0) and its probability by tail: 0 two-sided, 1 upper, 2 lower; another tail
// raises 500. With se = 0 the probability is 1 for an estimate of 0, else 0. An NA
// estimate or an NA or negative se gives NA (603 for negative se).
double normalTestProbability(double estimate, double se, double *statistic, int tail);
// The same with the t distribution on df degrees of freedom; df above 50,000
// hands the call to normalTestProbability. Another tail gives NA without an error.
double tTestProbability(double estimate, double se, double df, double *statistic, int tail);

// The five functions of a binary-choice link (normal, logistic, extreme value).
struct LinkFunctions {
    double (*cdf)(double);
    double (*upperTail)(double);
    double (*density)(double);
    double (*densityDerivative)(double);
    double (*densitySecondDerivative)(double);
};
extern const LinkFunctions normalLink;
extern const LinkFunctions logisticLink;
extern const LinkFunctions extremeValueLink;

} // namespace zolvin
