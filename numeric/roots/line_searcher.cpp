// line_searcher.cpp: bracketing and Brent's root search over a `LineSearcher`.
#include "numeric/roots/line_searcher.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <cmath>
#include <utility>

namespace zolvin {
namespace {

constexpr int maxBracketPasses = 500;
constexpr int maxRootIterations = 5000;
constexpr double rootEpsilon = 1e-15;

// The variable at x, then the function there.
double evaluateAt(LineSearcher &searcher, double *variable, double x, int index)
{
    *variable = x;
    return searcher.evaluate(index);
}

// Widens one end of the bracket away from the other by 1.6 times the
// bracket's width; while the function is NA there, by a quarter of the last
// factor again (down to 0.025). Errors of the trials are dropped first.
void widenEnd(LineSearcher &searcher, double &end, double &fend, double other, double *variable,
              int index)
{
    const double start = end;
    double w = 1.6;
    do {
        end = end + w * (start - other);
        *variable = end;
        dropRecoverableError();
        fend = searcher.evaluate(index);
        w /= 4.0;
    } while (isNA(fend) && w > 0.01);
}

// The first bracket around x0: [0.9999 x0, 1.0001 x0], [0, 0.0001] at 0.
void startBracket(double x0, double &lo, double &hi)
{
    lo = 0.9999 * x0;
    hi = 1.0001 * x0;
    if (lo == hi)
        hi += 0.0001;
    if (lo > hi)
        std::swap(lo, hi);
}

// The bracket search shared by both variants; true when a sign change is
// bracketed. byMagnitude chooses the end to widen by the larger |f|.
bool searchBracket(LineSearcher &searcher, double &lo, double &hi, double *variable, int index,
                   bool byMagnitude)
{
    startBracket(*variable, lo, hi);
    double flo = evaluateAt(searcher, variable, lo, index);
    double fhi = evaluateAt(searcher, variable, hi, index);
    for (int pass = 0;; ++pass) {
        if (isNA(flo) || isNA(fhi) || pass >= maxBracketPasses)
            return false;
        if (flo * fhi < 0.0)
            return true;
        bool widenLower;
        if (byMagnitude)
            widenLower = std::fabs(fhi) > std::fabs(flo);
        else
            widenLower = (fhi > flo && fhi > 0.0) || (fhi <= flo && fhi <= 0.0);
        if (widenLower)
            widenEnd(searcher, lo, flo, hi, variable, index);
        else
            widenEnd(searcher, hi, fhi, lo, variable, index);
    }
}

// The detail of a search failure: "\r\n" and the message of the error that
// ended it (taken, which clears it), else empty. A user break or out of
// memory stays pending and answers false: it is what the caller reports.
bool takeFailureDetail(vstring &detail)
{
    detail = vstring();
    if (!errorPending())
        return true;
    if (errorCode() == errUserBreak || errorCode() == errOutOfMemory)
        return false;
    vstring message;
    if (takeErrorMessage(message))
        detail = vstring("\r\n") + message;
    return true;
}

} // namespace

void bracketRoot(LineSearcher &searcher, double &lo, double &hi, double *variable, int index)
{
    if (errorPending())
        return;
    const double x0 = *variable;
    if (searchBracket(searcher, lo, hi, variable, index, false))
        return;
    *variable = x0;
    dropRecoverableError();
    bracketRootByMagnitude(searcher, lo, hi, variable, index);
}

void bracketRootByMagnitude(LineSearcher &searcher, double &lo, double &hi, double *variable,
                            int index)
{
    if (errorPending())
        return;
    if (searchBracket(searcher, lo, hi, variable, index, true))
        return;
    *variable = naValue;
    lo = naValue;
    hi = naValue;
    vstring detail;
    if (takeFailureDetail(detail))
        setErrorWithText(errNoControlInterval, vstring(), detail);
}

void findRoot(LineSearcher &searcher, double lo, double hi, double *variable, int index,
              double tolerance)
{
    if (errorPending())
        return;
    double a = lo;
    double b = hi;
    double fa = evaluateAt(searcher, variable, a, index);
    double fb = evaluateAt(searcher, variable, b, index);
    double c = a;
    double fc = fa;
    for (int iteration = 0; !isNA(fa) && !isNA(fb) && iteration < maxRootIterations; ++iteration) {
        const double e = b - a;
        if (std::fabs(fb) > std::fabs(fc)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = 2.0 * rootEpsilon * std::fabs(b) + tolerance / 2.0;
        const double xm = (c - b) / 2.0;
        if (std::fabs(xm) <= tol1 || fb == 0.0) {
            *variable = b;
            return;
        }
        double d = xm;
        if (std::fabs(e) >= tol1 && std::fabs(fb) < std::fabs(fa)) {
            const double s = fb / fa;
            double p;
            double q;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            if (2.0 * p < 3.0 * xm * q - std::fabs(tol1 * q) && 2.0 * p < std::fabs(e * q))
                d = p / q;
        }
        if (std::fabs(d) < tol1)
            d = d > 0.0 ? tol1 : -tol1;
        a = b;
        fa = fb;
        b += d;
        fb = evaluateAt(searcher, variable, b, index);
        if (errorPending() || isNA(fb)) {
            // One retry at half the step; the error of the failed trial stays.
            d /= 2.0;
            b -= d;
            fb = evaluateAt(searcher, variable, b, index);
        }
        if (!isNA(fb) && ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0))) {
            c = a;
            fc = fa;
        }
    }
    *variable = naValue;
    vstring detail;
    if (takeFailureDetail(detail))
        setErrorWithText(errNoRootFound, vstring(), detail);
}

} // namespace zolvin
