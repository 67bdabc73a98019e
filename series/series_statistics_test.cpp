// series_statistics_test.cpp: statistics of series over samples at lags, the statistic
// operations, quantiles, values of lists as vectors, covariances, inner products and the
// integer test.
#include "series/series_statistics.h"

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "series/series_services.h"
#include "series/var_list.h"
#include "stats/index/index.h"
#include "stats/index/statistics_record.h"
#include "stats/index/testing/certified_values.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

const double NA = naValue;

// A workfile of undated observations made current for a test, with series
// made from value lists.
class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
    }
    void TearDown() override
    {
        wf_.reset();
        setCurrentWorkfile(nullptr);
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setUniqueNameMaker(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        clearError();
    }
    // A current workfile of n undated observations.
    void makeWorkfile(int n)
    {
        wf_.reset();
        wf_ = std::make_unique<workfile>();
        setCurrentWorkfile(wf_.get());
        ASSERT_TRUE(wf_->create(freqUndated, vstring("1"), vstring(std::to_string(n))));
    }
    // A named series holding the values (NA beyond them), owned by the workfile.
    series *named(const char *name, const std::vector<double> &values)
    {
        auto *made = new series(vstring(name), true, true);
        for (int obs = 0; obs < made->length(); ++obs)
            made->storage()[obs] = obs < static_cast<int>(values.size()) ? values[obs] : NA;
        return made;
    }
    // The workfile sample narrowed to the observations whose flag is '1'.
    std::unique_ptr<sample> sampleOf(const std::string &flags)
    {
        auto made = std::make_unique<sample>(-1, nullptr);
        for (int obs = 0; obs < made->nobs(); ++obs)
            made->setFlag(obs, obs < static_cast<int>(flags.size()) && flags[obs] == '1');
        made->countObs();
        return made;
    }
    const sample *whole() const { return wf_->currentSample(); }

    std::unique_ptr<workfile> wf_;
};

// Equal as doubles, or both NA.
void expectValue(double got, double expected, const std::string &what)
{
    if (isNA(expected)) {
        EXPECT_TRUE(isNA(got)) << what << ": " << got;
        return;
    }
    EXPECT_NEAR(got, expected, 1e-12 * (1 + std::fabs(expected))) << what;
}

TEST_F(StatisticsTest, OneSeriesStatisticsSkipNA)
{
    // 1, NA, 3 over three observations, by hand: count 2, sum 4, mean 2,
    // squares 1 + 9 = 10, variance ((1-2)^2 + (3-2)^2)/2 = 1, standard
    // deviation sqrt(2/1).
    makeWorkfile(3);
    const series *x = named("X", {1, NA, 3});
    EXPECT_EQ(x->observationCount(0), 2);
    EXPECT_EQ(x->observations(), 2);
    EXPECT_EQ(x->sum(0), 4);
    EXPECT_EQ(x->mean(0), 2);
    EXPECT_EQ(x->sumOfSquares(0), 10);
    EXPECT_EQ(x->variance(0), 1);
    EXPECT_DOUBLE_EQ(x->standardDeviation(), std::sqrt(2.0));
    EXPECT_EQ(x->maximum(0), 3);
    EXPECT_EQ(x->minimum(0), 1);
    EXPECT_EQ(x->median(0), 2);
    EXPECT_FALSE(errorPending());

    // One value left: variance 0, standard deviation NA (divisor n - 1 = 0).
    const series *one = named("ONE", {NA, 5, NA});
    EXPECT_EQ(one->variance(), 0);
    EXPECT_TRUE(isNA(one->standardDeviation()));
    // None left: the fields stay NA and the count is 0.
    const series *none = named("NONE", {NA, NA, NA});
    EXPECT_EQ(none->observationCount(0), 0);
    EXPECT_TRUE(isNA(none->sum(0)));
    EXPECT_TRUE(isNA(none->maximum(0)));
    EXPECT_TRUE(isNA(none->median(0)));
    EXPECT_FALSE(errorPending());
}

