// System GMM against testdata/system_gmm_reference.R (an R script written from the estimator's
// definitions, its long-run covariance checked against sandwich::kernHAC): Kmenta's demand and
// supply with the default kernel, White weighting and the mode E, a generated two-equation
// system with every bandwidth method, prewhitening, iterated weighting and unbalanced samples,
// the long-run covariance itself, and the weighting's failures.
#include "system/system_gmm.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "equation/equation_services.h"
#include "equation/estimation_results.h"
#include "equation/one_equation_system.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "system/one_equation_builder.h"
#include "system/sys_handler.h"
#include "system/system_codes.h"
#include "system/system_estimation.h"
#include "system/system_object.h"
#include "system/system_stack.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin {
namespace {

std::filesystem::path gmmTestData(const char *name)
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "system/testdata" / name;
}

std::vector<std::vector<std::string>> readGmmCsv(const char *name)
{
    std::ifstream in(gmmTestData(name));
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

// The script's figures by (case, item, i, j).
using GmmKey = std::tuple<std::string, std::string, int, int>;
const std::map<GmmKey, double> &gmmFigures()
{
    static const std::map<GmmKey, double> figures = [] {
        std::map<GmmKey, double> made;
        for (const auto &row : readGmmCsv("system_gmm_reference.csv"))
            made[{row[0], row[1], std::stoi(row[2]), std::stoi(row[3])}] = std::stod(row[4]);
        return made;
    }();
    return figures;
}

double gmmRelative(double a, double b)
{
    return std::fabs(a - b) / std::max(std::fabs(b), 1e-300);
}

const char *const kmentaGmmText = "consump = c(1) + c(2)*price + c(3)*income\n"
                                  "consump = c(4) + c(5)*price + c(6)*farmprice + c(7)*trend\n"
                                  "inst income farmprice trend";
const char *const generatedGmmText = "y1 = c(1) + c(2)*x1 + c(3)*x2\n"
                                     "y2 = c(4) + c(5)*x2\n"
                                     "inst z1 z2 z3";
const char *const unbalancedGmmText = "y1 = c(1) + c(2)*x1 + c(3)*x2\n"
                                      "y2u = c(4) + c(5)*x2\n"
                                      "inst z1 z2 z3";

class SystemGmmTest : public expr_testing::ExprTest {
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
    void loadCsv(const char *name, const std::vector<const char *> &names)
    {
        const auto rows = readGmmCsv(name);
        for (std::size_t m = 0; m < names.size(); ++m)
            addSeriesOf(names[m], [&](int obs) {
                if (obs >= static_cast<int>(rows.size()))
                    return static_cast<double>(naValue);
                const std::string &cell = rows[static_cast<std::size_t>(obs)][m];
                return cell == "NA" ? naValue : std::stod(cell);
            });
    }
    void loadKmenta()
    {
        makeWorkfile(freqAnnual, "1901", "1920");
        loadCsv("kmenta.csv", {"CONSUMP", "PRICE", "INCOME", "FARMPRICE", "TREND"});
    }
    void loadGenerated(const char *last = "2000")
    {
        makeWorkfile(freqAnnual, "1601", last);
        loadCsv("gmm_generated.csv", {"Y1", "Y2", "Y2U", "X1", "X2", "Z1", "Z2", "Z3"});
    }
    std::unique_ptr<System> gmmSystem(const char *text)
    {
        auto system = std::make_unique<System>(1, nullptr);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            system->appendLine(line);
        system->method = systemMethodGmmEstimation;
        auto *c = dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false));
        for (int i = 0; i < 10; ++i)
            c->storage()[i] = 0.0;
        return system;
    }
    // The GMM procedure: its settings reset, then the options.
    bool run(System &system, const std::vector<std::string> &words)
    {
        system.whiteCovariance = system.prewhitening = system.quadraticKernel = 0;
        system.bandwidthMethod = 0;
        system.fixedBandwidth = -1;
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
};

struct GmmCase {
    const char *reference;
    const char *text;
    std::vector<std::string> options;
    std::string description; // the weighting line
    std::string modeLine;
};

