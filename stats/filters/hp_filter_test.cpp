// hp_filter_test.cpp: the band system of the Hodrick-Prescott trend, the band LU solve against
// dense elimination, the trend against exact rational solves (testdata/hp_reference.py) and
// statsmodels' hpfilter on macrodata (testdata/statsmodels_filters.py), and the
// HPF procedure's smoothing parameters, names, samples, history and errors.
#include "stats/filters/hp_filter.h"

#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/na.h"
#include "equation/views/graph_builder.h"
#include "stats/filters/filter_test_support_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace zolvin {
namespace {

using filter_testing::csvColumn;
using filter_testing::FilterSession;
using filter_testing::takeError;

// The dense matrix a band matrix stands for.
std::vector<std::vector<double>> denseOf(const BandMatrix &a)
{
    std::vector<std::vector<double>> dense(a.n, std::vector<double>(a.n, 0.0));
    for (int i = 0; i < a.n; ++i)
        for (int j = -a.lower; j <= a.upper; ++j)
            if (i + j >= 0 && i + j < a.n)
                dense[i][i + j] = a.row(i)[a.lower + j];
    return dense;
}

// Gaussian elimination with partial pivoting in long double.
std::vector<double> denseSolve(std::vector<std::vector<double>> dense, std::vector<double> b)
{
    const int n = static_cast<int>(b.size());
    std::vector<std::vector<long double>> a(n, std::vector<long double>(n));
    std::vector<long double> x(b.begin(), b.end());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[i][j] = dense[i][j];
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[p][k]))
                p = i;
        std::swap(a[k], a[p]);
        std::swap(x[k], x[p]);
        for (int i = k + 1; i < n; ++i) {
            const long double f = a[i][k] / a[k][k];
            for (int j = k; j < n; ++j)
                a[i][j] -= f * a[k][j];
            x[i] -= f * x[k];
        }
    }
    std::vector<double> out(n);
    for (int i = n - 1; i >= 0; --i) {
        long double s = x[i];
        for (int j = i + 1; j < n; ++j)
            s -= a[i][j] * x[j];
        x[i] = s / a[i][i];
        out[i] = static_cast<double>(x[i]);
    }
    return out;
}

TEST(HpBands, HoldTheFiveBandsOfTheSecondDifferencePenalty)
{
    const double l = 3;
    const BandMatrix four = buildHPMatrix(l, 4);
    const auto d4 = denseOf(four);
    const std::vector<std::vector<double>> expected4 = {{1 + l, -2 * l, l, 0},
                                                        {-2 * l, 1 + 5 * l, -4 * l, l},
                                                        {l, -4 * l, 1 + 5 * l, -2 * l},
                                                        {0, l, -2 * l, 1 + l}};
    EXPECT_EQ(d4, expected4);
    const auto d7 = denseOf(buildHPMatrix(l, 7));
    const double diagonal[7] = {1 + l, 1 + 5 * l, 1 + 6 * l, 1 + 6 * l, 1 + 6 * l, 1 + 5 * l, 1 + l};
    const double offDiagonal[6] = {-2 * l, -4 * l, -4 * l, -4 * l, -4 * l, -2 * l};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(d7[i][i], diagonal[i]);
        if (i < 6) {
            EXPECT_EQ(d7[i][i + 1], offDiagonal[i]);
            EXPECT_EQ(d7[i + 1][i], offDiagonal[i]);
        }
        if (i < 5)
            EXPECT_EQ(d7[i][i + 2], l);
    }
}

// Band matrices with small diagonals make every column choose a pivot
// below it; widths other than the trend's show the storage rules.
TEST(HpBands, BandSolveEqualsDenseEliminationWithPivoting)
{
    std::mt19937 engine(17);
    std::uniform_real_distribution<double> draw(-1, 1);
    const int shapes[][3] = {{9, 2, 2}, {12, 1, 3}, {10, 3, 1}, {5, 2, 2}, {3, 2, 2}, {1, 2, 2}};
    for (const auto &shape : shapes) {
        BandMatrix a;
        a.n = shape[0];
        a.lower = shape[1];
        a.upper = shape[2];
        a.entries.assign(static_cast<std::size_t>(a.n) * a.width(), 0.0);
        for (int i = 0; i < a.n; ++i)
            for (int j = -a.lower; j <= a.upper; ++j)
                if (i + j >= 0 && i + j < a.n)
                    a.row(i)[a.lower + j] = j == 0 ? 0.01 * draw(engine) : draw(engine);
        std::vector<double> b(a.n);
        for (double &v : b)
            v = draw(engine);
        const std::vector<double> expected = denseSolve(denseOf(a), b);
        std::vector<double> multipliers;
        std::vector<int> pivots;
        bandDecompose(a, multipliers, pivots);
        bandSolve(a, multipliers, pivots, b);
        for (int i = 0; i < a.n; ++i)
            EXPECT_NEAR(b[i], expected[i], 1e-10 * std::max(1.0, std::fabs(expected[i])))
                << "n " << a.n << " row " << i;
    }
}

