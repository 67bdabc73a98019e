// kalman_smoother.h: the fixed-interval Kalman smoother in disturbance form over the stored
// results of one filter run: smoothed states, signals and disturbances with their variances,
// kept per observation on request and copied out one row per observation.
#pragma once

#include "numeric/matrix/matrix_kernels.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class BaseMatrix;
class kalman_filter;
class Matrix;
class nvMatrix;
class TriangularMatrix;
class Vector;

// Result kinds of the smoother: bits that callers combine; each is offered under its @-member
// keyword.
enum : std::uint32_t {
    smootherStateWeight = 1,                    // @SM_R: r_t, m
    smootherSmoothingError = 2,                 // @SM_E: u_t, n
    smootherStateWeightVariance = 4,            // @SM_N: N_t, sym m
    smootherErrorWeightVariance = 8,            // @SM_D: D_t, sym n
    smootherDerivative = 16,                    // @SM_DERIV: sym m + n, not filled
    smootherSignal = 32,                        // @SM_SIGNAL: Z a^ + d, n
    smootherSignalVariance = 64,                // @SM_SIGNALCOV: Z V Z', sym n
    smootherSignalSe = 128,                     // @SM_SIGNALSE, n
    smootherSignalDisturbance = 256,            // @SM_SIGNALERR: e^, n
    smootherSignalDisturbanceVariance = 512,    // @SM_SIGNALERRCOV, sym n
    smootherSignalDisturbanceSe = 1024,         // @SM_SIGNALERRSE, n
    smootherSignalDisturbanceStd = 2048,        // @SM_SIGNALERRSTD, n
    smootherState = 0x1000,                     // @SM_STATE: a^, m; N + 1 entries
    smootherStateVariance = 0x2000,             // @SM_STATECOV: V, sym m; N + 1 entries
    smootherStateSe = 0x4000,                   // @SM_STATESE, m; N + 1 entries
    smootherStateDisturbance = 0x8000,          // @SM_STATEERR: w^, m
    smootherStateDisturbanceVariance = 0x10000, // @SM_STATEERRCOV, sym m
    smootherStateDisturbanceSe = 0x20000,       // @SM_STATEERRSE, m
    smootherStateDisturbanceStd = 0x40000,      // @SM_STATEERRSTD, m
    smootherCrossCovariance = 0x80000,          // @SM_CROSSERRCOV, m x n
};

// The kinds that need the variance recursion.
inline constexpr std::uint32_t smootherVarianceKinds =
    4 | 8 | 64 | 128 | 512 | 1024 | 2048 | 0x2000 | 0x4000 | 0x10000 | 0x20000 | 0x40000 | 0x80000;

// Owned by the estimation handler next to its filter. Every operation returns at once, changing
// nothing, while an error is pending; failures go through the error state.
class kalman_smoother {
public:
    explicit kalman_smoother(kalman_filter &filter);
    ~kalman_smoother();
    kalman_smoother(const kalman_smoother &) = delete;
    kalman_smoother &operator=(const kalman_smoother &) = delete;

    // Makes the requested kinds available for every observation: nothing when every one is
    // computed and the filter is not stale; the full pass when a variance kind is requested,
    // the fast pass (weights, disturbances and one forward recursion) otherwise. When the
    // filter is stale, or the last pass stopped early, every kind computed before is computed
    // again with the request.
    void run(std::uint32_t kinds);
    void backwardPass(std::uint32_t kinds);
    void fastPass(std::uint32_t kinds);

    // --- Result storage ---
    void allocateResults(std::uint32_t kinds);
    // Entry t of a kind's list (error 500 for a kind outside the routine's family).
    void storeVector(std::uint32_t kind, int t, const BaseMatrix &object);
    void storeSym(std::uint32_t kind, int t, const BaseMatrix &object);
    void storeCrossCovariance(std::uint32_t kind, int t, const BaseMatrix &object);
    // Runs the smoother for the kind and writes entries 0 .. N - 1 into rows first .. first +
    // N - 1 of the matrix, or into observations first + t of the series of the list, in the
    // objects' storage order. Error 500, nothing written, for a kind outside the twenty or a
    // target narrower than the kind's width (or with fewer than first + N rows).
    void copyToMatrix(std::uint32_t kind, Matrix &matrix, int firstRow);
    void copyToSeries(std::uint32_t kind, std::span<const SeriesTarget> series, int first);
    void dropResults(std::uint32_t kinds);
    void clearResults();
    // Entry t of a kind's list; null when the kind is not stored.
    const nvMatrix *result(std::uint32_t kind, int t) const;
    int resultCount(std::uint32_t kind) const;
    // The number of values of one entry of the kind; 0 for a kind outside the twenty.
    int kindWidth(std::uint32_t kind) const;

