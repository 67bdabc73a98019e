// system_stack_test.cpp: the stacked evaluation of systems: residuals over unequal spans and
// their covariance, the AR filter and its columns, the derivatives (analytic against central
// differences, the numeric step), first stages on Klein's model I against R, and the gradient of
// the least-squares objective against R.
#include "system/system_stack.h"

#include "core/app/shell_services.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/derivative_matrix.h"
#include "equation/equation_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/ui.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "system/sys_handler.h"
#include "system/system_codes.h"
#include "system/system_object.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin {
namespace {

std::filesystem::path testData(const char *name)
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "system/testdata" / name;
}

// The rows of a CSV file (header dropped), fields split at commas, quotes removed.
std::vector<std::vector<std::string>> readCsv(const char *name)
{
    std::ifstream in(testData(name));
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

double relativeError(double a, double b)
{
    return std::fabs(a - b) / std::max(std::fabs(b), 1e-300);
}

class SystemStackTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installEquationServices();
    }
    void TearDown() override
    {
        (void)platform::takeBreakRequest();
        uninstallEquationServices();
        ExprTest::TearDown();
    }

    static std::unique_ptr<System> systemOf(const std::string &text, int method,
                                            const char *option = nullptr)
    {
        auto system = std::make_unique<System>(1, nullptr);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            system->appendLine(line);
        system->method = method;
        if (option)
            system->options[0] = vstring(option);
        return system;
    }
    double *c()
    {
        return dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false))->storage();
    }
    void setC(std::initializer_list<double> values)
    {
        int at = 0;
        for (double v : values)
            c()[at++] = v;
    }
    double value(const char *name, int obs)
    {
        return dynamic_cast<series *>(wf->findObject(vstring(name), 0, false))->storage()[obs];
    }
    // Klein's data over 1920-1941 (a series of NA for a missing value).
    void loadKlein()
    {
        makeWorkfile(freqAnnual, "1920", "1941");
        const auto rows = readCsv("klein_data.csv");
        ASSERT_EQ(rows.size(), 22u);
        const char *names[] = {"CONS", "P",  "PLAG", "WP", "I", "KLAG", "X",
                               "XLAG", "WG", "G",    "T",  "W", "TREND"};
        for (int m = 0; m < 13; ++m)
            addSeriesOf(names[m], [&](int obs) {
                const std::string &cell = rows[static_cast<std::size_t>(obs)][m + 1];
                return cell == "NA" ? naValue : std::stod(cell);
            });
    }
};