TEST(HpTrend, EqualsTheExactSolveOfTheNileFlows)
{
    const std::vector<double> nile = csvColumn("nile.csv", 1);
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/stats/filters/testdata/hp_reference.txt");
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        std::stringstream words(line);
        std::string key;
        double lambda = 0;
        words >> key >> lambda;
        std::vector<double> expected;
        for (double v; words >> v;)
            expected.push_back(v);
        ASSERT_EQ(expected.size(), nile.size());
        const std::vector<double> trend = hpTrend(nile, lambda);
        const std::vector<double> byLU = hpTrendByBandLU(nile, lambda);
        // Near the cap the system's condition leaves about 8 digits in double.
        const double tolerance = lambda > 1e6 ? 1e-7 : lambda > 2000 ? 1e-11 : 1e-12;
        for (std::size_t t = 0; t < trend.size(); ++t)
            EXPECT_NEAR(trend[t], expected[t], tolerance * std::fabs(expected[t]))
                << "lambda " << lambda << " t " << t;
        // The two factorisations agree to rounding where the system is well
        // conditioned (at 14400 they differ by up to 1.3e-12 relative).
        const double agreement = lambda <= 1600 ? 1e-12 : 2e-12;
        if (lambda <= 14400)
            for (std::size_t t = 0; t < trend.size(); ++t)
                EXPECT_NEAR(byLU[t], trend[t], agreement * std::fabs(trend[t]))
                    << "lambda " << lambda;
        ++cases;
    }
    EXPECT_EQ(cases, 4);
}

// statsmodels' hpfilter on macrodata's real GDP and its log (testdata/statsmodels_filters.py):
// trend and cycle at lambda 1600 and 100000.
TEST(HpTrend, EqualsStatsmodelsOnMacrodataRealGdp)
{
    const std::vector<double> gdp = csvColumn("macrodata.csv", 2);
    ASSERT_EQ(gdp.size(), 203u);
    std::vector<double> logGdp;
    for (double v : gdp)
        logGdp.push_back(std::log(v));
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/stats/filters/testdata/hp_macrodata.csv");
    std::map<std::pair<std::string, double>, std::pair<std::vector<double>, std::vector<double>>>
        cases;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string name, lambda, obs, trend, cycle;
        std::getline(fields, name, ',');
        std::getline(fields, lambda, ',');
        std::getline(fields, obs, ',');
        std::getline(fields, trend, ',');
        std::getline(fields, cycle, ',');
        auto &[trends, cycles] = cases[{name, std::stod(lambda)}];
        trends.push_back(std::stod(trend));
        cycles.push_back(std::stod(cycle));
    }
    ASSERT_EQ(cases.size(), 4u);
    for (const auto &[key, expected] : cases) {
        const auto &[name, lambda] = key;
        SCOPED_TRACE(name + " " + std::to_string(lambda));
        const std::vector<double> &data = name == "realgdp" ? gdp : logGdp;
        const std::vector<double> trend = hpTrend(data, lambda);
        ASSERT_EQ(trend.size(), expected.first.size());
        // Digits reached: the trend to 1e-12 of its size at 1600, 3e-11 at 100000 (the
        // system's condition grows with lambda: statsmodels' own trend is 8e-12 from the exact
        // rational solve there, 4e-13 at 1600); the cycle, data less trend, to the same
        // absolute error.
        const double tolerance = lambda > 2000 ? 3e-11 : 1e-12;
        double scale = 0;
        for (double v : data)
            scale = std::max(scale, std::fabs(v));
        for (std::size_t t = 0; t < trend.size(); ++t) {
            EXPECT_NEAR(trend[t], expected.first[t], tolerance * std::fabs(expected.first[t]))
                << "t " << t;
            EXPECT_NEAR(data[t] - trend[t], expected.second[t], tolerance * scale) << "t " << t;
        }
    }
}

