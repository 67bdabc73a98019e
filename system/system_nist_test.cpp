// system_nist_test.cpp: one-equation LS systems on NIST StRD problems: Misra1a and Chwirut2 by
// the Gauss-Newton steps of the system iteration from the certified starting values, and Longley
// by the one linear step, against the certified parameters and standard errors.
#include "system/system_estimation.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "equation/one_equation_system.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/nist_linear.h"
#include "numeric/testing/nist_nonlinear.h"
#include "system/system_codes.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class SystemNist : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installEquationServices();
        installSystemEstimators();
    }
    void TearDown() override
    {
        installSystemEstimatorHook(nullptr);
        installOneEquationSystemHook(nullptr);
        uninstallEquationServices();
        ExprTest::TearDown();
    }
    double *c()
    {
        return dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false))->storage();
    }
    // The least-squares system of the one line, estimated at C=1E-10.
    std::unique_ptr<System> estimate(const char *line)
    {
        auto system = std::make_unique<System>(1, nullptr);
        system->appendLine(line);
        system->method = systemMethodLeastSquares;
        const std::vector<vstring> options = {vstring("C=1E-10"), vstring("M=1000")};
        (void)system->estimate(options);
        return system;
    }
    static std::vector<std::string> messages(const System &system)
    {
        std::vector<std::string> lines;
        for (int m = 0; m < system.messageCount; ++m)
            lines.push_back(system.messages[static_cast<std::size_t>(m)].toStdString());
        return lines;
    }
};

struct NonlinearCase {
    const char *file;
    const char *line;
    int start; // 1 or 2
};

// The certified values to 6 digits, their standard errors to 4, from the
// starts where Gauss-Newton steps stay in the region.
TEST_F(SystemNist, NonlinearProblemsFromTheirStarts)
{
    const NonlinearCase cases[] = {
        {"Misra1a", "y = c(1)*(1 - exp(-c(2)*x))", 2},
        {"Chwirut2", "y = exp(-c(1)*x)/(c(2) + c(3)*x)", 1},
        {"Chwirut2", "y = exp(-c(1)*x)/(c(2) + c(3)*x)", 2},
    };
    for (const NonlinearCase &test : cases) {
        SCOPED_TRACE(std::string(test.file) + " start " + std::to_string(test.start));
        NistProblem problem;
        ASSERT_TRUE(readNonlinearProblem(nistNonlinearFolder() / "nist" / (std::string(test.file) + ".dat"),
                                         problem));
        const int n = static_cast<int>(problem.responses.size());
        makeWorkfile(freqUndated, "1", std::to_string(n).c_str());
        addSeriesOf("Y", [&](int t) { return problem.responses[static_cast<std::size_t>(t)]; });
        addSeriesOf("X", [&](int t) { return problem.predictors[static_cast<std::size_t>(t)]; });
        const auto &start = problem.start[test.start - 1];
        for (std::size_t h = 0; h < start.size(); ++h)
            c()[h] = start[h];
        auto system = estimate(test.line);
        ASSERT_FALSE(errorPending()) << errorCode();
        ASSERT_EQ(system->hasEstimates, 1);
        double parameters = 11.0, errors = 11.0;
        for (std::size_t h = 0; h < start.size(); ++h) {
            const int at = static_cast<int>(h);
            parameters = std::min(parameters,
                                  nonlinearDigits(*system->coefficientValues->elementAddress(0, at),
                                                  problem.parameters[h]));
            errors = std::min(
                errors,
                nonlinearDigits(std::sqrt(*system->coefficientCovariance->elementAddress(at, at)),
                                problem.standardErrors[h]));
        }
        EXPECT_GE(parameters, 6.0);
        EXPECT_GE(errors, 4.0);
        const double ssr = *system->equationStatistics->elementAddress(0, systemRowSsr);
        EXPECT_GE(nonlinearDigits(ssr, problem.residualSumOfSquares), 6.0);
        EXPECT_EQ(messages(*system).back().substr(0, 26), "Convergence achieved after");
    }
}

// Misra1a from start 1, far from the solution: the estimation may fail, or
// end unconverged, but it never claims convergence anywhere but at the
// certified values (here the undamped steps do reach them).
TEST_F(SystemNist, MisraFromTheFarStartDoesNotClaimConvergence)
{
    NistProblem problem;
    ASSERT_TRUE(readNonlinearProblem(nistNonlinearFolder() / "nist" / "Misra1a.dat", problem));
    const int n = static_cast<int>(problem.responses.size());
    makeWorkfile(freqUndated, "1", std::to_string(n).c_str());
    addSeriesOf("Y", [&](int t) { return problem.responses[static_cast<std::size_t>(t)]; });
    addSeriesOf("X", [&](int t) { return problem.predictors[static_cast<std::size_t>(t)]; });
    c()[0] = problem.start[0][0];
    c()[1] = problem.start[0][1];
    auto system = estimate("y = c(1)*(1 - exp(-c(2)*x))");
    if (errorPending()) {
        EXPECT_EQ(system->hasEstimates, 0);
        clearError();
        return;
    }
    const auto lines = messages(*system);
    ASSERT_FALSE(lines.empty());
    if (lines.back().substr(0, 26) != "Convergence achieved after")
        return;
    for (int h = 0; h < 2; ++h)
        EXPECT_GE(nonlinearDigits(*system->coefficientValues->elementAddress(0, h),
                                  problem.parameters[static_cast<std::size_t>(h)]),
                  6.0);
}

// Longley by the one linear step of an LS system: the floor reached by the
// moment accumulation of the stacked regressors.
TEST_F(SystemNist, LongleyCoefficientsAndStandardErrors)
{
    const nist_testing::CertifiedLinearProblem problem = nist_testing::readCertifiedLinear("Longley");
    ASSERT_EQ(problem.rows.size(), 16u);
    makeWorkfile(freqUndated, "1", "16");
    const char *names[] = {"Y", "X1", "X2", "X3", "X4", "X5", "X6"};
    for (int m = 0; m < 7; ++m)
        addSeriesOf(names[m], [&](int t) { return problem.rows[static_cast<std::size_t>(t)][m]; });
    auto system = estimate("y = c(1) + c(2)*x1 + c(3)*x2 + c(4)*x3 + c(5)*x4 + c(6)*x5 + c(7)*x6");
    ASSERT_FALSE(errorPending()) << errorCode();
    double parameters = 15.0, errors = 15.0;
    for (int h = 0; h < 7; ++h) {
        const auto at = static_cast<std::size_t>(h);
        parameters = std::min(parameters, -std::log10(std::fabs(
                                              *system->coefficientValues->elementAddress(0, h) /
                                                  problem.beta[at] -
                                              1.0)));
        errors = std::min(
            errors,
            -std::log10(std::fabs(std::sqrt(*system->coefficientCovariance->elementAddress(h, h)) /
                                      problem.se[at] -
                                  1.0)));
    }
    RecordProperty("parameter_digits", std::to_string(parameters));
    RecordProperty("standard_error_digits", std::to_string(errors));
    // Reached: 11.2 digits of the coefficients, 10.1 of the standard errors.
    EXPECT_GE(parameters, 11.0);
    EXPECT_GE(errors, 10.0);
}

} // namespace
} // namespace zolvin
