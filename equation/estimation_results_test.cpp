// estimation_results_test.cpp: note lines, summary records, and the equation's @-members over
// results a harness engine made.
#include "equation/estimation_results.h"

#include "core/objects/object_values.h"
#include "core/objects/string_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/equation_test_support_internal.h"
#include "equation/simulation_coef.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;
using equation_testing::harnessScript;

// The values of a member that is a vector; empty for anything else. An
// error the member left pending stays.
std::vector<double> vectorValues(ObjectRef ref)
{
    GlobalErrorHolder held;
    std::vector<double> values;
    if (auto *vector = dynamic_cast<Vector *>(ref.obj))
        for (int i = 0; i < vector->length(); ++i)
            values.push_back(*vector->elementAddress(0, i));
    ref.release();
    return values;
}

// The value of a member that is a scalar; -999 for anything else.
double scalarValue(ObjectRef ref)
{
    const auto *scalar = dynamic_cast<Scalar *>(ref.obj);
    const double value = scalar ? scalar->value() : -999.0;
    ref.release();
    return value;
}

TEST(SummaryStat, ExtrasNeedAValidIndex)
{
    summary_stat stats;
    EXPECT_EQ(stats.valueCount(), 20);
    EXPECT_TRUE(isNA(stats.value(0)));
    stats.setValue(0, 0.5);
    stats.setExtraCount(2);
    EXPECT_EQ(stats.value(0), 0.5); // fixed values kept
    stats.setExtra(1, 3.0, vstring("Extra"));
    EXPECT_EQ(stats.value(21), 3.0);
    EXPECT_EQ(stats.label(1), "Extra");
    stats.setExtra(2, 4.0, vstring("Beyond"));
    EXPECT_EQ(errorCode(), errSilent);
    clearError();
}

TEST(EqEstimatesNotes, TwelveMessagesKeepTheFirstSeven)
{
    EqEstimates results(nullptr, 1, 1);
    for (int m = 1; m <= 12; ++m)
        results.addMessage(vstring(std::string_view("message " + std::to_string(m))));
    EXPECT_EQ(results.noteCount, 10);
    EXPECT_TRUE(results.notes[2].isEmpty()); // the sample lines stay reserved
    EXPECT_EQ(results.notes[3], "message 1");
    EXPECT_EQ(results.notes[9], "message 7");
}

class EquationMembers : public EquationSession {
protected:
    // An estimated equation named EQ1 with the specification given.
    Equation &estimated(const char *specification)
    {
        auto *equation = new Equation(vstring("EQ1"));
        EXPECT_TRUE(equation->respecifyAndEstimate(1, vstring(specification), {}, nullptr, nullptr,
                                                   nullptr))
            << errorMessageText().text();
        return *equation;
    }
};

