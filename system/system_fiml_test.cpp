// Full-information maximum likelihood of systems against testdata/fiml_reference.R (R's optim, then
// Newton steps on the analytic score): Klein's model I with its identities substituted, a generated
// simultaneous system of two equations and a seemingly unrelated pair; the score against central
// differences of the likelihood; the refusals and the header.
#include "system/system_fiml.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/ui.h"
#include "series/coef_list.h"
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

std::vector<std::vector<std::string>> readFimlCsv(const char *name)
{
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "system/testdata" / name);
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

// The script's figures by (case, item, i).
double figure(const std::string &name, const std::string &item, int i)
{
    static const std::map<std::tuple<std::string, std::string, int>, double> figures = [] {
        std::map<std::tuple<std::string, std::string, int>, double> made;
        for (const auto &row : readFimlCsv("fiml_reference.csv"))
            made[{row[0], row[1], std::stoi(row[2])}] = std::stod(row[3]);
        return made;
    }();
    return figures.at({name, item, i});
}

double fimlRelative(double a, double b)
{
    return std::fabs(a - b) / std::max(std::fabs(b), 1e-300);
}

// Klein's model I with the identities X = C + I + G, P = X - T - WP and
// W = WP + WG substituted.
const char *const kleinFimlText =
    "cons = c(1) + c(2)*(cons + i + g - t - wp) + c(3)*plag + c(4)*(wp + wg)\n"
    "i = c(5) + c(6)*(cons + i + g - t - wp) + c(7)*plag + c(8)*klag\n"
    "wp = c(9) + c(10)*(cons + i + g) + c(11)*xlag + c(12)*trend";
const char *const generatedFimlText = "y1 = c(1) + c(2)*y2 + c(3)*x1\n"
                                      "y2 = c(4) + c(5)*y1 + c(6)*x2 + c(7)*x3";
const char *const surFimlText = "y1 = c(1) + c(2)*x1\n"
                                "y2 = c(3) + c(4)*x2";

class SystemFimlTest : public expr_testing::ExprTest {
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
    void loadCsv(const char *name, const std::vector<const char *> &names, int skip)
    {
        const auto rows = readFimlCsv(name);
        for (std::size_t m = 0; m < names.size(); ++m)
            addSeriesOf(names[m], [&](int obs) {
                if (obs >= static_cast<int>(rows.size()))
                    return static_cast<double>(naValue);
                const std::string &cell = rows[static_cast<std::size_t>(obs)][m + skip];
                return cell == "NA" ? naValue : std::stod(cell);
            });
    }
    void loadKlein()
    {
        makeWorkfile(freqAnnual, "1920", "1941");
        loadCsv("klein_data.csv",
                {"CONS", "P", "PLAG", "WP", "I", "KLAG", "X", "XLAG", "WG", "G", "T", "W", "TREND"},
                1);
    }
    void loadGenerated()
    {
        makeWorkfile(freqAnnual, "1501", "2000");
        loadCsv("fiml_generated.csv", {"Y1", "Y2", "X1", "X2", "X3"}, 0);
    }
    double *c()
    {
        return dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false))->storage();
    }
    void setCoefficients(const std::string &name, const char *item, int k)
    {
        for (int h = 0; h < k; ++h)
            c()[h] = figure(name, item, h + 1);
    }
    static std::unique_ptr<System> systemOf(const char *text)
    {
        auto system = std::make_unique<System>(1, nullptr);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            system->appendLine(line);
        system->method = systemMethodFiml;
        return system;
    }
    static bool run(System &system, const std::vector<std::string> &words)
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
    static bool hasLineStarting(const System &system, const std::string &start)
    {
        for (const std::string &line : messages(system))
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }
};

