// kalman_filter.h: the Kalman filter of one state-space computation: initial state and diffuse
// priors, the recursion with partly or wholly missing signals, the result kinds it keeps, the
// Gaussian log likelihood and the services the smoother uses.
#pragma once

#include "numeric/matrix/matrix_kernels.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class BaseMatrix;
class Matrix;
class nvMatrix;
class ss_spec;
class TriangularMatrix;
class Vector;

// The signals of one computation: N observations of n signals; NA is a missing signal. Stands
// in for the estimation handler until it exists; the filter keeps a reference.
class SignalData {
public:
    virtual ~SignalData() = default;
    virtual int observationCount() const = 0;
    // Signal j at observation t (0-based).
    virtual double signalValue(int t, int j) const = 0;
};

// Signals held as a matrix: one row per observation, one column per signal.
class MatrixSignalData final : public SignalData {
public:
    explicit MatrixSignalData(const Matrix &values) : values_(values) {}
    int observationCount() const override;
    double signalValue(int t, int j) const override;

private:
    const Matrix &values_; // not owned
};

// Result kinds: bits that callers combine; each is offered under its @-member keyword.
enum : std::uint32_t {
    kalmanPredictedSignal = 1,             // @PRED_SIGNAL: Z a + d, n
    kalmanPredictedSignalVariance = 2,     // @PRED_SIGNALCOV: Z P Z' + H, sym n
    kalmanPredictedSignalSe = 4,           // @PRED_SIGNALSE
    kalmanPredictionError = 8,             // @PRED_ERR: v, k
    kalmanPredictionErrorVariance = 16,    // @PRED_ERRCOV: F, sym k
    kalmanPredictionErrorInverse = 32,     // @PRED_ERRCOVINV: F^-1, sym k
    kalmanPredictionErrorSe = 64,          // @PRED_ERRSE
    kalmanStandardisedError = 128,         // @PRED_ERRSTD
    kalmanPredictionGain = 256,            // @CURR_GAIN: L, m x k
    kalmanStateUpdate = 512,               // @PRED_STATEERR: K v, m
    kalmanFilteredState = 1024,            // @CURR_STATE, m
    kalmanFilteredSignalError = 2048,      // @CURR_ERR, n
    kalmanFilteredStateVariance = 4096,    // @CURR_STATECOV, sym m
    kalmanFilteredStateSe = 8192,          // @CURR_STATESE
    kalmanPredictedState = 0x4000,         // @PRED_STATE, m; N + 1 entries
    kalmanPredictedStateVariance = 0x8000, // @PRED_STATECOV, sym m; N + 1 entries
    kalmanPredictedStateSe = 0x10000,      // @PRED_STATESE, m; N + 1 entries
};

// Owned by the estimation handler, built right after the system matrices; keeps references to
// the signals and the system, never owns them. The running prediction (a, P), the quantities of
// the observation in hand and the stored results per kind. Every operation returns at once,
// changing nothing, while an error is pending; failures go through the error state.
class kalman_filter {
public:
    // The busy pump called between observations; tests replace it.
    using PumpFunction = int (*)();

    // Prepares the storage, recomputes the system's own initial conditions and puts the
    // default prior in place: a0 = 0, every state diffuse at 1e6 times the diffuse scale.
    kalman_filter(const SignalData &handler, ss_spec &spec);
    ~kalman_filter();
    kalman_filter(const kalman_filter &) = delete;
    kalman_filter &operator=(const kalman_filter &) = delete;

    // --- Initial state ---
    // Copies the prior (mean: m elements, variance: order m); a state whose variance diagonal
    // is NA becomes diffuse at 1e6 times the diffuse scale (the largest of 1 and the diagonals
    // of Q and H evaluated at the first observation), uncorrelated with the others. Error 704
    // for an NA mean element, 705 for an NA element or negative diagonal of the variance
    // between non-diffuse states. Marks the stored results stale.
    void initialize(const Vector &mean, const TriangularMatrix &variance);
    // The largest of 1 and the non-NA diagonal elements of Q and H as the system holds them.
    double diffuseScale() const;