TEST_F(StatisticsTest, LagReadsNeighbourAndSkipsObservationsOutsideTheRange)
{
    makeWorkfile(3);
    const series *x = named("X", {1, 2, 3});
    // Lag -1 over 0..2 reads x(-1) (not visited), x(0), x(1): mean (1 + 2)/2.
    EXPECT_EQ(x->mean(-1), 1.5);
    EXPECT_EQ(x->observationCount(-1), 2);
    // A lead of 1 reads x(1), x(2): mean 2.5; a lag beyond the range reads nothing.
    EXPECT_EQ(x->mean(1), 2.5);
    EXPECT_EQ(x->observationCount(5), 0);
    EXPECT_TRUE(isNA(x->mean(-7)));
    EXPECT_FALSE(errorPending());

    // Over a sample with a gap at 1, lag -1 reads x(1) for observation 2 only.
    const auto gap = sampleOf("101");
    EXPECT_EQ(x->meanOverSample(gap.get(), -1), 2);
    EXPECT_EQ(x->sumOverSample(gap.get(), 0), 4);
}

TEST_F(StatisticsTest, MedianAndQuantilesOfASeries)
{
    // 4, NA, 1, 3, 2: the median of 1, 2, 3, 4 is 2.5; at lag 1 the values
    // read are NA, 1, 3, 2 (and none for observation 4): median 2.
    makeWorkfile(5);
    const series *x = named("X", {4, NA, 1, 3, 2});
    EXPECT_EQ(x->median(0), 2.5);
    EXPECT_EQ(x->median(1), 2);
    // The quantile slot takes the lag as its middle argument: Cleveland's
    // position p m + 1/2 = 0.25 x 3 + 0.5 = 1.25 among 1, 2, 3 gives 1.25.
    EXPECT_DOUBLE_EQ(x->quantile(0.25, 1, 0), 1.25);
    EXPECT_DOUBLE_EQ(x->quantile(0.25, 0, 0), 1.5);
    EXPECT_FALSE(errorPending());

    // p outside [0, 1]: NA with error 605.
    EXPECT_TRUE(isNA(x->quantileOverSample(1.5, whole(), 0, 0)));
    EXPECT_EQ(errorCode(), errProbabilityArgument);
    clearError();
    // No sample: 41. An unknown method: 500.
    EXPECT_TRUE(isNA(x->quantileOverSample(0.5, nullptr, 0, 0)));
    EXPECT_EQ(errorCode(), errIllegalSample);
    clearError();
    EXPECT_TRUE(isNA(x->quantileOverSample(0.5, whole(), 0, 5)));
    EXPECT_EQ(errorCode(), errInternal);
    clearError();
    // A position outside the values: NA without an error (method 1, p m = 0.2 x 4).
    EXPECT_TRUE(isNA(x->quantileOverSample(0.2, whole(), 0, 1)));
    EXPECT_FALSE(errorPending());
}

TEST_F(StatisticsTest, EveryOperationGivesNAWhileAnErrorIsPending)
{
    makeWorkfile(3);
    series *x = named("X", {1, 2, 3});
    const series *y = named("Y", {1, 2, 3});
    const std::vector<std::pair<const char *, std::function<double()>>> operations = {
        {"maximum", [&] { return x->maximum(0); }},
        {"minimum", [&] { return x->minimum(0); }},
        {"mean", [&] { return x->mean(0); }},
        {"median", [&] { return x->median(0); }},
        {"count", [&] { return x->observationCount(0); }},
        {"standard deviation", [&] { return x->standardDeviation(); }},
        {"sum", [&] { return x->sum(0); }},
        {"sum of squares", [&] { return x->sumOfSquares(0); }},
        {"variance", [&] { return x->variance(0); }},
        {"quantile", [&] { return x->quantileOverSample(0.5, whole(), 0, 0); }},
        {"inner product", [&] { return innerProductOverSample(*x, *y, whole()); }},
    };
    for (const auto &[name, operation] : operations) {
        setErrorCode(errSyntax);
        EXPECT_TRUE(isNA(operation())) << name;
        EXPECT_EQ(errorCode(), errSyntax) << name;
        clearError();
    }
    setErrorCode(errSyntax);
    StatisticsRecord record;
    x->statDescriptive(record, whole(), 0, false);
    EXPECT_EQ(record.count, 0);
    EXPECT_EQ(x->covarianceWith(*y, false), nullptr);
    EXPECT_EQ(extractSeriesVector(*x, whole(), false, 0), nullptr);
    var_list list(typeSeries, 1);
    EXPECT_EQ(list.covariance(whole()), nullptr);
    EXPECT_EQ(errorCode(), errSyntax);
}

