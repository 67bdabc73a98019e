// jacobian_test.cpp: the Jacobian of an equation set: analytic and numeric elements, its errors,
// and its values and determinant against SymPy.
#include "model/equation_set/rpn_array.h"

#include "core/text/na.h"
#include "expr/element_class.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Fixture whose helper compiles a list of equations into a set. Each test first makes the series
// it needs, then calls fill, then runs the analysis before any values are computed.
class JacobianTest : public expr_testing::ExprTest {
protected:
    // A failed ASSERT_TRUE leaves only this helper, not the calling test, so after a compile
    // failure the test goes on with a shorter set.
    void fill(RPNArray &set, const std::vector<std::string> &texts)
    {
        // Each text is copied into a local vstring because addEquation upper-cases its argument in
        // place.
        for (const std::string &text : texts) {
            vstring line{std::string_view(text)};
            ASSERT_TRUE(set.addEquation(line, compileHasLeftSide)) << text << ": " << errorCode();
        }
    }
};

// Each equation stands for left side minus right side, so the coefficient 0.5 of Y2 in the first
// one appears as the element -0.5.
TEST_F(JacobianTest, ALinearSetHasOnlyConstantElements)
{
    addSeriesOf("X", [](int obs) { return obs + 1.0; });
    addSeriesOf("Y1", [](int) { return 1.0; });
    addSeriesOf("Y2", [](int) { return 2.0; });
    RPNArray set;
    fill(set, {"Y1 = 0.5*Y2 + X", "Y2 = 0.2*Y1"});
    ASSERT_TRUE(set.analyzeJacobian(0));
    EXPECT_EQ(set.needsNumeric(), 0);
    EXPECT_TRUE(set.isJacobianAnalytic());
    // The values at observation 3 can be compared exactly because they come from constants and not
    // from difference steps.
    ASSERT_TRUE(set.computeJacobian(3, solverRelativeStep, solverMinimumStep, 0));
    // No numeric derivative was taken: no residual form was ever built.
    EXPECT_EQ(set.equation(0)->residualForm(), nullptr);
    // Rows are equations and columns are variables. Stored by column, j[1] is the second equation
    // by Y1 (-0.2) and j[2] is the first equation by Y2 (-0.5).
    const Matrix &values = set.jacobianValues();
    const double *j = values.storage(); // column-major
    EXPECT_EQ(j[0], 1.0);
    EXPECT_EQ(j[1], -0.2);
    EXPECT_EQ(j[2], -0.5);
    EXPECT_EQ(j[3], 1.0);
    // The determinant is 1*1 - (-0.5)*(-0.2) = 0.9.
    EXPECT_DOUBLE_EQ(set.jacobianAbsDeterminant(), 0.9);
}

// Runs the same set with the flag off and on: the element of LOG(Y2) changes its kind, while its
// value must agree within the tolerance either way.
TEST_F(JacobianTest, NonlinearElementsAreNumericUnlessEveryDerivativeIsKept)
{
    addSeriesOf("X", [](int obs) { return obs + 1.0; });
    addSeriesOf("Y1", [](int obs) { return 1.0 + obs; });
    addSeriesOf("Y2", [](int obs) { return 2.0 + obs; });
    struct Case {
        int allDerivatives;
        int kind;         // of element (1, 2): d/dY2 of Y1 - (LOG(Y2) + X)
        int needsNumeric; // of the set
    } const cases[] = {
        {0, elementUnspecified, 1},
        {1, 4, 0},
    };
    for (const Case &c : cases) {
        RPNArray set;
        fill(set, {"Y1 = LOG(Y2) + X", "Y2 = 0.5*Y1"});
        ASSERT_TRUE(set.analyzeJacobian(c.allDerivatives));
        const SetJacobian &jacobian = *set.jacobian();
        // Positions count from 0, so (0, 1) is the first equation by Y2. A negative result means
        // the element is not held, hence the check before it is used as an index.
        const int e = jacobian.find(0, 1);
        ASSERT_GE(e, 0);
        EXPECT_EQ(jacobian.kind(e), c.kind) << c.allDerivatives;
        EXPECT_EQ(set.needsNumeric(), c.needsNumeric) << c.allDerivatives;
        ASSERT_TRUE(set.computeJacobian(4, solverRelativeStep, solverMinimumStep, 0));
        // -1/Y2 at observation 4, where Y2 is 6.
        EXPECT_NEAR(jacobian.value(e), -1.0 / 6.0, 1e-10) << c.allDerivatives;
        // The second equation is linear, so its element is exact in both cases, even when the
        // first one is taken numerically.
        EXPECT_EQ(jacobian.valueAt(1, 0), -0.5);
    }
}

