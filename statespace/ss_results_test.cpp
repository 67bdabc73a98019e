// ss_results_test.cpp: the results of an estimated state-space object: its @-members against
// statsmodels (testdata/make_ml_statsmodels.py, make_results_statsmodels.py, and the two-signal
// model of make_kalman_statsmodels.py and make_smoother_statsmodels.py), MAKESIGNALS and
// MAKESTATES with their names, options and dialog, MAKEENDOG, UPDATECOEFS, and the workfile's
// coefficients left bit for bit as they were by every member and procedure.
#include "statespace/ss_handler.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/keyword.h"
#include "core/objects/member_codes.h"
#include "core/objects/string_object.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/kalman_test_models.h"
#include "statespace/ss_select.h"
#include "statespace/state_space.h"
#include "statespace/state_space_codes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using kalman_testing::readCsv;
using kalman_testing::readNumbers;

// Turns a file of name,value rows into a lookup by name. A row with fewer than two fields is
// skipped, a repeated name keeps its last value, and a second field that does not start with a
// number makes std::stod throw. The tests read the map with at(), so a name absent from the file
// throws instead of giving a silent 0.
std::map<std::string, double> peerFigures(const std::string &file)
{
    std::map<std::string, double> values;
    for (const auto &row : readCsv(file))
        if (row.size() >= 2)
            values[row[0]] = std::stod(row[1]);
    return values;
}

// The two-signal model of the filter's fixture with fixed numbers: named errors carry H, Q and
// their covariances, the prior comes from M0 and P0 (a0 = (0.5, -0.5), P0 = [2 .3; .3 1]).
const char *const twoSignalLines[] = {
    "@ename e1",
    "@ename e2",
    "@ename w1",
    "@ename w2",
    "@evar var(e1) = 0.4",
    "@evar var(e2) = 0.2",
    "@evar cov(e1, e2) = 0.05",
    "@evar var(w1) = 0.5",
    "@evar var(w2) = 0.3",
    "@evar cov(w1, w2) = 0.1",
    "@signal y1 = 1 + sv1 + 0.5*sv2 + e1",
    "@signal y2 = -2 + 0.3*sv1 + sv2 + e2",
    "@state sv1 = 0.3 + 0.7*sv1(-1) + 0.2*sv2(-1) + w1",
    "@state sv2 = -0.2 - 0.1*sv1(-1) + 0.5*sv2(-1) + w2",
    "@mprior m0",
    "@vprior p0",
};

