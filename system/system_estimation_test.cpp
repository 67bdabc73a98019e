// system_estimation_test.cpp: system estimation by LS, WLS, SUR, TSLS, WTSLS and 3SLS against R's
// systemfit on Kmenta's, Klein's and Greene's Grunfeld data (testdata/system_estimation_reference.R),
// the iteration modes and their note lines, the equation statistics' edge cases, the failures
// (a singular residual covariance, a singular moment matrix) and the one-equation systems.
#include "system/system_estimation.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "equation/one_equation_system.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/table.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "system/system_codes.h"
#include "system/system_views.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin {
namespace {

std::filesystem::path estimationTestData(const char *name)
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "system/testdata" / name;
}

// The rows of a CSV file (header dropped), fields split at commas, quotes removed.
std::vector<std::vector<std::string>> readEstimationCsv(const char *name)
{
    std::ifstream in(estimationTestData(name));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            std::erase(cell, '"');
            fields.push_back(cell);
        }
        rows.push_back(fields);
    }
    return rows;
}

// systemfit's figures by (data, method, item, i, j).
using SystemfitKey = std::tuple<std::string, std::string, std::string, int, int>;
const std::map<SystemfitKey, double> &systemfitFigures()
{
    static const std::map<SystemfitKey, double> figures = [] {
        std::map<SystemfitKey, double> made;
        for (const auto &row : readEstimationCsv("system_estimation_reference.csv"))
            made[{row[0], row[1], row[2], std::stoi(row[3]), std::stoi(row[4])}] =
                std::stod(row[5]);
        return made;
    }();
    return figures;
}

double relativeDifference(double a, double b)
{
    return std::fabs(a - b) / std::max(std::fabs(b), 1e-300);
}

class SystemEstimation : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installEquationServices();
        installSystemEstimators();
    }
    void TearDown() override
    {
        (void)platform::takeBreakRequest();
        installSystemEstimatorHook(nullptr);
        installOneEquationSystemHook(nullptr);
        uninstallEquationServices();
        ExprTest::TearDown();
    }

    std::unique_ptr<System> systemOf(const std::string &text, int method)
    {
        auto system = std::make_unique<System>(1, nullptr);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            system->appendLine(line);
        system->method = method;
        return system;
    }
    double *c()
    {
        return dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false))->storage();
    }
    void zeroC(int count)
    {
        for (int i = 0; i < count; ++i)
            c()[i] = 0.0;
    }
    // Estimates with the option words; false with the error pending.
    bool run(System &system, std::vector<std::string> words)
    {
        std::vector<vstring> options;
        for (const std::string &word : words)
            options.emplace_back(word);
        return system.estimate(options);
    }
    static std::vector<std::string> messages(const System &system)
    {
        std::vector<std::string> lines;
        for (int m = 0; m < system.messageCount; ++m)
            lines.push_back(system.messages[static_cast<std::size_t>(m)].toStdString());
        return lines;
    }
    void loadCsv(const char *name, const std::vector<const char *> &names, int firstColumn)
    {
        const auto rows = readEstimationCsv(name);
        for (std::size_t m = 0; m < names.size(); ++m)
            addSeriesOf(names[m], [&](int obs) {
                if (obs >= static_cast<int>(rows.size()))
                    return static_cast<double>(naValue);
                const std::string &cell =
                    rows[static_cast<std::size_t>(obs)][m + static_cast<std::size_t>(firstColumn)];
                return cell == "NA" ? naValue : std::stod(cell);
            });
    }
    void loadKmenta()
    {
        makeWorkfile(freqAnnual, "1901", "1920");
        loadCsv("kmenta.csv", {"CONSUMP", "PRICE", "INCOME", "FARMPRICE", "TREND"}, 0);
    }
    void loadKlein()
    {
        makeWorkfile(freqAnnual, "1920", "1941");
        loadCsv("klein_data.csv",
                {"CONS", "P", "PLAG", "WP", "I", "KLAG", "X", "XLAG", "WG", "G", "T", "W", "TREND"},
                1);
    }
    void loadGrunfeld()
    {
        makeWorkfile(freqAnnual, "1935", "1954");
        loadCsv("grunfeld_greene.csv",
                {"I_GM", "F_GM", "C_GM", "I_CH", "F_CH", "C_CH", "I_GE", "F_GE", "C_GE", "I_WE",
                 "F_WE", "C_WE", "I_US", "F_US", "C_US"},
                1);
    }
};

