// Tests of the table generator on a small plan: the same bytes on one and two threads, the file
// layout the reader expects, and simulated critical values near the published Dickey-Fuller and
// Engle-Granger ones.
#include "stats/unitroot/unit_root_table_generator.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/testing/scratch_folder.h"
#include "stats/unitroot/unit_root_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Three sizes, two experiments of 2,000 replications.
UnitRootTablePlan smallPlan()
{
    UnitRootTablePlan plan;
    plan.sizes = {20, 50, 100};
    plan.experiments = 2;
    plan.replications = 2000;
    plan.seed = 20261214;
    return plan;
}

class UnitRootTableGenerator : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        generateUnitRootTables(smallPlan(), 1, oneThread, report);
        std::string otherReport;
        generateUnitRootTables(smallPlan(), 2, twoThreads, otherReport);
    }
    void TearDown() override
    {
        zolvinIni().programFolder = savedFolder;
        forgetUnitRootTables();
        clearError();
    }
    // Writes the one-thread file into a folder of its own, removed when the
    // test ends, and points the settings there.
    void installFile()
    {
        savedFolder = zolvinIni().programFolder;
        const std::string &folder = scratch.path();
        ASSERT_FALSE(folder.empty());
        std::ofstream(folder + "/urctab.bin", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(oneThread.data()),
                   static_cast<std::streamsize>(oneThread.size()));
        zolvinIni().programFolder = vstring(folder.c_str());
        forgetUnitRootTables();
    }

    static inline std::vector<unsigned char> oneThread;
    static inline std::vector<unsigned char> twoThreads;
    static inline std::string report;
    vstring savedFolder;
    platform::ScratchFolder scratch;
};

TEST_F(UnitRootTableGenerator, SameBytesOnOneAndTwoThreads)
{
    ASSERT_EQ(oneThread.size(), static_cast<std::size_t>(unitRootTableFileBytes));
    EXPECT_TRUE(oneThread == twoThreads);
    EXPECT_NE(report.find("record 95: niv 12 itt 2 itv 4 n 4 H4 45"), std::string::npos);
}

TEST_F(UnitRootTableGenerator, RecordsFollowTheLayout)
{
    installFile();
    for (int idx = 0; idx < unitRootCombinationCount; ++idx) {
        const int niv = idx / 8 + 1;
        const int itt = idx % 8 / 4 + 1;
        const int itv = idx % 4 + 1;
        UnitRootTableRecord record;
        ASSERT_EQ(loadUnitRootTables(niv, itt, itv, record), 0) << idx;
        EXPECT_EQ(record.H3, unitRootCoefficientCount(idx) - 1) << idx;
        EXPECT_EQ(record.H4, std::max(20, 3 * (niv + itv - 1))) << idx;
        EXPECT_GE(record.H4, 20);
        EXPECT_LE(record.H4, 45);
    }
    UnitRootTableRecord record;
    ASSERT_EQ(loadUnitRootTables(3, 1, 3, record), 0);
    EXPECT_EQ(record.H1, 3);
    EXPECT_EQ(record.H2, 1);
}

TEST_F(UnitRootTableGenerator, SimulatedCriticalValuesNearPublishedOnes)
{
    // 5% critical values at T = 100 from 4,000 draws a size (standard error
    // about 0.03 for tau, 0.3 for the normalized bias). References: Fuller
    // (1976) tables as reprinted in Hamilton (1994, Tables B.5 and B.6) for
    // one series; MacKinnon (2010, Table 2) for two series with a constant,
    // -3.3377 - 5.967/100 - 8.98/100^2.
    installFile();
    const struct {
        int niv, exogenous;
        bool tType;
        double expected, tolerance;
    } cases[] = {
        {1, 0, true, -1.95, 0.1},  {1, 1, true, -2.89, 0.1},  {1, 2, true, -3.45, 0.1},
        {1, 1, false, -13.7, 1.0}, {1, 2, false, -20.7, 1.5}, {2, 1, true, -3.3982, 0.12},
    };
    for (const auto &c : cases) {
        const double cv = unitRootValue(0.05, 100, c.niv, c.exogenous, c.tType, false, nullptr);
        EXPECT_NEAR(cv, c.expected, c.tolerance) << c.niv << " " << c.exogenous << " " << c.tType;
        // p(cv(5%)) = 5% on the same surfaces.
        const double p = unitRootValue(cv, 100, c.niv, c.exogenous, c.tType, true, nullptr);
        EXPECT_NEAR(p, 0.05, 0.0025);
    }
    EXPECT_FALSE(errorPending());
}