TEST_F(StatisticsTest, StatisticOperationsFillTheRecord)
{
    // 1, 2, 3, 4 (by hand): sum 10, mean 2.5, squares 30, squared deviations
    // 5, variance 1.25, standard deviation sqrt(5/3), skewness 0, kurtosis
    // (2 x 1.5^4 + 2 x 0.5^4)/4 / 1.25^2 = 1.64, Jarque-Bera 4/6 x (1.36^2/4).
    makeWorkfile(6);
    const series *x = named("X", {NA, 1, 2, NA, 3, 4});
    StatisticsRecord record;
    x->statDescriptive(record, whole(), 0, false);
    EXPECT_EQ(record.count, 4);
    EXPECT_EQ(record.sum, 10);
    EXPECT_EQ(record.mean, 2.5);
    EXPECT_EQ(record.sumOfSquares, 30);
    EXPECT_EQ(record.squaredDeviations, 5);
    EXPECT_EQ(record.variance, 1.25);
    EXPECT_DOUBLE_EQ(record.standardDeviation, std::sqrt(5.0 / 3.0));
    EXPECT_EQ(record.skewness, 0);
    EXPECT_DOUBLE_EQ(record.kurtosis, 1.64);
    EXPECT_NEAR(record.jarqueBera, 4.0 / 6.0 * (1.36 * 1.36 / 4), 1e-15);
    EXPECT_EQ(record.minimum, 1);
    EXPECT_EQ(record.maximum, 4);
    x->statMedianAndCount(record, whole(), 0, false);
    EXPECT_EQ(record.median, 2.5);
    EXPECT_EQ(record.count, 4); // already set: kept

    // With the NA values let in, the sums are NA; the count counts them.
    StatisticsRecord withNA;
    x->statMoments(withNA, whole(), 0, true);
    EXPECT_EQ(withNA.count, 6);
    EXPECT_TRUE(isNA(withNA.sum) && isNA(withNA.mean) && isNA(withNA.variance));
    StatisticsRecord counted;
    x->statMedianAndCount(counted, whole(), 0, true);
    EXPECT_EQ(counted.count, 6); // the sample's included observations
    StatisticsRecord skipped;
    x->statMedianAndCount(skipped, whole(), 0, false);
    EXPECT_EQ(skipped.count, 4);
    // A sample without observations fills the record with NA.
    const auto empty = sampleOf("");
    x->statMedianAndCount(skipped, empty.get(), 0, false);
    EXPECT_EQ(skipped.count, 0);
    EXPECT_TRUE(isNA(skipped.median) && isNA(skipped.sum));

    // Extremes over a sample with gaps at a lag: observations 1, 2, 4 read
    // x(0), x(1), x(3): only 1 is a number.
    const auto gaps = sampleOf("011010");
    double low = 0;
    double high = 0;
    x->statExtremes(low, high, gaps.get(), -1, false);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 1);
    x->statExtremes(low, high, gaps.get(), -1, true);
    EXPECT_TRUE(isNA(low) && isNA(high));
    EXPECT_FALSE(errorPending());

    // A null sample is error 41 and leaves the record alone.
    StatisticsRecord untouched;
    x->statMomentsOf(untouched, nullptr, 0, false);
    EXPECT_EQ(errorCode(), errIllegalSample);
    EXPECT_EQ(untouched.count, 0);
    clearError();
}

TEST_F(StatisticsTest, MedianOverAnIndexStretchChecksItsArguments)
{
    makeWorkfile(5);
    const series *x = named("X", {4, NA, 1, 3, 2});
    const Index all(5);
    EXPECT_EQ(x->statMedian(&all, 0, 5), 2.5);
    EXPECT_EQ(x->statMedian(&all, 2, 3), 2); // 1, 3, 2
    EXPECT_DOUBLE_EQ(x->statQuantile(0.5, 0, &all, 0, 5), 2.5);
    EXPECT_FALSE(errorPending());
    // L = 0: error 33 and NA; a stretch past the index too.
    EXPECT_TRUE(isNA(x->statMedian(&all, 0, 0)));
    EXPECT_EQ(errorCode(), errInvalidIndex);
    clearError();
    EXPECT_TRUE(isNA(x->statQuantile(0.5, 0, &all, 3, 3)));
    EXPECT_EQ(errorCode(), errInvalidIndex);
    clearError();
}

