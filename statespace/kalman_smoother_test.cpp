// kalman_smoother_test.cpp: the Kalman smoother and the copies of filter and smoother results
// against statsmodels, R's KalmanSmooth and a 50-digit smoother (statespace/testdata, made by
// make_smoother_statsmodels.py and make_smoother_r.R), and the passes, stores and copies.
#include "statespace/kalman_smoother.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_test_models.h"
#include "statespace/ss_spec.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin {
namespace smoother_test {
namespace {

using namespace kalman_testing;

// --- Fixture files: a header row of names, then numbers ("NA": NA) ---

struct Table {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    double at(int row, const std::string &name) const
    {
        const auto it = std::find(names.begin(), names.end(), name);
        EXPECT_TRUE(it != names.end()) << name;
        return rows[row][it - names.begin()];
    }
    // The largest magnitude of a column: the scale of its tolerance.
    double scale(const std::string &name) const
    {
        double x = 0;
        for (std::size_t t = 0; t < rows.size(); ++t)
            if (std::isfinite(at(static_cast<int>(t), name)))
                x = std::max(x, std::fabs(at(static_cast<int>(t), name)));
        return x;
    }
};

std::string stripQuotes(std::string text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

Table readTable(const std::string &file)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/statespace/testdata/" + file);
    EXPECT_TRUE(in.good()) << file;
    Table table;
    std::string line, cell;
    std::getline(in, line);
    std::stringstream header(line);
    while (std::getline(header, cell, ','))
        table.names.push_back(stripQuotes(cell));
    while (std::getline(in, line)) {
        std::stringstream stream(line);
        std::vector<double> row;
        while (std::getline(stream, cell, ',')) {
            cell = stripQuotes(cell);
            row.push_back(cell.empty() || cell == "NA" ? naValue : std::stod(cell));
        }
        table.rows.push_back(row);
    }
    return table;
}

// A model, its signals, a filter from the given prior and a smoother over it.
class Smoothed {
public:
    Smoothed(const Model &model, const Matrix &signals, const std::vector<double> &a0,
             const std::vector<double> &p0Lower)
        : spec(model.m, model.n), data(signals)
    {
        writeModel(spec, model);
        filter = std::make_unique<kalman_filter>(data, spec);
        prior(a0, p0Lower);
        smoother = std::make_unique<kalman_smoother>(*filter);
    }
    // Without a prior: the system's own initial conditions.
    Smoothed(const Model &model, const Matrix &signals) : spec(model.m, model.n), data(signals)
    {
        writeModel(spec, model);
        filter = std::make_unique<kalman_filter>(data, spec);
        std::vector<double> a0, p0;
        for (int i = 0; i < model.m; ++i) {
            a0.push_back(spec.initialStateMean.value(i));
            for (int j = i; j < model.m; ++j)
                p0.push_back(spec.initialStateVariance.value(j, i));
        }
        prior(a0, p0);
        smoother = std::make_unique<kalman_smoother>(*filter);
    }
    void prior(const std::vector<double> &a0, const std::vector<double> &p0Lower)
    {
        const int m = spec.stateCount;
        Vector mean(m);
        TriangularMatrix variance(m);
        for (int i = 0; i < m; ++i)
            mean.storage()[i] = a0[i];
        for (std::size_t i = 0; i < p0Lower.size(); ++i)
            variance.storage()[i] = p0Lower[i];
        filter->initialize(mean, variance);
    }
    const double *entry(std::uint32_t kind, int t) const
    {
        const nvMatrix *object = smoother->result(kind, t);
        EXPECT_NE(object, nullptr) << kind << " at " << t;
        static const double none[64] = {};
        return object == nullptr ? none : static_cast<const BaseMatrix *>(object)->storage();
    }
    const double *filterEntry(std::uint32_t kind, int t) const
    {
        return static_cast<const BaseMatrix *>(filter->result(kind, t))->storage();
    }

    ss_spec spec;
    MatrixSignalData data;
    std::unique_ptr<kalman_filter> filter;
    std::unique_ptr<kalman_smoother> smoother;
};

void expectClose(double actual, double expected, double tolerance, const std::string &what)
{
    EXPECT_NEAR(actual, expected, tolerance) << what;
}

class KalmanSmoother : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        clearError();
    }
};

// --- Nile: the local level from P0 = 1e6 H (statsmodels at every year, R's KalmanSmooth) ---