const char *const kmentaText = "consump = c(1) + c(2)*price + c(3)*income\n"
                               "consump = c(4) + c(5)*price + c(6)*farmprice + c(7)*trend";
const char *const kmentaInstruments = "\ninst income farmprice trend";
const char *const kleinText = "cons = c(1) + c(2)*p + c(3)*plag + c(4)*w\n"
                              "i = c(5) + c(6)*p + c(7)*plag + c(8)*klag\n"
                              "wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend";
const char *const kleinInstruments = "\ninst g t wg trend klag plag xlag";
const char *const grunfeldText = "i_gm = c(1) + c(2)*f_gm + c(3)*c_gm\n"
                                 "i_ch = c(4) + c(5)*f_ch + c(6)*c_ch\n"
                                 "i_ge = c(7) + c(8)*f_ge + c(9)*c_ge\n"
                                 "i_we = c(10) + c(11)*f_we + c(12)*c_we\n"
                                 "i_us = c(13) + c(14)*f_us + c(15)*c_us";

struct ReferenceCase {
    const char *data;   // the data set of the reference file
    const char *method; // the reference's method name
    int code;           // our method
    std::vector<std::string> options;
    double tolerance; // relative
};

// Every method in mode O, and the iterated forms, on the three data sets:
// coefficients, standard errors, residual covariance and each equation's
// statistics against systemfit. The Durbin-Watson statistic, mean and S.D.
// of the dependent variable come from systemfit's residuals.
TEST_F(SystemEstimation, MatchesSystemfitOnPublishedData)
{
    const std::vector<ReferenceCase> cases = {
        {"kmenta", "LS", systemMethodLeastSquares, {}, 1e-9},
        {"kmenta", "WLS", systemMethodWeightedLeastSquares, {}, 1e-9},
        {"kmenta", "SUR", systemMethodSur, {}, 1e-9},
        {"kmenta", "TSLS", systemMethodTsls, {}, 1e-9},
        {"kmenta", "WTSLS", systemMethodWeightedTsls, {}, 1e-9},
        {"kmenta", "3SLS", systemMethodThreeStage, {}, 1e-9},
        {"kmenta", "3SLS-I", systemMethodThreeStage, {"I", "C=1E-12", "M=1000"}, 1e-8},
        {"klein", "LS", systemMethodLeastSquares, {}, 1e-9},
        {"klein", "WLS", systemMethodWeightedLeastSquares, {}, 1e-9},
        {"klein", "SUR", systemMethodSur, {}, 1e-9},
        {"klein", "TSLS", systemMethodTsls, {}, 1e-9},
        {"klein", "WTSLS", systemMethodWeightedTsls, {}, 1e-9},
        {"klein", "3SLS", systemMethodThreeStage, {}, 1e-9},
        {"klein", "3SLS-I", systemMethodThreeStage, {"I", "C=1E-12", "M=1000"}, 1e-8},
        {"klein", "SUR-I", systemMethodSur, {"I", "C=1E-12", "M=1000"}, 1e-8},
        {"grunfeld", "LS", systemMethodLeastSquares, {}, 1e-9},
        {"grunfeld", "WLS", systemMethodWeightedLeastSquares, {}, 1e-9},
        {"grunfeld", "SUR", systemMethodSur, {}, 1e-9},
        {"grunfeld", "SUR-I", systemMethodSur, {"I", "C=1E-12", "M=1000"}, 1e-8},
    };
    std::string loaded;
    for (const ReferenceCase &test : cases) {
        SCOPED_TRACE(std::string(test.data) + " " + test.method);
        const std::string data = test.data;
        if (data != loaded) {
            if (data == "kmenta")
                loadKmenta();
            else if (data == "klein")
                loadKlein();
            else
                loadGrunfeld();
            loaded = data;
        }
        std::string text = data == "kmenta" ? kmentaText : data == "klein" ? kleinText
                                                                            : grunfeldText;
        if (test.code == systemMethodTsls || test.code == systemMethodWeightedTsls ||
            test.code == systemMethodThreeStage)
            text += data == "kmenta" ? kmentaInstruments : kleinInstruments;
        auto system = systemOf(text, test.code);
        zeroC(20);
        ASSERT_TRUE(run(*system, test.options)) << errorCode();
        ASSERT_EQ(system->hasEstimates, 1);
        const auto &figures = systemfitFigures();
        const int k = system->coefficientCount;
        const double tol = test.tolerance;
        for (int h = 0; h < k; ++h) {
            SCOPED_TRACE("coefficient " + std::to_string(h + 1));
            const double b = *system->coefficientValues->elementAddress(0, h);
            const double v = *system->coefficientCovariance->elementAddress(h, h);
            EXPECT_LT(relativeDifference(b, figures.at({data, test.method, "coef", h + 1, 0})), tol);
            EXPECT_LT(relativeDifference(std::sqrt(v), figures.at({data, test.method, "se", h + 1, 0})),
                      tol);
            for (int g = 0; g < h; ++g) {
                const double reference = figures.at({data, test.method, "coefcov", h + 1, g + 1});
                const double scale = std::sqrt(
                    v * *system->coefficientCovariance->elementAddress(g, g));
                EXPECT_LT(std::fabs(*system->coefficientCovariance->elementAddress(h, g) -
                                    reference) /
                              scale,
                          tol);
            }
        }
        const int n = system->equationCount;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b <= a; ++b)
                EXPECT_LT(relativeDifference(*system->residualCovariance->elementAddress(a, b),
                                        figures.at({data, test.method, "residcov", a + 1, b + 1})),
                          tol);
        const std::pair<const char *, int> rows[] = {
            {"r2", systemRowRSquared},       {"adjr2", systemRowAdjustedRSquared},
            {"mean", systemRowMeanDependent}, {"sd", systemRowSdDependent},
            {"ssr", systemRowSsr},            {"ser", systemRowStandardError},
            {"dw", systemRowDurbinWatson},
        };
        for (int i = 0; i < n; ++i)
            for (const auto &[item, row] : rows) {
                SCOPED_TRACE(std::string(item) + " of equation " + std::to_string(i + 1));
                EXPECT_LT(relativeDifference(*system->equationStatistics->elementAddress(i, row),
                                        figures.at({data, test.method, item, i + 1, 0})),
                          tol);
            }
        EXPECT_EQ(system->totalObservations - system->coefficientCount,
                  static_cast<int>(figures.at({data, test.method, "df", 0, 0})));
    }
}