TEST_F(StatisticsTest, ReferenceUnivariateSetsThroughASeries)
{
    // Floors: an independent run of the two-pass formula in double; NumAcc3
    // and NumAcc4 are limited by the binary representation of their data.
    struct Floor {
        const char *name;
        double mean;
        double deviation;
    };
    const Floor floors[] = {{"PiDigits", 14, 13}, {"Lottery", 14, 13},  {"Lew", 14, 13},
                            {"Mavro", 14, 13},    {"Michelso", 14, 13}, {"NumAcc1", 14, 13},
                            {"NumAcc2", 14, 13},  {"NumAcc3", 14, 9},   {"NumAcc4", 14, 8}};
    for (const Floor &floor : floors) {
        const nist_testing::UnivariateReference set =
            nist_testing::readUnivariateReference(floor.name);
        ASSERT_FALSE(set.values.empty()) << floor.name;
        makeWorkfile(static_cast<int>(set.values.size()));
        const series *x = named("X", set.values);
        StatisticsRecord record;
        x->statMomentsOf(record, whole(), 0, false);
        EXPECT_EQ(record.count, static_cast<int>(set.values.size())) << floor.name;
        EXPECT_GE(nist_testing::correctDigits(record.mean, set.mean), floor.mean) << floor.name;
        EXPECT_GE(nist_testing::correctDigits(record.standardDeviation, set.standardDeviation),
                  floor.deviation)
            << floor.name;
        EXPECT_GE(nist_testing::correctDigits(x->mean(0), set.mean), floor.mean) << floor.name;
        EXPECT_GE(nist_testing::correctDigits(x->standardDeviation(), set.standardDeviation),
                  floor.deviation)
            << floor.name;
        EXPECT_FALSE(errorPending()) << floor.name;
    }
}

// The cells of one fixture row.
std::vector<std::string> cellsOf(const std::string &line)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ','))
        cells.push_back(cell);
    return cells;
}

double numberOf(const std::string &cell)
{
    return cell == "NA" ? NA : std::stod(cell);
}

std::vector<std::vector<std::string>> fixtureRows(const char *file)
{
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "series/testdata" / file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line))
        rows.push_back(cellsOf(line));
    return rows;
}

TEST_F(StatisticsTest, QuantilesOverSamplesWithGapsAndLagsMatchTheFixture)
{
    // series/testdata/make_series_statistics_fixture.R: R's quantile types
    // 5, 4, 6, 9, 8 for methods 0..4; NA where the position lies outside.
    const auto rows = fixtureRows("series_quantile_cases.csv");
    ASSERT_GE(rows.size(), 500u);
    makeWorkfile(24);
    series *x = named("X", {});
    for (const auto &row : rows) {
        ASSERT_EQ(row.size(), 6u + 24u);
        for (int obs = 0; obs < 24; ++obs)
            x->storage()[obs] = numberOf(row[6 + obs]);
        const auto smpl = sampleOf(row[4]);
        const int method = std::stoi(row[1]);
        const double p = std::stod(row[2]);
        const int lag = std::stoi(row[3]);
        const std::string what = "case " + row[0] + " method " + row[1] + " p " + row[2];
        expectValue(x->quantileOverSample(p, smpl.get(), lag, method), numberOf(row[5]), what);
        ASSERT_FALSE(errorPending()) << what;
    }
}

TEST_F(StatisticsTest, ValuesOfAListComeMemberByMember)
{
    makeWorkfile(3);
    series *x = named("X", {1, 2, 3});
    series *y = named("Y", {10, NA, 30});
    var_list list(typeSeries, 2);
    list.insertMember(x, 0, false, -1, true);
    list.insertMember(y, 0, false, -1, true);
    std::vector<int> counts;
    std::vector<vstring> names;
    std::unique_ptr<Vector> values(list.valuesOverSample(whole(), false, &counts, &names));
    ASSERT_TRUE(values) << errorMessageText().text();
    EXPECT_EQ(std::vector<double>(values->storage(), values->storage() + values->length()),
              (std::vector<double>{1, 2, 3, 10, 30}));
    EXPECT_EQ(counts, (std::vector<int>{3, 2}));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].toStdString(), "Y");

    values.reset(list.valuesOverSample(whole(), true, &counts, nullptr));
    ASSERT_TRUE(values);
    EXPECT_EQ(values->length(), 6);
    EXPECT_TRUE(isNA(values->storage()[4]));
    EXPECT_EQ(counts, (std::vector<int>{3, 3}));

    // An empty sample, and only NA values: 29.
    const auto empty = sampleOf("000");
    EXPECT_EQ(list.valuesOverSample(empty.get(), false, nullptr, nullptr), nullptr);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    const auto middle = sampleOf("010");
    var_list onlyY(typeSeries, 1);
    onlyY.insertMember(y, 0, false, -1, true);
    EXPECT_EQ(onlyY.valuesOverSample(middle.get(), false, nullptr, nullptr), nullptr);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();

    // One series at a lag: observations whose lag lies outside are skipped,
    // also with keep-NA.
    values.reset(extractSeriesVector(*x, whole(), true, -1));
    ASSERT_TRUE(values);
    EXPECT_EQ(std::vector<double>(values->storage(), values->storage() + values->length()),
              (std::vector<double>{1, 2}));
    values.reset(extractSeriesVector(*y, whole(), true, 1));
    ASSERT_TRUE(values);
    ASSERT_EQ(values->length(), 2);
    EXPECT_TRUE(isNA(values->storage()[0]));
    EXPECT_EQ(values->storage()[1], 30);
    // The series' conversion to a vector: the current sample without NA.
    values.reset(y->convertToVector());
    ASSERT_TRUE(values);
    EXPECT_EQ(values->length(), 2);
    EXPECT_FALSE(errorPending());
}

