// bessel_k.cpp: modified Bessel functions of the second kind of real order, W. J. Cody's RKBESL
// (Argonne National Laboratory, SPECFUN; after Campbell, ACM TOMS 6, 1980 and Temme, J. Comput.
// Phys. 19, 1975).
#include "numeric/dist/special_functions.h"

#include "core/text/na.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// Machine constants of RKBESL for IEEE doubles.
constexpr double eps = 2.22e-16;          // relative machine precision
constexpr double sqxmin = 1.49e-154;      // square root of the smallest normal double
constexpr double xinf = 1.79e308;         // largest double
constexpr double xmin = 2.23e-308;        // smallest normal double
constexpr double tinyx = 1e-10;           // below this K is taken from its leading terms
constexpr double a = 0.11593151565841245; // log 2 - Euler's constant
constexpr double d = 0.7978845608028654;  // sqrt(2/pi)

// P, Q: approximation of log(Gamma(1 + a)) / a for -0.5 <= a <= 0.5.
constexpr double p[8] = {0.805629875690432845, 20.4045500205365151, 157.705605106676174,
                         536.671116469207504,  900.382759291288778, 730.923886650660393,
                         229.299301509425145,  0.822467033424113231};
constexpr double q[7] = {29.4601986247850434, 277.577868510221208, 1206.70325591027438,
                         2762.91444159791519, 3443.74050506564618, 2210.6319011337864,
                         572.2673383598922};
// R, S: approximation of (1 - a^2) / (2a) (1/Gamma(1 - a) - 1/Gamma(1 + a)), |a| <= 0.5.
constexpr double r[5] = {-0.48672575865218401848, 13.079485869097804016, -101.96490580880537526,
                         347.65409106507813131, 3.495898124521934782e-4};
constexpr double s[4] = {-25.579105509976461286, 212.57260432226544008, -610.69018684944109624,
                         422.69668805777760407};
// T: approximation of sinh(y) / y for |y| < 1/2.
constexpr double t[6] = {1.6125990452916363814e-10, 2.5051878502858255354e-8,
                         2.7557319615147964774e-6,  1.9841269840928373686e-4,
                         0.0083333333333334751799,  0.16666666666666666446};
// Starting points of the backward recurrences and the order up to which forward
// recurrence is safe.
constexpr double estm[6] = {52.0583, 5.7607, 2.7782, 14.4303, 185.3004, 9.3715};
constexpr double estf[7] = {41.8341, 7.1075, 6.4306, 42.511, 1.35633, 84.5096, 20.0};

// What the three ranges of x hand to the forward recurrence.
struct StartValues {
    double bk1 = 0;   // K(nu, x)
    double bk2 = 0;   // K(nu + 1, x)
    double wminf = 0; // order below which forward recurrence cannot overflow
};

// K(nu, x) and K(nu + 1, x) for tinyx < x <= 1 by Temme's series; f0, p0 and q0
// come from the rational approximations of the small-x set-up.
StartValues smallArgumentSeries(double x, double nu, double d3, double f0, double p0, double q0,
                                int scaled)
{
    double c = 1.0;
    const double x2by4 = x * x / 4.0;
    p0 *= 0.5;
    q0 *= 0.5;
    double d1 = -1.0, d2 = 0.0, bk1 = 0.0, bk2 = 0.0, t1 = 0.0, t2 = 0.0;
    const double f1 = f0, f2 = p0;
    do {
        d1 += 2.0;
        d2 += 1.0;
        d3 = d1 + d3;
        c = x2by4 * c / d2;
        f0 = (d2 * f0 + p0 + q0) / d3;
        p0 /= d2 - nu;
        q0 /= d2 + nu;
        t1 = c * f0;
        t2 = c * (p0 - d2 * f0);
        bk1 += t1;
        bk2 += t2;
    } while (std::fabs(t1 / (f1 + bk1)) > eps || std::fabs(t2 / (f2 + bk2)) > eps);
    StartValues start;
    start.bk1 = f1 + bk1;
    start.bk2 = 2.0 * (f2 + bk2) / x;
    if (scaled) {
        const double growth = std::exp(x);
        start.bk1 *= growth;
        start.bk2 *= growth;
    }
    start.wminf = estf[0] * x + estf[1];
    return start;
}

