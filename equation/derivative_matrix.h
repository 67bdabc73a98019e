// derivative_matrix.h: the derivative matrix of an explicit equation: the residuals and the
// derivatives of the right-hand side with respect to each coefficient over the included
// observations, analytic where the symbolic library gives them and numeric otherwise.
#pragma once

#include "core/text/vstring.h"
#include "expr/arrays/expression_array.h"
#include "expr/symbolic/math_expr.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class coef_list;
class Maximizer;
class RPNequation;
class sample;

// The kinds of a derivative element, as the expression vector classifies it.
inline constexpr int derivativeUnspecified = 0;      // no analytic derivative: numeric
inline constexpr int derivativeNumber = 2;           // a plain number
inline constexpr int derivativeCoefficientsOnly = 3; // constant over observations
inline constexpr int derivativeDataOnly = 4;         // varies, without coefficients
inline constexpr int derivativeDataAndCoefficients = 5;

// The derivative matrix of one explicit equation for one engine: column 0 the
// residuals (left side minus right side), column 1 + i the derivative of the
// right side with respect to coefficient i of the coefficient list, each with
// one row per included observation of the sample, in order. The symbolic
// derivatives are taken once; each element that is not a plain number keeps
// its compiled expression for the matrix's life. Numbers and data-only
// elements are evaluated only outside an optimisation or at its first
// iteration. Borrows the compiled equation, the coefficient list and the
// sample, which outlive it; the coefficient values it steps are restored.
class DerivativeMatrix {
public:
    // The compiled equation's value at an observation is the right side, or,
    // written on the workfile's zero series, the left side minus the right.
    // equationText is the estimation equation ("Y = C(1)*EXP(C(2)*X)").
    DerivativeMatrix(RPNequation &compiled, coef_list &coefficients, const vstring &equationText,
                     const sample &smpl, bool analyticAllowed, bool fastDerivatives);
    ~DerivativeMatrix();
    DerivativeMatrix(const DerivativeMatrix &) = delete;
    DerivativeMatrix &operator=(const DerivativeMatrix &) = delete;

    // Takes the symbolic derivatives once (later calls do nothing): element i
    // is the derivative when it is a plain number or analytic derivatives are
    // allowed, else unspecified. A right side the symbolic library cannot
    // read leaves every element unspecified. Errors: 14 when the coefficient
    // names cannot be read; 707 "Random number generators not allowed" with
    // "in equation specification" for a random draw on either side.
    [[nodiscard]] bool buildAnalyticDerivatives(int symbolTableMode = 0);
    // The kind of element i (constants above); unspecified before the build.
    int elementKind(int i) const;
    // The text of element i; empty when unspecified.
    vstring elementText(int i) const;
    // Every element has an analytic derivative.
    bool isFullyAnalytic() const;

    // Evaluates the residuals and the derivatives at the current coefficient
    // values into the matrix, building the derivatives first when needed.
    // The optimiser running (or null) tells the first iteration and the last
    // step that scales the numeric differences. Returns the sum of squared
    // residuals; NA after an error (pending) or a user break (error 1, the
    // matrix untouched).
    double evaluate(const Maximizer *maximizer);
    // The derivative columns alone at the current coefficient values (the
    // residual column untouched), as `evaluate` writes them. False after an
    // error (pending) or a user break (error 1).
    [[nodiscard]] bool evaluateDerivatives(const Maximizer *maximizer);
    // The residuals alone at the current coefficients into column 0; their
    // sum of squares, each times the squared weight of its row when weights
    // (one per row) are given. NA when a residual is NA or on an error.
    double computeResidualsAndSSR(std::span<const double> weights);
    // The left side's values at the included observations (the dependent
    // variable as the statistics see it). False with the error pending.
    [[nodiscard]] bool computeDependent(std::vector<double> &values);

    int coefficientCount() const { return coefficientCount_; }
    int rowCount() const { return static_cast<int>(observations_.size()); }
    // Column 0 residuals, 1 .. k derivatives; rowCount values each.
    std::span<const double> column(int c) const { return columns_[c]; }
    // The addresses of the k + 1 columns, for moment matrices.
    std::vector<const double *> columnAddresses() const;
    // The observation of each row.
    std::span<const int> observations() const { return observations_; }
    // How many times the fixed columns (numbers, data only) were written.
    int fixedEvaluationCount() const { return fixedEvaluations_; }

private:
    // The compiled expression of element i, made on first use; null on error.
    RPNequation *elementEquation(int i);
    // The compiled equation (or an element's expression) over the rows into out.
    [[nodiscard]] bool evaluateRows(RPNequation &equation, std::vector<double> &out);
    // Writes the number and data-only columns.
    [[nodiscard]] bool evaluateFixedDerivatives();
    // Writes column 1 + i unless it is fixed.
    [[nodiscard]] bool evaluateDerivative(int i, const Maximizer *maximizer);
    // Column 1 + i by central differences of the compiled equation.
    [[nodiscard]] bool numericDerivative(int i, const Maximizer *maximizer);
    // The value of coefficient i, read and written in place.
    double *coefficientAddress(int i) const;

    RPNequation &compiled_;
    coef_list &coefficients_;
    vstring equationText_;
    bool analyticAllowed_ = true;
    bool fastDerivatives_ = false;
    bool differenceForm_ = false; // the compiled value is left minus right side
    int coefficientCount_ = 0;
    std::vector<int> observations_;                              // included observations, ascending
    std::vector<std::vector<double>> columns_;                   // k + 1 columns of rowCount values
    std::unique_ptr<MathSymTable> symbols_;                      // made by the build; null before
    std::unique_ptr<UpdateVector> derivatives_;                  // k elements
    std::unique_ptr<UpdateTriangularMatrix> secondDerivatives_;  // order k, left empty
    std::vector<std::unique_ptr<RPNequation>> elementEquations_; // per element; null until used
    std::unique_ptr<RPNequation> leftSide_;                      // for computeDependent
    std::vector<double> range_; // scratch: values over first .. last of the rows
    std::vector<double> plus_;  // scratch of the numeric differences
    std::vector<double> minus_; // scratch of the numeric differences
    int fixedEvaluations_ = 0;
};

} // namespace zolvin
