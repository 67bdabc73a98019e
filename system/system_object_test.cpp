// system_object_test.cpp: the system's @-members over results injected by hand, copies, the
// estimates pushed into the workfile coefficients, APPEND, the estimators' default, the
// one-equation system built for an equation, and the symbolic library's contract.
#include "system/system_object.h"

#include "core/objects/string_object.h"
#include "equation/equation_object.h"
#include "equation/equation_services.h"
#include "equation/estimation_results.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "system/one_equation_builder.h"
#include "system/sys_handler.h"
#include "system/system_codes.h"
#include "system/system_symbolic.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Checks a System mostly by planting known numbers in its result fields and reading them back
// through members, copies, coefficient pushes and commands, so the expected values can be worked
// out by hand. The fixture supplies a workfile with six series and the equation services. A
// recording estimator stands in where a run has to succeed; it keeps what it was handed and
// answers fixed results, for a system alone and for one built from an equation. Error state is
// global, so a test that provokes an error clears it before the next call. The last test
// differentiates and evaluates expression texts.
class SystemObject : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installEquationServices();
        // The value depends on the observation and on the first letter only, so X1 and X2 hold the
        // same numbers. 'X' is 88, which gives 1.88 at observation 0 and 2.13 at observation 1;
        // SymbolicContract relies on both the level and the step.
        for (const char *name : {"X1", "X2", "Y1", "Y2", "Z1", "Z2"})
            addSeriesOf(name, [name](int obs) { return 1.0 + obs * 0.25 + name[0] * 0.01; });
    }
    void TearDown() override
    {
        // Tests install a pointer to an estimator on their own stack. Without this reset the next
        // test would run with a pointer to a destroyed object.
        installSystemEstimatorHook(nullptr);
        uninstallEquationServices();
        ExprTest::TearDown();
    }
    coefficient &c()
    {
        // The cast result is dereferenced unchecked, so the workfile must hold a coefficient
        // object named C. The reference lets tests write its storage directly.
        return *dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false));
    }
};

// An estimated system of two equations and three coefficients: statistic
// (row r, equation j) = 10 r + j + 1; estimates 0.5, -2, 4; covariance
// diagonal 0.25, 1, 0 (the third variance zero); 60 observations in all.
void injectResults(System &system, double logLikelihood)
{
    // These lines supply the text for views and copies. The numbers below are planted, not
    // computed from them.
    system.appendLine("y1 = c(1) + c(2)*x1");
    system.appendLine("y2 = c(3)*x2");
    system.hasEstimates = 1;
    system.equationCount = 2;
    system.coefficientCount = 3;
    // The total counts both equations, so 60 / 2 = 30 is the observation count per equation that
    // the criteria divide by.
    system.totalObservations = 60;
    system.sampleObservations = 30;
    // Names are blank-separated tokens in the same order as the values, since readers pair the two
    // by position.
    system.coefficientNames = command(vstring("C(1) C(2) C(3) "));
    system.equationNames = command(vstring("Equation(1) Equation(2) "));
    system.coefficientValues = std::make_unique<Vector>(3);
    const double values[] = {0.5, -2.0, 4.0};
    for (int i = 0; i < 3; ++i)
        system.coefficientValues->storage()[i] = values[i];
    // Filling with zero first leaves the third variance at 0, which is what later makes the
    // t-statistics divide by zero.
    system.coefficientCovariance = std::make_unique<TriangularMatrix>(3);
    system.coefficientCovariance->fill(0.0);
    *system.coefficientCovariance->elementAddress(0, 0) = 0.25;
    *system.coefficientCovariance->elementAddress(1, 1) = 1.0;
    // With 2 and 3 on the diagonal and 1 beside it the determinant is 2 * 3 - 1 * 1 = 5, the
    // answer expected from @DETRESID.
    system.residualCovariance = std::make_unique<TriangularMatrix>(2);
    system.residualCovariance->fill(0.0);
    *system.residualCovariance->elementAddress(0, 0) = 2.0;
    *system.residualCovariance->elementAddress(1, 1) = 3.0;
    *system.residualCovariance->elementAddress(0, 1) = 1.0;
    // Columns come first in both the constructor and elementAddress: an equation is a column, a
    // statistic a row.
    system.equationStatistics = std::make_unique<Matrix>(2, systemStatisticRows);
    // Each cell gets a number that names its place. Row 6 of the second equation is 10 * 6 + 1 + 1
    // = 62, so a member that read the wrong row or equation would give a visibly different value.
    for (int row = 0; row < systemStatisticRows; ++row)
        for (int j = 0; j < 2; ++j)
            *system.equationStatistics->elementAddress(j, row) = 10.0 * row + j + 1;
    system.logLikelihood = logLikelihood;
    system.jStatistic = 1.5;
}