// The statistics of one set of walks against the regressions written out:
// the regressors as columns, least squares by modified Gram-Schmidt in long
// double, the residuals' Dickey-Fuller regression summed directly. The
// generator gets the same numbers from moment matrices alone.
TEST(UnitRootStatistics, AgreeWithTheRegressionsWrittenOut)
{
    std::mt19937 generator(7);
    std::normal_distribution<double> normal;
    for (const int T : {24, 150, 900}) {
        std::vector<std::vector<double>> walks(12, std::vector<double>(T + 1, 0.0));
        for (auto &walk : walks)
            for (int t = 1; t <= T; ++t)
                walk[t] = walk[t - 1] + normal(generator);
        double out[96] = {};
        unitRootStatistics(walks, T, out);
        for (int niv = 1; niv <= 12; ++niv) {
            for (int itv = 1; itv <= 4; ++itv) {
                // niv 1: D(w1) on w1(-1) and the terms over t = 1 .. T; else
                // the residuals of w1 on the others and the terms over 0 .. T.
                const int first = niv == 1 ? 1 : 0;
                const int rows = T + 1 - first;
                std::vector<std::vector<long double>> columns;
                std::vector<long double> target(rows);
                for (int r = 0; r < rows; ++r) {
                    const int t = r + first;
                    target[r] = niv == 1 ? walks[0][t] - walks[0][t - 1] : walks[0][t];
                }
                for (int term = 0; term < itv - 1; ++term) {
                    columns.emplace_back(rows);
                    for (int r = 0; r < rows; ++r)
                        columns.back()[r] = std::pow(static_cast<long double>(r + first) / T, term);
                }
                if (niv == 1) {
                    columns.emplace_back(rows);
                    for (int r = 0; r < rows; ++r)
                        columns.back()[r] = walks[0][r];
                }
                for (int walk = 1; walk < niv; ++walk) {
                    columns.emplace_back(rows);
                    for (int r = 0; r < rows; ++r)
                        columns.back()[r] = walks[walk][r];
                }
                // Orthonormal q's; the residual of the target on them.
                std::vector<std::vector<long double>> q;
                std::vector<long double> residual = target;
                long double coefficientOnLag = 0.0L;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    std::vector<long double> v = columns[c];
                    for (const auto &previous : q) {
                        long double dot = 0.0L;
                        for (int r = 0; r < rows; ++r)
                            dot += previous[r] * v[r];
                        for (int r = 0; r < rows; ++r)
                            v[r] -= dot * previous[r];
                    }
                    long double norm = 0.0L;
                    for (int r = 0; r < rows; ++r)
                        norm += v[r] * v[r];
                    norm = std::sqrt(norm);
                    for (int r = 0; r < rows; ++r)
                        v[r] /= norm;
                    long double dot = 0.0L;
                    for (int r = 0; r < rows; ++r)
                        dot += v[r] * residual[r];
                    for (int r = 0; r < rows; ++r)
                        residual[r] -= dot * v[r];
                    q.push_back(v);
                }
                long double tRatio = 0.0L;
                long double rho = 0.0L;
                if (niv == 1) {
                    // The lag is the last column: its coefficient and
                    // standard error from the lag's part orthogonal to the
                    // terms.
                    std::vector<long double> lag = columns.back();
                    for (std::size_t c = 0; c + 1 < q.size(); ++c) {
                        long double dot = 0.0L;
                        for (int r = 0; r < rows; ++r)
                            dot += q[c][r] * lag[r];
                        for (int r = 0; r < rows; ++r)
                            lag[r] -= dot * q[c][r];
                    }
                    long double lagLag = 0.0L;
                    long double lagTarget = 0.0L;
                    long double ssr = 0.0L;
                    for (int r = 0; r < rows; ++r) {
                        lagLag += lag[r] * lag[r];
                        lagTarget += lag[r] * target[r];
                        ssr += residual[r] * residual[r];
                    }
                    coefficientOnLag = lagTarget / lagLag;
                    const long double s2 = ssr / (rows - static_cast<long double>(columns.size()));
                    tRatio = coefficientOnLag / std::sqrt(s2 / lagLag);
                    rho = coefficientOnLag;
                } else {
                    long double yy = 0.0L, ydy = 0.0L, ssr = 0.0L;
                    for (int t = 1; t <= T; ++t) {
                        yy += residual[t - 1] * residual[t - 1];
                        ydy += residual[t - 1] * (residual[t] - residual[t - 1]);
                    }
                    rho = ydy / yy;
                    for (int t = 1; t <= T; ++t) {
                        const long double e = residual[t] - residual[t - 1] - rho * residual[t - 1];
                        ssr += e * e;
                    }
                    tRatio = rho / std::sqrt(ssr / (T - 1) / yy);
                }
                const double tGot = out[unitRootTableIndex(niv, 1, itv)];
                const double biasGot = out[unitRootTableIndex(niv, 2, itv)];
                EXPECT_NEAR(tGot, static_cast<double>(tRatio), 1e-9 * std::fabs(tGot))
                    << "T " << T << " niv " << niv << " itv " << itv;
                EXPECT_NEAR(biasGot, static_cast<double>(T * rho), 1e-9 * std::fabs(biasGot))
                    << "T " << T << " niv " << niv << " itv " << itv;
            }
        }
    }
}