// The shared ground of the tests. A test calls one of the estimated... helpers, or makeWorkfile
// and object(), and then works on the StateSpace that is in wf. Both estimated... helpers make
// their own workfile first, so anything a test adds to wf has to come after them.
class Results : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first. After it each test starts as an interactive session with
        // dialogs available; a test that wants a program's behaviour sets programRunning itself.
        ExprTest::SetUp();
        installExpressionServices();
        installStateSpaceDialogs();
        programState().programRunning = false;
        dialogState().dialogsAvailable = true;
    }
    void TearDown() override
    {
        // These flags are held outside the fixture, so a test that left programRunning at true, or
        // stopped early at an ASSERT, would otherwise pass its setting on to the next one.
        programState().programRunning = false;
        dialogState().dialogsAvailable = true;
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    // Points straight into the storage of the workfile's C: a write through it changes C at once,
    // without any command or member being run.
    double *coefs() { return wf->coefs()->storage(); }
    // Takes the first four elements of C as raw bits. A comparison by value would miss a change
    // from -0.0 to 0.0, and would report a NaN as changed even when it was left alone.
    std::vector<std::uint64_t> coefBits()
    {
        std::vector<std::uint64_t> bits;
        for (int i = 0; i < 4; ++i)
            bits.push_back(std::bit_cast<std::uint64_t>(coefs()[i]));
        return bits;
    }
    // A named object of the lines, in the workfile.
    StateSpace &object(const char *name, std::initializer_list<const char *> lines)
    {
        // The object is named before it joins the workfile, and it is not deleted here, since wf
        // refers to it from then on. The reference returned holds as long as the workfile keeps
        // the object.
        auto *space = new StateSpace(0);
        EXPECT_TRUE(space->rename(vstring(name), true, true));
        EXPECT_TRUE(wf->addObject(space));
        for (const char *line : lines)
            space->appendLine(line);
        return *space;
    }
    // Nile's local level with log variances, estimated to the criterion 1e-8 over 1871-1970
    // in a workfile to 1975.
    StateSpace &estimatedNile()
    {
        // 1871 to 1975 makes 105 observations and the sample takes the first 100. Positions 100 to
        // 104 (1971-1975) therefore lie outside the sample, and the tests look for NA there.
        makeWorkfile(freqAnnual, "1871", "1975");
        addSeries("NILE", kalman_testing::readColumn("nile.csv"));
        EXPECT_TRUE(wf->currentSample()->parse(vstring("1871 1970"), 0));
        // The start values of the two log variances, read from C when the estimation begins:
        // exp(9.6) is about 14765 and exp(7.3) about 1480.
        coefs()[0] = 9.6;
        coefs()[1] = 7.3;
        StateSpace &space = object("SS1", {"@signal nile = sv1 + [var = exp(c(1))]",
                                           "@state sv1 = sv1(-1) + [var = exp(c(2))]"});
        // An option string for estimate: this C is the convergence criterion and has nothing to do
        // with the coefficient vector.
        const vstring tight[] = {vstring("C=1E-8")};
        space.estimate(tight);
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. A failed
        // estimation is reported here but the calling test goes on with the object.
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        return space;
    }
    // The two-signal model run by ML (k = 0: one filter pass) over 1-120 of 1-125.
    StateSpace &estimatedTwoSignals()
    {
        // 125 observations with a sample of 120, so positions 120 to 124 are left outside, as with
        // the Nile data.
        makeWorkfile(freqUndated, "1", "125");
        EXPECT_TRUE(wf->currentSample()->parse(vstring("1 120"), 0));
        const auto rows = readNumbers("partial_data.csv");
        std::vector<double> y1, y2;
        for (const auto &row : rows) {
            y1.push_back(row[0]);
            y2.push_back(row[1]);
        }
        addSeries("Y1", y1);
        addSeries("Y2", y2);
        // M0 and P0 must be in the workfile under these names before estimate runs, because the
        // specification refers to them by name in @mprior and @vprior.
        auto *m0 = new Vector(2);
        m0->storage()[0] = 0.5;
        m0->storage()[1] = -0.5;
        EXPECT_TRUE(m0->rename(vstring("M0"), true, true));
        EXPECT_TRUE(wf->addObject(m0));
        // A symmetric 2 x 2 matrix has three distinct elements, so setting (0,0), (0,1) and (1,1)
        // fills it.
        auto *p0 = new TriangularMatrix(2);
        *p0->elementAddress(0, 0) = 2.0;
        *p0->elementAddress(0, 1) = 0.3;
        *p0->elementAddress(1, 1) = 1.0;
        EXPECT_TRUE(p0->rename(vstring("P0"), true, true));
        EXPECT_TRUE(wf->addObject(p0));
        // Built by hand because object() takes an initializer list, and an array such as
        // twoSignalLines cannot be passed as one.
        auto *space = new StateSpace(0);
        EXPECT_TRUE(space->rename(vstring("SS3"), true, true));
        EXPECT_TRUE(wf->addObject(space));
        for (const char *line : twoSignalLines)
            space->appendLine(line);
        space->estimate({});
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        // Every number in the specification is fixed. A count other than 0 would mean that some
        // part of a line had been read as a coefficient.
        EXPECT_EQ(space->coefCount, 0);
        return *space;
    }
    // The member's matrix (column-major values, rows, columns); the error cleared and
    // returned in code.
    struct Member {
        // The fields after code and message are filled according to the kind of object returned.
        // Those of the other kinds keep their defaults, so a member that gives a matrix leaves
        // scalar at NA and text empty.
        int code = 0;
        std::string message;
        int rows = 0;
        int columns = 0;
        std::vector<double> values;
        double scalar = naValue;
        std::string text;
    };
    // Evaluates a member and copies its result into plain values, so that a test need not care who
    // owns the object. The error state is empty again on return, which lets a test call it many
    // times in a row, also for names that fail.
    static Member member(StateSpace &space, const char *name)
    {
        Member result;
        ObjectRef ref = space.evaluateDataMember(vstring(name));
        // Code and message are read before clearError, which would wipe them. Clearing keeps an
        // expected error from showing up in the next errorCode() check.
        result.code = errorCode();
        if (result.code != 0)
            result.message = errorMessageText().toStdString();
        clearError();
        // When evaluation gives no object, ref.obj is null. A dynamic_cast of null is null, so
        // none of the branches is taken and the defaults stay.
        if (auto *number = dynamic_cast<Scalar *>(ref.obj))
            result.scalar = number->value();
        else if (auto *text = dynamic_cast<StringObject *>(ref.obj))
            result.text = text->text().toStdString();
        else if (auto *matrix = dynamic_cast<BaseMatrix *>(ref.obj)) {
            result.rows = matrix->rowCount();
            result.columns = matrix->columnCount();
            // The count is the matrix's own number of stored elements, which need not equal rows
            // times columns for every matrix type. Code that indexes values by column relies on a
            // full matrix.
            const int count = matrix->storedElementCount();
            result.values.assign(matrix->storage(), matrix->storage() + count);
        }
        // Released only if the reference owns its object, and only after the values have been
        // copied, so result does not depend on the object any longer.
        if (ref.owned)
            ref.release();
        return result;
    }
    // Gives null when the name is not in the workfile and also when it belongs to an object that
    // is not a series. The tests use the null to show that a refused or cancelled command made
    // nothing.
    series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(wf->findObject(vstring(name), 0, false));
    }
};

// Used as a relative bound: each comparison multiplies it by the size of the expected value.
constexpr double peerTolerance = 1e-9;

// Relative for large values and absolute below 1. With a tolerance of 1e-9, an expected 500 allows
// 5e-7, while an expected 0.001 still allows 1e-9; without the floor, an expected 0 would demand
// exact equality.
void expectNearRelative(double actual, double expected, double tolerance, const std::string &what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected))) << what;
}

