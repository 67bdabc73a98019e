// unit_root_test_fixture_internal.h: the test fixture of the unit-root tests: an annual workfile
// 1860-1970 holding the series of testdata/unit_root_fixture.csv, and the reference values that
// testdata/unit_root_reference.py computes for them.
#pragma once

#include "command/testing/session_test.h"
#include "core/text/na.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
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

} // namespace zolvin::unit_root_testing
