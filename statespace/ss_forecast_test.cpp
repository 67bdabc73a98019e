// ss_forecast_test.cpp: FORECAST of a state-space object against statsmodels
// (testdata/make_forecast_statsmodels.py: Nile's local level with fixed variances), its option
// words, names, checks and dialog, and the result graphs (SIGNALGRAPHS, STATEGRAPHS, RESIDS and
// the forecast graph) read from the graph recorder's data matrices.
#include "statespace/ss_forecast.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "equation/views/graph_builder.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "statespace/kalman_test_models.h"
#include "statespace/ss_select.h"
#include "statespace/state_space.h"
#include "statespace/state_space_codes.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using kalman_testing::readCsv;
using kalman_testing::readNumbers;

// Observations of 1871 .. 1970 in the workfile.
constexpr int year1871 = 0;
// Observation indexes count from 0 at 1871, so 1951 is 1951 - 1871 = 80. It is also the first
// observation after the estimation sample of nileFixed.
constexpr int year1951 = 80;
constexpr int years = 100;
// Relative for values above 1 and absolute below. A forecast near 866 may differ by about 8.7e-7.
constexpr double forecastTolerance = 1e-9;

// The columns of forecast_statsmodels.csv by name, one value per year 1871-1970.
std::map<std::string, std::vector<double>> peerColumns()
{
    const auto header = readCsv("forecast_statsmodels.csv");
    std::map<std::string, std::vector<double>> columns;
    // The names stand in the order of the file's columns and are matched by position, so a column
    // added to the file must be added here at the same place.
    const std::vector<std::string> names = {"year",       "dynamic",  "dynamic_se", "onestep",
                                            "onestep_se", "smoothed", "nstep4",     "nstep4_se",
                                            "user",       "user_se"};
    for (const auto &row : readNumbers("forecast_statsmodels.csv"))
        for (std::size_t col = 0; col < names.size() && col < row.size(); ++col)
            columns[names[col]].push_back(row[col]);
    // A missing or extra row shows up here, before a comparison by year could shift.
    EXPECT_EQ(columns["year"].size(), static_cast<std::size_t>(years));
    return columns;
}

std::vector<vstring> forecastOptions(std::initializer_list<const char *> words)
{
    // Commands take a fixed number of option slots. The words fill the first ones and the rest
    // stay empty, so a test may pass at most optionSlotCount words.
    std::vector<vstring> slots(optionSlotCount);
    std::size_t i = 0;
    for (const char *word : words)
        slots[i++] = vstring(word);
    return slots;
}

// The fixture sets process-wide state (the graph builder, the program flag, the dialog flag) and
// the helpers below work on the current workfile wf. Tests make the workfile first, then the
// objects, then choose the sample.
class Forecast : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        installStateSpaceDialogs();
        // The recorder is shared by all tests, so graphs left by an earlier one are cleared next.
        installGraphBuilder(&graphRecorder());
        graphRecorder().clear();
        // With a program running, nobodyAnswers is true, so a refused command ends in an error
        // code the tests can read instead of opening a dialog.
        programState().programRunning = true;
        // Dialogs are marked available so that a test can turn them on by clearing programRunning
        // alone.
        dialogState().dialogsAvailable = true;
    }
    void TearDown() override
    {
        // Undone before the base fixture is torn down, so later tests see no running program and
        // no recorder.
        programState().programRunning = false;
        installGraphBuilder(nullptr);
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    StateSpace &object(const char *name, std::initializer_list<const char *> lines)
    {
        // The object is named before it joins the workfile and isn't deleted here. The lines are
        // appended afterwards, one specification line each.
        auto *space = new StateSpace(0);
        EXPECT_TRUE(space->rename(vstring(name), true, true));
        EXPECT_TRUE(wf->addObject(space));
        for (const char *line : lines)
            space->appendLine(line);
        return *space;
    }
    // Nile's local level with the variances fixed, run over 1871-1950 of 1871-1970; the
    // workfile's C holds values of its own, which every forecast must leave bit for bit.
    StateSpace &nileFixed()
    {
        // The workfile reaches to 1970 while the estimation stops at 1950. That leaves 80
        // estimation observations and 20 years in which forecasts can be held against the peer
        // values.
        makeWorkfile(freqAnnual, "1871", "1970");
        addSeries("NILE", kalman_testing::readColumn("nile.csv"));
        wf->coefs()->storage()[0] = 0.1;
        wf->coefs()->storage()[1] = -7.25;
        EXPECT_TRUE(wf->currentSample()->parse(vstring("1871 1950"), 0));
        StateSpace &space = object(
            "SS4", {"@signal nile = sv1 + [var = 15099]", "@state sv1 = sv1(-1) + [var = 1469.1]"});
        // Both variances are numbers and the equations name no coefficient, so the run fits
        // nothing and the results can be compared with a model of the same fixed variances.
        space.estimate({});
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        EXPECT_EQ(space.estimated, 1);
        return space;
    }
    void setSample(const char *text) { ASSERT_TRUE(wf->currentSample()->parse(vstring(text), 0)); }
    // FORECAST with the options and names; the error code (cleared) and its message.
    int run(StateSpace &space, std::initializer_list<const char *> options, const char *names,
            std::string *message = nullptr)
    {
        // runCommand takes the code by reference. It must come back unchanged.
        int code = stateSpaceProcForecast;
        (void)space.runCommand(code, forecastOptions(options), vstring(names));
        EXPECT_EQ(code, stateSpaceProcForecast);
        // Code and message are read before clearError, which would lose them. Clearing matters
        // because the forecast methods return at once while an error is pending, so one failed
        // case would otherwise silence the next.
        const int failed = errorCode();
        if (message)
            *message = errorMessageText().toStdString();
        clearError();
        return failed;
    }
    std::vector<double> values(const char *name)
    {
        const auto *s = dynamic_cast<series *>(wf->findObject(vstring(name), 0, false));
        EXPECT_NE(s, nullptr) << name;
        // The empty result of a missing series makes expectColumn fail on the size check instead
        // of reading through null.
        if (!s)
            return {};
        // A copy of the first 100 values, so a later forecast into the same series doesn't change
        // what a test already holds.
        return std::vector<double>(s->storage(), s->storage() + years);
    }
    std::uint64_t coefBits(int i)
    {
        // Comparing bits catches a change too small for a tolerance, and also one between two NAs.
        return std::bit_cast<std::uint64_t>(wf->coefs()->storage()[i]);
    }
};