// Two equations over different spans: zeros outside each span, and the
// covariance's cross products over the common span divided by the larger count.
TEST_F(SystemStackTest, ResidualsOverUnequalSpansAndTheirCovariance)
{
    makeWorkfile(freqAnnual, "1960", "1969");
    addSeriesOf("X1", [](int t) { return 1.0 + 0.3 * t * t; });
    addSeriesOf("Y1", [](int t) { return 2.0 + std::sin(t); });
    addSeriesOf("X2", [](int t) { return t < 3 ? naValue : 0.5 * t; });
    addSeriesOf("Y2", [](int t) { return std::cos(t) * 3.0; });
    auto system = systemOf("y1 = c(1) + c(2)*x1\ny2 = c(3)*x2", systemMethodLeastSquares);
    setC({1.0, 2.0, 0.5});
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    SystemStack stack(handler);
    ASSERT_EQ(stack.observationCount(), 10);
    ASSERT_TRUE(stack.computeResiduals(true));
    const auto e = stack.residuals();
    std::vector<double> e1(10), e2(10, 0.0);
    for (int t = 0; t < 10; ++t) {
        e1[t] = value("Y1", t) - 1.0 - 2.0 * value("X1", t);
        if (t >= 3)
            e2[t] = value("Y2", t) - 0.5 * value("X2", t);
        EXPECT_NEAR(e[t], e1[t], 1e-13) << t;
        EXPECT_EQ(e[10 + t], e2[t]) << t; // 0 outside 1963-1969, exact inside
    }
    TriangularMatrix sigma(1);
    ASSERT_TRUE(stack.computeResidualCovariance(sigma));
    double s11 = 0, s12 = 0, s22 = 0;
    for (int t = 0; t < 10; ++t) {
        s11 += e1[t] * e1[t];
        s22 += e2[t] * e2[t];
        s12 += e1[t] * e2[t]; // e2 is 0 before 1963: the common span
    }
    EXPECT_NEAR(*sigma.elementAddress(0, 0), s11 / 10, 1e-12);
    EXPECT_NEAR(*sigma.elementAddress(0, 1), s12 / 10, 1e-12); // max(10, 7)
    EXPECT_NEAR(*sigma.elementAddress(1, 1), s22 / 7, 1e-12);
    EXPECT_TRUE(stack.structuralResiduals().empty());
    // Without AR terms the flag changes nothing.
    const std::vector<double> filtered(e.begin(), e.end());
    ASSERT_TRUE(stack.computeResiduals(false));
    EXPECT_EQ(std::vector<double>(stack.residuals().begin(), stack.residuals().end()), filtered);
    EXPECT_TRUE(stack.structuralResiduals().empty());

    // A user break leaves the covariance as it was and ends with error 1.
    const TriangularMatrix before(sigma);
    platform::requestBreak();
    EXPECT_FALSE(stack.computeResidualCovariance(sigma));
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    for (int i = 0; i < 2; ++i)
        for (int j = i; j < 2; ++j)
            EXPECT_EQ(*sigma.elementAddress(i, j), *before.elementAddress(i, j));
}

// An AR(1) equation: the system sample's first observation holds a
// structural residual and no filtered one; the AR column is the structural
// residual one observation earlier, the regression columns x_t - phi x_{t-1}.
TEST_F(SystemStackTest, ArOneResidualsAndColumns)
{
    makeWorkfile(freqAnnual, "1960", "1979");
    addSeriesOf("X", [](int t) { return 1.0 + std::sqrt(t + 1.0); });
    addSeriesOf("Y", [](int t) { return 3.0 + std::sin(0.7 * t) + 0.1 * t; });
    auto system = systemOf("y = c(1) + c(2)*x + [ar(1)=c(3)]", systemMethodLeastSquares);
    setC({0.5, 1.5, 0.6});
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    SystemStack stack(handler);
    ASSERT_EQ(stack.observationCount(), 20);
    ASSERT_TRUE(stack.computeResiduals(true));
    const auto u = stack.structuralResiduals();
    const auto e = stack.residuals();
    ASSERT_EQ(u.size(), 20u);
    EXPECT_NEAR(u[0], value("Y", 0) - 0.5 - 1.5 * value("X", 0), 1e-13);
    EXPECT_EQ(e[0], 0.0);
    for (int t = 1; t < 20; ++t)
        EXPECT_NEAR(e[t], u[t] - 0.6 * u[t - 1], 1e-13) << t;

    const auto x = stack.stepRegressors(false);
    ASSERT_EQ(x.size(), 60u);
    for (int t = 1; t < 20; ++t) {
        EXPECT_NEAR(x[t], 1.0 - 0.6, 1e-12) << t;
        EXPECT_NEAR(x[20 + t], value("X", t) - 0.6 * value("X", t - 1), 1e-12) << t;
        EXPECT_NEAR(x[40 + t], u[t - 1], 1e-13) << t;
    }
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[40], 0.0);
}

