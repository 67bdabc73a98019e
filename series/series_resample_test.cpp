// series_resample_test.cpp: RESAMPLE of groups and series over an undated workfile: option and
// sample errors leave nothing behind, blocks, NA handling, weights and permutations, the draws
// of a seed against an independent reference, and the history line.
#include "series/series_resample.h"

#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/expression_services.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/misc/random.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Runs RESAMPLE on group G through resampleIntoGroup and checks the error state and the series and
// groups left in the workfile. X holds the observation number and Y that number plus 100, so a
// drawn value tells which row it came from. Each test starts on a fresh ten-observation workfile
// with a fixed random seed; tests change the weights in W, the current sample or single values
// first, then call run and read the results by name. The error state, the current workfile, the
// hooks and the program settings are global, so TearDown resets them.
class ResampleTest : public ::testing::Test {
protected:
    void SetUp() override { makeWorkfile(10); }
    void TearDown() override
    {
        // GroupsAndHistory switches both of these settings on; left on, they would carry over into
        // whatever test runs next in the same process.
        programState().programRunning = false;
        zolvinIni().autoLabel = false;
        wf.reset();
        setCurrentWorkfile(nullptr);
        installSeriesExpressionHook(nullptr);
        installExpressionHook(nullptr);
        setExpressionFactory(nullptr);
        clearError();
    }
    // An undated workfile of n observations: X = 1 .. n, Y = 101 .., W = 1,
    // group G = X Y.
    void makeWorkfile(int n)
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installExpressionServices();
        // The old workfile is destroyed before the new one is built; the assignment alone would
        // construct the second while the first still existed.
        wf.reset();
        wf = std::make_unique<workfile>();
        setCurrentWorkfile(wf.get());
        // A fatal failure leaves only this function. From SetUp that also skips the test body, but
        // a test that calls makeWorkfile itself goes on after it.
        ASSERT_TRUE(wf->create(freqUndated, vstring("1"), vstring(std::to_string(n).c_str())));
        // Storage counts from 0 and observations from 1, so storage()[3] belongs to observation 4
        // and X holds 4 there.
        x = filled("X", [](int t) { return t + 1.0; });
        y = filled("Y", [](int t) { return t + 101.0; });
        w = filled("W", [](int) { return 1.0; });
        g = new series_list();
        g->addNameList(vstring("X Y"), false, true, 1, false, false);
        ASSERT_TRUE(g->rename(vstring("G"), true, true));
        // Seeding belongs to the set-up, so a test that builds a larger workfile also starts from
        // the same point of the random stream.
        setRandomSeed("TYPE=MT", "7");
    }
    // Making the series under a name enters it in the current workfile, where find later returns
    // the same pointer. A workfile must therefore be current before the call.
    template <class F> series *filled(const char *name, F value)
    {
        auto *made = new series(vstring(name), true, true);
        for (int t = 0; t < made->length(); ++t)
            made->storage()[t] = value(t);
        return made;
    }
    // Runs G.RESAMPLE with the options (comma-separated words) and arguments.
    int run(const std::string &options, const std::string &arguments = "")
    {
        clearError();
        std::vector<vstring> words;
        std::size_t i = 0;
        // Without a further comma, find gives npos and min cuts it to the text's length. In
        // "fixna,block=2" the first word ends at 5, the second runs from 6 to 13, and i = 14 ends
        // the loop. Empty words are skipped, and a comma inside quotes would split too.
        while (i < options.size()) {
            const std::size_t end = std::min(options.find(',', i), options.size());
            if (end > i)
                words.emplace_back(options.substr(i, end - i).c_str());
            i = end + 1;
        }
        resampleIntoGroup(*g, vstring(arguments.c_str()), words);
        // The error stays pending on return, so that the caller can still read its subject; the
        // next run clears it first.
        return errorCode();
    }
    series *find(const char *name) const
    {
        return dynamic_cast<series *>(wf->findObject(vstring(name), typeSeries, false));
    }
    std::vector<double> values(const char *name) const
    {
        const series *s = find(name);
        // A missing series gives an empty vector, so tests that index the result first assert that
        // the run succeeded.
        return s ? std::vector<double>(s->storage(), s->storage() + s->length())
                 : std::vector<double>();
    }
    // Sets the workfile's current sample, from which RESAMPLE draws. It stays in force for later
    // runs until it is set again or the workfile is replaced.
    bool setSample(const char *text)
    {
        clearError();
        return wf->currentSample()->parse(vstring(text), 0);
    }

    std::unique_ptr<workfile> wf;
    // The fixture never deletes these four; makeWorkfile sets them anew, so a copy taken before a
    // second call should not be used after it.
    series *x = nullptr;
    series *y = nullptr;
    series *w = nullptr;
    series_list *g = nullptr;
};

