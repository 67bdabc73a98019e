// series_ranking_test.cpp: sorts, ranks, group numbers, plotting positions and quantiles of
// workfile series over a sample, against worked cases and R's rank, ppoints, q-functions,
// quantile, sort and order (testdata/make_ranking_fixture.R writes ranking_cases.csv).
#include "series/series.h"

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A value the operations leave alone: targets are filled with it first.
constexpr double untouched = -99.0;

std::vector<double> valuesOf(const Vector &v)
{
    return std::vector<double>(v.storage(), v.storage() + v.length());
}

// Element-wise equality within tolerance relative to max(1, |expected|), NA
// equal to NA.
// Each element within tolerance times the larger of 1, its size and scale (NA only against NA).
void expectValues(const Vector &v, const std::vector<double> &expected, double tolerance,
                  const std::string &what, double scale = 0)
{
    ASSERT_EQ(v.length(), static_cast<int>(expected.size())) << what;
    for (int i = 0; i < v.length(); ++i) {
        const double got = v.storage()[i];
        if (isNA(expected[i]))
            EXPECT_TRUE(isNA(got)) << what << ", element " << i << " is " << got;
        else
            EXPECT_NEAR(got, expected[i],
                        tolerance * std::max({1.0, std::fabs(expected[i]), scale}))
                << what << ", element " << i;
    }
}

class SeriesRanking : public ::testing::Test {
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
        ASSERT_TRUE(wf->create(freqAnnual, vstring("1990"), vstring("2009")));
    }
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
    // A named series of the workfile holding the values (the rest NA).
    series *named(const char *name, const std::vector<double> &values)
    {
        auto *s = new series(vstring(name), true, true);
        for (int obs = 0; obs < s->length(); ++obs)
            s->storage()[obs] = obs < static_cast<int>(values.size()) ? values[obs] : naValue;
        return s;
    }
    // A sample of the workfile including the observations whose flag is 1.
    std::unique_ptr<sample> sampleOf(const std::vector<int> &flags)
    {
        auto smpl = std::make_unique<sample>(-1, nullptr);
        smpl->setAll();
        for (int obs = 0; obs < smpl->nobs(); ++obs)
            smpl->setFlag(obs, obs < static_cast<int>(flags.size()) && flags[obs] == 1);
        smpl->countObs();
        return smpl;
    }
    // A target series filled with the untouched marker.
    series *target(const char *name) { return named(name, std::vector<double>(20, untouched)); }

    workfile *wf = nullptr;
};

TEST_F(SeriesRanking, RanksLeaveOutNAAndObservationsOutsideTheSample)
{
    // Observations 0..5: 3, NA, 1, 3, 9 (outside the sample), 2; the rest NA.
    series *x = named("X", {3, naValue, 1, 3, 9, 2});
    const auto smpl = sampleOf({1, 1, 1, 1, 0, 1, 1, 1});
    series *ranks = target("R");
    const double u = untouched;
    const struct {
        int rule;
        bool descending;
        std::vector<double> expected; // observations 0..5
    } cases[] = {
        {0, false, {3, u, 1, 4, u, 2}},     // ordinal, ties in observation order
        {1, false, {3, u, 1, 3, u, 2}},     // lowest rank of the tie group
        {2, false, {4, u, 1, 4, u, 2}},     // highest
        {3, false, {3.5, u, 1, 3.5, u, 2}}, // average
        {3, true, {1.5, u, 4, 1.5, u, 3}},  // descending: 3, 3, 2, 1
        {0, true, {2, u, 4, 1, u, 3}},      // descending reverses the tie group too
    };
    for (const auto &c : cases) {
        EXPECT_EQ(x->rankValues(ranks, smpl.get(), c.rule, c.descending), 3);
        std::vector<double> expected = c.expected;
        expected.resize(20, untouched); // NA observations 6.. are not written
        expectValues(*ranks, expected, 0, "rule " + std::to_string(c.rule));
        EXPECT_FALSE(errorPending());
    }

    // The dropped observations come from a copy: the sample keeps them.
    EXPECT_EQ(smpl->included(), 7);
    // Group numbers and quartile groups (ranks 1, 2, 3.5, 3.5 of four values).
    series *groups = target("G");
    EXPECT_EQ(x->rankDistinct(groups, smpl.get(), false), 3);
    EXPECT_EQ(valuesOf(*groups)[0], 3);
    EXPECT_EQ(x->quantileGroups(groups, 4, smpl.get(), 3, false), 4);
    EXPECT_EQ(valuesOf(*groups)[5], 2); // ceil(4 * 2 / 4)
    EXPECT_EQ(valuesOf(*groups)[0], 4); // ceil(4 * 3.5 / 4)
}