TEST_F(StatisticsTest, ValuesOfAListAreLimitedToFourMillion)
{
    // Two members over 2,000,001 observations: 4,000,002 values.
    makeWorkfile(2000001);
    series *x = named("X", {1});
    var_list list(typeSeries, 2);
    list.insertMember(x, 0, false, -1, true);
    list.insertMember(x, 0, false, -1, true);
    EXPECT_EQ(list.valuesOverSample(whole(), true, nullptr, nullptr), nullptr);
    EXPECT_EQ(errorCode(), errTooManyJoined);
    EXPECT_TRUE(errorSubject().isEmpty());
    EXPECT_TRUE(errorDetail().isEmpty());
    clearError();
    // One member: 2,000,001 values, one of them a number.
    std::unique_ptr<Vector> one(extractSeriesVector(*x, whole(), false, 0));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->length(), 1);
}

TEST_F(StatisticsTest, CovarianceOfTwoSeries)
{
    makeWorkfile(5);
    const series *x = named("X", {1, 4, 2, 8, 5});
    const series *same = named("SAME", {1, 4, 2, 8, 5});
    // Identical series: the variance with divisor n.
    std::unique_ptr<Scalar> c(x->covarianceWith(*same, false));
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->value(), x->variance(0));
    c.reset(x->covarianceWith(*same, true));
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->value(), 1);
    // A series with its own lag: (1,4), (4,2), (2,8), (8,5) by hand: means
    // 3.75 and 4.75, covariance (-2.75 x -0.75 + 0.25 x -2.75 + -1.75 x 3.25
    // + 4.25 x 0.25)/4 = -0.8125.
    c.reset(x->covarianceWith(*x, 0, 1, whole(), false));
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->value(), -0.8125);

    // No common observation: NA and no error.
    const series *odd = named("ODD", {1, NA, 3, NA, 5});
    const series *even = named("EVEN", {NA, 2, NA, 4, NA});
    c.reset(odd->covarianceWith(*even, false));
    ASSERT_TRUE(c);
    EXPECT_TRUE(isNA(c->value()));
    EXPECT_FALSE(errorPending());
}

TEST_F(StatisticsTest, GroupCovarianceMatchesTheFixture)
{
    // series/testdata/make_series_statistics_fixture.R: R's
    // cov(..., use = "complete.obs") * (n - 1)/n of three lagged series.
    const auto rows = fixtureRows("group_covariance_cases.csv");
    ASSERT_GE(rows.size(), 20u);
    makeWorkfile(24);
    series *members[3] = {named("A", {}), named("B", {}), named("C3", {})};
    for (const auto &row : rows) {
        ASSERT_EQ(row.size(), 2u + 3u + 6u + 72u);
        var_list group(typeSeries, 3);
        for (int m = 0; m < 3; ++m) {
            for (int obs = 0; obs < 24; ++obs)
                members[m]->storage()[obs] = numberOf(row[11 + 24 * m + obs]);
            group.insertMember(members[m], std::stoi(row[2 + m]), false, -1, true);
        }
        const auto smpl = sampleOf(row[1]);
        std::unique_ptr<TriangularMatrix> cov(group.covariance(smpl.get()));
        ASSERT_TRUE(cov) << errorMessageText().text();
        int cell = 5;
        for (int col = 0; col < 3; ++col)
            for (int r = col; r < 3; ++r)
                expectValue(*cov->elementAddress(col, r), numberOf(row[cell++]),
                            "case " + row[0] + " (" + std::to_string(r) + "," +
                                std::to_string(col) + ")");
    }
    // No complete observation: every element NA, no error.
    var_list apart(typeSeries, 2);
    members[0]->fill(NA);
    apart.insertMember(members[0], 0, false, -1, true);
    apart.insertMember(members[1], 0, false, -1, true);
    std::unique_ptr<TriangularMatrix> cov(apart.covariance(whole()));
    ASSERT_TRUE(cov);
    EXPECT_TRUE(isNA(*cov->elementAddress(0, 0)) && isNA(*cov->elementAddress(1, 1)));
    EXPECT_FALSE(errorPending());
}