// The scalar a member gives, or the error code it raised (cleared).
struct Answer {
    // Stays 0 when the member raised an error or answered something other than a Scalar.
    double value = 0.0;
    int code = 0;
    std::string subject;
    std::string detail;
};

// Evaluates one member and turns the outcome into plain values. The error state is copied before
// it is cleared, and the scalar is read before the reference is released; swapping either pair
// would lose the answer.
Answer ask(System &system, const char *member)
{
    Answer answer;
    ObjectRef ref = system.evaluateDataMember(vstring(member));
    answer.code = errorCode();
    answer.subject = errorSubject().toStdString();
    answer.detail = errorDetail().toStdString();
    // Leaves no pending error behind, so the next call in a loop of members is judged on its own.
    clearError();
    // A null object makes the cast yield null too, so a failed evaluation needs no separate test.
    if (const auto *scalar = dynamic_cast<const Scalar *>(ref.obj))
        answer.value = scalar->value();
    ref.release();
    return answer;
}

TEST_F(SystemObject, MembersOfInjectedResults)
{
    System system(1, nullptr);
    // The name matters here: errNotAMember carries it as the detail, which the table expects to be
    // "S1".
    ASSERT_TRUE(system.rename(vstring("S1"), true, true));
    injectResults(system, -100.0);
    // f = 60 / 2 = 30, k = 3, L = -100.
    const double f = 30.0;
    // A code of 0 means the value is compared; otherwise the code is, and the detail too when one
    // is given. For the criteria, @AIC is (2 * 3 + 200) / 30, about 6.867, where 200 is -2 times
    // the log likelihood; @SC puts 3 * log(30) in place of 6 and comes to about 7.007.
    const struct {
        const char *member;
        double value;
        int code;
        const char *detail;
    } cases[] = {
        {"@R2(1)", 1.0, 0, ""},
        {"@r2(2)", 2.0, 0, ""},
        {"@SSR(2)", 62.0, 0, ""},
        {"@DW(1)", 101.0, 0, ""},
        {"@EQREGOBS(1+1)", 162.0, 0, ""},
        {"@R2", 0.0, errInvalidEquationNumber, "in @R2"},
        {"@R2(0)", 0.0, errInvalidEquationNumber, "in @R2(0)"},
        {"@R2(3)", 0.0, errInvalidEquationNumber, "in @R2(3)"},
        {"@AIC(1)", 0.0, errTakesNoEquationIndex, ""},
        {"@AIC", (2 * 3 + 200) / f, 0, ""},
        {"@SC", (3 * std::log(f) + 200) / f, 0, ""},
        {"@SCHWARZ", (3 * std::log(f) + 200) / f, 0, ""},
        {"@HQ", (2 * 3 * std::log(std::log(f)) + 200) / f, 0, ""},
        {"@LOGL", -100.0, 0, ""},
        {"@JSTAT", 1.5, 0, ""},
        {"@NCOEF", 3.0, 0, ""},
        {"@NEQN", 2.0, 0, ""},
        {"@TOTALOBS", 60.0, 0, ""},
        {"@REGOBS", 30.0, 0, ""},
        {"@DETRESID", 5.0, 0, ""}, // 2 * 3 - 1 * 1
        {"C(2)", -2.0, 0, ""},
        {"C(1+1)", -2.0, 0, ""},
        {"C(4)", 0.0, errNotAMember, "S1"},
        {"@NOSUCH", 0.0, errNotAMember, "S1"},
    };
    // The workfile's C holds something else: members answer the estimates.
    c().storage()[1] = 99.0;
    for (const auto &expected : cases) {
        const Answer answer = ask(system, expected.member);
        EXPECT_EQ(answer.code, expected.code) << expected.member;
        if (expected.code == 0) {
            EXPECT_DOUBLE_EQ(answer.value, expected.value) << expected.member;
        } else if (*expected.detail) {
            // An empty detail in the table means the detail is left unchecked, not that it must be
            // empty.
            EXPECT_EQ(answer.detail, expected.detail) << expected.member;
        }
    }
    // The subject is the bare member name: the index in "@AIC(1)" is not part of it.
    EXPECT_EQ(ask(system, "@AIC(1)").subject, "@AIC");
    EXPECT_EQ(ask(system, "@NOSUCH").subject, "@NOSUCH");
    // Vectors: standard errors, and t-statistics over a zero variance.
    ObjectRef se = system.evaluateDataMember(vstring("@STDERRS"));
    // A fatal check, because the lines below dereference the object.
    ASSERT_NE(se.obj, nullptr);
    // Square roots of the planted variances: 0.25 gives 0.5, and the zero variance gives a
    // standard error of 0 without an error.
    EXPECT_DOUBLE_EQ(dynamic_cast<Vector *>(se.obj)->storage()[0], 0.5);
    EXPECT_DOUBLE_EQ(dynamic_cast<Vector *>(se.obj)->storage()[2], 0.0);
    se.release();
    // The third ratio would be 4 / 0. One zero variance makes the whole vector fail instead of
    // leaving an infinite element in it.
    EXPECT_EQ(ask(system, "@TSTATS").code, errDivisionByZero);
    *system.coefficientCovariance->elementAddress(2, 2) = 4.0;
    // With the third variance now 4 the ratios are -2 / 1 = -2 and 4 / 2 = 2.
    ObjectRef t = system.evaluateDataMember(vstring("@TSTAT"));
    ASSERT_NE(t.obj, nullptr);
    EXPECT_DOUBLE_EQ(dynamic_cast<Vector *>(t.obj)->storage()[1], -2.0);
    EXPECT_DOUBLE_EQ(dynamic_cast<Vector *>(t.obj)->storage()[2], 2.0);
    t.release();
}

