// kalman_filter_test.cpp: the system matrices and the Kalman filter against R, statsmodels,
// scipy and a 50-digit recursion (statespace/testdata, made by make_kalman_r.R and
// make_kalman_statsmodels.py), and their checks, errors and edges.
#include "statespace/kalman_filter.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/element_class.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "statespace/kalman_test_models.h"
#include "statespace/ss_spec.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using namespace kalman_testing;

const double logTwoPi = std::log(2 * 3.14159265358979323846);

// --- Fixture files ---

// The named figures of kalman_r.csv and kalman_statsmodels.csv.
double peer(const std::string &name)
{
    static std::map<std::string, double> figures;
    if (figures.empty())
        for (const char *file : {"kalman_r.csv", "kalman_statsmodels.csv"})
            for (const auto &row : readCsv(file))
                figures[(file[7] == 'r' ? "r:" : "") + row[0]] = std::stod(row[1]);
    EXPECT_TRUE(figures.count(name)) << name;
    return figures[name];
}

// The model, its signals and a filter whose prior is given (NA diagonal: diffuse) or, with
// none, the system's own initial conditions.
class Filtered {
public:
    Filtered(const Model &model, const Matrix &signals)
        : spec(model.m, model.n), data(signals), mean(model.m), variance(model.m)
    {
        writeModel(spec, model);
        filter = std::make_unique<kalman_filter>(data, spec);
    }
    // The prior of the system's own initial conditions.
    void useSystemPrior()
    {
        for (int i = 0; i < spec.stateCount; ++i) {
            mean.storage()[i] = spec.initialStateMean.value(i);
            for (int j = 0; j <= i; ++j)
                variance.storage()[packedIndex(i, j, spec.stateCount)] =
                    spec.initialStateVariance.value(i, j);
        }
        filter->initialize(mean, variance);
    }
    void usePrior(const std::vector<double> &a0, const std::vector<double> &p0Lower)
    {
        for (int i = 0; i < spec.stateCount; ++i)
            mean.storage()[i] = a0[i];
        for (std::size_t i = 0; i < p0Lower.size(); ++i)
            variance.storage()[i] = p0Lower[i];
        filter->initialize(mean, variance);
    }
    double logLikelihood(Vector *contributions = nullptr)
    {
        return filter->logLikelihood(contributions);
    }
    const double *entry(std::uint32_t kind, int t) const
    {
        const nvMatrix *object = filter->result(kind, t);
        EXPECT_NE(object, nullptr) << kind << " at " << t;
        return object == nullptr ? nullptr : static_cast<const BaseMatrix *>(object)->storage();
    }

    ss_spec spec;
    MatrixSignalData data;
    Vector mean;
    TriangularMatrix variance;
    std::unique_ptr<kalman_filter> filter;
};

void expectRelative(double actual, double expected, double tolerance, const std::string &what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

class KalmanFilter : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        clearError();
    }
};

// --- Nile: the local level at Durbin and Koopman's variances (R KalmanLike, statsmodels) ---

TEST_F(KalmanFilter, NileLocalLevel)
{
    const std::vector<double> nile = readColumn("nile.csv");
    const Matrix signals = signalColumn(nile);
    Filtered known(localLevel(15099, 1469.1), signals);
    known.usePrior({0}, {1e6});
    EXPECT_EQ(known.filter->diffuseCount, 0);
    expectRelative(known.logLikelihood(), peer("nile_p0_1e6"), 1e-10, "P0 = 1e6");

    // P0 NA: diffuse at 1e6 times the larger variance, H.
    Filtered diffuse(localLevel(15099, 1469.1), signals);
    diffuse.usePrior({0}, {naValue});
    EXPECT_EQ(diffuse.filter->diffuseCount, 1);
    EXPECT_EQ(diffuse.filter->initialVariance().storage()[0], 1e6 * 15099);
    Vector contributions(101);
    expectRelative(diffuse.logLikelihood(&contributions), peer("nile_diffuse"), 1e-10, "diffuse");
    EXPECT_EQ(contributions.storage()[0], 0);
    expectRelative(contributions.storage()[1], peer("nile_diffuse_contribution_1871"), 1e-10,
                   "1871");
    expectRelative(contributions.storage()[2], peer("nile_diffuse_contribution_1872"), 1e-10,
                   "1872");
    diffuse.filter->run(kalmanFilteredState | kalmanPredictedStateVariance);
    expectRelative(diffuse.entry(kalmanFilteredState, 0)[0], peer("nile_diffuse_filtered_1871"),
                   1e-10, "filtered 1871");
    expectRelative(diffuse.entry(kalmanFilteredState, 99)[0], peer("nile_diffuse_filtered_1970"),
                   1e-10, "filtered 1970");
    EXPECT_EQ(diffuse.filter->resultCount(kalmanPredictedStateVariance), 101);
    expectRelative(diffuse.entry(kalmanPredictedStateVariance, 100)[0],
                   peer("nile_diffuse_predicted_variance_beyond"), 1e-10, "P beyond");
    // R and statsmodels agree on the likelihoods.
    expectRelative(peer("r:nile_diffuse"), peer("nile_diffuse"), 1e-12, "peers");
    expectRelative(peer("r:nile_p0_1e6"), peer("nile_p0_1e6"), 1e-12, "peers");
}

TEST_F(KalmanFilter, NileWithMissingYears)
{
    std::vector<double> nile = readColumn("nile.csv");
    for (int t = 20; t < 40; ++t)
        nile[t] = naValue;
    for (int t = 60; t < 80; ++t)
        nile[t] = naValue;
    const Matrix signals = signalColumn(nile);
    Filtered gap(localLevel(15099, 1469.1), signals);
    gap.usePrior({0}, {naValue});
    EXPECT_EQ(gap.filter->informativeObservations, 60);
    EXPECT_EQ(gap.filter->partialObservations, 0);
    Vector contributions(101);
    const double value = gap.logLikelihood(&contributions);
    expectRelative(value, peer("nile_missing_diffuse"), 1e-10, "R and statsmodels");
    expectRelative(peer("r:nile_missing_diffuse"), peer("nile_missing_diffuse"), 1e-12, "R");
    EXPECT_TRUE(isNA(contributions.storage()[21]));
    // A missing year only propagates: a = T a + c, P = T P T' + Q; nothing to update.
    gap.filter->run(kalmanPredictedState | kalmanPredictedStateVariance | kalmanPredictionError |
                    kalmanPredictionErrorVariance | kalmanFilteredState);
    for (int t = 20; t < 40; ++t) {
        EXPECT_EQ(gap.entry(kalmanPredictedState, t + 1)[0], gap.entry(kalmanPredictedState, t)[0]);
        EXPECT_EQ(gap.entry(kalmanPredictedStateVariance, t + 1)[0],
                  gap.entry(kalmanPredictedStateVariance, t)[0] + 1469.1);
        EXPECT_EQ(gap.entry(kalmanPredictionError, t)[0], 0);
        EXPECT_EQ(gap.entry(kalmanPredictionErrorVariance, t)[0], 0);
        EXPECT_EQ(gap.entry(kalmanFilteredState, t)[0], gap.entry(kalmanPredictedState, t)[0]);
    }
}

// --- Larger systems from the peers ---