// The AR columns are the derivatives of the AR-filtered fitted values
// (y - e): central differences of the residuals by each coefficient.
TEST_F(SystemStackTest, ArColumnsEqualDifferencesOfTheFilteredFit)
{
    makeWorkfile(freqAnnual, "1960", "1999");
    addSeriesOf("X", [](int t) { return 1.0 + 0.5 * std::cos(0.3 * t) + 0.02 * t; });
    addSeriesOf("Y", [](int t) { return 2.0 + std::sin(0.7 * t) + 0.1 * t; });
    addSeriesOf("Z", [](int t) { return 1.0 + 0.01 * t * t; });
    auto system = systemOf("y = c(1) + c(2)*exp(c(3)*x) + [ar(1)=c(4)]\n"
                           "z = c(5)*x^c(6) + [ar(1)=c(7), ar(4)=c(8)]",
                           systemMethodLeastSquares);
    const std::vector<double> b{0.5, 1.2, 0.3, 0.4, 0.9, 1.1, 0.3, -0.2};
    for (std::size_t i = 0; i < b.size(); ++i)
        c()[i] = b[i];
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    SystemStack stack(handler);
    ASSERT_EQ(stack.coefficientCount(), 8);
    ASSERT_TRUE(stack.computeResiduals(true));
    const auto columns = stack.stepRegressors(false);
    ASSERT_FALSE(columns.empty()) << errorCode();
    const std::vector<double> x(columns.begin(), columns.end());
    const auto length = static_cast<std::size_t>(2 * stack.observationCount());
    const coef_list &list = *handler.coefficients();
    for (int a = 0; a < 8; ++a) {
        // The coefficient's place in the handler's list.
        const int at = std::stoi(std::string(list.getMemberText(a).view()).substr(2)) - 1;
        const double h = 1e-5 * std::max(std::fabs(b[at]), 1.0);
        c()[at] = b[at] + h;
        ASSERT_TRUE(stack.computeResiduals(true));
        const std::vector<double> plus(stack.residuals().begin(), stack.residuals().end());
        c()[at] = b[at] - h;
        ASSERT_TRUE(stack.computeResiduals(true));
        const std::vector<double> minus(stack.residuals().begin(), stack.residuals().end());
        c()[at] = b[at];
        for (std::size_t row = 0; row < length; ++row) {
            const double difference = -(plus[row] - minus[row]) / (2 * h);
            EXPECT_LE(std::fabs(x[a * length + row] - difference),
                      1e-7 * std::max(std::fabs(difference), 1.0))
                << std::string(list.getMemberText(a).view()) << " row " << row;
        }
    }
}

// A coefficient missing from the system's list (a handler crafted by
// removing it) stops the AR transform: 520 for a regression coefficient,
// 521 for an AR coefficient, the name as detail.
TEST_F(SystemStackTest, ArTransformWithACoefficientMissing)
{
    makeWorkfile(freqAnnual, "1960", "1979");
    addSeriesOf("X", [](int t) { return 1.0 + t; });
    addSeriesOf("Y", [](int t) { return 2.0 + std::sin(t); });
    for (const auto &[removed, code, name] : {std::tuple{0, errSystemCoefNotFound, "C(1)"},
                                              std::tuple{2, errSystemArCoefNotFound, "C(3)"}}) {
        auto system = systemOf("y = c(1) + c(2)*x + [ar(1)=c(3)]", systemMethodLeastSquares);
        SysHandler handler(*system);
        ASSERT_FALSE(errorPending());
        const_cast<coef_list *>(handler.coefficients())->removeMember(removed);
        SystemStack stack(handler);
        ASSERT_TRUE(stack.computeResiduals(true));
        EXPECT_TRUE(stack.stepRegressors(false).empty());
        EXPECT_EQ(errorCode(), code);
        EXPECT_EQ(errorDetail(), vstring(name));
        // An internal error: its number shown after the text that names it.
        EXPECT_EQ(std::string(errorMessageText().view()),
                  std::string(code == errSystemCoefNotFound ? "" : "AR ") +
                      "coefficient not found in system Internal Error " + std::to_string(code) +
                      " " + name);
        clearError();
    }
}