TEST_F(SeriesRanking, SortsMoveOnlyTheSamplesObservations)
{
    series *x = named("X", {5, 1, naValue, 4, 2, 3});
    series *key = named("K", {2, 1, 3, 1, naValue, 0});
    // Observations 1..4 only.
    const auto inner = sampleOf({0, 1, 1, 1, 1});
    x->sortValues(inner.get(), false);
    // 1, NA, 4, 2 sorted NA first: NA, 1, 2, 4.
    EXPECT_TRUE(isNA(valuesOf(*x)[1]));
    EXPECT_EQ(std::vector<double>(x->storage() + 2, x->storage() + 6),
              (std::vector<double>{1, 2, 4, 3}));
    EXPECT_EQ(valuesOf(*x)[0], 5);

    series *y = named("Y", {10, 20, 30, 40, 50, 60});
    const auto first6 = sampleOf({1, 1, 1, 1, 1, 1});
    // Key over observations 0..5: NA (obs 4), 0 (obs 5), 1 (obs 1 and 3 in
    // observation order), 2 (obs 0), 3 (obs 2).
    y->reorderByKey(*key, first6.get(), false);
    EXPECT_EQ(std::vector<double>(y->storage(), y->storage() + 6),
              (std::vector<double>{50, 60, 20, 40, 10, 30}));
    // Descending: the ascending order reversed, ties included: of y as it is
    // now, key 3 (obs 2: 20), 2 (obs 0: 50), 1 (obs 3: 40, then obs 1: 60), 0
    // (obs 5: 30), NA (obs 4: 10).
    y->reorderByKey(*key, first6.get(), true);
    EXPECT_EQ(std::vector<double>(y->storage(), y->storage() + 6),
              (std::vector<double>{20, 50, 40, 60, 30, 10}));
    EXPECT_FALSE(errorPending());
}

TEST_F(SeriesRanking, ArgumentErrors)
{
    series *x = named("X", {1, 2, 3});
    const auto smpl = sampleOf(std::vector<int>(20, 1));
    series *ranks = target("R");
    Vector vectorTarget(3);
    coefficient coefficientTarget(3);

    EXPECT_EQ(x->rankValues(ranks, nullptr, 0, false), 0);
    EXPECT_EQ(errorCode(), 41); // no sample
    clearError();
    // Ranks go to a series, positions and quantiles to a plain vector.
    EXPECT_EQ(x->rankValues(&vectorTarget, smpl.get(), 0, false), 0);
    EXPECT_EQ(errorCode(), 227);
    clearError();
    x->plottingPositionsOfValues(ranks, smpl.get(), 0, false);
    EXPECT_EQ(errorCode(), 227);
    clearError();
    x->distinctSortedValues(&coefficientTarget, smpl.get(), false);
    EXPECT_EQ(errorCode(), 227);
    clearError();
    EXPECT_EQ(x->rankValues(ranks, smpl.get(), 5, false), 0);
    EXPECT_EQ(errorCode(), 500);
    clearError();
    // The key of a reordering must be a series.
    x->reorderByKey(vectorTarget, smpl.get(), false);
    EXPECT_EQ(errorCode(), 227);
    clearError();
    x->sortValues(nullptr, false);
    EXPECT_EQ(errorCode(), 41);
    clearError();
    // k <= 0 writes nothing.
    EXPECT_EQ(x->quantileGroups(ranks, 0, smpl.get(), 0, false), 0);
    EXPECT_EQ(valuesOf(*ranks), std::vector<double>(20, untouched));
    EXPECT_FALSE(errorPending());

    // A sample without a valid observation: nothing to rank, and no distinct
    // value to give a vector of.
    const auto late = sampleOf({0, 0, 0, 0, 1, 1});
    EXPECT_EQ(x->rankValues(ranks, late.get(), 0, false), 0);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(valuesOf(*ranks), std::vector<double>(20, untouched));
    x->distinctSortedValues(&vectorTarget, late.get(), false);
    EXPECT_EQ(errorCode(), 113);
    clearError();
    x->empiricalQuantiles(&vectorTarget, 2, late.get(), 0, false);
    expectValues(vectorTarget, {naValue, naValue}, 0, "quantiles of nothing");

    // While an error is pending nothing is written.
    setErrorCode(errSyntax);
    EXPECT_EQ(x->rankValues(ranks, smpl.get(), 0, false), 0);
    clearError();
    EXPECT_EQ(valuesOf(*ranks), std::vector<double>(20, untouched));
}

