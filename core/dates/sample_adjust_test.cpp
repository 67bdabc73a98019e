// sample_adjust_test.cpp: the adjustments of samples (missing values, lags and leads, endpoints,
// continuity, ARMA and forecast samples) and the whole-sample operations.
#include "core/dates/sample.h"

#include "core/dates/sample_test_doubles_internal.h"

#include "core/testing/text_testing.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zolvin::sample_testing {
namespace {

using text_testing::str;

// A series of 41 values of 1 with NA at the given observations.
std::vector<double> onesWithNA(std::initializer_list<int> missing)
{
    std::vector<double> values(41, 1.0);
    for (int obs : missing)
        values[obs] = naValue;
    return values;
}

TEST_F(SampleTest, ExcludeMissingWithShiftsAndExtraLags)
{
    const std::vector<double> x = onesWithNA({20});
    const std::vector<double> z = onesWithNA({});
    const std::vector<double> w = onesWithNA({30});
    SeriesColumnVector list;
    list.add(x, 0);
    list.add(z, 1);  // Z(1)
    list.add(w, -2); // W(-2)

    sample s(-1, nullptr);
    // Lead 1 drops 2000; lag 2 drops 1960 and 1961; X is NA at obs 20 and
    // W(-2) at obs 32 (W is NA at 30).
    EXPECT_EQ(s.excludeMissing(list, nullptr, 0, 0, 9999), 5);
    EXPECT_EQ(s.first(), 2);
    EXPECT_EQ(s.last(), 39);
    EXPECT_EQ(s.included(), 36);
    EXPECT_EQ(s.excluded(), 5);

    // One extra lag: the start moves to 1 + 2 = 3, and each NA also excludes
    // the observation after it (obs 20, 21, 32, 33).
    sample lagged(-1, nullptr);
    EXPECT_EQ(lagged.excludeMissing(list, nullptr, 1, 0, 9999), 8);
    EXPECT_EQ(lagged.first(), 3);
    EXPECT_EQ(lagged.included(), 33);

    // Only the entries 0 .. 0 (X): nothing but obs 20.
    sample first(-1, nullptr);
    EXPECT_EQ(first.excludeMissing(list, nullptr, 0, 0, 0), 1);

    // ARMA lags 1 and 4 replace the plain lags: start 4 + 2 = 6; X NA at 20
    // excludes 20, 21, 24; W NA at 30 excludes 32, 33, 36.
    ArmaLags arma;
    arma.autoregressive = {1, 4};
    sample withArma(-1, nullptr);
    EXPECT_EQ(withArma.excludeMissing(list, &arma, 7, 0, 9999), 13); // 6 + 1 + 6
    EXPECT_EQ(withArma.first(), 6);
}

TEST_F(SampleTest, ExcludeMissingAgreesWithTheObservationByObservationRule)
{
    // Several blocks of observations, NA and infinities placed at random and
    // at the edges of the blocks the scan works in, a lead, a lag and a member
    // shorter than the range; each result against the rule itself: an
    // observation stays when every member, at its shift and at each extra
    // lag, has a finite value there. The long range is scanned in parts that
    // the worker pool's threads share (parts of 32,768 observations).
    const double infinity = std::numeric_limits<double>::infinity();
    for (const int n : {1500, 140000}) {
        std::mt19937 generator(3);
        std::vector<std::vector<double>> columns(3, std::vector<double>(n, 1.0));
        columns[2].resize(n - 40);
        for (std::vector<double> &column : columns)
            for (int i = 0; i < 12; ++i)
                column[generator() % column.size()] =
                    i % 3 == 0 ? naValue : (i % 3 == 1 ? infinity : -infinity);
        for (const int edge : {0, 255, 256, 511, 1023, 1499, 32767, 32768, 65539, 131071, 139999})
            if (edge < n)
                columns[edge % 2][edge] = naValue;
        const int shifts[] = {0, -3, 2};
        SeriesColumnVector list;
        for (int m = 0; m < 3; ++m)
            list.add(columns[m], shifts[m]);
        for (const int lags : {0, 2}) {
            SCOPED_TRACE(std::to_string(n) + " observations, lags " + std::to_string(lags));
            sample s(n, nullptr);
            const int count = s.excludeMissing(list, nullptr, lags, 0, 9999);
            int expectedExcluded = 0;
            int wrong = 0;
            for (int obs = 0; obs < n; ++obs) {
                bool kept = true;
                for (int m = 0; m < 3; ++m)
                    for (int lag = 0; lag <= lags; ++lag) {
                        const long long at = static_cast<long long>(obs) + shifts[m] - lag;
                        kept = kept && at >= 0 && at < static_cast<long long>(columns[m].size()) &&
                               std::isfinite(columns[m][static_cast<std::size_t>(at)]);
                    }
                if (s.isIncluded(obs) != kept && wrong++ < 5)
                    ADD_FAILURE() << "observation " << obs;
                expectedExcluded += kept ? 0 : 1;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(count, expectedExcluded);
            EXPECT_EQ(s.included(), n - expectedExcluded);
        }
    }
}

TEST_F(SampleTest, SpecificationKeepsMissingDependentValues)
{
    const std::vector<double> y = onesWithNA({5});
    const std::vector<double> x = onesWithNA({7});
    SeriesColumnVector list;
    list.add(y, 0);
    list.add(x, 0);
    const EstimationData spec{&list, nullptr, 0};

    sample s(-1, nullptr);
    EXPECT_EQ(s.excludeMissingForSpecification(spec, 0, 0), 1); // only X's NA
    EXPECT_TRUE(s.isIncluded(5));
    EXPECT_FALSE(s.isIncluded(7));
}

TEST_F(SampleTest, SpecificationWithArmaAndDynamic)
{
    const std::vector<double> y = onesWithNA({0, 1, 10});
    const std::vector<double> x = onesWithNA({});
    SeriesColumnVector list;
    list.add(y, 0);
    list.add(x, 0);
    ArmaLags ar1;
    ar1.autoregressive = {1};
    const EstimationData spec{&list, &ar1, 0};

    // First rises to 1 (counted); Y(-1) is NA at 1, 2 and 11; Y itself is
    // tested only at the first observation, so 10 stays.
    sample s(-1, nullptr);
    EXPECT_EQ(s.excludeMissingForSpecification(spec, 0, 0), 4);
    EXPECT_EQ(s.first(), 3);
    EXPECT_TRUE(s.isIncluded(10));
    EXPECT_FALSE(s.isIncluded(11));

    // Dynamic without ARMA: Y tested at the first observation only.
    sample dynamic(-1, nullptr);
    EXPECT_EQ(dynamic.excludeMissingForSpecification(spec, 1, 1), 2); // 0 and 1
    EXPECT_EQ(dynamic.first(), 2);
    EXPECT_TRUE(dynamic.isIncluded(10));

    // Nothing left: error 52.
    const std::vector<double> empty(41, naValue);
    SeriesColumnVector none;
    none.add(empty, 0);
    none.add(x, 0);
    sample gone(-1, nullptr);
    (void)gone.excludeMissingForSpecification({&none, &ar1, 0}, 0, 0);
    EXPECT_EQ(errorCode(), 52);
    EXPECT_EQ(gone.included(), 0);
}

TEST_F(SampleTest, TrimForShiftCountsEveryStep)
{
    sample all(-1, nullptr);
    EXPECT_EQ(all.trimForShift(-2, 1), 3); // 1960, 1961 and 2000
    EXPECT_EQ(all.first(), 2);
    EXPECT_EQ(all.last(), 39);

    sample gap(-1, nullptr);
    ASSERT_TRUE(gap.parse("1960 1960 1962 2000", 0));
    EXPECT_EQ(gap.trimForShift(-2, 0), 2); // 1961 was already excluded but counts

    sample excludedOnly(-1, nullptr);
    ASSERT_TRUE(excludedOnly.parse("1960 1960 1962 2000", 0));
    const std::vector<double> x = onesWithNA({});
    SeriesColumnVector list;
    list.add(x, -2);
    EXPECT_EQ(excludedOnly.excludeOutsideLagRange(list), 1); // only 1960 was included

    // A sample too short for the shift is left empty, not with an
    // observation whose lag lies before the range.
    sample shortSample(-1, nullptr);
    ASSERT_TRUE(shortSample.parse("1960 1961", 0));
    EXPECT_EQ(shortSample.trimForShift(-3, 0), 2);
    EXPECT_EQ(shortSample.included(), 0);
    EXPECT_FALSE(shortSample.isIncluded(1));
}

TEST_F(SampleTest, NonBinaryValuesAndLagInclusion)
{
    std::vector<double> d(41, 1.0);
    d[10] = 0.5;
    d[11] = naValue;
    d[13] = 0.0;
    d[14] = 2.0;
    sample s(-1, nullptr);
    ASSERT_TRUE(s.parse("1970 1980", 0));
    EXPECT_EQ(s.excludeNonBinary(d), 2); // 0.5 and 2; NA and 0 stay
    EXPECT_EQ(s.included(), 9);

    sample lags(-1, nullptr);
    ASSERT_TRUE(lags.parse("1970 1970 1975 1980", 0));
    lags.includeLags(2, nullptr, 0);
    // 1968-1970 and 1973-1980.
    EXPECT_EQ(lags.included(), 11);
    EXPECT_EQ(lags.first(), 8);
    EXPECT_EQ(lags.excluded(), 0);
}

TEST_F(SampleTest, RequireContinuousKeepsTheLastRun)
{
    sample s(-1, nullptr);
    ASSERT_TRUE(s.parse("1970 1975 1978 1980", 0));
    EXPECT_TRUE(s.requireContinuous(1));
    EXPECT_EQ(platform::statusText(), "Procedure requires continuous Sample - Adjusting");
    EXPECT_EQ(s.first(), 18);
    EXPECT_EQ(s.included(), 3);
    EXPECT_EQ(str(s.text()), "1978 1980");

    EXPECT_FALSE(s.requireContinuous(1)); // no gaps now
}

TEST_F(SampleTest, AdjustForLagsWithoutMovingAverage)
{
    const std::vector<double> x = onesWithNA({});
    SeriesColumnVector list;
    list.add(x, 0);
    ArmaLags ar2;
    ar2.autoregressive = {1, 2};
    sample s(-1, nullptr);
    ASSERT_TRUE(s.parse("1970 1980", 0));

    sample *estimation = nullptr;
    sample *presample = nullptr;
    s.adjustForLags({&list, &ar2, 0}, &estimation, &presample, 0);
    const std::unique_ptr<sample> ownedPresample(presample);
    EXPECT_EQ(estimation, nullptr);
    ASSERT_NE(presample, nullptr);
    EXPECT_EQ(presample->first(), 8); // two lags before 1970
    EXPECT_EQ(presample->last(), 20);

    s.adjustForLags({&list, &ar2, 0}, &estimation, &presample, 1);
    EXPECT_EQ(presample->first(), 8);
    EXPECT_EQ(presample->last(), 9); // ends before the sample
}

TEST_F(SampleTest, AdjustForLagsWithMovingAverage)
{
    const std::vector<double> x = onesWithNA({});
    SeriesColumnVector list;
    list.add(x, 0);
    ArmaLags arma;
    arma.autoregressive = {1};
    arma.movingAverageCount = 1;
    sample s(-1, nullptr);
    ASSERT_TRUE(s.parse("1970 1980", 0));

    sample *estimation = nullptr;
    sample *presample = nullptr;
    // No backcast: the estimation sample starts at 0 and AR(1) drops it.
    s.adjustForLags({&list, &arma, 0}, &estimation, &presample, 0);
    const std::unique_ptr<sample> ownedEstimation(estimation);
    const std::unique_ptr<sample> ownedPresample(presample);
    EXPECT_EQ(estimation->first(), 1);
    EXPECT_EQ(estimation->last(), 20);
    EXPECT_EQ(presample->first(), 0); // the AR lag before the estimation start
    EXPECT_EQ(presample->included(), 21);

    // Backcast from 1965: d = min(5, 10).
    s.adjustForLags({&list, &arma, 5}, &estimation, &presample, 0);
    EXPECT_EQ(estimation->first(), 5);
    EXPECT_EQ(presample->first(), 4);

    // Nothing before the sample: an empty estimation sample at 0, a
    // presample of that one observation.
    sample atStart(-1, nullptr);
    ASSERT_TRUE(atStart.parse("1960 1965", 0));
    atStart.adjustForLags({&list, &arma, 0}, &estimation, &presample, 1);
    EXPECT_EQ(estimation->included(), 0);
    EXPECT_EQ(presample->included(), 1);
    EXPECT_TRUE(presample->isIncluded(0));
}

TEST_F(SampleTest, ForecastSamplesAlign)
{
    sample a(-1, nullptr); // forecast
    sample b(-1, nullptr); // estimation
    sample d(-1, nullptr);
    ASSERT_TRUE(a.parse("1981 1990", 0));
    ASSERT_TRUE(b.parse("1970 1980", 0));
    EXPECT_FALSE(sample::adjustForecastSamples(a, b, nullptr, nullptr, 0));
    EXPECT_EQ(errorCode(), 500);
    clearError();

    ASSERT_TRUE(sample::adjustForecastSamples(a, b, nullptr, &d, 0));
    EXPECT_EQ(b.first(), 10);
    EXPECT_EQ(b.last(), 30); // runs on to the forecast end
    EXPECT_EQ(a.first(), 21);
    EXPECT_EQ(d.included(), 0);
    EXPECT_EQ(d.first(), 30);

    ASSERT_TRUE(a.parse("1981 1990", 0));
    ASSERT_TRUE(b.parse("1970 1980", 0));
    sample c(-1, nullptr);
    ASSERT_TRUE(c.parse("1968 1980", 0));
    ASSERT_TRUE(sample::adjustForecastSamples(a, b, &c, &d, 1));
    EXPECT_EQ(b.last(), 20); // max(d.first - 1, b.last)
    EXPECT_EQ(c.first(), 8); // b.first - (b.first - c.first)
    EXPECT_EQ(c.last(), 20);
    EXPECT_EQ(d.first(), 21);
    EXPECT_EQ(d.included(), 10);
}

TEST_F(SampleTest, RangesUnionsIntersectionsAndComparison)
{
    sample s(-1, nullptr);
    s.setRange(-5, 100);
    EXPECT_EQ(s.included(), 41);
    s.setRange(30, 20);
    EXPECT_EQ(s.included(), 0);
    EXPECT_EQ(str(s.text()), "1980 1980");

    sample early(-1, nullptr);
    sample late(-1, nullptr);
    ASSERT_TRUE(early.parse("1970 1975", 0));
    ASSERT_TRUE(late.parse("1973 1980", 0));
    const sample *both[] = {&early, nullptr, &late};
    s.unionOf(both);
    EXPECT_EQ(s.first(), 10);
    EXPECT_EQ(s.last(), 20);
    EXPECT_EQ(s.included(), 11);
    s.intersectionOf(both);
    EXPECT_EQ(s.first(), 13);
    EXPECT_EQ(s.included(), 3);

    sample copy(early);
    EXPECT_TRUE(copy.compare(early));
    EXPECT_FALSE(copy.compare(late));
    TestWorkfile quarterly(freqQuarterly, "1960:1", 41);
    EXPECT_FALSE(quarterly.current->compare(sample(-1, nullptr)));
}

} // namespace
} // namespace zolvin::sample_testing