// Every kind against the fixture's column, relative 1e-9 of the value plus 1e-12 of the
// column's scale (r is 0 at the last year).
void compareNile(Smoothed &nile, const Table &expected, const std::vector<double> &y)
{
    struct Column {
        std::uint32_t kind;
        const char *name;
    };
    const Column columns[] = {
        {1, "r"},   {4, "n"},      {2, "u"},      {0x1000, "state"}, {0x2000, "statecov"},
        {256, "e"}, {512, "ecov"}, {0x8000, "w"}, {0x10000, "wcov"}};
    for (const Column &c : columns) {
        const double scale = expected.scale(c.name);
        for (int t = 0; t < 100; ++t) {
            const double x = expected.at(t, c.name);
            expectClose(nile.entry(c.kind, t)[0], x, 1e-9 * std::fabs(x) + 1e-12 * scale,
                        std::string(c.name) + " at " + std::to_string(t));
        }
    }
    // The derived kinds: square roots and standardised values, signal = state, Z V Z' = V.
    for (int t = 0; t < 100; ++t) {
        const double ecov = nile.entry(512, t)[0], wcov = nile.entry(0x10000, t)[0];
        const double eRoot = ecov < 0 ? 0 : std::sqrt(ecov), wRoot = wcov < 0 ? 0 : std::sqrt(wcov);
        EXPECT_EQ(nile.entry(1024, t)[0], eRoot);
        EXPECT_EQ(nile.entry(0x20000, t)[0], wRoot);
        // Standardised: NA where the root is not above 0 (w at the last year: N = 0 there).
        for (const auto &[kind, value, root] :
             {std::tuple{2048u, nile.entry(256, t)[0], eRoot},
              std::tuple{0x40000u, nile.entry(0x8000, t)[0], wRoot}}) {
            if (root > 0)
                EXPECT_EQ(nile.entry(kind, t)[0], value / root) << kind << " at " << t;
            else
                EXPECT_TRUE(isNA(nile.entry(kind, t)[0])) << kind << " at " << t;
        }
        EXPECT_EQ(nile.entry(32, t)[0], nile.entry(0x1000, t)[0]);
        EXPECT_EQ(nile.entry(64, t)[0], nile.entry(0x2000, t)[0]);
        EXPECT_EQ(nile.entry(128, t)[0], std::sqrt(nile.entry(0x2000, t)[0]));
        EXPECT_EQ(nile.entry(0x4000, t)[0], std::sqrt(nile.entry(0x2000, t)[0]));
        // D = F^-1 + L' N L, by hand from the filter's F^-1 and L.
        const double fi = nile.filterEntry(32, t)[0], l = nile.filterEntry(256, t)[0];
        expectClose(nile.entry(8, t)[0], fi + l * l * nile.entry(4, t)[0],
                    1e-12 * nile.entry(8, t)[0] + 1e-20, "D");
        (void)y;
    }
}

constexpr std::uint32_t everyKind = 0xFFFFFu & ~16u;

TEST_F(KalmanSmoother, NileLocalLevel)
{
    const std::vector<double> y = readColumn("nile.csv");
    const Matrix signals = signalColumn(y);
    Smoothed nile(localLevel(15099, 1469.1), signals, {0}, {1e6 * 15099});
    nile.smoother->run(everyKind);
    compareNile(nile, readTable("smoother_nile.csv"), y);
    // The figures named: statsmodels and R agree on the variance at 1871 to 3e-11.
    const Table r = readTable("smoother_r.csv");
    for (int t : {0, 99}) {
        expectClose(nile.entry(0x1000, t)[0], r.at(t, "state"), 1e-9 * r.at(t, "state"), "R");
        expectClose(nile.entry(0x2000, t)[0], r.at(t, "var"), 1e-8 * r.at(t, "var"), "R var");
    }
    expectClose(nile.entry(0x1000, 0)[0], 1111.66802226, 1e-8, "1871");
    expectClose(nile.entry(256, 1)[0], 49.14255297, 1e-8, "e^ 1872");
    // Entry N: the filter's prediction after the sample, bit for bit.
    EXPECT_EQ(nile.smoother->resultCount(0x1000), 101);
    EXPECT_EQ(nile.smoother->resultCount(0x1000 >> 1), 100);
    EXPECT_EQ(nile.entry(0x1000, 100)[0], nile.filterEntry(0x4000, 100)[0]);
    EXPECT_EQ(nile.entry(0x2000, 100)[0], nile.filterEntry(0x8000, 100)[0]);
    EXPECT_EQ(nile.entry(0x4000, 100)[0], std::sqrt(nile.filterEntry(0x8000, 100)[0]));
    // Entries 0 .. N - 1: a_t + P_t r_(t-1), r_(t-1) being entry t - 1 of r (r_(-1) kept).
    for (int t = 1; t < 100; ++t)
        EXPECT_EQ(nile.entry(0x1000, t)[0],
                  nile.filterEntry(0x4000, t)[0] +
                      nile.filterEntry(0x8000, t)[0] * nile.entry(1, t - 1)[0]);
    EXPECT_EQ(nile.entry(0x1000, 0)[0], 0 + 1e6 * 15099 * nile.smoother->initialWeight[0]);
    // Kind 16 is made and left as made.
    nile.smoother->run(16);
    EXPECT_EQ(nile.smoother->resultCount(16), 100);
    EXPECT_EQ(nile.entry(16, 5)[0], 0);
}