// The committed table file, read from the source tree.
class CommittedUnitRootTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFolder = zolvinIni().programFolder;
        zolvinIni().programFolder =
            vstring((std::string(ZOLVIN_SOURCE_DIR) + "/stats/unitroot/tables").c_str());
        forgetUnitRootTables();
    }
    void TearDown() override
    {
        zolvinIni().programFolder = savedFolder;
        forgetUnitRootTables();
        clearError();
    }
    vstring savedFolder;
};

TEST_F(CommittedUnitRootTables, LimitsAgreeWithMacKinnon2010)
{
    // The limits (T = 0) of the tau surfaces against MacKinnon (2010, QED
    // Working Paper 1227, Table 2), beta-infinity at 1%, 5% and 10%.
    const struct {
        int niv, exogenous;
        double limits[3];
    } cases[] = {
        {1, 0, {-2.56574, -1.94100, -1.61682}}, {1, 1, {-3.43035, -2.86154, -2.56677}},
        {1, 2, {-3.95877, -3.41049, -3.12705}}, {1, 3, {-4.37113, -3.83239, -3.55326}},
        {2, 1, {-3.89644, -3.33613, -3.04445}}, {2, 2, {-4.32762, -3.78057, -3.49631}},
    };
    const double levels[3] = {0.01, 0.05, 0.10};
    for (const auto &c : cases)
        for (int level = 0; level < 3; ++level)
            EXPECT_NEAR(unitRootValue(levels[level], 0, c.niv, c.exogenous, true, false, nullptr),
                        c.limits[level], 0.005)
                << c.niv << " " << c.exogenous << " " << levels[level];
    // Whole surfaces at finite sizes: two series with a constant at 1%,
    // -3.89644 - 10.9519/T - 22.527/T^2 (at T = 25, H4, -4.37056; the value
    // -33.527 some copies carry would give -4.38816), and one series with a
    // constant at 5%, -2.86154 - 2.8903/T - 4.234/T^2 - 40.040/T^3. Within
    // 0.015 below T = 50, 0.005 from there on.
    const auto twoSeries = [](double T) { return -3.89644 - 10.9519 / T - 22.527 / (T * T); };
    const auto oneSeries = [](double T) {
        return -2.86154 - 2.8903 / T - 4.234 / (T * T) - 40.040 / (T * T * T);
    };
    for (double T : {25.0, 30.0, 40.0, 50.0, 100.0, 500.0}) {
        const double tolerance = T < 50 ? 0.015 : 0.005;
        EXPECT_NEAR(unitRootValue(0.01, T, 2, 1, true, false, nullptr), twoSeries(T), tolerance)
            << T;
        EXPECT_NEAR(unitRootValue(0.05, T, 1, 1, true, false, nullptr), oneSeries(T), tolerance)
            << T;
    }
    EXPECT_NEAR(twoSeries(25), -4.37056, 5e-6);
    EXPECT_FALSE(errorPending());
}

