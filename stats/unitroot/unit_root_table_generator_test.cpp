// Tests of the table generator on a small plan: the same bytes on one and two threads, the file
// layout the reader expects, and simulated critical values near the published Dickey-Fuller and
// Engle-Granger ones.
#include "stats/unitroot/unit_root_table_generator.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "stats/unitroot/unit_root_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Three sizes, two experiments of 2,000 replications.
UnitRootTablePlan smallPlan()
{
    UnitRootTablePlan plan;
    plan.sizes = {20, 50, 100};
    plan.experiments = 2;
    plan.replications = 2000;
    plan.seed = 20261214;
    return plan;
}

class UnitRootTableGenerator : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        generateUnitRootTables(smallPlan(), 1, oneThread, report);
        std::string otherReport;
        generateUnitRootTables(smallPlan(), 2, twoThreads, otherReport);
    }
    void TearDown() override
    {
        zolvinIni().programFolder = savedFolder;
        forgetUnitRootTables();
        clearError();
    }
    // Writes the one-thread file into a folder of its own and points the
    // settings there.
    void installFile()
    {
        savedFolder = zolvinIni().programFolder;
        const std::string folder = ::testing::TempDir() + "unit_root_generated_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        std::ofstream(folder + "/urctab.bin", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(oneThread.data()),
                   static_cast<std::streamsize>(oneThread.size()));
        zolvinIni().programFolder = vstring(folder.c_str());
        forgetUnitRootTables();
    }

    static inline std::vector<unsigned char> oneThread;
    static inline std::vector<unsigned char> twoThreads;
    static inline std::string report;
    vstring savedFolder;
};

TEST_F(UnitRootTableGenerator, SameBytesOnOneAndTwoThreads)
{
    ASSERT_EQ(oneThread.size(), static_cast<std::size_t>(unitRootTableFileBytes));
    EXPECT_TRUE(oneThread == twoThreads);
    EXPECT_NE(report.find("record 95: niv 12 itt 2 itv 4 n 4 H4 45"), std::string::npos);
}

TEST_F(UnitRootTableGenerator, RecordsFollowTheLayout)
{
    installFile();
    for (int idx = 0; idx < unitRootCombinationCount; ++idx) {
        const int niv = idx / 8 + 1;
        const int itt = idx % 8 / 4 + 1;
        const int itv = idx % 4 + 1;
        UnitRootTableRecord record;
        ASSERT_EQ(loadUnitRootTables(niv, itt, itv, record), 0) << idx;
        EXPECT_EQ(record.H3, unitRootCoefficientCount(idx) - 1) << idx;
        EXPECT_EQ(record.H4, std::max(20, 3 * (niv + itv - 1))) << idx;
        EXPECT_GE(record.H4, 20);
        EXPECT_LE(record.H4, 45);
    }
    UnitRootTableRecord record;
    ASSERT_EQ(loadUnitRootTables(3, 1, 3, record), 0);
    EXPECT_EQ(record.H1, 3);
    EXPECT_EQ(record.H2, 1);
}

TEST_F(UnitRootTableGenerator, SimulatedCriticalValuesNearPublishedOnes)
{
    // 5% critical values at T = 100 from 4,000 draws a size (standard error
    // about 0.03 for tau, 0.3 for the normalized bias). References: Fuller
    // (1976) tables as reprinted in Hamilton (1994, Tables B.5 and B.6) for
    // one series; MacKinnon (2010, Table 2) for two series with a constant,
    // -3.3377 - 5.967/100 - 8.98/100^2.
    installFile();
    const struct {
        int niv, exogenous;
        bool tType;
        double expected, tolerance;
    } cases[] = {
        {1, 0, true, -1.95, 0.1},  {1, 1, true, -2.89, 0.1},  {1, 2, true, -3.45, 0.1},
        {1, 1, false, -13.7, 1.0}, {1, 2, false, -20.7, 1.5}, {2, 1, true, -3.3982, 0.12},
    };
    for (const auto &c : cases) {
        const double cv = unitRootValue(0.05, 100, c.niv, c.exogenous, c.tType, false, nullptr);
        EXPECT_NEAR(cv, c.expected, c.tolerance) << c.niv << " " << c.exogenous << " " << c.tType;
        // p(cv(5%)) = 5% on the same surfaces.
        const double p = unitRootValue(cv, 100, c.niv, c.exogenous, c.tType, true, nullptr);
        EXPECT_NEAR(p, 0.05, 0.0025);
    }
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
