// series_classify_test.cpp: cells by quantile and by distinct value of a grouping series, and
// the regression of the constant on a group, against cases worked by hand.
#include "series/series.h"
#include "series/series_list.h"

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "numeric/misc/random.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zolvin {
namespace {

// Checks the two ways of sorting observations into cells, by quantile and by distinct value, and
// the statistic from regressing the constant on a group. Each test runs on a fresh annual
// workfile, fills series with literal values, calls the static function under test over a sample,
// and compares the result with hand-worked numbers. The services, hooks, pending error and random
// generator are shared program state, so SetUp installs what a test needs and TearDown takes it
// away again.
class SeriesClassify : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        zolvinIni().seriesTable = false;
        wf = new workfile;
        setCurrentWorkfile(wf);
        // 1991 to 2000 inclusive gives ten observations, the length the literal lists and the
        // fixed loops below count on. A failure here is fatal, so the test body is skipped, while
        // TearDown still runs.
        ASSERT_TRUE(wf->create(freqAnnual, vstring("1991"), vstring("2000")));
    }
    // Series declared in a test body are already destroyed when this runs, so none of them
    // outlives the workfile.
    void TearDown() override
    {
        delete wf;
        setCurrentWorkfile(nullptr);
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setUniqueNameMaker(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        selectRandomGenerator(laggedFibonacciType);
        clearError();
    }
    // A list shorter than the series leaves the tail NA, and surplus values are ignored: {1, 2} in
    // a series of ten gives eight NAs.
    static void fill(series &s, const std::vector<double> &values)
    {
        for (int obs = 0; obs < s.length(); ++obs)
            s.storage()[obs] = obs < static_cast<int>(values.size()) ? values[obs] : naValue;
    }
    // Returns a copy, so a result stays comparable after the same series is classified again.
    static std::vector<double> valuesOf(const series &s)
    {
        return std::vector<double>(s.storage(), s.storage() + s.length());
    }
    // The flags are set before the count is taken; a caller that changes flags afterwards has to
    // count again.
    static std::unique_ptr<sample> everything()
    {
        auto smpl = std::make_unique<sample>(-1, nullptr);
        smpl->setAll();
        smpl->countObs();
        return smpl;
    }
    // The size check leaves only this helper when it fails, not the calling test. Cells are small
    // whole numbers, so exact comparison is right; NA is tested through isNA.
    static void expectCells(const std::vector<double> &got, const std::vector<double> &want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (isNA(want[i]))
                EXPECT_TRUE(isNA(got[i])) << i;
            else
                EXPECT_EQ(got[i], want[i]) << i;
        }
    }
    workfile *wf = nullptr;
};

TEST_F(SeriesClassify, QuantileCellsFollowTheRanks)
{
    const double na = naValue;
    series grouping;
    series cells;
    // Ten values with one NA (left out, N = 9) and a tie of three 5s.
    fill(grouping, {4, 5, 1, na, 5, 9, 5, 2, 8, 7});
    struct Case {
        int groups;
        int mode;
        // In these cases this equals the highest cell filled, or 0 when there is none.
        int answer;
        std::vector<double> cells;
    };
    // Ranks (lowest for ties): 4->3, 5->4, 1->1, 2->2, 9->9, 8->8, 7->7;
    // cell = ceil(G r / 9).
    const Case cases[] = {
        {3, series::tiesLowestRank, 3, {1, 2, 1, na, 2, 3, 2, 1, 3, 3}},
        {4, series::tiesLowestRank, 4, {2, 2, 1, na, 2, 4, 2, 1, 4, 4}},
        {9, series::tiesLowestRank, 9, {3, 4, 1, na, 4, 9, 4, 2, 8, 7}},
        {20, series::tiesLowestRank, 20, {7, 9, 3, na, 9, 20, 9, 5, 18, 16}},
        {0, series::tiesLowestRank, 0, {na, na, na, na, na, na, na, na, na, na}},
    };
    const auto smpl = everything();
    // All cases write to the same cells series, so each run must overwrite the last: with 0 groups
    // the cells of the 20-group run have to become NA.
    for (const Case &c : cases) {
        EXPECT_EQ(series::classifyByQuantile(grouping, cells, c.groups, *smpl, c.mode, false),
                  c.answer)
            << c.groups;
        // An exact quotient stays in the lower cell: with 3 groups the value 4 has rank 3, and 3 *
        // 3 / 9 = 1. With 20 groups the cells have gaps, as 8 goes to ceil(160 / 9) = 18.
        expectCells(valuesOf(cells), c.cells);
    }
    // All tied at rank 1: one cell, and the answer is that cell.
    fill(grouping, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
    EXPECT_EQ(series::classifyByQuantile(grouping, cells, 10, *smpl, series::tiesLowestRank, false),
              1);
}

// Random order gives tied values separate ranks 1 to 10, so cell = ceil(5 r / 10) puts two
// observations in each cell. With lowest ranks the ones would all land in cell 1 and the twos in
// cell 3.
TEST_F(SeriesClassify, RandomOrderBalancesTiesAndRepeatsWithTheSeed)
{
    series grouping;
    series cells;
    fill(grouping, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2});
    const auto smpl = everything();
    seedRandomGenerator(7);
    EXPECT_EQ(series::classifyByQuantile(grouping, cells, 5, *smpl, series::tiesRandomOrder, false),
              5);
    const std::vector<double> first = valuesOf(cells);
    // Six slots because cells count from 1; slot 0 stays unused.
    std::vector<int> sizes(6, 0);
    for (int obs = 0; obs < 10; ++obs)
        ++sizes[static_cast<std::size_t>(first[static_cast<std::size_t>(obs)])];
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(sizes[static_cast<std::size_t>(c)], 2) << c;
    // The ones stay below the twos.
    for (int obs = 0; obs < 5; ++obs)
        EXPECT_LE(first[static_cast<std::size_t>(obs)], 3);
    // The first run may have advanced the generator, so the seed is set again to get the same
    // order of ties.
    seedRandomGenerator(7);
    (void)series::classifyByQuantile(grouping, cells, 5, *smpl, series::tiesRandomOrder, false);
    EXPECT_EQ(valuesOf(cells), first);
}