// Coefficients, standard errors, the J-statistic (at the final coefficients
// with the last step's weighting: n J is Hansen's J, 2.656205 and 3.516608 on
// Kmenta) and the bandwidth, against the script.
TEST_F(SystemGmmTest, EstimatesMatchTheReference)
{
    const GmmCase cases[] = {
        {"kmenta",
         kmentaGmmText,
         {},
         "Kernel: Bartlett,  Bandwidth: Fixed (2),  No prewhitening",
         "Linear estimation after one-step weighting matrix"},
        {"kmentaW",
         kmentaGmmText,
         {"W"},
         "White Covariance",
         "Linear estimation after one-step weighting matrix"},
        // White ignores the bandwidth and the prewhitening.
        {"kmentaW",
         kmentaGmmText,
         {"W", "B=A", "N", "Q"},
         "White Covariance",
         "Linear estimation after one-step weighting matrix"},
        {"kmentaE",
         kmentaGmmText,
         {"E"},
         "Kernel: Bartlett,  Bandwidth: Fixed (2),  No prewhitening",
         "2SLS coefficient estimates with GMM standard errors"},
        {"genAndrewsQ", generatedGmmText, {"B=A", "Q"}, "", ""},
        {"genVnwN", generatedGmmText, {"B=V", "N"}, "", ""},
        {"genQ7",
         generatedGmmText,
         {"Q", "B=7"},
         "Kernel: Quadratic,  Bandwidth: Fixed (7),  No prewhitening",
         ""},
        {"genI",
         generatedGmmText,
         {"I", "C=1E-12", "M=1000"},
         "",
         "Simultaneous weighting matrix & coefficient iteration"},
        {"genUnbalanced", unbalancedGmmText, {}, "", ""},
        {"genUnbalancedAndrews", unbalancedGmmText, {"B=A"}, "", ""},
    };
    const auto &figures = gmmFigures();
    std::string loaded;
    for (const GmmCase &test : cases) {
        const std::string name = test.reference;
        SCOPED_TRACE(name);
        const std::string data = name.substr(0, 3);
        if (data != loaded) {
            if (data == "kme")
                loadKmenta();
            else
                loadGenerated();
            loaded = data;
        }
        auto system = gmmSystem(test.text);
        ASSERT_TRUE(run(*system, test.options)) << errorCode();
        const int k = system->coefficientCount;
        for (int h = 0; h < k; ++h) {
            SCOPED_TRACE("coefficient " + std::to_string(h + 1));
            EXPECT_LT(gmmRelative(*system->coefficientValues->elementAddress(0, h),
                                  figures.at({name, "coef", h + 1, 0})),
                      1e-9);
            EXPECT_LT(gmmRelative(std::sqrt(*system->coefficientCovariance->elementAddress(h, h)),
                                  figures.at({name, "se", h + 1, 0})),
                      1e-9);
        }
        EXPECT_LT(gmmRelative(system->jStatistic, figures.at({name, "jstat", 0, 0})), 1e-9);
        EXPECT_LT(gmmRelative(system->bandwidth, figures.at({name, "bandwidth", 0, 0})), 1e-9);
        EXPECT_EQ(system->residualCovariance->order(), 2);
        const auto lines = messages(*system);
        if (!test.description.empty()) {
            ASSERT_GE(lines.size(), 6u);
            EXPECT_EQ(lines[4], test.description);
        }
        // GMM's header names the method without "Iterative ", whatever the mode.
        EXPECT_EQ(lines.at(0), "Estimation Method: Generalized Method of Moments");
        if (!test.modeLine.empty()) {
            ASSERT_GE(lines.size(), 6u);
            EXPECT_EQ(lines[5], test.modeLine);
        }
    }
}

// The description line names the bandwidth method: Andrews with two
// decimals, variable Newey-West by its whole part.
TEST_F(SystemGmmTest, DescriptionLineNamesTheBandwidth)
{
    loadGenerated();
    const auto &figures = gmmFigures();
    char andrews[64];
    std::snprintf(andrews, sizeof andrews, "%.2f", figures.at({"genAndrewsQ", "bandwidth", 0, 0}));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"B=A", "Q"},
         std::string("Kernel: Quadratic,  Bandwidth: Andrews (") + andrews + "),  No prewhitening"},
        {{"B=V", "N"},
         "Kernel: Bartlett,  Bandwidth: Variable Newey-West (" +
             std::to_string(static_cast<int>(figures.at({"genVnwN", "bandwidth", 0, 0}))) +
             "),  Prewhitening"},
    };
    for (const auto &[options, line] : cases) {
        auto system = gmmSystem(generatedGmmText);
        ASSERT_TRUE(run(*system, options)) << errorCode();
        EXPECT_EQ(messages(*system).at(4), line);
    }
}

