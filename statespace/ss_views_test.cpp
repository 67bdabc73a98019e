// ss_views_test.cpp: the structure, state, residual-moment, Wald, signal-group and model-link
// views of a state-space object: structure texts and values of a three-state-element model on
// the data of testdata/make_views_statsmodels.py, values of a time-varying loading at an
// observation, the priors and the final state (statsmodels' Nile figures), the moments of the
// standardized residuals (numpy over statsmodels' filter), the Wald statistic by hand, the
// model-link text, the dispatch's recorded codes, and the workfile's coefficients left bit for
// bit as they were after every view, also after a failing one.
#include "statespace/ss_handler.h"

#include "command/command_interpreter.h"
#include "command/object_families.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/keyword.h"
#include "core/objects/model_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/views/graph_builder.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/model_commands.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "output/spreadsheet.h"
#include "output/table.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"
#include "statespace/kalman_test_models.h"
#include "statespace/ss_select.h"
#include "statespace/state_space.h"
#include "statespace/state_space_codes.h"
#include "statespace/state_space_family.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

using kalman_testing::readCsv;
using kalman_testing::readNumbers;

// Reads a two-column file of peer results into a map from figure name to value. Rows with fewer
// than two cells are skipped, and a repeated name keeps its last value. std::stod throws on text
// that is no number, so a second column must be numeric in each row that has one. The tests read
// the map with at(), which throws on a misspelt name instead of inserting a zero.
std::map<std::string, double> viewPeerFigures(const std::string &file)
{
    std::map<std::string, double> values;
    for (const auto &row : readCsv(file))
        if (row.size() >= 2)
            values[row[0]] = std::stod(row[1]);
    return values;
}

// A constant system: no series appears on a right-hand side, so its matrices are the same at all
// observations. c(1) is the signal's intercept, c(2) the loading of sv2 and c(5) the persistence
// of sv2; c(3), c(4) and c(6) are logarithms of variances, which keeps exp(...) positive whatever
// their values.
const char *const modelA[] = {
    "@signal y = c(1) + sv1 + c(2)*sv2 + [var = exp(c(3))]",
    "@state sv1 = sv1(-1) + [var = exp(c(4))]",
    "@state sv2 = c(5)*sv2(-1) + [var = exp(c(6))]",
};
// The loading of sv1 is the series x, so the coefficient matrices depend on the observation while
// the covariances stay constant. The state sv2 is declared but does not enter the signal.
const char *const modelB[] = {
    "@signal y = x*sv1 + [var = 1]",
    "@state sv1 = sv1(-1) + [var = exp(c(4))]",
    "@state sv2 = c(5)*sv2(-1) + [var = exp(c(6))]",
};