    // --- Recursion ---
    // Runs the filter over the whole sample when a requested kind is not stored or the
    // results are stale. Error 15 when F cannot be inverted (the run stops there), the system
    // check's errors (704 and 705 only at observations with a missing signal are dropped), a
    // user break from the pump.
    void run(std::uint32_t kinds);
    void runRange(std::uint32_t kinds, int first, int end);
    void filterObservations(int first, int end);
    void startRecursion(int t);
    void step(int t);
    void prepareObservation(int t);
    void selectAvailableSignals(int t);
    // target = Z x + d and target = T x + c with the full matrices as last evaluated (x and
    // target may be the same vector for the second).
    void signalFromState(const Vector &x, Vector &target);
    void advanceStateMean(const Vector &x, Vector &target);

    // --- Likelihood ---
    // The Gaussian log likelihood of the sample in prediction-error form; with contributions
    // (N + 1 elements) element 0 becomes 0 and element t + 1 the contribution of observation
    // t (NA without signals). NA with an error pending on entry; the lowest finite double
    // when a contribution cannot be formed (F not positive definite), the error state clear.
    // Reads the stored v and F^-1 after a run for kinds 8 and 32 that is not stale, else
    // recurses from the initial state.
    double logLikelihood(Vector *contributions);
    double observationLogLikelihood(int t, int stored);

    // --- Results ---
    void allocateResults(std::uint32_t kinds, int observations);
    void clearResults();
    // Entry t of a kind's list; null when the kind is not stored.
    const nvMatrix *result(std::uint32_t kind, int t) const;
    // The number of entries of a kind's list.
    int resultCount(std::uint32_t kind) const;

    // --- Copies out (kalman_extract.cpp) ---
    // Runs the filter for the kind and writes observation t into row t of the matrix, or into
    // observation first + t of the series of the list (one per element, in element order). The
    // kinds of the available signals are spread over all n: NA for a missing signal (0 in the
    // gain); a sym as its packed lower triangle by columns, the gain by signals (state j of
    // signal s at s m + j). Error 500, nothing written, for another kind or a target with
    // fewer rows than N or fewer columns (series) than the kind's width.
    void extractToMatrix(std::uint32_t kind, Matrix &matrix);
    void extractToSeries(std::uint32_t kind, std::span<const SeriesTarget> series, int first);
    // The number of values of one row of the kind; 0 for a kind that is none.
    int kindWidth(std::uint32_t kind) const;
    // The elements of the object, in storage order, into row t of the matrix or at the
    // observation of the series of the list.
    static void storeRow(Matrix &matrix, int t, const nvMatrix &object);
    static void storeSeriesRow(std::span<const SeriesTarget> series, int observation,
                               const nvMatrix &object);

    // --- Services for the smoother ---
    // (c; d), (T; Z) and [[Q, G], [G', H]] of the observation prepared last, over all n
    // signals; the targets are sized by the caller (m + n rows, m columns).
    void buildStackedSystem(int t, Vector &constants, Matrix &matrix, TriangularMatrix &variance);
    // The position of the signal among the available signals of t; -1 when it is missing.
    int availablePosition(int t, int signal);
    // From the initial state and the state disturbances (N vectors of m): signals[t] = Z x_t
    // + d and states[t + 1] = T x_t + c + disturbance t; states[0] = initial state.
    void forwardRecursion(const Vector &initialState, std::vector<Vector *> &signals,
                          std::vector<Vector *> &states,
                          const std::vector<const Vector *> &stateDisturbances);

    void setPump(PumpFunction pump) { pump_ = pump; }

    // The running prediction: after a whole pass, the state mean (m) and variance (m x m,
    // column-major, read from its lower triangle) predicted beyond the last observation.
    const std::vector<double> &runningMean() const { return a_; }
    const std::vector<double> &runningVariance() const { return p_; }

    // The prior in use.
    const Vector &initialState() const { return *initialState_; }
    const TriangularMatrix &initialVariance() const { return *initialVariance_; }