void expectColumn(const std::vector<double> &actual, const std::vector<double> &expected, int first,
                  int last, const std::string &what)
{
    // Equal sizes are required first, since the loop indexes both vectors by the same observation.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (int obs = 0; obs < static_cast<int>(actual.size()); ++obs) {
        // Outside the range the series must be NA. This checks that a forecast clears its target
        // and writes no observation beyond the sample.
        if (obs < first || obs > last) {
            EXPECT_TRUE(isNA(actual[obs])) << what << " at " << 1871 + obs;
            continue;
        }
        const double e = expected[obs];
        EXPECT_NEAR(actual[obs], e, forecastTolerance * std::max(1.0, std::fabs(e)))
            << what << " at " << 1871 + obs;
    }
}

TEST_F(Forecast, RunsAgainstStatsmodels)
{
    auto peer = peerColumns();
    StateSpace &space = nileFixed();
    // Taken after the estimation and compared at the very end, so the check covers all four
    // forecasts in between.
    const std::uint64_t c1 = coefBits(0), c2 = coefBits(1);
    setSample("1951 1970");
    // Dynamic from the filter's prediction just after the estimation sample.
    ASSERT_EQ(run(space, {}, "@signal nf @signalse nse"), 0);
    expectColumn(values("NF"), peer["dynamic"], year1951, years - 1, "NF");
    expectColumn(values("NSE"), peer["dynamic_se"], year1951, years - 1, "NSE");
    // Two values are pinned in the test itself, so a regenerated peer file can't shift the
    // expected results unnoticed.
    EXPECT_NEAR(values("NF")[year1951], 866.395792402, 1e-9);
    EXPECT_NEAR(values("NSE")[years - 1], 220.257026998, 1e-9);
    // Four steps ahead: the windows from 1948 take the estimation run's states (to 1951), the
    // later ones the run beyond it.
    ASSERT_EQ(run(space, {"m=n", "n=4"}, "@signal nf4 @signalse nse4"), 0);
    // Of the 20 windows, the starts 1948 to 1951 (77 to 80) read the estimation's run and the 16
    // starts 1952 to 1967 (81 to 96) read the run beyond it. A wrong offset between the two would
    // show from 1955 on.
    expectColumn(values("NF4"), peer["nstep4"], year1951, years - 1, "NF4");
    expectColumn(values("NSE4"), peer["nstep4_se"], year1951, years - 1, "NSE4");
    // Inside the estimation sample: one step ahead is the filter's prediction, the smoothed
    // method the smoother's signal.
    setSample("1871 1950");
    // With n=1 each window is a single year, from w0 = 0 to wL = 79. No window starts after the
    // estimation sample, so the run beyond it isn't needed.
    ASSERT_EQ(run(space, {"m=n", "n=1"}, "@signal n1 @signalse n1se"), 0);
    expectColumn(values("N1"), peer["onestep"], year1871, year1951 - 1, "N1");
    expectColumn(values("N1SE"), peer["onestep_se"], year1871, year1951 - 1, "N1SE");
    // Index 30 is 1901, well inside the sample, where the diffuse start has faded from the
    // prediction.
    EXPECT_NEAR(values("N1")[30], 984.55449439, 1e-8);
    ASSERT_EQ(run(space, {"m=s"}, "@signal ns"), 0);
    // The smoothed method reads NILE over the forecast sample, so its values differ from the
    // one-step predictions above.
    expectColumn(values("NS"), peer["smoothed"], year1871, year1951 - 1, "NS");
    EXPECT_NEAR(values("NS")[0], 1111.66802226, 1e-8);
    EXPECT_EQ(coefBits(0), c1);
    EXPECT_EQ(coefBits(1), c2);
}