// The two-signal model of the filter's fixture with fixed numbers (no coefficients).
const char *const viewTwoSignalLines[] = {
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

// Coefficients of model A in the workfile.
constexpr double coefA[] = {1.5, 0.5, -1.2, -2.3, 0.6, -0.7};

// Fixture for the view tests. The builders below put data, coefficients and a state-space object
// into the workfile, and the readers turn a returned view into texts and numbers. Program flags,
// dialogs and hooks are process-wide, so a test may change them freely as long as TearDown puts
// them back. Objects added to the workfile are never deleted by the tests, while returned views
// belong to the caller unless the view is the object itself.
class Views : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the expression services and dialogs are installed
        // on top of it. The flags start as neither program nor command; tests switch one of them
        // on to choose between taking the first observation silently and asking for it.
        ExprTest::SetUp();
        installExpressionServices();
        installStateSpaceDialogs();
        programState().programRunning = false;
        programState().commandInProgress = false;
        dialogState().dialogsAvailable = true;
    }
    void TearDown() override
    {
        programState().programRunning = false;
        programState().commandInProgress = false;
        dialogState().dialogsAvailable = true;
        // A test's GraphRecorder is a local of the test body and is already destroyed when
        // TearDown runs, so the global pointer to it must be cleared here. The model family is
        // removed for a similar reason: MakeModel expects to begin without it.
        installGraphBuilder(nullptr);
        unregisterObjectFamily(typeModel);
        installModelHook(nullptr);
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    double *coefs() { return wf->coefs()->storage(); }
    std::vector<std::uint64_t> coefBits()
    {
        // Compares storage as bit patterns, not as doubles: a NaN then equals itself, and 0.0
        // differs from -0.0. Eight elements are read although the models use at most six, so a
        // stray write just past the used ones shows as well. The coefficient vector must hold at
        // least eight.
        std::vector<std::uint64_t> bits;
        for (int i = 0; i < 8; ++i)
            bits.push_back(std::bit_cast<std::uint64_t>(coefs()[i]));
        return bits;
    }
    StateSpace &object(const char *name, std::initializer_list<const char *> lines)
    {
        // The object is named before it is added to the workfile. Appending lines does not
        // estimate anything, so a test gets an unestimated object and must call estimate itself.
        // The returned reference stays usable while the workfile keeps the object.
        auto *space = new StateSpace(0);
        EXPECT_TRUE(space->rename(vstring(name), true, true));
        EXPECT_TRUE(wf->addObject(space));
        for (const char *line : lines)
            space->appendLine(line);
        return *space;
    }
    template <std::size_t N> StateSpace &object(const char *name, const char *const (&lines)[N])
    {
        // Same steps as the overload above, for the named line arrays: an array variable does not
        // convert to an initializer_list, so its length is deduced as N. A change to one overload
        // belongs in the other too.
        auto *space = new StateSpace(0);
        EXPECT_TRUE(space->rename(vstring(name), true, true));
        EXPECT_TRUE(wf->addObject(space));
        for (const char *line : lines)
            space->appendLine(line);
        return *space;
    }
    // The data of the structure views over 1950-1999, sample 1950-1999, model A's coefficients.
    void viewsData()
    {
        makeWorkfile(freqAnnual, "1950", "1999");
        std::vector<double> y, x;
        // The first column of the data file is not used; the values are y in the second and x in
        // the third, in workfile order from 1950.
        for (const auto &row : readNumbers("views_data.csv")) {
            y.push_back(row[1]);
            x.push_back(row[2]);
        }
        addSeries("Y", y);
        addSeries("X", x);
        // Indices here start at zero and coefficient names at one, so coefA[4] = 0.6 becomes c(5).
        // The elements after the sixth keep what the workfile gave them.
        for (int i = 0; i < 6; ++i)
            coefs()[i] = coefA[i];
    }
    // Nile's local level estimated to the criterion 1e-8 over 1871-1970 in a workfile to 1975.
    StateSpace &estimatedNile()
    {
        makeWorkfile(freqAnnual, "1871", "1975");
        addSeries("NILE", kalman_testing::readColumn("nile.csv"));
        // The sample stops five years before the workfile ends, so 100 observations are estimated
        // and there is room for the prediction of 1971 that the final state holds.
        EXPECT_TRUE(wf->currentSample()->parse(vstring("1871 1970"), 0));
        // Starting values on the log scale: exp(9.6) is about 14765 for the signal's variance and
        // exp(7.3) about 1480 for the level's.
        coefs()[0] = 9.6;
        coefs()[1] = 7.3;
        StateSpace &space = object("SS1", {"@signal nile = sv1 + [var = exp(c(1))]",
                                           "@state sv1 = sv1(-1) + [var = exp(c(2))]"});
        // The tight criterion brings the estimates close enough to the maximum for the comparisons
        // with the peer's figures, which allow a few units in the fourth decimal.
        const vstring tight[] = {vstring("C=1E-8")};
        space.estimate(tight);
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        return space;
    }
    // The two-signal model run by ML (one filter pass) over 1-120 of 1-125.
    StateSpace &estimatedTwoSignals()
    {
        makeWorkfile(freqUndated, "1", "125");
        EXPECT_TRUE(wf->currentSample()->parse(vstring("1 120"), 0));
        std::vector<double> y1, y2;
        for (const auto &row : readNumbers("partial_data.csv")) {
            y1.push_back(row[0]);
            y2.push_back(row[1]);
        }
        addSeries("Y1", y1);
        addSeries("Y2", y2);
        // The specification names m0 and p0 in its @mprior and @vprior lines, so both objects have
        // to be in the workfile before estimate is called.
        auto *m0 = new Vector(2);
        m0->storage()[0] = 0.5;
        m0->storage()[1] = -0.5;
        EXPECT_TRUE(m0->rename(vstring("M0"), true, true));
        EXPECT_TRUE(wf->addObject(m0));
        // The address takes column, then row, and the tests use the half with column <= row.
        // Element (0, 1) is therefore the one stored covariance, 0.3, and the prior variance reads
        // as 2 and 1 on the diagonal with 0.3 on both sides.
        auto *p0 = new TriangularMatrix(2);
        *p0->elementAddress(0, 0) = 2.0;
        *p0->elementAddress(0, 1) = 0.3;
        *p0->elementAddress(1, 1) = 1.0;
        EXPECT_TRUE(p0->rename(vstring("P0"), true, true));
        EXPECT_TRUE(wf->addObject(p0));
        StateSpace &space = object("SS3", viewTwoSignalLines);
        // With no coefficients in the specification there is nothing to maximize over, so no
        // options are needed and the object still ends up estimated.
        space.estimate({});
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        return space;
    }
    // The error code left by a step, cleared.
    static int takeError()
    {
        // Clearing matters as much as reading: a code left behind would be picked up by the next
        // check in the same test. Tests that also look at the message read errorCode() directly
        // and clear afterwards, since the message has to be read first.
        const int code = errorCode();
        clearError();
        return code;
    }
    static std::string text(Table &table, int col, int row)
    {
        // Column comes before row, and column 0 and row 0 hold the labels. A cell without text
        // reads as an empty string, so a comparison fails with a readable message instead of
        // dereferencing nothing.
        return table.cellText(col, row, false).value_or(vstring()).toStdString();
    }
    // A matrix table's element as stored (its shown text has fewer digits); a text table's
    // number as shown.
    static double number(Table &table, int col, int row)
    {
        if (auto *sheet = dynamic_cast<SpreadSheet *>(&table))
            if (auto *matrix = dynamic_cast<BaseMatrix *>(sheet->boundObject())) {
                // The label row and column shift the table by one against the matrix: cell (1, 1)
                // is element (0, 0). Column and row must both be at least 1 here, because a label
                // cell would give a negative index.
                int c = col - 1;
                int r = row - 1;
                // Both halves of a symmetric matrix are shown, but it is addressed with column <=
                // row. Table column 2, row 1 gives c = 1, r = 0 and is swapped to (0, 1), the
                // element that column 1, row 2 reaches directly.
                if (dynamic_cast<TriangularMatrix *>(matrix) && c > r)
                    std::swap(c, r);
                return *matrix->elementAddress(c, r);
            }

        // A missing cell and the text NA both become the missing value. Other text must begin with
        // a number, as std::stod throws otherwise.
        const std::optional<vstring> shown = table.cellText(col, row, true);
        if (!shown || shown->toStdString() == "NA")
            return naValue;
        return std::stod(shown->toStdString());
    }
    // Takes ownership of the view. A null view passes through without a failure, so the caller
    // decides whether null was expected; a view of another kind is a failure and is deleted. Never
    // pass a view that is the state-space object itself, as makeView can return: it would be
    // deleted while the workfile still holds it.
    static std::unique_ptr<Table> asTable(viewObject *view)
    {
        auto *table = dynamic_cast<Table *>(view);
        EXPECT_TRUE(table != nullptr || view == nullptr);
        if (!table)
            delete view;
        return std::unique_ptr<Table>(table);
    }
    double seriesAt(const char *name, int obs)
    {
        // The observation counts from zero at the start of the workfile, not of the sample: in a
        // workfile from 1950, the value of 1955 is at 5. A name that is not a series gives the
        // missing value.
        auto *s = dynamic_cast<series *>(wf->findObject(vstring(name), 0, false));
        return s ? *s->elementAddress(0, obs) : naValue;
    }
};

// --- Structure ---

TEST_F(Views, CoefficientDescriptionOfTwoStatesAndOneSignal)
{
    viewsData();
    StateSpace &space = object("SSA", modelA);
    // The first flag chooses coefficients over covariances, the second descriptions over values,
    // and the text is the date, empty when none is given.
    auto table = asTable(space.makeStructureView(true, true, vstring()));
    ASSERT_TRUE(table) << errorMessageText().toStdString();
    EXPECT_EQ(table->title().toStdString(), "Structural Coefficient Description");
    ASSERT_EQ(table->columnCount(), 4);
    ASSERT_EQ(table->rowCount(), 4);
    // The layout is the system written as a matrix: the columns are the constant and the current
    // states, the rows the states one period ahead followed by the signal. With labels, that makes
    // a 4 by 4 table.
    const char *const columns[] = {"CONST", "SV1", "SV2"};
    const char *const rows[] = {"SV1(1)", "SV2(1)", "Y"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(text(*table, k + 1, 0), columns[k]);
        EXPECT_EQ(text(*table, 0, k + 1), rows[k]);
    }
    // (row, column) of the texts the model fixes.
    const struct {
        // Listed as row then column, the reverse of the order text() takes. For example {2, 3,
        // "C(5)"} is the row SV2(1) under the column SV2, the coefficient of sv2(-1) in its own
        // equation.
        int row, col;
        const char *text;
    } cells[] = {
        {3, 1, "C(1)"}, {1, 2, "1"}, {2, 3, "C(5)"}, {1, 3, "0"},
        {2, 2, "0"},    {1, 1, "0"}, {3, 2, "1"},    {3, 3, "C(2)"},
    };
    for (const auto &cell : cells)
        EXPECT_EQ(text(*table, cell.col, cell.row), cell.text)
            << "row " << cell.row << " column " << cell.col;
}

