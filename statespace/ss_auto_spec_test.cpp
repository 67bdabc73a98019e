// ss_auto_spec_test.cpp: the auto-specification: the generated text for a table of sheet answers
// (written out by hand from the numbering rules), the sheet's OK and Cancel on an estimated
// object, and an ARMA(1,1) written through the sheet and estimated against R's arima
// (testdata/make_ml_arma.R).
#include "statespace/ss_auto_spec.h"

#include "core/text/error_state.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/test_driver.h"
#include "statespace/kalman_test_models.h"
#include "statespace/state_space.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using kalman_testing::readCsv;
using Lines = std::vector<std::string>;

// Checks the auto-specification end to end, from the sheet's record to the text and on to
// estimates. One test feeds records straight to autoSpecificationLines and compares the lines with
// tables worked out by hand. Another covers orders given as expressions, including one that cannot
// be read. The last two script the dialog through a TestDriver and look at the object afterwards:
// its text, its cleared or kept results, and the ARMA estimates beside reference values from a
// file. The tests need makeWorkfile before object(), because objects are added to the fixture's
// workfile.
class AutoSpec : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
    }
    // The series expression hook is taken out before the base fixture is torn down, the reverse of
    // the order in SetUp.
    void TearDown() override
    {
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    // Makes a named state-space object in the current workfile and returns it by reference. It
    // uses wf unchecked, so makeWorkfile has to have run in the test.
    StateSpace &object(const char *name)
    {
        auto *space = new StateSpace(0);
        EXPECT_TRUE(space->rename(vstring(name), true, true));
        EXPECT_TRUE(wf->addObject(space));
        return *space;
    }
};

