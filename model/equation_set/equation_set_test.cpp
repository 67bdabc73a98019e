// equation_set_test.cpp: what an equation set derives from its list: the solved-for variables,
// the coefficients, residual forms and evaluation over a sample.
#include "model/equation_set/rpn_array.h"

#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "series/coef_list.h"
#include "series/series_dependency.h"
#include "series/series_list.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class EquationSetVariablesTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        addSeriesOf("X", [](int obs) { return obs + 1.0; });
        addSeriesOf("Y", [](int obs) { return 2.0 * obs + 1.0; });
        addSeriesOf("Z", [](int obs) { return 0.5 * obs + 3.0; });
    }
    // A set of the texts compiled with the flags; failures fail the test.
    void fill(RPNArray &set, const std::vector<std::string> &texts, int flags)
    {
        for (const std::string &text : texts) {
            vstring line{std::string_view(text)};
            ASSERT_TRUE(set.addEquation(line, flags)) << text << ": error " << errorCode();
        }
    }
    // The member texts of a list joined by blanks.
    static std::string texts(const var_list &list)
    {
        std::string joined;
        for (int k = 0; k < list.count(); ++k)
            joined += (k ? " " : "") + std::string(list.getMemberText(k).text());
        return joined;
    }
};

// The model's flags: a left side that is an expression of its target is
// solved for it, or kept as lhs - (rhs).
constexpr int normalisedFlags = compileHasLeftSide | compileNormalise;
constexpr int differenceFlags = compileHasLeftSide | compileLeftExpression;

TEST_F(EquationSetVariablesTest, EachEquationSolvesForItsFirstVariable)
{
    struct Case {
        std::vector<std::string> equations;
        int flags;
        std::string variables; // the variable list's texts
        int error;             // of ensureVariableList
    } const cases[] = {
        {{"Y = X + 1", "Z = Y*2"}, compileHasLeftSide, "Y Z", 0},
        // LOG(Y) = X solves for Y, whether normalised or kept as a difference on the
        // workfile's zero series.
        {{"LOG(Y) = X", "Z = Y"}, normalisedFlags, "Y Z", 0},
        {{"LOG(Y) = X", "Z = Y"}, differenceFlags, "Y Z", 0},
        {{"Y*2 + 1 = X"}, differenceFlags, "Y", 0},
        // A lagged left side keeps its lag.
        {{"Y(-1) = X"}, compileHasLeftSide, "Y(-1)", 0},
        // Two equations for one variable: the list is one short, 636, the list kept.
        {{"Y = X", "Y = Z + 1", "Z = X"}, compileHasLeftSide, "Y Z", errBadEndogenousList},
    };
    for (const Case &c : cases) {
        RPNArray set;
        fill(set, c.equations, c.flags);
        const bool ensured = set.ensureVariableList();
        EXPECT_EQ(ensured, c.error == 0) << c.equations[0];
        EXPECT_EQ(errorCode(), c.error) << c.equations[0];
        clearError();
        ASSERT_NE(set.variables(), nullptr) << c.equations[0];
        EXPECT_EQ(texts(*set.variables()), c.variables) << c.equations[0];
        // A list with duplicates keeps one variable per equation.
        if (c.error) {
            auto withDuplicates = set.makeVariableList(true);
            ASSERT_NE(withDuplicates, nullptr);
            EXPECT_EQ(withDuplicates->count(), set.count());
        }
    }
}

TEST_F(EquationSetVariablesTest, AnUnnamedExpressionTargetGivesTheFirstObjectItReads)
{
    // An auto series of LOG(Z) made the first reference of an equation: the
    // variable is Z, the first object its formula reads.
    installExpressionServices();
    series *expression = makeAutoSeriesOfText(definitionFormula, vstring("LOG(Z)"));
    ASSERT_NE(expression, nullptr) << errorCode();
    ASSERT_TRUE(expression->isExpressionSeries());
    RPNArray set;
    fill(set, {"Y = X + 1"}, compileHasLeftSide);
    set.equation(0)->seriesList()->insertMember(expression, 0, true, 0, true);
    auto list = set.makeVariableList(false);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_STREQ(list->getMember(0)->name(), "Z");
}