TEST_F(Results, NileMembersAgainstStatsmodels)
{
    const auto ml = peerFigures("ml_statsmodels.csv");
    const auto fixed = peerFigures("results_statsmodels.csv");
    StateSpace &space = estimatedNile();
    ASSERT_EQ(space.estimated, 1);
    // The workfile's C is elsewhere; every member leaves it bit for bit.
    coefs()[0] = 1.25;
    // Minus zero equals zero by value, so only the bit comparison would notice a member that saved
    // C and wrote it back as 0.0.
    coefs()[1] = -0.0;
    const std::vector<std::uint64_t> before = coefBits();
    struct Case {
        const char *name;
        double expected;
        double tolerance; // peerTolerance; 0 for an exact count
    };
    // @SC and @SCHWARZ are two names for one figure, and the lower-case @eqncoefs shows that case
    // does not matter. The NILE equation is the one signal, so its count of 100 is also the total.
    const Case cases[] = {
        {"@LOGL", ml.at("nile_loglik"), peerTolerance},
        {"@AIC", ml.at("nile_aic"), peerTolerance},
        {"@SC", ml.at("nile_sc"), peerTolerance},
        {"@SCHWARZ", ml.at("nile_sc"), peerTolerance},
        {"@HQ", ml.at("nile_hq"), peerTolerance},
        {"@NCOEF", 2, 0},
        {"@NEQN", 2, 0},
        {"@REGOBS", 100, 0},
        {"@TOTALOBS", 100, 0},
        {"@MEANDEP(1)", fixed.at("nile_meandep"), peerTolerance},
        {"@SDDEP(1)", fixed.at("nile_sddep"), peerTolerance},
        {"@EQREGOBS(1)", 100, 0},
        // C(1) alone stands in the signal's equation and its variance.
        {"@EQNCOEF(1)", 1, 0},
        {"@eqncoefs(1)", 1, 0},
    };
    for (const Case &c : cases) {
        const Member got = member(space, c.name);
        EXPECT_EQ(got.code, 0) << c.name << ": " << got.message;
        // Counts must match exactly. The others are compared relative to the expected value with
        // no floor of 1, which is stricter than expectNearRelative for figures smaller than 1.
        if (c.tolerance == 0)
            EXPECT_EQ(got.scalar, c.expected) << c.name;
        else
            EXPECT_NEAR(got.scalar, c.expected, c.tolerance * std::fabs(c.expected)) << c.name;
        // Checked inside the loop so that a failure names the member that touched C.
        EXPECT_EQ(coefBits(), before) << c.name;
    }
    // The estimates within the flat likelihood's own tolerance (1e-5 at C=1e-8), and as the
    // output table shows them: standard errors and z from the stored covariance.
    const Member estimates = member(space, "@COEFS");
    const Member errors = member(space, "@STDERRS");
    const Member z = member(space, "@TSTATS");
    const Member covariance = member(space, "@COV");
    // ASSERT, since the lines below index these vectors and would read past the end of a shorter
    // one.
    ASSERT_EQ(estimates.values.size(), 2u);
    ASSERT_EQ(errors.values.size(), 2u);
    ASSERT_EQ(covariance.rows, 2);
    // The second factor is the rough size of the figure, which makes the bound relative: 1e-5 *
    // 9.6 is 9.6e-5. The standard errors and the covariance get a looser 1e-4, for example 1e-4 *
    // 0.17 = 1.7e-5.
    EXPECT_NEAR(estimates.values[0], ml.at("nile_c1"), 1e-5 * 9.6);
    EXPECT_NEAR(estimates.values[1], ml.at("nile_c2"), 1e-5 * 7.35);
    EXPECT_NEAR(errors.values[0], ml.at("nile_se_c1"), 1e-4 * 0.17);
    EXPECT_NEAR(errors.values[1], ml.at("nile_se_c2"), 1e-4 * 0.57);
    for (int i = 0; i < 2; ++i) {
        // Exact equality is meant here. The members have to return the stored estimates
        // themselves, and the square root and the quotient are repeated from the same stored
        // numbers, so there is no rounding difference to allow for.
        EXPECT_EQ(estimates.values[i], space.coefs->storage()[i]);
        EXPECT_EQ(errors.values[i], std::sqrt(*space.coefCov->elementAddress(i, i)));
        EXPECT_EQ(z.values[i], estimates.values[i] / errors.values[i]);
    }
    EXPECT_NEAR(*space.coefCov->elementAddress(0, 1), ml.at("nile_cov_12"), 1e-4 * 0.0376);
    // A coefficient reference, also through an index expression.
    EXPECT_EQ(member(space, "C(2)").scalar, space.coefs->storage()[1]);
    // The index is evaluated as an expression, 1+1 = 2, and the lower-case c names the same
    // coefficient. Like C(2), it must give the object's own estimate, not the value now in the
    // workfile's C.
    EXPECT_EQ(member(space, "c(1+1)").scalar, space.coefs->storage()[1]);
    EXPECT_EQ(member(space, "@NAME").text, "SS1");
    // Results at the estimates: the level predicted for 1970 and smoothed for 1871, within
    // what the flat likelihood leaves of the peer's estimates.
    const Member predicted = member(space, "@PRED_STATE");
    ASSERT_EQ(predicted.code, 0) << predicted.message;
    ASSERT_EQ(predicted.values.size(), 100u);
    // Position 0 is 1871, so 99 is 1970, the last year of the sample.
    EXPECT_NEAR(predicted.values[99], fixed.at("nile_pred_state_1970"), 1e-3);
    const Member signal = member(space, "@PRED_SIGNAL");
    EXPECT_EQ(signal.columns, 1);
    EXPECT_EQ(signal.rows, 100);
    EXPECT_EQ(signal.values, predicted.values); // Z = 1, d = 0
    const Member smoothed = member(space, "@SM_STATE");
    EXPECT_NEAR(smoothed.values[0], fixed.at("nile_sm_state_1871"), 1e-3);
    EXPECT_EQ(coefBits(), before);
}