// SARIMAX's (0,1,1)(0,1,1)12 state form of log AirPassengers: 27 states, nonstationary, so
// every state is diffuse (statsmodels with that known prior).
TEST_F(KalmanFilter, AirlineModelEveryStateDiffuse)
{
    Model model = emptyModel(27, 1);
    for (const auto &row : readCsv("airline_matrices.csv")) {
        const int i = std::stoi(row[1]), j = std::stoi(row[2]);
        const double x = std::stod(row[3]);
        if (row[0] == "T")
            model.t[j * 27 + i] = x;
        else if (row[0] == "Q")
            model.q[j * 27 + i] = x;
        else
            model.z[j] = x;
    }
    std::vector<double> air = readColumn("air_passengers.csv");
    for (double &x : air)
        x = std::log(x);
    struct Case {
        const char *peerName;
        std::vector<int> missing;
    };
    for (const Case &c : {Case{"airline", {}}, Case{"airline_missing", {10, 50, 51, 52, 100}}}) {
        std::vector<double> y = air;
        for (int t : c.missing)
            y[t] = naValue;
        const Matrix signals = signalColumn(y);
        Filtered airline(model, signals);
        for (int i = 0; i < 27; ++i)
            EXPECT_TRUE(isNA(airline.spec.initialStateVariance.value(i, i))) << i;
        airline.useSystemPrior();
        EXPECT_EQ(airline.filter->diffuseCount, 27);
        expectRelative(airline.logLikelihood(), peer(c.peerName), 1e-8, c.peerName);
    }
}

// The basic structural model of log10(UKgas) at StructTS's variances, five diffuse states: the
// doubles of R and statsmodels disagree in the eighth digit; the 50-digit recursion decides.
TEST_F(KalmanFilter, UkGasStructuralModel)
{
    Model model = emptyModel(5, 1);
    model.t = {1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, -1, 1, 0, 0, 0, -1, 0, 1, 0, 0, -1, 0, 0};
    model.z = {1, 0, 1, 0, 0};
    model.q[1 * 5 + 1] = 1.733002995e-5;
    model.q[2 * 5 + 2] = 7.136943468e-4;
    model.h = {3.677977676e-4};
    std::vector<double> gas = readColumn("uk_gas.csv");
    for (double &x : gas)
        x = std::log10(x);
    const Matrix signals = signalColumn(gas);
    Filtered bsm(model, signals);
    bsm.useSystemPrior();
    EXPECT_EQ(bsm.filter->diffuseCount, 5);
    EXPECT_EQ(bsm.filter->initialVariance().storage()[0], 1e6);
    const double value = bsm.logLikelihood();
    expectRelative(value, peer("uk_gas_bsm_mpmath"), 1e-8, "50 digits");
    // R comes within 1e-9 of it; statsmodels only within 3e-7.
    expectRelative(peer("r:uk_gas_bsm"), peer("uk_gas_bsm_mpmath"), 1e-9, "R");
}

// Two signals, 10% of the values missing, three observations without any (statsmodels).
TEST_F(KalmanFilter, PartlyMissingSignals)
{
    const auto data = readNumbers("partial_data.csv");
    const auto expected = readNumbers("partial_results.csv");
    const Matrix signals = signalMatrix(data);
    const Model model = twoSignalModel();
    Filtered partial(model, signals);
    partial.usePrior({0.5, -0.5}, {2.0, 0.3, 1.0});
    // Counted in the data file: 4 observations without a signal (the 3 made so and one whose
    // two values were both drawn), 16 with one of the two.
    EXPECT_EQ(partial.filter->informativeObservations, 116);
    EXPECT_EQ(partial.filter->partialObservations, 16);
    Vector contributions(121);
    expectRelative(partial.logLikelihood(&contributions), peer("partial_loglike"), 1e-10,
                   "log likelihood");
    partial.filter->run(kalmanPredictedState | kalmanPredictedStateVariance |
                        kalmanPredictionErrorVariance | kalmanPredictedSignalVariance |
                        kalmanPredictionGain);
    for (int t = 0; t < 120; ++t) {
        SCOPED_TRACE(t);
        const auto &row = expected[t];
        const bool none = isNA(data[t][0]) && isNA(data[t][1]);
        if (none)
            EXPECT_TRUE(isNA(contributions.storage()[t + 1]));
        else
            expectRelative(contributions.storage()[t + 1], row[0], 1e-9, "contribution");
        const double *a = partial.entry(kalmanPredictedState, t);
        const double *p = partial.entry(kalmanPredictedStateVariance, t);
        EXPECT_NEAR(a[0], row[1], 1e-9 * (1 + std::fabs(row[1])));
        EXPECT_NEAR(a[1], row[2], 1e-9 * (1 + std::fabs(row[2])));
        expectRelative(p[0], row[3], 1e-9, "P11");
        EXPECT_NEAR(p[1], row[4], 1e-9 * row[3]);
        expectRelative(p[2], row[5], 1e-9, "P22");
        // F: Z P Z' + H of the peer's P, on the available signals.
        const double zpz[3] = {1.0 * row[3] + 2 * 0.5 * row[4] + 0.25 * row[5] + 0.4,
                               0.3 * row[3] + (1.0 + 0.15) * row[4] + 0.5 * row[5] + 0.05,
                               0.09 * row[3] + 2 * 0.3 * row[4] + row[5] + 0.2};
        const double *full = partial.entry(kalmanPredictedSignalVariance, t);
        for (int i = 0; i < 3; ++i)
            expectRelative(full[i], zpz[i], 1e-9, "Z P Z' + H");
        const auto *f = static_cast<const TriangularMatrix *>(
            partial.filter->result(kalmanPredictionErrorVariance, t));
        const auto *gain =
            static_cast<const Matrix *>(partial.filter->result(kalmanPredictionGain, t));
        if (none) {
            EXPECT_EQ(f->order(), 2);
            EXPECT_EQ(f->storage()[0], 0);
        } else if (isNA(data[t][0]) || isNA(data[t][1])) {
            EXPECT_EQ(f->order(), 1);
            EXPECT_EQ(gain->columnCount(), 1);
            expectRelative(f->storage()[0], isNA(data[t][0]) ? zpz[2] : zpz[0], 1e-9, "F");
        } else {
            EXPECT_EQ(f->order(), 2);
            for (int i = 0; i < 3; ++i)
                expectRelative(f->storage()[i], zpz[i], 1e-9, "F");
        }
    }
    const double *beyond = partial.entry(kalmanPredictedState, 120);
    EXPECT_NEAR(beyond[0], peer("partial_a1_beyond"), 1e-9);
    EXPECT_NEAR(beyond[1], peer("partial_a2_beyond"), 1e-9);
}