TEST_F(EquationSetVariablesTest, CoefficientsAreListedOnceInTheOrderOfTheModes)
{
    installEquationServices();
    struct Case {
        int mode;
        std::string coefficients;
    } const cases[] = {
        {0, "C(1) C(2) C(5)"},
        {armaCoefficientsLast, "C(1) C(2) C(5) C(3) C(4)"},
        {armaCoefficientsInterleaved, "C(1) C(2) C(3) C(5) C(4)"},
    };
    RPNArray set;
    fill(set, {"Y = C(1) + C(2)*X + [AR(1)=C(3)]", "Z = C(1)*Y + C(5) + [AR(1)=C(4)]"},
         compileHasLeftSide);
    for (const Case &c : cases) {
        auto list = set.collectCoefficients(c.mode);
        ASSERT_NE(list, nullptr) << c.mode << ": error " << errorCode();
        EXPECT_EQ(texts(*list), c.coefficients) << c.mode;
    }
    // ARMA terms of fixed values follow no coefficient: 856 where ARMA
    // coefficients are asked for, and no list.
    RPNArray fixed;
    fill(fixed, {"Y = C(1) + C(2)*X + [AR(1)=0.5]"}, compileHasLeftSide);
    EXPECT_NE(fixed.collectCoefficients(0), nullptr);
    for (const int mode : {armaCoefficientsLast, armaCoefficientsInterleaved}) {
        EXPECT_EQ(fixed.collectCoefficients(mode), nullptr);
        EXPECT_EQ(errorCode(), errBadArmaSpecification);
        clearError();
    }
    RPNArray empty;
    EXPECT_EQ(empty.collectCoefficients(0), nullptr);
    uninstallEquationServices();
}

TEST_F(EquationSetVariablesTest, EvaluationOrderDecidesWhatLaterEquationsRead)
{
    // YE = X + 1 then W = YE(1): observation-major order lets W read the old
    // value of YE one observation ahead, equation-major order the new one. At
    // the same observation both read the new value (V = YE*2).
    series *ye = addSeriesOf("YE", [](int) { return 0.0; });
    series *w = addSeriesOf("W", [](int) { return 0.0; });
    series *v = addSeriesOf("V", [](int) { return 0.0; });
    for (const int byEquation : {0, 1}) {
        for (int obs = 0; obs < ye->length(); ++obs)
            ye->storage()[obs] = 10.0 * obs + 3.0;
        RPNArray set;
        fill(set, {"YE = X + 1", "W = YE(1)", "V = YE*2"}, compileHasLeftSide);
        sample all(-1, nullptr);
        ASSERT_TRUE(set.evaluateOverSample(all, byEquation));
        // X = obs + 1: the new YE(t) is obs + 2, the old 10 obs + 3.
        for (int obs = 0; obs + 1 < ye->length(); ++obs) {
            EXPECT_EQ(ye->storage()[obs], obs + 2.0);
            const double expectedW = byEquation ? obs + 3.0 : 10.0 * (obs + 1) + 3.0;
            EXPECT_EQ(w->storage()[obs], expectedW) << byEquation << " at " << obs;
            EXPECT_EQ(v->storage()[obs], 2.0 * (obs + 2.0));
        }
    }
}