TEST(HpTrend, BothFactorisationsSolveSmallSystems)
{
    for (int n = 1; n <= 7; ++n) {
        std::vector<double> values;
        for (int t = 0; t < n; ++t)
            values.push_back(std::sin(1.7 * t) + t);
        const std::vector<double> expected = denseSolve(denseOf(buildHPMatrix(250, n)), values);
        const std::vector<double> ldl = hpTrend(values, 250);
        const std::vector<double> lu = hpTrendByBandLU(values, 250);
        for (int t = 0; t < n; ++t) {
            EXPECT_NEAR(ldl[t], expected[t], 1e-11) << "n " << n << " t " << t;
            EXPECT_NEAR(lu[t], expected[t], 1e-11) << "n " << n << " t " << t;
        }
    }
}

TEST(HpTrend, KeepsLinesAndSumsAndReturnsTheDataWithoutSmoothing)
{
    const std::vector<double> nile = csvColumn("nile.csv", 1);
    EXPECT_EQ(hpTrend(nile, 0), nile);
    // The penalty vanishes on a straight line, and the trend keeps the data's sum.
    std::vector<double> line(50);
    for (int t = 0; t < 50; ++t)
        line[t] = 3.5 - 0.25 * t;
    const std::vector<double> same = hpTrend(line, 14400);
    double sum = 0, trendSum = 0;
    const std::vector<double> smooth = hpTrend(nile, 1600);
    for (std::size_t t = 0; t < nile.size(); ++t) {
        sum += nile[t];
        trendSum += smooth[t];
    }
    for (int t = 0; t < 50; ++t)
        EXPECT_NEAR(same[t], line[t], 1e-9);
    EXPECT_NEAR(trendSum, sum, 1e-8);
}

class HpProcedure : public FilterSession {
protected:
    std::string lastHistory(const char *name)
    {
        return seriesNamed(name)->lastHistoryLine().toStdString();
    }
    viewObject *hpf(series &source, std::vector<vstring> options, const char *arguments)
    {
        return hpFilterProcedure(source, options, vstring(arguments));
    }
};

TEST_F(HpProcedure, TakesTheSmoothingParameterOfTheFrequencyOrTheOption)
{
    zolvinIni().autoLabel = true;
    struct Case {
        const char *create;
        std::vector<const char *> options;
        const char *history;
    };
    const Case cases[] = {
        {"create q 1980 2004", {}, "x.hpf(1600) t"},
        {"create m 1990 1999", {}, "x.hpf(14400) t"},
        {"create a 1901 2000", {}, "x.hpf(100) t"},
        {"create u 100", {}, "x.hpf(14400) t"},
        {"create a 1901 2000", {"6.25"}, "x.hpf(6) t"},
        {"create a 1901 2000", {"-3"}, "x.hpf(0) t"},
        {"create a 1901 2000", {"5e12"}, "x.hpf(1000000000) t"},
    };
    const std::vector<double> nile = csvColumn("nile.csv", 1);
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.create), 0);
        series *x = makeSeries("X", nile);
        std::vector<vstring> options;
        for (const char *option : c.options)
            options.emplace_back(option);
        EXPECT_EQ(hpf(*x, options, "t"), nullptr);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_NE(lastHistory("T").find(c.history), std::string::npos)
            << c.create << ": " << lastHistory("T");
    }
    // The trend over the whole annual sample equals the exact solve.
    ASSERT_EQ(run("create a 1871 1970"), 0);
    series *flow = makeSeries("FLOW", nile);
    EXPECT_EQ(hpf(*flow, {vstring("1600")}, "tr"), nullptr);
    EXPECT_NEAR(valueAt("TR", 0), 1124.5823450634884, 1e-9);
}