TEST_F(Results, MemberErrors)
{
    StateSpace &space = estimatedNile();
    // Moves C(1) away from the value estimation started from, so the bit check after each failing
    // member watches a value set by this test.
    coefs()[0] = 3.5;
    const std::vector<std::uint64_t> before = coefBits();
    struct Case {
        const char *name;
        int code;
        const char *message; // a part of the message
    };
    // The model has one signal, so equation 1 is the single valid index: a missing index, 0 and 2
    // all give 804. In the same way c(3) lies past the two coefficients and is refused as an
    // unknown member. The messages show the name in upper case however it was typed.
    const Case cases[] = {
        {"@meandep", 804, "in @MEANDEP"},
        {"@MEANDEP(0)", 804, "in @MEANDEP(0)"},
        {"@meandep(2)", 804, "in @MEANDEP(2)"},
        {"@aic(1)", 638, "@AIC does not take an equation index or option"},
        {"c(3)", 105, "C(3) is not a member or procedure of SS1"},
        {"@nosuch", 105, "@NOSUCH is not a member or procedure of SS1"},
        {"c", 105, "C is not a member"},
        {"@sm_deriv", 950, "@SM_DERIV is not available in this version"},
    };
    for (const Case &c : cases) {
        const vstring name(c.name);
        const Member got = member(space, c.name);
        EXPECT_EQ(got.code, c.code) << c.name;
        EXPECT_NE(got.message.find(c.message), std::string::npos) << c.name << ": " << got.message;
        EXPECT_EQ(name, vstring(c.name)) << "the caller's text is kept";
        EXPECT_EQ(coefBits(), before) << c.name;
    }
    // Any other word reads as a number member, for the expression scanner.
    int kind = 0;
    EXPECT_EQ(space.memberCode(vstring("C"), &kind), -1);
    EXPECT_EQ(kind, memberKindScalar);
    EXPECT_EQ(space.memberCode(vstring("@pred_state"), &kind), 51);
    EXPECT_EQ(kind, memberKindObject);

    // A zero variance: its z-statistic NA, error 66; the other is computed.
    *space.coefCov->elementAddress(1, 1) = 0.0;
    // The error does not cancel the result: the vector comes back along with error 66, so a caller
    // has to look at both. The reference is taken directly here and released at the end of the
    // test.
    ObjectRef ref = space.evaluateDataMember(vstring("@TSTATS"));
    EXPECT_EQ(errorCode(), 66);
    clearError();
    auto *z = dynamic_cast<Vector *>(ref.obj);
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(isNA(z->storage()[1]));
    EXPECT_FALSE(isNA(z->storage()[0]));
    ref.release();
}

TEST_F(Results, UnestimatedObjectAnswersOnlyItsName)
{
    makeWorkfile(freqAnnual, "1871", "1970");
    // The object is only written down, not estimated, and the series y does not even exist. Both
    // the name and the refusals have to work without looking at the data.
    StateSpace &space = object("SS2", {"@signal y = sv1 + [var = 1]", "@state sv1 = sv1(-1)"});
    EXPECT_EQ(member(space, "@NAME").text, "SS2");
    int count = 0;
    // The table ends at an entry whose name is null. The continue for @NAME still runs both
    // increments, so @NAME is part of the count of 66 checked below.
    for (const KeywordEntry *entry = space.dataMemberTable(); entry->name; ++entry, ++count) {
        if (vstring(entry->name) == vstring("@NAME"))
            continue;
        // The index satisfies members that need one. For those that take none, such as @AIC, it
        // shows the order of the checks: the missing estimates (635) are reported before the
        // unwanted index, which gives 638 on an estimated object.
        const std::string name = std::string(entry->name) + "(1)";
        const Member got = member(space, name.c_str());
        EXPECT_EQ(got.code, 635) << name;
        // rfind with start position 0 can match only at the beginning, so this tests that the
        // message starts with the text.
        EXPECT_EQ(got.message.rfind("Sspace estimates are not valid", 0), 0u) << got.message;
    }
    // Keeps the loop from passing on a table cut short. It has to be changed whenever a member is
    // added or removed.
    EXPECT_EQ(count, 66);
    EXPECT_EQ(member(space, "c(1)").code, 635);
}