TEST_F(ResampleTest, ErrorsLeaveNoNewSeries)
{
    auto *m = new Matrix(2, 2);
    // The matrix occupies the name that the pattern M_* forms from X, so the run must fail on it
    // without making M_Y.
    ASSERT_TRUE(m->rename(vstring("M_X"), true, true));
    // An empty subject means that only the error code is compared.
    struct Case {
        const char *options;
        const char *arguments;
        int code;
        const char *subject;
    };
    const Case cases[] = {
        {"", "ONE", errNameCountMismatch, ""},
        {"", "M_*", errWrongType, "M_X"},
        {"", "*", errResampleSameSeries, ""},
        {"outsmpl=\"1 10 if x>100\"", "", errMessageInSubject,
         "Output sample error. No observation to fill out."},
        {"fixna,block=2", "", errMessageInSubject,
         "Block bootstrap with gaps in the output sample is not supported."},
        {"permute,outsmpl=1 10", "", errMessageInSubject,
         "Input sample must be at least as large as the output sample for draws without "
         "replacement."},
        {"weight=nosuch", "", errObjectNotFound, "NOSUCH"},
        {"weight=w", "", errMessageInSubject,
         "The weight series must have non-negative and non-missing values in the input sample."},
    };
    // Index 3 is observation 4, inside the sample 1 5 set next, so weight=w meets a missing
    // weight. The same sample gives permute only 5 rows for 10 outputs.
    w->storage()[3] = naValue;
    ASSERT_TRUE(setSample("1 5"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.options) + " / " + c.arguments);
        EXPECT_EQ(run(c.options, c.arguments), c.code);
        if (*c.subject) {
            EXPECT_EQ(errorSubject().toStdString(), c.subject);
        }
        clearError();
        // X_B and Y_B are the default output names; ONE and M_Y are what the first two cases would
        // have made. M_X is not looked for because the matrix has that name.
        for (const char *name : {"X_B", "Y_B", "ONE", "M_Y"})
            EXPECT_EQ(wf->findObject(vstring(name), 0, false), nullptr) << name;
    }
    // Weights all zero, and an input sample with nothing in it.
    std::fill(w->storage(), w->storage() + 10, 0.0);
    // The fill also overwrote the NA weight at observation 4, so the run gets past the check for
    // missing weights to the one for a zero total.
    EXPECT_EQ(run("weight=w"), errMessageInSubject);
    EXPECT_EQ(errorSubject().toStdString(), "Weights cannot be all zero.");
    ASSERT_TRUE(setSample("1 10 if x>100")) << errorMessageText().text();
    // The explicit output sample is not empty, so the error can only concern the input.
    EXPECT_EQ(run("outsmpl=1 10"), errMessageInSubject);
    EXPECT_EQ(errorSubject().toStdString(), "Input sample error. No observation to draw from.");
    clearError();
    EXPECT_EQ(find("X_B"), nullptr);
    ASSERT_TRUE(setSample("1 10"));
    // A lagged member stops the run before anything is read.
    auto *lagged = new series_list();
    lagged->addNameList(vstring("X(-1)"), false, true, 1, false, false);
    clearError();
    resampleIntoGroup(*lagged, vstring(), {});
    EXPECT_EQ(errorCode(), errMessageInSubject);
    EXPECT_NE(errorSubject().toStdString().find("auto-series"), std::string::npos)
        << errorMessageText().text();
    // This group was never given a name in the workfile, so the test frees it itself.
    delete lagged;
    // An output series that existed keeps its values when the run fails.
    clearError();
    auto *kept = filled("X_B", [](int) { return 7.0; });
    EXPECT_EQ(run("weight=nosuch"), errObjectNotFound);
    clearError();
    // Comparing pointers shows that the object itself survived, not just a series with the same
    // name.
    EXPECT_EQ(find("X_B"), kept);
    EXPECT_EQ(kept->storage()[0], 7.0);
    EXPECT_EQ(find("Y_B"), nullptr);
}