// Each case starts from a default record and changes only the answers it names, so a case silent
// on variances runs with both set to diagonal and no signal/state covariance.
TEST_F(AutoSpec, GeneratedTextFollowsTheNumberingRules)
{
    makeWorkfile(freqUndated, "1", "10");
    struct Case {
        const char *what;
        std::function<void(SSAutoSpecRecord &)> answer;
        Lines lines;
    };
    // The four flags are set together because exactly one of them is to be 1; setting just the new
    // one would leave the default diagonal flag on beside it.
    auto signalVariance = [](SSAutoSpecRecord &r, int identity, int common, int diagonal,
                             int unrestricted) {
        r.signalIdentity = identity;
        r.signalCommonDiagonal = common;
        r.signalDiagonal = diagonal;
        r.signalUnrestricted = unrestricted;
    };
    auto stateVariance = [](SSAutoSpecRecord &r, int identity, int common, int diagonal,
                            int unrestricted) {
        r.stateIdentity = identity;
        r.stateCommonDiagonal = common;
        r.stateDiagonal = diagonal;
        r.stateUnrestricted = unrestricted;
    };
    const Case cases[] = {
        {"fixed c and x",
         [](SSAutoSpecRecord &r) {
             // Coefficients are numbered as they are written: c(1) for the constant, c(2) for x,
             // c(3) for the log variance. The trailing empty line is the separator before a state
             // section that has no lines here.
             r.dependents = "Y";
             r.fixed = "c x";
         },
         {"@signal Y = c(1) + c(2)*x + [var = exp(c(3))]", ""}},
        {"random walk, identity variances",
         [&](SSAutoSpecRecord &r) {
             // Identity variances are written as the number 1 and use up no coefficient, so this
             // text contains none at all.
             r.dependents = "Y";
             r.randomWalk = "x";
             signalVariance(r, 1, 0, 0, 0);
             stateVariance(r, 1, 0, 0, 0);
         },
         {"@signal Y = sv1*x + [var = 1]", "", "@state sv1 = sv1(-1) + [var = 1]"}},
        {"constant mean: the state error's coefficient before the mean's",
         [](SSAutoSpecRecord &r) {
             // Numbering goes on from the signal line into the states: c(1) is the signal's log
             // variance, c(2) the state error's and c(3) the mean, although the mean is printed
             // first.
             r.dependents = "Y";
             r.constantMean = "x";
         },
         {"@signal Y = sv1*x + [var = exp(c(1))]", "", "@state sv1 = c(3) + [var = exp(c(2))]"}},
        {"AR 2, MA 0: a block of two states per dependent",
         [](SSAutoSpecRecord &r) {
             // Both signal lines are numbered before any state, so Y and Z take c(1) and c(2). Y's
             // block is sv1 and sv2 with c(3) to c(5), Z's is sv3 and sv4 with c(6) to c(8). With
             // ARMA terms the signal has no error of its own.
             r.dependents = "Y Z";
             r.fixed = "c";
             r.arOrder = "2";
         },
         {"@signal Y = c(1) + sv1", "@signal Z = c(2) + sv3", "",
          "@state sv1 = c(4)*sv1(-1) + c(5)*sv2(-1) + [var = exp(c(3))]", "@state sv2 = sv1(-1)",
          "@state sv3 = c(7)*sv3(-1) + c(8)*sv4(-1) + [var = exp(c(6))]", "@state sv4 = sv3(-1)"}},
        {"ARMA(1,1) with a recursive and an AR(1) coefficient and the base name b",
         [](SSAutoSpecRecord &r) {
             // The recursive x becomes sv1, which has neither error nor coefficient. The MA term
             // takes b(1) on the signal line, then sv2 takes b(2) to b(4) and the ARMA state sv3
             // takes b(5) and b(6).
             r.dependents = "Y";
             r.recursive = "x";
             r.ar1 = "z";
             r.arOrder = "1";
             r.maOrder = "1";
             r.baseName = "b";
         },
         {"@signal Y = sv1*x + sv2*z + sv3 + b(1)*sv4", "", "@state sv1 = sv1(-1)",
          "@state sv2 = b(3) + b(4)*sv2(-1) + [var = exp(b(2))]",
          "@state sv3 = b(6)*sv3(-1) + [var = exp(b(5))]", "@state sv4 = sv3(-1)"}},
        {"common diagonal signal variance over three dependents",
         [&](SSAutoSpecRecord &r) {
             // The shared variance gets its number when first written, after Y1's regressor. It
             // stays c(2) in the later lines, so the regressors of Y2 and Y3 are c(3) and c(4).
             r.dependents = "Y1 Y2 Y3";
             r.fixed = "x";
             signalVariance(r, 0, 1, 0, 0);
         },
         {"@signal Y1 = c(1)*x + [var = exp(c(2))]", "@signal Y2 = c(3)*x + [var = exp(c(2))]",
          "@signal Y3 = c(4)*x + [var = exp(c(2))]", ""}},
        {"unrestricted signal variance: named errors, var and cov lines",
         [&](SSAutoSpecRecord &r) {
             // Two empty lines follow each other because the state section between its two
             // separators is empty. The @evar lines walk the triangle as var(e1), cov(e1, e2),
             // var(e2), with coefficients only on variances inside exp.
             r.dependents = "Y1 Y2";
             r.fixed = "x";
             signalVariance(r, 0, 0, 0, 1);
         },
         {"@signal Y1 = c(1)*x + [ename = e1]", "@signal Y2 = c(2)*x + [ename = e2]", "", "",
          "@evar var(e1) = exp(c(3))", "@evar cov(e1, e2) = c(4)", "@evar var(e2) = exp(c(5))"}},
        {"no signal/state covariance, unrestricted state variance",
         [&](SSAutoSpecRecord &r) {
             // One unrestricted variance is enough to name the errors of signal and states alike.
             // No covariance of e1 with e2 or e3 is written, since the signal/state covariance
             // stays at none.
             r.dependents = "Y";
             r.constantMean = "x1";
             r.randomWalk = "x2";
             stateVariance(r, 0, 0, 0, 1);
         },
         {"@signal Y = sv1*x1 + sv2*x2 + [ename = e1]", "", "@state sv1 = c(1) + [ename = e2]",
          "@state sv2 = sv2(-1) + [ename = e3]", "", "@evar var(e1) = exp(c(2))",
          "@evar var(e2) = exp(c(3))", "@evar cov(e2, e3) = c(4)", "@evar var(e3) = exp(c(5))"}},
        {"unrestricted signal/state covariance, common diagonal state variance",
         [&](SSAutoSpecRecord &r) {
             // The covariances of e1 with the state errors come right after var(e1). The common
             // state variance is c(4) in both of its lines, and no cov(e2, e3) appears.
             r.dependents = "Y";
             r.randomWalk = "x1 x2";
             stateVariance(r, 0, 1, 0, 0);
             r.covarianceNone = 0;
             r.covarianceUnrestricted = 1;
         },
         {"@signal Y = sv1*x1 + sv2*x2 + [ename = e1]", "", "@state sv1 = sv1(-1) + [ename = e2]",
          "@state sv2 = sv2(-1) + [ename = e3]", "", "@evar var(e1) = exp(c(1))",
          "@evar cov(e1, e2) = c(2)", "@evar cov(e1, e3) = c(3)", "@evar var(e2) = exp(c(4))",
          "@evar var(e3) = exp(c(4))"}},
    };
    for (const Case &c : cases) {
        SSAutoSpecRecord record;
        c.answer(record);
        EXPECT_EQ(autoSpecificationLines(record), c.lines) << c.what;
        // An unreadable order also yields an empty list, so the error state is checked apart from
        // the lines.
        EXPECT_EQ(errorCode(), 0) << c.what;
    }
}