TEST_F(Results, TwoSignalResultsAgainstStatsmodels)
{
    StateSpace &space = estimatedTwoSignals();
    const auto predicted = readNumbers("partial_results.csv");
    const auto smoothed = readCsv("smoother_partial.csv");
    // The column order of smoother_partial.csv. A name's position in this list is its field number
    // in each row, so the list must follow the file exactly.
    const std::vector<std::string> columns = {
        "r1",   "r2", "n11", "n21",  "n22",  "u1",   "u2", "y1", "y2",  "yv11", "yv21",
        "yv22", "e1", "e2",  "ev11", "ev21", "ev22", "a1", "a2", "v11", "v21",  "v22"};
    // Picks a column by its name: "a1" stands at position 17, so field 17 of every row is taken.
    // The name must be in the list; for any other, find gives the end and the position would be
    // 22, one past the last field.
    auto smootherColumn = [&](const std::string &name) {
        const auto at = std::find(columns.begin(), columns.end(), name) - columns.begin();
        std::vector<double> values;
        for (const auto &row : smoothed)
            values.push_back(kalman_testing::number(row[static_cast<std::size_t>(at)]));
        return values;
    };
    const int N = 120;
    // Each case: the member, its width, and the peer's columns in the member's column order.
    struct Case {
        const char *name;
        int columns;
        std::vector<std::vector<double>> expected;
    };
    // Picks a column of partial_results.csv by number, from 0: 1 and 2 are the predicted states, 3
    // to 5 the distinct elements of their covariance.
    auto predictedColumn = [&](int column) {
        std::vector<double> values;
        for (const auto &row : predicted)
            values.push_back(row[static_cast<std::size_t>(column)]);
        return values;
    };
    // A symmetric 2 x 2 covariance is reported as 3 columns in the order 11, 21, 22, hence the
    // width 3 beside the 2 of the states and signals.
    const std::vector<Case> cases = {
        {"@PRED_STATE", 2, {predictedColumn(1), predictedColumn(2)}},
        {"@PRED_STATECOV", 3, {predictedColumn(3), predictedColumn(4), predictedColumn(5)}},
        {"@SM_STATE", 2, {smootherColumn("a1"), smootherColumn("a2")}},
        {"@SM_STATECOV", 3, {smootherColumn("v11"), smootherColumn("v21"), smootherColumn("v22")}},
        {"@SM_SIGNALERR", 2, {smootherColumn("e1"), smootherColumn("e2")}},
        {"@SM_SIGNAL", 2, {smootherColumn("y1"), smootherColumn("y2")}},
        {"@SM_R", 2, {smootherColumn("r1"), smootherColumn("r2")}},
    };
    const auto data = readNumbers("partial_data.csv");
    for (const Case &c : cases) {
        const Member got = member(space, c.name);
        // Code, rows and columns are all asserted before the loop below, which computes positions
        // from N and the width.
        ASSERT_EQ(got.code, 0) << c.name << ": " << got.message;
        ASSERT_EQ(got.rows, N) << c.name;
        ASSERT_EQ(got.columns, c.columns) << c.name;
        // The peer writes 0 for the disturbance of a missing signal; here it is its conditional
        // mean through H's covariance with the signal observed: compared where observed.
        const bool bySignal = std::string(c.name) == "@SM_SIGNALERR";
        // The member's values run down each column, so column 1 at t = 5 is element 1 * 120 + 5 =
        // 125. For @SM_SIGNALERR the column number is also the signal's number, which is why it
        // can index the data.
        for (int col = 0; col < c.columns; ++col)
            for (int t = 0; t < N; ++t)
                if (!bySignal ||
                    !isNA(data[static_cast<std::size_t>(t)][static_cast<std::size_t>(col)]))
                    expectNearRelative(
                        got.values[static_cast<std::size_t>(col * N + t)],
                        c.expected[static_cast<std::size_t>(col)][static_cast<std::size_t>(t)],
                        peerTolerance,
                        std::string(c.name) + " col " + std::to_string(col) + " t " +
                            std::to_string(t));
    }
    // Widths by the member table: sym of the signals 3, the gain m x n by signal 4.
    EXPECT_EQ(member(space, "@PRED_SIGNALCOV").columns, 3);
    // The gain and the cross covariance are not symmetric, so all 2 x 2 = 4 elements get a column,
    // against 3 for the symmetric covariances.
    EXPECT_EQ(member(space, "@CURR_GAIN").columns, 4);
    EXPECT_EQ(member(space, "@SM_CROSSERRCOV").columns, 4);
    EXPECT_EQ(member(space, "@CURR_STATECOV").columns, 3);
    // The prediction error is NA where its signal is missing, and only there.
    const Member errors = member(space, "@PRED_ERR");
    for (int t = 0; t < N; ++t)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(isNA(errors.values[static_cast<std::size_t>(j * N + t)]),
                      isNA(data[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)]))
                << t << " " << j;
}

// The options of a command as the command layer hands them: 20 upper-case slots.
std::vector<vstring> optionWords(std::initializer_list<const char *> words)
{
    // The words fill the first slots and the rest stay empty. There must be no more words than
    // optionSlotCount, as the loop does not check it.
    std::vector<vstring> slots(optionSlotCount);
    std::size_t i = 0;
    for (const char *word : words)
        slots[i++] = vstring(word);
    return slots;
}

// The values of a series over observations first .. first + count - 1.
std::vector<double> valuesOf(const series *s, int first, int count)
{
    // first is a 0-based position in the workfile, not in the sample; the two agree in these tests
    // because each sample begins at the first observation. The whole range must lie inside the
    // workfile.
    return std::vector<double>(s->storage() + first, s->storage() + first + count);
}