// The view is a line graph of the series and its trend over the current sample, asked of the
// graph builder (the recorder here); a failing run asks for none.
TEST_F(HpProcedure, ShowsTheSeriesWithItsTrendAsALineGraph)
{
    ASSERT_EQ(run("create a 1871 1980"), 0);
    ASSERT_EQ(run("smpl 1881 1970"), 0);
    const std::vector<double> nile = csvColumn("nile.csv", 1);
    std::vector<double> values(110, naValue);
    std::copy(nile.begin(), nile.end(), values.begin());
    series *flow = makeSeries("FLOW", values);
    graphRecorder().clear();
    EXPECT_EQ(hpf(*flow, {vstring("1600")}, "tr"), nullptr);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const std::vector<RecordedGraph> &graphs = graphRecorder().graphs();
    ASSERT_EQ(graphs.size(), 1u);
    const RecordedGraph &graph = graphs[0];
    EXPECT_FALSE(graph.multiple);
    EXPECT_EQ(graph.parent, -1);
    EXPECT_EQ(graph.graphType, 16);
    EXPECT_TRUE(graph.finished);
    EXPECT_EQ(graph.first, 10);
    EXPECT_EQ(graph.last, 99);
    ASSERT_EQ(graph.names.size(), 2u);
    EXPECT_EQ(graph.names[0].toStdString(), "FLOW");
    EXPECT_EQ(graph.names[1].toStdString(), "TR");
    const std::vector<double> trend = hpTrend(std::span<const double>(nile).subspan(10, 90), 1600);
    for (int t = 0; t < 90; ++t) {
        EXPECT_EQ(graph.values[0][t], nile[10 + t]);
        EXPECT_EQ(graph.values[1][t], trend[t]);
    }
    // Too few observations: an error and no graph.
    ASSERT_EQ(run("smpl 1871 1873"), 0);
    EXPECT_EQ(hpf(*flow, {vstring("1600")}, "tr"), nullptr);
    EXPECT_EQ(takeError(), errInsufficientObservations);
    EXPECT_EQ(graphRecorder().graphs().size(), 1u);
}

TEST_F(HpProcedure, NamesSamplesAndErrors)
{
    ASSERT_EQ(run("create a 1901 1920"), 0);
    std::vector<double> values;
    for (int t = 0; t < 20; ++t)
        values.push_back(std::sin(t) + 0.1 * t);
    series *x = makeSeries("X", values);
    // Without a name the next free HPTRENDnn.
    ASSERT_EQ(run("series hptrend01 = 1"), 0);
    EXPECT_EQ(hpf(*x, {vstring("100")}, ""), nullptr);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_NE(seriesNamed("HPTREND02"), nullptr);
    EXPECT_EQ(valueAt("HPTREND01", 0), 1);
    // A gapped sample is filtered over its last stretch alone.
    ASSERT_EQ(run("smpl 1901 1910 1916 1920"), 0);
    EXPECT_EQ(hpf(*x, {vstring("100")}, "cut"), nullptr);
    ASSERT_FALSE(errorPending());
    const std::vector<double> stretch(values.begin() + 15, values.end());
    const std::vector<double> expected = hpTrend(stretch, 100);
    EXPECT_TRUE(isNA(valueAt("CUT", 14)));
    for (int t = 0; t < 5; ++t)
        EXPECT_DOUBLE_EQ(valueAt("CUT", 15 + t), expected[t]);
    // Errors change nothing: three observations after a gap, three in all,
    // and a name held by another kind of object.
    ASSERT_EQ(run("series keep = 5"), 0);
    ASSERT_EQ(run("group grp x"), 0);
    struct Case {
        const char *smpl;
        const char *name;
        int error;
    };
    const Case cases[] = {{"smpl 1901 1910 1918 1920", "keep", errProcedureNeedsContinuousSample},
                          {"smpl 1901 1903", "keep", errInsufficientObservations},
                          {"smpl 1901 1920", "grp", errWrongType},
                          {"smpl 1901 1910 1918 1920", "fresh", errProcedureNeedsContinuousSample}};
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.smpl), 0);
        EXPECT_EQ(hpf(*x, {vstring("100")}, c.name), nullptr);
        EXPECT_EQ(takeError(), c.error) << c.smpl << " " << c.name;
        EXPECT_EQ(valueAt("KEEP", 0), 5);
        EXPECT_EQ(currentWorkfile()->findObject(vstring("GRP"), 0, false)->typeCode(), typeGroup);
        EXPECT_EQ(seriesNamed("FRESH"), nullptr);
    }
}

