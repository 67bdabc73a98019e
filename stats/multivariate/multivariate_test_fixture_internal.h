// multivariate_test_fixture_internal.h: the workfile session, fixture series and table readers
// shared by the tests of the multivariate procedures.
#pragma once

#include "command/testing/installed_services.h"
#include "core/text/na.h"
#include "output/output_services.h"
#include "output/table.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "series/series_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::multivariate_testing {

// The test data folder of the multivariate procedures.
inline std::filesystem::path testDataPath(const char *name)
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "stats/multivariate/testdata" / name;
}

// The whole file as text.
inline std::string readText(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The comma-separated cells of every line of a file after its heading line.
inline std::vector<std::vector<std::string>> readCsv(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// A batch session over a real workfile with the output services; the clock
// stands at 12/13/26 09:07.
class MultivariateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installOutputServices();
    }
    void TearDown() override { command_testing::uninstallCommandSession(); }

    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    // A new series of the workfile holding the values from observation 1 on.
    static series *makeSeries(const char *name, const std::vector<double> &values)
    {
        auto *made = new series(vstring(name), true, true);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            made->storage()[obs] = values[obs];
        return made;
    }
    // A new group of the workfile with the members of the text.
    static series_list *makeGroup(const char *name, const char *members)
    {
        auto *made = new series_list();
        made->addNameList(vstring(members), false, true, 1, false, false);
        EXPECT_TRUE(made->rename(vstring(name), true, true));
        return made;
    }
    static std::string cellText(Table &table, int col, int row)
    {
        const auto found = table.cellText(col, row, false);
        return found ? found->toStdString() : std::string();
    }
    static double cellNumber(Table &table, int col, int row)
    {
        auto *found = dynamic_cast<valCell *>(table.getCell(col, row));
        return found ? found->value() : -999.0;
    }
    // The first row whose column 0 reads the text; -1 when none.
    static int findRow(Table &table, const std::string &text)
    {
        for (int row = 0; row < table.rowCount(); ++row)
            if (cellText(table, 0, row) == text)
                return row;
        return -1;
    }

    platform::TestClock clock{1797152820}; // 12/13/26 09:07:00 UTC
    platform::ScopedClock installedClock{clock};
};

} // namespace zolvin::multivariate_testing