// The draws after RNDSEED(TYPE=MT) 7 as series/testdata/resample_reference.py makes them
// with Python's own Mersenne Twister; X holds the observation numbers.
TEST_F(ResampleTest, ReferenceDraws)
{
    struct Case {
        const char *options;
        std::vector<double> x;
    };
    // With block=3 the list is 1 2 3, 1 2 3, 4 5 6 and a last block starting at 7, cut to the one
    // place left. The permute list has each row once and no runs of four, although block=4 is
    // given.
    const Case cases[] = {
        {"", {1, 1, 5, 9, 1, 10, 4, 2, 10, 7}},
        {"block=3", {1, 2, 3, 1, 2, 3, 4, 5, 6, 7}},
        {"dropna,block=3", {1, 2, 3, 1, 2, 3, 6, 7, 8, 8}},
        {"weight=w", {1, 2, 7, 10, 3, 10, 6, 5, 10, 8}},
        {"permute,block=4,weight=w", {3, 8, 6, 2, 5, 9, 7, 4, 10, 1}},
    };
    for (int t = 0; t < 10; ++t)
        w->storage()[t] = t + 1.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        const bool naAtFive = std::string(c.options).find("dropna") != std::string::npos;
        // X is shared by the cases, so the 5 is put back whenever the case does not need the NA.
        x->storage()[4] = naAtFive ? naValue : 5.0;
        // Reseeding makes each list start at the head of the stream, whatever the cases before it
        // drew.
        setRandomSeed("TYPE=MT", "7");
        ASSERT_EQ(run(c.options), errNone) << errorMessageText().text();
        std::vector<double> drawn = values("X_B");
        for (double &v : drawn)
            if (isNA(v))
                v = 5; // the NA row of X, drawn inside a block
        EXPECT_EQ(drawn, c.x);
        // Y comes from the same rows.
        const std::vector<double> yb = values("Y_B");
        for (std::size_t i = 0; i < c.x.size(); ++i)
            EXPECT_EQ(yb[i], c.x[i] + 100);
    }
}

TEST_F(ResampleTest, BlocksNeverStartWhereTheyCannotFinish)
{
    makeWorkfile(6000);
    x->storage()[4] = naValue;
    ASSERT_TRUE(setSample("1 10"));
    for (const char *options : {"block=3,outsmpl=1 6000", "dropna,block=3,outsmpl=1 6000"}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(run(options), errNone) << errorMessageText().text();
        const std::vector<double> yb = values("Y_B");
        std::map<int, int> starts;
        // 6000 is a multiple of 3, so there are 2000 whole blocks and t + 2 stays inside the
        // series.
        for (int t = 0; t < 6000; t += 3) {
            // Y is used because X has an NA at observation 5; a Y of 101 means the block starts at
            // row 1.
            const int start = static_cast<int>(yb[static_cast<std::size_t>(t)]) - 100;
            ++starts[start];
            EXPECT_EQ(yb[static_cast<std::size_t>(t + 1)], yb[static_cast<std::size_t>(t)] + 1);
            EXPECT_EQ(yb[static_cast<std::size_t>(t + 2)], yb[static_cast<std::size_t>(t)] + 2);
        }
        // A block from row 9 would need row 11, beyond the input sample; row 8 is the last start
        // that fits.
        EXPECT_EQ(starts.count(9) + starts.count(10), 0u);
        if (std::string(options).find("dropna") != std::string::npos) {
            // Blocks from 3, 4 and 5 cover rows 3 to 5, 4 to 6 and 5 to 7, each with the NA row.
            EXPECT_EQ(starts.count(3) + starts.count(4) + starts.count(5), 0u);
        }
        // Under dropna just the starts 1, 2, 6, 7 and 8 remain, so more than four means that each
        // of them occurs.
        EXPECT_GT(starts.size(), 4u);
    }
}