TEST_F(EquationMembers, StatisticsAndHannanQuinn)
{
    Equation &equation = estimated("Y C X");
    EXPECT_EQ(scalarValue(equation.evaluateDataMember(vstring("@r2"))), 0.5);
    EXPECT_EQ(scalarValue(equation.evaluateDataMember(vstring("@NCOEF"))), 2.0);
    EXPECT_TRUE(isNA(scalarValue(equation.evaluateDataMember(vstring("@DW")))));
    // @HQ = (2 k ln ln n - 2 L) / n; NA at n = 0 and at n = 1 (ln ln 1 = -inf).
    summary_stat &stats = *equation.results()->statistics;
    stats.setValue(8, -10.0);
    const double expected = (2.0 * 2 * std::log(std::log(20.0)) + 20.0) / 20.0;
    EXPECT_DOUBLE_EQ(scalarValue(equation.evaluateDataMember(vstring("@HQ"))), expected);
    for (double n : {0.0, 1.0}) {
        stats.setValue(16, n);
        EXPECT_TRUE(isNA(scalarValue(equation.evaluateDataMember(vstring("@HQ"))))) << n;
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(EquationMembers, CoefficientVectorsSkipLagValuesAndFlagZeroVariances)
{
    Equation &equation = estimated("Y C X");
    // A PDL equation keeps lag-distribution values after the estimates.
    equation.results()->values().push_back(99.0);
    EXPECT_EQ(vectorValues(equation.evaluateDataMember(vstring("@COEFS"))),
              (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(vectorValues(equation.evaluateDataMember(vstring("@STDERRS"))),
              (std::vector<double>{0.5, 0.5}));
    // One zero variance: error 66, the other element still computed.
    *equation.results()->covariance->elementAddress(0, 0) = 0.0;
    const std::vector<double> t = vectorValues(equation.evaluateDataMember(vstring("@TSTATS")));
    EXPECT_EQ(errorCode(), errDivisionByZero);
    clearError();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(isNA(t[0]));
    EXPECT_EQ(t[1], 4.0);
    ObjectRef covariance = equation.evaluateDataMember(vstring("@COEFCOV"));
    EXPECT_NE(dynamic_cast<TriangularMatrix *>(covariance.obj), nullptr);
    covariance.release();
}

TEST_F(EquationMembers, CoefficientNamesAnswerTheirEstimates)
{
    Equation &equation = estimated("Y C X Z");
    equation.coefficientNames = vstring("C(1) C(2) C(5)");
    struct Case {
        const char *member;
        double value;
    };
    const Case cases[] = {{"C(5)", 3.0}, {"c(2)", 2.0}, {"C(1+1)", 2.0}};
    for (const Case &c : cases)
        EXPECT_EQ(scalarValue(equation.evaluateDataMember(vstring(c.member))), c.value) << c.member;
    EXPECT_FALSE(equation.evaluateDataMember(vstring("C(4)")).obj);
    EXPECT_EQ(errorCode(), errNotAMember);
    EXPECT_EQ(errorSubject(), "C(4)");
    EXPECT_EQ(errorDetail(), "EQ1");
    clearError();
    EXPECT_FALSE(equation.evaluateDataMember(vstring("@NOSUCH")).obj);
    EXPECT_EQ(errorCode(), errNotAMember);
}

TEST_F(EquationMembers, AnUnestimatedEquationKnowsOnlyItsName)
{
    auto *equation = new Equation(vstring("E1"));
    ObjectRef name = equation->evaluateDataMember(vstring("@NAME"));
    auto *text = dynamic_cast<StringObject *>(name.obj);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(textValueOf(text), "E1");
    name.release();
    for (const char *member : {"@R2", "@COEFS", "@HQ"}) {
        EXPECT_FALSE(equation->evaluateDataMember(vstring(member)).obj);
        EXPECT_EQ(errorCode(), errNoEstimates) << member;
        clearError();
    }
}

TEST_F(EquationMembers, RegressionStandardErrorFallsBackToTheSumOfSquares)
{
    Equation &equation = estimated("Y C");
    summary_stat &stats = *equation.results()->statistics;
    stats.setValue(6, 80.0);
    EXPECT_DOUBLE_EQ(equation.regressionStandardError(), 2.0); // sqrt(80 / 20)
    stats.setValue(4, 1.5);
    EXPECT_EQ(equation.regressionStandardError(), 1.5);
}

TEST_F(EquationMembers, SimulationCoefficientsKeepTheCovarianceFactor)
{
    Equation &equation = estimated("Y C X");
    *equation.results()->covariance->elementAddress(0, 1) = 0.1;
    std::unique_ptr<nobject> made(equation.makeSimulationCoef());
    auto *coefs = dynamic_cast<SimulationCoef *>(made.get());
    ASSERT_NE(coefs, nullptr);
    EXPECT_EQ(*coefs->elementAddress(0, 1), 2.0);
    // [0.25 0.1; 0.1 0.25] = L L' with L = [0.5 0; 0.2 sqrt(0.21)].
    ASSERT_TRUE(coefs->hasFactor());
    EXPECT_DOUBLE_EQ(coefs->lowerFactor(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(coefs->lowerFactor(1, 0), 0.2);
    EXPECT_DOUBLE_EQ(coefs->lowerFactor(1, 1), std::sqrt(0.21));
    // A singular covariance leaves no factor and no error.
    *equation.results()->covariance->elementAddress(0, 1) = 0.25;
    made.reset(equation.makeSimulationCoef());
    coefs = dynamic_cast<SimulationCoef *>(made.get());
    ASSERT_NE(coefs, nullptr);
    EXPECT_FALSE(coefs->hasFactor());
    EXPECT_EQ(coefs->draw(), -1);
    EXPECT_FALSE(errorPending());
    Equation unestimated;
    EXPECT_EQ(unestimated.makeSimulationCoef(), nullptr);
}

} // namespace
} // namespace zolvin