TEST_F(SystemObject, CriteriaWithoutLogLikelihoodAndWithoutEstimates)
{
    System system(1, nullptr);
    // A missing log likelihood must pass through the criteria as a non-finite value, with no error
    // raised.
    injectResults(system, naValue);
    for (const char *member : {"@AIC", "@SC", "@HQ"}) {
        const Answer answer = ask(system, member);
        EXPECT_EQ(answer.code, 0) << member;
        EXPECT_TRUE(std::isnan(answer.value) || !std::isfinite(answer.value)) << member;
    }
    // With a valid log likelihood again, zero total observations make the per-equation count 0,
    // and the criterion must still come out non-finite.
    system.totalObservations = 0;
    system.logLikelihood = -5.0;
    EXPECT_FALSE(std::isfinite(ask(system, "@AIC").value));
    // A negative sample count is not handed out as -1; the member answers a non-finite value.
    system.sampleObservations = -1;
    EXPECT_FALSE(std::isfinite(ask(system, "@REGOBS").value));
    // Without estimates every member but @NAME is 635 "System".
    system.clearResults();
    // @NOSUCH gets the same error as real members here, although it is errNotAMember on an
    // estimated system. The check for estimates therefore comes before the name is judged.
    for (const char *member : {"@R2(1)", "@NEQN", "@COEFS", "@TSTATS", "C(1)", "@NOSUCH"}) {
        const Answer answer = ask(system, member);
        EXPECT_EQ(answer.code, errEstimatesInvalid) << member;
        EXPECT_EQ(answer.subject, "System") << member;
    }
    // The name does not depend on results, so it is answered as a string object even after
    // clearResults.
    ObjectRef name = system.evaluateDataMember(vstring("@NAME"));
    EXPECT_FALSE(errorPending());
    EXPECT_NE(dynamic_cast<StringObject *>(name.obj), nullptr);
    name.release();
}