    std::uint32_t computedKinds = 0;
    std::vector<double> initialWeight; // r_(-1) after a pass

private:
    void runPass(std::uint32_t kinds, bool statesByRecursion);
    void setUpObservation(int t, bool first);
    void loadStackedSystem();
    void weightStep(int t);
    void varianceStep(int t);
    void disturbanceStep(int t);
    void disturbanceVarianceStep(int t);
    void gatherOpenColumns(int t);
    void smoothedStateStep(int t, bool means, bool variances);
    void storeValues(std::uint32_t kind, int t, const double *values);
    void storeFullSym(std::uint32_t kind, int t, const double *full, int order, int lead);
    void storeRoots(std::uint32_t kind, int t, const double *full, int order, int lead);
    void storeStandardised(std::uint32_t kind, int t, const double *values, const double *full,
                           int order, int lead);
    void findCopyRows();

    kalman_filter &filter_; // not owned
    int m_ = 0;
    int n_ = 0;
    int observations_ = 0;
    bool variance_ = false; // the pass runs the variance recursion
    bool disturbanceVariance_ = false;
    // The last pass ran to its end: a pass stopped by an error or a user break leaves lists
    // partly filled, and the next request computes them again.
    bool complete_ = false;

    // The stacked system as library objects and as dense copies.
    std::unique_ptr<Vector> stackedConstant;
    std::unique_ptr<Matrix> stackedTransposed;
    std::unique_ptr<TriangularMatrix> jointVariance;
    std::vector<double> t_, z_, c_, d_, omega_; // T (m x m), Z (n x m), c, d, Omega (full)

    // Quantities of the observation in hand, spread over all n signals.
    std::vector<double> v_, fInverse_, gain_;    // v (n), F^-1 (n x n), L (m x n)
    std::vector<double> r_, running_, u_;        // r_t, r_(t-1), u_t
    std::vector<double> n_t_, nRunning_;         // N_t, N_(t-1) (m x m)
    std::vector<double> nl_, d_t_;               // N_t L (m x n), D_t (n x n)
    std::vector<double> disturbance_;            // (w^; e^)
    std::vector<double> s_, dv_;                 // S_t and Omega S_t Omega ((m + n)^2)
    std::vector<double> p_, a_, v_t_;            // P_t, a^, V_t (m x m)
    std::vector<double> productIn_, productOut_; // the vectors P_t multiplies and P_t times them
    std::vector<double> signalWork_;             // Z' and V Z' (m x n each)
    // V_t packed, for the observations' parities when the kind is not kept, and V_(t+1).
    std::array<std::vector<double>, 2> vPacked_;
    const double *vNextPacked_ = nullptr;
    // The next observation's P_t and V_t, fetched ahead while N is formed (null: none).
    const double *prefetchRead_ = nullptr;
    double *prefetchWrite_ = nullptr;
    std::vector<double> work_, m_t_; // m x m work; M = T - L Z
    std::vector<double> scratch_;
    std::vector<int> mStart_, mRow_; // M's non-zeros by columns
    std::vector<int> tStart_, tRow_; // T's non-zeros by columns
    std::vector<double> tValue_;
    // Each column of T by its last entry, in runs of columns whose last entries lie in
    // consecutive rows, and its further entries (only for the columns Z does not load).
    struct ColumnRun {
        int firstColumn;
        int endColumn;
        int firstRow;
    };
    std::vector<ColumnRun> columnRuns_;
    std::vector<int> lastRow_;
    std::vector<double> lastValue_;
    std::vector<int> extraStart_, extraRow_;
    std::vector<double> extraValue_;
    std::vector<int> longColumns_;         // the columns with further entries listed
    std::vector<int> denseExtraRows_;      // the rows of T whose further entries are kept dense
    std::vector<double> denseExtraValues_; // m for each of them
    std::vector<int> touchedColumns_;      // the columns where Z has a non-zero
    std::vector<double> zeroColumn_;       // m zeros
    std::vector<char> plainColumn_;        // M' N M's column without the product vector
    std::vector<double> mValue_;
    std::vector<char> touched_; // the columns of Z with a non-zero

    // Rows of T that copy one state with coefficient 1 and no disturbance: V_t(j_r, j_s) =
    // V_(t+1)(r, s) for two such rows r and s (the columns j are the copied states).
    std::vector<int> copyRow_;      // per column j of V_t: the row r copying it, or -1
    std::vector<int> openColumns_;  // the columns no row copies
    std::vector<int> openPosition_; // per column: its place among the open ones, or -1
    // Rows firstRow .. endRow - 1 of V_t taking rows firstSource .. of V_(t+1) (-1: open rows).
    struct CopyRun {
        int firstRow;
        int endRow;
        int firstSource;
    };
    std::vector<CopyRun> copyRuns_;
    std::vector<char> openNonZero_;  // per open column: P_t(:, c) has a non-zero
    bool openGathered_ = false;      // the open columns of P_t are in openValues_
    std::vector<int> openSlot_;      // per open column: its vector among P_t's, or -1
    std::vector<double> openValues_; // per open column: P(:, c), then V(:, c) (m each)
    bool copyRowsValid_ = false;

    std::array<std::vector<std::unique_ptr<nvMatrix>>, 20> lists_;
};

} // namespace zolvin