TEST_F(Results, MakeSignalsAndStatesFromTheirWords)
{
    StateSpace &space = estimatedNile();
    coefs()[0] = -1.5;
    coefs()[1] = 2.75;
    const std::vector<std::uint64_t> before = coefBits();
    addSeriesOf("NILE_S", [](int) { return 5.0; }); // overwritten, NA outside the sample
    // Each case: states or signals, the options and names, whether a program runs, the error
    // and a part of its message.
    struct Case {
        bool states;
        std::initializer_list<const char *> options;
        const char *names;
        bool program;
        int code;
        const char *message;
    };
    // The first three cases succeed and make the series checked after the loop; the others must
    // fail without making any. The star stands for the signal's or state's own name: "*_S" gives
    // NILE_S and "*" for the states gives SV1, but "*" for the signals would give NILE itself, the
    // data, and is refused with 715.
    const Case cases[] = {
        {false, {"T=SMOOTH"}, "*_S", false, 0, ""},
        {true, {"T=SMOOTH"}, "*", true, 0, ""},
        {true, {"T=FILTSE"}, "LEVSE", true, 0, ""},
        {false, {"T=FILT"}, "", true, 194, "Invalid argument for state space series type"},
        {true, {"T=STDRESID"}, "", true, 194, "Invalid argument for state space series type"},
        {false, {"T=NOSUCH"}, "", true, 194, "for state space series type NOSUCH"},
        {false, {}, "*", true, 715, "Procedure will overwrite original signal series"},
        {false,
         {},
         "A B",
         true,
         716,
         "Number of names does not match number of series in signal series procedure"},
        {true, {}, "A B", true, 716, "in state series procedure"},
        {false, {}, "X(-1)", true, 706, "Lags and leads not allowed in output series X(-1)"},
        {false, {}, "", true, 80, "Incomplete command in batch mode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names);
        // The mode decides what an empty list of names does: in a program it is error 80, while
        // interactively it opens the dialog, as the next test shows.
        programState().programRunning = c.program;
        const std::vector<vstring> options = optionWords(c.options);
        int code = c.states ? stateSpaceProcMakeStates : stateSpaceProcMakeSignals;
        (void)space.runCommand(code, options, vstring(c.names));
        EXPECT_EQ(errorCode(), c.code) << errorMessageText().toStdString();
        if (c.code != 0)
            EXPECT_NE(errorMessageText().toStdString().find(c.message), std::string::npos)
                << errorMessageText().toStdString();
        // Each case must start without an error, or the code of one would be read as the result of
        // the next.
        clearError();
        EXPECT_EQ(coefBits(), before);
    }
    programState().programRunning = false;
    const Member signal = member(space, "@SM_SIGNAL");
    const Member state = member(space, "@SM_STATE");
    const Member filteredSe = member(space, "@CURR_STATESE");
    ASSERT_EQ(signal.values.size(), 100u);
    const series *made = seriesNamed("NILE_S");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(valuesOf(made, 0, 100), signal.values);
    // Positions 100 to 104 are 1971-1975. They held 5.0 before, so NA shows that the whole series
    // was rewritten and not just the sample.
    for (int obs = 100; obs < 105; ++obs)
        EXPECT_TRUE(isNA(made->storage()[obs])) << obs;
    ASSERT_NE(seriesNamed("SV1"), nullptr);
    EXPECT_EQ(valuesOf(seriesNamed("SV1"), 0, 100), state.values);
    ASSERT_NE(seriesNamed("LEVSE"), nullptr);
    EXPECT_EQ(valuesOf(seriesNamed("LEVSE"), 0, 100), filteredSe.values);
    // "A B" was given for one signal and for one state. A null here shows that the number of names
    // was checked before the first series was made.
    EXPECT_EQ(seriesNamed("A"), nullptr);
    EXPECT_EQ(coefBits(), before);
}

TEST_F(Results, MakeSignalsThroughTheDialog)
{
    StateSpace &space = estimatedNile();
    const std::vector<std::uint64_t> before = coefBits();
    // The answers are queued before the command that will open the dialog, and each opening takes
    // the next one.
    platform::ScriptedDialogs &dialogs = platform::scriptedDialogs();
    int code = stateSpaceProcMakeSignals;
    // OK unchanged (what the terminal answers): the defaults, predicted signals as NILEF.
    dialogs.script("SSignalSelect").press(platform::buttonOk);
    (void)space.runCommand(code, {}, vstring());
    EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    ASSERT_NE(seriesNamed("NILEF"), nullptr);
    EXPECT_EQ(valuesOf(seriesNamed("NILEF"), 0, 100), member(space, "@PRED_SIGNAL").values);
    // The user's choice: smoothed disturbances under a name typed.
    dialogs.script("SSignalSelect").check(794).type(797, "dist").press(platform::buttonOk);
    (void)space.runCommand(code, {}, vstring());
    ASSERT_NE(seriesNamed("DIST"), nullptr);
    EXPECT_EQ(valuesOf(seriesNamed("DIST"), 0, 100), member(space, "@SM_SIGNALERR").values);
    // Names refused by the check open the dialog, again until they pass.
    dialogs.script("SSignalSelect").type(797, "a b").press(platform::buttonOk);
    // Two answers for one command. It starts with "*", refused because it would overwrite NILE, so
    // the dialog opens; "a b" is two names for one signal and opens it again; "*_x" passes and
    // gives NILE_X.
    dialogs.script("SSignalSelect").type(797, "*_x").press(platform::buttonOk);
    (void)space.runCommand(code, {}, vstring("*"));
    EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    EXPECT_NE(seriesNamed("NILE_X"), nullptr);
    // An unchanged answer that still fails ends with the check's error.
    dialogs.script("SSignalSelect").press(platform::buttonOk);
    (void)space.runCommand(code, {}, vstring("A B"));
    EXPECT_EQ(errorCode(), 716);
    // The check inside the dialog words its message differently from the command run in a program,
    // though the code is the same 716.
    EXPECT_EQ(platform::statusText(),
              "Number of names does not match number of series to be saved");
    clearError();
    // Cancel: nothing made, no error.
    dialogs.script("SStateSelect").type(797, "gone").press(platform::buttonCancel);
    code = stateSpaceProcMakeStates;
    (void)space.runCommand(code, {}, vstring());
    EXPECT_EQ(errorCode(), 0);
    // The name was typed before Cancel was pressed, so this shows that the typed text is dropped
    // as well.
    EXPECT_EQ(seriesNamed("GONE"), nullptr);
    EXPECT_EQ(coefBits(), before);
    // One run for each of the six answers queued above. More would mean that a dialog opened again
    // unexpectedly, fewer that a command went through without asking.
    EXPECT_EQ(dialogs.runs().size(), 6u);
}

TEST_F(Results, GroupsUpdatesAndTheCoefficientBracket)
{
    StateSpace &space = estimatedTwoSignals();
    programState().programRunning = true;
    // T picks the kind of result and N names the group that will hold the series.
    const std::vector<vstring> options = optionWords({"T=PRED", "N=G1"});
    int code = stateSpaceProcMakeStates;
    (void)space.runCommand(code, options, vstring("S1 S2"));
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    // The group asked for stays; its series hold the predicted states, NA after the sample.
    auto *group = dynamic_cast<series_list *>(wf->findObject(vstring("G1"), 0, false));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->count(), 2);
    const Member predicted = member(space, "@PRED_STATE");
    for (int j = 0; j < 2; ++j) {
        const series *s = seriesNamed(j == 0 ? "S1" : "S2");
        ASSERT_NE(s, nullptr);
        // Column j of the member covers elements j * 120 to (j + 1) * 120 - 1, so S2 is compared
        // with elements 120 to 239.
        EXPECT_EQ(valuesOf(s, 0, 120),
                  std::vector<double>(predicted.values.begin() + j * 120,
                                      predicted.values.begin() + (j + 1) * 120));
        for (int obs = 120; obs < 125; ++obs)
            EXPECT_TRUE(isNA(s->storage()[obs]));
    }
    // An unnamed group in a program goes; its series stay.
    code = stateSpaceProcMakeSignals;
    (void)space.runCommand(code, optionWords({"T=STDRESID"}), vstring("R1 R2"));
    EXPECT_EQ(errorCode(), 0);
    EXPECT_NE(seriesNamed("R2"), nullptr);
    // One name twice.
    (void)space.runCommand(code, {}, vstring("S1 S1"));
    // Two names for two signals pass the check of the count (716), so the repeated name is what is
    // refused.
    EXPECT_EQ(errorCode(), 717);
    EXPECT_NE(errorMessageText().toStdString().find("Duplicate name found in list of series"),
              std::string::npos);
    clearError();
    // MAKEENDOG: the group of the two signal series.
    code = stateSpaceProcMakeEndogenous;
    (void)space.runCommand(code, {}, vstring("g2"));
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    auto *signals = dynamic_cast<series_list *>(wf->findObject(vstring("G2"), 0, false));
    ASSERT_NE(signals, nullptr);
    ASSERT_EQ(signals->count(), 2);
    // The pointers are compared: the group must hold the workfile's own Y1 and Y2, not copies with
    // equal values.
    EXPECT_EQ(signals->getMember(0), wf->findObject(vstring("Y1"), 0, false));
    EXPECT_EQ(signals->getMember(1), wf->findObject(vstring("Y2"), 0, false));
    // UPDATECOEFS without coefficients.
    code = stateSpaceViewUpdateCoefficients;
    (void)space.runCommand(code, {}, vstring());
    // The two-signal model has coefCount 0, so there is nothing to copy into C and the command
    // reports an error instead of doing nothing.
    EXPECT_EQ(errorCode(), 24);
    EXPECT_NE(errorMessageText().toStdString().find("in state space specification"),
              std::string::npos);
    clearError();
}