// Omega of the moment series of Kmenta's 2SLS residuals equals
// sandwich::kernHAC (prewhite = FALSE, adjust = FALSE, sandwich = FALSE) for
// both kernels, also at a bandwidth that is not whole; B = 1 with Bartlett
// (B=0's kernel) gives the White estimate.
TEST_F(SystemGmmTest, LongRunCovarianceMatchesKernHac)
{
    const auto rows = readGmmCsv("system_gmm_moments.csv");
    const int n = static_cast<int>(rows.size());
    ASSERT_EQ(n, 20);
    const int L = 8;
    std::vector<double> g;
    for (const auto &row : rows)
        for (int m = 0; m < L; ++m)
            g.push_back(std::stod(row[static_cast<std::size_t>(m)]));
    MomentLayout layout;
    layout.observations = n;
    layout.equationOf = {0, 0, 0, 0, 1, 1, 1, 1};
    layout.included.assign(2, std::vector<char>(n, 1));
    layout.counts = {n, n};
    const std::tuple<const char *, LagWeighting, double> cases[] = {
        {"omegaBartlett3", LagWeighting::bartlett, 3.0},
        {"omegaBartlett5.5", LagWeighting::bartlett, 5.5},
        {"omegaQS2.5", LagWeighting::quadraticSpectral, 2.5},
        {"omegaQS7", LagWeighting::quadraticSpectral, 7.0},
        {"omegaWhite", LagWeighting::none, 0.0},
        {"omegaWhite", LagWeighting::bartlett, 1.0},
    };
    const auto &figures = gmmFigures();
    for (const auto &[name, weighting, parameter] : cases) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(parameter));
        std::vector<double> omega;
        ASSERT_TRUE(longRunCovariance(g, layout, weighting, parameter, omega));
        for (int a = 0; a < L; ++a)
            for (int b = 0; b <= a; ++b) {
                const double peer = figures.at({name, "omega", a + 1, b + 1});
                EXPECT_LT(gmmRelative(omega[static_cast<std::size_t>(a) * L + b], peer), 1e-12);
                EXPECT_EQ(omega[static_cast<std::size_t>(a) * L + b],
                          omega[static_cast<std::size_t>(b) * L + a]);
            }
    }
}

// With 100 observations the default bandwidth is the Newey-West rule's 4 (the
// line shows its whole part); B=100 is refused with error 490 naming it, and
// the system is left without estimates.
TEST_F(SystemGmmTest, FixedBandwidthAtTheObservationCountIsRefused)
{
    loadGenerated("1700");
    auto system = gmmSystem(generatedGmmText);
    ASSERT_TRUE(run(*system, {})) << errorCode();
    EXPECT_EQ(system->bandwidth, 4.0);
    EXPECT_EQ(messages(*system).at(4), "Kernel: Bartlett,  Bandwidth: Fixed (4),  No prewhitening");
    auto refused = gmmSystem(generatedGmmText);
    EXPECT_FALSE(run(*refused, {"B=100"}));
    EXPECT_EQ(errorCode(), errBandwidthTooLarge);
    EXPECT_EQ(errorDetail().toStdString(), " Newey-West suggests 4");
    clearError();
    EXPECT_EQ(refused->hasEstimates, 0);
    auto below = gmmSystem(generatedGmmText);
    EXPECT_TRUE(run(*below, {"B=99"})) << errorCode();
    EXPECT_EQ(below->bandwidth, 99.0);
}

// Two equations with the same residuals give moments that repeat each other:
// Omega is singular and the estimation stops with error 15.
TEST_F(SystemGmmTest, SingularOmegaIsNearSingular)
{
    loadKmenta();
    auto system = gmmSystem("consump = c(1) + c(2)*price + c(3)*income\n"
                            "consump = c(4) + c(5)*price + c(6)*income\n"
                            "inst income farmprice trend");
    EXPECT_FALSE(run(*system, {}));
    EXPECT_EQ(errorCode(), errNearSingular);
    clearError();
    EXPECT_EQ(system->hasEstimates, 0);
}

