// ss_spec.h: the system matrices of one linear state-space model, as expression arrays that
// serve every observation and every coefficient vector, with their check and stationary prior.
#pragma once

#include "expr/arrays/expression_array.h"

#include <cstdint>
#include <vector>

namespace zolvin {

// The model
//   signal: y_t = d + Z a_t + e_t, var(e_t) = H
//   state:  a_(t+1) = c + T a_t + w_t, var(w_t) = Q, cov(w_t, e_t) = G (states by signals)
// with the initial mean a0 and variance P0 (an NA diagonal element marks a diffuse state).
// The matrices evaluated at observation t carry the state from t to t + 1. Owned by the
// estimation handler of one computation; the specification analysis writes the elements, the
// Kalman filter, smoother and forecasts evaluate and read them. Every operation returns at once,
// doing nothing, while an error is pending.
class ss_spec {
public:
    // Sizes the nine members and resets them. A count below 1 sets error 703 ("(" + count +
    // ") of states is not allowed", then the same for signals; the signal test is made last)
    // and leaves the members empty.
    ss_spec(int states, int signals);
    ss_spec(const ss_spec &) = delete;
    ss_spec &operator=(const ss_spec &) = delete;

    // Every element unspecified and NA, both flag arrays 0, hasCovariance and hasError 0.
    void reset();
    // After the elements are written: unspecified elements become the constant 0, those of P0
    // NA (diffuse); sets the error flags (a diagonal of H or Q that is an element equation or a
    // constant other than 0). The caller reports 721 when hasError stays 0.
    void fillDefaults();
    // Every element equation of the nine members at its stored observation; 1 when any member
    // has one.
    int evaluateAll();
    // c, T, Q, d, Z, H and G at observation t (constant expressions never again, fixed elements
    // only at t = 0); 1 when anything was evaluated. a0 and P0 are not touched.
    int evaluateAt(int t);
    // Validates the current values: NA in T, c, Q or a0 (704), a negative or NA diagonal of Q
    // (705), NA in Z, d or H (704), a negative or NA diagonal of H (705), NA in G (704); a
    // non-zero element of G latches hasCovariance. A member is tested when full is 1 or it
    // holds equations that are not constant expressions. With report 0 the error is dropped.
    // 1 when valid, 0 otherwise.
    int check(int report, int full);
    // Recomputes a0 and P0 from the stationary solution when the system holds an element
    // equation, or always with force 1: a0 = (I - T)^-1 c (0 when c is 0 or I - T is
    // singular); P0 solves P0 = T P0 T' + Q through the real Schur form of T when every
    // eigenvalue of T lies inside the unit circle, else every state is diffuse. Skipped (a0 and
    // P0 unchanged) when T, c or Q vary over time. Then evaluates the equations of a0 and P0.
    // 1 when it recomputed.
    int computeInitialConditions(int force);

    // Whether a member holds an element equation that is not a constant expression.
    static bool hasVaryingEquations(const ExpressionArray &member);
    // Whether c, T, Q, d, Z, H and G hold time-varying equations (kinds other than constant
    // expressions and fixed ones): their values may change from one observation to the next.
    bool isTimeVarying() const;

    int signalCount = 0;                         // n
    int stateCount = 0;                          // m
    UpdateVector stateIntercept;                 // c, m
    UpdateMatrix transitionMatrix;               // T, m x m
    UpdateTriangularMatrix stateErrorVariance;   // Q, order m
    UpdateVector signalIntercept;                // d, n
    UpdateMatrix loadingMatrix;                  // Z, n x m
    UpdateTriangularMatrix signalErrorVariance;  // H, order n
    UpdateMatrix errorCovariance;                // G, m x n
    UpdateVector initialStateMean;               // a0, m
    UpdateTriangularMatrix initialStateVariance; // P0, order m; NA diagonal: diffuse
    std::vector<std::int16_t> signalHasError;    // n flags
    std::vector<std::int16_t> stateHasError;     // m flags
    int hasCovariance = 0; // 1 once some element of G evaluated non-zero; cleared by reset only
    int hasError = 0;      // 1 when a signal or state has an error term

private:
    // The stationary mean and variance from the current values of T, c and Q.
    void computeStationaryMean();
    void computeStationaryVariance();
    void makeEveryStateDiffuse();
};

// Solves P = T P T' + Q for the symmetric P (m x m column-major, full) in O(m^3) by the real
// Schur form of T and back substitution on the quasi-triangular form. T and Q are m x m
// column-major (Q symmetric). False, with P of no use, when T holds NA, the Schur form fails or
// an eigenvalue of T has modulus 1 or more (no stationary solution).
[[nodiscard]] bool solveStationaryVariance(int m, const double *t, const double *q, double *p);

} // namespace zolvin
