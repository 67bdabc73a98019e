// unit_root_test_fixture_internal.h: the test fixture of the unit-root tests: an annual workfile
// 1860-1970 holding the Nelson-Plosser series of testdata/nelson_plosser.csv, and the results of
// R's urca, tseries and sandwich for them (testdata/nelson_plosser_reference.R); and a
// response-surface table file of known normal distributions.
#pragma once

#include "command/testing/session_test.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "series/series.h"
#include "series/series_services.h"
#include "stats/unitroot/unit_root_values.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::unit_root_testing {

using session_testing::SessionTest;

// The peers' results (testdata/nelson_plosser_urca.txt, made by
// nelson_plosser_reference.R): a key, then its numbers; "NA" reads as NaN.
inline const std::map<std::string, std::vector<double>> &reference()
{
    static const std::map<std::string, std::vector<double>> values = [] {
        std::map<std::string, std::vector<double>> read;
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/stats/unitroot/testdata/nelson_plosser_urca.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string key;
            std::string field;
            fields >> key;
            std::vector<double> &numbers = read[key];
            while (fields >> field)
                numbers.push_back(field == "NA" ? std::nan("") : std::stod(field));
        }
        return read;
    }();
    return values;
}

inline const std::vector<double> &referenceValues(const std::string &key)
{
    static const std::vector<double> none;
    const auto found = reference().find(key);
    EXPECT_NE(found, reference().end()) << key;
    return found == reference().end() ? none : found->second;
}

// |actual - expected| within a relative tolerance of |expected|.
inline void expectRelative(double actual, double expected, double tolerance,
                           const std::string &what)
{
    EXPECT_LE(std::abs(actual - expected), tolerance * std::abs(expected))
        << what << ": " << actual << " against " << expected;
}

// The significant digits to which actual agrees with expected: -log10 of the
// relative difference, 17 for an exact match.
inline double digitsReached(double actual, double expected)
{
    const double difference = std::abs(actual - expected);
    if (difference == 0.0)
        return 17.0;
    return std::min(17.0, -std::log10(difference / std::max(std::abs(expected), 1e-300)));
}

// The fourteen Nelson-Plosser series of testdata/nelson_plosser.csv (urca's
// nporg, written by nelson_plosser_reference.R), keyed as the peers' file
// keys them, with the workfile names the fixture gives them.
struct NelsonPlosserSeries {
    const char *key;  // "gnp_r"
    const char *name; // "GNP_R"
};
inline constexpr NelsonPlosserSeries nelsonPlosserSeries[] = {
    {"gnp_r", "GNP_R"}, {"gnp_n", "GNP_N"}, {"gnp_pc", "GNP_PC"}, {"ip", "IP"},
    {"emp", "EMP"},     {"ur", "UR"},       {"gnp_p", "GNP_P"},   {"cpi", "CPI"},
    {"wg_n", "WG_N"},   {"wg_r", "WG_R"},   {"M", "M"},           {"vel", "VEL"},
    {"bnd", "BND"},     {"sp", "SP"},
};

// An annual workfile 1860-1970 holding the Nelson-Plosser series as the tests
// use them: the logarithm of each but the bond yield BND, which stays as it
// is, NA before the series begins; the whole range as sample.
class UnitRootFixture : public SessionTest {
protected:
    static constexpr int firstYear = 1860;

    void SetUp() override
    {
        SessionTest::SetUp();
        wf = &openWorkfile("NP", freqAnnual, "1860", "1970");
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/stats/unitroot/testdata/nelson_plosser.csv");
        std::string line;
        std::getline(in, line); // "year","gnp.r",... in the order of nelsonPlosserSeries
        for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
            columns[np.key] = seriesServices().makeNamedSeries(vstring(np.name), true, true);
        for (int obs = 0; std::getline(in, line); ++obs) {
            std::istringstream fields(line);
            std::string field;
            std::getline(fields, field, ',');
            ASSERT_EQ(std::stoi(field), firstYear + obs);
            for (const NelsonPlosserSeries &np : nelsonPlosserSeries) {
                std::getline(fields, field, ',');
                const double value = std::stod(field == "NA" ? "nan" : field);
                columns[np.key]->storage()[obs] = std::isnan(value)              ? naValue
                                                  : std::string(np.key) == "bnd" ? value
                                                                                 : std::log(value);
            }
        }
        ASSERT_EQ(columns.size(), 14u);
        ASSERT_FALSE(errorPending());
    }

    // The series of a key ("gnp_r").
    series &named(const std::string &key) { return *columns.at(key); }
    // The first year of a series and its number of observations (to 1970).
    static int firstYearOf(const std::string &key)
    {
        return static_cast<int>(referenceValues("range." + key)[0]);
    }
    // The workfile's sample set to a range of years.
    sample &sampleOf(int from, int to)
    {
        sample &current = *wf->currentSample();
        current.setRange(from - firstYear, to - firstYear);
        return current;
    }
    // The workfile's sample set to the years of a series.
    sample &sampleOfSeries(const std::string &key) { return sampleOf(firstYearOf(key), 1970); }
    std::span<const double> valuesOf(const series &s) const
    {
        return {s.storage(), static_cast<std::size_t>(s.length())};
    }

    workfile *wf = nullptr;
    std::map<std::string, series *> columns;
};

// Normal with unit variance, its mean idx/100 + 2/T - 8/T^2 (+ 10/T^3 for
// four coefficients): reading the wrong record or surface term shifts it.
inline double normalRuleCoefficient(int idx, double a, int term)
{
    static constexpr double slopes[4] = {0.0, 2.0, -8.0, 10.0};
    return term == 0 ? normalQuantile(a) + idx / 100.0 : slopes[term];
}

// Writes a table file whose record idx has the surface coefficients of
// coefficient(idx, level, term), the weights 0.001 and H4 = 20 + idx % 5.
inline void writeTableFile(const std::string &path,
                           const std::function<double(int, double, int)> &coefficient)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto putDouble = [&out](double x) { out.write(reinterpret_cast<const char *>(&x), 8); };
    auto putInt = [&out](std::int32_t x) { out.write(reinterpret_cast<const char *>(&x), 4); };
    for (int level = 0; level < unitRootLevelCount; ++level) {
        putDouble(unitRootTableLevel(level));
        putDouble(normalQuantile(unitRootTableLevel(level)));
    }
    for (int idx = 0; idx < unitRootCombinationCount; ++idx) {
        const int n = unitRootCoefficientCount(idx);
        putInt(idx / 8 + 1);
        putInt(idx % 8 / 4 + 1);
        putInt(n - 1);
        putInt(20 + idx % 5);
        for (int level = 0; level < unitRootLevelCount; ++level) {
            for (int term = 0; term < n; ++term)
                putDouble(coefficient(idx, unitRootTableLevel(level), term));
            putDouble(0.001);
        }
    }
}

// The shift of the normal rule's record idx at T.
inline double normalShift(int idx, double T)
{
    if (T <= 0.0)
        return idx / 100.0;
    const double cubic = unitRootCoefficientCount(idx) == 4 ? 10.0 / (T * T * T) : 0.0;
    return idx / 100.0 + 2.0 / T - 8.0 / (T * T) + cubic;
}

} // namespace zolvin::unit_root_testing