// The equations a series takes its values from within a pass, through leads and lags of
// what they read; evaluated alone (either order) they write those series as a pass over
// every equation does and leave the others as they were (-1 here).
TEST_F(EquationSetVariablesTest, EquationsFeedingASeriesEvaluateAlone)
{
    const char *names[] = {"FA", "FB", "FC", "FD", "FE"};
    std::vector<series *> targets;
    for (const char *name : names)
        targets.push_back(addSeriesOf(name, [](int) { return -1.0; }));
    // X = obs + 1: FA = obs + 2, FB(t) = 2 FA(t-1) = 2 (t + 1), FC = 3 (t + 1),
    // FD = FB + FC, FE = FA + 1 = t + 3.
    const std::vector<std::string> equations = {"FA = X + 1", "FB = FA(-1)*2", "FC = X*3",
                                                "FD = FB + FC", "FE = FA + 1"};
    const std::function<double(int)> values[] = {
        [](int t) { return t + 2.0; }, [](int t) { return 2.0 * (t + 1); },
        [](int t) { return 3.0 * (t + 1); }, [](int t) { return 5.0 * (t + 1); },
        [](int t) { return t + 3.0; }};
    const struct {
        const char *target;
        std::vector<char> flags; // per equation
    } cases[] = {
        {"FD", {1, 1, 1, 1, 0}},
        {"FE", {1, 0, 0, 0, 1}},
        {"FA", {1, 0, 0, 0, 0}},
        {"X", {0, 0, 0, 0, 0}}, // written by none
    };
    for (const auto &c : cases)
        for (const int byEquation : {0, 1}) {
            SCOPED_TRACE(std::string(c.target) + " by equation " + std::to_string(byEquation));
            for (series *target : targets)
                std::fill(target->storage(), target->storage() + target->length(), -1.0);
            RPNArray set;
            fill(set, equations, compileHasLeftSide);
            const std::vector<char> flags =
                set.equationsFeeding(wf->findSeries(c.target, false, false));
            EXPECT_EQ(flags, c.flags);
            sample all(-1, nullptr);
            ASSERT_TRUE(set.evaluateOverSample(all, byEquation, &flags)) << errorCode();
            for (std::size_t e = 0; e < targets.size(); ++e)
                for (int obs = 1; obs < targets[e]->length(); ++obs)
                    ASSERT_EQ(targets[e]->storage()[obs], flags[e] ? values[e](obs) : -1.0)
                        << names[e] << " at " << obs;
        }
}