TEST_F(HpProcedure, TheDialogShowsTheDefaultAndANegativeEntryFallsBack)
{
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    ASSERT_EQ(run("create u 40"), 0);
    std::vector<double> values;
    for (int t = 0; t < 40; ++t)
        values.push_back(std::cos(0.3 * t) + 0.05 * t);
    series *x = makeSeries("X", values);
    platform::TestDriver driver;
    // Edits of "HPFilterSpec": the name 481, the smoothing parameter 482.
    std::string shownName, shownLambda;
    driver.scriptDialog("HPFilterSpec")
        .then([&](platform::Dialog &dialog) {
            shownName = dynamic_cast<platform::Edit *>(dialog.control(481))->text();
            shownLambda = dynamic_cast<platform::Edit *>(dialog.control(482))->text();
        })
        .type(482, "-1")
        .press(1);
    EXPECT_EQ(hpf(*x, {}, ""), nullptr);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(shownName, "HPTREND01");
    EXPECT_EQ(shownLambda, "14400");
    const std::vector<double> expected = hpTrend(values, 100);
    EXPECT_DOUBLE_EQ(valueAt("HPTREND01", 7), expected[7]);
    // A word in place of the parameter opens the dialog too; Cancel stops silently.
    driver.scriptDialog("HPFilterSpec").press(2);
    EXPECT_EQ(hpf(*x, {vstring("X")}, "t2"), nullptr);
    EXPECT_EQ(takeError(), errSilent);
    EXPECT_EQ(seriesNamed("T2"), nullptr);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// The trend by L D L' factored row by row with every row's factors stored,
// the entries of I + lambda D'D written out: the digits the trend must give
// (the steady rows' factors differ from one another in their last bits, so a
// row taken from the wrong place shows here).
std::vector<double> rowByRowTrend(const std::vector<double> &values, double lambda)
{
    const int n = static_cast<int>(values.size());
    std::vector<double> d(n), l1(n, 0.0), l2(n, 0.0), x = values;
    for (int i = 0; i < n; ++i) {
        const double count = (i == 0 || i == n - 1) ? 1 : (i == 1 || i == n - 2) ? 5 : 6;
        double di = 1 + lambda * count;
        if (i >= 1)
            di -= l1[i - 1] * l1[i - 1] * d[i - 1];
        if (i >= 2)
            di -= l2[i - 2] * l2[i - 2] * d[i - 2];
        d[i] = di;
        if (i + 1 < n) {
            double e = lambda * ((i == 0 || i == n - 2) ? -2 : -4);
            if (i >= 1)
                e -= l2[i - 1] * l1[i - 1] * d[i - 1];
            l1[i] = e / di;
        }
        if (i + 2 < n)
            l2[i] = lambda / di;
    }
    for (int i = 1; i < n; ++i)
        x[i] -= l1[i - 1] * x[i - 1] + (i >= 2 ? l2[i - 2] * x[i - 2] : 0.0);
    for (int i = 0; i < n; ++i)
        x[i] /= d[i];
    for (int i = n - 2; i >= 0; --i)
        x[i] -= l1[i] * x[i + 1] + (i + 2 < n ? l2[i] * x[i + 2] : 0.0);
    return x;
}

TEST(HpTrend, LongSeriesGiveTheDigitsOfTheRowByRowFactoring)
{
    // Long enough that the factoring's rows run round their cycle (from row
    // 146 at lambda 1600, row 511 at 129600) well before the last rows; the
    // shortest have only the first and last rows' shorter terms (the row by
    // row factoring here takes four rows at least).
    for (const int n : {4, 5, 8, 9, 240, 5000}) {
        std::vector<double> values(n);
        double level = 100;
        for (int t = 0; t < n; ++t) {
            level += 0.1 + std::sin(0.37 * t) * std::cos(0.011 * t);
            values[t] = level;
        }
        for (const double lambda : {1.0, 100.0, 1600.0, 14400.0, 129600.0}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", lambda " + std::to_string(lambda));
            const std::vector<double> trend = hpTrend(values, lambda);
            EXPECT_EQ(trend, rowByRowTrend(values, lambda));
            // The band LU with pivoting rounds otherwise: about 1e-12 apart.
            const std::vector<double> lu = hpTrendByBandLU(values, lambda);
            for (int t = 0; t < n; ++t)
                ASSERT_NEAR(trend[t], lu[t], 1e-9 * std::fabs(lu[t])) << "t " << t;
            std::vector<double> inPlace = values;
            hpTrendInto(inPlace, lambda, inPlace);
            EXPECT_EQ(inPlace, trend);
        }
    }
}

} // namespace
} // namespace zolvin
