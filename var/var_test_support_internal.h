// var_test_support_internal.h: the VAR tests' fixtures: an estimated VAR(2) in three variables
// with a constant, filled with hand-chosen coefficients, and a small VEC.
#pragma once

#include "core/text/vstring.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "var/var_object.h"

#include <memory>

namespace zolvin::var_testing {

// A_1 and A_2 of the fixture, (equation, variable); var/testdata/var_matrices_reference.py
// holds the same numbers.
inline constexpr double fixtureA1[3][3] = {{0.5, 0.1, 0.0}, {0.2, 0.3, 0.1}, {-0.1, 0.2, 0.4}};
inline constexpr double fixtureA2[3][3] = {{-0.2, 0.05, 0.1}, {0.0, -0.1, 0.05}, {0.1, 0.0, -0.15}};
inline constexpr double fixtureSigma[3][3] = {{1.0, 0.3, 0.2}, {0.3, 0.8, 0.1}, {0.2, 0.1, 0.5}};
inline constexpr int fixtureT = 200;
inline constexpr int fixtureK = 7;

inline void setElement(Matrix &m, int row, int column, double value)
{
    *m.elementAddress(column, row) = value;
}
inline double element(const Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}

// Inverse moments of the fixture: 0.02 / (1 + |i - j|) + 0.05 on the diagonal.
inline double fixtureMoment(int i, int j)
{
    return 0.02 / (1 + (i > j ? i - j : j - i)) + (i == j ? 0.05 : 0.0);
}

// The estimated VAR(2) with C over Y1 Y2 Y3: coefficients in the layout
// row v*2 + j (variable v at lag j + 1), C in row 6; SSR 0.386, 0.5, 0.6.
inline void fillEstimatedVar(VAR &var)
{
    var.setSpecification(vstring("Y1 Y2 Y3"), vstring("1 2"), 0, nullptr, 0, 1, nullptr);
    var.exogenousText = vstring("C");
    var.sampleText = vstring("1960Q2 2010Q1");
    var.dependentNames = vstring("Y1 Y2 Y3");
    var.regressorNames = vstring("Y1(-1) Y1(-2) Y2(-1) Y2(-2) Y3(-1) Y3(-2) C");
    var.equationCount = 3;
    var.coefficientCount = fixtureK;
    var.observationCount = fixtureT;
    var.lagCount = 2;
    var.maxLag = 2;
    var.estimated = 1;
    var.estimatedAt = 1234567890;
    var.coefficients = std::make_unique<Matrix>(3, fixtureK);
    var.coefficientSE = std::make_unique<Matrix>(3, fixtureK);
    var.equationSums = std::make_unique<Matrix>(3, 3);
    for (int e = 0; e < 3; ++e) {
        for (int v = 0; v < 3; ++v) {
            setElement(*var.coefficients, v * 2, e, fixtureA1[e][v]);
            setElement(*var.coefficients, v * 2 + 1, e, fixtureA2[e][v]);
        }
        setElement(*var.coefficients, 6, e, 0.01 * (e + 1));
        for (int row = 0; row < fixtureK; ++row)
            setElement(*var.coefficientSE, row, e, 0.05 + 0.001 * row + 0.01 * e);
        setElement(*var.equationSums, 0, e, 1.5 + e);
        setElement(*var.equationSums, 1, e, 10.25 + e);
    }
    setElement(*var.equationSums, 2, 0, 0.386);
    setElement(*var.equationSums, 2, 1, 0.5);
    setElement(*var.equationSums, 2, 2, 0.6);
    var.residualCovariance = std::make_unique<TriangularMatrix>(3);
    for (int col = 0; col < 3; ++col)
        for (int row = col; row < 3; ++row)
            *var.residualCovariance->elementAddress(col, row) = fixtureSigma[row][col];
    var.inverseMoments = std::make_unique<TriangularMatrix>(fixtureK);
    for (int col = 0; col < fixtureK; ++col)
        for (int row = col; row < fixtureK; ++row)
            *var.inverseMoments->elementAddress(col, row) = fixtureMoment(row, col);
    var.headerLineCount = 3;
    var.headerLines[0] = vstring("Sample (adjusted): 1960Q2 2010Q1");
    var.headerLines[1] = vstring("Included observations: 200 after adjustments");
    var.headerLines[2] = vstring("Excluded observations: 0");
}

// A VEC in two variables with one relation and one difference lag:
// alpha = (-0.2, 0.1)', beta = (1, -0.8)', Gamma_1 = [[0.3, 0.1], [0.05, 0.2]],
// a constant after the lagged terms.
inline void fillEstimatedVec(VAR &var)
{
    var.setSpecification(vstring("X Z"), vstring("1 1"), 1, nullptr, 2, 1, nullptr);
    var.dependentNames = vstring("D(X) D(Z)");
    var.equationCount = 2;
    var.coefficientCount = 4;
    var.observationCount = 100;
    var.lagCount = 1;
    var.maxLag = 1;
    var.estimated = 1;
    var.coefficients = std::make_unique<Matrix>(2, 4);
    const double alpha[2] = {-0.2, 0.1};
    const double gamma[2][2] = {{0.3, 0.1}, {0.05, 0.2}};
    for (int e = 0; e < 2; ++e) {
        setElement(*var.coefficients, 0, e, alpha[e]);
        setElement(*var.coefficients, 1, e, gamma[e][0]);
        setElement(*var.coefficients, 2, e, gamma[e][1]);
        setElement(*var.coefficients, 3, e, 0.5);
    }
    var.cointVectors = std::make_unique<Matrix>(1, 2);
    setElement(*var.cointVectors, 0, 0, 1.0);
    setElement(*var.cointVectors, 1, 0, -0.8);
    var.residualCovariance = std::make_unique<TriangularMatrix>(2);
    *var.residualCovariance->elementAddress(0, 0) = 1.0;
    *var.residualCovariance->elementAddress(1, 1) = 1.0;
}

} // namespace zolvin::var_testing