// Kmenta's two equations explain the same series: iterated SUR drives the
// residual covariance to singularity. The estimation fails with error 15, at
// the default tolerance and at a tight one, and leaves no estimates.
TEST_F(SystemEstimation, IteratedSurOnASingularCovarianceFails)
{
    loadKmenta();
    for (const char *tolerance : {"C=1E-8", "C=1E-12"}) {
        SCOPED_TRACE(tolerance);
        auto system = systemOf(kmentaText, systemMethodSur);
        zeroC(8);
        EXPECT_FALSE(run(*system, {"I", tolerance, "M=1000"}));
        EXPECT_EQ(errorCode(), errNearSingular);
        clearError();
        EXPECT_EQ(system->hasEstimates, 0);
        EXPECT_EQ(system->messageCount, 0);
    }
}

struct ModeCase {
    const char *label;
    const char *text;
    int method;
    std::vector<std::string> options;
    std::vector<std::string> lines; // after the four header lines
    std::string methodLine;
};

// The iteration modes and the note lines they leave.
TEST_F(SystemEstimation, ModesAndTheirLines)
{
    loadKlein();
    const std::string linear = kleinText;
    const std::string nonlinear = "cons = c(1) + c(2)*p + c(3)*plag + c(4)*w^c(13)\n"
                                  "i = c(5) + c(6)*p + c(7)*plag + c(8)*klag";
    const std::vector<ModeCase> cases = {
        {"LS one step", kleinText, systemMethodLeastSquares, {}, {}, "Least Squares"},
        {"TSLS one step", "cons = c(1) + c(2)*p + c(3)*plag + c(4)*w\ninst g t wg klag",
         systemMethodTsls, {}, {}, "Two-Stage Least Squares"},
        {"SUR mode O", kleinText, systemMethodSur, {"O"},
         {"Linear estimation after one-step weighting matrix"}, "Seemingly Unrelated Regression"},
        {"SUR mode I", kleinText, systemMethodSur, {"I", "C=1E-12"},
         {"Simultaneous weighting matrix & coefficient iteration",
          "Convergence achieved after: "},
         "Iterative Seemingly Unrelated Regression"},
        {"I with S", kleinText, systemMethodSur, {"I", "S", "C=1E-12"},
         {"Sequential weighting matrix & coefficient iteration",
          "Convergence achieved after: "},
         "Iterative Seemingly Unrelated Regression"},
        {"I with C", kleinText, systemMethodSur, {"I", "C"},
         {"Linear estimation after one-step weighting matrix"}, "Seemingly Unrelated Regression"},
    };
    for (const ModeCase &test : cases) {
        SCOPED_TRACE(test.label);
        auto system = systemOf(test.text, test.method);
        zeroC(20);
        ASSERT_TRUE(run(*system, test.options)) << errorCode();
        const auto lines = messages(*system);
        ASSERT_EQ(lines.size(), 4 + test.lines.size());
        EXPECT_EQ(lines[0], "Estimation Method: " + test.methodLine);
        EXPECT_EQ(lines[1], "Sample: 1921 1941");
        EXPECT_EQ(lines[2], "Included observations: 21");
        for (std::size_t l = 0; l < test.lines.size(); ++l)
            EXPECT_EQ(lines[4 + l].substr(0, test.lines[l].size()), test.lines[l]);
        // Iterated linear SUR: one coefficient step per weighting matrix, the
        // identity's step included in the total.
        if (lines.size() == 6) {
            int weights = 0, steps = 0;
            ASSERT_EQ(std::sscanf(lines[5].c_str(),
                                  "Convergence achieved after: %d weight matrices, %d total",
                                  &weights, &steps),
                      2)
                << lines[5];
            EXPECT_EQ(steps, weights + 1);
            EXPECT_GT(weights, 2);
        }
    }
    // Stacked instruments: one line after the header, an entry the same in
    // every equation written with ",*".
    auto stacked = systemOf("cons = c(1) + c(2)*p + c(3)*plag + c(4)*w\n"
                            "i = c(5) + c(6)*p + c(7)*plag + c(8)*klag\n"
                            "@stackinst (g, t) (wg, *)\ninst klag xlag",
                            systemMethodTsls);
    ASSERT_TRUE(run(*stacked, {})) << errorCode();
    ASSERT_GE(stacked->messageCount, 5);
    EXPECT_EQ(stacked->messages[4], "Stacked instruments: (G,T) (WG,*)");
    // E is GMM's: refused before any line.
    auto refused = systemOf(kleinText, systemMethodSur);
    EXPECT_FALSE(run(*refused, {"E"}));
    EXPECT_EQ(errorCode(), errGmmOnlyIteration);
    clearError();
    EXPECT_EQ(refused->messageCount, 0);
    // SHOWOPTS: the settings line and the starting values, set by PARAM.
    auto shown = systemOf(nonlinear + "\nparam 1 16 2 0.1 3 0.2 4 0.8 13 1 5 20 6 0.15 7 0.6 8 -0.15",
                          systemMethodLeastSquares);
    zeroC(20);
    ASSERT_TRUE(run(*shown, {"SHOWOPTS", "C=1E-10"})) << errorCode();
    const auto lines = messages(*shown);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[4], "Estimation settings: tol=1.0E-10, derivs=analytic");
    EXPECT_EQ(lines[5].substr(0, 30), "Initial Values: C(1)=16.0000, ");
    EXPECT_NE(lines[5].find("C(13)=1.00000, C(5)=20.0000"), std::string::npos);
    EXPECT_EQ(lines[6].substr(0, 25), "Convergence achieved afte");
}