TEST_F(SeriesRanking, RandomTiesRepeatAfterTheSameSeed)
{
    // Twelve tied values: rule 4 orders them by the generator.
    std::vector<double> values(20, 7.0);
    values[3] = 1;
    series *x = named("X", values);
    const auto smpl = sampleOf(std::vector<int>(20, 1));
    series *ranks = target("R");
    const auto ranksAfterSeed = [&](const char *seed) {
        setRandomSeed("", seed); // the RNDSEED command's seeding
        EXPECT_EQ(x->rankValues(ranks, smpl.get(), 4, false), 2);
        return valuesOf(*ranks);
    };
    const std::vector<double> first = ranksAfterSeed("5");
    EXPECT_EQ(ranksAfterSeed("5"), first);
    EXPECT_NE(ranksAfterSeed("6"), first);
    EXPECT_EQ(first[3], 1);
    std::vector<double> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sorted[i], i + 1); // a permutation of 1..20
    // The same through another generator.
    setRandomSeed("TYPE=MT", "5");
    const std::vector<double> twister = ranksAfterSeed("5");
    EXPECT_EQ(ranksAfterSeed("5"), twister);
}

// ---- The fixture ---------------------------------------------------------------

struct FixtureCase {
    std::vector<double> data;
    std::vector<double> key;
    std::vector<int> flags;
};

double parseNumber(const std::string &field)
{
    if (field == "NA")
        return naValue;
    if (field == "-")
        return untouched;
    return std::strtod(field.c_str(), nullptr);
}

std::vector<std::vector<std::string>> readFixture()
{
    const auto path =
        std::filesystem::path(ZOLVIN_SOURCE_DIR) / "series/testdata/ranking_cases.csv";
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, ','))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The numbers of a row from the given field on.
std::vector<double> numbersFrom(const std::vector<std::string> &row, std::size_t first)
{
    std::vector<double> values;
    for (std::size_t i = first; i < row.size(); ++i)
        values.push_back(parseNumber(row[i]));
    return values;
}

// The tie rule that gives a ties method of R's rank: "first" ascending and
// "last" descending are both the ordinal rule (equal values in observation
// order, reversed by the descending sort).
int tieRuleOf(const std::string &method)
{
    if (method == "min")
        return 1;
    if (method == "max")
        return 2;
    if (method == "average")
        return 3;
    return 0; // first, last
}

// The plotting-position rule that gives a sample quantile type of Hyndman
// and Fan (R's quantile types 4, 5, 6, 8, 9).
int ruleOfQuantileType(int type)
{
    switch (type) {
    case 4:
        return 1;
    case 5:
        return 0;
    case 6:
        return 2;
    case 8:
        return 4;
    default:
        return 3;
    }
}