// Analytic derivatives against central differences at random coefficients;
// another equation's coefficient is 0; DERIV=AN leaves every non-constant
// element to numeric differences.
TEST_F(SystemStackTest, DerivativesAnalyticAndNumeric)
{
    makeWorkfile(freqAnnual, "1960", "1989");
    addSeriesOf("X", [](int t) { return 0.5 + 0.05 * t; });
    addSeriesOf("Z", [](int t) { return std::sin(0.4 * t); });
    for (const char *name : {"Y1", "Y2", "Y3"})
        addSeriesOf(name, [](int t) { return 1.0 + 0.1 * t; });
    const std::string text = "y1 = c(1)*exp(c(2)*x)\n"
                             "y2 = c(3) + c(4)*x^c(5)\n"
                             "y3 = c(6) - c(7)*@cnorm(c(8)*z)";
    std::mt19937 draws(130);
    std::uniform_real_distribution<double> uniform(0.2, 1.5);
    std::vector<double> b(8);
    for (double &v : b)
        v = uniform(draws);
    for (const char *option : {static_cast<const char *>(nullptr), "DERIV=AN"}) {
        SCOPED_TRACE(option ? option : "analytic");
        for (std::size_t i = 0; i < b.size(); ++i)
            c()[i] = b[i];
        auto system = systemOf(text, systemMethodLeastSquares, option);
        SysHandler handler(*system);
        ASSERT_FALSE(errorPending()) << errorCode();
        SystemStack stack(handler);
        ASSERT_TRUE(stack.analyzeDerivatives()) << errorCode();
        const int owner[] = {0, 0, 1, 1, 1, 2, 2, 2};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 8; ++k) {
                const int kind = stack.elementKind(i, k);
                if (owner[k] != i)
                    EXPECT_EQ(stack.elementText(i, k), vstring("0")) << i << " " << k;
                else if (option && kind != derivativeNumber)
                    EXPECT_EQ(kind, derivativeUnspecified) << i << " " << k;
                else
                    EXPECT_NE(kind, derivativeUnspecified) << i << " " << k;
            }
        EXPECT_EQ(stack.derivativesIncomplete(), option != nullptr);
        ASSERT_TRUE(stack.computeDerivatives());
        const std::vector<double> d(stack.derivatives().begin(), stack.derivatives().end());
        const auto length = static_cast<std::size_t>(3 * stack.observationCount());
        const int T = stack.observationCount();
        for (int k = 0; k < 8; ++k) {
            const double h = 1e-6;
            c()[k] = b[k] + h;
            ASSERT_TRUE(stack.computeFittedValues());
            const std::vector<double> plus(stack.fittedValues().begin(),
                                           stack.fittedValues().end());
            c()[k] = b[k] - h;
            ASSERT_TRUE(stack.computeFittedValues());
            const std::vector<double> minus(stack.fittedValues().begin(),
                                            stack.fittedValues().end());
            c()[k] = b[k];
            for (std::size_t row = 0; row < length; ++row) {
                const double difference = (plus[row] - minus[row]) / (2 * h);
                if (static_cast<int>(row) / T != owner[k])
                    EXPECT_EQ(d[k * length + row], 0.0);
                else
                    EXPECT_LE(relativeError(d[k * length + row], difference), 1e-7)
                        << "c(" << k + 1 << ") row " << row;
            }
        }
    }
}