// K(nu, x) and K(nu + 1, x) for 1 < x <= 1/eps: the ratio K(nu + 1)/K(nu) by a
// backward recurrence of its continued fraction; for x <= 4, K(nu) from I(|nu|)
// and I(|nu| + 1) by backward recurrence and the Wronskian, above 4 from the
// continued fraction's normalising sum.
StartValues largeArgument(double x, double nu, double d3, int scaled)
{
    const double twox = x + x;
    double blpha = 0.0, ratio = 0.0, bk1 = 0.0, wminf = 0.0;
    if (x <= 4.0) {
        double d2 = std::trunc(estm[0] / x + estm[1]);
        int m = static_cast<int>(d2);
        double d1 = d2 + d2;
        d2 -= 0.5;
        d2 *= d2;
        for (int i = 2; i <= m; ++i) {
            d1 -= 2.0;
            d2 -= d1;
            ratio = (d3 + d2) / (twox + d1 - ratio);
        }
        d2 = std::trunc(estm[2] * x + estm[3]);
        m = static_cast<int>(d2);
        const double c = std::fabs(nu);
        d3 = c + c;
        d1 = d3 - 1.0;
        double f1 = xmin;
        double f0 = (2.0 * (c + d2) / x + 0.5 * x / (c + d2 + 1.0)) * xmin;
        double f2 = 0.0;
        for (int i = 3; i <= m; ++i) {
            d2 -= 1.0;
            f2 = (d3 + d2 + d2) * f0;
            blpha = (1.0 + d1 / d2) * (f2 + blpha);
            f2 = f2 / x + f1;
            f1 = f0;
            f0 = f2;
        }
        f1 = (d3 + 2.0) * f0 / x + f1;
        d1 = 0.0;
        double t1 = 1.0;
        for (int i = 0; i < 7; ++i) {
            d1 = c * d1 + p[i];
            t1 = c * t1 + q[i];
        }
        const double p0 = std::exp(c * (a + c * (p[7] - c * d1 / t1) - std::log(x))) / x;
        f2 = (c + 0.5 - ratio) * f1 / x;
        bk1 = p0 + (d3 * f0 - f2 + f0 + blpha) / (f2 + f1 + f0) * p0;
        wminf = estf[2] * x + estf[3];
    } else {
        double dm = std::trunc(estm[4] / x + estm[5]);
        const int m = static_cast<int>(dm);
        double d2 = dm - 0.5;
        d2 *= d2;
        double d1 = dm + dm;
        for (int i = 2; i <= m; ++i) {
            dm -= 1.0;
            d1 -= 2.0;
            d2 -= d1;
            ratio = (d3 + d2) / (twox + d1 - ratio);
            blpha = (ratio + ratio * blpha) / dm;
        }
        bk1 = 1.0 / ((d + d * blpha) * std::sqrt(x));
        wminf = estf[4] * (x - std::fabs(x - estf[6])) + estf[5];
    }
    if (!scaled)
        bk1 *= std::exp(-x);
    StartValues start;
    start.bk1 = bk1;
    start.bk2 = bk1 + bk1 * (nu + 0.5 - ratio) / x;
    start.wminf = wminf;
    return start;
}

// Multiplies stored ratios K(alpha + i)/K(alpha + i - 1) from index `computed` on
// into values; returns the new count of computed orders.
int multiplyRatios(double *values, int computed, int count)
{
    for (int i = computed; i < count; ++i) {
        values[i] *= values[i - 1];
        ++computed;
    }
    return computed;
}

} // namespace