TEST_F(Forecast, UserInitialStateAndStates)
{
    auto peer = peerColumns();
    StateSpace &space = nileFixed();
    // The model has one state, so the mean needs one row and the variance is 1 by 1.
    auto *m0 = new Vector(1);
    m0->storage()[0] = 1000;
    ASSERT_TRUE(m0->rename(vstring("M0"), true, true));
    ASSERT_TRUE(wf->addObject(m0));
    auto *v0 = new TriangularMatrix(1);
    *v0->elementAddress(0, 0) = 100;
    ASSERT_TRUE(v0->rename(vstring("V0"), true, true));
    ASSERT_TRUE(wf->addObject(v0));
    setSample("1951 1970");
    // The options name the objects in lower case; the lookup raises the names to upper case and
    // finds M0 and V0. All four output kinds are asked for at once and come from one filter run.
    ASSERT_EQ(run(space, {"i=u", "mprior=m0", "vprior=v0"},
                  "@signal nu @signalse nuse @state lev @statese levse"),
              0);
    expectColumn(values("NU"), peer["user"], year1951, years - 1, "NU");
    expectColumn(values("NUSE"), peer["user_se"], year1951, years - 1, "NUSE");
    // The first year's signal variance is the given state variance plus the signal's own: 100 +
    // 15099 = 15199, a standard error of about 123.28.
    EXPECT_NEAR(values("NUSE")[year1951], std::sqrt(100.0 + 15099.0), 1e-9);
    // The state and its SE: mean 1000, variance 100 + k 1469.1 (hand computation).
    for (int k = 0; k < 20; ++k) {
        // Exact equality holds because the state equation carries the mean over with coefficient 1
        // and the dynamic method reads no data. The variance grows each year; at k = 19 it is
        // 28012.9, a standard error of about 167.37.
        EXPECT_EQ(values("LEV")[year1951 + k], 1000.0);
        EXPECT_NEAR(values("LEVSE")[year1951 + k], std::sqrt(100.0 + k * 1469.1), 1e-9);
    }
    // The program's own initial state, the estimation's diffuse prior, wherever the forecast
    // starts: mean 0, variance 1e6 x 15099 (the largest of 1, H and Q), so the 1951 signal's
    // variance is 1e6 x 15099 + 15099 (hand computation).
    ASSERT_EQ(run(space, {"i=e"}, "@signal ne @signalse nese"), 0);
    EXPECT_EQ(values("NE")[year1951], 0.0);
    // The standard error is about 122878, so the tolerance is wider here than for the forecasts
    // near 1000.
    EXPECT_NEAR(values("NESE")[year1951], std::sqrt(1e6 * 15099.0 + 15099.0), 1e-6);
    // MPRIOR= ahead of M= names the prior, not the method: two steps ahead from (1000, 100).
    ASSERT_EQ(run(space, {"mprior=m0", "m=n", "n=2", "vprior=v0", "i=u"}, "@signal nu2"), 0);
    // Each window starts again from the given state, so every two-step forecast has the same mean.
    const std::vector<double> twoSteps = values("NU2");
    for (int obs = year1951; obs < years; ++obs)
        EXPECT_EQ(twoSteps[obs], 1000.0) << obs;
    // The first window is 1950 to 1951, but a window writes its last observation alone, so 1950
    // stays NA.
    EXPECT_TRUE(isNA(twoSteps[year1951 - 1]));
}