// G = cov(w, e) non-zero, against statsmodels on the equivalent system without it.
TEST_F(KalmanFilter, CorrelatedStateAndSignalErrors)
{
    const auto data = readNumbers("covariance_data.csv");
    const auto expected = readNumbers("covariance_results.csv");
    const Matrix signals = signalMatrix(data);
    Model model = twoSignalModel();
    model.g = {0.1, 0.0, 0.05, -0.08};
    Filtered correlated(model, signals);
    EXPECT_EQ(correlated.spec.hasCovariance, 0);
    correlated.usePrior({0.5, -0.5}, {2.0, 0.3, 1.0});
    expectRelative(correlated.logLikelihood(), peer("covariance_loglike"), 1e-9, "log likelihood");
    EXPECT_EQ(correlated.spec.hasCovariance, 1);
    correlated.filter->run(kalmanPredictedState);
    for (int t = 0; t <= 120; ++t) {
        EXPECT_NEAR(correlated.entry(kalmanPredictedState, t)[0], expected[t][0],
                    1e-9 * (1 + std::fabs(expected[t][0])))
            << t;
        EXPECT_NEAR(correlated.entry(kalmanPredictedState, t)[1], expected[t][1],
                    1e-9 * (1 + std::fabs(expected[t][1])))
            << t;
    }
    // Once set, the latch stays through values of G that are zero.
    (void)correlated.spec.errorCovariance.replaceElementConstant(0, 0, 0);
    (void)correlated.spec.errorCovariance.replaceElementConstant(0, 0, 1);
    (void)correlated.spec.errorCovariance.replaceElementConstant(0, 1, 1);
    EXPECT_EQ(correlated.spec.check(1, 1), 1);
    EXPECT_EQ(correlated.spec.hasCovariance, 1);
}

// --- Stationary priors: scipy's solve_discrete_lyapunov ---

// The (6,0,0)(15,0,0)12 autoregression in companion form: 186 states, 296 non-zeros in T.
Model bigAutoregression()
{
    const std::vector<double> coefficients = readColumn("big_ar_coefficients.csv");
    const int m = static_cast<int>(coefficients.size());
    Model model = emptyModel(m, 1);
    for (int j = 0; j < m; ++j)
        model.t[j * m] = coefficients[j];
    for (int i = 1; i < m; ++i)
        model.t[(i - 1) * m + i] = 1;
    model.q[0] = 1;
    model.z[0] = 1;
    return model;
}

TEST_F(KalmanFilter, StationaryPriors)
{
    const Matrix one = signalColumn({1.0, 2.0});
    Model ar1 = emptyModel(1, 1);
    ar1.t = {0.8};
    ar1.q = {1};
    ar1.z = {1};
    Filtered first(ar1, one);
    expectRelative(first.spec.initialStateVariance.value(0, 0), peer("stationary_ar1"), 1e-12,
                   "AR(1)");
    EXPECT_EQ(first.spec.initialStateMean.value(0), 0);

    Model ar2 = emptyModel(2, 1);
    ar2.t = {0.5, 1.0, 0.3, 0.0};
    ar2.q = {1, 0, 0, 0};
    ar2.z = {1, 0};
    Filtered second(ar2, one);
    expectRelative(second.spec.initialStateVariance.value(0, 0), peer("stationary_ar2_11"), 1e-12,
                   "11");
    expectRelative(second.spec.initialStateVariance.value(1, 0), peer("stationary_ar2_21"), 1e-12,
                   "21");
    expectRelative(second.spec.initialStateVariance.value(1, 1), peer("stationary_ar2_22"), 1e-12,
                   "22");

    // 186 states: the variance is the Toeplitz matrix of the autocovariances.
    const std::vector<double> gamma = readColumn("big_ar_prior.csv");
    Filtered big(bigAutoregression(), one);
    double worst = 0;
    for (int col = 0; col < 186; ++col)
        for (int row = col; row < 186; ++row)
            worst = std::max(
                worst, std::fabs(big.spec.initialStateVariance.value(row, col) - gamma[row - col]) /
                           gamma[0]);
    EXPECT_LT(worst, 1e-10);
}

// vec P = (I - T (x) T)^-1 vec Q by elimination with partial pivoting, for a few states.
std::vector<double> kroneckerStationaryVariance(int m, const std::vector<double> &t,
                                                const std::vector<double> &q)
{
    const int order = m * m;
    std::vector<double> a(static_cast<std::size_t>(order) * order), b = q;
    // Row (i, j) of vec P (index j m + i): P(i, j) - sum T(i, k) T(j, l) P(k, l).
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i)
            for (int l = 0; l < m; ++l)
                for (int k = 0; k < m; ++k)
                    a[static_cast<std::size_t>(l * m + k) * order + j * m + i] =
                        (i == k && j == l ? 1.0 : 0.0) - t[k * m + i] * t[l * m + j];
    for (int col = 0; col < order; ++col) {
        int pivot = col;
        for (int row = col + 1; row < order; ++row)
            if (std::fabs(a[col * order + row]) > std::fabs(a[col * order + pivot]))
                pivot = row;
        for (int k = 0; k < order; ++k)
            std::swap(a[k * order + col], a[k * order + pivot]);
        std::swap(b[col], b[pivot]);
        for (int row = col + 1; row < order; ++row) {
            const double factor = a[col * order + row] / a[col * order + col];
            for (int k = col; k < order; ++k)
                a[k * order + row] -= factor * a[k * order + col];
            b[row] -= factor * b[col];
        }
    }
    for (int row = order - 1; row >= 0; --row) {
        for (int k = row + 1; k < order; ++k)
            b[row] -= a[k * order + row] * b[k];
        b[row] /= a[row * order + row];
    }
    return b;
}

// The stationary variance by the Schur vectors of the Cayley transform of T (or of T itself
// where T + I is nearly singular) against the Kronecker solution.
TEST_F(KalmanFilter, StationaryVarianceAgainstKroneckerSolution)
{
    std::mt19937_64 engine(142);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> randomDense(36), randomQ(36, 0.0);
    for (double &x : randomDense)
        x = 0.3 * uniform(engine);
    for (int i = 0; i < 6; ++i) // Q = A A' for a random A
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k)
                randomQ[j * 6 + i] += randomDense[k * 6 + i] * randomDense[k * 6 + j] * 10;
    // Eigenvalues 0.9 e^(+-0.7i), 0.6 e^(+-0.7i), -0.7 in a skew basis.
    const std::vector<double> complexPairs = {
        1.026975816878,  -0.503773682306, 0.736511950451,  0.130073587408,  -0.418139876469,
        0.248947707601,  0.345804553896,  -0.300414329413, 0.496904885974,  -0.834666778282,
        -0.288008768325, 1.155630497934,  -0.401185815174, 0.660181794486,  0.278361010349,
        -0.739286359074, 0.094010040409,  -0.298479714735, 0.141337249875,  0.372234891743,
        -0.034963368339, -0.772491487701, 0.898591918791,  -0.881223920503, 0.481594756378};
    auto identity = [](int m) {
        std::vector<double> q(static_cast<std::size_t>(m) * m, 0.0);
        for (int i = 0; i < m; ++i)
            q[i * m + i] = 1;
        return q;
    };
    auto nearMinusOne = [](double root) { // lower triangular: eigenvalues 0.3, 0.5 and root
        return std::vector<double>{0.3, 0.2, 0.1, 0, 0.5, 0.3, 0, 0, root};
    };
    std::vector<double> twoRowsQ(36, 0.0); // disturbances of states 2 and 4 only
    twoRowsQ[2 * 6 + 2] = 1.5;
    twoRowsQ[4 * 6 + 4] = 0.7;
    twoRowsQ[2 * 6 + 4] = twoRowsQ[4 * 6 + 2] = 0.4;
    struct Case {
        const char *what;
        int m;
        std::vector<double> t, q;
        double tolerance; // relative to the largest element of P
    };
    const Case cases[] = {
        {"AR(3) companion, complex roots",
         3,
         {0.6, 1, 0, -0.3, 0, 1, 0.2, 0, 0},
         identity(3),
         1e-13},
        {"complex pairs in a skew basis", 5, complexPairs, identity(5), 1e-13},
        {"dense, Q of full rank", 6, randomDense, randomQ, 1e-13},
        {"dense, Q on two states", 6, randomDense, twoRowsQ, 1e-13},
        // T + I nearly singular: its Cayley transform is far from T's own accuracy.
        {"eigenvalue -0.99999", 3, nearMinusOne(-0.99999), identity(3), 1e-10},
        {"eigenvalue -0.9999999", 3, nearMinusOne(-0.9999999), identity(3), 1e-8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int m = c.m;
        const std::vector<double> expected = kroneckerStationaryVariance(m, c.t, c.q);
        std::vector<double> p(static_cast<std::size_t>(m) * m);
        ASSERT_TRUE(solveStationaryVariance(m, c.t.data(), c.q.data(), p.data()));
        double largest = 0, worst = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            largest = std::max(largest, std::fabs(expected[i]));
            worst = std::max(worst, std::fabs(p[i] - expected[i]));
        }
        EXPECT_LT(worst, c.tolerance * largest);
    }
}

