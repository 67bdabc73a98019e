// svar_dense_internal.h: the small dense matrices of the structural VAR's likelihood: row-major
// squares and rectangles with products, Kronecker products, LU inverse and determinant.
#pragma once

#include "numeric/linalg/linalg.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zolvin::svar_dense {

// A rows x cols matrix, element (i, j) at i * cols + j.
struct Dense {
    int rows = 0;
    int cols = 0;
    std::vector<double> v;

    Dense() = default;
    Dense(int r, int c, double fill = 0.0)
        : rows(r), cols(c), v(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), fill)
    {
    }
    double &operator()(int i, int j) { return v[static_cast<std::size_t>(i) * cols + j]; }
    double operator()(int i, int j) const { return v[static_cast<std::size_t>(i) * cols + j]; }
};

inline Dense identity(int n)
{
    Dense m(n, n);
    for (int i = 0; i < n; ++i)
        m(i, i) = 1.0;
    return m;
}

inline Dense transpose(const Dense &a)
{
    Dense t(a.cols, a.rows);
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < a.cols; ++j)
            t(j, i) = a(i, j);
    return t;
}

inline Dense multiply(const Dense &a, const Dense &b)
{
    Dense c(a.rows, b.cols);
    for (int i = 0; i < a.rows; ++i)
        for (int k = 0; k < a.cols; ++k) {
            const double x = a(i, k);
            if (x == 0.0)
                continue;
            for (int j = 0; j < b.cols; ++j)
                c(i, j) += x * b(k, j);
        }
    return c;
}

inline Dense kronecker(const Dense &a, const Dense &b)
{
    Dense k(a.rows * b.rows, a.cols * b.cols);
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < a.cols; ++j)
            for (int p = 0; p < b.rows; ++p)
                for (int q = 0; q < b.cols; ++q)
                    k(i * b.rows + p, j * b.cols + q) = a(i, j) * b(p, q);
    return k;
}

inline double trace(const Dense &a)
{
    double t = 0.0;
    for (int i = 0; i < a.rows && i < a.cols; ++i)
        t += a(i, i);
    return t;
}

// LU with partial pivoting of a square matrix: the determinant, and the
// inverse when wanted. False for a singular matrix: a pivot that is zero, NA
// or below 1e-14 of the largest element.
inline bool luInverse(const Dense &a, double &determinant, Dense *inverse)
{
    const int n = a.rows;
    Dense lu = a;
    Dense inv = identity(n);
    double largest = 0.0;
    for (double x : a.v) {
        if (!std::isfinite(x))
            return false;
        largest = std::max(largest, std::fabs(x));
    }
    determinant = 1.0;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(lu(r, c)) > std::fabs(lu(pivot, c)))
                pivot = r;
        const double p = lu(pivot, c);
        if (p == 0.0 || std::fabs(p) <= 1e-14 * largest) {
            determinant = 0.0;
            return false;
        }
        if (pivot != c) {
            for (int j = 0; j < n; ++j) {
                std::swap(lu(c, j), lu(pivot, j));
                std::swap(inv(c, j), inv(pivot, j));
            }
            determinant = -determinant;
        }
        determinant *= p;
        for (int j = 0; j < n; ++j) {
            lu(c, j) /= p;
            inv(c, j) /= p;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double f = lu(r, c);
            if (f == 0.0)
                continue;
            for (int j = 0; j < n; ++j) {
                lu(r, j) -= f * lu(c, j);
                inv(r, j) -= f * inv(c, j);
            }
        }
    }
    if (inverse)
        *inverse = inv;
    return true;
}

// The inverse of a symmetric positive semi-definite matrix through its
// Cholesky factor; false (near singular) when a pivot keeps less than 1e-11
// (the pivot ratio of the estimators) of its diagonal element, or is not positive.
inline bool symmetricInverse(const Dense &a, Dense &inverse)
{
    const int n = a.rows;
    Dense l(n, n);
    for (int j = 0; j < n; ++j) {
        double d = a(j, j);
        for (int k = 0; k < j; ++k)
            d -= l(j, k) * l(j, k);
        if (!(d > 0.0) || d <= choleskyTolerance * std::fabs(a(j, j)))
            return false;
        l(j, j) = std::sqrt(d);
        for (int i = j + 1; i < n; ++i) {
            double s = a(i, j);
            for (int k = 0; k < j; ++k)
                s -= l(i, k) * l(j, k);
            l(i, j) = s / l(j, j);
        }
    }
    // L^-1 by forward substitution, then (L^-1)' L^-1.
    Dense li(n, n);
    for (int c = 0; c < n; ++c) {
        li(c, c) = 1.0 / l(c, c);
        for (int i = c + 1; i < n; ++i) {
            double s = 0.0;
            for (int k = c; k < i; ++k)
                s -= l(i, k) * li(k, c);
            li(i, c) = s / l(i, i);
        }
    }
    inverse = multiply(transpose(li), li);
    return true;
}

} // namespace zolvin::svar_dense