TEST_F(StatisticsTest, InnerProductDropsNAAndNeedsASeries)
{
    makeWorkfile(4);
    const series *x = named("X", {1, 2, NA, 4});
    const series *y = named("Y", {5, NA, 7, 8});
    // Only observations 0 and 3 have both: 1 x 5 + 4 x 8.
    EXPECT_EQ(x->innerProduct(*y), 37);
    const auto first = sampleOf("1000");
    EXPECT_EQ(innerProductOverSample(*x, *y, first.get()), 5);
    const auto none = sampleOf("0000");
    EXPECT_EQ(innerProductOverSample(*x, *y, none.get()), 0);
    EXPECT_FALSE(errorPending());

    Vector v(4);
    EXPECT_TRUE(isNA(x->innerProduct(v)));
    EXPECT_EQ(errorCode(), errOperandType);
    EXPECT_EQ(errorSubject().toStdString(), "VECTOR");
    EXPECT_EQ(errorDetail().toStdString(), "series");
    clearError();
}

TEST_F(StatisticsTest, IntegerTestReportsTheObservationNotItsLag)
{
    makeWorkfile(5);
    const series *x = named("X", {1, NA, 2.5, 3, 4.5});
    int firstBad = -1;
    EXPECT_EQ(checkIntegerValues(*x, whole(), 0, &firstBad, true), 0);
    EXPECT_EQ(firstBad, 2);
    // At lag 1 observation 1 reads 2.5: reported as 1, not 2.
    EXPECT_EQ(checkIntegerValues(*x, whole(), 1, &firstBad, false), 0);
    EXPECT_EQ(firstBad, 1);
    // NA passes; so do the whole numbers before observation 2.
    const auto start = sampleOf("11010");
    firstBad = -1;
    EXPECT_EQ(checkIntegerValues(*x, start.get(), 0, &firstBad, true), 1);
    EXPECT_EQ(firstBad, -1);
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// The observation road: the statistics of a series over a sample found one
// observation at a time (the sample's include test, the lag's range and the NA
// test per observation), each sum kept as eight partial sums by observation
// modulo 8 within blocks of 65,536 observations, the blocks added in order.
// The strip road (runs of the sample read straight from the series, the blocks
// shared among threads) must give these digits exactly.
struct ObservationRoad {
    ObservationRoad() = default;
    ObservationRoad(const series &x, const sample &smpl, int lag)
    {
        const double *data = x.storage();
        positions.reserve(static_cast<std::size_t>(x.length()));
        values.reserve(static_cast<std::size_t>(x.length()));
        for (int obs = 0; obs < x.length(); ++obs) {
            const long long at = static_cast<long long>(obs) + lag;
            if (!smpl.isIncluded(obs) || at < 0 || at >= x.length() || isNA(data[at]))
                continue;
            positions.push_back(obs);
            values.push_back(data[at]);
        }
    }
    template <class F> double blockedSum(F term) const
    {
        double total[8] = {};
        double block[8] = {};
        long long current = -1;
        const auto fold = [&] {
            for (int lane = 0; lane < 8; ++lane) {
                total[lane] += block[lane];
                block[lane] = 0;
            }
        };
        for (std::size_t i = 0; i < values.size(); ++i) {
            const long long b = positions[i] / 65536;
            if (b != current && current >= 0)
                fold();
            current = b;
            block[positions[i] % 8] += term(values[i]);
        }
        fold();
        return ((total[0] + total[1]) + (total[2] + total[3])) +
               ((total[4] + total[5]) + (total[6] + total[7]));
    }
    double count() const { return static_cast<double>(values.size()); }
    double sum() const
    {
        return blockedSum([](double v) { return v; });
    }
    double squares() const
    {
        return blockedSum([](double v) { return v * v; });
    }
    // Two passes: the mean corrected by the sum of deviations from the first.
    double firstMean() const { return sum() / count(); }
    double deviations() const
    {
        const double m = firstMean();
        return blockedSum([m](double v) { return v - m; });
    }
    double squaredDeviations() const
    {
        const double m = firstMean();
        return blockedSum([m](double v) { return (v - m) * (v - m); });
    }
    double mean() const { return firstMean() + deviations() / count(); }
    double variance() const
    {
        const double s1 = deviations();
        return (squaredDeviations() - s1 * s1 / count()) / count();
    }
    double stdev() const { return std::sqrt(count() * variance() / (count() - 1)); }
    double median() const
    {
        std::vector<double> sorted = values;
        // The comparison is this file's own, so that the sort's code is this file's, compiled
        // optimised: std::sort over doubles with the default comparison is also instantiated by
        // the -O0 test files, and the linker may keep their copy.
        std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return a < b; });
        const std::size_t half = sorted.size() / 2;
        return sorted.size() % 2 == 1 ? sorted[half] : (sorted[half - 1] + sorted[half]) * 0.5;
    }
    double minimum() const { return *std::min_element(values.begin(), values.end()); }
    double maximum() const { return *std::max_element(values.begin(), values.end()); }

    // The skewness and kurtosis of the third pass, about the corrected mean.
    double skewness() const
    {
        const double m = mean();
        const double v = variance();
        const double cubes = blockedSum([m](double x) { return (x - m) * (x - m) * (x - m); });
        return (cubes / count()) / (std::sqrt(v) * v);
    }
    double kurtosis() const
    {
        const double m = mean();
        const double v = variance();
        const double fourths =
            blockedSum([m](double x) { return (x - m) * (x - m) * (x - m) * (x - m); });
        return (fourths / count()) / (v * v);
    }

    std::vector<long long> positions;
    std::vector<double> values;
};