TEST_F(KalmanFilter, StationaryMeanAndFallbacks)
{
    const Matrix one = signalColumn({1.0});
    struct Case {
        const char *what;
        std::vector<double> t;
        std::vector<double> c;
        std::vector<double> q;
        std::vector<double> mean; // expected a0
        bool diffuse;             // every state diffuse
    };
    const Case cases[] = {
        // a0 = (1 - 0.8)^-1 x 1 = 5 (by hand).
        {"AR(1) with intercept", {0.8}, {1}, {1}, {5}, false},
        // c = 0 gives a0 = 0 without inverting I - T, here singular.
        {"random walk", {1}, {0}, {1}, {0}, true},
        // I - T singular with c non-zero: the mean falls back to 0.
        {"random walk with drift", {1}, {2}, {1}, {0}, true},
        // Eigenvalues -1.44 and 0.98: an indefinite "solution" exists, but there is no
        // stationary one.
        {"explosive", {-1.261, -0.522, -0.759, 0.798}, {0, 0}, {1, 0, 0, 1}, {0, 0}, true},
        {"unit root pair", {0, -1, 1, 0}, {0, 0}, {1, 0, 0, 1}, {0, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int m = static_cast<int>(c.c.size());
        Model model = emptyModel(m, 1);
        model.t = c.t;
        model.c = c.c;
        model.q = c.q;
        model.z[0] = 1;
        Filtered filtered(model, one);
        for (int i = 0; i < m; ++i) {
            EXPECT_NEAR(filtered.spec.initialStateMean.value(i), c.mean[i], 1e-14);
            EXPECT_EQ(isNA(filtered.spec.initialStateVariance.value(i, i)), c.diffuse);
            for (int j = 0; j < i && c.diffuse; ++j)
                EXPECT_EQ(filtered.spec.initialStateVariance.value(i, j), 0);
        }
        filtered.useSystemPrior();
        EXPECT_EQ(filtered.filter->diffuseCount, c.diffuse ? m : 0);
    }
}

// --- The 186-state autoregression: sparse T, then the same model in a rotated basis ---

TEST_F(KalmanFilter, LargeAutoregressionSparseAndDense)
{
    const Model model = bigAutoregression();
    const Matrix signals = signalColumn(readColumn("big_ar_data.csv"));
    Filtered sparse(model, signals);
    sparse.useSystemPrior();
    const double value = sparse.logLikelihood();
    expectRelative(value, peer("big_ar_loglike"), 1e-9, "statsmodels");

    // T -> S T S', Z -> Z S', Q -> S Q S' for a random orthogonal S: no zero left to skip.
    const int m = model.m;
    std::mt19937_64 engine(186);
    std::normal_distribution<double> normal;
    std::vector<double> s(static_cast<std::size_t>(m) * m);
    for (double &x : s)
        x = normal(engine);
    for (int col = 0; col < m; ++col) { // Gram-Schmidt on the columns
        for (int prev = 0; prev < col; ++prev) {
            double dot = 0;
            for (int r = 0; r < m; ++r)
                dot += s[col * m + r] * s[prev * m + r];
            for (int r = 0; r < m; ++r)
                s[col * m + r] -= dot * s[prev * m + r];
        }
        double norm = 0;
        for (int r = 0; r < m; ++r)
            norm += s[col * m + r] * s[col * m + r];
        for (int r = 0; r < m; ++r)
            s[col * m + r] /= std::sqrt(norm);
    }
    auto rotate = [&](const std::vector<double> &a) {
        std::vector<double> sa(a.size()), result(a.size());
        for (int col = 0; col < m; ++col)
            for (int row = 0; row < m; ++row) {
                double sum = 0;
                for (int k = 0; k < m; ++k)
                    sum += s[k * m + row] * a[col * m + k];
                sa[col * m + row] = sum;
            }
        for (int col = 0; col < m; ++col)
            for (int row = 0; row < m; ++row) {
                double sum = 0;
                for (int k = 0; k < m; ++k)
                    sum += sa[k * m + row] * s[k * m + col];
                result[col * m + row] = sum;
            }
        return result;
    };
    Model dense = model;
    dense.t = rotate(model.t);
    dense.q = rotate(model.q);
    for (int col = 0; col < m; ++col)
        dense.z[col] = s[0 * m + col]; // Z S' with Z = e1': the first row of S', S(col, 0)
    // The first 100 observations keep the dense products' time short.
    std::vector<double> head = readColumn("big_ar_data.csv");
    head.resize(100);
    const Matrix shorter = signalColumn(head);
    Filtered sparseHead(model, shorter);
    sparseHead.useSystemPrior();
    Filtered rotated(dense, shorter);
    rotated.useSystemPrior();
    expectRelative(rotated.logLikelihood(), sparseHead.logLikelihood(), 1e-8, "rotated basis");
}

// A direct recursion with full matrices: v = y - Z a - d, F = Z P Z' + H, K = P Z' F^-1,
// a = T (a + K v) + c, P = T (P - K Z P) T' + Q over the available signals (k at most 2). Gives
// the log likelihood and leaves the last prediction (a, P).
double directLogLikelihood(const Model &model, const std::vector<std::vector<double>> &y,
                           std::vector<double> &a, std::vector<double> &p)
{
    const int m = model.m, n = model.n;
    auto cell = [](int row, int col, int rows) {
        return static_cast<std::size_t>(col * rows + row);
    };
    double sum = 0;
    for (const auto &row : y) {
        std::vector<int> available;
        for (int j = 0; j < n; ++j)
            if (!isNA(row[j]))
                available.push_back(j);
        const int k = static_cast<int>(available.size());
        std::vector<double> filteredMean = a, filteredVariance = p;
        if (k > 0) {
            std::vector<double> v(k), pz(static_cast<std::size_t>(m) * k, 0.0), f(k * k);
            for (int i = 0; i < k; ++i) {
                const int j = available[i];
                double predicted = model.d[j];
                for (int s = 0; s < m; ++s)
                    predicted += model.z[cell(j, s, n)] * a[s];
                v[i] = row[j] - predicted;
                for (int r = 0; r < m; ++r)
                    for (int s = 0; s < m; ++s)
                        pz[cell(r, i, m)] += p[cell(r, s, m)] * model.z[cell(j, s, n)];
            }
            for (int i = 0; i < k; ++i)
                for (int l = 0; l < k; ++l) {
                    double x = model.h[cell(available[i], available[l], n)];
                    for (int s = 0; s < m; ++s)
                        x += model.z[cell(available[i], s, n)] * pz[cell(s, l, m)];
                    f[cell(i, l, k)] = x;
                }
            const double det = k == 1 ? f[0] : f[0] * f[3] - f[1] * f[2];
            const std::vector<double> inverse =
                k == 1 ? std::vector<double>{1 / f[0]}
                       : std::vector<double>{f[3] / det, -f[1] / det, -f[2] / det, f[0] / det};
            double quadratic = 0;
            for (int i = 0; i < k; ++i)
                for (int l = 0; l < k; ++l)
                    quadratic += v[i] * inverse[cell(i, l, k)] * v[l];
            sum += -0.5 * (k * logTwoPi + std::log(det) + quadratic);
            std::vector<double> gain(static_cast<std::size_t>(m) * k, 0.0);
            for (int r = 0; r < m; ++r)
                for (int i = 0; i < k; ++i)
                    for (int l = 0; l < k; ++l)
                        gain[cell(r, i, m)] += pz[cell(r, l, m)] * inverse[cell(l, i, k)];
            for (int r = 0; r < m; ++r)
                for (int i = 0; i < k; ++i) {
                    filteredMean[r] += gain[cell(r, i, m)] * v[i];
                    for (int s = 0; s < m; ++s)
                        filteredVariance[cell(r, s, m)] -= gain[cell(r, i, m)] * pz[cell(s, i, m)];
                }
        }
        std::vector<double> tp(static_cast<std::size_t>(m) * m, 0.0);
        for (int r = 0; r < m; ++r) {
            a[r] = model.c[r];
            for (int s = 0; s < m; ++s) {
                a[r] += model.t[cell(r, s, m)] * filteredMean[s];
                for (int l = 0; l < m; ++l)
                    tp[cell(r, s, m)] += model.t[cell(r, l, m)] * filteredVariance[cell(l, s, m)];
            }
        }
        for (int r = 0; r < m; ++r)
            for (int s = 0; s < m; ++s) {
                double x = model.q[cell(r, s, m)];
                for (int l = 0; l < m; ++l)
                    x += tp[cell(r, l, m)] * model.t[cell(s, l, m)];
                p[cell(r, s, m)] = x;
            }
    }
    return sum;
}

// The sparse products of T P T' by T's rows (a shift of runs of rows, rows of one entry in any
// column order, empty rows, rows of a few and of many entries) and the library's product for a
// dense T, all against the direct recursion, with a signal partly and wholly missing.
TEST_F(KalmanFilter, TransitionStructuresAgreeWithDirectRecursion)
{
    std::mt19937_64 engine(142);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    auto shift = [](Model &model) {
        for (int i = 1; i < model.m; ++i)
            model.t[(i - 1) * model.m + i] = 0.9;
    };
    struct Case {
        const char *what;
        int m;
        std::function<void(Model &)> build; // fills T
    };
    const Case cases[] = {
        {"companion form", 24,
         [&](Model &model) {
             shift(model);
             for (int j = 0; j < model.m; ++j)
                 model.t[j * model.m] = 0.05 * uniform(engine);
         }},
        {"rows of one entry in any order, a row of three, an empty row", 30,
         [&](Model &model) {
             std::vector<int> columns(static_cast<std::size_t>(model.m));
             for (int i = 0; i < model.m; ++i)
                 columns[i] = i;
             std::shuffle(columns.begin(), columns.end(), engine);
             for (int i = 0; i < model.m; ++i)
                 model.t[columns[i] * model.m + i] = 0.8 * uniform(engine);
             model.t[columns[5] * model.m + 5] = 0;
             for (int j : {2, 17, 29})
                 model.t[j * model.m + 11] = 0.4 * uniform(engine);
         }},
        {"blocks of two", 20,
         [&](Model &model) {
             for (int b = 0; b < model.m; b += 2)
                 for (int i = b; i < b + 2; ++i)
                     for (int j = b; j < b + 2; ++j)
                         model.t[j * model.m + i] = 0.6 * uniform(engine);
         }},
        {"dense, few states", 5,
         [&](Model &model) {
             for (double &x : model.t)
                 x = 0.4 * uniform(engine);
         }},
        {"dense, the library's product", 20,
         [&](Model &model) {
             for (double &x : model.t)
                 x = 0.2 * uniform(engine);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int m = c.m;
        Model model = emptyModel(m, 2);
        c.build(model);
        for (int i = 0; i < m; ++i) {
            model.c[i] = 0.1 * uniform(engine);
            model.q[i * m + i] = 0.5 + 0.5 * uniform(engine);
        }
        model.q[1] = model.q[m] = 0.1; // Q(1, 0)
        for (int s : {0, 3, m - 1})    // signal 0 loads on three states, signal 1 on one
            model.z[s * 2] = 1 + uniform(engine);
        model.z[(m / 2) * 2 + 1] = 1;
        model.d = {0.5, -0.5};
        model.h = {0.3, 0.02, 0.02, 0.2};
        std::vector<std::vector<double>> y;
        for (int t = 0; t < 60; ++t)
            y.push_back({2 * uniform(engine), 2 * uniform(engine)});
        y[7][1] = naValue;
        y[20][0] = naValue;
        y[33] = {naValue, naValue};
        // P0: 1 + 0.5 on the diagonal, 0.2 between neighbours.
        std::vector<double> p0Lower, p0(static_cast<std::size_t>(m) * m, 0.0);
        for (int col = 0; col < m; ++col)
            for (int row = col; row < m; ++row) {
                const double x = row == col ? 1.5 : row == col + 1 ? 0.2 : 0.0;
                p0Lower.push_back(x);
                p0[col * m + row] = p0[row * m + col] = x;
            }
        const Matrix signals = signalMatrix(y);
        Filtered filtered(model, signals);
        filtered.usePrior(zeros(m), p0Lower);
        std::vector<double> a = zeros(m), p = p0;
        const double expected = directLogLikelihood(model, y, a, p);
        expectRelative(filtered.logLikelihood(), expected, 1e-12, "log likelihood");
        const std::vector<double> &variance = filtered.filter->runningVariance();
        double worst = 0;
        for (int col = 0; col < m; ++col) {
            EXPECT_NEAR(filtered.filter->runningMean()[col], a[col], 1e-12);
            for (int row = col; row < m; ++row)
                worst = std::max(worst, std::fabs(variance[col * m + row] - p[col * m + row]));
        }
        EXPECT_LT(worst, 1e-12);
    }
}

// --- Checks, errors and edges ---

TEST_F(KalmanFilter, CountsBelowOneAreRefused)
{
    struct Case {
        int states;
        int signals;
        const char *detail;
    };
    const Case cases[] = {{0, 1, "(0) of states is not allowed"},
                          {1, 0, "(0) of signals is not allowed"},
                          {-2, 0, "(-2) of states is not allowed"}};
    for (const Case &c : cases) {
        ss_spec spec(c.states, c.signals);
        EXPECT_EQ(errorCode(), errNonPositiveCount);
        EXPECT_EQ(errorDetail().toStdString(), c.detail);
        clearError();
        EXPECT_EQ(spec.evaluateAll(), 0);
        EXPECT_EQ(spec.check(1, 1), 0);
    }
}

TEST_F(KalmanFilter, CheckNamesTheMember)
{
    struct Case {
        const char *what;
        void (*spoil)(ss_spec &);
        int code;
        const char *detail;
    };
    const Case cases[] = {
        {"T", [](ss_spec &s) { s.transitionMatrix.storeValue(naValue, 1, 0); }, errMissingValue,
         "in state transition matrix"},
        {"c", [](ss_spec &s) { s.stateIntercept.storeValue(naValue, 0); }, errMissingValue,
         "in state innovation vector"},
        {"Q", [](ss_spec &s) { s.stateErrorVariance.storeValue(naValue, 1, 0); }, errMissingValue,
         "in state variance matrix"},
        {"a0", [](ss_spec &s) { s.initialStateMean.storeValue(naValue, 1); }, errMissingValue,
         "in initial state vector"},
        {"Q diagonal", [](ss_spec &s) { s.stateErrorVariance.storeValue(-1, 1, 1); },
         errMissingOrNegativeVariance, "in state equation 2"},
        {"Z", [](ss_spec &s) { s.loadingMatrix.storeValue(naValue, 0, 1); }, errMissingValue,
         "in signal transition matrix"},
        {"d", [](ss_spec &s) { s.signalIntercept.storeValue(naValue, 1); }, errMissingValue,
         "in signal innovation vector"},
        {"H", [](ss_spec &s) { s.signalErrorVariance.storeValue(naValue, 1, 0); }, errMissingValue,
         "in signal variance matrix"},
        {"H diagonal", [](ss_spec &s) { s.signalErrorVariance.storeValue(-0.5, 0, 0); },
         errMissingOrNegativeVariance, "in signal equation 1"},
        {"G", [](ss_spec &s) { s.errorCovariance.storeValue(naValue, 1, 0); }, errMissingValue,
         "in state/signal covariance matrix"},
    };
    const Matrix complete = signalMatrix({{1, 2}, {3, 4}});
    const Matrix gap = signalMatrix({{naValue, naValue}, {naValue, 4}});
    const Model model = twoSignalModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ss_spec spec(2, 2);
        writeModel(spec, model);
        c.spoil(spec);
        EXPECT_EQ(spec.check(1, 1), 0);
        EXPECT_EQ(errorCode(), c.code);
        EXPECT_EQ(errorDetail().toStdString(), c.detail);
        clearError();
        EXPECT_EQ(spec.check(0, 1), 0);
        EXPECT_EQ(errorCode(), 0);
        // The run stops at observation 0 when every signal is there; with signals missing the
        // check's error is dropped (at observation 1 an NA in T, c or Q has reached P and F
        // by then, which is error 15, not the check's).
        Filtered stopped(model, complete);
        stopped.usePrior({0, 0}, {1, 0, 1});
        c.spoil(stopped.spec);
        stopped.filter->run(kalmanPredictionError);
        EXPECT_EQ(errorCode(), c.code);
        clearError();
        EXPECT_EQ(stopped.filter->stale, 1);
        Filtered tolerated(model, gap);
        tolerated.usePrior({0, 0}, {1, 0, 1});
        c.spoil(tolerated.spec);
        tolerated.filter->run(kalmanPredictionError);
        EXPECT_TRUE(errorCode() == 0 || errorCode() == errNearSingular) << errorCode();
        clearError();
    }
}

TEST_F(KalmanFilter, PriorChecksAndDiffuseScale)
{
    Model model = emptyModel(2, 1);
    model.q = {0.5, 0, 0, 3};
    model.z = {1, 0};
    model.h = {naValue};
    const Matrix signals = signalColumn({1.0});
    struct Case {
        const char *what;
        std::vector<double> mean;
        std::vector<double> variance; // packed lower
        int code;
        const char *detail;
        std::vector<double> prior; // packed lower, when accepted
    };
    const Case cases[] = {
        {"all diffuse at 3e6", {0, 0}, {naValue, naValue, naValue}, 0, "", {3e6, 0, 3e6}},
        {"diffuse and given: no covariance", {0, 0}, {naValue, 7, 2}, 0, "", {3e6, 0, 2}},
        {"NA covariance",
         {0, 0},
         {1, naValue, 2},
         errMissingOrNegativeVariance,
         "in initial state covariance element (2,1)",
         {}},
        {"negative diagonal",
         {0, 0},
         {1, 0, -2},
         errMissingOrNegativeVariance,
         "in initial state covariance element (2,2)",
         {}},
        {"NA mean", {0, naValue}, {1, 0, 1}, errMissingValue, "in initial state element2", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Filtered filtered(model, signals);
        filtered.usePrior(c.mean, c.variance);
        EXPECT_EQ(errorCode(), c.code);
        EXPECT_EQ(errorDetail().toStdString(), c.detail);
        clearError();
        for (std::size_t i = 0; i < c.prior.size(); ++i)
            EXPECT_EQ(filtered.filter->initialVariance().storage()[i], c.prior[i]) << i;
    }
    // Every variance below 1: the scale is 1.
    model.q = {0.5, 0, 0, 0.25};
    Filtered small(model, signals);
    EXPECT_EQ(small.filter->diffuseScale(), 1);
    EXPECT_EQ(small.filter->initialVariance().storage()[0], 1e6);
}

TEST_F(KalmanFilter, LikelihoodEdges)
{
    // v = 0 and F = 1 at each of 40 observations.
    Model unit = emptyModel(1, 1);
    unit.z = {1};
    unit.h = {1};
    const Matrix zeroSignals = signalColumn(std::vector<double>(40, 0.0));
    Filtered flat(unit, zeroSignals);
    flat.usePrior({0}, {0});
    EXPECT_NEAR(flat.logLikelihood(), -0.5 * 40 * logTwoPi, 1e-12);

    // No signal anywhere: 0, every contribution NA.
    const Matrix nothing = signalColumn(std::vector<double>(5, naValue));
    Filtered empty(unit, nothing);
    empty.usePrior({0}, {1});
    Vector contributions(6);
    EXPECT_EQ(empty.logLikelihood(&contributions), 0);
    for (int t = 1; t <= 5; ++t)
        EXPECT_TRUE(isNA(contributions.storage()[t]));

    // F not positive definite (orders 2 and 3): the lowest finite double, no error.
    for (int n : {2, 3}) {
        Model bad = emptyModel(1, n);
        bad.h = zeros(n * n);
        for (int i = 0; i < n; ++i)
            bad.h[i * n + i] = 1;
        bad.h[1] = bad.h[n] = 2;
        const Matrix signals = signalMatrix({std::vector<double>(n, 0.5)});
        Filtered indefinite(bad, signals);
        indefinite.usePrior({0}, {0});
        EXPECT_EQ(indefinite.logLikelihood(), -std::numeric_limits<double>::max()) << n;
        EXPECT_EQ(errorCode(), 0);
    }

    // Thirty signals with variances near 1e-11: det F is 1e-330, below the doubles; the
    // logarithm comes from the factor. Each observation: -0.5 (30 ln 2 pi + 30 ln 1e-11).
    Model many = emptyModel(1, 30);
    for (int i = 0; i < 30; ++i)
        many.h[i * 30 + i] = 1e-11;
    const Matrix tiny = signalMatrix({std::vector<double>(30, 0.0), std::vector<double>(30, 0.0)});
    Filtered thirty(many, tiny);
    thirty.usePrior({0}, {0});
    expectRelative(thirty.logLikelihood(), -(30 * logTwoPi + 30 * std::log(1e-11)), 1e-13,
                   "thirty signals");
}

TEST_F(KalmanFilter, StoredResultsAndStaleness)
{
    const Matrix signals = signalColumn(readColumn("nile.csv"));
    Filtered nile(localLevel(15099, 1469.1), signals);
    nile.usePrior({0}, {1e6});
    const double recursed = nile.logLikelihood();
    EXPECT_EQ(nile.filter->stale, 1);
    nile.filter->run(kalmanPredictionError | kalmanPredictionErrorInverse);
    EXPECT_EQ(nile.filter->stale, 0);
    EXPECT_EQ(nile.logLikelihood(), recursed);
    EXPECT_EQ(nile.filter->resultCount(kalmanPredictionError), 100);
    EXPECT_EQ(nile.filter->resultCount(kalmanPredictedState), 0);
    nile.filter->run(kalmanPredictedState);
    EXPECT_EQ(nile.filter->resultCount(kalmanPredictedState), 101);
    EXPECT_EQ(nile.filter->resultCount(kalmanPredictionError), 100);
    // The stored errors are what is read: spoil one and the value moves.
    auto *v = const_cast<double *>(nile.entry(kalmanPredictionError, 3));
    v[0] += 100;
    EXPECT_NE(nile.logLikelihood(), recursed);
    // After initialize the recursion runs again.
    nile.usePrior({0}, {1e6});
    EXPECT_EQ(nile.logLikelihood(), recursed);
    nile.filter->clearResults();
    EXPECT_EQ(nile.filter->computedKinds, 0u);
    EXPECT_EQ(nile.filter->resultCount(kalmanPredictionErrorSe), 0);
    EXPECT_EQ(nile.filter->resultCount(kalmanPredictionError), 0);
}

TEST_F(KalmanFilter, ForwardRecursionWithoutDisturbances)
{
    Model model = twoSignalModel();
    const Matrix signals = signalMatrix({{1, 2}, {3, 4}, {5, 6}});
    Filtered filtered(model, signals);
    Vector start(2);
    start.storage()[0] = 1;
    start.storage()[1] = -1;
    std::vector<std::unique_ptr<Vector>> owned;
    std::vector<Vector *> outSignals, states;
    std::vector<const Vector *> disturbances;
    for (int t = 0; t < 4; ++t) {
        owned.push_back(std::make_unique<Vector>(2));
        states.push_back(owned.back().get());
    }
    for (int t = 0; t < 3; ++t) {
        owned.push_back(std::make_unique<Vector>(2));
        outSignals.push_back(owned.back().get());
        owned.push_back(std::make_unique<Vector>(2));
        disturbances.push_back(owned.back().get());
    }
    filtered.filter->forwardRecursion(start, outSignals, states, disturbances);
    // By hand: x1 = T x0 + c = (0.7 - 0.2 + 0.3, -0.1 - 0.5 - 0.2) = (0.8, -0.8);
    // y0 = Z x0 + d = (1 - 0.5 + 1, 0.3 - 1 - 2) = (1.5, -2.7).
    EXPECT_NEAR(states[1]->storage()[0], 0.8, 1e-15);
    EXPECT_NEAR(states[1]->storage()[1], -0.8, 1e-15);
    EXPECT_NEAR(outSignals[0]->storage()[0], 1.5, 1e-15);
    EXPECT_NEAR(outSignals[0]->storage()[1], -2.7, 1e-15);
    for (int t = 1; t < 3; ++t) {
        const double *x = states[t]->storage();
        EXPECT_NEAR(states[t + 1]->storage()[0], 0.7 * x[0] + 0.2 * x[1] + 0.3, 1e-15);
        EXPECT_NEAR(states[t + 1]->storage()[1], -0.1 * x[0] + 0.5 * x[1] - 0.2, 1e-15);
    }
    Vector constants(4);
    Matrix stacked(2, 4);
    TriangularMatrix omega(4);
    filtered.filter->buildStackedSystem(0, constants, stacked, omega);
    EXPECT_EQ(constants.storage()[3], -2.0);
    EXPECT_EQ(stacked.storage()[4 + 2], 0.5); // Z(0, 1) in row 2 of column 1
    EXPECT_EQ(omega.storage()[packedIndex(3, 2, 4)], 0.05);
}

TEST_F(KalmanFilter, AvailablePositions)
{
    const Matrix signals = signalMatrix({{1, 2, 3}, {1, naValue, 3}, {naValue, naValue, naValue}});
    Model model = emptyModel(1, 3);
    model.h = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Filtered filtered(model, signals);
    EXPECT_EQ(filtered.filter->availablePosition(0, 2), 2);
    EXPECT_EQ(filtered.filter->availablePosition(1, 1), -1);
    EXPECT_EQ(filtered.filter->availablePosition(1, 2), 1);
    EXPECT_EQ(filtered.filter->availablePosition(2, 0), -1);
}

// A test pump that answers a user break at its second call.
int pumpCalls = 0;
int breakingPump()
{
    if (++pumpCalls == 2)
        setErrorCode(errUserBreak);
    return errorCode();
}

TEST_F(KalmanFilter, PumpBreakEndsTheRun)
{
    // 200 states: the pump runs every 10000 / 200 = 50 observations.
    Model model = emptyModel(200, 1);
    for (int i = 0; i < 200; ++i) {
        model.t[i * 200 + i] = 0.5;
        model.q[i * 200 + i] = 1;
    }
    model.z[0] = 1;
    const Matrix signals = signalColumn(std::vector<double>(120, 1.0));
    Filtered filtered(model, signals);
    filtered.useSystemPrior();
    filtered.filter->setPump(&breakingPump);
    pumpCalls = 0;
    filtered.filter->run(kalmanPredictedState);
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    EXPECT_EQ(pumpCalls, 2);
    EXPECT_EQ(filtered.filter->stale, 1);
    EXPECT_NE(filtered.entry(kalmanPredictedState, 50)[0], 0);
    EXPECT_EQ(filtered.entry(kalmanPredictedState, 51)[0], 0);
}

int breakAt = 0;
int countingPump()
{
    if (++pumpCalls == breakAt)
        setErrorCode(errUserBreak);
    return errorCode();
}

// One state and one signal take a scalar road through the likelihood when nothing is stored;
// with a kind stored the general step runs. Both must give the same bits: the value, every
// contribution, the error left and the running prediction, through diffuse starts, missing
// stretches that break and restart the steady state, a model whose F reaches 0 (error 15 at
// each later observation, dropped), correlated errors and a pump break.
TEST_F(KalmanFilter, ScalarRoadMatchesTheGeneralStep)
{
    // A long local level: the steady state is reached, lost in the gaps and found again.
    std::vector<double> walk(3000);
    for (int t = 0; t < 3000; ++t)
        walk[t] = 1000 + 300 * std::sin(0.01 * t) + 120 * (std::fmod(t * 0.41421356, 1.0) - 0.5);
    std::vector<double> gaps = walk;
    for (int t : {0, 1, 2, 700, 1500, 2998})
        gaps[t] = naValue;
    for (int t = 1000; t < 1200; ++t)
        gaps[t] = naValue;
    Model damped = emptyModel(1, 1);
    damped.t = {0.5};
    damped.c = {3};
    damped.z = {-2};
    damped.d = {1.5};
    damped.h = {4};
    Model collapsing = emptyModel(1, 1); // T = Q = H = 0: P = 0, F = 0 from observation 1
    collapsing.z = {1};
    Model correlated = localLevel(2, 0.7);
    correlated.g = {0.4};
    Model noLoading = localLevel(3, 1);
    noLoading.z = {0};
    struct Case {
        const char *name;
        Model model;
        const std::vector<double> *signals;
        std::vector<double> p0; // NA: diffuse
        int breakAt;            // the pump call that breaks, 0 for none
    };
    const std::vector<Case> cases = {
        {"Nile variances, diffuse", localLevel(15099, 1469.1), &walk, {naValue}, 0},
        {"Nile variances, gaps", localLevel(15099, 1469.1), &gaps, {naValue}, 0},
        {"damped, Q = 0, gaps", damped, &gaps, {10}, 0},
        {"F reaches 0", collapsing, &walk, {1}, 0},
        {"G non-zero, gaps", correlated, &gaps, {naValue}, 0},
        {"Z = 0", noLoading, &walk, {5}, 0},
        {"pump break", localLevel(15099, 1469.1), &gaps, {naValue}, 3},
    };
    for (const Case &c : cases) {
        const Matrix signals = signalColumn(*c.signals);
        const int count = static_cast<int>(c.signals->size());
        Filtered scalar(c.model, signals), general(c.model, signals);
        general.filter->run(kalmanPredictedSignal); // a stored kind: the general step
        clearError(); // error 15 from the default prior where F reaches 0
        for (Filtered *filtered : {&scalar, &general}) {
            filtered->usePrior({100}, c.p0);
            filtered->filter->setPump(&countingPump);
        }
        Vector scalarOut(count + 1), generalOut(count + 1);
        pumpCalls = 0;
        breakAt = c.breakAt;
        const double scalarValue = scalar.logLikelihood(&scalarOut);
        const int scalarError = errorCode();
        const int scalarCalls = pumpCalls;
        clearError();
        pumpCalls = 0;
        const double generalValue = general.logLikelihood(&generalOut);
        const int generalError = errorCode();
        clearError();
        EXPECT_EQ(scalarError, generalError) << c.name;
        EXPECT_EQ(scalarCalls, pumpCalls) << c.name;
        EXPECT_EQ(scalarError, c.breakAt != 0 ? errUserBreak : 0) << c.name;
        EXPECT_EQ(std::memcmp(&scalarValue, &generalValue, sizeof(double)), 0)
            << c.name << ": " << scalarValue << " " << generalValue;
        EXPECT_EQ(std::memcmp(scalarOut.storage(), generalOut.storage(),
                              sizeof(double) * static_cast<std::size_t>(count + 1)),
                  0)
            << c.name;
        EXPECT_EQ(scalar.filter->runningMean()[0], general.filter->runningMean()[0]) << c.name;
        EXPECT_EQ(scalar.filter->runningVariance()[0], general.filter->runningVariance()[0])
            << c.name;
    }
    // F = 0 is the lowest finite double with the error state clear, as for order 2.
    const Matrix signals = signalColumn(walk);
    Filtered collapsed(collapsing, signals);
    collapsed.usePrior({0}, {1});
    EXPECT_EQ(collapsed.logLikelihood(), -std::numeric_limits<double>::max());
}

// --- Element equations: coefficients and series in the system ---

class KalmanFilterEquations : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // X is NA at observation 5 only.
        addSeriesOf("X", [](int obs) { return obs == 5 ? naValue : 1.0 + obs; });
        wf->coefs()->storage()[0] = 100;
    }
    void TearDown() override
    {
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        clearError();
        ExprTest::TearDown();
    }
    // A local level whose H is the given text.
    void writeLocalLevel(ss_spec &spec, const char *h)
    {
        (void)spec.transitionMatrix.setElementConstant(1, 0, 0);
        (void)spec.stateErrorVariance.setElementConstant(2, 0, 0);
        (void)spec.loadingMatrix.setElementConstant(1, 0, 0);
        ASSERT_EQ(spec.signalErrorVariance.setElementText(vstring(h), 0, 0, &table, 0), 1);
        spec.fillDefaults();
    }
    MathSymTable table{getSymbolTypeCode, 0};
};

// The diffuse scale reads H for the coefficients of the evaluation in hand, not as an earlier
// point left it.
TEST_F(KalmanFilterEquations, DiffuseScaleFollowsTheCoefficients)
{
    ss_spec spec(1, 1);
    writeLocalLevel(spec, "C(1)");
    const Matrix signals = signalColumn({1.0, 2.0, 3.0});
    MatrixSignalData data(signals);
    kalman_filter filter(data, spec);
    EXPECT_EQ(filter.initialVariance().storage()[0], 1e6 * 100);
    Vector mean(1);
    TriangularMatrix variance(1);
    variance.storage()[0] = naValue;
    wf->coefs()->storage()[0] = 5000;
    filter.initialize(mean, variance);
    EXPECT_EQ(filter.initialVariance().storage()[0], 1e6 * 5000);
    // The likelihood at the new point: that of the same model written with constants.
    Filtered constant(localLevel(5000, 2), signals);
    constant.usePrior({0}, {naValue});
    EXPECT_EQ(filter.logLikelihood(nullptr), constant.logLikelihood());
}

TEST_F(KalmanFilterEquations, ErrorTermsAndTimeVaryingChecks)
{
    // An equation on the diagonal of H is an error term even where it gives 0; a constant 0 is
    // not.
    ss_spec spec(1, 2);
    (void)spec.transitionMatrix.setElementConstant(1, 0, 0);
    (void)spec.signalErrorVariance.setElementConstant(0, 1, 1);
    ASSERT_EQ(spec.signalErrorVariance.setElementText(vstring("C(2)"), 0, 0, &table, 0), 1);
    spec.fillDefaults();
    EXPECT_EQ(spec.signalHasError[0], 1);
    EXPECT_EQ(spec.signalHasError[1], 0);
    EXPECT_EQ(spec.stateHasError[0], 0);
    EXPECT_EQ(spec.hasError, 1);

    // H = X, NA at observation 5: the run passes observation 0 and stops at 5 with 704.
    ss_spec varying(1, 1);
    writeLocalLevel(varying, "X");
    EXPECT_TRUE(varying.isTimeVarying());
    const Matrix signals = signalColumn(std::vector<double>(8, 1.0));
    MatrixSignalData data(signals);
    kalman_filter filter(data, varying);
    Vector mean(1);
    TriangularMatrix variance(1);
    variance.storage()[0] = 10;
    filter.initialize(mean, variance);
    filter.run(kalmanPredictedState | kalmanPredictedStateVariance | kalmanPredictionErrorVariance);
    EXPECT_EQ(errorCode(), errMissingValue);
    EXPECT_EQ(errorDetail().toStdString(), "in signal variance matrix");
    clearError();
    // F at observation 4 is P + H with H = X(4) = 5; nothing was stored from 5 on.
    const auto *f =
        static_cast<const TriangularMatrix *>(filter.result(kalmanPredictionErrorVariance, 4));
    const auto *p =
        static_cast<const TriangularMatrix *>(filter.result(kalmanPredictedStateVariance, 4));
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(f->storage()[0], p->storage()[0] + 5);
    EXPECT_EQ(static_cast<const Vector *>(filter.result(kalmanPredictedState, 6))->storage()[0], 0);
}

} // namespace
} // namespace zolvin