// The option words: "B=" with a non-integer value is the Newey-West rule, a
// negative one 0; the last of I, S, C, O, E present wins.
TEST_F(SystemGmmTest, BandwidthOptions)
{
    loadKmenta();
    const std::tuple<const char *, int, int> cases[] = {
        {"B=NW", 0, -1}, {"B=-3", 0, 0}, {"B=5", 0, 5}, {"B=A", 1, -1}, {"B=V", 2, -1}};
    for (const auto &[option, method, fixed] : cases) {
        SCOPED_TRACE(option);
        auto system = gmmSystem(kmentaGmmText);
        EXPECT_TRUE(run(*system, {option, "W"})) << errorCode();
        EXPECT_EQ(system->bandwidthMethod, method);
        EXPECT_EQ(system->fixedBandwidth, fixed);
    }
}

// An equation's GMM runs through its one-equation system, which iterates the
// weighting (setting 1, the mode I): with W the time-series (HAC) weighting,
// without it White's. Each equals the one-line system estimated by GMM with
// I and the same weighting (coefficients, covariance, J) and the script.
TEST_F(SystemGmmTest, EquationGmmIsItsOneLineSystem)
{
    loadGenerated();
    const struct {
        const char *reference;
        std::vector<std::string> equationOptions;
        std::vector<std::string> systemOptions;
    } cases[] = {
        {"eqHac3", {"W", "B=3", "C=1E-12"}, {"I", "B=3", "C=1E-12"}},
        {"eqWhite", {"C=1E-12"}, {"I", "W", "C=1E-12"}},
    };
    const auto &figures = gmmFigures();
    for (const auto &test : cases) {
        SCOPED_TRACE(test.reference);
        auto *c = dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false));
        for (int i = 0; i < 3; ++i)
            c->storage()[i] = 0.0;
        Equation equation;
        EqEstimates notes(&equation, 2, 0);
        std::vector<vstring> options(20);
        for (std::size_t i = 0; i < test.equationOptions.size(); ++i)
            options[i] = vstring(test.equationOptions[i]);
        OneEquationSystem description;
        description.lines = {vstring("INST Z1 Z2 Z3"), vstring("Y1 = C(1) + C(2)*X1 + C(3)*X2")};
        description.sampleText = vstring("1601 2000");
        description.method = systemMethodGmm;
        description.weightingIterations = 1;
        description.gmm = parseGmmOptions(options);
        description.options = options;
        description.noteLines = &notes;
        OneEquationSystemBuilder builder;
        SystemEstimate estimate;
        ASSERT_TRUE(builder.estimate(equation, description, estimate)) << errorCode();
        ASSERT_NE(estimate.covariance, nullptr);
        const std::vector<double> coefficients(c->storage(), c->storage() + 3);

        auto system = gmmSystem("y1 = c(1) + c(2)*x1 + c(3)*x2\ninst z1 z2 z3");
        ASSERT_TRUE(run(*system, test.systemOptions)) << errorCode();
        for (int h = 0; h < 3; ++h) {
            const double b = coefficients[static_cast<std::size_t>(h)];
            EXPECT_LT(gmmRelative(b, *system->coefficientValues->elementAddress(0, h)), 1e-12);
            EXPECT_LT(gmmRelative(b, figures.at({test.reference, "coef", h + 1, 0})), 1e-8);
            const double se = std::sqrt(*estimate.covariance->elementAddress(h, h));
            EXPECT_LT(gmmRelative(se, figures.at({test.reference, "se", h + 1, 0})), 1e-8);
            for (int g = 0; g <= h; ++g)
                EXPECT_LT(gmmRelative(*estimate.covariance->elementAddress(h, g),
                                      *system->coefficientCovariance->elementAddress(h, g)),
                          1e-12);
        }
        EXPECT_LT(gmmRelative(estimate.jStatistic, system->jStatistic), 1e-12);
        EXPECT_LT(gmmRelative(estimate.jStatistic, figures.at({test.reference, "jstat", 0, 0})),
                  1e-6);
    }
}