TEST_F(SeriesClassify, DistinctValuesAreNumberedInAscendingOrder)
{
    const double na = naValue;
    series grouping;
    series cells;
    fill(grouping, {0.5, 2, na, 0.5, -1, 2, 7, na, -1, 0.5});
    const auto smpl = everything();
    EXPECT_EQ(series::classifyByValue(grouping, cells, *smpl, false), 4);
    expectCells(valuesOf(cells), {2, 3, na, 2, 1, 3, 4, na, 1, 2});
    // The last argument turns the numbering round: 7 becomes cell 1 and -1 cell 4, so cell k
    // becomes 5 - k. NA still gets no cell and is not counted.
    EXPECT_EQ(series::classifyByValue(grouping, cells, *smpl, true), 4);
    expectCells(valuesOf(cells), {3, 2, na, 3, 4, 2, 1, na, 4, 3});
}

TEST_F(SeriesClassify, ConstantRegressionIsTheExplainedSumOfTheConstant)
{
    // Regressing 1 on a = (1,1,1,1,0,...,0) and b = (0,...,0,1,1,1,1,1,1)
    // fits it exactly: v'Pv = n = 10. A third member a + b is collinear and
    // dropped; an empty member (all zero) too.
    series_list group(4);
    group.appendEmptySeries(4);
    ASSERT_EQ(group.count(), 4);
    auto member = [&](int i) { return dynamic_cast<series *>(group.getMember(i)); };
    fill(*member(0), {1, 1, 1, 1, 0, 0, 0, 0, 0, 0});
    fill(*member(1), {0, 0, 0, 0, 1, 1, 1, 1, 1, 1});
    fill(*member(2), {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    fill(*member(3), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto smpl = everything();
    // The two indicators do not overlap, so their shares add up: 4^2 / 4 + 6^2 / 6 = 10.
    EXPECT_NEAR(var_list::constantRegressionStatistic(group, *smpl), 10.0, 1e-12);
    // Dropping the redundant members must not leave an error pending.
    ASSERT_FALSE(errorPending());
    // One regressor x: v'Pv = (sum x)^2 / sum x^2 = 15^2 / 55 for x = 1..5 (over
    // the five included observations).
    series_list single(1);
    single.appendEmptySeries(1);
    // The nines lie outside the sample; if they were counted the result would be 60^2 / 460, about
    // 7.83, instead of about 4.09.
    fill(*dynamic_cast<series *>(single.getMember(0)), {1, 2, 3, 4, 5, 9, 9, 9, 9, 9});
    auto firstFive = everything();
    for (int obs = 5; obs < 10; ++obs)
        firstFive->setFlag(obs, false);
    // Brings the count back in line with the five flags just cleared.
    firstFive->countObs();
    EXPECT_NEAR(var_list::constantRegressionStatistic(single, *firstFive), 225.0 / 55.0, 1e-13);
}

} // namespace
} // namespace zolvin
