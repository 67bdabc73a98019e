// white_collinearity_test.cpp: the auxiliary regressions that drop collinear terms judge a term
// by the variation the earlier ones leave about the means: White's test with cross terms on
// logarithms near 8 (AER's USMacroG) keeps all five terms and equals lmtest's bptest, and a
// term that is truly collinear (a dummy's square) leaves with a "Dropped:" note
// (testdata/white_usmacrog_reference.R and its output).
#include "equation/views/residual_tests.h"

#include "core/text/error_state.h"
#include "equation/equation_test_support_internal.h"
#include "equation/reference_values_test_support_internal.h"
#include "equation/views/equation_views.h"
#include "output/table.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;
using equation_testing::tableLines;
using equation_testing::tableRowNumber;

// Consumption and disposable income of usmacrog.csv, as R wrote them.
void readUsMacro(std::vector<double> &consumption, std::vector<double> &income)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/equation/testdata/usmacrog.csv");
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string quarter, c, y;
        std::getline(fields, quarter, ',');
        std::getline(fields, c, ',');
        std::getline(fields, y, ',');
        consumption.push_back(std::stod(c));
        income.push_back(std::stod(y));
    }
}

class WhiteCollinearity : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        installEquationViews();
        std::vector<double> consumption, income;
        readUsMacro(consumption, income);
        ASSERT_EQ(consumption.size(), 204u);
        for (const char *line :
             {"CREATE Q 1950:1 2000:4", "SERIES CONS", "SERIES DPI", "SERIES DUM"})
            ASSERT_EQ(run(line), 0) << line;
        for (int obs = 0; obs < 204; ++obs) {
            *seriesNamed("CONS")->elementAddress(obs, 0) = consumption[obs];
            *seriesNamed("DPI")->elementAddress(obs, 0) = income[obs];
            // The dummy of the R script: 1 at every third quarter from 1950:4.
            *seriesNamed("DUM")->elementAddress(obs, 0) = obs % 3 == 0 ? 1.0 : 0.0;
        }
        for (const char *line :
             {"SERIES LC = LOG(CONS)", "SERIES LY = LOG(DPI)", "EQUATION EQC.LS LC C LY LC(-1)",
              "SMPL 1950:2 2000:4", "EQUATION EQD.LS LC C LY DUM", "SMPL @ALL"})
            ASSERT_EQ(run(line), 0) << line << ": " << errorMessageText().text();
        reference = readReferenceValues("equation/testdata/white_usmacrog_reference.txt");
        ASSERT_FALSE(reference.empty());
    }
    void TearDown() override
    {
        uninstallEquationViews();
        EquationSession::TearDown();
    }
    static series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    double ref(const std::string &name) { return reference.at(name).at(0); }
    void expectStatistics(Table &table, const std::string &key)
    {
        // The table's figures against bptest's to 7 digits and more.
        EXPECT_NEAR(tableRowNumber(table, "Obs*R-squared", 1), ref(key + ".lm"),
                    1e-9 * ref(key + ".lm"));
        EXPECT_NEAR(tableRowNumber(table, "Obs*R-squared", 4), ref(key + ".lm_probability"), 1e-10);
        EXPECT_NEAR(tableRowNumber(table, "F-statistic", 1), ref(key + ".f"),
                    1e-9 * ref(key + ".f"));
        EXPECT_NEAR(tableRowNumber(table, "F-statistic", 4), ref(key + ".f_probability"), 1e-10);
    }
    static bool hasLineStarting(Table &table, const std::string &start)
    {
        const std::vector<std::string> lines = tableLines(table);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string &line) { return line.rfind(start, 0) == 0; });
    }
    static bool hasLine(Table &table, const std::string &wanted)
    {
        const std::vector<std::string> lines = tableLines(table);
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    }

    std::map<std::string, std::vector<double>> reference;
};

TEST_F(WhiteCollinearity, CrossTermsOfLevelsNearEightAreKept)
{
    // LC(-1)^2 keeps 1e-10 of its sum of squares after the earlier terms, but
    // 9e-9 of its variation about the mean: it stays, with 5 degrees of freedom.
    auto white = heteroskedasticityTest(*equationNamed("EQC"), 2, vstring());
    ASSERT_TRUE(white) << errorMessageText().text();
    expectStatistics(*white, "white_cross");
    EXPECT_EQ(ref("white_cross.df"), 5);
    EXPECT_TRUE(hasLine(*white, "Included observations: 203 after adjusting endpoints"));
    EXPECT_FALSE(hasLineStarting(*white, "Dropped:"));
}

TEST_F(WhiteCollinearity, ATrulyCollinearTermLeavesWithANote)
{
    // DUM^2 is DUM: it leaves, the note names it, and the figures are bptest's
    // without it (3 degrees of freedom).
    auto white = heteroskedasticityTest(*equationNamed("EQD"), 1, vstring());
    ASSERT_TRUE(white) << errorMessageText().text();
    expectStatistics(*white, "dummy");
    EXPECT_EQ(ref("dummy.df"), 3);
    EXPECT_TRUE(hasLine(*white, "Dropped: DUM^2")) << [&] {
        std::string all;
        for (const std::string &line : tableLines(*white))
            all += line + "\n";
        return all;
    }();
}

} // namespace
} // namespace zolvin