TEST_F(SeriesRanking, EqualThePublishedDefinitionsOnTheFixture)
{
    const auto rows = readFixture();
    ASSERT_GT(rows.size(), 1000u);
    std::map<int, FixtureCase> cases;
    int checked = 0;
    for (const auto &row : rows) {
        const std::string &kind = row[0];
        const int id = std::stoi(row[1]);
        FixtureCase &fixtureCase = cases[id];
        if (kind == "data") {
            fixtureCase.data = numbersFrom(row, 2);
            continue;
        }
        if (kind == "key") {
            fixtureCase.key = numbersFrom(row, 2);
            continue;
        }
        if (kind == "sample") {
            for (std::size_t i = 2; i < row.size(); ++i)
                fixtureCase.flags.push_back(std::stoi(row[i]));
            continue;
        }
        std::string what = "case " + std::to_string(id) + ":";
        for (std::size_t field = 0; field < std::min<std::size_t>(row.size(), 5); ++field)
            what += " " + row[field];
        SCOPED_TRACE(what);
        series *x = named("X", fixtureCase.data);
        const auto smpl = sampleOf(fixtureCase.flags);
        series *out = target("OUT");
        Vector result(1);
        if (kind == "rank") {
            const bool descending = row[3] == "1";
            EXPECT_EQ(x->rankValues(out, smpl.get(), tieRuleOf(row[2]), descending),
                      std::stoi(row[4]));
            expectValues(*out, numbersFrom(row, 5), 0, what);
        } else if (kind == "groups") {
            const bool descending = row[3] == "1";
            EXPECT_EQ(x->quantileGroups(out, std::stoi(row[4]), smpl.get(), tieRuleOf(row[2]),
                                        descending),
                      std::stoi(row[5]));
            expectValues(*out, numbersFrom(row, 6), 0, what);
        } else if (kind == "dense") {
            EXPECT_EQ(x->rankDistinct(out, smpl.get(), row[2] == "1"), std::stoi(row[3]));
            expectValues(*out, numbersFrom(row, 4), 0, what);
        } else if (kind == "distinct") {
            x->distinctSortedValues(&result, smpl.get(), row[2] == "1");
            expectValues(result, numbersFrom(row, 3), 0, what);
        } else if (kind == "positions") {
            x->plottingPositionsOfValues(&result, smpl.get(), std::stoi(row[2]), row[3] == "1");
            expectValues(result, numbersFrom(row, 4), 1e-15, what);
        } else if (kind == "theoretical") {
            x->theoreticalQuantiles(&result, smpl.get(), std::stoi(row[2]), std::stoi(row[3]),
                                    row[4] == "1");
            expectValues(result, numbersFrom(row, 5), 1e-14, what);
        } else if (kind == "empirical") {
            x->empiricalQuantiles(&result, std::stoi(row[4]), smpl.get(),
                                  ruleOfQuantileType(std::stoi(row[2])), row[3] == "1");
            // A quantile between two order statistics carries the rounding of its position
            // times their distance: near 0 between -3 and 7 (case 7) R's figure is 6e-15 from
            // the exact 1/3, so the bound scales with the largest size among the data.
            double scale = 0;
            for (const double v : fixtureCase.data)
                if (!isNA(v))
                    scale = std::max(scale, std::fabs(v));
            expectValues(result, numbersFrom(row, 5), 1e-14, what, scale);
        } else if (kind == "sort") {
            x->sortValues(smpl.get(), row[2] == "1");
            expectValues(*x, numbersFrom(row, 3), 0, what);
        } else if (kind == "reorder") {
            series *key = named("KEY", fixtureCase.key);
            x->reorderByKey(*key, smpl.get(), row[2] == "1");
            expectValues(*x, numbersFrom(row, 3), 0, what);
            delete key;
        } else {
            ADD_FAILURE() << "unknown row " << kind;
        }
        delete x;
        delete out;
        EXPECT_FALSE(errorPending()) << errorCode();
        clearError();
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

} // namespace
} // namespace zolvin
