// The GARCH(1,1) benchmark of Fiorentini, Calzolari and Panattoni (1996) on the DEM/GBP returns:
// the engine's estimates against the published table and against gretl and fGarch, which
// equation/testdata/dem2gbp_reference.R and dem2gbp_reference.inp ran on the data they wrote
// (dem2gbp.csv; their results in dem2gbp_fgarch.txt and dem2gbp_gretl.txt).
#include "equation/estimation_engine.h"

#include "core/text/error_codes.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_results.h"
#include "equation/reference_values_test_support_internal.h"
#include "series/series.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// The published benchmark (McCullough and Renfro 1999, J. Economic and Social Measurement
// 25:59-71, the FCP table): GARCH(1,1) with a constant mean on the 1,974 daily returns, the
// pre-sample variance and squared residual set to the mean squared residual at the current mu.
// Order mu, omega, alpha, beta; standard errors from the analytic Hessian.
const double publishedEstimates[] = {-0.00619041, 0.0107613, 0.153134, 0.805974};
const double publishedHessianErrors[] = {0.00846212, 0.00285271, 0.0265228, 0.0335527};

// The program's log-likelihood constant 0.9189385 against the exact half of ln 2 pi: the
// program's log likelihood of 1,974 observations is higher than a peer's by 1974 times this.
constexpr double constantGap = 0.91893853320467274 - 0.9189385;
constexpr int observations = 1974;

// Digits of agreement: minus the log of the relative difference, at most 12.
double digitsOf(double value, double expected)
{
    const double error = std::fabs(value - expected) / std::fabs(expected);
    return error == 0.0 ? 12.0 : std::min(12.0, -std::log10(error));
}

const std::map<std::string, std::vector<double>> &gretl()
{
    static const auto values = readReferenceValues("equation/testdata/dem2gbp_gretl.txt");
    return values;
}

const std::map<std::string, std::vector<double>> &fgarch()
{
    static const auto values = readReferenceValues("equation/testdata/dem2gbp_fgarch.txt");
    return values;
}

class Dem2gbpSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        ASSERT_EQ(run("CREATE U 1974"), 0);
        ASSERT_EQ(run("SERIES R"), 0);
        series *r = currentWorkfile()->findSeries(vstring("R"), false, false);
        ASSERT_NE(r, nullptr);
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/equation/testdata/dem2gbp.csv");
        std::string line;
        ASSERT_TRUE(std::getline(in, line)); // the names line, "r"
        int obs = 0;
        for (; std::getline(in, line) && obs < observations; ++obs)
            *r->elementAddress(0, obs) = std::stod(line);
        ASSERT_EQ(obs, observations);
    }
    // E1 estimated by the command; its estimates, standard errors and log likelihood.
    struct Fit {
        std::vector<double> values, errors;
        double logl = 0.0, presample = 0.0;
    };
    static Fit estimate(const char *command)
    {
        Fit fit;
        EXPECT_EQ(run(command), 0) << command << ": " << errorMessageText().text();
        const Equation *eq = equationNamed("E1");
        if (!eq || !eq->results())
            return fit;
        const EqEstimates &results = *eq->results();
        fit.values = results.values();
        for (int i = 0; i < static_cast<int>(fit.values.size()); ++i)
            fit.errors.push_back(std::sqrt(*results.covariance->elementAddress(i, i)));
        fit.logl = results.statistics->value(statLogLikelihood);
        fit.presample = results.statistics->value(14);
        return fit;
    }
};

