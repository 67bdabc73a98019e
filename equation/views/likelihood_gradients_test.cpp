// likelihood_gradients_test.cpp: the gradient series of the binary, ordered, censored and count
// equations. At the estimates each column sums to about 0, and one observation's gradient is
// the central difference of that observation's log likelihood, formed as the likelihood over all
// observations less the likelihood over the sample without it, with one coefficient moved.
// ARCH equations given by a list show the derivatives of their mean equation.
#include "equation/views/gradient_views.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/binary_choice.h"
#include "equation/censored_regression.h"
#include "equation/count_models.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/likelihood_family.h"
#include "equation/ordered_choice.h"
#include "equation/views/equation_views.h"
#include "output/table.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;
using equation_testing::tableLines;

const char *const likelihoodCommands[] = {
    "CREATE A 1961 2000",
    "SERIES TT = @TREND(1960)",
    "SERIES X = TT/10 + @SIN(TT)",
    "SERIES Z = @COS(2*TT)",
    "SERIES Y = 1 + 0.5*X + 0.3*@SIN(TT^2)",
    "SERIES V = 0.3*@SIN(TT^2) + 0.1*Z",
    "SERIES YB = V > 0",
    "SERIES YO = (V > -0.15) + (V > 0.15)",
    "SERIES YC = (Y - 1.8)*(Y > 1.8)",
    "SERIES YN = (V > -0.2) + (V > 0) + (V > 0.2) + (Z > 0) + (X > 2)",
    "SERIES YM = @ROUND(@EXP(0.5 + 0.3*X + 1.5*@SIN(TT^2)))",
};

// The observation whose own log likelihood is differentiated (1981) and the
// sample without it.
constexpr int checkedObservation = 20;
const char *const sampleWithout = "SMPL 1961 1980 1982 2000";

class LikelihoodGradients : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        installEquationViews();
        for (const char *line : likelihoodCommands)
            ASSERT_EQ(run(line), 0) << line << ": " << errorMessageText().text();
    }

    void TearDown() override
    {
        uninstallEquationViews();
        EquationSession::TearDown();
    }

    // The log likelihood of the equation's model over its own sample with the
    // coefficients b, coefficient j (from 0) moved to value; NA on failure.
    static double logLikelihoodAt(Equation &equation, const std::vector<double> &b, int j,
                                  double value)
    {
        if (!equation.makeHandler(true, false, 1))
            return naValue;
        double answer = naValue;
        auto *engine = dynamic_cast<EquationEngine *>(equation.handler());
        coef_list *coefficients = engine ? engine->namedCoefficients() : nullptr;
        if (coefficients) {
            for (std::size_t i = 0; i < b.size(); ++i)
                setC(static_cast<int>(i) + 1, b[i]);
            setC(j + 1, value);
            std::unique_ptr<LikelihoodFamily> model;
            switch (equation.estimatorType()) {
            case EstimatorKind::binary:
                model = engine->makeBinaryModel(*coefficients);
                break;
            case EstimatorKind::ordered:
                model = engine->makeOrderedModel(*coefficients);
                break;
            case EstimatorKind::censored:
                model = engine->makeCensoredModel(*coefficients);
                break;
            case EstimatorKind::count:
                model = engine->makeCountModel(*coefficients);
                break;
            default:
                break;
            }
            if (model)
                answer = model->logLikelihood();
        }
        equation.releaseHandler();
        return answer;
    }
};