TEST_F(ResampleTest, NaRowsWeightsAndOneObservation)
{
    // FIXNA copies a row with an NA to its own date, all members, and draws
    // nothing there.
    x->storage()[2] = naValue;
    ASSERT_EQ(run("fixna"), errNone) << errorMessageText().text();
    EXPECT_TRUE(isNA(values("X_B")[2]));
    EXPECT_EQ(values("Y_B")[2], 103);
    // Y is 103 only at row 3, so a 103 at another date would mean that the NA row had been drawn.
    for (int t : {0, 1, 3, 4, 5, 6, 7, 8, 9})
        EXPECT_NE(values("Y_B")[static_cast<std::size_t>(t)], 103) << t;
    x->storage()[2] = 3;
    // Weights 0 .. 0, 1 draw the last observation every time.
    std::fill(w->storage(), w->storage() + 10, 0.0);
    w->storage()[9] = 1;
    ASSERT_EQ(run("weight=w"), errNone);
    EXPECT_EQ(values("X_B"), std::vector<double>(10, 10.0));
    // One input observation fills every output with its value.
    ASSERT_TRUE(setSample("4 4"));
    ASSERT_EQ(run("outsmpl=1 10"), errNone) << errorMessageText().text();
    EXPECT_EQ(values("X_B"), std::vector<double>(10, 4.0));
}

TEST_F(ResampleTest, EqualFrequencies)
{
    makeWorkfile(20000);
    ASSERT_TRUE(setSample("1 5"));
    ASSERT_EQ(run("outsmpl=1 20000"), errNone);
    std::vector<int> counts(5, 0);
    // Values 1 to 5 map to slots 0 to 4.
    for (double v : values("X_B"))
        ++counts[static_cast<std::size_t>(v) - 1];
    // Each row is expected 20000 / 5 = 4000 times; a count of 4100 adds 100 * 100 / 4000 = 2.5.
    double chiSquare = 0;
    for (int count : counts)
        chiSquare += (count - 4000.0) * (count - 4000.0) / 4000.0;
    EXPECT_LT(chiSquare, 18.467) << "chi-square with 4 df at the 0.001 level";
}

TEST_F(ResampleTest, GroupsAndHistory)
{
    zolvinIni().autoLabel = true;
    ASSERT_EQ(run("block=3,dropna,weight=w,outsmpl=\"1 10\"", "*_r"), errNone);
    // The options come back in an order other than the one typed, with the weight's name in
    // capitals. Searching for a part leaves the rest of the line free.
    EXPECT_EQ(find("X_R")->lastHistoryLine().toStdString().find(
                  "G.resample(outsmpl=\"1 10\",dropna,block=3,weight=W)") != std::string::npos,
              true)
        << find("X_R")->lastHistoryLine().toStdString();
    // In a program a run without NAME= makes no group; with NAME= the group
    // holds the new series and replaces an older group of that name.
    programState().programRunning = true;
    ASSERT_EQ(run("name=gb"), errNone);
    auto *gb = dynamic_cast<series_list *>(wf->findObject(vstring("GB"), typeGroup, false));
    ASSERT_NE(gb, nullptr);
    EXPECT_EQ(gb->getNamesText(true, false).toStdString(), "X_B Y_B ");
    ASSERT_EQ(run("name=gb", "*_c"), errNone);
    // The group is looked up again because the second run replaces it, and the old pointer may no
    // longer be valid.
    gb = dynamic_cast<series_list *>(wf->findObject(vstring("GB"), typeGroup, false));
    ASSERT_NE(gb, nullptr);
    EXPECT_EQ(gb->getNamesText(true, false).toStdString(), "X_C Y_C ");
    // G is the group being resampled, so it cannot also receive the output; X in the next check is
    // a series, not a group.
    EXPECT_EQ(run("name=g", "*_d"), errResampleSameGroup);
    EXPECT_EQ(run("name=x", "*_e"), errWrongType);
}

} // namespace
} // namespace zolvin
