// unit_root_test_fixture_internal.h: the test fixture of the unit-root tests: an annual workfile
// 1860-1970 holding the series of testdata/unit_root_fixture.csv, and the reference values that
// testdata/unit_root_reference.py computes for them; and a response-surface table file of known
// normal distributions.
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

// The reference file: a key, then its values.
inline const std::map<std::string, std::vector<double>> &reference()
{
    static const std::map<std::string, std::vector<double>> values = [] {
        std::map<std::string, std::vector<double>> read;
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/stats/unitroot/testdata/unit_root_reference.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            for (double x = 0.0; fields >> x;)
                read[key].push_back(x);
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

// An annual workfile 1860-1970 holding Y, Z and W of the fixture (NA before
// each series starts), the whole range as sample.
class UnitRootFixture : public SessionTest {
protected:
    static constexpr int firstYear = 1860;

    void SetUp() override
    {
        SessionTest::SetUp();
        wf = &openWorkfile("NP", freqAnnual, "1860", "1970");
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/stats/unitroot/testdata/unit_root_fixture.csv");
        std::string line;
        std::getline(in, line);
        const char *names[] = {"Y", "Z", "W"};
        for (const char *name : names)
            columns.push_back(seriesServices().makeNamedSeries(vstring(name), true, true));
        for (int obs = 0; std::getline(in, line); ++obs) {
            std::istringstream fields(line);
            std::string field;
            std::getline(fields, field, ',');
            for (series *column : columns) {
                std::getline(fields, field, ',');
                column->storage()[obs] = field == "NA" ? naValue : std::stod(field);
            }
        }
        ASSERT_FALSE(errorPending());
    }

    series &named(const char *name) { return *columns[std::string("YZW").find(name[0])]; }
    // The workfile's sample set to a range of years.
    sample &sampleOf(int from, int to)
    {
        sample &current = *wf->currentSample();
        current.setRange(from - firstYear, to - firstYear);
        return current;
    }
    std::span<const double> valuesOf(const series &s) const
    {
        return {s.storage(), static_cast<std::size_t>(s.length())};
    }

    workfile *wf = nullptr;
    std::vector<series *> columns;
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
