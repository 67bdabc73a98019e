// system_fiml.h: full-information maximum likelihood of a system: the concentrated log likelihood
// under normal errors, the Jacobian of the residuals with respect to the endogenous variables and
// its derivatives, the scores and the information matrix the optimiser steps with.
#pragma once

#include "numeric/matrix/triangular_matrix.h"
#include "numeric/optim/maximizer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin {

class coef_list;
class MathExpr;
class RPNequation;
class SysHandler;
class SystemStack;

// ln 2 pi, formed once as ln pi + ln 2.
double logTwoPi();
// The objective of a failed evaluation: minus the largest double.
inline constexpr double fimlFailureValue = -1.7976931348623157e308;

// The likelihood of a set-up system over the stack's residuals. With e_t the
// residuals y - f of observation t, J_t the Jacobian de_t/dy_t over the
// equations' left-hand variables and Sigma the residual covariance:
//   ln L = -n m (1 + ln 2 pi) / 2 - n ln det Sigma / 2 + sum_t ln |det J_t|.
// The score of observation t, Sigma held, is D_t' Sigma^-1 e_t (D the
// derivatives of the fitted values) plus tr(J_t^-1 dJ_t/db); the
// information is A - C' V^-1 C, the outer products of the scores with the
// covariance parameters partialled out (v_t = vech(Sigma - e_t e_t'),
// diagonal halved). Analytic where the symbolic derivatives give every
// element, else from numeric scores of the contributions.
//
// Borrows the handler and the stack, which outlive it; the coefficients are
// the workfile's, stepped in place.
class SystemFiml final : public BaseHandler {
public:
    SystemFiml(SysHandler &handler, SystemStack &stack);
    ~SystemFiml() override;
    SystemFiml(const SystemFiml &) = delete;
    SystemFiml &operator=(const SystemFiml &) = delete;

    // Set-up: 31 "ARMA terms not allowed in this procedure" with AR terms;
    // the derivative analysis; 636 when the left-hand variables are not one
    // per equation; the Jacobian's elements and their derivatives (707 for a
    // random draw, 14 when the coefficient names cannot be read).
    bool prepare();
    // Runs the optimiser from the current coefficients: the line search from
    // 0.1 with bhhh, else Marquardt from 0.01 with floor 0.001. Its closing
    // line goes to the handler's messages; the inverse information into
    // covariance. Answers the optimiser's status (0 converged), -1 with the
    // error pending.
    int estimate(bool bhhh, TriangularMatrix &covariance);

    // ln L at the current coefficients; the failure value for a Sigma that is
    // not positive definite or a singular Jacobian; NA on a user break.
    double logLikelihood();
    // sum_t ln |det J_t|; NA when a determinant is 0 or NA.
    double logJacobian();
    // The gradient (k) and the information (order k) at the current
    // coefficients. False with the error pending.
    bool information(std::vector<double> &gradient, TriangularMatrix &information);
    // Whether the scores are analytic (else numeric).
    bool analyticScores() const;
    // Every Jacobian element is free of observations.
    bool jacobianConstant() const { return jacobianConstant_; }

    void addMessage(const vstring &text, int flag) override;

private:
    struct Element {
        int kind = 0; // element_class.h kinds; 0 unspecified
        double value = 0.0;
        std::unique_ptr<RPNequation> equation;
        int linear = -1; // a numeric element's form is linear in its variable; -1 not yet known
        std::uint64_t boundPass = 0; // the pass its equation was last bound to the data in
    };
    bool analyzeJacobian();
    // Starts a pass over the observations (a likelihood, the contributions, the
    // scores): the elements' equations and the residual forms are bound to the
    // data once in it, at first use, not at every observation. The coefficients
    // are stepped in place between passes, which keeps what they are bound to.
    void startPass() { ++pass_; }
    bool makeElement(Element &target, const MathExpr &expression);
    // J_t into jacobian_ (m x m by rows). False with the error pending.
    bool evaluateJacobian(int position, double relativeStep, double minimumStep, bool fast);
    bool evaluateElement(Element &element, int obs);
    // ln |det J| of jacobian_ and, when wanted, J^-1 into inverse; NA when singular.
    double logAbsDeterminant(std::vector<double> *inverse) const;
    // Residuals and Sigma at the current coefficients; Sigma^-1 too when asked.
    bool residualsAndSigma(bool inverse);
    // l_t for every position with Sigma as last computed; their sum.
    double contributions(std::vector<double> &out);
    bool analyticInformation(std::vector<double> &g, std::vector<double> &scores);
    bool numericScores(std::vector<double> &scores);
    bool fillInformation(const std::vector<double> &scores, std::vector<double> &g,
                         TriangularMatrix &info);
    static double objectiveCallback(BaseHandler *base, double *out);
    static void gradientCallback(BaseHandler *base, TriangularMatrix *moments);
    double coefficient(int c) const;
    void setCoefficient(int c, double value);

    SysHandler &handler_;
    SystemStack &stack_;
    int equations_ = 0;
    int observations_ = 0;
    int k_ = 0;
    std::vector<Element> jacobianElements_;                 // m x m by rows
    std::vector<std::vector<Element>> jacobianDerivatives_; // [c][i * m + j]
    bool jacobianIncomplete_ = false;
    bool jacobianDerivativesIncomplete_ = false;
    bool jacobianConstant_ = true;
    bool jacobianDerivativesConstant_ = true;
    std::vector<double> jacobian_;     // m x m by rows, the last evaluation
    TriangularMatrix sigma_{0};        // residual covariance of the last evaluation
    std::vector<double> sigmaInverse_; // m x m by rows
    double logDetSigma_ = 0.0;
    std::uint64_t pass_ = 0;
    std::uint64_t residualFormsPass_ = 0; // the pass the residual forms were last bound in
};

} // namespace zolvin
