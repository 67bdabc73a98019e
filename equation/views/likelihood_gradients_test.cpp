// likelihood_gradients_test.cpp: the gradient series of the binary, ordered, censored, count and
// ARCH equations, and the header rows of the gradient and derivative tables. At the estimates
// each column sums to about 0, and one observation's gradient is the central difference of that
// observation's log likelihood: for the binary, ordered, censored and count models the
// likelihood over all observations less the likelihood over the sample without it, for ARCH the
// observation's own term from the conditional variance, with one coefficient moved. ARCH
// equations also show the derivatives of their mean equation.
#include "equation/views/gradient_views.h"

#include "core/dates/sample.h"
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

#include <cctype>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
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
        std::unique_ptr<EqHandler> handler = equation.makeHandler(true, false, 1);
        if (!handler)
            return naValue;
        double answer = naValue;
        auto *engine = dynamic_cast<EquationEngine *>(handler.get());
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
        handler.reset();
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
    // The handler puts the estimates into the limit points too, and gives
    // the values back as it ends.
    setC(3, 123.0);
    setC(4, -7.0);
    auto table = gradientSummaryTable(*equationNamed("EQO"), 1);
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_EQ(coefficientC(3), 123.0);
    EXPECT_EQ(coefficientC(4), -7.0);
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
}