// Pre-iterations (L=) on a nonlinear SUR: three unweighted steps that count
// in no total; none with a PARAM line.
TEST_F(SystemEstimation, PreIterationsOnANonlinearSystem)
{
    loadKlein();
    const auto setStart = [this] {
        zeroC(20);
        const double start[] = {16.0, 0.1, 0.2, 0.8, 20.0, 0.15, 0.6, -0.15};
        for (int h = 0; h < 8; ++h)
            c()[h] = start[h];
        c()[12] = 1.0;
    };
    const std::string text = "cons = c(1) + c(2)*p + c(3)*plag + c(4)*w^c(13)\n"
                             "i = c(5) + c(6)*p + c(7)*plag + c(8)*klag";
    auto plain = systemOf(text, systemMethodSur);
    setStart();
    ASSERT_TRUE(run(*plain, {"C=1E-12"})) << errorCode();
    auto started = systemOf(text, systemMethodSur);
    setStart();
    ASSERT_TRUE(run(*started, {"C=1E-12", "L=3"})) << errorCode();
    // The same estimates from either start (the minimum is unique).
    for (int h = 0; h < plain->coefficientCount; ++h)
        EXPECT_NEAR(*started->coefficientValues->elementAddress(0, h),
                    *plain->coefficientValues->elementAddress(0, h),
                    1e-6 * std::max(1.0, std::fabs(*plain->coefficientValues->elementAddress(0, h))));
}