TEST_F(KalmanSmoother, NileWithMissingYears)
{
    std::vector<double> y = readColumn("nile.csv");
    for (int t = 20; t < 40; ++t)
        y[t] = naValue;
    for (int t = 60; t < 80; ++t)
        y[t] = naValue;
    const Matrix signals = signalColumn(y);
    Smoothed gap(localLevel(15099, 1469.1), signals, {0}, {1e6 * 15099});
    gap.smoother->run(everyKind);
    compareNile(gap, readTable("smoother_nile_gap.csv"), y);
    const Table r = readTable("smoother_r.csv");
    for (int t : {0, 30, 70, 99}) {
        expectClose(gap.entry(0x1000, t)[0], r.at(t, "gapstate"), 1e-9 * r.at(t, "gapstate"),
                    "R " + std::to_string(t));
        expectClose(gap.entry(0x2000, t)[0], r.at(t, "gapvar"), 1e-8 * r.at(t, "gapvar"),
                    "R var " + std::to_string(t));
    }
    // A missing year: u = 0, D = 0, r_(t-1) = T' r_t and N_(t-1) = T' N_t T (T = 1).
    for (int t = 21; t < 40; ++t) {
        EXPECT_EQ(gap.entry(2, t)[0], 0);
        EXPECT_EQ(gap.entry(8, t)[0], 0);
        EXPECT_EQ(gap.entry(1, t - 1)[0], gap.entry(1, t)[0]);
        EXPECT_EQ(gap.entry(4, t - 1)[0], gap.entry(4, t)[0]);
    }
}

// --- UK gas: the basic structural model, five diffuse states (a 50-digit smoother) ---

TEST_F(KalmanSmoother, UkGasStructuralModel)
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
    Smoothed bsm(model, signals);
    bsm.smoother->run(0x1000 | 0x2000);
    const Table exact = readTable("smoother_uk_gas.csv");
    // 1973Q2: states and the level variance to 1e-8.
    const int t = 53;
    expectClose(bsm.entry(0x1000, t)[0], exact.at(t, "level"), 1e-8 * exact.at(t, "level"),
                "level");
    expectClose(bsm.entry(0x1000, t)[1], exact.at(t, "slope"), 1e-8 * exact.at(t, "slope"),
                "slope");
    expectClose(bsm.entry(0x1000, t)[2], exact.at(t, "season"),
                1e-8 * std::fabs(exact.at(t, "season")), "season");
    expectClose(bsm.entry(0x2000, t)[0], exact.at(t, "levelvar"), 1e-8 * exact.at(t, "levelvar"),
                "level variance");
    expectClose(exact.at(t, "level"), 2.43104489089, 1e-11, "the figure named");
    // Every observation: the states to 1e-7 (of the level's scale); the variances after the
    // first year, where the 1e6 prior leaves them to rounding, to 1e-6.
    for (int s = 0; s < 108; ++s) {
        expectClose(bsm.entry(0x1000, s)[0], exact.at(s, "level"), 1e-7, "level");
        expectClose(bsm.entry(0x1000, s)[1], exact.at(s, "slope"), 1e-7, "slope");
        expectClose(bsm.entry(0x1000, s)[2], exact.at(s, "season"), 1e-7, "season");
        if (s >= 8)
            expectClose(bsm.entry(0x2000, s)[0], exact.at(s, "levelvar"),
                        1e-6 * exact.at(s, "levelvar"), "level variance " + std::to_string(s));
    }
    // The fast pass rebuilds the states forward from a^_0 = a0 + P0 r_(-1): under the 1e6 prior
    // the slope's rounding there moves the level by about 1e-9 a quarter, 1e-6 at the end.
    Smoothed fast(model, signals);
    fast.smoother->run(0x1000);
    for (int s = 0; s < 108; ++s)
        expectClose(fast.entry(0x1000, s)[0], exact.at(s, "level"), 3e-6, "fast level");
}

// --- Two signals, partly and wholly missing observations (statsmodels) ---