// The header rows: the weight series of a weighted equation (whose
// gradients carry the weight twice, as the weighted sum of squares does, so
// that they sum to 0 at its estimates), how the derivatives are formed, and
// the numeric placeholder of a derivative without an analytic form.
TEST_F(LikelihoodGradients, HeaderRowsSayHowTheDerivativesAreFormed)
{
    ASSERT_EQ(run("SERIES WT = 1 + TT/20"), 0);
    const struct {
        const char *method; // the estimation command after the equation's name
        int kind;           // 1 gradients, 0 derivatives
        std::vector<const char *> lines;
    } cases[] = {
        {"LS(W=WT) Y C X Z", 1, {"Weighting series: WT", "Equation specification is linear"}},
        {"LS(W=WT) Y = C(1) + C(2)*X",
         0,
         {"Weighting series: WT", "Computed using analytic derivatives"}},
        {"LS Y = C(1) + @RECODE(X>0, C(2), C(3))",
         0,
         {"Computed using analytic derivatives", "Use accurate numeric derivatives where necessary",
          "C(2)      --- accurate numeric ---"}},
        {"LS(DERIV=FN) Y = C(1) + C(2)*X", 1, {"Computed using fast numeric derivatives"}},
        {"ARCH(1,1,DERIV=F) Y C X", 1, {"Computed using fast numeric derivatives"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(run((std::string("EQUATION EQH.") + c.method).c_str()), 0)
            << errorMessageText().text();
        Equation &eq = *equationNamed("EQH");
        auto table = gradientSummaryTable(eq, c.kind);
        ASSERT_TRUE(table) << errorMessageText().text();
        const std::string text = table->toDisplayText().toStdString();
        for (const char *line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        if (c.kind == 1 && std::string(c.method).rfind("LS(W", 0) == 0)
            for (const char *name : {"C(1)", "C(2)", "C(3)"}) {
                EXPECT_NEAR(equation_testing::tableRowNumber(*table, name, 1), 0.0, 1e-9) << name;
                EXPECT_NEAR(equation_testing::tableRowNumber(*table, name, 3), 0.0, 1e-9) << name;
            }
        ASSERT_EQ(run("DELETE EQH"), 0);
    }
}

// ARCH equations over the 500 observations of the ARCH fixture.
class ArchGradients : public LikelihoodGradients {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        installEquationViews();
        ASSERT_EQ(run("CREATE U 500"), 0);
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/equation/testdata/arch_fixture.csv");
        std::string line;
        std::getline(in, line);
        std::vector<series *> columns;
        std::istringstream header(line);
        for (std::string name; std::getline(header, name, ',');) {
            for (char &c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ASSERT_EQ(run(("SERIES " + name).c_str()), 0);
            columns.push_back(seriesNamed(name));
            ASSERT_NE(columns.back(), nullptr) << name;
        }
        for (int obs = 0; std::getline(in, line) && obs < 500; ++obs) {
            std::istringstream fields(line);
            std::size_t i = 0;
            for (std::string field; std::getline(fields, field, ',') && i < columns.size(); ++i)
                *columns[i]->elementAddress(0, obs) = std::stod(field);
        }
    }
    static series *seriesNamed(const std::string &name)
    {
        return currentWorkfile()->findSeries(vstring(name.c_str()), false, false);
    }
    // Observation t's log likelihood at the estimates b with coefficient j
    // moved to value, from the conditional variance of the equation's engine
    // and the residual y - (b1 + b2 x) of the mean equation (less b0 times
    // the conditional standard deviation with the term in the mean).
    static double observationLogLikelihood(Equation &equation, const char *y, const char *x,
                                           bool inMean, std::vector<double> b, int j, double value,
                                           int t)
    {
        std::unique_ptr<EqHandler> handler = equation.makeHandler(true, false, 1);
        if (!handler)
            return naValue;
        b[static_cast<std::size_t>(j)] = value;
        for (std::size_t i = 0; i < b.size(); ++i)
            setC(static_cast<int>(i) + 1, b[i]);
        double answer = naValue;
        std::unique_ptr<sample> used;
        std::unique_ptr<series> variance;
        auto *engine = dynamic_cast<EquationEngine *>(handler.get());
        if (engine && engine->takeConditionalVariance(used, variance)) {
            const double h = *variance->elementAddress(0, t);
            const std::size_t at = inMean ? 1 : 0;
            double e = *seriesNamed(y)->elementAddress(0, t) - b[at];
            if (x)
                e -= b[at + 1] * *seriesNamed(x)->elementAddress(0, t);
            if (inMean)
                e -= b[0] * std::sqrt(h);
            answer = -0.5 * (std::log(h) + e * e / h) - 0.9189385;
        }
        handler.reset();
        return answer;
    }
};

// The scores of the ARCH likelihood: at the estimates each column sums to
// about 0, and an observation's score is the derivative of its own log
// likelihood (which, through the variance recursion, depends on every
// coefficient); the Newton direction is about 0 too. An explicit equation
// with MA terms is read again from its rewritten text, whose backcast
// clause must stay as estimated (its observations' check is left out).
TEST_F(ArchGradients, ScoresSumToZeroAndMatchTheObservationsLikelihood)
{
    const struct {
        const char *method; // the estimation command after the equation's name
        const char *y;      // null: no check of an observation's score
        const char *x;
        bool inMean;
        int coefficients;
    } cases[] = {
        {"ARCH(1,1,C=1E-8) R C", "R", nullptr, false, 4},
        {"ARCH(1,1,T,Z,C=1E-8) Y C X", "Y", "X", false, 6},
        {"ARCH(1,1,E,C=1E-8) Y = C(1) + C(2)*X", "Y", "X", false, 6},
        {"ARCH(1,1,M,C=1E-8) R C", "R", nullptr, true, 5},
        {"ARCH(1,1,C=1E-8) A = C(1) + [MA(1)=0.3, BACKCAST=2]", nullptr, nullptr, false, 4},
    };
    constexpr int checked = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(run((std::string("EQUATION EQA.") + c.method).c_str()), 0)
            << errorMessageText().text();
        Equation &eq = *equationNamed("EQA");
        const std::vector<double> b = eq.results()->values();
        ASSERT_EQ(static_cast<int>(b.size()), c.coefficients);

        std::unique_ptr<series_list> group = buildGradientGroup(eq, 1, vstring());
        ASSERT_TRUE(group) << errorMessageText().text();
        ASSERT_EQ(group->count(), c.coefficients);
        for (int j = 0; j < c.coefficients; ++j) {
            SCOPED_TRACE(j);
            const auto *gradient = dynamic_cast<const series *>(group->getMember(j));
            ASSERT_TRUE(gradient);
            long double sum = 0.0L;
            long double size = 0.0L;
            for (int t = 0; t < 500; ++t) {
                const double value = *gradient->elementAddress(0, t);
                ASSERT_FALSE(isNA(value)) << t;
                sum += value;
                size += std::fabs(value);
            }
            EXPECT_NEAR(static_cast<double>(sum), 0.0, 1e-6 * static_cast<double>(size));
            if (!c.y)
                continue;

            const auto at = static_cast<std::size_t>(j);
            const double h = 1e-4 * std::max(std::fabs(b[at]), 1e-3);
            const double up =
                observationLogLikelihood(eq, c.y, c.x, c.inMean, b, j, b[at] + h, checked);
            const double down =
                observationLogLikelihood(eq, c.y, c.x, c.inMean, b, j, b[at] - h, checked);
            ASSERT_FALSE(errorPending()) << errorMessageText().text();
            const double numeric = (up - down) / (2.0 * h);
            EXPECT_NEAR(*gradient->elementAddress(0, checked), numeric,
                        1e-5 * std::max(1.0, std::fabs(numeric)));
        }
        auto table = gradientSummaryTable(eq, 1);
        ASSERT_TRUE(table) << errorMessageText().text();
        const std::string text = table->toDisplayText().toStdString();
        EXPECT_NE(text.find("Computed using accurate numeric derivatives"), std::string::npos)
            << text;
        for (int j = 1; j <= c.coefficients; ++j) {
            const std::string name = "C(" + std::to_string(j) + ")";
            EXPECT_NEAR(equation_testing::tableRowNumber(*table, name, 3), 0.0,
                        1e-4 * std::max(1.0, std::fabs(b[static_cast<std::size_t>(j - 1)])))
                << name << "\n"
                << text;
        }
        // The coefficients are as the estimation left them.
        EXPECT_EQ(eq.results()->values(), b);
    }
}

// The derivatives of an ARCH equation's mean residual, for each form of the
// mean equation: an explicit one (its variance coefficients have no row), a
// list with the conditional standard deviation in the mean (minus that
// deviation, at the estimates), and one with ARMA terms (the bracket names
// the residual, the heading and a note warn that the AR terms are left out).
TEST_F(ArchGradients, DerivativesOfEachFormOfTheMeanEquation)
{
    const struct {
        const char *method;
        std::vector<const char *> lines;
        int count;
        int constant; // the member of the constant
        int first;    // the first observation of the sample
    } cases[] = {
        {"ARCH(1,1,Z) Y = C(1) + C(2)*X @ Z",
         {"Specification: RESID = Y - (C(1) + C(2)*X)", "Computed using analytic derivatives",
          "C(1)      -1", "C(2)      -x"},
         2,
         0,
         0},
        {"ARCH(1,1,M) R C",
         {"Specification: RESID = R - (C(1)*SQR(GARCH) + C(2))", "Equation specification is linear",
          "C(1)      -sqr(garch)", "C(2)      -1"},
         2,
         1,
         0},
        {"ARCH(1,1) A C AR(1) MA(1)",
         {"Specification: [AR(1)=C(2),MA(1)=C(3)] = A - (C(1))", "Derivative of Specification*",
          "C(1)      -1", "*Note: derivative expressions do not account for AR components"},
         1,
         0,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(run((std::string("EQUATION EQD.") + c.method).c_str()), 0)
            << errorMessageText().text();
        Equation &eq = *equationNamed("EQD");
        auto table = gradientSummaryTable(eq, 0);
        ASSERT_TRUE(table) << errorMessageText().text();
        const std::string text = table->toDisplayText().toStdString();
        for (const char *line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        std::unique_ptr<series_list> group = buildGradientGroup(eq, 0, vstring());
        ASSERT_TRUE(group) << errorMessageText().text();
        ASSERT_EQ(group->count(), c.count);
        // The constant's series: -1 over the sample, NA before it.
        const auto *constant = dynamic_cast<const series *>(group->getMember(c.constant));
        ASSERT_TRUE(constant);
        for (int t = 0; t < 500; ++t) {
            const double value = *constant->elementAddress(0, t);
            if (t < c.first)
                EXPECT_TRUE(isNA(value)) << t;
            else
                EXPECT_EQ(value, -1.0) << t;
        }
        ASSERT_EQ(run("DELETE EQD"), 0);
    }
    // The in-mean term's derivative is minus the conditional standard
    // deviation at the estimates.
    ASSERT_EQ(run("EQUATION EQM.ARCH(1,1,M) R C"), 0) << errorMessageText().text();
    Equation &eqm = *equationNamed("EQM");
    std::unique_ptr<series_list> group = buildGradientGroup(eqm, 0, vstring("DM DC"));
    ASSERT_TRUE(group) << errorMessageText().text();
    std::unique_ptr<EqHandler> handler = eqm.makeHandler(true, false, 1);
    ASSERT_TRUE(handler);
    std::unique_ptr<sample> used;
    std::unique_ptr<series> variance;
    auto *engine = dynamic_cast<EquationEngine *>(handler.get());
    ASSERT_TRUE(engine && engine->takeConditionalVariance(used, variance));
    handler.reset();
    const series *dm = seriesNamed("DM");
    ASSERT_TRUE(dm);
    for (int t = 0; t < 500; ++t)
        EXPECT_NEAR(*dm->elementAddress(0, t), -std::sqrt(*variance->elementAddress(0, t)), 1e-12)
            << t;
}

} // namespace
} // namespace zolvin