TEST_F(SystemObject, EstimatedCopyOutlivesItsSource)
{
    // Held by pointer so that the source can be destroyed halfway through the test.
    auto source = std::make_unique<System>(1, nullptr);
    injectResults(*source, -100.0);
    source->method = systemMethodFiml;
    source->options[3] = vstring("M=50");
    source->messageCount = 2;
    source->messages[1] = vstring("Convergence achieved after 4 iterations");
    // copy hands back a new object that the caller must delete; the unique_ptr takes it, and the
    // cast below merely borrows it.
    std::unique_ptr<nobject> made(source->copy(vstring()));
    auto *copy = dynamic_cast<System *>(made.get());
    ASSERT_NE(copy, nullptr);
    // Destroying the source before the checks proves that the copy has its own matrices, texts and
    // messages. Shared storage would be read here after its release.
    source.reset();
    // An estimated copy opens on its output, while the unestimated one at the end opens on its
    // specification.
    EXPECT_EQ(copy->currentViewCode(), systemViewOutput);
    EXPECT_EQ(std::string(copy->view()), "y1 = c(1) + c(2)*x1\r\ny2 = c(3)*x2\r\n");
    EXPECT_EQ(copy->method, systemMethodFiml);
    EXPECT_EQ(copy->options[3], "M=50");
    EXPECT_EQ(copy->messages[1], "Convergence achieved after 4 iterations");
    EXPECT_DOUBLE_EQ(ask(*copy, "C(3)").value, 4.0);
    EXPECT_DOUBLE_EQ(ask(*copy, "@R2(2)").value, 2.0);
    EXPECT_DOUBLE_EQ(ask(*copy, "@LOGL").value, -100.0);
    // An unestimated copy opens on the specification.
    System plain(1, nullptr);
    plain.appendLine("y1 = c(1)*x1");
    std::unique_ptr<nobject> plainCopy(plain.copy(vstring()));
    EXPECT_EQ(plainCopy->currentViewCode(), systemViewSpecification);
}

TEST_F(SystemObject, PushedEstimatesAreRestored)
{
    System system(1, nullptr);
    injectResults(system, -100.0);
    // Points straight into C's storage, so the checks see what pushEstimates and
    // restoreCoefficients write in place.
    double *workfileC = c().storage();
    workfileC[0] = 7.0;
    workfileC[1] = 8.0;
    workfileC[2] = 9.0;
    // True saves the old values for restoreCoefficients: 7, 8, 9 become 0.5, -2, 4 and then come
    // back.
    system.pushEstimates(true);
    EXPECT_DOUBLE_EQ(workfileC[0], 0.5);
    EXPECT_DOUBLE_EQ(workfileC[1], -2.0);
    EXPECT_DOUBLE_EQ(workfileC[2], 4.0);
    system.restoreCoefficients();
    EXPECT_DOUBLE_EQ(workfileC[0], 7.0);
    EXPECT_DOUBLE_EQ(workfileC[1], 8.0);
    EXPECT_DOUBLE_EQ(workfileC[2], 9.0);
    // UPDATECOEFS leaves them there.
    system.pushEstimates(false);
    EXPECT_DOUBLE_EQ(workfileC[1], -2.0);
    // Without estimates nothing moves.
    system.clearResults();
    // Differs from the estimate -2, so a push that still wrote something would show.
    workfileC[1] = 8.0;
    system.pushEstimates(true);
    system.restoreCoefficients();
    EXPECT_DOUBLE_EQ(workfileC[1], 8.0);
}