// Observation order may run equation by equation only where that shows in no value: a lag
// of a later equation's target reads this pass's value by observation, its current value the
// last pass's, a lead of it the last pass's in both orders. By hand, with X = obs + 1 and V
// holding 100 + obs before the pass: V's new value at obs is 2 (obs + 1).
TEST_F(EquationSetVariablesTest, ObservationOrderValuesWhateverTheRoad)
{
    series *v = addSeriesOf("V", [](int) { return 0.0; });
    series *w = addSeriesOf("W", [](int) { return 0.0; });
    struct Case {
        std::vector<std::string> equations;
        int byEquation;
        std::function<double(int)> w; // expected W at obs (obs >= 1)
    } const cases[] = {
        {{"W = V(-1)", "V = X*2"}, 0, [](int t) { return 2.0 * t; }},
        {{"W = V(-1)", "V = X*2"}, 1, [](int t) { return 100.0 + t - 1; }},
        {{"W = V", "V = X*2"}, 0, [](int t) { return 100.0 + t; }},
        {{"W = V(1)", "V = X*2"}, 0, [](int t) { return 100.0 + t + 1; }},
        {{"V = X*2", "W = V(-1) + V"}, 0, [](int t) { return 2.0 * t + 2.0 * (t + 1); }},
        {{"V = X*2", "W = V(1)*V"}, 0, [](int t) { return (100.0 + t + 1) * 2.0 * (t + 1); }},
        {{"V = X*2", "W = V(1)*V"}, 1, [](int t) { return 2.0 * (t + 2) * 2.0 * (t + 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.equations[0] + " / " + c.equations[1] + " by equation " +
                     std::to_string(c.byEquation));
        for (int obs = 0; obs < v->length(); ++obs) {
            v->storage()[obs] = 100.0 + obs;
            w->storage()[obs] = -1.0;
        }
        RPNArray set;
        fill(set, c.equations, compileHasLeftSide);
        sample all(-1, nullptr);
        ASSERT_TRUE(set.evaluateOverSample(all, c.byEquation)) << errorCode();
        const int last = static_cast<int>(v->length()) - 1;
        for (int obs = 1; obs < last; ++obs) {
            ASSERT_EQ(v->storage()[obs], 2.0 * (obs + 1)) << obs;
            ASSERT_EQ(w->storage()[obs], c.w(obs)) << obs;
        }
        // Beyond the ends a lag or lead reads NA.
        const bool lagged = c.equations[0] == "W = V(-1)" || c.equations[1] == "W = V(-1) + V";
        const bool leads = c.equations[0] == "W = V(1)" || c.equations[1] == "W = V(1)*V";
        EXPECT_EQ(isNA(w->storage()[0]), lagged);
        EXPECT_EQ(isNA(w->storage()[last]), leads);
    }
}

// The error a pass raises is the first met in its order: by observation the earliest
// observation, the earlier equation there; by equation the first failing equation's. The
// values before it stay. X = obs + 1: LOG(5 - X) fails from obs 4, 1/(X - 2) at obs 1,
// LOG(2 - X) from obs 1.
TEST_F(EquationSetVariablesTest, FirstErrorOfEachOrder)
{
    series *a = addSeriesOf("A", [](int) { return 0.0; });
    series *b = addSeriesOf("B", [](int) { return 0.0; });
    struct Case {
        std::vector<std::string> equations;
        int byEquation;
        int code;
        double a0, b0; // A and B at obs 0 (-7: not evaluated)
    } const cases[] = {
        {{"A = LOG(5 - X)", "B = 1/(X - 2)"}, 0, errDivisionByZero, std::log(4.0), -1.0},
        {{"A = LOG(5 - X)", "B = 1/(X - 2)"}, 1, errLogNonPositive, std::log(4.0), -7.0},
        {{"A = 1/(X - 2)", "B = LOG(2 - X)"}, 0, errDivisionByZero, -1.0, 0.0},
        {{"B = LOG(2 - X)", "A = 1/(X - 2)"}, 0, errLogNonPositive, -1.0, 0.0},
        {{"B = LOG(2 - X)", "A = 1/(X - 2)"}, 1, errLogNonPositive, -7.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.equations[0] + " / " + c.equations[1] + " by equation " +
                     std::to_string(c.byEquation));
        std::fill(a->storage(), a->storage() + a->length(), -7.0);
        std::fill(b->storage(), b->storage() + b->length(), -7.0);
        RPNArray set;
        fill(set, c.equations, compileHasLeftSide);
        sample all(-1, nullptr);
        EXPECT_FALSE(set.evaluateOverSample(all, c.byEquation));
        EXPECT_EQ(errorCode(), c.code);
        clearError();
        EXPECT_EQ(a->storage()[0], c.a0);
        EXPECT_EQ(b->storage()[0], c.b0);
    }
}

// A repeatable pass gives the same values whatever the targets held before it; the sets the
// test calls not repeatable do read what the last pass left.
TEST_F(EquationSetVariablesTest, RepeatablePassesIgnoreWhatTheTargetsHeld)
{
    addSeriesOf("V", [](int) { return 0.0; });
    addSeriesOf("W", [](int) { return 0.0; });
    addSeriesOf("S", [](int) { return 0.0; });
    struct Case {
        std::vector<std::string> equations;
        bool byObservation; // repeatable by observation
        bool byEquation;    // repeatable by equation
    } const cases[] = {
        {{"V = X*2", "W = V(-1) + V"}, true, true},
        {{"W = V", "V = X*2"}, false, false},
        {{"W = V(-1)", "V = X*2"}, true, false},
        {{"V = X*2", "W = V(1)"}, false, true},
        {{"S = S(-1) + X"}, true, true},
        {{"S = S*0.5 + X"}, false, false},
        {{"S = X - @MEAN(S)"}, false, false},
        {{"S = X + RND"}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.equations[0]);
        for (const int byEquation : {0, 1}) {
            RPNArray set;
            fill(set, c.equations, compileHasLeftSide);
            const bool repeatable = byEquation ? c.byEquation : c.byObservation;
            EXPECT_EQ(set.evaluationIsRepeatable(byEquation), repeatable) << byEquation;
            // The cells the sample includes hold other values before each pass; those it
            // leaves out keep theirs.
            std::vector<std::vector<double>> passes;
            for (const double before : {1000.0, -7.0}) {
                for (const char *name : {"V", "W", "S"}) {
                    series *target = wf->findSeries(vstring(name), false, false);
                    std::fill(target->storage() + 2, target->storage() + 31, before);
                }
                sample part(-1, nullptr);
                part.setRange(2, 30);
                ASSERT_TRUE(set.evaluateOverSample(part, byEquation));
                std::vector<double> values;
                for (const std::string &equation : c.equations)
                    for (int obs = 2; obs <= 30; ++obs)
                        values.push_back(
                            wf->findSeries(vstring(equation.substr(0, 1)), false, false)
                                ->storage()[obs]);
                passes.push_back(values);
            }
            if (repeatable)
                EXPECT_EQ(passes[0], passes[1]) << byEquation;
            else
                EXPECT_NE(passes[0], passes[1]) << byEquation;
        }
    }
}

TEST_F(EquationSetVariablesTest, EvaluationKeepsObservationsOutsideTheSample)
{
    series *w = addSeriesOf("W", [](int) { return -1.0; });
    RPNArray set;
    fill(set, {"W = X*10"}, compileHasLeftSide);
    sample part(-1, nullptr);
    part.setRange(5, 9);
    ASSERT_TRUE(set.evaluateOverSample(part, 0));
    EXPECT_EQ(w->storage()[4], -1.0);
    EXPECT_EQ(w->storage()[5], 60.0);
    EXPECT_EQ(w->storage()[9], 100.0);
    EXPECT_EQ(w->storage()[10], -1.0);
}

TEST_F(EquationSetVariablesTest, EveryResidualFormIsBoundAfterBuilding)
{
    RPNArray set;
    fill(set, {"Y = X + 1", "LOG(Z) = Y/2"}, compileHasLeftSide | compileLeftExpression);
    fill(set, {"X*2"}, equationSetExpressionFlag);
    ASSERT_TRUE(set.buildResidualForms());
    // Residual forms at observation 3: Y - (X + 1) = 7 - 5, LOG(Z) - Y/2, and
    // the expression is its own form.
    const double expected[] = {7.0 - 5.0, std::log(4.5) - 3.5, 8.0};
    for (int i = 0; i < set.count(); ++i) {
        RPNequation *form = set.equation(i)->residualForm();
        ASSERT_NE(form, nullptr);
        EXPECT_NEAR(evaluateRpnAt(*form, 3), expected[i], 1e-14) << i;
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(EquationSetVariablesTest, FlagsReachEquationsAndResidualForms)
{
    RPNArray set;
    fill(set, {"Y = X + 1", "Z = Y"}, compileHasLeftSide);
    ASSERT_TRUE(set.buildResidualForms());
    set.setExtendedRangeFlag(1);
    for (int i = 0; i < set.count(); ++i) {
        EXPECT_EQ(set.equation(i)->extendedRange(), 1);
        EXPECT_EQ(set.equation(i)->residualForm()->extendedRange(), 1);
    }
    // A reset drops the variable list with the list.
    ASSERT_TRUE(set.ensureVariableList());
    set.clear();
    EXPECT_EQ(set.variables(), nullptr);
    EXPECT_EQ(set.count(), 0);
}

} // namespace
} // namespace zolvin