// statsmodels' MacKinnon values (testdata/mackinnon_2010_reference.py): each
// line a kind ("crit", "pvalue"), the case (n, c, ct, ctt), N, then numbers.
struct MacKinnonLine {
    std::string kind;
    int exogenous = 0;
    int niv = 0;
    std::vector<double> numbers;
};
std::vector<MacKinnonLine> readMacKinnonValues()
{
    std::vector<MacKinnonLine> lines;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                     "/stats/unitroot/testdata/mackinnon_2010_statsmodels.txt");
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        MacKinnonLine line;
        std::string terms;
        fields >> line.kind >> terms >> line.niv;
        line.exogenous = terms == "n" ? 0 : terms == "c" ? 1 : terms == "ct" ? 2 : 3;
        for (double x = 0.0; fields >> x;)
            line.numbers.push_back(x);
        lines.push_back(line);
    }
    return lines;
}

TEST_F(CommittedUnitRootTables, CriticalValuesAgreeWithMacKinnon2010ForEverySeriesCount)
{
    // mackinnoncrit for N = 1..12 with a constant, a trend and a squared trend
    // (and N = 1 without terms) at T = 25 .. 1000 and the limit, the sizes
    // from the combination's smallest on. The simulation's 40 x 100,000
    // draws a size give the limits standard errors of 0.0005-0.0012 at 1%
    // and half that at 10%; MacKinnon's own are of that order: the limits and
    // the surfaces from T = 100 within 0.003 (0.0018 reached), 0.006 at 50
    // (0.0047) and 0.02 at 25 (0.0157; both fitted to their smallest sizes).
    const std::vector<MacKinnonLine> lines = readMacKinnonValues();
    const double levels[3] = {0.01, 0.05, 0.10};
    int compared = 0;
    double largest[4] = {0, 0, 0, 0}; // by size band: limit, >= 100, 50, 25
    for (const MacKinnonLine &line : lines) {
        if (line.kind != "crit")
            continue;
        const double T = line.numbers[0];
        if (T > 0 && T < unitRootSmallestSize(line.niv, line.exogenous + 1))
            continue;
        const int band = T == 0 ? 0 : T >= 100 ? 1 : T >= 50 ? 2 : 3;
        const double tolerance[4] = {0.003, 0.003, 0.006, 0.02};
        for (int level = 0; level < 3; ++level) {
            const double expected = line.numbers[static_cast<std::size_t>(level + 1)];
            const double got =
                unitRootValue(levels[level], T, line.niv, line.exogenous, true, false, nullptr);
            largest[band] = std::max(largest[band], std::abs(got - expected));
            EXPECT_NEAR(got, expected, tolerance[band])
                << "N " << line.niv << " terms " << line.exogenous << " T " << T << " level "
                << levels[level];
            ++compared;
        }
    }
    // 241 lines: 7 without terms, 252 with, less 18 at T = 25 below the smallest size.
    EXPECT_EQ(compared, 3 * 241);
    std::printf("largest |cv - MacKinnon (2010)|: limit %.4f, T >= 100 %.4f, T = 50 %.4f, "
                "T = 25 %.4f\n",
                largest[0], largest[1], largest[2], largest[3]);
    EXPECT_FALSE(errorPending());
}