TEST_F(JacobianTest, BlocksGiveTheirValuesSumsOfSquaresAndGradients)
{
    // Y1 = 0.5*Y2 + X, Y2 = 0.2*Y1 at observation 3: X = 4, Y1 = 1, Y2 = 2.
    // Residuals r1 = 1 - 1 - 4 = -4, r2 = 2 - 0.2 = 1.8; J = [1 -0.5; -0.2 1];
    // gradient g_i = sum_k 2 r_k J(k, i): g1 = 2(-4 - 0.36) = -8.72,
    // g2 = 2(2 + 1.8) = 7.6; sum of squares 16 + 3.24 = 19.24.
    addSeriesOf("X", [](int obs) { return obs + 1.0; });
    // The pointers are kept so that the test can read back what setBlockValues stores in the
    // series.
    series *y1 = addSeriesOf("Y1", [](int) { return 1.0; });
    series *y2 = addSeriesOf("Y2", [](int) { return 2.0; });
    RPNArray set;
    fill(set, {"Y1 = 0.5*Y2 + X", "Y2 = 0.2*Y1"});
    const std::vector<int> block{0, 1};
    // The block is prepared once and then computed at an observation. As both equations are
    // linear, no numeric element is expected.
    ASSERT_TRUE(set.prepareBlockGradient(block, 0));
    EXPECT_EQ(set.blockNeedsNumeric(), 0);
    ASSERT_TRUE(set.computeBlockGradient(block, 3, solverRelativeStep, solverMinimumStep, 0));
    ASSERT_EQ(set.gradient().size(), 2u);
    EXPECT_NEAR(set.gradient()[0], -8.72, 1e-14);
    EXPECT_NEAR(set.gradient()[1], 7.6, 1e-14);
    EXPECT_NEAR(set.blockSumOfSquares(3, block), 19.24, 1e-13);
    // The block in another order: target(a, b) = J(list[a], list[b]).
    Matrix reordered(2, 2);
    // With the list {1, 0} both rows and columns are exchanged: r[1] is target(1, 0) = J(0, 1) =
    // -0.5, and r[2] is target(0, 1) = J(1, 0) = -0.2.
    set.copyBlockJacobian(reordered, {1, 0});
    const double *r = reordered.storage();
    EXPECT_EQ(r[0], 1.0);
    EXPECT_EQ(r[1], -0.5);
    EXPECT_EQ(r[2], -0.2);
    EXPECT_EQ(r[3], 1.0);
    // New values written into the variables: r1 = 4.5 - 0.45 - 4, r2 = 0.
    EXPECT_NEAR(set.setBlockValues(3, block, {4.5, 0.9}), 0.05 * 0.05, 1e-15);
    // The trial values stay in the series after the call, and the nonlinear block below depends on
    // this: it is differentiated at Y2 = 0.9, not at 2.
    EXPECT_EQ(y1->storage()[3], 4.5);
    EXPECT_EQ(y2->storage()[3], 0.9);
    // A nonlinear block differentiates numerically: d/dY2 of -LOG(Y2) at 0.9.
    RPNArray nonlinear;
    fill(nonlinear, {"Y1 = LOG(Y2) + X", "Y2 = 0.2*Y1"});
    ASSERT_TRUE(nonlinear.prepareBlockJacobian(block, 0));
    EXPECT_EQ(nonlinear.blockNeedsNumeric(), 1);
    ASSERT_TRUE(nonlinear.computeBlockJacobian(block, 3, solverRelativeStep, solverMinimumStep, 0));
    EXPECT_NEAR(nonlinear.jacobian()->valueAt(0, 1), -1.0 / 0.9, 1e-9);
}