// Statistics: a gap rescales the Durbin-Watson statistic by n/p, an
// implicit equation has SSR, S.E. and DW only, TSLS equations sharing a
// coefficient take one pooled variance, and an AR coefficient follows its
// own equation's coefficients.
TEST_F(SystemEstimation, EquationStatisticsEdgeCases)
{
    makeWorkfile(freqAnnual, "1960", "1979");
    addSeriesOf("X", [](int t) { return 1.0 + 0.1 * t + 0.02 * t * t; });
    addSeriesOf("Z", [](int t) { return std::cos(0.5 * t) + 0.05 * t; });
    addSeriesOf("Y", [](int t) { return t == 7 ? naValue : 2.0 + std::sin(1.3 * t) + 0.4 * t; });
    addSeriesOf("Y2", [](int t) { return 1.0 + std::cos(0.7 * t) + 0.2 * t; });
    // Gap at 1967: 19 observations, 17 consecutive pairs.
    auto gap = systemOf("y = c(1) + c(2)*x", systemMethodLeastSquares);
    ASSERT_TRUE(run(*gap, {})) << errorCode();
    {
        const double b0 = *gap->coefficientValues->elementAddress(0, 0);
        const double b1 = *gap->coefficientValues->elementAddress(0, 1);
        double ssr = 0.0, d = 0.0, previous = 0.0;
        int pairs = 0, last = -5;
        for (int t = 0; t < 20; ++t) {
            if (t == 7)
                continue;
            const double e = 2.0 + std::sin(1.3 * t) + 0.4 * t - b0 - b1 * (1.0 + 0.1 * t + 0.02 * t * t);
            ssr += e * e;
            if (last == t - 1) {
                d += (e - previous) * (e - previous);
                ++pairs;
            }
            previous = e;
            last = t;
        }
        EXPECT_EQ(pairs, 17);
        EXPECT_NEAR(*gap->equationStatistics->elementAddress(0, systemRowDurbinWatson),
                    19.0 * d / (18.0 * ssr), 1e-12);
    }
    // An implicit equation.
    auto implicit = systemOf("0 = y2 - c(1) - c(2)*x", systemMethodLeastSquares);
    ASSERT_TRUE(run(*implicit, {})) << errorCode();
    for (int row : {systemRowRSquared, systemRowAdjustedRSquared, systemRowMeanDependent,
                    systemRowSdDependent})
        EXPECT_TRUE(isNA(*implicit->equationStatistics->elementAddress(0, row))) << row;
    for (int row : {systemRowSsr, systemRowStandardError, systemRowDurbinWatson})
        EXPECT_FALSE(isNA(*implicit->equationStatistics->elementAddress(0, row))) << row;
    // Written either way round, the implicit equation estimates the
    // explicit one's coefficients.
    auto explicitForm = systemOf("y2 = c(1) + c(2)*x", systemMethodLeastSquares);
    ASSERT_TRUE(run(*explicitForm, {})) << errorCode();
    for (const char *text : {"0 = y2 - c(1) - c(2)*x", "y2 - c(2)*x = c(1)"}) {
        SCOPED_TRACE(text);
        auto other = systemOf(text, systemMethodLeastSquares);
        zeroC(3);
        ASSERT_TRUE(run(*other, {})) << errorCode();
        // The workfile's C(1) and C(2) hold the estimates whatever their order in the list.
        for (int h = 0; h < 2; ++h)
            EXPECT_NEAR(c()[h], *explicitForm->coefficientValues->elementAddress(0, h), 1e-12);
        EXPECT_NEAR(*other->equationStatistics->elementAddress(0, systemRowSsr),
                    *explicitForm->equationStatistics->elementAddress(0, systemRowSsr), 1e-10);
    }
    // The output pairs S.E. with SSR and puts DW alone on the next row.
    std::unique_ptr<Table> table = makeSystemOutputTable(*implicit);
    ASSERT_TRUE(table);
    const std::string shown = table->toDisplayText().toStdString();
    EXPECT_NE(shown.find("S.E. of regression"), std::string::npos);
    const std::size_t se = shown.find("S.E. of regression");
    const std::size_t lineEnd = shown.find('\n', se);
    EXPECT_NE(shown.substr(se, lineEnd - se).find("Sum squared resid"), std::string::npos);
    EXPECT_EQ(shown.substr(se, lineEnd - se).find("Durbin"), std::string::npos);
    EXPECT_EQ(shown.find("R-squared"), std::string::npos);
    // Shared coefficient: one s^2 = (SSR1 + SSR2) / (n1 + n2 - k).
    auto shared = systemOf("y = c(1) + c(2)*x\ny2 = c(3) + c(2)*x\ninst z", systemMethodTsls);
    ASSERT_TRUE(run(*shared, {})) << errorCode();
    {
        const Matrix &s = *shared->equationStatistics;
        const double s2 = (*s.elementAddress(0, systemRowSsr) + *s.elementAddress(1, systemRowSsr)) /
                          (19 + 20 - 3);
        // Each equation's own s^2 would differ: the pooled one scales every element.
        const double own = std::pow(*s.elementAddress(0, systemRowStandardError), 2);
        EXPECT_GT(std::fabs(own - s2), 1e-6 * s2);
        // (X'X)^-1 of the stacked projected regressors is positive: the ratio
        // of two elements stays, and the off-block element is not zeroed.
        EXPECT_NE(*shared->coefficientCovariance->elementAddress(0, 2), 0.0);
    }
    // Without shared coefficients LS is block diagonal.
    auto blocks = systemOf("y = c(1) + c(2)*x\ny2 = c(3) + c(4)*x", systemMethodLeastSquares);
    ASSERT_TRUE(run(*blocks, {})) << errorCode();
    EXPECT_EQ(*blocks->coefficientCovariance->elementAddress(0, 2), 0.0);
    EXPECT_EQ(*blocks->coefficientCovariance->elementAddress(1, 3), 0.0);
    // AR terms: C(5) follows C(1) C(2), before C(3) C(4).
    auto ar = systemOf("y2 = c(1) + c(2)*x + [ar(1)=c(5)]\ny2 = c(3) + c(4)*z", systemMethodLeastSquares);
    zeroC(6);
    ASSERT_TRUE(run(*ar, {})) << errorCode();
    EXPECT_EQ(ar->coefficientNames.toStdString(), "C(1) C(2) C(5) C(3) C(4) ");
    EXPECT_EQ(*ar->coefficientCovariance->elementAddress(2, 3), 0.0);
    EXPECT_NE(*ar->coefficientCovariance->elementAddress(2, 1), 0.0);
}