// Coefficients, standard errors from the inverse of A - C'V^-1 C and the
// log likelihood against the script, from its own maximum (Klein) or from the
// two-stage least squares values (the generated system), by Marquardt and by
// BHHH, with analytic and with numeric scores.
TEST_F(SystemFimlTest, MaximumMatchesTheReference)
{
    struct Case {
        const char *reference;
        const char *start; // the script's item the run starts from
        std::vector<std::string> options;
        const char *header;
        double coefficientTolerance;
        double seTolerance;
    };
    const Case cases[] = {
        {"klein", "coef", {"C=1E-10"}, "(Marquardt)", 1e-8, 1e-7},
        {"klein", "coef", {"B", "C=1E-10"}, "(BHHH)", 1e-8, 1e-7},
        {"generated", "tsls", {"C=1E-10"}, "(Marquardt)", 1e-6, 1e-5},
        {"generated", "tsls", {"B", "C=1E-10"}, "(BHHH)", 1e-6, 1e-5},
        // Numeric scores and Jacobian elements. The line search comes within
        // parts in 1e8 of the maximum, but its steps there stay above 1E-10
        // and no longer raise the likelihood: its rows test C=1E-6.
        {"generated", "tsls", {"C=1E-10", "DERIV=AN"}, "(Marquardt)", 1e-6, 1e-5},
        {"generated", "tsls", {"C=1E-10", "DERIV=FN"}, "(Marquardt)", 1e-6, 1e-4},
        {"generated", "tsls", {"B", "C=1E-6", "DERIV=AN"}, "(BHHH)", 1e-6, 1e-5},
        {"generated", "tsls", {"B", "C=1E-6", "DERIV=FN"}, "(BHHH)", 1e-6, 1e-4},
    };
    for (const Case &test : cases) {
        const std::string name = test.reference;
        SCOPED_TRACE(name + " " + test.header + " " + test.options.back());
        if (name == "klein")
            loadKlein();
        else
            loadGenerated();
        const int k = name == "klein" ? 12 : 7;
        setCoefficients(name, test.start, k);
        auto system = systemOf(name == "klein" ? kleinFimlText : generatedFimlText);
        ASSERT_TRUE(run(*system, test.options)) << errorCode();
        ASSERT_EQ(system->coefficientCount, k);
        for (int h = 0; h < k; ++h) {
            SCOPED_TRACE("coefficient " + std::to_string(h + 1));
            EXPECT_LT(fimlRelative(*system->coefficientValues->elementAddress(0, h),
                                   figure(name, "coef", h + 1)),
                      test.coefficientTolerance);
            EXPECT_LT(fimlRelative(std::sqrt(*system->coefficientCovariance->elementAddress(h, h)),
                                   figure(name, "se", h + 1)),
                      test.seTolerance);
        }
        EXPECT_LT(fimlRelative(system->logLikelihood, figure(name, "logl", 0)), 1e-9);
        const auto lines = messages(*system);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], std::string("Estimation Method: Full Information Maximum Likelihood ") +
                                test.header);
        EXPECT_TRUE(hasLineStarting(*system, "Convergence achieved")) << lines.back();
        EXPECT_EQ(system->sampleObservations, name == "klein" ? 21 : 500);
    }
}

// Started at the script's maximum the run ends at once: converged, the
// coefficients unchanged to 1e-8.
TEST_F(SystemFimlTest, StartedAtTheMaximumEndsAtOnce)
{
    loadKlein();
    setCoefficients("klein", "coef", 12);
    auto system = systemOf(kleinFimlText);
    ASSERT_TRUE(run(*system, {})) << errorCode();
    for (int h = 0; h < 12; ++h)
        EXPECT_LT(fimlRelative(*system->coefficientValues->elementAddress(0, h),
                               figure("klein", "coef", h + 1)),
                  1e-8)
            << h;
    EXPECT_TRUE(hasLineStarting(*system, "Convergence achieved after 1 iteration") ||
                hasLineStarting(*system, "Convergence achieved after 0 iterations"))
        << messages(*system).back();
    // Greene's figure to gretl's four decimals.
    EXPECT_NEAR(system->logLikelihood, -83.3238, 5e-5);
}

// The analytic score (and the numeric one) equals central differences of the
// log likelihood away from the maximum; at the maximum it vanishes.
TEST_F(SystemFimlTest, ScoreMatchesCentralDifferences)
{
    for (const char *option : {"", "DERIV=AN"}) {
        SCOPED_TRACE(option);
        loadKlein();
        // 2SLS-like values off the maximum: the script's maximum moved.
        setCoefficients("klein", "coef", 12);
        for (int h = 0; h < 12; ++h)
            c()[h] *= 1.0 + 0.01 * ((h % 3) - 1);
        auto system = systemOf(kleinFimlText);
        system->options[0] = vstring(option);
        SysHandler handler(*system);
        ASSERT_FALSE(errorPending()) << errorCode();
        SystemStack stack(handler);
        SystemFiml fiml(handler, stack);
        ASSERT_TRUE(fiml.prepare()) << errorCode();
        EXPECT_EQ(fiml.analyticScores(), std::string(option).empty());
        // Numeric elements may vary with the observation.
        EXPECT_EQ(fiml.jacobianConstant(), std::string(option).empty());
        std::vector<double> g;
        TriangularMatrix information(0);
        ASSERT_TRUE(fiml.information(g, information)) << errorCode();
        ASSERT_EQ(g.size(), 12u);
        for (int h = 0; h < 12; ++h) {
            SCOPED_TRACE("coefficient " + std::to_string(h + 1));
            const double b = c()[h];
            const double step = 1e-6 * std::max(std::fabs(b), 1.0);
            c()[h] = b + step;
            const double up = fiml.logLikelihood();
            c()[h] = b - step;
            const double down = fiml.logLikelihood();
            c()[h] = b;
            const double central = (up - down) / (2.0 * step);
            EXPECT_LT(std::fabs(g[static_cast<std::size_t>(h)] - central),
                      1e-6 * std::max(1.0, std::fabs(central)));
        }
        // The information is positive definite here.
        TriangularMatrix copy(information);
        EXPECT_EQ(copy.factorCholesky(0, 1e-12), -1);
        clearError();
    }
    setCoefficients("klein", "coef", 12);
    auto system = systemOf(kleinFimlText);
    SysHandler handler(*system);
    SystemStack stack(handler);
    SystemFiml fiml(handler, stack);
    ASSERT_TRUE(fiml.prepare());
    std::vector<double> g;
    TriangularMatrix information(0);
    ASSERT_TRUE(fiml.information(g, information));
    for (double value : g)
        EXPECT_LT(std::fabs(value), 1e-8);
    EXPECT_LT(fimlRelative(fiml.logLikelihood(), figure("klein", "logl", 0)), 1e-12);
}