// A coefficient at 0 is differenced with h = 1e-9: for c^5 the accurate
// form (4d' - d)/3 leaves -h^4/4, which names the step.
TEST_F(SystemStackTest, NumericStepAtZeroCoefficient)
{
    makeWorkfile(freqAnnual, "1960", "1964");
    addSeriesOf("X", [](int t) { return 1.0 + t; });
    addSeriesOf("Y", [](int t) { return 2.0 + t; });
    for (const auto &[option, expected] : std::vector<std::tuple<const char *, double>>{
             {"DERIV=AN", -0.25e-36}, {"DERIV=FN", 1e-36}}) {
        SCOPED_TRACE(option);
        setC({0.0, 0.0}); // c(2) at 0 too, so that nothing is added to c(1)'s term
        auto system = systemOf("y = c(1)^5*x + c(2)*x", systemMethodLeastSquares, option);
        SysHandler handler(*system);
        ASSERT_FALSE(errorPending()) << errorCode();
        SystemStack stack(handler);
        ASSERT_TRUE(stack.computeDerivatives());
        for (int t = 0; t < 5; ++t)
            EXPECT_LE(relativeError(stack.derivatives()[t], expected * (1.0 + t)), 1e-9) << t;
        EXPECT_EQ(c()[0], 0.0);
    }
}

// Errors of the analysis: a random draw (707); a constant or coefficient-only
// element is written once per evaluation.
TEST_F(SystemStackTest, AnalysisErrorsAndFixedElements)
{
    makeWorkfile(freqAnnual, "1960", "1979");
    addSeriesOf("X", [](int t) { return 1.0 + t; });
    addSeriesOf("Y", [](int t) { return 2.0 + t; });
    {
        auto system = systemOf("y = c(1) + c(2)*x*@rnorm", systemMethodLeastSquares);
        SysHandler handler(*system);
        ASSERT_FALSE(errorPending()) << errorCode();
        SystemStack stack(handler);
        EXPECT_FALSE(stack.analyzeDerivatives());
        EXPECT_EQ(errorCode(), errRandomNotAllowed);
        EXPECT_EQ(errorDetail(), vstring("in equation specification"));
        clearError();
    }
    setC({1.0, 2.0, 3.0});
    auto system = systemOf("y = c(1) + c(2)*x + c(3)^2", systemMethodLeastSquares);
    SysHandler handler(*system);
    SystemStack stack(handler);
    ASSERT_TRUE(stack.computeDerivatives());
    ASSERT_TRUE(stack.computeDerivatives());
    EXPECT_EQ(stack.equationDerivatives(0)->fixedEvaluationCount(), 2);
    EXPECT_EQ(stack.elementKind(0, 2), derivativeCoefficientsOnly);
    for (int t = 0; t < 20; ++t)
        EXPECT_EQ(stack.derivatives()[40 + t], 6.0);
}

// The derivative columns of one system, then of another of the same shape
// whose coefficients sit in other equations: the second's columns are its
// data where its equations have the coefficient and exactly 0 elsewhere,
// whatever storage the first left behind.
TEST_F(SystemStackTest, DerivativeBlocksOfOneSystemAfterAnother)
{
    makeWorkfile(freqAnnual, "1960", "1999");
    addSeriesOf("X1", [](int t) { return 1.0 + 0.25 * t; });
    addSeriesOf("X2", [](int t) { return 2.0 - std::cos(t); });
    addSeriesOf("Y1", [](int t) { return std::sin(t); });
    addSeriesOf("Y2", [](int t) { return 0.1 * t; });
    const int T = 40;
    const auto derivativesOf = [&](const char *text) {
        auto system = systemOf(text, systemMethodSur);
        SysHandler handler(*system);
        EXPECT_FALSE(errorPending()) << errorCode();
        SystemStack stack(handler);
        EXPECT_TRUE(stack.computeDerivatives()) << errorCode();
        return std::vector<double>(stack.derivatives().begin(), stack.derivatives().end());
    };
    // Every block of the first written.
    const auto first =
        derivativesOf("y1 = c(1)*x1 + c(2)*x2 + c(3)*x1*x2\ny2 = c(1)*x2 + c(2)*x1 + c(3)*x2*x2");
    ASSERT_EQ(first.size(), static_cast<std::size_t>(3 * 2 * T));
    // Per case: the series (1 X1, 2 X2, 0 none) of column c in equation i.
    struct Case {
        const char *text;
        int source[3][2];
    };
    const Case cases[] = {
        {"y1 = c(1)*x1\ny2 = c(2)*x2 + c(3)*x1", {{1, 0}, {0, 2}, {0, 1}}},
        {"y1 = c(1)*x1 + c(2)*x2\ny2 = c(3)*x2", {{1, 0}, {2, 0}, {0, 2}}},
    };
    for (const Case &one : cases) {
        SCOPED_TRACE(one.text);
        const auto d = derivativesOf(one.text);
        ASSERT_EQ(d.size(), first.size());
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 2; ++i)
                for (int t = 0; t < T; ++t) {
                    const int source = one.source[c][i];
                    const double expected = source == 0 ? 0.0 : value(source == 1 ? "X1" : "X2", t);
                    // Column c, equation i at (c * 2 + i) * T + t.
                    EXPECT_EQ(d[static_cast<std::size_t>((c * 2 + i) * T + t)], expected)
                        << "column " << c << " equation " << i << " t " << t;
                }
    }
}