TEST_F(KalmanSmoother, PartlyMissingSignals)
{
    const Table data = readTable("partial_data.csv");
    const Table expected = readTable("smoother_partial.csv");
    const Matrix signals = signalMatrix(data.rows);
    Smoothed partial(twoSignalModel(), signals, {0.5, -0.5}, {2.0, 0.3, 1.0});
    partial.smoother->run(everyKind);
    auto near = [](double actual, double x, const std::string &what) {
        EXPECT_NEAR(actual, x, 1e-9 * (1 + std::fabs(x))) << what;
    };
    for (int t = 0; t < 120; ++t) {
        SCOPED_TRACE(t);
        const bool have[2] = {!isNA(data.rows[t][0]), !isNA(data.rows[t][1])};
        struct Full {
            std::uint32_t kind;
            std::vector<const char *> names;
        };
        const Full full[] = {
            {1, {"r1", "r2"}},
            {4, {"n11", "n21", "n22"}},
            {32, {"y1", "y2"}},
            {64, {"yv11", "yv21", "yv22"}},
            {0x1000, {"a1", "a2"}},
            {0x2000, {"v11", "v21", "v22"}},
            {0x8000, {"w1", "w2"}},
            {0x10000, {"wv11", "wv21", "wv22"}},
            {0x80000, {"x11", "x21", "x12", "x22"}},
        };
        for (const Full &f : full)
            for (std::size_t i = 0; i < f.names.size(); ++i)
                near(partial.entry(f.kind, t)[i], expected.at(t, f.names[i]), f.names[i]);
        // The signal kinds on the available signals; u is 0 at a missing one.
        for (int j = 0; j < 2; ++j) {
            const std::string k = std::to_string(j + 1);
            if (!have[j]) {
                EXPECT_EQ(partial.entry(2, t)[j], 0);
                continue;
            }
            near(partial.entry(2, t)[j], expected.at(t, "u" + k), "u");
            near(partial.entry(256, t)[j], expected.at(t, "e" + k), "e");
            near(partial.entry(512, t)[packedIndex(j, j, 2)], expected.at(t, "ev" + k + k), "ev");
        }
        if (have[0] && have[1])
            near(partial.entry(512, t)[1], expected.at(t, "ev21"), "ev21");
    }
}

// SARIMAX's airline model of log AirPassengers: 27 states all at 1e6 (statsmodels).
TEST_F(KalmanSmoother, AirlineModelStates)
{
    Model model = emptyModel(27, 1);
    for (const auto &row : readCsv("airline_matrices.csv")) {
        const int i = std::stoi(row[1]), j = std::stoi(row[2]);
        auto &target = row[0] == "T" ? model.t : row[0] == "Q" ? model.q : model.z;
        target[j * (row[0] == "Z" ? 1 : 27) + i] = std::stod(row[3]);
    }
    std::vector<double> air = readColumn("air_passengers.csv");
    for (double &x : air)
        x = std::log(x);
    const Matrix signals = signalColumn(air);
    std::vector<double> p0;
    for (int j = 0; j < 27; ++j)
        for (int i = j; i < 27; ++i)
            p0.push_back(i == j ? 1e6 : 0);
    Smoothed airline(model, signals, std::vector<double>(27, 0.0), p0);
    airline.smoother->run(0x1000 | 0x2000);
    // Against the 50-digit smoother. Under the 1e6 prior on 27 states the least determined
    // states of the first year are rounding-bound: statsmodels' doubles come within 9e-9 of
    // it, ours within 1.92e-8 (lag states at observation 0; the same with r formed as
    // Z' F^-1 v + (T - L Z)' r).
    const Table exact = readTable("smoother_airline_mpmath.csv");
    const Table peer = readTable("smoother_airline.csv");
    double worst = 0;
    for (std::size_t row = 0; row < exact.rows.size(); ++row) {
        const int t = static_cast<int>(exact.rows[row][0]);
        for (int i = 0; i < 27; ++i) {
            const double x = exact.rows[row][i + 1];
            worst =
                std::max(worst, std::fabs(airline.entry(0x1000, t)[i] - x) / (1 + std::fabs(x)));
            EXPECT_NEAR(peer.rows[row][i + 1], x, 9e-9 * (1 + std::fabs(x)));
        }
    }
    EXPECT_LT(worst, 2.5e-8);
}

// --- The structured and the dense routes agree ---