// The same road for the pairs of X at its lag and Y at its own (@COV, @COR):
// the observations where both values are there, each sum kept as above.
struct PairRoad {
    PairRoad(const series &x, int xLag, const series &y, int yLag, const sample &smpl)
    {
        const auto at = [](const series &s, long long obs) {
            return obs < 0 || obs >= s.length() ? NA : s.storage()[obs];
        };
        for (int obs = 0; obs < x.length(); ++obs) {
            const double u = at(x, static_cast<long long>(obs) + xLag);
            const double v = at(y, static_cast<long long>(obs) + yLag);
            if (!smpl.isIncluded(obs) || isNA(u) || isNA(v))
                continue;
            first.positions.push_back(obs);
            first.values.push_back(u);
            second.positions.push_back(obs);
            second.values.push_back(v);
        }
    }
    // Σ term(x, y) over the pairs, blocked as ObservationRoad::blockedSum.
    template <class F> double blockedSum(F term) const
    {
        std::size_t i = 0;
        return first.blockedSum([&](double u) { return term(u, second.values[i++]); });
    }
    double n() const { return first.count(); }
    double covariance() const
    {
        const double dx = first.deviations();
        const double dy = second.deviations();
        const double mx = first.mean();
        const double my = second.mean();
        return (blockedSum([&](double u, double v) { return (u - mx) * (v - my); }) -
                dx * dy / n()) /
               n();
    }
    double correlation() const
    {
        const double mx = first.mean();
        const double my = second.mean();
        const double dx = first.deviations();
        const double dy = second.deviations();
        const double vx =
            (blockedSum([&](double u, double) { return (u - mx) * (u - mx); }) - dx * dx / n()) /
            n();
        const double vy =
            (blockedSum([&](double, double v) { return (v - my) * (v - my); }) - dy * dy / n()) /
            n();
        return covariance() / std::sqrt(vx * vy);
    }

    ObservationRoad first{};
    ObservationRoad second{};
};

