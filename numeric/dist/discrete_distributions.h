// discrete_distributions.h: probability functions, cdfs, quantiles and draws of the binomial,
// Poisson and negative binomial distributions, and the integer search that inverts a discrete cdf.
#pragma once

namespace zolvin {

// Common rules. An NA point gives NA without an error. Parameter checks raise
// 603 (not positive), 606 (not an integer) or 605 (not a probability) and the
// function returns NA; the first failing check in parameter order decides the
// error. A point that is not an integer has probability 0; a cdf at x counts
// the integers up to floor(x).

// A discrete cdf as a function of (x, parameter 1, parameter 2).
using DiscreteCdf = double (*)(double x, double parameter1, double parameter2);

// The smallest integer x with cdf(x) >= p, searched from the brackets lower and
// upper (rounded outwards to integers): the upper bracket is doubled while its
// cdf is below p, the lower one moved down while its cdf is above p (a lower
// bracket of 0 answers 0 then), and the gap halved until the brackets are
// neighbours. NA for an NA argument or an error pending on entry; 63 when the
// brackets cannot be widened around p in 100 steps or the bisection does not end
// at two neighbouring integers.
double invertDiscreteCdf(DiscreteCdf cdf, double p, double upper, double lower, double parameter1,
                         double parameter2);

// Binomial with n trials (a non-negative integer) and success probability p in
// [0, 1]. At p = 0 and p = 1 the probability is 1 at the certain outcome (0 or
// n) and 0 elsewhere. binomialUpperTail is P(X > x), computed directly. The cdf uses the incomplete
// beta: P(X <= k) = I_{1-p}(n - k, k + 1). The quantile answers 0 at p = 0 or q = 0 and n at p = 1
// or q = 1, and otherwise searches from the normal approximation.
double binomialDensity(double x, double n, double p);
double binomialCdf(double x, double n, double p);
double binomialUpperTail(double x, double n, double p);
double binomialQuantile(double q, double n, double p);
// Direct counting for n < 25; above, Poisson-style multiplication when n
// min(p, 1 - p) < 1, else rejection from a Lorentzian (Numerical Recipes,
// section 7.3, bnldev).
double drawBinomial(double n, double p);

// Poisson with mean > 0. The cdf is Q(floor(x) + 1, mean) and the upper tail
// P(X > x) is P(floor(x) + 1, mean), P and Q the incomplete gamma function
// and its complement, each computed directly. The quantile raises 60 at p = 0 and p = 1.
double poissonDensity(double x, double mean);
double poissonCdf(double x, double mean);
double poissonUpperTail(double x, double mean);
double poissonQuantile(double p, double mean);
// Multiplication of uniform draws for a mean below 12, rejection from a
// Lorentzian above (Numerical Recipes, section 7.3, poidev).
double drawPoisson(double mean);

// Negative binomial: the number of failures before the n-th success (n > 0, not
// necessarily an integer) with success probability p in (0, 1]; p = 0 raises
// 605. At p = 1 the probability is 1 at 0 and 0 elsewhere. The cdf is I_p(n,
// floor(x) + 1), the upper tail its complement computed directly. The quantile raises 60 at q = 0,
// q = 1 and p = 0 and answers 0 at p = 1.
double negativeBinomialDensity(double x, double n, double p);
double negativeBinomialCdf(double x, double n, double p);
double negativeBinomialUpperTail(double x, double n, double p);
double negativeBinomialQuantile(double q, double n, double p);
// Counts the failures of single uniform trials until n successes are reached;
// the run time grows with n / p.
double drawNegativeBinomial(double n, double p);

} // namespace zolvin
