// bds_test_view_test.cpp: the BDSTEST view: its options and errors in batch use, the dialog's
// loop on scripted answers, the bootstrap (the two-sided rule on a stubbed resampler, seeds,
// progress texts and a break), the O= vector and the table on a constant series.
#include "stats/independence/bds_test_view.h"

#include "command/command_interpreter.h"
#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"
#include "output/dense_table.h"
#include "platform/clock/clock.h"
#include "platform/ui/status_listener.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_services.h"
#include "stats/independence/bds_statistic.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// An empty list gives an empty vector, which stands for a command without options. At the call
// sites the vector is a temporary and lives until the parse or view it is passed to has returned.
std::vector<vstring> bdsWords(std::initializer_list<const char *> items)
{
    std::vector<vstring> result;
    for (const char *item : items)
        result.emplace_back(item);
    return result;
}

bool bdsContains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The table takes the sample size across the limits of the default repetitions (99/100, 199/200,
// 999/1000) and then tries the option words at n = 50. M=X and M=SR both keep the fraction of
// pairs, since only a known single letter selects a method. B= leaves the bootstrap off although
// the word B or b alone turns it on.
TEST(BdsOptions, DefaultsAndOptionWords)
{
    const struct {
        int n;
        std::initializer_list<const char *> options;
        int method;
        const char *epsilon;
        const char *dimension;
        int bootstrap;
        const char *repetitions;
    } cases[] = {
        {99, {}, bdsFractionOfPairs, ".7", "6", 0, "10000"},
        {100, {}, bdsFractionOfPairs, ".7", "6", 0, "5000"},
        {199, {}, bdsFractionOfPairs, ".7", "6", 0, "5000"},
        {200, {}, bdsFractionOfPairs, ".7", "6", 0, "2500"},
        {500, {}, bdsFractionOfPairs, ".7", "6", 0, "1000"},
        {999, {}, bdsFractionOfPairs, ".7", "6", 0, "1000"},
        {1000, {"B"}, bdsFractionOfPairs, ".7", "6", 1, ""},
        {50, {"M=V", "E=0.2", "D=3"}, bdsFixedValue, "0.2", "3", 0, "10000"},
        {50, {"M=S"}, bdsStandardDeviations, ".7", "6", 0, "10000"},
        {50, {"M=R"}, bdsFractionOfRange, ".7", "6", 0, "10000"},
        {50, {"M=X"}, bdsFractionOfPairs, ".7", "6", 0, "10000"},
        {50, {"M=SR"}, bdsFractionOfPairs, ".7", "6", 0, "10000"},
        {50, {"B=250"}, bdsFractionOfPairs, ".7", "6", 1, "250"},
        {50, {"B="}, bdsFractionOfPairs, ".7", "6", 0, "10000"},
        {50, {"b"}, bdsFractionOfPairs, ".7", "6", 1, "10000"},
    };
    for (const auto &test : cases) {
        BDSOptions record;
        // Text from an earlier use is planted here, so the cases without E= also show that parse
        // puts .7 in its place instead of keeping what it finds.
        record.epsilonText = "left over";
        record.parse(test.n, bdsWords(test.options));
        const BDSOptions::Choice choice = record.evaluate();
        const std::string what =
            std::to_string(test.n) + " " + (test.options.size() ? *test.options.begin() : "none");
        EXPECT_EQ(choice.method, test.method) << what;
        // The flags are summed because exactly one may be set: a method option has to clear the
        // default flag as well as set its own.
        EXPECT_EQ(record.fractionOfPairs + record.standardDeviations + record.fractionOfRange +
                      record.fixedValue,
                  1)
            << what;
        EXPECT_EQ(record.epsilonText, test.epsilon) << what;
        EXPECT_EQ(record.dimensionText, test.dimension) << what;
        EXPECT_EQ(record.bootstrap, test.bootstrap) << what;
        EXPECT_EQ(record.repetitionsText, test.repetitions) << what;
        // With n = 1000 and B the box is checked but the text is empty; atoi gives 0 for it and
        // evaluate must agree. Without the box 0 is expected even where the text reads 10000.
        EXPECT_EQ(choice.repetitions, test.bootstrap ? std::atoi(test.repetitions) : 0) << what;
    }
    EXPECT_FALSE(errorPending());
}

TEST(BdsBootstrapRule, TwoSidedOverTheComparedRepetitions)
{
    // Missing repetitions leave both the far tail and the divisor: with 30 below and 20 missing of
    // 100, 50 lie on the other side and 80 were compared. The cases 30/20 and 70/20 make the
    // smaller tail fall once on each side.
    const struct {
        int below, missing, R;
        double probability;
    } cases[] = {
        {50, 0, 100, 1.0},     // in the middle
        {0, 0, 100, 0.0},      // beyond every resample
        {100, 0, 100, 0.0},    // below every resample
        {30, 20, 100, 0.75},   // 2 min(30, 50) / 80
        {70, 20, 100, 0.25},   // 2 min(70, 10) / 80
        {0, 100, 100, naValue} // nothing compared
    };
    for (const auto &test : cases) {
        const double p = bdsBootstrapProbability(test.below, test.missing, test.R);
        // The NA case is asked for with isNA and not compared as a number. It has R - missing = 0,
        // so the rule's division cannot be carried out for it.
        if (isNA(test.probability))
            EXPECT_TRUE(isNA(p));
        else
            EXPECT_DOUBLE_EQ(p, test.probability) << test.below << " " << test.missing;
    }
}

// A clock whose elapsed time moves on by 0.6 s at every reading.
class BdsTickingClock final : public platform::Clock {
public:
    std::int64_t wallSeconds() override { return 1700000000; }
    bool localTime(std::int64_t, std::tm &out) override
    {
        out = std::tm{};
        return true;
    }
    bool wallSecondsOfLocalTime(const std::tm &, std::int64_t &seconds) override
    {
        seconds = 0;
        return true;
    }
    // The sum is advanced before it is returned, so the first reading is already 0.6 s and two
    // successive readings lie further apart than the half second between progress texts.
    std::int64_t elapsedNanoseconds() override { return elapsed_ += 600000000; }
    void pause(int) override {}

private:
    std::int64_t elapsed_ = 0;
};

// State shared by the tests and the status listener below. It outlives a single test, so a test
// clears the texts before installing the listener and sets its break flag back to false after the
// run it was meant for.
std::vector<std::string> bdsStatusTexts;
bool bdsBreakOnRepetitions = false;

bool bdsBreakOnObservation = false;

// Requesting the break from inside the status callback fixes the moment of the interruption: it
// comes with the first matching text and not after some time. The bootstrap's text is matched
// anywhere, since it starts with a number; the row count's text is matched as a prefix.
void recordBdsStatus(const std::string &next)
{
    bdsStatusTexts.push_back(next);
    if (bdsBreakOnRepetitions && next.find(" repetitions...") != std::string::npos)
        platform::requestBreak();
    if (bdsBreakOnObservation && next.rfind("Observation ", 0) == 0)
        platform::requestBreak();
}

// A strongly dependent series: a slow sine with a little noise.
std::vector<double> bdsDependentSeries(int n)
{
    // The fixed seed gives the same values for the same n within one build; the vector test relies
    // on this when it computes its expected statistics from a second call. One sine wave takes 2
    // pi * 8, about 50 observations, so neighbours lie close together.
    std::mt19937 generator(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = std::sin(i / 8.0) + noise(generator);
    return x;
}

std::vector<double> bdsDataStatistics(const std::vector<double> &x, int D)
{
    std::vector<std::int32_t> order(x.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::int32_t>(i);
    std::sort(order.begin(), order.end(), [&x](int a, int b) { return x[a] < x[b]; });
    const double eps = bdsEpsilon(x, order, bdsFractionOfPairs, 0.7);
    BdsCounts counts;
    EXPECT_TRUE(countByBitMatrix(x, order, D, eps, counts));
    std::vector<double> stats;
    bdsStatistics(nullptr, static_cast<int>(x.size()), D, eps, counts, nullptr, stats);
    return stats;
}

TEST(BdsBootstrap, StubbedResamplesCountBelowAndMissing)
{
    const std::vector<double> x = bdsDependentSeries(120);
    const std::vector<double> stats = bdsDataStatistics(x, 3);
    // The expected counts hold only if the data's own z is far above what a shuffled series gives,
    // so this is settled before the bootstrap runs.
    ASSERT_GT(stats[4], 3.0); // z_2 of the sine: far from independence
    // Six repetitions: three shuffles (an independent order, w below the data's), the data
    // itself (w equal: neither below nor missing) and two constant resamples (z NA: missing).
    int call = 0;
    // The counter gives each of the six repetitions its own kind, and the shuffles use the fixed
    // seeds 11, 12 and 13, so the outcome does not depend on the current random generator. It also
    // shows afterwards that one resample was drawn per repetition.
    const BdsResampler stub = [&call](std::span<const double> from, std::span<double> to) {
        const int kind = call++ % 6;
        if (kind < 3) {
            std::vector<double> shuffled(from.begin(), from.end());
            std::mt19937 generator(static_cast<unsigned>(kind + 11));
            std::shuffle(shuffled.begin(), shuffled.end(), generator);
            std::copy(shuffled.begin(), shuffled.end(), to.begin());
        } else if (kind == 3) {
            // An exact copy gives statistics equal to the data's and so tests that the comparison
            // is strict. Were equality counted as below, below would be 4 and the probability 2
            // min(4, 0) / 4 = 0 instead of 0.5.
            std::copy(from.begin(), from.end(), to.begin());
        } else {
            std::fill(to.begin(), to.end(), 1.5);
        }
    };
    platform::TestClock clock(0);
    platform::installClock(&clock);
    std::vector<double> probabilities;
    ASSERT_TRUE(runBdsBootstrap(x, bdsFractionOfPairs, 0.7, 3, 6, stats, stub, probabilities));
    // The clock is a local object, so it is uninstalled before the function ends and the installed
    // pointer would outlive it.
    platform::installClock(nullptr);
    EXPECT_EQ(call, 6);
    // below 3, missing 2: 2 min(3, 6 - 2 - 3) / (6 - 2) = 0.5 for both dimensions.
    ASSERT_EQ(probabilities.size(), 2u);
    EXPECT_DOUBLE_EQ(probabilities[0], 0.5);
    EXPECT_DOUBLE_EQ(probabilities[1], 0.5);
}

TEST(BdsBootstrap, ProgressTextsAndABreak)
{
    const std::vector<double> x = bdsDependentSeries(60);
    const std::vector<double> stats = bdsDataStatistics(x, 2);
    BdsTickingClock clock;
    platform::installClock(&clock);
    bdsStatusTexts.clear();
    platform::installStatusListener(recordBdsStatus);
    std::vector<double> probabilities;
    ASSERT_TRUE(runBdsBootstrap(x, bdsFractionOfPairs, 0.7, 2, 3, stats, randomBdsResampler(),
                                probabilities));
    // Every reading is more than half a second after the last: every repetition shows.
    EXPECT_EQ(bdsStatusTexts, (std::vector<std::string>{"Bootstrapping pvals...",
                                                        "0 repetitions...", "1 repetitions...",
                                                        "2 repetitions...", "Boostrap complete"}));
    // The listener now requests a break at the first repetitions text. The run has to answer false
    // and leave the user-break error pending.
    bdsBreakOnRepetitions = true;
    EXPECT_FALSE(runBdsBootstrap(x, bdsFractionOfPairs, 0.7, 2, 3, stats, randomBdsResampler(),
                                 probabilities));
    bdsBreakOnRepetitions = false;
    EXPECT_EQ(errorCode(), errUserBreak);
    // The pending error and any break request still standing are both removed, so that neither
    // reaches the next test.
    clearError();
    (void)platform::takeBreakRequest();
    platform::installStatusListener(nullptr);
    platform::installClock(nullptr);
}

TEST(BdsRowRing, ShowsTheObservationAndStopsOnABreak)
{
    const std::vector<double> x = bdsDependentSeries(50);
    std::vector<std::int32_t> order(x.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::int32_t>(i);
    std::sort(order.begin(), order.end(), [&x](int a, int b) { return x[a] < x[b]; });
    BdsTickingClock clock;
    platform::installClock(&clock);
    bdsStatusTexts.clear();
    platform::installStatusListener(recordBdsStatus);
    BdsCounts counts;
    ASSERT_TRUE(countByRowRing(x, order, 3, 0.3, counts));
    ASSERT_GE(bdsStatusTexts.size(), 3u);
    EXPECT_EQ(bdsStatusTexts[0], "Observation 0...");
    EXPECT_EQ(bdsStatusTexts[1], "Observation 1...");
    EXPECT_EQ(platform::statusText(), ""); // emptied at the end
    bdsBreakOnObservation = true;
    // The break comes with the first text, and the status line still shows observation 0
    // afterwards: an interrupted count does not empty the line as a completed one does.
    EXPECT_FALSE(countByRowRing(x, order, 3, 0.3, counts));
    bdsBreakOnObservation = false;
    EXPECT_EQ(errorCode(), errUserBreak);
    EXPECT_EQ(platform::statusText(), "Observation 0...");
    clearError();
    (void)platform::takeBreakRequest();
    platform::installStatusListener(nullptr);
    platform::installClock(nullptr);
}

// Runs of the view over a workfile series, in batch use unless a test turns dialogs on.
class BdsRun : public session_testing::SessionTest {
protected:
    // The base class comes first because the workfile and the series are created in the session it
    // prepares. The 80 observations sit at storage indexes 0 to 79. With dialogs off, refused
    // options end as error codes instead of opening the dialog.
    void SetUp() override
    {
        SessionTest::SetUp();
        installBdsTestView(); // the dialog's template
        wf = &openWorkfile("BDS", freqUndated, "1", "80");
        x = seriesServices().makeNamedSeries(vstring("X"), true, true);
        const std::vector<double> values = bdsDependentSeries(80);
        for (int obs = 0; obs < 80; ++obs)
            x->storage()[obs] = values[static_cast<std::size_t>(obs)];
        dialogState().dialogsAvailable = false;
    }
    // The text of a run, or "error N".
    std::string run(std::initializer_list<const char *> options)
    {
        // The unique_ptr takes over the table the view answers. After a failure the error stays
        // pending, so a test that expects one calls clearError before its next run.
        std::unique_ptr<DenseTable> table(bdsTestView(*x, bdsWords(options)));
        if (!table)
            return "error " + std::to_string(errorCode());
        return table->toDisplayText().toStdString();
    }
    int objectCount() const { return wf->objects()->count(); }

    workfile *wf = nullptr;
    series *x = nullptr;
};

// Each case must fail without adding or dropping an object, hence the count taken once MAT and
// SHORT exist. With n = 80 the dimension runs from 2 to 79, so D=1 and D=80 are the nearest
// refused values. In the last case the later E=-1 replaces E=0.5, and NEWV must not be left
// behind.
TEST_F(BdsRun, OptionErrorsLeaveNothingBehind)
{
    auto *matrix = new Matrix(2, 2);
    ASSERT_TRUE(matrix->rename(vstring("MAT"), true, true));
    auto *shortVector = new Vector(5);
    ASSERT_TRUE(shortVector->rename(vstring("SHORT"), true, true));
    const int objects = objectCount();
    const struct {
        std::initializer_list<const char *> options;
        int code;
    } cases[] = {
        {{"D=1"}, errTooFewSeriesObservations},
        {{"D=80"}, errTooFewSeriesObservations},
        {{"E=-0.1", "M=V"}, errPositiveArgument},
        {{"E=NA"}, errPositiveArgument},
        {{"D=3", "O=MAT"}, errWrongType},
        {{"D=3", "O=SHORT"}, errSizeMismatch},
        {{"D=3", "M=V", "E=0.5", "O=NEWV", "E=-1"}, errPositiveArgument},
    };
    for (const auto &test : cases) {
        EXPECT_EQ(run(test.options), "error " + std::to_string(test.code)) << *test.options.begin();
        clearError();
        EXPECT_EQ(objectCount(), objects) << *test.options.begin();
    }
    // D=3 needs 3 * 2 = 6 rows; the vector of five is refused and must not be resized to fit.
    EXPECT_EQ(shortVector->rowCount(), 5);
    // The largest dimension accepted: n - 1.
    const std::string text = run({"D=79", "M=V", "E=0.3"});
    EXPECT_TRUE(bdsContains(text, "BDS Test for X")) << text;
    EXPECT_FALSE(errorPending());
}

TEST_F(BdsRun, InteriorGapsAreRefused)
{
    // An NA between valid observations is an interior gap. Index 10 gets a number back before
    // index 0 is made NA, otherwise the gap would still refuse the second run; then 79 of the 80
    // observations remain.
    x->storage()[10] = naValue;
    EXPECT_EQ(run({"D=3"}), "error 99");
    clearError();
    // NA at the ends only shortens the sample.
    x->storage()[10] = 0.5;
    x->storage()[0] = naValue;
    EXPECT_TRUE(bdsContains(run({"D=3"}), "Included observations: 79"));
    EXPECT_FALSE(errorPending());
}

TEST_F(BdsRun, TheVectorHoldsZThenStatisticsThenStandardErrors)
{
    const std::string text = run({"D=3", "O=stats"});
    ASSERT_TRUE(bdsContains(text, "BDS Test for X")) << text;
    auto *kept = dynamic_cast<Vector *>(wf->findObject(vstring("STATS"), 0, false));
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->rowCount(), 6);
    const std::vector<double> expected = bdsDataStatistics(bdsDependentSeries(80), 3);
    // Maps the vector's rows to the entries of bdsDataStatistics: rows 0 and 1 are z_2 and z_3
    // from entries 4 and 5, rows 2 and 3 are w from entries 0 and 1, rows 4 and 5 the standard
    // errors from entries 2 and 3.
    const int from[6] = {4, 5, 0, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(kept->storage()[i], expected[static_cast<std::size_t>(from[i])]) << i;
    // Filled again in place by a second run.
    kept->storage()[0] = 0;
    ASSERT_TRUE(bdsContains(run({"D=3", "O=STATS"}), "BDS Test for X"));
    EXPECT_DOUBLE_EQ(kept->storage()[0], expected[4]);
}

TEST_F(BdsRun, AConstantSeriesShowsNaAndItsBootstrapCountsNothing)
{
    for (int obs = 0; obs < 80; ++obs)
        x->storage()[obs] = 4.0;
    seedRandomGenerator(5);
    std::unique_ptr<DenseTable> table(bdsTestView(*x, bdsWords({"D=2", "B=20", "O=V"})));
    ASSERT_NE(table, nullptr);
    // Row 7 (m = 2): w and its standard error 0; z, the normal and the bootstrap probability NA.
    const auto number = [&table](int col, int row) {
        const std::optional<vstring> text = table->getCell(col, row)->text(true);
        return text ? text->toStdString() : std::string("?");
    };
    EXPECT_EQ(number(0, 6), "Dimension");
    EXPECT_EQ(number(5, 6), "Bootstrap Prob.");
    EXPECT_EQ(number(1, 7), "0");
    EXPECT_EQ(number(2, 7), "0");
    for (int col = 3; col <= 5; ++col)
        EXPECT_EQ(number(col, 7), "") << col;
    // c = k = 1: every pair and triple within epsilon 0.
    EXPECT_EQ(number(2, 10), "0");
    // All values are equal, so each of the 80 * 80 = 6400 pairs and 80 * 80 * 80 = 512000 triples
    // counts, an observation paired with itself included, and both ratios are 1.
    EXPECT_EQ(number(2, 11), "6400");
    EXPECT_EQ(number(4, 11), "1");
    EXPECT_EQ(number(2, 12), "512000");
    EXPECT_EQ(number(4, 12), "1");
    auto *kept = dynamic_cast<Vector *>(wf->findObject(vstring("V"), 0, false));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(isNA(kept->storage()[0]));
    EXPECT_EQ(kept->storage()[1], 0.0);
    EXPECT_EQ(kept->storage()[2], 0.0);
    EXPECT_FALSE(errorPending());
}

TEST_F(BdsRun, SeedsRepeatTheBootstrapAndLargeSamplesSkipIt)
{
    seedRandomGenerator(7);
    const std::string first = run({"D=3", "B=50"});
    // Setting the same seed again makes the second run repeat the first one's draws; without it
    // the generator would go on in its sequence and the probabilities could differ.
    seedRandomGenerator(7);
    const std::string second = run({"D=3", "B=50"});
    EXPECT_TRUE(bdsContains(first, "Bootstrap Prob.")) << first;
    EXPECT_EQ(first, second);
    // n >= 1000 and the bare word B: no repetitions, the one "Prob." column.
    SessionTest::TearDown();
    // The qualified call runs only the base class, not the SetUp of BdsRun, so the workfile of 80
    // observations is not built again. That is why wf, x and the dialog switch are set by hand
    // below.
    SessionTest::SetUp();
    wf = &openWorkfile("BIG", freqUndated, "1", "1000");
    x = seriesServices().makeNamedSeries(vstring("X"), true, true);
    const std::vector<double> values = bdsDependentSeries(1000);
    for (int obs = 0; obs < 1000; ++obs)
        x->storage()[obs] = values[static_cast<std::size_t>(obs)];
    dialogState().dialogsAvailable = false;
    const std::string big = run({"D=2", "B"});
    EXPECT_FALSE(bdsContains(big, "Bootstrap")) << big;
    EXPECT_TRUE(bdsContains(big, "Prob.")) << big;
    EXPECT_FALSE(bdsContains(big, "Normal Prob.")) << big;
}

TEST_F(BdsRun, TheDialogOpensAgainUntilTheEntriesHold)
{
    dialogState().dialogsAvailable = true;
    bdsStatusTexts.clear();
    platform::installStatusListener(recordBdsStatus);
    // The first answer fails on D = 1, the second on epsilon -2, the third holds. Entries carry
    // over from one opening to the next: the third script presses no method button, yet the table
    // shows a raw epsilon because the second one chose the fixed value.
    driver.scriptDialog("BDSSPEC").type(2535, "1").press(1);
    driver.scriptDialog("BDSSPEC").type(2535, "3").type(2534, "-2").press(2533).press(1);
    driver.scriptDialog("BDSSPEC").type(2534, "0.4").press(1);
    const std::string text = run({"D=5"});
    platform::installStatusListener(nullptr);
    EXPECT_TRUE(bdsContains(text, "Raw epsilon")) << text;
    EXPECT_TRUE(bdsContains(text, "0.4")) << text;
    EXPECT_EQ(driver.dialogs().runs().size(), 3u);
    EXPECT_NE(std::find(bdsStatusTexts.begin(), bdsStatusTexts.end(), "Illegal maximum dimension"),
              bdsStatusTexts.end());
    EXPECT_NE(
        std::find(bdsStatusTexts.begin(), bdsStatusTexts.end(), "Epsilon must be non-negative"),
        bdsStatusTexts.end());
    // Cancel: the silent stop. The repetitions field follows the check box.
    bool before = true;
    // Both flags start opposite to the expected result, so a callback that did not run would also
    // fail the test.
    bool after = false;
    driver.scriptDialog("BDSSPEC")
        .then([&before](platform::Dialog &dialog) { before = dialog.control(2536)->isEnabled(); })
        .check(2537)
        .then([&after](platform::Dialog &dialog) { after = dialog.control(2536)->isEnabled(); })
        .press(2);
    EXPECT_EQ(run({}), "error 999");
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    clearError();
    // OK twice with the same refused entries (a terminal's answer) fails as in a program.
    driver.scriptDialog("BDSSPEC").press(1);
    // D=99 exceeds the limit of 79 and neither answer changes it. The unchanged second answer ends
    // the loop with the error code, so a scripted user cannot keep it going forever.
    driver.scriptDialog("BDSSPEC").press(1);
    EXPECT_EQ(run({"D=99"}), "error 54");
    clearError();
}

} // namespace
} // namespace zolvin