TEST_F(CommittedUnitRootTables, AsymptoticProbabilitiesAgreeWithMacKinnon1994)
{
    // mackinnonp is MacKinnon's (1994) asymptotic distribution (normal-quantile
    // polynomials fitted to his own simulation), N = 1..6; the table's limit
    // surfaces are this simulation's, MacKinnon's (1996) method: p within 0.1
    // of itself (0.005 at p = 0.05), and within 0.005 absolute (0.0036 reached).
    const std::vector<MacKinnonLine> lines = readMacKinnonValues();
    int compared = 0;
    double largest = 0.0;
    for (const MacKinnonLine &line : lines) {
        if (line.kind != "pvalue")
            continue;
        const double statistic = line.numbers[0];
        const double expected = line.numbers[1];
        const double got =
            unitRootValue(statistic, 0, line.niv, line.exogenous, true, true, nullptr);
        largest = std::max(largest, std::abs(got - expected));
        EXPECT_NEAR(got, expected, std::min(0.005, 0.1 * expected))
            << "N " << line.niv << " terms " << line.exogenous << " statistic " << statistic;
        ++compared;
    }
    EXPECT_EQ(compared, 6 * (1 + 3 * 6));
    std::printf("largest |p - MacKinnon (1994)|: %.4f\n", largest);
    EXPECT_FALSE(errorPending());
}

TEST_F(CommittedUnitRootTables, ProbabilityOfTheCriticalValueIsItsLevel)
{
    // Every combination at T = 0, H4, 100 and 500: p(cv(a)) = a within 0.5%.
    for (int idx = 0; idx < unitRootCombinationCount; ++idx) {
        const int niv = idx / 8 + 1;
        const bool tType = idx % 8 < 4;
        const int exogenous = idx % 4;
        const double smallest = unitRootSmallestSize(niv, exogenous + 1);
        for (double T : {0.0, smallest, 100.0, 500.0}) {
            const double tolerance = 0.005;
            for (double level : {0.01, 0.05, 0.10}) {
                const double cv = unitRootValue(level, T, niv, exogenous, tType, false, nullptr);
                const double p = unitRootValue(cv, T, niv, exogenous, tType, true, nullptr);
                EXPECT_NEAR(p, level, tolerance * level) << idx << " T " << T << " level " << level;
            }
        }
    }
    // The ends: a very negative statistic is almost impossible, a positive
    // one certain.
    EXPECT_LT(unitRootValue(-10.0, 100, 1, 1, true, true, nullptr), 1e-6);
    EXPECT_NEAR(unitRootValue(5.0, 100, 1, 1, true, true, nullptr), 1.0, 1e-9);
    EXPECT_FALSE(errorPending());
}

TEST_F(CommittedUnitRootTables, AgreeWithPublishedValuesWithinTheBand)
{
    // Values of MacKinnon's (1996) surfaces as R's urca package gives them
    // (punitroot, qunitroot, and its internal tables for three series):
    // |dp| at most 0.0015, critical values within 0.01 (tau) and 0.1 (bias).
    const struct {
        double value, T;
        int niv, exogenous;
        bool tType, probability;
        double expected, tolerance;
    } cases[] = {
        {-3.0, 100, 1, 1, true, true, 0.038289, 0.0015},
        {-15.0, 100, 1, 1, false, true, 0.033853, 0.0015},
        {-4.0, 200, 3, 2, true, true, 0.076592, 0.0015},
        {0.05, 200, 3, 2, true, false, -4.178529, 0.01},
        // One series with a trend at T = 60 (a Dickey-Fuller regression with
        // one lag over 1909-1970).
        {0.01, 60, 1, 2, true, false, -4.118580, 0.01},
        {0.05, 60, 1, 2, true, false, -3.486517, 0.01},
        {0.10, 60, 1, 2, true, false, -3.171563, 0.01},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(
            unitRootValue(c.value, c.T, c.niv, c.exogenous, c.tType, c.probability, nullptr),
            c.expected, c.tolerance)
            << c.value << " T " << c.T << " niv " << c.niv;
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