// An AR(20) in companion form (rows 1 .. 19 copy a state: V from V_(t+1) but for one column, M
// through its non-zeros) and the same model in an orthogonal basis S (T -> S T S', Z -> Z S',
// Q -> S Q S': every product dense), and in the states' scrambled order. The smoothed states and
// variances must turn with S, the signals and their variances stay; and V_t = P_t - P_t N_(t-1)
// P_t on the structured side.
TEST_F(KalmanSmoother, StructuredAndDenseRoutesAgree)
{
    const int m = 20;
    Model model = emptyModel(m, 1);
    for (int j = 0; j < m; ++j)
        model.t[j * m] = 0.9 * std::pow(0.5, j + 1) * (j % 3 == 1 ? -1 : 1);
    for (int i = 1; i < m; ++i)
        model.t[(i - 1) * m + i] = 1;
    model.q[0] = 1;
    model.z[0] = 1;
    model.h = {0.5};
    auto checkBasis = [&](const std::vector<double> &s) {
        // A B C' for square column-major matrices of order m.
        auto sandwich = [&](const std::vector<double> &a, const std::vector<double> &b,
                            const std::vector<double> &c) {
            std::vector<double> ab(m * m, 0.0), result(m * m, 0.0);
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j)
                    for (int k = 0; k < m; ++k)
                        ab[j * m + i] += a[k * m + i] * b[j * m + k];
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j)
                    for (int k = 0; k < m; ++k)
                        result[j * m + i] += ab[k * m + i] * c[k * m + j];
            return result;
        };
        Model dense = model;
        dense.t = sandwich(s, model.t, s);
        dense.q = sandwich(s, model.q, s);
        for (int col = 0; col < m; ++col)
            dense.z[col] = s[col]; // Z S' with Z = e1': S(col, 0)
        std::vector<double> y;
        for (int t = 0; t < 30; ++t)
            y.push_back(t == 11 ? naValue : std::sin(0.9 * t) + 0.2 * std::cos(2.1 * t));
        const Matrix signals = signalColumn(y);
        std::vector<double> identity;
        for (int j = 0; j < m; ++j)
            for (int i = j; i < m; ++i)
                identity.push_back(i == j ? 1.0 : 0.0);
        Smoothed structured(model, signals, std::vector<double>(m, 0.0), identity);
        Smoothed rotated(dense, signals, std::vector<double>(m, 0.0), identity);
        const std::uint32_t kinds = 4 | 32 | 64 | 256 | 0x1000 | 0x2000;
        structured.smoother->run(kinds);
        rotated.smoother->run(kinds);
        auto full = [&](const double *packed) {
            std::vector<double> x(m * m);
            for (int j = 0; j < m; ++j)
                for (int i = j; i < m; ++i)
                    x[j * m + i] = x[i * m + j] = packed[packedIndex(i, j, m)];
            return x;
        };
        for (int t = 0; t <= 30; ++t) {
            SCOPED_TRACE(t);
            const double *a = structured.entry(0x1000, t);
            for (int i = 0; i < m; ++i) {
                double turned = 0;
                for (int k = 0; k < m; ++k)
                    turned += s[k * m + i] * a[k];
                EXPECT_NEAR(rotated.entry(0x1000, t)[i], turned, 1e-10);
            }
            const std::vector<double> v = full(structured.entry(0x2000, t));
            const std::vector<double> turned = sandwich(s, v, s);
            const std::vector<double> vRotated = full(rotated.entry(0x2000, t));
            for (int i = 0; i < m * m; ++i)
                EXPECT_NEAR(vRotated[i], turned[i], 1e-10) << i;
            if (t == 30)
                continue;
            EXPECT_NEAR(rotated.entry(32, t)[0], structured.entry(32, t)[0], 1e-10);
            EXPECT_NEAR(rotated.entry(64, t)[0], structured.entry(64, t)[0], 1e-10);
            EXPECT_NEAR(rotated.entry(256, t)[0], structured.entry(256, t)[0], 1e-10);
            const std::vector<double> n = full(structured.entry(4, t));
            const std::vector<double> nTurned = sandwich(s, n, s);
            const std::vector<double> nRotated = full(rotated.entry(4, t));
            for (int i = 0; i < m * m; ++i)
                EXPECT_NEAR(nRotated[i], nTurned[i], 1e-10) << i;
            if (t == 0)
                continue;
            // V_t = P_t - P_t N_(t-1) P_t, formed here from the filter's P and the kept N.
            const std::vector<double> p = full(structured.filterEntry(0x8000, t));
            const std::vector<double> pnp = sandwich(p, full(structured.entry(4, t - 1)), p);
            for (int i = 0; i < m * m; ++i)
                EXPECT_NEAR(v[i], p[i] - pnp[i], 1e-10) << i;
        }
    };
    // Two bases S: a random orthogonal one (nothing to skip: the dense route) and a scrambled
    // order of the states (still sparse: the rows copying a state, T's runs and its further
    // entries in no order).
    std::vector<double> s(m * m);
    std::mt19937_64 engine(20);
    std::normal_distribution<double> normal;
    for (double &x : s)
        x = normal(engine);
    for (int col = 0; col < m; ++col) {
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
    std::vector<double> permutation(m * m, 0.0);
    const int order[20] = {7, 3, 19, 0, 12, 5, 16, 1, 9, 14, 2, 18, 6, 11, 4, 17, 8, 13, 10, 15};
    for (int i = 0; i < m; ++i)
        permutation[order[i] * m + i] = 1; // S(i, order[i]) = 1
    {
        SCOPED_TRACE("random orthogonal basis");
        checkBasis(s);
    }
    SCOPED_TRACE("permuted states");
    checkBasis(permutation);
}

// --- Passes ---