// Missing values are placed at two different observations, so that one set of series produces both
// kinds of failure: X at observation 2 and Y2 at observation 5.
TEST_F(JacobianTest, DerivativeFailuresNameTheVariableAndTheEquation)
{
    addSeriesOf("X", [](int obs) { return obs == 2 ? naValue : obs + 1.0; });
    addSeriesOf("Y1", [](int obs) { return 1.0 + obs; });
    addSeriesOf("Y2", [](int obs) { return obs == 5 ? naValue : 2.0 + obs; });
    // Long enough that the message has to cut the equation, which tests the 64-character limit and
    // the dots after it.
    const std::string longText =
        "Y1 = LOG(Y2) + X + 0.001*Y2^2 + 0.002*Y2^3 + 0.003*Y2^4 + 0.004*Y2^5 + 0.005*Y2^6";
    struct Case {
        std::string first; // the first equation; the second is Y2 = 0.5*Y1
        int obs;
        int code;
        std::string detailStart; // before the shown equation
    } const cases[] = {
        // X is NA: the residual and its derivative are NA.
        {"Y1 = LOG(Y2) + X", 2, errCannotComputeDerivative, "of variable Y2 in equation "},
        // The variable itself is NA: error 704 of the numeric derivative.
        {"Y1 = LOG(Y2) + X", 5, errMissingValue, "in evaluating "},
        {longText, 5, errMissingValue, "in evaluating "},
    };
    for (const Case &c : cases) {
        RPNArray set;
        fill(set, {c.first, "Y2 = 0.5*Y1"});
        ASSERT_TRUE(set.analyzeJacobian(0));
        // The analysis succeeds, since it does not depend on the data at an observation. Only the
        // computation at c.obs meets the missing value.
        EXPECT_FALSE(set.computeJacobian(c.obs, solverRelativeStep, solverMinimumStep, 0));
        EXPECT_EQ(errorCode(), c.code) << c.first;
        EXPECT_TRUE(errorSubject().isEmpty());
        // The message shows the residual form, not the text that was entered, so the expected
        // string is built from the form that the failed computation left behind.
        const std::string form(set.equation(0)->residualForm()->text().text());
        std::string shown = form.substr(0, 64);
        if (form.size() > 64)
            shown += " . . .";
        EXPECT_EQ(std::string(errorDetail().text()), c.detailStart + "\n  \"" + shown + "\"")
            << c.first;
        // The pending error has to go before the next case, because compiling an equation is
        // refused while an error is pending.
        clearError();
    }
    // An element equation that draws random numbers: 707.
    RPNArray random;
    fill(random, {"Y1 = Y2*NRND + X", "Y2 = 0.5*Y1"});
    // Here the analysis itself fails, before an observation is chosen.
    EXPECT_FALSE(random.analyzeJacobian(1));
    EXPECT_EQ(errorCode(), errRandomNotAllowed);
    EXPECT_EQ(std::string(errorDetail().text()), "in system or model specification");
    clearError();
}

// The set is the linear one of the first test, whose element (0, 1) is constant there. Attaching
// the context to one equation shows that the context alone makes that element numeric.
TEST_F(JacobianTest, AModelEquationInARecursiveBlockIsNotAnalysed)
{
    struct Recursive : ModelEquationContext {
        int addFactorKind() const override { return 1; }
        double addFactorAt(int) const override { return 0.0; }
        double equationShift() const override { return 0.0; }
        bool inRecursiveBlock() const override { return true; }
    } recursive;
    addSeriesOf("X", [](int obs) { return obs + 1.0; });
    addSeriesOf("Y1", [](int) { return 1.0; });
    addSeriesOf("Y2", [](int) { return 2.0; });
    RPNArray set;
    fill(set, {"Y1 = 0.5*Y2 + X", "Y2 = 0.2*Y1"});
    // The context must be attached before the analysis, which decides the kind of each element.
    set.equation(0)->setModelContext(&recursive);
    ASSERT_TRUE(set.analyzeJacobian(0));
    EXPECT_EQ(set.jacobian()->kind(set.jacobian()->find(0, 1)), elementUnspecified);
    // The second equation has no context, so its element stays constant.
    EXPECT_EQ(set.jacobian()->kind(set.jacobian()->find(1, 0)), elementConstant);
    EXPECT_EQ(set.needsNumeric(), 1);
}

// --- Against SymPy: model/equation_set/testdata/make_jacobian_fixture.py ---