TEST_F(LikelihoodGradients, ScoresSumToZeroAndMatchTheObservationsLikelihood)
{
    // The censored estimator stops on the change of the coefficients with
    // the scale's gradient at about 1e-2 of its size (its Newton step 5e-7).
    const struct {
        const char *method; // the estimation command after the equation's name
        int coefficients;
        double sumTolerance; // of the sum of a column, relative to its absolute sum
    } cases[] = {
        {"BINARY(C=1E-10) YB C X Z", 3, 1e-6},      {"BINARY(D=L,C=1E-10) YB C X Z", 3, 1e-6},
        {"ORDERED(C=1E-10) YO X Z", 4, 1e-6},       {"ORDERED(D=X,C=1E-10) YO X Z", 4, 1e-6},
        {"CENSORED(C=1E-10) YC C X Z", 4, 1e-2},    {"CENSORED(D=L,C=1E-10) YC C X Z", 4, 1e-2},
        {"CENSORED(T,L=0,C=1E-10) Y C X", 3, 1e-2}, {"COUNT(C=1E-10) YN C X Z", 3, 1e-6},
        {"COUNT(D=B,C=1E-10) YM C X Z", 4, 1e-6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(run("SMPL @ALL"), 0);
        ASSERT_EQ(run((std::string("EQUATION EQA.") + c.method).c_str()), 0)
            << errorMessageText().text();
        ASSERT_EQ(run(sampleWithout), 0);
        ASSERT_EQ(run((std::string("EQUATION EQB.") + c.method).c_str()), 0)
            << errorMessageText().text();
        ASSERT_EQ(run("SMPL @ALL"), 0);
        Equation &all = *equationNamed("EQA");
        Equation &without = *equationNamed("EQB");
        const std::vector<double> b = all.results()->values();
        ASSERT_EQ(static_cast<int>(b.size()), c.coefficients);

        std::unique_ptr<series_list> group = buildGradientGroup(all, 1, vstring());
        ASSERT_TRUE(group) << errorMessageText().text();
        ASSERT_EQ(group->count(), c.coefficients);
        for (int j = 0; j < c.coefficients; ++j) {
            SCOPED_TRACE(j);
            const auto *gradient = dynamic_cast<const series *>(group->getMember(j));
            ASSERT_TRUE(gradient);
            long double sum = 0.0L;
            long double size = 0.0L;
            for (int t = 0; t < 40; ++t) {
                const double value = *gradient->elementAddress(0, t);
                ASSERT_FALSE(isNA(value)) << t;
                sum += value;
                size += std::fabs(value);
            }
            EXPECT_GT(size, 1e-3);
            EXPECT_NEAR(static_cast<double>(sum), 0.0, c.sumTolerance * static_cast<double>(size));

            const double h = 1e-5 * std::max(1.0, std::fabs(b[static_cast<std::size_t>(j)]));
            const double at = b[static_cast<std::size_t>(j)];
            const double up =
                logLikelihoodAt(all, b, j, at + h) - logLikelihoodAt(without, b, j, at + h);
            const double down =
                logLikelihoodAt(all, b, j, at - h) - logLikelihoodAt(without, b, j, at - h);
            ASSERT_FALSE(errorPending()) << errorMessageText().text();
            const double numeric = (up - down) / (2.0 * h);
            EXPECT_NEAR(*gradient->elementAddress(0, checkedObservation), numeric,
                        1e-6 * std::max(1.0, std::fabs(numeric)));
        }
        // The coefficients are as the estimation left them.
        EXPECT_EQ(all.results()->values(), b);
    }
}

TEST_F(LikelihoodGradients, SummaryTableOfAnOrderedEquation)
{
    ASSERT_EQ(run("EQUATION EQO.ORDERED(C=1E-10) YO X Z"), 0) << errorMessageText().text();
    // The limit points' names are blank-separated like the regressors'.
    EXPECT_EQ(equationNamed("EQO")->coefficientNames.value_or(vstring()).toStdString(),
              "C(1) C(2) C(3) C(4)");
    auto table = gradientSummaryTable(*equationNamed("EQO"), 1);
    ASSERT_TRUE(table) << errorMessageText().text();
    const std::vector<std::string> lines = tableLines(*table);
    bool analytic = false;
    for (const std::string &line : lines)
        analytic = analytic || line.find("Computed using analytic derivatives") == 0;
    EXPECT_TRUE(analytic) << table->toDisplayText().text();
    // The limit points are coefficients too: four rows, each Sum and Newton
    // direction about 0 at the estimates.
    for (const char *name : {"C(1)", "C(2)", "C(3)", "C(4)"}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(equation_testing::tableRowNumber(*table, name, 1), 0.0, 1e-6);
        EXPECT_NEAR(equation_testing::tableRowNumber(*table, name, 3), 0.0, 1e-6);
    }
}

TEST_F(LikelihoodGradients, ArchDerivativesAreThoseOfTheMeanEquation)
{
    // The variance coefficients have no place in the residual Y - (C(1) + C(2)*X).
    ASSERT_EQ(run("EQUATION EQR.ARCH(1,1) Y C X"), 0) << errorMessageText().text();
    Equation &eqr = *equationNamed("EQR");
    auto table = gradientSummaryTable(eqr, 0);
    ASSERT_TRUE(table) << errorMessageText().text();
    const std::string text = table->toDisplayText().toStdString();
    for (const char *line : {"Specification: RESID = Y - (C(1) + C(2)*X)",
                             "Equation specification is linear", "C(1)      -1", "C(2)      -x"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    std::unique_ptr<series_list> group = buildGradientGroup(eqr, 0, vstring("DA DB"));
    ASSERT_TRUE(group) << errorMessageText().text();
    ASSERT_EQ(group->count(), 2);
    const auto *constant = dynamic_cast<const series *>(group->getMember(0));
    const auto *slope = dynamic_cast<const series *>(group->getMember(1));
    const series *x = currentWorkfile()->findSeries(vstring("X"), false, false);
    ASSERT_TRUE(constant && slope && x);
    for (int t = 0; t < 40; ++t) {
        EXPECT_EQ(*constant->elementAddress(0, t), -1.0) << t;
        EXPECT_EQ(*slope->elementAddress(0, t), -*x->elementAddress(0, t)) << t;
    }
    // Gradients of ARCH equations are not formed.
    EXPECT_FALSE(gradientSummaryTable(eqr, 1));
    EXPECT_TRUE(errorPending());
    clearError();
}

} // namespace
} // namespace zolvin