TEST_F(KalmanSmoother, FastAndFullPasses)
{
    const Matrix signals = signalColumn(readColumn("nile.csv"));
    Smoothed fast(localLevel(15099, 1469.1), signals, {0}, {1e6 * 15099});
    fast.smoother->run(0x1000);
    // The fast pass asked the filter for no state variances and kept only what was asked.
    EXPECT_EQ(fast.filter->resultCount(0x8000), 0);
    EXPECT_EQ(fast.smoother->computedKinds, 0x1000u);
    EXPECT_EQ(fast.smoother->resultCount(0x8000), 0);
    Smoothed full(localLevel(15099, 1469.1), signals, {0}, {1e6 * 15099});
    full.smoother->run(0x1000 | 0x2000);
    EXPECT_EQ(full.filter->resultCount(0x8000), 101);
    for (int t = 0; t <= 100; ++t)
        EXPECT_NEAR(fast.entry(0x1000, t)[0], full.entry(0x1000, t)[0],
                    1e-9 * std::fabs(full.entry(0x1000, t)[0]))
            << t;

    // A second request with the filter fresh computes nothing: a spoiled entry stays.
    const nvMatrix *object = full.smoother->result(0x2000, 7);
    const double kept = full.entry(0x2000, 7)[0];
    const_cast<double *>(full.entry(0x2000, 7))[0] = -1;
    full.smoother->run(0x2000 | 0x1000);
    EXPECT_EQ(full.entry(0x2000, 7)[0], -1);
    // After initialize every kind kept is computed again, into the same objects.
    full.prior({0}, {1e6 * 15099});
    full.smoother->run(0x1000);
    EXPECT_EQ(full.smoother->result(0x2000, 7), object);
    EXPECT_EQ(full.entry(0x2000, 7)[0], kept);
    // Dropping a kind never computed changes nothing; dropping one that is frees its list.
    const std::uint32_t before = full.smoother->computedKinds;
    full.smoother->dropResults(0x80000 | 4);
    EXPECT_EQ(full.smoother->computedKinds, before);
    full.smoother->dropResults(0x2000);
    EXPECT_EQ(full.smoother->resultCount(0x2000), 0);
    EXPECT_EQ(full.smoother->computedKinds, before & ~0x2000u);
    full.smoother->clearResults();
    EXPECT_EQ(full.smoother->computedKinds, 0u);
    full.smoother->run(0x2000);
    EXPECT_EQ(full.entry(0x2000, 7)[0], kept);
}

int smootherPumpCalls = 0;
int countingPump()
{
    ++smootherPumpCalls;
    return 0;
}

TEST_F(KalmanSmoother, PumpEveryObservationAboveAThousandStates)
{
    const int m = 1001;
    Model model = emptyModel(m, 1);
    for (int i = 0; i < m; ++i) {
        model.t[static_cast<std::size_t>(i) * m + i] = 0.5;
        model.q[static_cast<std::size_t>(i) * m + i] = 1;
    }
    model.z[0] = 1;
    model.h = {1};
    const Matrix signals = signalColumn({1.0, -1.0, 2.0, 0.5, 3.0});
    std::vector<double> p0;
    for (int j = 0; j < m; ++j)
        for (int i = j; i < m; ++i)
            p0.push_back(i == j ? 1.0 : 0.0);
    Smoothed big(model, signals, std::vector<double>(m, 0.0), p0);
    big.filter->run(8 | 32 | 256);
    big.filter->setPump(&countingPump);
    smootherPumpCalls = 0;
    big.smoother->run(1);
    EXPECT_EQ(smootherPumpCalls, 5);
    // r_(t-1) = 0.5 r_t + u_t in the first state, 0 in the others.
    EXPECT_EQ(big.entry(1, 4)[0], 0);
    EXPECT_NE(big.entry(1, 3)[0], 0);
    EXPECT_EQ(big.entry(1, 3)[1], 0);
}

int breakCalls = 0;
int breakingAtFirstCall()
{
    if (++breakCalls == 1)
        setErrorCode(errUserBreak);
    return errorCode();
}

// A user break stops the pass (the pump runs at observation 0 only with one state); the next
// request computes the kinds again instead of answering with the lists it left.
TEST_F(KalmanSmoother, BreakLeavesNothingHalfDone)
{
    const Matrix signals = signalColumn(readColumn("nile.csv"));
    Smoothed broken(localLevel(15099, 1469.1), signals, {0}, {1e6 * 15099});
    Smoothed clean(localLevel(15099, 1469.1), signals, {0}, {1e6 * 15099});
    clean.smoother->run(0x1000 | 0x2000);
    broken.filter->run(8 | 32 | 256 | 0x4000 | 0x8000);
    broken.filter->setPump(&breakingAtFirstCall);
    breakCalls = 0;
    broken.smoother->run(0x1000 | 0x2000);
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    EXPECT_EQ(broken.entry(0x1000, 0)[0], 0);
    EXPECT_EQ(broken.entry(0x1000, 1)[0], clean.entry(0x1000, 1)[0]);
    broken.smoother->run(0x1000 | 0x2000);
    EXPECT_EQ(breakCalls, 2);
    EXPECT_EQ(broken.entry(0x1000, 0)[0], clean.entry(0x1000, 0)[0]);
    EXPECT_EQ(broken.entry(0x2000, 0)[0], clean.entry(0x2000, 0)[0]);
}