TEST_F(Views, ValuesOfAConstantSystemNeedNoObservation)
{
    viewsData();
    StateSpace &space = object("SSA", modelA);
    // Coefficients: c and d at column 1, T and Z beside them.
    auto coefficients = asTable(space.makeStructureView(true, false, vstring()));
    ASSERT_TRUE(coefficients) << errorMessageText().toStdString();
    EXPECT_EQ(coefficients->title().toStdString(), "Structural Coefficient Values ");
    // Same layout as the description table. The second row ends in coefA[4] = 0.6, which is c(5),
    // and the signal's row reads 1.5, 1, 0.5 for its intercept and two loadings.
    const double expected[3][3] = {
        {0.0, 1.0, 0.0},
        {0.0, 0.0, coefA[4]},
        {coefA[0], 1.0, coefA[1]},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(number(*coefficients, c + 1, r + 1), expected[r][c]) << r << c;
    // Covariances: Q then H on the diagonal, no covariance between the errors.
    for (const bool description : {true, false}) {
        // Both forms share size and labels, so one loop checks them; they differ in title and in
        // whether a zero is the text "0" or a stored number.
        auto covariances = asTable(space.makeStructureView(false, description, vstring()));
        ASSERT_TRUE(covariances) << errorMessageText().toStdString();
        ASSERT_EQ(covariances->columnCount(), 4);
        ASSERT_EQ(covariances->rowCount(), 4);
        // Covariances have no constant, so the first column is already a state, and row and column
        // labels are the same errors in the same order.
        const char *const names[] = {"SV1", "SV2", "Y"};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(text(*covariances, k + 1, 0), names[k]);
        // The condition r != c is repeated because the diagonal must fall through both branches:
        // it is checked separately below, where it has model values.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (r != c && description)
                    EXPECT_EQ(text(*covariances, c + 1, r + 1), "0");
                else if (r != c)
                    EXPECT_EQ(number(*covariances, c + 1, r + 1), 0.0);
        if (!description) {
            EXPECT_EQ(covariances->title().toStdString(), "Structural Covariance Values ");
            // The order follows the equations' places in the table, not the coefficient numbers:
            // c(4) gives exp(-2.3), about 0.100, for SV1, c(6) gives exp(-0.7), about 0.497, for
            // SV2, and c(3) gives exp(-1.2), about 0.301, for Y.
            EXPECT_DOUBLE_EQ(number(*covariances, 1, 1), std::exp(coefA[3]));
            EXPECT_DOUBLE_EQ(number(*covariances, 2, 2), std::exp(coefA[5]));
            EXPECT_DOUBLE_EQ(number(*covariances, 3, 3), std::exp(coefA[2]));
        } else {
            EXPECT_EQ(covariances->title().toStdString(), "Structural Covariance Description");
        }
    }
}

TEST_F(Views, TimeVaryingValuesAtAnObservation)
{
    viewsData();
    StateSpace &space = object("SSB", modelB);
    const auto before = coefBits();
    // The date given: Z(Y, SV1) is X there.
    for (const char *date : {"1950", "1961"}) {
        auto table = asTable(space.makeStructureView(true, false, vstring(date)));
        ASSERT_TRUE(table) << errorMessageText().toStdString();
        EXPECT_EQ(table->title().toStdString(),
                  std::string("Structural Coefficient Values (t = \"") + date + "\")");
        // Column 2, row 3 is the loading of Y on SV1. The year minus 1950 is the observation's
        // index, so 1961 reads the twelfth value of X, at index 11.
        EXPECT_NEAR(number(*table, 2, 3), seriesAt("X", std::stoi(date) - 1950), 1e-15);
    }
    // A date outside the workfile.
    EXPECT_FALSE(space.makeStructureView(true, false, vstring("2050")));
    // A bad date is told apart from a cancelled dialog by this code: both return null, but
    // cancelling leaves no error.
    EXPECT_EQ(takeError(), 41);
    // In a program without a date: the sample's first observation.
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1955 1999"), 0));
    space.sampleText = command(vstring());
    // No dialog is scripted up to this point, so the view has to settle on an observation by
    // itself. The expected 1955 is the start of the sample, five observations after the start of
    // the workfile.
    programState().programRunning = true;
    auto first = asTable(space.makeStructureView(true, false, vstring()));
    ASSERT_TRUE(first) << errorMessageText().toStdString();
    EXPECT_NE(first->title().toStdString().find("(t = \"1955\")"), std::string::npos);
    EXPECT_EQ(number(*first, 2, 3), seriesAt("X", 5));
    programState().programRunning = false;
    // At the command: the dialog preset to the first observation; OK unchanged gives it back,
    // Cancel ends the view without an error.
    platform::TestDriver driver;
    programState().commandInProgress = true;
    // The answer is queued before the call because the dialog opens and closes inside
    // makeStructureView. Button 1 is OK and button 2 is Cancel.
    driver.scriptDialog("SAMPLESINGLEOBS").press(1);
    auto asked = asTable(space.makeStructureView(true, false, vstring()));
    ASSERT_TRUE(asked) << errorMessageText().toStdString();
    EXPECT_NE(asked->title().toStdString().find("(t = \"1955\")"), std::string::npos);
    EXPECT_EQ(number(*asked, 2, 3), seriesAt("X", 5));
    // Typing into control 202 replaces the preset date; 1970 lies twenty observations after 1950.
    driver.scriptDialog("SAMPLESINGLEOBS").type(202, "1970").press(1);
    auto typed = asTable(space.makeStructureView(true, false, vstring()));
    ASSERT_TRUE(typed);
    EXPECT_EQ(number(*typed, 2, 3), seriesAt("X", 20));
    driver.scriptDialog("SAMPLESINGLEOBS").press(2);
    EXPECT_FALSE(space.makeStructureView(true, false, vstring()));
    EXPECT_EQ(takeError(), 0);
    // The covariance structure is constant: no dialog, no observation.
    auto covariances = asTable(space.makeStructureView(false, false, vstring()));
    ASSERT_TRUE(covariances);
    EXPECT_EQ(covariances->title().toStdString(), "Structural Covariance Values ");
    // One comparison at the end covers all the paths above: a given date, a bad date, the
    // program's default, the dialog's answers and the cancelled dialog.
    EXPECT_EQ(coefBits(), before);
}

// --- States ---

TEST_F(Views, InitialStateOfAnUnestimatedObjectIsThePrior)
{
    viewsData();
    // Diffuse random walk and stationary AR(1): every state diffuse (T has a unit root).
    StateSpace &walk = object("SSA", modelA);
    // The first flag chooses the mean over the variance, the second the initial over the final
    // state.
    auto mean = asTable(walk.makeStateVectorView(true, true));
    ASSERT_TRUE(mean) << errorMessageText().toStdString();
    EXPECT_EQ(mean->title().toStdString(), "Initial State Vector");
    EXPECT_EQ(text(*mean, 0, 1), "SV1");
    // A diffuse prior has mean zero and no finite variance, which is why the matrix holds a NaN
    // there and the test asks isnan instead of comparing values.
    EXPECT_EQ(number(*mean, 1, 1), 0.0);
    auto variance = asTable(walk.makeStateVectorView(false, true));
    ASSERT_TRUE(variance);
    EXPECT_EQ(variance->title().toStdString(), "Initial State Covariance Matrix");
    EXPECT_TRUE(std::isnan(number(*variance, 1, 1)));
    // An AR(1) state alone: its stationary variance exp(c6) / (1 - c5^2).
    StateSpace &ar = object("SSAR", {"@signal y = sv2 + [var = exp(c(3))]",
                                     "@state sv2 = c(5)*sv2(-1) + [var = exp(c(6))]"});
    auto stationary = asTable(ar.makeStateVectorView(false, true));
    ASSERT_TRUE(stationary) << errorMessageText().toStdString();
    // The stationary variance solves V = c5^2 * V + exp(c6). With 0.6 and -0.7 that is 0.4966 / (1
    // - 0.36), about 0.776.
    EXPECT_NEAR(number(*stationary, 1, 1), std::exp(coefA[5]) / (1 - coefA[4] * coefA[4]), 1e-14);
    // No final state without estimates.
    EXPECT_FALSE(ar.makeStateVectorView(true, false));
    // The code is read without clearing it because the message is checked next; clearError follows
    // once both have been seen.
    EXPECT_EQ(errorCode(), 635);
    EXPECT_NE(errorMessageText().toStdString().find("Sspace"), std::string::npos);
    clearError();
}

TEST_F(Views, FinalStateAfterMaximumLikelihoodIsThePredictionBeyondTheSample)
{
    StateSpace &space = estimatedNile();
    const auto peer = viewPeerFigures("ml_statsmodels.csv");
    auto mean = asTable(space.makeStateVectorView(true, false));
    ASSERT_TRUE(mean) << errorMessageText().toStdString();
    EXPECT_EQ(mean->title().toStdString(), "Final State Vector");
    // The stored final state, shown as it is; the peer's within what the flat likelihood
    // leaves open along C(2).
    EXPECT_EQ(number(*mean, 1, 1), space.finalStateMean->storage()[0]);
    EXPECT_NEAR(number(*mean, 1, 1), peer.at("nile_final_state"), 5e-4);
    auto variance = asTable(space.makeStateVectorView(false, false));
    ASSERT_TRUE(variance);
    EXPECT_EQ(variance->title().toStdString(), "Final State Covariance Matrix");
    EXPECT_EQ(text(*variance, 1, 0), "SV1");
    EXPECT_EQ(number(*variance, 1, 1), *space.finalStateVar->elementAddress(0, 0));
    // The peer reports a root mean squared error and the view a variance, so the root is taken
    // before comparing.
    EXPECT_NEAR(std::sqrt(number(*variance, 1, 1)), peer.at("nile_final_rmse"), 3e-4);
    // The initial state of the estimation: the diffuse prior.
    auto initial = asTable(space.makeStateVectorView(false, true));
    ASSERT_TRUE(initial);
    EXPECT_TRUE(std::isnan(number(*initial, 1, 1)));
}

// --- Residual moments ---

TEST_F(Views, ResidualMomentsOfTheStandardizedErrors)
{
    StateSpace &space = estimatedTwoSignals();
    const auto peer = viewPeerFigures("views_statsmodels.csv");
    // The first flag chooses correlations over covariances and the second asks for standardized
    // errors.
    auto covariance = asTable(space.makeResidualMomentView(false, true));
    ASSERT_TRUE(covariance) << errorMessageText().toStdString();
    EXPECT_EQ(covariance->title().toStdString(), "Residual Covariance Matrix");
    EXPECT_EQ(text(*covariance, 1, 0), "Y1");
    EXPECT_EQ(text(*covariance, 0, 2), "Y2");
    // The single covariance is checked from both sides of the diagonal, so a view that filled in
    // one half alone would fail.
    const struct {
        int row, col;
        const char *name;
    } cells[] = {{1, 1, "cov_11"}, {2, 1, "cov_21"}, {1, 2, "cov_21"}, {2, 2, "cov_22"}};
    // The view and the data member must report the same matrix, hence the tighter 1e-14 between
    // them than against the peer. The pointer is taken from the reference, so it is not used after
    // the release below.
    ObjectRef member = space.evaluateDataMember(vstring("@RESIDCOV"));
    auto *stored = dynamic_cast<TriangularMatrix *>(member.obj);
    ASSERT_TRUE(stored);
    for (const auto &cell : cells) {
        const double shown = number(*covariance, cell.col, cell.row);
        EXPECT_NEAR(shown, peer.at(cell.name), 1e-9) << cell.name;
        // The larger index becomes the row and the smaller the column, which keeps the address in
        // the half with column <= row: cells (2, 1) and (1, 2) both lead to elementAddress(0, 1).
        const int r = std::max(cell.row, cell.col) - 1;
        const int c = std::min(cell.row, cell.col) - 1;
        EXPECT_NEAR(shown, *stored->elementAddress(c, r), 1e-14) << cell.name;
    }
    member.release();
    auto correlation = asTable(space.makeResidualMomentView(true, true));
    ASSERT_TRUE(correlation);
    EXPECT_EQ(correlation->title().toStdString(), "Residual Correlation Matrix");
    EXPECT_NEAR(number(*correlation, 1, 1), 1.0, 1e-15);
    EXPECT_NEAR(number(*correlation, 2, 2), 1.0, 1e-15);
    EXPECT_NEAR(number(*correlation, 1, 2), peer.at("cor_21"), 1e-9);
    // The unstandardized errors differ from the standardized ones.
    TriangularMatrix raw(2);
    {
        // The braces end the coefficient bracket before the comparison. It is opened ahead of the
        // handler, so the handler is built and run while the bracket is in force.
        EstimatedCoefficientScope bracket(space);
        space.handler = std::make_unique<SSHandler>(&space, ssHandlerEstimationMode);
        space.handler->residualMoments(raw, false, false);
    }
    // Guards the standardization flag: if it were ignored, the raw variance would equal cov_11 and
    // the checks above would still pass.
    EXPECT_GT(std::fabs(*raw.elementAddress(0, 0) - peer.at("cov_11")), 1e-3);
}

TEST_F(Views, ResidualMomentsNeedEstimates)
{
    viewsData();
    StateSpace &space = object("SSA", modelA);
    // A view that needs estimates returns null and leaves code 635 on an object that has only been
    // specified.
    EXPECT_FALSE(space.makeResidualMomentView(false, true));
    EXPECT_EQ(takeError(), 635);
}

// --- Wald ---

TEST_F(Views, WaldTestOfOneCoefficient)
{
    StateSpace &space = estimatedNile();
    const double b1 = space.coefs->storage()[0];
    const double v11 = *space.coefCov->elementAddress(0, 0);
    // The restriction is linear in c(1) with derivative 1, so the general quadratic form reduces
    // to the squared distance from 9.6 over the estimated variance of c(1).
    const double statistic = (b1 - 9.6) * (b1 - 9.6) / v11;
    // The chi-square(1) upper tail by hand: erfc(sqrt(W / 2)).
    const double probability = std::erfc(std::sqrt(statistic / 2.0));
    // The workfile's values are moved away from the estimates. A test that read them by mistake
    // would start from (1 - 9.6)^2 = 73.96 and miss the expected statistic, and estimates left
    // behind in the workfile would show in the bit comparison.
    coefs()[0] = 1.0;
    coefs()[1] = 2.0;
    const auto before = coefBits();
    auto table = asTable(space.makeWaldTest(vstring("c(1)=9.6")));
    ASSERT_TRUE(table) << errorMessageText().toStdString();
    EXPECT_EQ(coefBits(), before);
    bool titled = false;
    bool found = false;
    // Rows are found by their label, so the check does not depend on how many heading lines the
    // table has. The two flags make sure that the title and the statistic were both met, since a
    // loop that matched nothing would otherwise pass.
    for (int row = 0; row < table->rowCount(); ++row) {
        titled = titled || text(*table, 0, row) == "SSpace: SS1";
        // rfind with position 0 tests for a prefix: the label may carry more text after
        // "Chi-square".
        if (text(*table, 0, row).rfind("Chi-square", 0) != 0)
            continue;
        found = true;
        EXPECT_NEAR(number(*table, 1, row), statistic, 1e-10 * statistic);
        EXPECT_NEAR(number(*table, 3, row), probability, 1e-10);
    }
    EXPECT_TRUE(titled);
    EXPECT_TRUE(found);
    // The menu's test asks for the restrictions and is recorded as the output.
    platform::TestDriver driver;
    programState().commandInProgress = true;
    driver.scriptDialog("WALD").type(340, "c(1)=9.6").press(1);
    // The same restriction typed into control 340 must give the same text as the direct call. The
    // view carries the output's pane code, not the Wald code it was asked for.
    std::unique_ptr<Table> asked = asTable(space.makeView(stateSpaceViewWald, 1));
    ASSERT_TRUE(asked) << errorMessageText().toStdString();
    EXPECT_EQ(asked->paneCode(), stateSpaceViewOutput);
    EXPECT_EQ(asked->toDisplayText().toStdString(), table->toDisplayText().toStdString());
    driver.scriptDialog("WALD").press(2);
    EXPECT_FALSE(space.makeView(stateSpaceViewWald, 1));
    // Cancelling the restrictions dialog gives a null view without an error, as it does for the
    // observation dialog.
    EXPECT_EQ(takeError(), 0);
    programState().commandInProgress = false;
    // A bad restriction fails inside the bracket; the values stay.
    EXPECT_FALSE(space.makeWaldTest(vstring("c(9)=1")));
    // The exact code is left open; what counts is that there is an error and that the early exit
    // still restores the workfile.
    EXPECT_NE(takeError(), 0);
    EXPECT_EQ(coefBits(), before);
}

TEST_F(Views, WaldTestErrors)
{
    // Two different refusals: an estimated object without coefficients has nothing to test and
    // gives 24, while an object with a coefficient but no estimates gives 635.
    StateSpace &fixed = estimatedTwoSignals();
    EXPECT_FALSE(fixed.makeWaldTest(vstring("c(1)=0")));
    EXPECT_EQ(errorCode(), 24);
    EXPECT_NE(errorMessageText().toStdString().find("in state space"), std::string::npos);
    clearError();
    StateSpace &never =
        object("SSN", {"@signal y1 = c(1)*sv1 + [var = 1]", "@state sv1 = sv1(-1) + [var = 1]"});
    EXPECT_FALSE(never.makeWaldTest(vstring("c(1)=0")));
    EXPECT_EQ(takeError(), 635);
}

// --- Model-link text and MAKEMODEL ---

std::vector<std::string> linesOf(nobject *made)
{
    // Splits a text object into lines without taking ownership; an object of another kind gives no
    // lines. Carriage returns are dropped, so both line-end styles read alike. Empty lines are
    // kept, but a final line end adds none: "A\r\n\r\nB\r\n" gives "A", "" and "B".
    std::vector<std::string> lines;
    auto *textObject = dynamic_cast<TextObject *>(made);
    if (!textObject)
        return lines;
    std::string whole;
    textObject->copyTextTo(whole);
    std::string line;
    for (char ch : whole) {
        if (ch == '\r')
            continue;
        if (ch == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

TEST_F(Views, RepresentationTextOfTheNileModel)
{
    StateSpace &space = estimatedNile();
    // Error, name and prior lines are no equations; a comment is none either.
    space.appendLine("' the level");
    const auto before = coefBits();
    std::unique_ptr<nobject> made(space.makeRepresentationText(0));
    ASSERT_TRUE(made) << errorMessageText().toStdString();
    // The variance terms disappear, names come out in capitals and an empty line follows each
    // equation. The last empty string is that separator after the state equation.
    const std::vector<std::string> expected = {"NILE = SV1", "", "SV1 = SV1(-1)", ""};
    EXPECT_EQ(linesOf(made.get()), expected);
    EXPECT_EQ(coefBits(), before);
}

TEST_F(Views, RepresentationTextSubstitutesTheEstimatesAndDropsDeclarations)
{
    viewsData();
    // The signal is written without @signal, and declarations stand before and after the
    // equations, so the text has to pick the equations by kind and not by position.
    StateSpace &space =
        object("SSR", {"@ename e1", "@evar var(e1) = 1", "y = c(1)*sv1 + [var = 1]",
                       "@state sv1 = 0.5*sv1(-1) + [ename = e1]", "@mprior m0", "@vprior p0"});
    // Estimates set by hand: the text needs only them and the coefficient names.
    ASSERT_TRUE(space.classifySpecificationLines());
    // The name list, the count and the vector describe the same coefficients and must agree: one
    // name, a count of one and one element. Lines are classified first because no estimation has
    // done it.
    space.coefNames = command(vstring("C(1) "));
    space.estimated = 1;
    space.coefCount = 1;
    space.coefs = std::make_unique<Vector>(1);
    // The value differs from c(1) = 1.5 in the workfile, so the resulting text shows which of the
    // two was substituted.
    space.coefs->storage()[0] = -0.123456789012;
    const auto before = coefBits();
    std::unique_ptr<nobject> made(space.makeRepresentationText(0));
    ASSERT_TRUE(made) << errorMessageText().toStdString();
    char value[64];
    // Ten significant digits give 0.1234567890, and %g drops the trailing zero, so the text holds
    // -0.123456789. The 0.5 in the state equation is a literal and stays as written.
    std::snprintf(value, sizeof value, "%.10g", -0.123456789012);
    const std::vector<std::string> expected = {"Y = " + std::string(value) + "*SV1", "",
                                               "SV1 = 0.5*SV1(-1)", ""};
    EXPECT_EQ(linesOf(made.get()), expected);
    EXPECT_EQ(coefBits(), before);
    // Placeholders in the other mode.
    std::unique_ptr<nobject> placeholders(space.makeRepresentationText(1));
    ASSERT_TRUE(placeholders);
    // Mode 1 leaves a reference in place of the number, counted from one in the order of the
    // coefficient list.
    EXPECT_EQ(linesOf(placeholders.get()).front(), "Y = @COEF(1)*SV1");
}

TEST_F(Views, MakeModel)
{
    StateSpace &space = estimatedNile();
    // runCommand takes the code by reference and can replace it with the recorded one, so it needs
    // a variable. Null is returned on success as well as on failure here; only the error code
    // tells them apart.
    int code = stateSpaceProcMakeModel;
    // Without the model layer.
    EXPECT_EQ(space.runCommand(code, {}, vstring("M1")), nullptr);
    EXPECT_EQ(errorCode(), 950);
    EXPECT_NE(errorMessageText().toStdString().find("Models"), std::string::npos);
    clearError();
    // With it: a model of the estimated equations.
    installModelObject();
    EXPECT_EQ(space.runCommand(code, {}, vstring("M1")), nullptr);
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    auto *model = dynamic_cast<nobject *>(wf->findObject(vstring("M1"), 0, false));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->typeCode(), typeModel);
    const std::vector<std::string> lines = linesOf(model);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "NILE = SV1");
    // Unestimated.
    StateSpace &never =
        object("SSN", {"@signal nile = sv1 + [var = 1]", "@state sv1 = sv1(-1) + [var = 1]"});
    EXPECT_EQ(never.runCommand(code, {}, vstring("M2")), nullptr);
    EXPECT_EQ(takeError(), 635);
    // The refusal comes without side effects: no empty model is left under the requested name.
    EXPECT_FALSE(wf->findObject(vstring("M2"), 0, false));
}

// --- Signal group ---

TEST_F(Views, SignalSheetAndGraph)
{
    StateSpace &space = estimatedTwoSignals();
    auto sheet = asTable(space.makeEndogenousSheet());
    ASSERT_TRUE(sheet) << errorMessageText().toStdString();
    EXPECT_EQ(text(*sheet, 1, 0), "Y1");
    EXPECT_EQ(text(*sheet, 2, 0), "Y2");
    // The recorder stands in for the graph builder and keeps what would be drawn, so the test can
    // compare data instead of a picture. It has to stay alive while it is installed.
    GraphRecorder recorder;
    installGraphBuilder(&recorder);
    std::unique_ptr<viewObject> graph(space.makeEndogenousGraph());
    EXPECT_EQ(errorCode(), 0);
    ASSERT_EQ(recorder.graphs().size(), 1u);
    const RecordedGraph &drawn = recorder.graphs().front();
    EXPECT_TRUE(drawn.finished);
    EXPECT_EQ(drawn.graphType, 16);
    ASSERT_EQ(drawn.names.size(), 2u);
    EXPECT_EQ(drawn.names[0].toStdString(), "Y1");
    ASSERT_EQ(drawn.values.size(), 2u);
    const auto rows = readNumbers("partial_data.csv");
    // The span includes both ends, hence the added one: 0 to 119 would be 120 values. Positions in
    // the values count from drawn.first, while the file's rows are indexed by the observation
    // itself.
    ASSERT_EQ(drawn.values[1].size(), static_cast<std::size_t>(drawn.last - drawn.first + 1));
    for (int t = drawn.first; t <= drawn.last; ++t)
        for (int j = 0; j < 2; ++j) {
            const double value = drawn.values[j][static_cast<std::size_t>(t - drawn.first)];
            const double data = rows[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)];
            // A missing observation has to stay missing in the graph, and NaN never compares equal
            // to itself, so it needs its own branch.
            if (std::isnan(data))
                EXPECT_TRUE(std::isnan(value));
            else
                EXPECT_EQ(value, data);
        }
}

// --- Dispatch: recorded codes and the coefficients left as they were ---

TEST_F(Views, SignalGroupKeepsTheEstimatedCoefficientList)
{
    // The group classifies the text again; the coefficients of the estimates stay listed, so
    // the views that read them without a handler still have them.
    StateSpace &space = estimatedNile();
    // A copy is taken before the sheet is made, because comparing the member with itself
    // afterwards would prove nothing.
    const vstring names(space.coefNames);
    std::unique_ptr<viewObject> sheet(space.makeEndogenousSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(space.coefCount, 2);
    EXPECT_EQ(vstring(space.coefNames), names);
    std::unique_ptr<viewObject> covariance(space.makeCoefficientCovarianceView());
    EXPECT_TRUE(covariance);
    std::unique_ptr<DenseTable> output = space.makeOutputTable();
    ASSERT_TRUE(output);
    EXPECT_NE(output->toDisplayText().toStdString().find("C(2)"), std::string::npos);
}

TEST_F(Views, CommandsRecordTheirViewCodes)
{
    StateSpace &space = estimatedNile();
    GraphRecorder recorder;
    installGraphBuilder(&recorder);
    // Options shift the base code: for the structure view C adds 1 and V adds 2, so 2 becomes 3, 4
    // or 5 with both. C adds 1 for the states, G turns 13 into 14, and the Wald test is recorded
    // as 1, the output. Both cases of the letters appear because options ignore case.
    const struct {
        int code;
        std::vector<const char *> options;
        const char *arguments;
        int recorded;
    } commands[] = {
        {stateSpaceViewStructure, {}, "", 2},     {stateSpaceViewStructure, {"C"}, "", 3},
        {stateSpaceViewStructure, {"v"}, "", 4},  {stateSpaceViewStructure, {"C", "V"}, "", 5},
        {stateSpaceViewInitialState, {}, "", 20}, {stateSpaceViewInitialState, {"C"}, "", 21},
        {stateSpaceViewFinalState, {}, "", 22},   {stateSpaceViewFinalState, {"c"}, "", 23},
        {stateSpaceViewEndogenous, {}, "", 13},   {stateSpaceViewEndogenous, {"G"}, "", 14},
        {stateSpaceViewWald, {}, "c(2)=7", 1},
    };
    // Values unlike the estimates, so a view that left its estimates in the workfile would change
    // the bits.
    coefs()[0] = 0.25;
    coefs()[1] = -0.75;
    const auto before = coefBits();
    for (const auto &command : commands) {
        std::vector<vstring> options;
        for (const char *option : command.options)
            options.emplace_back(option);
        // A fresh copy for each command: the call overwrites it with the recorded code, while the
        // table keeps the requested one for the failure messages.
        int code = command.code;
        std::unique_ptr<viewObject> view(
            space.runCommand(code, options, vstring(command.arguments)));
        EXPECT_EQ(takeError(), 0) << command.code;
        EXPECT_EQ(code, command.recorded) << command.code;
        // The graph goes to the recorder, so its return value is not required; its error code,
        // recorded code and coefficients are still checked.
        if (command.recorded != 14)
            EXPECT_TRUE(view) << command.code;
        EXPECT_EQ(coefBits(), before) << command.code;
    }
    // The menu views under their recorded codes.
    const struct {
        int code;
        int pane;
    } menus[] = {{2, 1},   {3, 1},   {4, 1},   {5, 1},   {11, 11}, {12, 12},
                 {13, 13}, {20, 20}, {21, 21}, {22, 22}, {23, 23}};
    for (const auto &menu : menus) {
        viewObject *view = space.makeView(menu.code, 1);
        EXPECT_EQ(takeError(), 0) << menu.code;
        ASSERT_TRUE(view) << menu.code;
        EXPECT_EQ(view->paneCode(), menu.pane) << menu.code;
        EXPECT_EQ(coefBits(), before) << menu.code;
        // A view may be the object itself, which the workfile holds, so it is deleted only when it
        // is a separate object. This is also why no unique_ptr takes it at once.
        if (view != &space)
            delete view;
    }
    // A failing view restores the values too.
    int code = stateSpaceViewWald;
    EXPECT_FALSE(space.runCommand(code, {}, vstring("c(1)")));
    EXPECT_NE(takeError(), 0);
    EXPECT_EQ(coefBits(), before);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// --- MAKEFILTER and the codes of the keyword table and the menus ---

std::string valueText(double value)
{
    // Ten significant digits, the precision expected of substituted estimates. The longest result,
    // a sign, ten digits, a point and a three-digit exponent, needs 17 characters, well within the
    // buffer.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

TEST_F(Views, MakeFilterFreezesTheEstimatesIntoANewObject)
{
    StateSpace &space = estimatedNile();
    ASSERT_EQ(space.estimated, 1);
    // A line with starting values has no meaning once the coefficients are numbers, and the
    // expected text below shows that it is not carried over.
    space.appendLine("@param c(1) 9.6 c(2) 7.3");
    coefs()[0] = 0.25;
    coefs()[1] = -0.75;
    const auto before = coefBits();
    // 2026-03-04 17:09 UTC, the test clock's local time.
    platform::TestClock clock(1772644140);
    platform::ScopedClock fixed(clock);
    int code = lookupKeyword(stateSpaceKeywordTable(), "makefilter");
    ASSERT_EQ(code, stateSpaceProcMakeFilter);
    const vstring name[] = {vstring("f1")};
    // The new object's name can come as the argument, as here, or as the option, as in the two
    // later calls.
    EXPECT_EQ(space.runCommand(code, {}, vstring("f1")), nullptr);
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    EXPECT_EQ(code, stateSpaceProcMakeFilter);
    EXPECT_EQ(coefBits(), before);
    auto *filter = asStateSpace(wf->findObject(vstring("F1"), 0, false));
    ASSERT_NE(filter, nullptr);
    const std::string c1 = valueText(space.coefs->storage()[0]);
    const std::string c2 = valueText(space.coefs->storage()[1]);
    // The whole text is compared, line ends included. The workfile holds 0.25 and -0.75 at this
    // point, so matching c1 and c2 proves that the numbers come from the estimates.
    EXPECT_EQ(std::string(filter->view()), "' Created from Sspace SS1 on 03/04/26 at 17:09\r\n\r\n"
                                           "@SIGNAL NILE = SV1 + [VAR = EXP(" +
                                               c1 + ")]\r\n\r\n@STATE SV1 = SV1(-1) + [VAR = EXP(" +
                                               c2 + ")]\r\n");
    // The new object has to be estimated on its own before it has results, but it already carries
    // the source's sample, without which the likelihoods below could not be compared.
    EXPECT_EQ(filter->estimated, 0);
    EXPECT_EQ(vstring(filter->sampleText), vstring(space.sampleText));
    // Its ML runs the filter alone at the estimates: SS1's likelihood.
    filter->estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    ASSERT_EQ(filter->estimated, 1);
    // No coefficient is left to estimate, so a single filter pass gives the result.
    EXPECT_EQ(filter->coefCount, 0);
    ASSERT_GE(filter->messageCount(), 1);
    EXPECT_EQ(filter->messages[0].toStdString(), "Method: Kalman filter");
    // The tolerance is relative to a likelihood of this size, about 6.5e-7. Rounding the estimates
    // to ten digits hardly moves the value, because the likelihood is flat at its maximum.
    EXPECT_NEAR(filter->logLikelihood, space.logLikelihood, 1e-9 * 645.2);
    EXPECT_EQ(coefBits(), before);

    // A name held by an object of another kind: the naming error is shown, the new object
    // stays unnamed (and, without windows, goes); the series keeps its name.
    addSeries("TAKEN", std::vector<double>(105, 1.0));
    // The count is compared before and after because a shown error is no longer pending: the code
    // reads 0, and the log is the trace that exactly one was reported.
    const unsigned shown = ErrorLog::count();
    const vstring taken[] = {vstring("taken")};
    code = stateSpaceProcMakeFilter;
    (void)space.runCommand(code, taken, vstring());
    EXPECT_EQ(errorCode(), 0);
    EXPECT_EQ(ErrorLog::count(), shown + 1);
    EXPECT_EQ(wf->findObject(vstring("TAKEN"), 0, false)->typeCode(), typeSeries);
    EXPECT_EQ(coefBits(), before);

    // Unestimated: 635 naming the kind.
    StateSpace &plain = object("SS2", {"@signal nile = sv1", "@state sv1 = sv1(-1)"});
    code = stateSpaceProcMakeFilter;
    (void)plain.runCommand(code, name, vstring());
    EXPECT_EQ(errorCode(), 635);
    EXPECT_NE(errorMessageText().toStdString().find("Sspace"), std::string::npos);
    clearError();
}

// The command ids of a popup, depth first, in the order shown.
void collectIds(const platform::Menu &menu, std::vector<int> &ids)
{
    for (int i = 0; i < menu.itemCount(); ++i) {
        // An item that opens a submenu contributes the submenu's ids in its place and not its own;
        // separators are left out.
        const platform::MenuItem *item = menu.itemAt(i);
        if (item->popup)
            collectIds(*item->popup, ids);
        else if (!item->separator)
            ids.push_back(item->id);
    }
}

TEST(StateSpaceMenus, PopupsHoldTheItemsInOrder)
{
    const std::optional<platform::Menu> menu = platform::loadMenu("ViewEq");
    ASSERT_TRUE(menu);
    auto ids = [&](int popup) {
        std::vector<int> found;
        // A popup that does not exist gives an empty list, so the comparison fails with both lists
        // printed instead of following a null pointer.
        if (const platform::Menu *shown = menu->popupAt(popup))
            collectIds(*shown, found);
        return found;
    };
    auto items = [](std::initializer_list<int> codes) {
        std::vector<int> made;
        // Menu ids are the family's codes plus 1000, so view 2 is item 1002. Estimate is the
        // exception and keeps its id 204.
        for (int code : codes)
            made.push_back(code == 204 ? 204 : 1000 + code);
        return made;
    };
    // Vectors compare element by element, so an item moved, doubled or missing fails. Popups 54
    // and 55 are the view and procedure menus of an estimated object; 57 and 58 are the shorter
    // ones for an object without estimates.
    EXPECT_EQ(ids(54), items({0,  2,  3,  4,  5,  1,  16, 8,  9,  10, 6, 7,
                              15, 13, 14, 11, 12, 24, 20, 21, 22, 23, 80}));
    EXPECT_EQ(ids(55), items({34, 204, 35, 30, 31, 32, 37, 36, 38, 33}));
    EXPECT_EQ(ids(57), items({0, 2, 3, 4, 5, 16, 8, 9, 13, 14, 20, 21, 80}));
    EXPECT_EQ(ids(58), items({34, 204}));
    // Every item but Estimate is a command of the family's windows, once.
    const ObjectFamily &family = stateSpaceFamily();
    EXPECT_TRUE(family.estimateInteractively);
    for (int id : ids(54))
        EXPECT_TRUE(findViewItem(family, id - 1000)) << id;
    for (int id : ids(55)) {
        if (id == 204)
            continue;
        // Counts a code among the views and among the procedures. A sum of 0 would be a menu item
        // that does nothing, and 2 one that could be understood in two ways.
        int found = findViewItem(family, id - 1000) ? 1 : 0;
        for (const FamilyMenuItem &item : family.procedureItems)
            found += item.code == id - 1000 ? 1 : 0;
        EXPECT_EQ(found, 1) << id;
    }
}

TEST_F(Views, KeywordAndMenuCodesReachTheirBuilders)
{
    StateSpace &space = estimatedNile();
    GraphRecorder recorder;
    installGraphBuilder(&recorder);
    // Several words lead to one code, including shortened and singular forms, so each spelling is
    // looked up separately.
    const struct {
        const char *word;
        int code;
    } words[] = {{"default", 1},      {"spec", 0},     {"text", 0},         {"stats", 1},
                 {"output", 1},       {"ml", 101},     {"makeresids", 104}, {"makeresid", 104},
                 {"makefilter", 106}, {"append", 107}, {"add", 107},        {"forc", 108}};
    for (const auto &word : words)
        EXPECT_EQ(lookupKeyword(stateSpaceKeywordTable(), word.word), word.code) << word.word;

    // GRAD with both G and T: a syntax error in the options and nothing made.
    int code = stateSpaceViewGradients;
    // G and T ask for two different forms of the same view, so giving both is refused instead of
    // one silently winning.
    const vstring both[] = {vstring("g"), vstring("t")};
    EXPECT_EQ(space.runCommand(code, both, vstring()), nullptr);
    EXPECT_EQ(errorCode(), 14);
    EXPECT_NE(errorMessageText().toStdString().find("in options"), std::string::npos);
    clearError();
    // MAKERESIDS is not available: a failure, never a silent success.
    code = stateSpaceProcMakeResiduals;
    EXPECT_EQ(space.runCommand(code, {}, vstring()), nullptr);
    EXPECT_EQ(errorCode(), 950);
    EXPECT_NE(errorMessageText().toStdString().find("MAKERESIDS"), std::string::npos);
    clearError();
    // Codes without a view make nothing and report nothing.
    for (int none : {17, 18, 19, 25, 26, 27, 28, 29, 39}) {
        EXPECT_EQ(space.makeView(none, 1), nullptr) << none;
        EXPECT_EQ(errorCode(), 0) << none;
    }
    // The menus by estimation.
    EXPECT_EQ(space.viewMenuIndex(), 54);
    EXPECT_EQ(space.procMenuIndex(), 55);
    // Unestimated: STATS reports 635; the default view (SHOW, a window) is the text.
    StateSpace &plain = object("SS2", {"@signal nile = sv1", "@state sv1 = sv1(-1)"});
    EXPECT_EQ(plain.viewMenuIndex(), 57);
    EXPECT_EQ(plain.procMenuIndex(), 58);
    // The keyword and the default view share code 1 but behave differently without estimates: the
    // command reports 635, while makeView falls back to the object itself, whose view is its text.
    code = lookupKeyword(stateSpaceKeywordTable(), "stats");
    EXPECT_EQ(plain.runCommand(code, {}, vstring()), nullptr);
    EXPECT_EQ(errorCode(), 635);
    EXPECT_NE(errorMessageText().toStdString().find("Sspace"), std::string::npos);
    clearError();
    EXPECT_EQ(plain.makeView(stateSpaceViewOutput, 1), &plain);
    EXPECT_EQ(errorCode(), 0);
}

} // namespace
} // namespace zolvin