// First stages on Klein's model I against lm.fit(Z, x) in R.
class KleinFirstStages : public SystemStackTest {
protected:
    void SetUp() override
    {
        SystemStackTest::SetUp();
        loadKlein();
        for (const auto &row : readCsv("klein_first_stages.csv"))
            reference[{row[0], std::stoi(row[1]), std::stoi(row[2])}].push_back(std::stod(row[4]));
    }
    // The projected column c (1-based) of equation i (1-based) against the case.
    void expectProjection(SystemStack &stack, const std::string &name, int i, int c, int column)
    {
        const auto &expected = reference.at({name, i, c});
        const int T = stack.observationCount();
        ASSERT_EQ(T, 21);
        const auto x = stack.column(stack.projectedRegressors(), column);
        for (int t = 0; t < T; ++t)
            // Relative, with a floor of 1 for the columns that are 0 in exact arithmetic.
            EXPECT_LE(std::fabs(x[(i - 1) * T + t] - expected[t]),
                      1e-12 * std::max(std::fabs(expected[t]), 1.0))
                << name << " equation " << i << " column " << c << " year " << 1921 + t;
    }
    std::map<std::tuple<std::string, int, int>, std::vector<double>> reference;
};

TEST_F(KleinFirstStages, EachEquationOnItsInstruments)
{
    auto system = systemOf("inst g t wg trend klag plag xlag\n"
                           "cons = c(1) + c(2)*p + c(3)*plag + c(4)*w\n"
                           "i = c(5) + c(6)*p + c(7)*plag + c(8)*klag\n"
                           "wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend",
                           systemMethodTsls);
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    SystemStack stack(handler);
    ASSERT_TRUE(stack.computeDerivatives());
    ASSERT_TRUE(stack.projectDerivatives()) << errorCode();
    for (int i = 1; i <= 3; ++i)
        for (int c = 1; c <= 4; ++c)
            expectProjection(stack, "own", i, 4 * (i - 1) + c, 4 * (i - 1) + c - 1);
}

// A coefficient in two equations gets each equation's own first stage; a
// collinear instrument of an equation leaves its list.
TEST_F(KleinFirstStages, SharedCoefficientAndCollinearInstrument)
{
    addSeriesOf("XK", [this](int t) { return value("XLAG", t) + 2 * value("T", t); });
    auto system = systemOf("cons = c(1) + c(2)*p @ g t xlag xk\n"
                           "i = c(3) + c(2)*p @ wg klag plag",
                           systemMethodTsls);
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(handler.instrumentCount(0), 5);
    SystemStack stack(handler);
    ASSERT_TRUE(stack.computeDerivatives());
    ASSERT_TRUE(stack.projectDerivatives()) << errorCode();
    expectProjection(stack, "shared", 1, 2, 1);
    expectProjection(stack, "shared", 2, 2, 1);
    EXPECT_EQ(handler.instrumentCount(0), 4);
    EXPECT_EQ(handler.instrumentList(0).findMemberText(vstring("XK")), -1);
}