    int diffuseCount = 0;            // states whose prior is diffuse
    int availableCount = 0;          // k of the observation in hand
    int informativeObservations = 0; // observations with at least one signal
    int partialObservations = 0;     // observations with some, not all, signals missing
    std::vector<int> missingCount;   // per observation: missing signals
    std::vector<int> availableIndex; // signal of the i-th available one; -1 after k
    int stale = 1;                   // 1 after initialize, 0 after a completed run
    std::uint32_t computedKinds = 0; // kinds whose lists exist

private:
    friend class kalman_smoother; // works on the stored results and the system copies
    // The filter run for the kind, then each observation through the writer makeRow(t) gives.
    template <class MakeRow> void extractRows(std::uint32_t kind, MakeRow makeRow);
    void prepareStorage();
    // Copies c, T, Q, d, Z, H and G as last evaluated and finds the non-zeros of T and Z.
    void copySystem();
    bool invertVariance();
    // False when F could not be inverted (error 15 set).
    [[nodiscard]] bool predictionStep(int t);
    void updateStep(int t);
    void advanceStep(int t);
    void finishVarianceColumn(int col, double *column, bool allMissing, bool &same);
    void sparseVarianceUpdate(bool allMissing, bool &same);
    void storeResults(std::uint32_t kind, int t, const double *values, int count);
    void storeSymResult(std::uint32_t kind, int t, const double *full, int order, int lead);
    void storeGainResult(int t);
    void storeStateResults(int t);
    bool storedInverseLogDet(const TriangularMatrix &inverse, double &logDet) const;
    // True when observations from t on can go through scalarLikelihood: one state and one
    // signal, time-invariant matrices already copied, nothing stored, nothing to recheck.
    bool scalarRoad(int t) const;
    // The recursion and the contributions of step() and observationLogLikelihood() for one
    // state and one signal on scalars, the same operations in the same order, from
    // observation t on; adds to sum, writes out[t + 1] when out is given. Returns the
    // observation it stopped before: the end, one whose F cannot be inverted (left to step()
    // for the error), or -1 after a break from the pump.
    int scalarLikelihood(int t, double *out, double &sum);

    const SignalData &handler_; // not owned
    ss_spec &spec_;             // not owned
    PumpFunction pump_;
    int m_ = 0; // states
    int n_ = 0; // signals
    int observations_ = 0;
    std::unique_ptr<Vector> initialState_;
    std::unique_ptr<TriangularMatrix> initialVariance_;

    // The system as dense column-major copies, refreshed per evaluation.
    std::vector<double> c_, t_, q_, d_, z_, h_, g_;
    std::vector<int> qRows_; // per column of Q: the first row and one past the last non-zero
    // Non-zeros of T and Z (row, column, value), found once per evaluation of time-invariant
    // matrices; the products go through them when they are few.
    struct Entry {
        int row;
        int col;
        double value;
    };
    std::vector<Entry> tEntries_, zEntries_; // T's by rows
    std::vector<int> tRowStart_;             // m + 1: the first entry of each row of T
    std::vector<int> tFirstColumn_;          // m: column of each row's first entry (0: none)
    std::vector<double> tFirstValue_;        // m: its value (0 for an empty row)
    std::vector<int> tLongRows_;             // the rows of T with more than one entry
    std::vector<int> tLongIndex_;            // m: a row's place in tLongRows_, -1 for none
    std::vector<double> rowDense_;           // m zeros: a row of T spread out while in use
    // Rows firstRow .. endRow - 1 of T whose first entries lie in the consecutive columns from
    // firstColumn on; together the runs cover every row once.
    struct Run {
        int firstRow;
        int endRow;
        int firstColumn;
    };
    std::vector<Run> tRuns_;
    bool tSparse_ = false;
    bool timeVarying_ = false;
    bool steady_ = false;  // P repeats bit for bit: F, F^-1, K and L are those of the last step
    int runFirst_ = 0;     // the observation the running pass started at
    bool recheck_ = false; // an NA was tolerated: evaluate and check at every observation

    // The running prediction and the quantities of the observation in hand (column-major).
    std::vector<double> a_, p_;           // a (m), P (m x m, the lower triangle read)
    std::vector<double> w_;               // P Z' (m x n)
    std::vector<double> signalVariance_;  // Z P Z' + H (n x n)
    std::vector<double> predictedSignal_; // n
    std::vector<double> v_;               // k
    std::vector<double> f_, fInverse_;    // k x k
    double logDetF_ = 0;                  // ln det F from the factor; NA when F is not PD
    std::vector<double> k_, l_, lf_;      // K, L and L F (m x k)
    std::vector<double> work_, work2_;    // m x m
    std::vector<double> filtered_, filteredVariance_, filteredError_, update_;
    std::vector<double> scratch_;

    // The result lists, in the order of the kinds 1, 2, 4, 8, 16, 32, 64, 128, 2048, 0x4000,
    // 512, 0x8000, 0x10000, 1024, 4096, 8192, 256.
    std::array<std::vector<std::unique_ptr<nvMatrix>>, 17> lists_;
};

} // namespace zolvin