// A singular moment matrix fails with 15 and no estimates; the coefficients
// stay where the last step left them. A user break likewise with error 1.
TEST_F(SystemEstimation, SingularMomentMatrixLeavesNoEstimates)
{
    makeWorkfile(freqAnnual, "1960", "1979");
    addSeriesOf("X", [](int t) { return 1.0 + 0.1 * t; });
    addSeriesOf("X2", [](int t) { return 2.0 * (1.0 + 0.1 * t); });
    addSeriesOf("Y", [](int t) { return std::sin(t); });
    auto system = systemOf("y = c(1) + c(2)*x + c(3)*x2", systemMethodLeastSquares);
    zeroC(4);
    c()[0] = 7.0;
    EXPECT_FALSE(run(*system, {}));
    EXPECT_EQ(errorCode(), errNearSingular);
    clearError();
    EXPECT_EQ(system->hasEstimates, 0);
    EXPECT_EQ(c()[0], 7.0);
    // A user break: error 1, no estimates, the messages up to the break.
    auto broken = systemOf("y = c(1) + c(2)*x", systemMethodSur);
    platform::requestBreak();
    EXPECT_FALSE(run(*broken, {"I"}));
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    (void)platform::takeBreakRequest();
    EXPECT_EQ(broken->hasEstimates, 0);
    EXPECT_EQ(broken->coefficientCovariance, nullptr);
}

} // namespace
} // namespace zolvin