// Numeric Jacobian elements give the likelihood of the symbolic ones, for a
// form linear in its variable (differenced over a step as large as the value)
// and for one that is not (exp).
TEST_F(SystemFimlTest, NumericJacobianEqualsSymbolic)
{
    loadGenerated();
    setCoefficients("generated", "tsls", 7);
    double symbolic = 0.0;
    for (const char *option : {"", "DERIV=AN", "DERIV=FN"}) {
        SCOPED_TRACE(option);
        auto system = systemOf("y1 = c(1) + c(2)*exp(y2/4) + c(3)*x1\n"
                               "y2 = c(4) + c(5)*y1 + c(6)*x2 + c(7)*x3");
        system->options[0] = vstring(option);
        SysHandler handler(*system);
        ASSERT_FALSE(errorPending()) << errorCode();
        SystemStack stack(handler);
        SystemFiml fiml(handler, stack);
        ASSERT_TRUE(fiml.prepare()) << errorCode();
        EXPECT_EQ(fiml.analyticScores(), std::string(option).empty());
        const double value = fiml.logLikelihood();
        ASSERT_FALSE(errorPending()) << errorCode();
        if (std::string(option).empty())
            symbolic = value;
        else
            EXPECT_LT(fimlRelative(value, symbolic),
                      std::string(option) == "DERIV=AN" ? 1e-12 : 1e-8);
    }
}

// Without endogenous right-hand sides the Jacobian is the identity: FIML is
// iterated SUR (the script's maximum, and our own iterated SUR).
TEST_F(SystemFimlTest, SeeminglyUnrelatedEqualsIteratedSur)
{
    loadGenerated();
    for (int h = 0; h < 4; ++h)
        c()[h] = 0.0;
    auto system = systemOf(surFimlText);
    ASSERT_TRUE(run(*system, {"C=1E-10"})) << errorCode();
    auto sur = systemOf(surFimlText);
    sur->method = systemMethodSur;
    ASSERT_TRUE(run(*sur, {"I", "C=1E-12", "M=1000"})) << errorCode();
    for (int h = 0; h < 4; ++h) {
        const double b = *system->coefficientValues->elementAddress(0, h);
        EXPECT_LT(fimlRelative(b, figure("sur", "coef", h + 1)), 1e-6) << h;
        EXPECT_LT(fimlRelative(b, *sur->coefficientValues->elementAddress(0, h)), 1e-6) << h;
        EXPECT_LT(fimlRelative(std::sqrt(*system->coefficientCovariance->elementAddress(h, h)),
                               figure("sur", "se", h + 1)),
                  1e-5)
            << h;
    }
    EXPECT_LT(fimlRelative(system->logLikelihood, figure("sur", "logl", 0)), 1e-9);
}

// Refusals at set-up: an AR term 31, two equations of one left-hand variable
// 636; a failed estimation leaves no estimates.
TEST_F(SystemFimlTest, Refusals)
{
    loadGenerated();
    const std::pair<const char *, int> cases[] = {
        {"y1 = c(1) + c(2)*x1 + [ar(1) = c(3)]\ny2 = c(4) + c(5)*x2", errArmaNotAllowed},
        {"y1 = c(1) + c(2)*x1\ny1 = c(3) + c(4)*x2", 636},
    };
    for (const auto &[text, code] : cases) {
        SCOPED_TRACE(text);
        for (int h = 0; h < 5; ++h)
            c()[h] = 0.5;
        auto system = systemOf(text);
        EXPECT_FALSE(run(*system, {}));
        EXPECT_EQ(errorCode(), code);
        EXPECT_EQ(system->hasEstimates, 0);
        clearError();
    }
}

} // namespace
} // namespace zolvin