TEST_F(Forecast, Errors)
{
    StateSpace &space = nileFixed();
    // Two elements against one state: this vector exists and is a matrix, so it passes the lookup
    // and fails on its size.
    auto *m2 = new Vector(2);
    ASSERT_TRUE(m2->rename(vstring("M2"), true, true));
    ASSERT_TRUE(wf->addObject(m2));
    auto *v0 = new TriangularMatrix(1);
    *v0->elementAddress(0, 0) = 100;
    ASSERT_TRUE(v0->rename(vstring("V0"), true, true));
    ASSERT_TRUE(wf->addObject(v0));
    // A signal that is an expression gives a name pattern no series name to work from. Its
    // explicit names must still be accepted.
    StateSpace &logs = object("SSLOG", {"@signal log(nile) = sv1 + [var = 0.01]",
                                        "@state sv1 = sv1(-1) + [var = 0.001]"});
    // Both estimations run while the sample is still 1871 to 1950, before setSample moves it to
    // the forecast years.
    logs.estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    // This object is deliberately left without an estimation, for the case of estimates that
    // aren't valid.
    StateSpace &bare =
        object("SSBARE", {"@signal nile = sv1 + [var = 1]", "@state sv1 = sv1(-1) + [var = 1]"});
    setSample("1951 1970");
    // The sample of a case is null for the usual 1951 to 1970, and the message is a part of the
    // text to be found, not the whole of it.
    struct Case {
        StateSpace *space;
        std::initializer_list<const char *> options;
        const char *names;
        const char *sample;
        int code;
        const char *message;
    };
    // The cases share one workfile and run in this order. Those expected to succeed leave their
    // series behind, and NNEG and LF are read after the loop. The sample from 1955 starts 84
    // observations after 1871, beyond the 80 that the estimation allows.
    const Case cases[] = {
        {&space,
         {"m=n", "n=0"},
         "@signal nf",
         nullptr,
         720,
         "Number of n-step forecast periods must be a positive integer"},
        {&space, {"m=n", "n=-1"}, "@signal nneg", nullptr, 0, ""},
        {&space, {}, "x @state", nullptr, 14, "Syntax error in output name list: X @STATE"},
        {&space, {}, "@state a b c", nullptr, 716, "Number of names does not match"},
        {&space, {}, "@signal *", nullptr, 715, "Procedure will overwrite"},
        {&logs, {}, "@signal *f", nullptr, 480, "Wildcard characters not allowed"},
        {&logs, {}, "@signalse *_se", nullptr, 480, "Wildcard characters not allowed"},
        {&logs, {}, "@signal lf", nullptr, 0, ""},
        {&space, {}, "@other x", nullptr, 719, "No forecast output specified"},
        {&space,
         {},
         "@signal nf",
         "1951 1955 1960 1970",
         99,
         "Procedure does not allow breaks in sample"},
        {&space,
         {"i=u", "mprior=m2", "vprior=v0"},
         "@signal nf",
         nullptr,
         19,
         "in state prior mean vector \"M2\""},
        {&space,
         {"i=u", "mprior=nosuch", "vprior=v0"},
         "@signal nf",
         nullptr,
         6,
         "Initial state vector \"NOSUCH\""},
        {&space, {}, "@signal nf", "1955 1970", 718, "Forecast begins outside estimation sample"},
        {&bare, {}, "@signal nf", nullptr, 635, "estimates are not valid"},
        {&space, {}, "", nullptr, 80, "Incomplete command in batch mode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names);
        // Set for every case, so the sample with a break or the late start of one case doesn't
        // reach the next.
        setSample(c.sample ? c.sample : "1951 1970");
        std::string message;
        EXPECT_EQ(run(*c.space, c.options, c.names, &message), c.code) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // A negative horizon is reset to 1 and the program goes on: one step from 1951.
    EXPECT_NEAR(values("NNEG")[year1951], 866.395792402, 1e-9);
    // The explicit name of an expression signal holds the forecast.
    EXPECT_FALSE(isNA(values("LF")[year1951]));
}

TEST_F(Forecast, DefaultsThroughTheDialog)
{
    StateSpace &space = nileFixed();
    // With no program running and dialogs available, nobodyAnswers is false, so missing or refused
    // names open the dialog.
    programState().programRunning = false;
    // A driver of its own: the shared one keeps the runs other tests count.
    platform::ScriptedDialogs dialogs;
    // The installed driver is a local object, so it has to be taken out again before the test
    // returns.
    platform::installDialogDriver(&dialogs);
    // OK unchanged (what the terminal answers): NILEF over the estimation sample.
    dialogs.script("SSForecast").press(platform::buttonOk);
    // Neither options nor names are given, so everything comes from the dialog's defaults. The
    // sample is still the estimation's, 1871 to 1950.
    EXPECT_EQ(run(space, {}, ""), 0);
    const std::vector<double> made = values("NILEF");
    EXPECT_EQ(made[year1871], 0.0); // the prior mean, no data read
    // 1951 is the first year past that sample, and the new series holds NA there.
    EXPECT_TRUE(isNA(made[year1951]));
    // Names refused by the check open the dialog; the answer typed runs.
    dialogs.script("SSForecast").type(770, "fixed").press(platform::buttonOk);
    // Two names for one signal don't match. While a program runs this would be an error; here the
    // user gets the chance to correct the names.
    EXPECT_EQ(run(space, {}, "@signal a b"), 0);
    EXPECT_NE(wf->findObject(vstring("FIXED"), 0, false), nullptr);
    // Cancel: nothing made, no error.
    dialogs.script("SSForecast").type(770, "gone").press(platform::buttonCancel);
    EXPECT_EQ(run(space, {}, ""), 0);
    EXPECT_EQ(wf->findObject(vstring("GONE"), 0, false), nullptr);
    // One dialog each for the defaults, the refused names and the cancelled run. A second opening
    // in any of them would raise the count.
    EXPECT_EQ(dialogs.runs().size(), 3u);
    platform::installDialogDriver(nullptr);
}

TEST_F(Forecast, OptionsAndNamesIntoTheRecord)
{
    StateSpace &space = nileFixed();
    SSForecastTransfer record;
    // The record is filled directly, without a forecast. The name clauses are given out of their
    // usual order and with an unknown keyword between them, so each list has to follow its own
    // keyword and not its position.
    record.setDefaults(space, forecastOptions({"vprior=v", "@mprior=m", "i=e", "n=5", "m=s"}),
                       vstring("@statese a @signal b @other c @state d"));
    ASSERT_EQ(errorCode(), 0);
    EXPECT_EQ(record.smoothed, 1);
    // The method switches exclude each other; a sum of 0 shows that both others are off.
    EXPECT_EQ(record.dynamic + record.nStep, 0);
    EXPECT_EQ(record.computedInitialisation, 1);
    EXPECT_EQ(record.oneStepInitialisation, 0);
    // The horizon stays text in the record, since forecastNStep evaluates it later.
    EXPECT_EQ(record.horizon, vstring("5"));
    EXPECT_EQ(record.meanName.upperCased(), vstring("M"));
    EXPECT_EQ(record.varianceName.upperCased(), vstring("V"));
    // Three of the four outputs were named. The sum of their switches is 3, and the fourth,
    // checked next, stays off.
    EXPECT_EQ(record.signals + record.states + record.stateSEs, 3);
    EXPECT_EQ(record.signalSEs, 0);
    EXPECT_EQ(record.signalNames.upperCased(), vstring("B"));
    EXPECT_EQ(record.stateNames.upperCased(), vstring("D"));
    EXPECT_EQ(record.stateSENames.upperCased(), vstring("A"));
    // An option starting with N or M but named otherwise changes nothing.
    record.setDefaults(space, forecastOptions({"nothing=3", "method=n"}), vstring());
    // The record is reused on purpose: the 5 and the smoothed method of the first call must give
    // way to the defaults.
    EXPECT_EQ(record.horizon, vstring("1"));
    EXPECT_EQ(record.dynamic, 1);
}

// --- Graphs ---

class ResultGraphs : public Forecast {
protected:
    StateSpace &nileEstimated()
    {
        // The sample isn't narrowed here, so the results and graphs run over all 100 years.
        makeWorkfile(freqAnnual, "1871", "1970");
        addSeries("NILE", kalman_testing::readColumn("nile.csv"));
        // Starting values for the logs of the variances: exp(9.6) is about 14765 and exp(7.3)
        // about 1480, close to the 15099 and 1469.1 that nileFixed uses. The exponential keeps
        // both variances positive whatever the coefficients are.
        wf->coefs()->storage()[0] = 9.6;
        wf->coefs()->storage()[1] = 7.3;
        StateSpace &space = object("SS1", {"@signal nile = sv1 + [var = exp(c(1))]",
                                           "@state sv1 = sv1(-1) + [var = exp(c(2))]"});
        const vstring tight[] = {vstring("C=1E-8")};
        space.estimate(tight);
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        return space;
    }
    std::vector<double> member(StateSpace &space, const char *name)
    {
        ObjectRef ref = space.evaluateDataMember(vstring(name));
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        std::vector<double> result;
        // The elements are copied in storage order. With one signal that is one value per
        // observation, so index and observation agree; an object that is no matrix gives an empty
        // vector.
        if (auto *matrix = dynamic_cast<BaseMatrix *>(ref.obj))
            result.assign(matrix->storage(), matrix->storage() + matrix->storedElementCount());
        // An owned result is released once its values have been copied, hence the copy above.
        if (ref.owned)
            ref.release();
        return result;
    }
    // The recorded graphs that are not sub-graphs of another.
    std::vector<const RecordedGraph *> graphsOf(int parent)
    {
        // The pointers lead into the recorder's own list, so they are to be used before it is
        // cleared or filled again.
        std::vector<const RecordedGraph *> found;
        for (const RecordedGraph &g : graphRecorder().graphs())
            if (g.parent == parent && !g.multiple)
                found.push_back(&g);
        return found;
    }
    viewObject *view(StateSpace &space, int code, std::initializer_list<const char *> options)
    {
        // Cleared first, so the counts in the tests speak of this view alone. A reference to a
        // graph from an earlier call must be fetched anew.
        graphRecorder().clear();
        viewObject *made = space.runCommand(code, forecastOptions(options), vstring());
        // This helper is for views that succeed; a test that expects an error calls runCommand
        // itself.
        EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
        return made;
    }
};

TEST_F(ResultGraphs, SignalPredictionWithItsBand)
{
    StateSpace &space = nileEstimated();
    const std::uint64_t c1 = coefBits(0), c2 = coefBits(1);
    // The graph goes straight to the builder, so the command returns no view object.
    EXPECT_EQ(view(space, stateSpaceViewSignalGraphs, {"T=PRED"}), nullptr);
    const auto &graphs = graphRecorder().graphs();
    ASSERT_EQ(graphs.size(), 1u); // one signal: one graph, no multiple graph
    const RecordedGraph &g = graphs[0];
    EXPECT_EQ(g.parent, -1);
    EXPECT_TRUE(g.finished);
    // One diffuse state: the graph starts at 1872.
    EXPECT_EQ(g.first, 1);
    EXPECT_EQ(g.last, 99);
    const std::vector<double> predicted = member(space, "@PRED_SIGNAL");
    const std::vector<double> se = member(space, "@PRED_SIGNALSE");
    ASSERT_EQ(g.dataMatrix.size(), 3u);
    ASSERT_EQ(g.dataMatrix[0].size(), 99u);
    // The results hold 100 years and the graph 99, so row r of the graph is observation r + 1. Row
    // 0 is 1872.
    for (int row = 0; row < 99; ++row) {
        EXPECT_EQ(g.dataMatrix[0][row], predicted[row + 1]);
        // The columns are the prediction, then the lower and the upper edge of the band. They are
        // compared exactly because the test repeats the same arithmetic on the same results.
        EXPECT_EQ(g.dataMatrix[1][row], predicted[row + 1] - 2 * se[row + 1]);
        EXPECT_EQ(g.dataMatrix[2][row], predicted[row + 1] + 2 * se[row + 1]);
    }
    ASSERT_EQ(g.titles.size(), 1u);
    EXPECT_EQ(g.titles[0].first.toStdString(),
              std::string("One-step-ahead NILE Signal Prediction"));
    EXPECT_EQ(g.titles[0].second, 14);
    const std::vector<std::pair<int, vstring>> legends = {
        {1, vstring("\u00B1 2 S.E.")}, {0, vstring("NILE")}, {1, vstring("\u00B1 2 RMSE")}};
    EXPECT_EQ(g.legends, legends);
    EXPECT_EQ(g.axes[0].rangeMode, -1);
    // Drawing a view must leave the workfile's coefficients as they were, just as a forecast does.
    EXPECT_EQ(coefBits(0), c1);
    EXPECT_EQ(coefBits(1), c2);
}

TEST_F(ResultGraphs, UnbandedResultsFixTheAxis)
{
    StateSpace &space = nileEstimated();
    // Standardized results and the state residual: one series, the left axis -2 .. 2.
    struct Case {
        int code;
        const char *option;
        const char *title;
    };
    // Two results of the signals and two of the states, from both the one-step and the smoothed
    // side, so the title's parts are checked in each combination.
    const Case cases[] = {
        {stateSpaceViewSignalGraphs, "T=STDRESID",
         "One-step-ahead NILE Standardized Signal Residual"},
        {stateSpaceViewSignalGraphs, "T=STDDISTURB",
         "Smoothed NILE Standardized Signal Disturbance"},
        {stateSpaceViewStateGraphs, "T=RESID", "One-step-ahead SV1 State Residual"},
        {stateSpaceViewStateGraphs, "T=STDDISTURB", "Smoothed SV1 Standardized State Disturbance"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        (void)view(space, c.code, {c.option});
        // The count is asserted before the first graph is taken, since indexing an empty list
        // would be undefined.
        ASSERT_EQ(graphRecorder().graphs().size(), 1u);
        const RecordedGraph &g = graphRecorder().graphs()[0];
        EXPECT_EQ(g.dataMatrix.size(), 1u);
        // Together with the limits below this tells the fixed axis from the banded graph, which
        // has -1 here.
        EXPECT_EQ(g.axes[0].rangeMode, 3);
        EXPECT_EQ(g.axes[0].low, -2);
        EXPECT_EQ(g.axes[0].high, 2);
        ASSERT_EQ(g.titles.size(), 1u);
        EXPECT_EQ(g.titles[0].first.toStdString(), std::string(c.title));
    }
    // The filtered state and its band; option T words outside the table are error 194.
    (void)view(space, stateSpaceViewStateGraphs, {"T=FILT"});
    ASSERT_EQ(graphRecorder().graphs().size(), 1u);
    EXPECT_EQ(graphRecorder().graphs()[0].titles[0].first.toStdString(),
              std::string("Filtered State SV1 Estimate"));
    // The estimate and the two edges of its band, against the single column of the results above.
    EXPECT_EQ(graphRecorder().graphs()[0].dataMatrix.size(), 3u);
    // The code needs a variable because runCommand takes it by reference. FILT is a word of the
    // state graphs, drawn just above, and must be refused for the signals.
    int code = stateSpaceViewSignalGraphs;
    EXPECT_EQ(space.runCommand(code, forecastOptions({"T=FILT"}), vstring()), nullptr);
    EXPECT_EQ(errorCode(), 194);
    clearError();
}

TEST_F(ResultGraphs, ActualPredictedAndResidual)
{
    StateSpace &space = nileEstimated();
    // makeView is called directly, without the view helper, so the recorder has to be cleared by
    // hand.
    graphRecorder().clear();
    (void)space.makeView(stateSpaceViewResiduals, 0);
    EXPECT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    const auto &graphs = graphRecorder().graphs();
    ASSERT_EQ(graphs.size(), 1u);
    const RecordedGraph &g = graphs[0];
    const std::vector<double> predicted = member(space, "@PRED_SIGNAL");
    const std::vector<double> standardized = member(space, "@PRED_ERRSTD");
    const std::vector<double> nile = values("NILE");
    ASSERT_EQ(g.dataMatrix.size(), 3u);
    ASSERT_EQ(g.dataMatrix[0].size(), 99u);
    // The order is standardized residual, actual, predicted. As in the signal graph, the first
    // year is dropped and row r is observation r + 1.
    for (int row = 0; row < 99; ++row) {
        EXPECT_EQ(g.dataMatrix[0][row], standardized[row + 1]);
        EXPECT_EQ(g.dataMatrix[1][row], nile[row + 1]);
        EXPECT_EQ(g.dataMatrix[2][row], predicted[row + 1]);
    }
    ASSERT_EQ(g.titles.size(), 1u);
    EXPECT_EQ(g.titles[0].first.toStdString(), std::string("One-step-ahead NILE"));
    EXPECT_EQ(g.titles[0].second, 16);
    EXPECT_TRUE(g.axes[0].zeroLine);
    EXPECT_EQ(g.axes[0].rangeMode, 3);
    EXPECT_EQ(g.axes[0].low, -2);
    ASSERT_EQ(g.styles.size(), 3u);
    // The residual is on the left axis with its fixed range, while the actual and predicted
    // values, in the units of NILE, share the right one.
    EXPECT_FALSE(g.styles[0].rightAxis);
    EXPECT_TRUE(g.styles[1].rightAxis && g.styles[2].rightAxis);
    EXPECT_EQ(g.dualScaleCrossing, 0);
}

TEST_F(ResultGraphs, SeveralSignalsMakeAMultipleGraph)
{
    makeWorkfile(freqUndated, "1", "125");
    // Five observations of the workfile stay outside the sample, so the views have to keep to the
    // sample rather than to the workfile's range.
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1 120"), 0));
    const auto rows = readNumbers("partial_data.csv");
    std::vector<double> y1, y2;
    // The first two columns of each row are the two signals.
    for (const auto &row : rows) {
        y1.push_back(row[0]);
        y2.push_back(row[1]);
    }
    addSeries("Y1", y1);
    addSeries("Y2", y2);
    // The transition matrix has trace 1.2 and determinant 0.37, so its roots are complex with
    // modulus of about 0.61. That is below 1, the states are stationary, and the prior needs no
    // diffuse start.
    StateSpace &space =
        object("SS3", {"@signal y1 = 1 + sv1 + 0.5*sv2 + [var = 0.4]",
                       "@signal y2 = -2 + 0.3*sv1 + sv2 + [var = 0.2]",
                       "@state sv1 = 0.3 + 0.7*sv1(-1) + 0.2*sv2(-1) + [var = 0.5]",
                       "@state sv2 = -0.2 - 0.1*sv1(-1) + 0.5*sv2(-1) + [var = 0.3]"});
    space.estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    // There are two signals and two states, so both views must give the same count: one multiple
    // graph and two sub-graphs.
    for (int code : {stateSpaceViewSignalGraphs, stateSpaceViewStateGraphs}) {
        (void)view(space, code, {"T=SMOOTH"});
        const auto &graphs = graphRecorder().graphs();
        ASSERT_EQ(graphs.size(), 3u);
        EXPECT_TRUE(graphs[0].multiple);
        EXPECT_EQ(graphs[0].arrangedColumns, -1);
        EXPECT_TRUE(graphs[0].finished);
        // The multiple graph is recorded first, so its index, 0, is the parent of the two others.
        EXPECT_EQ(graphsOf(0).size(), 2u);
        // A stationary prior: no observation dropped.
        EXPECT_EQ(graphs[1].first, 0);
    }
    (void)view(space, stateSpaceViewResiduals, {});
    EXPECT_EQ(graphRecorder().graphs().size(), 0u); // RESIDS is shown through the view
    graphRecorder().clear();
    (void)space.makeView(stateSpaceViewResiduals, 0);
    // Index 0 is again the multiple graph, which puts the graph of Y2, the second signal, at index
    // 2.
    EXPECT_EQ(graphsOf(0).size(), 2u);
    EXPECT_EQ(graphRecorder().graphs()[2].titles[0].first.toStdString(),
              std::string("One-step-ahead Y2"));
}

TEST_F(ResultGraphs, ForecastGraphAndEvaluation)
{
    StateSpace &space = nileFixed();
    setSample("1951 1970");
    int code = stateSpaceProcForecast;
    graphRecorder().clear();
    // Called without the run helper, because the test also needs the returned view, which is null
    // here. The forecast writes NF and then draws it.
    EXPECT_EQ(space.runCommand(code, forecastOptions({"G"}), vstring("@signal nf")), nullptr);
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    const auto &graphs = graphRecorder().graphs();
    // Unlike the signal view, the forecast graph has a multiple graph around it even for a single
    // signal.
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_TRUE(graphs[0].multiple);
    EXPECT_EQ(graphs[0].graphType, 99);
    EXPECT_TRUE(graphs[0].finished);
    EXPECT_EQ(graphs[1].parent, 0);
    // The sub-graph starts at the forecast sample, so its first value is the forecast of 1951, at
    // index 80 of the series.
    EXPECT_EQ(graphs[1].first, year1951);
    EXPECT_EQ(graphs[1].values[0][0], values("NF")[year1951]);
    // The evaluation of NF against NILE over the forecast sample.
    SSForecastTransfer record;
    // A fresh record with the same names. NF exists from the command above, so the graph can be
    // built without a second forecast.
    record.setDefaults(space, {}, vstring("@signal nf"));
    std::vector<std::unique_ptr<DenseTable>> tables;
    // A copy of the current sample, so the builder works on an object of the test's own.
    sample over(*wf->currentSample());
    (void)buildForecastGraph(space, record, over, tables);
    // One table for each signal that is forecast, here the one for NILE.
    ASSERT_EQ(tables.size(), 1u);
    // A cell without text reads as empty, so a missing row fails the comparison instead of
    // stopping the test.
    auto cell = [&](int row) {
        return tables[0]->cellText(0, row, false).value_or(vstring()).trimmed().toStdString();
    };
    EXPECT_EQ(cell(0), "Forecast: NF");
    EXPECT_EQ(cell(1), "Actual: NILE");
}

} // namespace
} // namespace zolvin