// The peers' data are the benchmark's: gretl's GARCH and the likelihood it maximises as
// written in its script, both under FCP's rule, give the published estimates within one unit
// of their last printed digit (so do fGarch's; omega comes out 0.01076140 on every peer against
// the printed 0.0107613) and the published Hessian standard errors rounded to every printed
// digit (fGarch's Hessian by central differences to 4 digits for mu, 5.8 for the rest). This ties
// the peers' figures under the rule of option Z below to the published table.
TEST_F(Dem2gbpSession, ThePeersReproduceThePublishedTable)
{
    for (const char *line : {"garch_coef", "fcp_coef"}) {
        SCOPED_TRACE(line);
        for (int i = 0; i < 4; ++i) {
            const double lastDigit =
                std::pow(10.0, std::floor(std::log10(std::fabs(publishedEstimates[i]))) - 5.0);
            EXPECT_NEAR(gretl().at(line)[i], publishedEstimates[i], lastDigit) << i;
            EXPECT_NEAR(fgarch().at("fgarch_coef")[i], publishedEstimates[i], lastDigit) << i;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const double lastDigit =
            std::pow(10.0, std::floor(std::log10(publishedHessianErrors[i])) - 5.0);
        EXPECT_NEAR(gretl().at("garch_se_hessian")[i], publishedHessianErrors[i], 0.5 * lastDigit)
            << i;
        EXPECT_GE(digitsOf(fgarch().at("fgarch_se_hessian")[i], publishedHessianErrors[i]),
                  i == 0 ? 4.0 : 5.8)
            << i;
    }
    EXPECT_NEAR(gretl().at("fcp_logl")[0], gretl().at("garch_logl")[0], 1e-8);
    EXPECT_NEAR(fgarch().at("fgarch_logl")[0], gretl().at("garch_logl")[0], 1e-8);
}

// With Z the pre-sample variance and squared residual are sigma2, the residual variance of the
// starting least-squares fit, fixed while mu moves; FCP's follow mu. gretl's maximisation of
// the same likelihood under this rule, for GARCH(1,1) and threshold GARCH(1,1): estimates and
// standard errors to 6 digits (6.4 to 7.9 reached: the numeric derivatives of both sides end
// there), the log likelihood to 1e-6 after the constant (1e-7 reached), sigma2 to 11 digits.
// With H the covariance is Bollerslev-Wooldridge's A^-1 B A^-1 with A from first derivatives of
// the mean and variance, as gretl's script forms it; gretl's own "bw" option builds A
// differently (mu's error 0.00873 there, 0.00866 here) and is not compared.
TEST_F(Dem2gbpSession, TheRuleOfOptionZMatchesGretlUnderTheSameRule)
{
    const struct {
        const char *command;
        const char *model; // the prefix of gretl's lines
        const char *errors;
    } cases[] = {
        {"EQUATION E1.ARCH(1,1,Z,C=1E-10) R C", "z", "z_se_op"},
        {"EQUATION E1.ARCH(1,1,Z,H,C=1E-10) R C", "z", "z_se_bw"},
        {"EQUATION E1.ARCH(1,1,T,Z,C=1E-10) R C", "zt", "zt_se_op"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.command);
        const Fit fit = estimate(test.command);
        const std::string model = test.model;
        const std::vector<double> &coef = gretl().at(model + "_coef");
        const std::vector<double> &se = gretl().at(test.errors);
        ASSERT_EQ(fit.values.size(), coef.size());
        for (std::size_t i = 0; i < coef.size(); ++i) {
            EXPECT_GE(digitsOf(fit.values[i], coef[i]), 6.0)
                << i << ": " << fit.values[i] << " against " << coef[i];
            EXPECT_GE(digitsOf(fit.errors[i], se[i]), 6.0)
                << i << ": " << fit.errors[i] << " against " << se[i];
        }
        EXPECT_NEAR(fit.logl, gretl().at(model + "_logl")[0] + observations * constantGap, 1e-6);
        EXPECT_GE(digitsOf(fit.presample, gretl().at("z_sigma2")[0]), 11.0);
    }
}

// Against the published table the rule of option Z is the only difference: it moves mu by
// 0.28 % (2.56 digits reached), omega, alpha and beta in their sixth significant digit (4.8,
// 5.0 and 5.5 digits reached), and the log likelihood up by 0.00123 (every peer under FCP's rule
// gives -1106.60788). The outer-product standard errors agree with gretl's under FCP's rule to 4
// digits (no published outer-product figure is used: none could be checked). The default rule, the
// backcast of the pre-sample values, moves the estimates further (mu -0.005417, beta 0.8215);
// nothing is published for it.
TEST_F(Dem2gbpSession, TheRuleOfOptionZReachesThePublishedDigitsItAllows)
{
    const Fit fit = estimate("EQUATION E1.ARCH(1,1,Z,C=1E-10) R C");
    ASSERT_EQ(fit.values.size(), 4u);
    const double reached[] = {2.5, 4.5, 5.0, 5.4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(digitsOf(fit.values[i], publishedEstimates[i]), reached[i])
            << i << ": " << fit.values[i];
        EXPECT_LT(digitsOf(fit.values[i], publishedEstimates[i]), 6.0) << i;
        EXPECT_GE(digitsOf(fit.errors[i], gretl().at("garch_se_op")[i]), 4.0)
            << i << ": " << fit.errors[i];
    }
    const double published = gretl().at("garch_logl")[0] + observations * constantGap;
    EXPECT_NEAR(fit.logl - published, 0.00123, 0.00002);
}

} // namespace
} // namespace zolvin::equation_testing