// --- Copies and stores ---

TEST_F(KalmanSmoother, CopiesIntoMatricesAndSeries)
{
    // Three signals; observation 1 lacks signal 1, observation 2 every signal.
    Model model = emptyModel(1, 3);
    model.t = {0.5};
    model.q = {1};
    model.z = {1, 0.5, 0.2};
    model.h = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const Matrix signals =
        signalMatrix({{1, 2, 3}, {1, naValue, 3}, {naValue, naValue, naValue}, {0.5, 1, -1}});
    Smoothed small(model, signals, {0}, {1});
    const int n = 3, m = 1, N = 4;
    auto fresh = [](int columns, int rows, double fill) {
        Matrix target(columns, rows);
        target.fill(fill);
        return target;
    };

    // Kind 8 at the observation without signals: NA across (the stored errors are zeros).
    Matrix errors = fresh(n, N, -1);
    small.filter->extractToMatrix(8, errors);
    for (int j = 0; j < n; ++j)
        EXPECT_TRUE(isNA(errors.storage()[j * N + 2])) << j;
    EXPECT_TRUE(isNA(errors.storage()[1 * N + 1]));
    EXPECT_EQ(errors.storage()[2 * N + 1], small.filterEntry(8, 1)[1]);

    // Kind 16: the stored zeros at observation 2; at observation 1 F(0,0) at 0, F(1,0) at 2,
    // F(1,1) at 5 and NA at 1, 3 and 4.
    Matrix f = fresh(6, N, -1);
    small.filter->extractToMatrix(16, f);
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(f.storage()[col * N + 2], 0) << col;
    const double *f1 = small.filterEntry(16, 1);
    EXPECT_EQ(f.storage()[0 * N + 1], f1[0]);
    EXPECT_EQ(f.storage()[2 * N + 1], f1[1]);
    EXPECT_EQ(f.storage()[5 * N + 1], f1[2]);
    for (int col : {1, 3, 4})
        EXPECT_TRUE(isNA(f.storage()[col * N + 1])) << col;

    // Kind 256 with signal 1 missing: its m columns are 0.
    Matrix gain = fresh(n * m, N, -1);
    small.filter->extractToMatrix(256, gain);
    EXPECT_EQ(gain.storage()[1 * N + 1], 0);
    EXPECT_EQ(gain.storage()[2 * N + 1], small.filterEntry(256, 1)[1]);
    EXPECT_EQ(gain.storage()[1 * N + 3], small.filterEntry(256, 3)[1]);

    // Into series from observation 10: values and fills at 10 + t, the rest untouched.
    std::vector<std::unique_ptr<Vector>> owned;
    std::vector<SeriesTarget> series;
    for (int j = 0; j < n; ++j) {
        owned.push_back(std::make_unique<Vector>(20));
        owned.back()->fill(-1);
        series.push_back({owned.back().get(), 0});
    }
    small.filter->extractToSeries(8, series, 10);
    for (int obs = 0; obs < 20; ++obs)
        for (int j = 0; j < n; ++j) {
            const double x = owned[j]->storage()[obs];
            if (obs < 10 || obs >= 14)
                EXPECT_EQ(x, -1) << obs;
            else if (obs == 12 || (obs == 11 && j == 1))
                EXPECT_TRUE(isNA(x)) << obs << " " << j;
            else
                EXPECT_EQ(x, errors.storage()[j * N + obs - 10]) << obs << " " << j;
        }

    // The smoother's state copies N rows; entry N stays in the list.
    Matrix states = fresh(m, N + 1, -7);
    small.smoother->copyToMatrix(0x1000, states, 0);
    for (int t = 0; t < N; ++t)
        EXPECT_EQ(states.storage()[t], small.entry(0x1000, t)[0]);
    EXPECT_EQ(states.storage()[N], -7);
    std::vector<std::unique_ptr<Vector>> signalSeries;
    std::vector<SeriesTarget> signalTargets;
    for (int j = 0; j < n; ++j) {
        signalSeries.push_back(std::make_unique<Vector>(N + 10));
        signalTargets.push_back({signalSeries.back().get(), 3});
    }
    small.smoother->copyToSeries(32, signalTargets, 5);
    EXPECT_EQ(signalSeries[2]->storage()[3 + 5 + 1], small.entry(32, 1)[2]);

    // Targets too narrow: 500 ("Internal Error"), nothing written.
    struct Narrow {
        const char *what;
        std::function<void(Matrix &)> copy;
        int width;
    };
    const Narrow narrow[] = {
        {"filter gain", [&](Matrix &x) { small.filter->extractToMatrix(256, x); }, n * m},
        {"filter F", [&](Matrix &x) { small.filter->extractToMatrix(16, x); }, 6},
        {"smoother derivative", [&](Matrix &x) { small.smoother->copyToMatrix(16, x, 0); }, 10},
        {"smoother cross", [&](Matrix &x) { small.smoother->copyToMatrix(0x80000, x, 0); }, 3},
        {"smoother kind that is none", [&](Matrix &x) { small.smoother->copyToMatrix(3, x, 0); },
         10},
    };
    for (const Narrow &c : narrow) {
        SCOPED_TRACE(c.what);
        Matrix target = fresh(c.width - 1, N, -3);
        c.copy(target);
        EXPECT_EQ(errorCode(), errInternal);
        clearError();
        for (int i = 0; i < (c.width - 1) * N; ++i)
            EXPECT_EQ(target.storage()[i], -3);
    }
    std::vector<SeriesTarget> two(series.begin(), series.begin() + 2);
    small.smoother->copyToSeries(32, two, 10);
    EXPECT_EQ(errorCode(), errInternal);
    clearError();
    EXPECT_EQ(owned[0]->storage()[10], errors.storage()[0]);

    // A store outside its routine's family: 500.
    Vector value(1);
    small.smoother->storeSym(0x1000, 0, value);
    EXPECT_EQ(errorCode(), errInternal);
    clearError();
    small.smoother->storeVector(0x1000, 0, value);
    EXPECT_EQ(small.entry(0x1000, 0)[0], 0);
}