// MAKERESIDS with two names on three equations: the third series is the
// first unused RESID name; each series holds its equation's residuals at the
// estimates over its own sample (their squares sum to the equation's SSR) and
// NA elsewhere; the coefficients keep the values they had. Without estimates
// error 635.
TEST_F(SystemGmmTest, MakeResidualsNamesAndFillsTheSeries)
{
    loadGenerated();
    addSeriesOf("RESID01", [](int) { return 1.0; }); // taken: the third gets RESID02
    auto system = gmmSystem("y1 = c(1) + c(2)*x1\ny2u = c(3) + c(4)*x2\ny2 = c(5) + c(6)*z1");
    system->method = systemMethodLeastSquares;
    int code = systemProcMakeResiduals;
    (void)system->runCommand(code, {}, vstring("r1 r2"));
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    clearError();
    ASSERT_TRUE(system->estimate({})) << errorCode();
    auto *c = dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false));
    for (int i = 0; i < 6; ++i)
        c->storage()[i] = 7.0;
    code = systemProcMakeResiduals;
    (void)system->runCommand(code, {}, vstring("r1 r2"));
    ASSERT_FALSE(errorPending()) << errorCode();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c->storage()[i], 7.0);
    const char *names[] = {"R1", "R2", "RESID02"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        series *made = wf->findSeries(vstring(names[i]), false, false);
        ASSERT_NE(made, nullptr);
        double squares = 0.0;
        int count = 0;
        for (int obs = 0; obs < 400; ++obs) {
            const double e = *made->elementAddress(0, obs);
            const bool outside = i == 1 && (obs < 15 || obs >= 389);
            EXPECT_EQ(isNA(e), outside) << obs;
            if (!isNA(e)) {
                squares += e * e;
                ++count;
            }
        }
        EXPECT_EQ(count, i == 1 ? 374 : 400);
        EXPECT_LT(
            gmmRelative(squares, *system->equationStatistics->elementAddress(i, systemRowSsr)),
            1e-12);
    }
    EXPECT_EQ(*wf->findSeries(vstring("RESID01"), false, false)->elementAddress(0, 0), 1.0);
}

// WALD on the GMM estimates: the chi-square of c(2) = 0 is R's (b / se)^2
// (to the digits the table shows), the title names the system, and the
// coefficients keep the values they had; without estimates error 635 and no view.
TEST_F(SystemGmmTest, WaldTestAtTheEstimates)
{
    loadKmenta();
    auto system = gmmSystem(kmentaGmmText);
    int code = systemViewWald;
    EXPECT_EQ(system->runCommand(code, {}, vstring("c(2)=0")), nullptr);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_EQ(code, -1);
    clearError();
    ASSERT_TRUE(run(*system, {})) << errorCode();
    auto *c = dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false));
    for (int i = 0; i < 7; ++i)
        c->storage()[i] = 7.0;
    code = systemViewWald;
    std::unique_ptr<viewObject> view(system->runCommand(code, {}, vstring("c(2)=0")));
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(code, systemViewOutput);
    auto *table = dynamic_cast<DenseTable *>(view.get());
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->toDisplayText().toStdString().find("System: Untitled"), std::string::npos);
    double chi = naValue;
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto label = table->cellText(0, row, true);
        if (label && label->toStdString().rfind("Chi-square", 0) == 0)
            chi = std::stod(table->cellText(1, row, true)->toStdString());
    }
    const auto &figures = gmmFigures();
    const double t = figures.at({"kmenta", "coef", 2, 0}) / figures.at({"kmenta", "se", 2, 0});
    EXPECT_LT(gmmRelative(chi, t * t), 1e-6);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(c->storage()[i], 7.0);
}

// The gradient of GMM's objective q'Wq at Kmenta's estimates, W the inverse
// long-run covariance of the moments there: -2 G W q, as the script forms it.
TEST_F(SystemGmmTest, GradientOfTheCriterion)
{
    loadKmenta();
    auto system = gmmSystem(kmentaGmmText);
    ASSERT_TRUE(run(*system, {})) << errorCode();
    ASSERT_TRUE(system->makeHandler()) << errorCode();
    SystemStack stack(*system->handler());
    TriangularMatrix covariance(2);
    TriangularMatrix moments(7);
    std::vector<double> g;
    ASSERT_TRUE(stack.gradientAtCurrent(covariance, g, moments)) << errorCode();
    ASSERT_EQ(g.size(), 7u);
    const auto &figures = gmmFigures();
    for (int h = 0; h < 7; ++h)
        EXPECT_LT(
            gmmRelative(g[static_cast<std::size_t>(h)], figures.at({"kmenta", "grad", h + 1, 0})),
            1e-8)
            << h;
    system->releaseHandler();
}

} // namespace
} // namespace zolvin