std::vector<std::vector<std::string>> readCsv(const char *name)
{
    // A file that cannot be opened gives no rows rather than an error. The caller notices this
    // through its checks on the row counts.
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "model/equation_set/testdata" /
                     name);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string field;
        // A comma inside quotes belongs to the field, which lets an equation text contain commas.
        // The quote characters themselves are dropped, and a quoted field cannot run over a line
        // end, as the state starts anew on each line.
        bool quoted = false;
        for (const char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else
                field += c;
        }
        // The last field has no comma after it, so it is added here.
        fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// Every set is checked twice, once with all derivatives kept and once without, against the same
// reference values.
TEST_F(JacobianTest, ValuesAndDeterminantsEqualSymPys)
{
    const auto sets = readCsv("jacobian_sets.csv");
    const auto points = readCsv("jacobian_points.csv");
    const auto expected = readCsv("jacobian_expected.csv");
    const auto determinants = readCsv("jacobian_determinants.csv");
    // There are 75 sets of four equations, stored in consecutive rows: equation i of set s is row
    // s * 4 + i.
    ASSERT_EQ(sets.size(), 300u);
    ASSERT_EQ(points.size(), 75u);
    // Set s is evaluated at observation s, where the series hold its point.
    makeWorkfile(freqAnnual, "1901", "2000");
    const char *names[] = {"Y1", "Y2", "Y3", "Y4", "X"};
    // Column 0 of a point row is passed over, so variable v comes from column v + 1. Observations
    // from 75 on have no point and hold 1.0.
    for (int v = 0; v < 5; ++v)
        addSeriesOf(names[v],
                    [&, v](int obs) { return obs < 75 ? std::stod(points[obs][v + 1]) : 1.0; });
    // The key is the running equation number, set * 4 + equation, paired with the variable.
    // Equation 2 of set 3 by variable 1 is {14, 1}.
    std::map<std::pair<int, int>, double> sympy;
    for (const auto &row : expected)
        sympy[{std::stoi(row[0]) * 4 + std::stoi(row[1]), std::stoi(row[2])}] = std::stod(row[3]);
    int analytic = 0;
    int numeric = 0;
    for (int s = 0; s < 75; ++s) {
        for (const int allDerivatives : {1, 0}) {
            RPNArray set;
            std::vector<std::string> texts;
            for (int i = 0; i < 4; ++i)
                texts.push_back(sets[s * 4 + i][2]);
            fill(set, texts);
            ASSERT_TRUE(set.analyzeJacobian(allDerivatives)) << s << ": " << errorCode();
            ASSERT_TRUE(set.computeJacobian(s, solverRelativeStep, solverMinimumStep, 0))
                << s << ": " << errorCode() << " " << errorDetail().text();
            const SetJacobian &jacobian = *set.jacobian();
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    // The map gives 0.0 for a key it does not hold, so an element absent from the
                    // expected file must evaluate to zero.
                    const double reference = sympy[{s * 4 + i, j}];
                    const int e = jacobian.find(i, j);
                    // An element the Jacobian does not hold has e below 0 and is counted as
                    // analytic, with the tighter tolerance.
                    const bool isNumeric = e >= 0 && jacobian.kind(e) == elementUnspecified;
                    // Analytic elements to 1e-12, numeric ones to 1e-8, relative.
                    const double tolerance =
                        (isNumeric ? 1e-8 : 1e-12) * std::max(1.0, std::fabs(reference));
                    EXPECT_NEAR(jacobian.valueAt(i, j), reference, tolerance)
                        << "set " << s << " (" << i << ", " << j << ") all " << allDerivatives
                        << ": " << texts[i];
                    (isNumeric ? numeric : analytic) += 1;
                }
            const double det = std::stod(determinants[s][1]);
            // Checked only when all derivatives are kept, as numeric elements, accurate to about
            // 1e-8, would not meet a tolerance of 1e-12.
            if (allDerivatives)
                EXPECT_NEAR(set.jacobianAbsDeterminant(), det, 1e-12 * std::max(1.0, det)) << s;
        }
    }
    // Both kinds were met many times.
    EXPECT_GT(analytic, 500);
    EXPECT_GT(numeric, 200);
}

} // namespace
} // namespace zolvin