// One instrument list for every equation: the equations share a first-stage
// factor, so the collinear member must leave each equation's list, and the
// projections (the span unchanged) stay R's.
TEST_F(KleinFirstStages, OneListWithACollinearMemberForEveryEquation)
{
    addSeriesOf("XK", [this](int t) { return value("XLAG", t) + 2 * value("T", t); });
    auto system = systemOf("inst g t wg trend klag plag xlag xk\n"
                           "cons = c(1) + c(2)*p + c(3)*plag + c(4)*w\n"
                           "i = c(5) + c(6)*p + c(7)*plag + c(8)*klag\n"
                           "wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend",
                           systemMethodTsls);
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    SystemStack stack(handler);
    ASSERT_TRUE(stack.computeDerivatives());
    ASSERT_TRUE(stack.projectDerivatives()) << errorCode();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(handler.instrumentCount(i), 8) << i;
        EXPECT_EQ(handler.instrumentList(i).findMemberText(vstring("XK")), -1) << i;
    }
    for (int i = 1; i <= 3; ++i)
        for (int c = 1; c <= 4; ++c)
            expectProjection(stack, "own", i, 4 * (i - 1) + c, 4 * (i - 1) + c - 1);
}

// Stacked instruments: one pooled first stage; a stacked entry that is a
// combination of the others leaves every list and the stacked count falls.
TEST_F(KleinFirstStages, StackedInstruments)
{
    addSeriesOf("S1", [this](int t) { return value("G", t) + 2 * value("WG", t); });
    addSeriesOf("S2", [this](int t) { return value("T", t) + 2 * value("WG", t); });
    for (const char *extra : {"", " (s1, s2)"}) {
        SCOPED_TRACE(extra);
        auto system = systemOf(std::string("@stackinst (g, t) (wg, *)") + extra +
                                   "\ncons = c(1) + c(2)*p + c(3)*w @ xlag klag"
                                   "\ni = c(4) + c(5)*p + c(6)*klag @ plag trend",
                               systemMethodTsls);
        SysHandler handler(*system);
        ASSERT_FALSE(errorPending()) << errorCode();
        const int entries = extra[0] ? 3 : 2;
        EXPECT_EQ(handler.stackedInstrumentCount(), entries);
        SystemStack stack(handler);
        ASSERT_TRUE(stack.computeDerivatives());
        ASSERT_TRUE(stack.projectDerivatives()) << errorCode();
        EXPECT_EQ(handler.stackedInstrumentCount(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(handler.instrumentCount(i), 5);
            EXPECT_EQ(handler.instrumentList(i).findMemberText(vstring(i == 0 ? "S1" : "S2")), -1);
        }
        for (int i = 1; i <= 2; ++i)
            for (int c = 1; c <= 6; ++c)
                expectProjection(stack, "stacked", i, c, c - 1);
    }
}

// The residual covariance at systemfit's 2SLS estimates, balanced (divisor 21).
TEST_F(KleinFirstStages, ResidualCovarianceAtTwoStageEstimates)
{
    const auto rows = readCsv("klein_covariance.csv");
    for (int k = 0; k < 12; ++k)
        c()[k] = std::stod(rows[static_cast<std::size_t>(k)][3]);
    auto system = systemOf("inst g t wg trend klag plag xlag\n"
                           "cons = c(1) + c(2)*p + c(3)*plag + c(4)*w\n"
                           "i = c(5) + c(6)*p + c(7)*plag + c(8)*klag\n"
                           "wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend",
                           systemMethodTsls);
    SysHandler handler(*system);
    SystemStack stack(handler);
    TriangularMatrix sigma(3);
    ASSERT_TRUE(stack.computeResiduals(true) && stack.computeResidualCovariance(sigma));
    for (std::size_t r = 12; r < rows.size(); ++r) {
        const int i = std::stoi(rows[r][1]) - 1;
        const int j = std::stoi(rows[r][2]) - 1;
        EXPECT_LE(relativeError(*sigma.elementAddress(i, j), std::stod(rows[r][3])), 1e-9)
            << i << "," << j;
    }
}

// The gradient of the LS objective: Sum -2X'(y - Xb), and M's Newton
// direction -2 times the least-squares step from b, against R.
TEST_F(KleinFirstStages, LeastSquaresGradient)
{
    const auto rows = readCsv("klein_gradient.csv");
    for (int k = 0; k < 12; ++k)
        c()[k] = std::stod(rows[static_cast<std::size_t>(k)][1]);
    auto system = systemOf("cons = c(1) + c(2)*p + c(3)*plag + c(4)*w\n"
                           "i = c(5) + c(6)*p + c(7)*plag + c(8)*klag\n"
                           "wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend",
                           systemMethodLeastSquares);
    SysHandler handler(*system);
    SystemStack stack(handler);
    TriangularMatrix sigma(3);
    TriangularMatrix moments(1);
    std::vector<double> g;
    ASSERT_TRUE(stack.gradientAtCurrent(sigma, g, moments)) << errorCode();
    ASSERT_EQ(g.size(), 12u);
    ASSERT_EQ(moments.factorCholesky(0, 1e-11), -1);
    Vector rhs(12);
    Vector direction(12);
    for (int k = 0; k < 12; ++k)
        *rhs.elementAddress(0, k) = g[static_cast<std::size_t>(k)];
    moments.solveCholesky(direction, &rhs);
    for (int k = 0; k < 12; ++k) {
        EXPECT_LE(relativeError(g[static_cast<std::size_t>(k)],
                                std::stod(rows[static_cast<std::size_t>(k)][2])),
                  1e-10)
            << k;
        EXPECT_LE(relativeError(*direction.elementAddress(0, k),
                                std::stod(rows[static_cast<std::size_t>(k)][3])),
                  1e-10)
            << k;
    }
}

// WLS and SUR weight the gradient by the residual covariance at the shown
// coefficients (diagonal or full inverse); Sum and Newton direction against R.
TEST_F(KleinFirstStages, WeightedGradients)
{
    const auto rows = readCsv("klein_weighted.csv");
    const double b[] = {2, 0.5, 0.6, 1, 0.3, -0.01};
    for (const auto &[name, method] :
         {std::pair{"WLS", systemMethodWeightedLeastSquares}, std::pair{"SUR", systemMethodSur}}) {
        SCOPED_TRACE(name);
        for (int k = 0; k < 6; ++k)
            c()[k] = b[k];
        auto system =
            systemOf("cons = c(1) + c(2)*p + c(3)*w\ni = c(4) + c(5)*p + c(6)*klag", method);
        system->sampleText = command(vstring("1921 1941")); // 1920 has these series too
        SysHandler handler(*system);
        SystemStack stack(handler);
        TriangularMatrix sigma(2);
        TriangularMatrix moments(1);
        std::vector<double> g;
        ASSERT_TRUE(stack.gradientAtCurrent(sigma, g, moments)) << errorCode();
        ASSERT_EQ(moments.factorCholesky(0, 1e-11), -1);
        Vector rhs(6);
        Vector direction(6);
        for (int k = 0; k < 6; ++k)
            *rhs.elementAddress(0, k) = g[static_cast<std::size_t>(k)];
        moments.solveCholesky(direction, &rhs);
        for (const auto &row : rows) {
            if (row[0] != name)
                continue;
            const int k = std::stoi(row[1]) - 1;
            EXPECT_LE(relativeError(g[static_cast<std::size_t>(k)], std::stod(row[2])), 1e-10) << k;
            EXPECT_LE(relativeError(*direction.elementAddress(0, k), std::stod(row[3])), 1e-10)
                << k;
        }
    }
}

} // namespace
} // namespace zolvin