TEST_F(SystemObject, AppendClearsTheEstimatesAndViewsNeedThem)
{
    System system(1, nullptr);
    injectResults(system, -100.0);
    // runCommand takes the code by reference and rewrites it: append goes in, and the view to show
    // next comes out.
    int code = systemProcAppend;
    // Null is the normal answer here. Success is told by the absence of a pending error, not by
    // the returned pointer.
    EXPECT_EQ(system.runCommand(code, {}, vstring("y3 = c(4)*x1")), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(code, systemViewSpecification);
    EXPECT_EQ(system.hasEstimates, 0);
    EXPECT_EQ(std::string(system.view()),
              "y1 = c(1) + c(2)*x1\r\ny2 = c(3)*x2\r\ny3 = c(4)*x1\r\n");
    // Without estimates the output view falls back to the specification;
    // asked for by its word it is refused first.
    EXPECT_EQ(system.makeView(systemViewOutput, 0), &system);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(system.currentViewCode(), systemViewSpecification);
    for (int view : {systemViewOutput, systemViewResidualCovariance, systemViewWald}) {
        // Set afresh on every pass, because runCommand may have changed it.
        code = view;
        EXPECT_EQ(system.runCommand(code, {}, vstring()), nullptr);
        EXPECT_EQ(errorCode(), errEstimatesInvalid) << view;
        EXPECT_EQ(errorSubject(), "System") << view;
        clearError();
    }
    // The specification needs no results, so it is still granted after the three refusals.
    code = systemViewSpecification;
    EXPECT_EQ(system.runCommand(code, {}, vstring()), nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(SystemObject, EstimatorsAnswerNotAvailableAfterSetUp)
{
    System system(1, nullptr);
    system.appendLine("y1 = c(1) + c(2)*x1");
    injectResults(system, -1.0);
    system.clearResults();
    system.hasEstimates = 0;
    // No estimator is installed here, so a run that gets through set-up ends in errNotAvailable.
    // Two-stage stops earlier, because the specification has no INST line.
    const struct {
        int code;
        int error;
    } cases[] = {
        {systemProcLeastSquares, errNotAvailable},
        {systemProcFiml, errNotAvailable},
        {systemProcTwoStage, errNoInstrumentList}, // set-up runs first
    };
    for (const auto &c : cases) {
        // A working copy, since runCommand may overwrite the code while the checks below still
        // need the original.
        int code = c.code;
        (void)system.runCommand(code, {}, vstring());
        EXPECT_EQ(errorCode(), c.error) << c.code;
        // The method is the distance of the procedure code from systemProcEstimate, and it is
        // recorded even though the run fails. The two lists of constants must keep the same order.
        EXPECT_EQ(system.method, c.code - systemProcEstimate);
        EXPECT_EQ(system.hasEstimates, 0);
        // The handler exists during a run and must be gone afterwards, on failure as well as on
        // success.
        EXPECT_EQ(system.handler(), nullptr);
        clearError();
    }
}

// An estimator that records what it was handed and answers fixed results.
class HarnessEstimator final : public SystemEstimatorHook {
public:
    // Copies the settings out of the system while it exists, because the one-equation system is
    // not available to the test after the builder returns. It then fills in a covariance and a
    // J-statistic and reports success by returning true.
    bool estimate(System &system, SysHandler &handler, std::span<const vstring> options,
                  SystemEstimates &results) override
    {
        text = std::string(system.view());
        method = system.method;
        iterationMode = system.iterationMode;
        kernel = system.quadraticKernel;
        prewhitening = system.prewhitening;
        bandwidthMethod = system.bandwidthMethod;
        fixedBandwidth = system.fixedBandwidth;
        whiteCovariance = system.whiteCovariance;
        sampleText = std::string(system.sampleText.view());
        firstOption = options.empty() ? std::string() : std::string(options[0].view());
        owner = system.ownerEquation();
        // The flag marks a line meant for an owning equation. One line of either kind lets the
        // tests see where each ends up.
        handler.addMessage(vstring("for the equation"), true);
        handler.addMessage(vstring("for the system"), false);
        // The coefficient count is already set by set-up, so the covariance gets the order the
        // system expects.
        const int k = results.coefficientCount;
        results.coefficientCovariance = std::make_unique<TriangularMatrix>(k);
        results.coefficientCovariance->fill(0.125);
        results.jStatistic = 2.75;
        return true;
    }
    std::string text;
    std::string sampleText;
    std::string firstOption;
    int method = -1;
    // Starting values that the checks do not expect, so a setting that was not handed over fails
    // its comparison.
    int iterationMode = -1;
    int kernel = -1;
    int prewhitening = -1;
    int bandwidthMethod = -1;
    int fixedBandwidth = -2;
    int whiteCovariance = -1;
    // Borrowed and compared by address; it stays null for a system without an equation behind it.
    const Equation *owner = nullptr;
};

TEST_F(SystemObject, AnEstimationHandsItsResultsToTheSystem)
{
    HarnessEstimator harness;
    installSystemEstimatorHook(&harness);
    System system(1, nullptr);
    // The INST line gives both equations the same list. Z1, Z2 and the constant make 3
    // instruments, and two equations make the total of 6 checked below.
    system.appendLine("inst z1 z2");
    system.appendLine("y1 = c(1) + c(2)*x1");
    system.appendLine("y2 = c(3) + c(4)*y1");
    int code = systemProcThreeStage;
    const vstring options[1] = {vstring("I")};
    (void)system.runCommand(code, options, vstring());
    ASSERT_FALSE(errorPending()) << errorCode();
    // A successful run turns the procedure code into the output view, so that view is shown next.
    EXPECT_EQ(code, systemViewOutput);
    EXPECT_EQ(system.hasEstimates, 1);
    EXPECT_EQ(system.method, systemMethodThreeStage);
    EXPECT_EQ(system.options[0], "I");
    EXPECT_EQ(system.equationNames, "Equation(1) Equation(2) ");
    // Counted from the specification, which uses c(1) to c(4); the estimator did not set it.
    EXPECT_EQ(system.coefficientCount, 4);
    EXPECT_EQ(system.instrumentTotal, 6);
    ASSERT_NE(system.coefficientCovariance, nullptr);
    EXPECT_EQ(system.coefficientCovariance->columnCount(), 4);
    // Without an owner equation every note line is the system's.
    EXPECT_EQ(system.messageCount, 2);
    EXPECT_EQ(system.messages[0], "for the equation");
    EXPECT_EQ(system.messages[1], "for the system");
    EXPECT_EQ(system.handler(), nullptr);
    // A failed estimation leaves the system without estimates.
    installSystemEstimatorHook(nullptr);
    code = systemProcLeastSquares;
    (void)system.runCommand(code, {}, vstring());
    EXPECT_EQ(errorCode(), errNotAvailable);
    clearError();
    EXPECT_EQ(system.hasEstimates, 0);
    EXPECT_EQ(system.coefficientCovariance, nullptr);
}

TEST_F(SystemObject, OneEquationSystemOfAnEquation)
{
    HarnessEstimator harness;
    installSystemEstimatorHook(&harness);
    Equation equation;
    EqEstimates notes(&equation, 2, 0);
    // One text per option; the estimator records the first, which must arrive unchanged as "M=10".
    const vstring options[2] = {vstring("M=10"), vstring()};
    OneEquationSystemBuilder builder;

    OneEquationSystem tsls;
    tsls.lines = {vstring("INST Z1 Z2"), vstring("Y1 = C(1) + C(2)*X1")};
    tsls.sampleText = vstring("1981 2010");
    tsls.method = systemMethodTwoStage;
    tsls.options = options;
    // Note lines of the run go to the equation's estimates through this pointer, so notes must
    // outlive the call.
    tsls.noteLines = &notes;
    SystemEstimate estimate;
    ASSERT_TRUE(builder.estimate(equation, tsls, estimate)) << errorCode();
    EXPECT_EQ(harness.text, "INST Z1 Z2\r\nY1 = C(1) + C(2)*X1\r\n");
    // The equation asks for two-stage and the estimator is told TSLS: the builder translates
    // between the two codes.
    EXPECT_EQ(harness.method, systemMethodTsls);
    EXPECT_EQ(harness.sampleText, "1981 2010");
    EXPECT_EQ(harness.firstOption, "M=10");
    EXPECT_EQ(harness.owner, &equation);
    ASSERT_NE(estimate.covariance, nullptr);
    EXPECT_EQ(estimate.covariance->columnCount(), 2);
    EXPECT_DOUBLE_EQ(*estimate.covariance->elementAddress(1, 0), 0.125);
    EXPECT_DOUBLE_EQ(estimate.jStatistic, 0.0); // TSLS hands no J
    // The line flagged for the equation arrives as the fourth and last note.
    EXPECT_EQ(notes.noteCount, 4);
    EXPECT_EQ(notes.notes[3], "for the equation");

    // Starts from the TSLS request, so the lines, sample and options stay the same and only the
    // GMM settings differ.
    OneEquationSystem gmm = tsls;
    gmm.method = systemMethodGmm;
    gmm.weightingIterations = 1;
    gmm.gmm = GmmOptions{1, 1, 1, 0, 4};
    SystemEstimate gmmEstimate;
    ASSERT_TRUE(builder.estimate(equation, gmm, gmmEstimate)) << errorCode();
    EXPECT_EQ(harness.method, systemMethodGmmEstimation);
    EXPECT_EQ(harness.iterationMode, 1);
    EXPECT_EQ(harness.kernel, 1);
    EXPECT_EQ(harness.prewhitening, 1);
    EXPECT_EQ(harness.bandwidthMethod, 0);
    EXPECT_EQ(harness.fixedBandwidth, 4);
    EXPECT_EQ(harness.whiteCovariance, 0); // the equation's W: the time-series weighting
    // The same planted 2.75 that was withheld for TSLS is passed on for GMM.
    EXPECT_DOUBLE_EQ(gmmEstimate.jStatistic, 2.75);
    // Without W the equation weights by White's estimate.
    gmm.gmm.timeSeriesWeighting = 0;
    // The two flags are opposites: timeSeriesWeighting 1 gave whiteCovariance 0 above, and 0 must
    // now give 1.
    ASSERT_TRUE(builder.estimate(equation, gmm, gmmEstimate)) << errorCode();
    EXPECT_EQ(harness.whiteCovariance, 1);

    // The order condition: one instrument and C for three coefficients.
    OneEquationSystem short_ = tsls;
    // Z1 and the constant are two instruments against three coefficients, one too few, so the
    // builder must refuse.
    short_.lines = {vstring("INST Z1"), vstring("Y1 = C(1) + C(2)*X1 + C(3)*X2")};
    SystemEstimate none;
    EXPECT_FALSE(builder.estimate(equation, short_, none));
    EXPECT_EQ(errorCode(), errInsufficientInstruments);
    clearError();
    // MA terms stay the system's error 85 (the equation names it 87).
    OneEquationSystem ma = tsls;
    // Z1, Z2 and the constant match the three coefficients, so the order condition is met and the
    // MA term is what gets refused.
    ma.lines = {vstring("INST Z1 Z2"), vstring("Y1 = C(1) + C(2)*X1 + [MA(1)=C(3)]")};
    EXPECT_FALSE(builder.estimate(equation, ma, none));
    EXPECT_EQ(errorCode(), errArmaNotInSystems);
    clearError();
}

// The symbolic library as the system's derivatives use it.
TEST_F(SystemObject, SymbolicContract)
{
    const MathSymTable table = makeSystemSymbolTable();
    // Names compare without regard to case.
    EXPECT_EQ(table.typeOf("c"), systemCoefficientSymbol);
    EXPECT_EQ(table.typeOf("x1"), table.typeOf("X1"));
    MathExpr expression;
    ASSERT_TRUE(parseSystemExpression(table, vstring("c(1)*exp(c(2)*x1) + c(3)"), expression));
    MathExpr list;
    // The braces make a list of variables. C(4) does not occur in the expression, so its
    // derivative must be zero rather than an error.
    ASSERT_TRUE(parseSystemExpression(table, vstring("{C(1), c(2), C(3), C(4)}"), list));
    MathExpr derivatives = mathexpr_deriv(expression, list);
    ASSERT_FALSE(mathexpr_is_error(derivatives));
    // One derivative per listed variable, in list order; the indexes used below depend on that.
    EXPECT_EQ(mathexpr_get_children(derivatives), 4);
    std::vector<std::string> texts;
    // Stepping past the last sibling turns the cursor into an error expression, which is what ends
    // the loop.
    for (MathExpr child = mathexpr_first_child(derivatives); !mathexpr_is_error(child);
         mathexpr_next_child(child)) {
        // Evaluation changes its argument in place, so it works on a copy and the cursor keeps its
        // position.
        MathExpr simplified = child;
        mathexpr_evaluate(simplified, 3);
        texts.push_back(mathexpr_as_text(simplified, 1).toStdString());
    }
    ASSERT_EQ(texts.size(), 4u);
    // d/dC(1) = exp(C(2) X1), d/dC(2) = C(1) X1 exp(C(2) X1), d/dC(3) = 1, d/dC(4) = 0:
    // checked by value at C = (2, 0.5), X1 = 1 + 0.25 obs + 0.88.
    c().storage()[0] = 2.0;
    c().storage()[1] = 0.5;
    const double x = 1.0 + 0.88;
    // With 0.5 * 1.88 = 0.94 the first two values are about 2.56 and 9.63. The tolerance is
    // relative, which would be zero for the fourth derivative, so that one is compared as text.
    const double expected[] = {std::exp(0.5 * x), 2.0 * x * std::exp(0.5 * x), 1.0};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(evaluate(texts[static_cast<std::size_t>(i)]).value, expected[i],
                    1e-12 * std::fabs(expected[i]))
            << texts[static_cast<std::size_t>(i)];
    EXPECT_EQ(texts[3], "0");
    // Random draws have priority 1.
    MathExpr random;
    ASSERT_TRUE(parseSystemExpression(table, vstring("c(1) + @rnorm"), random));
    EXPECT_EQ(mathexpr_get_priority(random), 1);
    // A lagged series and a series inside an @-function are constants for C.
    MathExpr lagged;
    ASSERT_TRUE(parseSystemExpression(table, vstring("c(1)*x1(-1) + @mean(x2)"), lagged));
    MathExpr byC1;
    ASSERT_TRUE(parseSystemExpression(table, vstring("{c(1)}"), byC1));
    MathExpr d = mathexpr_deriv(lagged, byC1);
    MathExpr first = mathexpr_first_child(d);
    mathexpr_evaluate(first, 3);
    // Evaluated at observation 1, where the lag reaches back to observation 0 and gives 1.88. A
    // lost lag would give 2.13.
    EXPECT_NEAR(evaluate(mathexpr_as_text(first, 1).toStdString(), 1).value, 1.0 + 0.88, 1e-12);
    // A text that does not parse: the parser's message is its text and the
    // detail of the syntax error.
    const MathExpr bad = mathexpr_create(&table, "x +* 2");
    ASSERT_TRUE(mathexpr_is_error(bad));
    const std::string message = mathexpr_as_text(bad, 1).toStdString();
    EXPECT_NE(message.find("*"), std::string::npos) << message;
    MathExpr refused;
    // The wrapper turns the same failure into errSyntax with the parser's message as detail, and
    // returns false.
    EXPECT_FALSE(parseSystemExpression(table, vstring("x +* 2"), refused));
    EXPECT_EQ(errorCode(), errSyntax);
    EXPECT_EQ(errorDetail().toStdString(), message);
    clearError();
}

} // namespace
} // namespace zolvin