int besselKSequence(double alpha, double x, int scaled, double *values, int count)
{
    std::fill(values, values + count, naValue);
    if (checkPositiveArgument(x) || checkProbabilityArgument(alpha) || count <= 0)
        return 0;
    if (eps * x > 1.0) {
        // Leading term sqrt(pi/(2x)) of the asymptotic expansion, which no longer
        // depends on the order; unscaled, exp(-x) has underflowed to 0.
        const double value = scaled ? 1.0 / (d * std::sqrt(x)) : 0.0;
        std::fill(values, values + count, value);
        return count;
    }

    // Orders above 1/2 start from nu - 1 in (-1/2, 0]: the recurrence runs from there.
    double nu = alpha;
    int k = 0;
    if (nu < sqxmin) {
        nu = 0.0;
    } else if (nu > 0.5) {
        k = 1;
        nu -= 1.0;
    }
    double twonu = nu + nu;
    const int iend = count + k - 1;
    double c = nu * nu;
    const double d3 = -c;

    StartValues start;
    if (x <= 1.0) {
        // 1. P0 = Gamma(1 + nu) (2/x)^nu and Q0 = Gamma(1 - nu) (x/2)^nu.
        double d1 = 0.0, d2 = p[0], t1 = 1.0, t2 = q[0];
        for (int i = 2; i <= 7; i += 2) {
            d1 = c * d1 + p[i - 1];
            d2 = c * d2 + p[i];
            t1 = c * t1 + q[i - 1];
            t2 = c * t2 + q[i];
        }
        d1 = nu * d1;
        t1 = nu * t1;
        double f1 = std::log(x);
        double f0 = a + nu * (p[7] - nu * (d1 + d2) / (t1 + t2)) - f1;
        const double q0 = std::exp(-nu * (a - nu * (p[7] + nu * (d1 - d2) / (t1 - t2)) - f1));
        f1 = nu * f0;
        const double p0 = std::exp(f1);
        // 2. F0 of Temme's series.
        d1 = r[4];
        t1 = 1.0;
        for (int i = 0; i < 4; ++i) {
            d1 = c * d1 + r[i];
            t1 = c * t1 + s[i];
        }
        if (std::fabs(f1) <= 0.5) {
            f1 *= f1;
            d2 = 0.0;
            for (int i = 0; i < 6; ++i)
                d2 = f1 * d2 + t[i];
            d2 = f0 + f0 * f1 * d2;
        } else {
            d2 = std::sinh(f1) / nu;
        }
        f0 = d2 - nu * d1 / (t1 * p0);
        if (x > tinyx) {
            start = smallArgumentSeries(x, nu, d3, f0, p0, q0, scaled);
        } else {
            // 3. x <= 1e-10: K(nu, x) and the ratios x K(nu + l + 1)/K(nu + l) from
            // the leading terms.
            values[0] = f0 + x * f0;
            if (!scaled)
                values[0] -= x * values[0];
            double ratio = p0 / f0;
            c = x * xinf;
            if (k != 0) {
                if (values[0] >= c / ratio) {
                    values[0] = naValue;
                    return 0;
                }
                values[0] = ratio * values[0] / x;
                twonu += 2.0;
                ratio = twonu;
            }
            if (count == 1)
                return 1;
            for (int i = 1; i < count; ++i) {
                if (ratio >= c) {
                    std::fill(values + 1, values + count, naValue);
                    return 1;
                }
                values[i] = ratio / x;
                twonu += 2.0;
                ratio = twonu;
            }
            return multiplyRatios(values, 1, count);
        }
    } else {
        start = largeArgument(x, nu, d3, scaled);
    }

    // 4. Forward recurrence K(nu + 1) = 2nu/x K(nu) + K(nu - 1) while it cannot
    // overflow, then ratios that are multiplied out at the end.
    double bk1 = start.bk1, bk2 = start.bk2;
    values[0] = bk1;
    if (iend == 0)
        return count;
    int j = 1 - k;
    if (j >= 0)
        values[j] = bk2;
    if (iend == 1)
        return count;
    const int last = std::min(static_cast<int>(start.wminf - nu), iend);
    int reached = 0;
    for (int i = 2; i <= last; ++i) {
        const double previous = bk1;
        bk1 = bk2;
        twonu += 2.0;
        if (x < 1.0 ? bk1 >= xinf / twonu * x : bk1 / x >= xinf / twonu)
            break;
        bk2 = twonu / x * bk1 + previous;
        reached = i;
        ++j;
        if (j >= 0)
            values[j] = bk2;
    }
    if (reached == iend)
        return count;
    double ratio = bk2 / bk1;
    const int mplus1 = reached + 1;
    for (int i = mplus1; i <= iend; ++i) {
        twonu += 2.0;
        ratio = twonu / x + 1.0 / ratio;
        ++j;
        if (j >= 1) {
            values[j] = ratio;
        } else {
            if (bk2 >= xinf / ratio) {
                std::fill(values, values + count, naValue);
                return 0;
            }
            bk2 *= ratio;
        }
    }
    const int computed = std::max(1, mplus1 - k);
    if (computed == 1)
        values[0] = bk2;
    return multiplyRatios(values, computed, count);
}

} // namespace zolvin
