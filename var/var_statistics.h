// var_statistics.h: the statistics of an estimated VAR derived from its stored results: those of
// each equation and those of the system.
#pragma once

namespace zolvin {

class VAR;

// One equation's statistics, NA where undefined (see each field).
struct VarEquationStatistics {
    double meanDependent = 0;    // S1 / T
    double sdDependent = 0;      // sqrt(TSS / (T - 1)); NA for T <= 1
    double rSquared = 0;         // 1 - SSR / TSS; NA unless TSS > 0
    double adjustedRSquared = 0; // 1 - (SSR / (T - k)) / (TSS / (T - 1)); NA for T <= 1 or T <= k
    double ssr = 0;              // sum of squared residuals
    double standardError = 0;    // sqrt(SSR / (T - k)); NA for T <= k
    double logLikelihood = 0;    // -(T/2)(ln(SSR / T) + ln 2 pi + 1); NA unless SSR > 1e-22
    double akaike = 0;           // (2k - 2 logL) / T
    double schwarz = 0;          // (k ln T - 2 logL) / T
    double hannanQuinn = 0;      // (2k ln ln T - 2 logL) / T
    double fStatistic = 0;       // ((TSS - SSR) / SSR) (T - k) / (k - 1); NA for k = 1 or below 0
};

// The system's statistics.
struct VarSystemStatistics {
    double determinant = 0;    // D, the determinant of the residual covariance
    double logDeterminant = 0; // ln D as twice the sum of the logs of the Cholesky pivots; NA when
                               // the factorisation (pivot ratio 1e-11) fails
    double logLikelihood = 0;  // -(T/2)(ln D + n ln 2 pi + n); NA with ln D
    int parameterCount = 0;    // k n, plus r n (and r for trend cases 1 and 4) for a VEC
    double akaike = 0;         // -2 logL / T + 2 P / T
    double schwarz = 0;        // -2 logL / T + P ln T / T
    double hannanQuinn = 0;    // -2 logL / T + 2 P ln ln T / T
};

// The statistics of equation i (0-based) of an estimated VAR; the caller has
// checked that the VAR holds its sums and that i is an equation.
VarEquationStatistics varEquationStatistics(const VAR &var, int i);
// The system statistics of an estimated VAR with a residual covariance.
VarSystemStatistics varSystemStatistics(const VAR &var);

} // namespace zolvin
