// pool_test_fixture_internal.h: the Grunfeld pool fixture the pool tests share: the data of
// system/testdata/grunfeld.csv as series INVF1 ... CAPITALF10 over 1935-1954, the reference
// files of the R scripts beside it, and the LS procedure.
#pragma once

#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/triangular_matrix.h"
#include "platform/testing/test_files.h"
#include "system/pool_object.h"
#include "system/pool_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace pool_testing {

inline std::string testdata(const char *name)
{
    return std::string(ZOLVIN_SOURCE_DIR) + "/system/testdata/" + name;
}

// The rows of a CSV file with a header, as text cells.
inline std::vector<std::vector<std::string>> csvRows(const std::string &path)
{
    std::istringstream lines(file_testing::fileText(path));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) {
            if (cell.size() >= 2 && cell.front() == '"')
                cell = cell.substr(1, cell.size() - 2);
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

// name -> value of a reference file written by the R scripts.
inline std::map<std::string, double> referenceValues(const char *file)
{
    std::map<std::string, double> values;
    const auto rows = csvRows(testdata(file));
    for (std::size_t r = 1; r < rows.size(); ++r)
        values[rows[r][0]] = std::stod(rows[r][1]);
    return values;
}

inline void expectRelative(double actual, double expected, double tolerance,
                           const std::string &what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::max(std::fabs(expected), 1e-300)) << what;
}

// Annual 1935-1954 with the Grunfeld series INVF1 ... CAPITALF10.
class PoolTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installEquationServices();
        installPoolRecords();
        makeWorkfile(freqAnnual, "1935", "1954");
        const auto rows = csvRows(testdata("grunfeld.csv"));
        for (std::size_t c = 1; c < rows[0].size(); ++c) {
            std::vector<double> values;
            for (std::size_t r = 1; r < rows.size(); ++r)
                values.push_back(std::stod(rows[r][c]));
            addSeries(rows[0][c].c_str(), values);
        }
        reference = referenceValues("pool_grunfeld_reference.csv");
    }
    void TearDown() override
    {
        clearError();
        uninstallEquationServices();
        ExprTest::TearDown();
    }

    // Runs the LS procedure with the options on the pool.
    static bool ls(Panel &pool, std::vector<std::string> letters, const char *specification)
    {
        std::vector<vstring> options;
        for (const std::string &letter : letters)
            options.emplace_back(std::string_view(letter));
        int code = poolProcEstimate;
        (void)pool.runCommand(code, options, vstring(specification));
        return !errorPending();
    }
    static double se(const Panel &pool, int i)
    {
        return std::sqrt(*pool.results()->covariance->elementAddress(i, i));
    }
    static std::string message(const Panel &pool)
    {
        std::string all;
        for (int i = sampleNoteLines; i < pool.results()->noteCount; ++i)
            all += pool.results()->notes[static_cast<std::size_t>(i)].toStdString() + "|";
        return all;
    }
    double ref(const std::string &name) const { return reference.at(name); }

    std::map<std::string, double> reference;
};

inline const char *const tenFirms = "f1 f2 f3 f4 f5 f6 f7 f8 f9 f10";
inline const char *const grunfeld = "inv? value? capital?";

} // namespace pool_testing
} // namespace zolvin