TEST_F(Results, UpdateAndRestoreCoefficients)
{
    StateSpace &space = estimatedNile();
    // Values away from the estimates, so that the later equality can hold only if the update
    // really wrote to C.
    coefs()[0] = 0.5;
    coefs()[1] = 0.25;
    // Without a kept vector the restore says so and changes nothing.
    const std::vector<std::uint64_t> before = coefBits();
    // Called before any update command has run in this test, so there are no earlier values to go
    // back to.
    space.restoreCoefficients();
    EXPECT_EQ(platform::statusText(), "Cannot restore previous coefficient values");
    EXPECT_EQ(coefBits(), before);
    int code = stateSpaceViewUpdateCoefficients;
    (void)space.runCommand(code, {}, vstring());
    ASSERT_EQ(errorCode(), 0);
    // Exact equality, because the update copies the stored estimates and computes nothing.
    EXPECT_EQ(coefs()[0], space.coefs->storage()[0]);
    EXPECT_EQ(coefs()[1], space.coefs->storage()[1]);
    EXPECT_EQ(platform::statusText(), "Coefficient vector has been updated from Sspace object");
}

TEST_F(Results, ResultWithItsStandardError)
{
    StateSpace &space = estimatedNile();
    // The members are read first, before the handler is put in place by hand, and their copied
    // values serve as the figures to compare with.
    const Member smoothed = member(space, "@SM_SIGNAL");
    const Member smoothedSe = member(space, "@SM_SIGNALSE");
    const Member filteredSe = member(space, "@CURR_STATESE");
    // The scope object lives to the end of the test, so every run of the handler below happens
    // inside it.
    EstimatedCoefficientScope bracket(space);
    // The object owns the handler through its unique_ptr. The reference taken next is good only
    // until space.handler is replaced or reset.
    space.handler = std::make_unique<SSHandler>(&space, ssHandlerEstimationMode);
    SSHandler &handler = *space.handler;
    series_list values(1), ses(1);
    // Each list gets one series, for the one signal or one state of the model. runResultWithSE
    // fills series that are already there, so they have to exist before the first run.
    ASSERT_TRUE(addResultSeries(values, 1, true, vstring(), true));
    ASSERT_TRUE(addResultSeries(ses, 1, true, vstring(), true));
    // Each case: engine, kind, the title, the name, whether an SE companion exists.
    struct Case {
        int engine;
        std::uint32_t kind;
        const char *title;
        const char *name;
        int companion;
    };
    const Case cases[] = {
        {resultEngineSmoother, 32, "Smoothed", "Signal Estimate", 1},
        {resultEngineSmoother, 2048, "Smoothed", "Standardized Signal Disturbance", 0},
        {resultEngineFilter, 1024, "Filtered State", "Estimate", 1},
        {resultEngineFilter, 512, "One-step-ahead", "State Residual", 0},
    };
    for (const Case &c : cases) {
        vstring title, name;
        // Returns 1 when the standard errors were filled too and 0 for a kind that has none, such
        // as a residual or a standardized disturbance, even though a list for them is passed.
        EXPECT_EQ(handler.runResultWithSE(c.kind, c.engine, *handler.estimationSample, values, &ses,
                                          title, &name),
                  c.companion)
            << c.kind;
        EXPECT_EQ(title.toStdString(), c.title);
        EXPECT_EQ(name.toStdString(), c.name);
        // Every case writes into the same two series, so the values must be compared before the
        // next case overwrites them.
        const auto *v = dynamic_cast<const series *>(values.getMember(0));
        const auto *se = dynamic_cast<const series *>(ses.getMember(0));
        ASSERT_TRUE(v && se);
        // The member's states came from the smoother's fast pass, these from the full one.
        for (int t = 0; t < 100; ++t) {
            // Only the values of the smoothed signal get a tolerance; its standard errors must
            // equal the member's exactly.
            if (c.kind == 32) {
                expectNearRelative(v->storage()[t], smoothed.values[t], peerTolerance, "signal");
                EXPECT_EQ(se->storage()[t], smoothedSe.values[t]) << t;
            }
            if (c.kind == 1024)
                EXPECT_EQ(se->storage()[t], filteredSe.values[t]) << t;
        }
        // Position 104 is 1975, outside the sample the handler was given.
        EXPECT_TRUE(isNA(v->storage()[104]));
    }
    // A kind without a name of its own: 500.
    vstring title;
    // Null is accepted both for the list of standard errors and for the name, so the 0 and the
    // error here come from the kind.
    EXPECT_EQ(handler.runResultWithSE(2, resultEngineFilter, *handler.estimationSample, values,
                                      nullptr, title, nullptr),
              0);
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

TEST_F(Results, WildcardsRefusedForDuplicateSignals)
{
    makeWorkfile(freqAnnual, "1871", "1970");
    addSeries("NILE", kalman_testing::readColumn("nile.csv"));
    // The same signal stands twice and all variances are fixed numbers, so estimating needs no
    // start values in C.
    StateSpace &space =
        object("SS4", {"@signal nile = sv1 + [var = 15099]", "@signal nile = sv1 + [var = 15099]",
                       "@state sv1 = sv1(-1) + [var = 1469.1]"});
    space.estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    // In a program a refused name ends the command with its error; interactively it would open the
    // dialog.
    programState().programRunning = true;
    int code = stateSpaceProcMakeSignals;
    (void)space.runCommand(code, {}, vstring("*_f"));
    // "*_f" would turn both signals into NILE_F, one name for two series, so the pattern is
    // refused as a whole.
    EXPECT_EQ(errorCode(), 480);
    EXPECT_NE(errorMessageText().toStdString().find(
                  "Wildcard characters not allowed when there are expressions or duplicates"),
              std::string::npos);
    clearError();
    // A list of as many names is taken.
    (void)space.runCommand(code, {}, vstring("F1 F2"));
    EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    ASSERT_NE(seriesNamed("F2"), nullptr);
    // Two identical equations must give identical predictions, so the two series are compared with
    // each other and no outside figures are needed.
    EXPECT_EQ(valuesOf(seriesNamed("F1"), 0, 100), valuesOf(seriesNamed("F2"), 0, 100));
}

} // namespace
} // namespace zolvin