// --- Time-varying T and H (statsmodels) ---

class KalmanSmootherEquations : public expr_testing::ExprTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        clearError();
        ExprTest::TearDown();
    }
    MathSymTable table{getSymbolTypeCode, 0};
};

TEST_F(KalmanSmootherEquations, TimeVaryingMatrices)
{
    addSeriesOf("A", [](int obs) { return 0.3 + 0.015 * obs; });
    addSeriesOf("B", [](int obs) { return 0.5 + 0.05 * obs; });
    ss_spec spec(2, 1);
    (void)spec.transitionMatrix.setElementConstant(1, 0, 0);
    ASSERT_EQ(spec.transitionMatrix.setElementText(vstring("A"), 1, 1, &table, 0), 1);
    (void)spec.stateErrorVariance.setElementConstant(0.5, 0, 0);
    (void)spec.stateErrorVariance.setElementConstant(1, 1, 1);
    (void)spec.loadingMatrix.setElementConstant(1, 0, 0);
    (void)spec.loadingMatrix.setElementConstant(1, 0, 1);
    ASSERT_EQ(spec.signalErrorVariance.setElementText(vstring("B"), 0, 0, &table, 0), 1);
    spec.fillDefaults();
    EXPECT_TRUE(spec.isTimeVarying());
    std::vector<double> y;
    for (int t = 0; t < 40; ++t)
        y.push_back(t == 7 ? naValue : 2 * std::sin(0.7 * t) + 0.1 * t);
    const Matrix signals = signalColumn(y);
    MatrixSignalData data(signals);
    kalman_filter filter(data, spec);
    Vector mean(2);
    TriangularMatrix variance(2);
    variance.storage()[0] = 10;
    variance.storage()[2] = 2;
    filter.initialize(mean, variance);
    kalman_smoother smoother(filter);
    smoother.run(1 | 256 | 0x1000 | 0x2000);
    const Table expected = readTable("smoother_varying.csv");
    auto value = [&](std::uint32_t kind, int t, int i) {
        return static_cast<const BaseMatrix *>(smoother.result(kind, t))->storage()[i];
    };
    for (int t = 0; t < 40; ++t) {
        SCOPED_TRACE(t);
        const std::pair<std::uint32_t, std::vector<const char *>> kinds[] = {
            {0x1000, {"a1", "a2"}},
            {0x2000, {"v11", "v21", "v22"}},
            {256, {"e"}},
            {1, {"r1", "r2"}}};
        for (const auto &[kind, names] : kinds)
            for (std::size_t i = 0; i < names.size(); ++i) {
                const double x = expected.at(t, names[i]);
                EXPECT_NEAR(value(kind, t, static_cast<int>(i)), x, 1e-9 * (1 + std::fabs(x)))
                    << names[i];
            }
    }
    // The fast pass follows the varying T as well.
    kalman_smoother fast(filter);
    fast.run(0x1000);
    for (int t = 0; t < 40; ++t)
        EXPECT_NEAR(static_cast<const BaseMatrix *>(fast.result(0x1000, t))->storage()[1],
                    expected.at(t, "a2"), 1e-9 * (1 + std::fabs(expected.at(t, "a2"))));
}

} // namespace
} // namespace smoother_test
} // namespace zolvin