TEST_F(AutoSpec, OrdersAreIntegerExpressions)
{
    makeWorkfile(freqUndated, "1", "10");
    SSAutoSpecRecord record;
    EXPECT_FALSE(hasArma(record));
    // The sum 0.5+0.7 is 1.2, so the text is evaluated as an expression and not just scanned for
    // digits.
    for (const char *order : {"1", "0.5+0.7", "3-2"}) {
        record.maOrder = order;
        EXPECT_TRUE(hasArma(record)) << order;
    }
    record.maOrder = "-2";
    EXPECT_FALSE(hasArma(record));
    // An order that cannot be read writes nothing and leaves the text alone.
    StateSpace &space = object("SS1");
    space.appendLine("@signal y = sv1");
    record.dependents = "Y";
    record.arOrder = "nosuch";
    EXPECT_FALSE(writeAutoSpecification(space, record));
    EXPECT_NE(errorCode(), 0);
    // The pending error is cleared before the text is read back, so that the last check does not
    // run under it.
    clearError();
    EXPECT_EQ(space.view(), "@signal y = sv1\r\n");
}

TEST_F(AutoSpec, SheetOkReplacesTheTextAndClearsResultsCancelChangesNothing)
{
    makeWorkfile(freqUndated, "1", "10");
    platform::TestDriver driver;
    StateSpace &space = object("SS1");
    space.appendLine("@signal y = sv1");
    // Results are set by hand, without a run, so that clearing them can be observed.
    space.estimated = 1;
    space.coefs = std::make_unique<Vector>(1);

    // Button 2 is Cancel: what was typed must reach neither the text nor the results.
    driver.scriptDialog("Auto-Specification").type(autospec::dependents, "Y").press(2);
    EXPECT_FALSE(space.autoSpecify());
    EXPECT_EQ(space.view(), "@signal y = sv1\r\n");
    EXPECT_EQ(space.estimated, 1);

    // Through the menu code: OK with answers on the first and the third page.
    driver.scriptDialog("Auto-Specification")
        .type(autospec::dependents, "Y")
        .type(autospec::fixed, "c x")
        .page(2)
        .check(autospec::signalIdentity)
        .press(1);
    viewObject *view = space.makeView(stateSpaceViewAutoSpecify, 1);
    EXPECT_EQ(view, &space);
    EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    // The signal line and the empty line before the (here empty) state section.
    EXPECT_EQ(space.view(), "@signal Y = c(1) + c(2)*x + [var = 1]\r\n\r\n");
    EXPECT_EQ(space.estimated, 0);
    EXPECT_FALSE(space.coefs);
    // The identity button cleared the diagonal one.
    EXPECT_EQ(autoSpecRecord().signalDiagonal, 0);
    EXPECT_EQ(autoSpecRecord().signalIdentity, 1);
}

TEST_F(AutoSpec, ArmaThroughTheSheetEstimatesAsRArima)
{
    std::map<std::string, double> ref;
    // The first row of each data file holds column names and is skipped by its first cell, since
    // std::stod would throw on it.
    for (const auto &row : readCsv("ml_arma_r.csv"))
        if (row.size() >= 2 && row[0] != "name")
            ref[row[0]] = std::stod(row[1]);
    std::vector<double> y;
    for (const auto &row : readCsv("arma11.csv"))
        if (!row.empty() && row[0] != "y")
            y.push_back(std::stod(row[0]));
    ASSERT_EQ(y.size(), 300u);
    makeWorkfile(freqUndated, "1", "300");
    addSeries("Y", y);
    platform::TestDriver driver;
    StateSpace &space = object("SS5");
    driver.scriptDialog("Auto-Specification")
        .type(autospec::dependents, "Y")
        .type(autospec::arOrder, "1")
        .type(autospec::maOrder, "1")
        .press(1);
    ASSERT_TRUE(space.autoSpecify());
    EXPECT_EQ(space.view(), "@signal Y = sv1 + c(1)*sv2\r\n\r\n"
                            "@state sv1 = c(3)*sv1(-1) + [var = exp(c(2))]\r\n"
                            "@state sv2 = sv1(-1)\r\n");
    double *c = wf->coefs()->storage();
    // The start values are theta 0, log variance 0 (a variance of 1) and phi 0, written into the
    // workfile's coefficient vector that the generated text refers to as c.
    c[0] = 0.0;
    c[1] = 0.0;
    c[2] = 0.0;
    space.estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    ASSERT_EQ(space.estimated, 1);
    // theta, log sigma2, phi.
    EXPECT_NEAR(space.coefs->storage()[0], ref.at("theta"), 1e-5);
    EXPECT_NEAR(std::exp(space.coefs->storage()[1]), ref.at("sigma2"), 1e-5);
    EXPECT_NEAR(space.coefs->storage()[2], ref.at("phi"), 1e-5);
    EXPECT_NEAR(space.logLikelihood, ref.at("loglik"), 1e-9 * 416.52);
}

} // namespace
} // namespace zolvin