TEST_F(StatisticsTest, StripRoadMatchesTheObservationRoadBitForBit)
{
    // Values of mixed size about a large offset, so that any other order of
    // addition changes the last digits; NA at every 997th observation in Y.
    constexpr int n = 300000;
    makeWorkfile(n);
    std::mt19937_64 draws(20261215);
    std::normal_distribution<double> normal;
    std::vector<double> clean(n);
    std::vector<double> gappy(n);
    for (int obs = 0; obs < n; ++obs) {
        clean[obs] = 1e6 + normal(draws) * (obs % 3 == 0 ? 1e3 : 0.1);
        gappy[obs] = obs % 997 == 5 ? NA : clean[obs] - 1e6;
    }
    const series *x = named("X", clean);
    const series *y = named("Y", gappy);

    // Samples as flag patterns: the whole range, long runs with gaps (read run
    // by run), an IF condition (short runs, read through the flags), one block
    // only, a range starting inside a block.
    const auto flags = [&](auto included) {
        std::string text(n, '0');
        for (int obs = 0; obs < n; ++obs)
            text[obs] = included(obs) ? '1' : '0';
        return text;
    };
    const struct {
        const char *name;
        std::string flags;
    } samples[] = {
        {"whole", flags([](int) { return true; })},
        {"gaps", flags([](int obs) {
             return !(obs >= 100000 && obs < 100011) && !(obs >= 200000 && obs <= 200500) &&
                    obs % 70001 != 3;
         })},
        {"if x > 1e6", flags([&](int obs) { return clean[obs] > 1e6; })},
        {"if y > 0 in 1000..280000", flags([&](int obs) {
             return obs >= 1000 && obs <= 280000 && !isNA(gappy[obs]) && gappy[obs] > 0;
         })},
        {"one block", flags([](int obs) { return obs >= 70000 && obs <= 80000; })},
        {"from inside a block", flags([](int obs) { return obs >= 65530; })},
    };
    for (const auto &each : samples) {
        const auto smpl = sampleOf(each.flags);
        for (const series *s : {x, y}) {
            for (const int lag : {0, -3}) {
                SCOPED_TRACE(std::string(each.name) + (s == x ? ", X" : ", Y") + ", lag " +
                             std::to_string(lag));
                const ObservationRoad road(*s, *smpl, lag);
                ASSERT_GT(road.count(), 2);
                StatisticsRecord record;
                s->statMoments(record, smpl.get(), lag, false);
                EXPECT_EQ(s->observationCountOverSample(smpl.get(), lag), road.count());
                EXPECT_EQ(s->sumOverSample(smpl.get(), lag), road.sum());
                EXPECT_EQ(s->sumOfSquaresOverSample(smpl.get(), lag), road.squares());
                EXPECT_EQ(s->meanOverSample(smpl.get(), lag), road.mean());
                EXPECT_EQ(s->varianceOverSample(smpl.get(), lag), road.variance());
                EXPECT_EQ(record.standardDeviation, road.stdev());
                EXPECT_EQ(s->minimumOverSample(smpl.get(), lag), road.minimum());
                EXPECT_EQ(s->maximumOverSample(smpl.get(), lag), road.maximum());
                StatisticsRecord shape;
                s->statDescriptive(shape, smpl.get(), lag, false);
                EXPECT_EQ(shape.skewness, road.skewness());
                EXPECT_EQ(shape.kurtosis, road.kurtosis());
                EXPECT_EQ(shape.minimum, road.minimum());
                EXPECT_EQ(s->medianOverSample(smpl.get(), lag), road.median());
                StatisticsRecord middle;
                s->statMedianAndCount(middle, smpl.get(), lag, false);
                EXPECT_EQ(middle.median, road.median());
                EXPECT_EQ(middle.count, road.count());
                EXPECT_FALSE(errorPending());
            }
        }
        // The pairs: X with Y (NA in Y leaves a pair out), at lags and leads.
        for (const auto &[xLag, yLag] : {std::pair{0, 0}, std::pair{0, -3}, std::pair{2, -1}}) {
            SCOPED_TRACE(std::string(each.name) + ", pairs at lags " + std::to_string(xLag) + ", " +
                         std::to_string(yLag));
            const PairRoad road(*x, xLag, *y, yLag, *smpl);
            ASSERT_GT(road.n(), 2);
            const std::unique_ptr<Scalar> cov(x->covarianceWith(*y, xLag, yLag, smpl.get(), false));
            const std::unique_ptr<Scalar> cor(x->covarianceWith(*y, xLag, yLag, smpl.get(), true));
            ASSERT_TRUE(cov && cor);
            EXPECT_EQ(cov->value(), road.covariance());
            EXPECT_EQ(cor->value(), road.correlation());
            // The group's covariance keeps one running sum per pass in observation
            // order: the same statistic within the rounding of the sums.
            var_list pair(typeSeries, 2);
            pair.insertMember(const_cast<series *>(x), xLag, false, -1, true);
            pair.insertMember(const_cast<series *>(y), yLag, false, -1, true);
            const std::unique_ptr<TriangularMatrix> group(pair.covariance(smpl.get()));
            ASSERT_TRUE(group);
            EXPECT_NEAR(cov->value(), *group->elementAddress(0, 1),
                        1e-13 * std::fabs(*group->elementAddress(0, 0)));
            EXPECT_FALSE(errorPending());
        }
    }
}

} // namespace
} // namespace zolvin
