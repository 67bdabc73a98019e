// polynomial_roots.cpp: Laguerre's method with deflation and polishing.
#include "numeric/misc/polynomial_roots.h"

#include "core/text/error_state.h"
#include "numeric/matrix/nv_matrix.h"

#include <array>
#include <cmath>
#include <string>

namespace zolvin {

namespace {

// Laguerre iterations before giving up.
constexpr int largestIterationCount = 80;
// The residual counts as zero below this fraction of its rounding-error bound.
constexpr double residualFraction = 1e-7;
// Imaginary parts up to this fraction of the real part are rounding noise.
constexpr double realRootFraction = 4e-6;
// Fractions of the step taken on every tenth iteration (index iteration / 10).
constexpr double stepFractions[] = {0.0, 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0};

using Coefficients = std::array<ComplexNumber, largestPolynomialDegree + 1>;

// Value i of a complex array.
ComplexNumber complexAt(const complexArray &array, int i)
{
    const double *values = array.values();
    return {values[2 * i], values[2 * i + 1]};
}

// Sets value i of a complex array.
void setComplexAt(complexArray &array, int i, ComplexNumber z)
{
    double *values = array.values();
    values[2 * i] = z.re;
    values[2 * i + 1] = z.im;
}

// Error 19 with a detail that names what was found against what is needed.
void setSizeError(const std::string &detail)
{
    setErrorWithCStrings(errMatrixSize, nullptr, detail.c_str());
}

// The detail of error 122 when Laguerre's method finds no root.
std::string noRootDetail(int degree)
{
    return "- no root found by Laguerre's method for the polynomial of degree " +
           std::to_string(degree);
}

// After a failed root search on a deflated polynomial: error 122 names the
// degree of the polynomial given, not of the deflated one.
void nameDegreeOnFailure(int degree)
{
    if (errorCode() == errMaxIterations)
        forceError(errMaxIterations, vstring(), vstring(noRootDetail(degree).c_str()));
}

// Sorts roots[1..m] by real part, ascending; equal real parts keep their order.
void sortByRealPart(complexArray &roots, int m)
{
    for (int j = 2; j <= m; ++j) {
        const ComplexNumber root = complexAt(roots, j);
        int place = j - 1;
        for (; place >= 1 && complexAt(roots, place).re > root.re; --place)
            setComplexAt(roots, place + 1, complexAt(roots, place));
        setComplexAt(roots, place + 1, root);
    }
}

} // namespace

bool findPolynomialRoots(const complexArray &a, int m, complexArray &roots, bool polish)
{
    if (errorPending())
        return false;
    if (m < 0 || m > largestPolynomialDegree) {
        setSizeError("polynomial of degree " + std::to_string(m) + ", the degree must be 0 to " +
                     std::to_string(largestPolynomialDegree));
        return false;
    }
    if (a.length() < 2 * (m + 1) || roots.length() < 2 * (m + 1)) {
        setSizeError("polynomial of degree " + std::to_string(m) + " needs " +
                     std::to_string(m + 1) + " complex values in its coefficient and root arrays");
        return false;
    }
    // 1. The given coefficients, and the work copy that deflation shortens.
    Coefficients given;
    for (int i = 0; i <= m; ++i)
        given[i] = complexAt(a, i);
    Coefficients work = given;
    // 2. Each root from 0 on the deflated polynomial, the last place first.
    int iterations = 0;
    for (int j = m; j >= 1; --j) {
        ComplexNumber x{0.0, 0.0};
        if (!laguerreRoot(std::span<const ComplexNumber>(work.data(), j + 1), j, x, iterations)) {
            nameDegreeOnFailure(m);
            return false;
        }
        if (std::fabs(x.im) <= realRootFraction * std::fabs(x.re))
            x.im = 0.0;
        setComplexAt(roots, j, x);
        // Synthetic division by (z - x): the quotient's coefficients move one
        // place down.
        ComplexNumber carry = work[j];
        for (int k = j - 1; k >= 0; --k) {
            const ComplexNumber coefficient = work[k];
            work[k] = carry;
            carry = complexAdd(complexMultiply(x, carry), coefficient);
        }
        if (errorPending())
            return false;
    }
    // 3. Polishing on the undeflated polynomial removes the deflation's errors.
    if (polish) {
        for (int j = 1; j <= m; ++j) {
            ComplexNumber x = complexAt(roots, j);
            const bool found =
                laguerreRoot(std::span<const ComplexNumber>(given.data(), m + 1), m, x, iterations);
            setComplexAt(roots, j, x);
            if (!found) {
                nameDegreeOnFailure(m);
                return false;
            }
        }
    }
    // 4.
    sortByRealPart(roots, m);
    return true;
}

bool laguerreRoot(std::span<const ComplexNumber> a, int m, ComplexNumber &x, int &iterations)
{
    iterations = 0;
    if (errorPending())
        return false;
    if (m < 1 || static_cast<int>(a.size()) < m + 1) {
        setSizeError("Laguerre's method needs a degree of at least 1 and m + 1 coefficients, has "
                     "degree " +
                     std::to_string(m) + " and " + std::to_string(a.size()) + " coefficients");
        return false;
    }
    const ComplexNumber degree{static_cast<double>(m), 0.0};
    // Numerical Recipes, 2nd ed., section 9.5, routine laguer; steps as there.
    for (int i = 1; i <= largestIterationCount; ++i) {
        iterations = i;
        // 1-2. Horner's scheme gives b = p(x), d = p'(x) and f = p''(x) / 2,
        // and err the bound on the rounding error of p(x).
        ComplexNumber b = a[m];
        double err = complexModulus(b);
        ComplexNumber d{0.0, 0.0};
        ComplexNumber f{0.0, 0.0};
        const double ax = complexModulus(x);
        for (int j = m - 1; j >= 0 && !errorPending(); --j) {
            f = complexAdd(complexMultiply(x, f), d);
            d = complexAdd(complexMultiply(x, d), b);
            b = complexAdd(complexMultiply(x, b), a[j]);
            err = complexModulus(b) + ax * err;
        }
        if (errorPending())
            return false;
        // 3. A residual within the rounding error: x is a root.
        err *= residualFraction;
        if (complexModulus(b) <= err)
            return true;
        // 4. The Laguerre step's denominator, the larger of g +- sq.
        const ComplexNumber g = complexDivide(d, b);
        const ComplexNumber g2 = complexMultiply(g, g);
        const ComplexNumber h = complexSubtract(g2, complexScale(2.0, complexDivide(f, b)));
        const ComplexNumber sq = complexSqrt(
            complexScale(static_cast<double>(m - 1), complexSubtract(complexScale(m, h), g2)));
        ComplexNumber gp = complexAdd(g, sq);
        const ComplexNumber gm = complexSubtract(g, sq);
        if (errorPending())
            return false;
        const double absGp = complexModulus(gp);
        const double absGm = complexModulus(gm);
        if (absGp < absGm)
            gp = gm;
        // 5. With a zero denominator (x at a stationary point) a step of the
        // size of x in a direction that turns with the iteration.
        const ComplexNumber dx = std::fmax(absGp, absGm) > 0.0
                                     ? complexDivide(degree, gp)
                                     : complexScale(1.0 + ax, {std::cos(static_cast<double>(i)),
                                                               std::sin(static_cast<double>(i))});
        // 6. No change in x: converged as far as doubles allow.
        const ComplexNumber x1 = complexSubtract(x, dx);
        if (errorPending())
            return false;
        if (x1.re == x.re && x1.im == x.im)
            return true;
        // 7. Every tenth step a fraction of the step breaks a limit cycle.
        if (i % 10 != 0)
            x = x1;
        else
            x = complexSubtract(x, complexScale(stepFractions[i / 10], dx));
    }
    setErrorWithCStrings(errMaxIterations, nullptr, noRootDetail(m).c_str());
    return false;
}

} // namespace zolvin
