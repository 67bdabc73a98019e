// estimation_output_table_test.cpp: the estimation output of Y C X1 X2 over 20 observations
// against golden tables laid out by hand from R's figures (lm, sandwich, ivreg), the inverted-root texts and
// block, a record without R-squared, and the make-view road of an equation with and without
// estimates.
#include "equation/estimation_output_table.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimator_types.h"
#include "equation/reference_values_test_support_internal.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "platform/testing/test_files.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::acceptedResults;
using equation_testing::EquationSession;

// 14:30 on January 5, 2001 UTC: 978652800 (the day) + 52200 seconds.
constexpr std::int64_t estimationMoment = 978652800 + 52200;

// The statistics of the reference file by their index in a summary record.
const std::pair<const char *, int> referenceStatistics[] = {
    {"r2", statR2},
    {"mean", statMeanDependent},
    {"adjusted_r2", statAdjustedR2},
    {"sd", statSdDependent},
    {"se_regression", statRegressionSe},
    {"aic", statAkaike},
    {"ssr", statSumSquaredResid},
    {"sc", statSchwarz},
    {"logl", statLogLikelihood},
    {"f", statF},
    {"dw", statDurbinWatson},
    {"f_probability", statProbF},
};

// The text form of a table as the terminal shows it.
std::string shown(Table &table)
{
    return table.toDisplayText().toStdString();
}

class OutputTable : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        equation = new Equation(vstring("E1"));
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
    }

    // E1 as an estimation of Y on the labels over observations 1 to 20:
    // results of k coefficients with the sample lines, then the messages.
    EqEstimates &estimated(int method, const char *labels, int k, bool weighted,
                           const std::vector<const char *> &messages)
    {
        equation->setMethod(method);
        equation->specification = vstring("Y ") + labels;
        equation->dependentText = vstring("Y");
        equation->coefficientLabels = vstring(labels);
        EqEstimates &results = acceptedResults(*equation, k, k, weighted);
        results.timeStamp = estimationMoment;
        results.notes[0] = vstring("Sample: 1 20");
        results.notes[1] = vstring("Included observations: 20");
        for (const char *message : messages)
            results.addMessage(vstring(message));
        results.statistics->setValue(statCoefficients, k);
        results.statistics->setValue(statObservations, 20);
        return results;
    }

    // Estimates, standard errors and statistics of a case of the reference file.
    void fillFromReference(EqEstimates &results, const std::string &name)
    {
        const auto reference = readReferenceValues("equation/testdata/least_squares_reference.txt");
        ASSERT_FALSE(reference.empty());
        const std::vector<double> &b = reference.at(name + ".coefficients");
        const std::vector<double> &se = reference.at(name + ".se");
        for (std::size_t i = 0; i < b.size(); ++i) {
            results.values()[i] = b[i];
            const int at = static_cast<int>(i);
            *results.covariance->elementAddress(at, at) = se[i] * se[i];
        }
        for (const auto &[key, index] : referenceStatistics) {
            const auto weighted = reference.find(name + ".stats." + key);
            if (weighted != reference.end())
                results.statistics->setValue(index, weighted->second[0]);
            const auto unweighted = reference.find(name + ".unweighted." + key);
            if (unweighted != reference.end() && results.unweightedStatistics)
                results.unweightedStatistics->setValue(index, unweighted->second[0]);
        }
    }

    platform::TestClock clock{estimationMoment};
    platform::ScopedClock installedClock{clock};
    Equation *equation = nullptr; // owned by the workfile
};

TEST_F(OutputTable, LeastSquaresFamilyMatchesTheGoldenTables)
{
    // The golden tables were laid out by hand from the column widths 19, 12,
    // 11, 15 and 9 characters and the numbers of output_table_reference.txt:
    // R's estimates and statistics (least_squares_reference.R), t = b / se
    // and two-sided probabilities on 17 degrees of freedom (18 without C).
    struct Case {
        const char *reference; // case of the reference files
        int method;
        const char *labels;
        bool weighted;
        std::vector<const char *> messages;
        const char *instruments;
        const char *golden;
    };
    const std::vector<Case> cases = {
        {"ls", methodLeastSquares, "C X1 X2", false, {}, nullptr, "output_ls.txt"},
        {"ls_white",
         methodLeastSquares,
         "C X1 X2",
         false,
         {"White Heteroskedasticity-Consistent Standard Errors & Covariance"},
         nullptr,
         "output_ls_white.txt"},
        {"ls_neweywest",
         methodLeastSquares,
         "C X1 X2",
         false,
         {"Newey-West HAC Standard Errors & Covariance (lag truncation=2)"},
         nullptr,
         "output_ls_neweywest.txt"},
        // No C: no F-statistic, so the Durbin-Watson statistic pairs with
        // the log likelihood.
        {"ls_noc", methodLeastSquares, "X1 X2", false, {}, nullptr, "output_ls_noc.txt"},
        {"wls",
         methodLeastSquares,
         "C X1 X2",
         true,
         {"Weighting series: WT"},
         nullptr,
         "output_wls.txt"},
        // No log likelihood: the sum of squared residuals moves right.
        {"tsls", methodTwoStage, "C X1 X2", false, {}, "Z1 Z2 X2 C", "output_tsls.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        const int k = c.labels == std::string("X1 X2") ? 2 : 3;
        EqEstimates &results = estimated(c.method, c.labels, k, c.weighted, c.messages);
        if (c.instruments)
            equation->instruments = vstring(c.instruments);
        fillFromReference(results, c.reference);
        std::unique_ptr<Table> table(equation->buildOutputTable(nullptr, 0));
        ASSERT_NE(table, nullptr) << errorMessageText().text();
        EXPECT_EQ(table->columnCount(), 5);
        EXPECT_EQ(shown(*table), file_testing::fileText(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                                                        "equation/testdata" / c.golden));
        equation->instruments.reset();
    }
}

TEST_F(OutputTable, RootTexts)
{
    const std::vector<std::tuple<double, double, const char *>> cases = {
        {0.5, 0.25, "   .50+.25i"},
        {0.5, -0.25, "   .50 -.25i"},
        {-0.8, 0, "      -.80"},
        {0.3, 0.009, "       .30"}, // an imaginary part up to 0.0095 is not written
        {0.3, -0.0096, "   .30 -.01i"},
        {1.02, 0, "       1.02"},
        {-0.05, 0.9, "  -.05+.90i"},
        // A part zero to rounding beside the modulus is an unsigned zero; one
        // that is really there keeps its sign even when it rounds to .00.
        {-1e-17, -0.63, "   .00 -.63i"},
        {-1e-17, 0.63, "   .00+.63i"},
        {0.0, 0.5, "   .00+.50i"},
        {-0.0, -0.5, "   .00 -.50i"},
        {-0.004, 0.63, "  -.00+.63i"},
        {-0.7, -1e-17, "      -.70"},
    };
    for (const auto &[re, im, text] : cases)
        EXPECT_EQ(Equation::formatComplexRoot(re, im).toStdString(), text) << re << " " << im;
}

TEST_F(OutputTable, RootsBlockListsEveryRootUpToTheFirstZero)
{
    // AR roots 0.5 +- 0.25i and -0.8; MA roots 1.02, +-0.4i (real part 0)
    // and 0.3, 0.2, then the unused rows 0 + 0i.
    EqEstimates &results = estimated(methodLeastSquares, "C AR(1) MA(1)", 3, false, {});
    results.statistics->setValue(statR2, 0.5);
    for (int i = 0; i < 3; ++i)
        *results.covariance->elementAddress(i, i) = 0.01;
    results.values() = {1, 0.2, 0.3};
    results.extraMatrix = std::make_unique<Matrix>(4, 7);
    const double roots[][4] = {
        {0.5, 0.25, 1.02, 0}, {0.5, -0.25, 0, 0.4}, {-0.8, 0, 0, -0.4}, {0, 0, 0.3, 0},
        {0, 0, 0.2, 0},       {0, 0, 0, 0},         {0, 0, 0, 0},
    };
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 4; ++col)
            *results.extraMatrix->elementAddress(col, row) = roots[row][col];
    std::unique_ptr<Table> table(equation->buildOutputTable(nullptr, 0));
    ASSERT_NE(table, nullptr) << errorMessageText().text();
    const std::string text = shown(*table);
    // Columns at 19, 31, 43 and 57; the roots keep their own leading blanks.
    const std::string expected =
        "==================================================================\n"
        "Inverted AR Roots     .50+.25i    .50 -.25i      -.80\n"
        "Inverted MA Roots         1.02    .00+.40i    .00 -.40i         .30\n"
        "                          .20\n"
        "                   Estimated MA process is noninvertible\n"
        "==================================================================\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("nonstationary"), std::string::npos);

    // A side whose roots all have real part 0 is still shown.
    for (int row = 0; row < 7; ++row) {
        *results.extraMatrix->elementAddress(2, row) = 0;
        *results.extraMatrix->elementAddress(3, row) = row == 0 ? 0.5 : row == 1 ? -0.5 : 0;
    }
    table.reset(equation->buildOutputTable(nullptr, 0));
    ASSERT_NE(table, nullptr);
    EXPECT_NE(shown(*table).find("Inverted MA Roots     .00+.50i    .00 -.50i\n"),
              std::string::npos)
        << shown(*table);
}

TEST_F(OutputTable, StatisticsWithoutRSquaredStartWithTheMeanOnTheLeft)
{
    EqEstimates &results = estimated(methodLeastSquares, "C X", 2, false, {});
    results.statistics->setValue(statMeanDependent, 4.5);
    results.statistics->setValue(statSdDependent, 1.25);
    results.statistics->setValue(statLogLikelihood, -12.5);
    std::unique_ptr<Table> table(equation->buildOutputTable(nullptr, 0));
    ASSERT_NE(table, nullptr);
    const std::string text = shown(*table);
    EXPECT_NE(text.find("\nMean dependent var     4.500000    S.D. dependent var     1.250000\n"
                        "Log likelihood        -12.50000\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("R-squared"), std::string::npos);
}

TEST_F(OutputTable, ZStatisticsAndOptimiserOfTheMethodLine)
{
    // A probit coefficient 1 with standard error 0.5: z = 2, two-sided
    // normal probability 2 (1 - Phi(2)) = 0.0455.
    EqEstimates &results = estimated(methodProbit, "C", 1, false, {});
    results.values()[0] = 1;
    *results.covariance->elementAddress(0, 0) = 0.25;
    equation->options[0] = vstring("R");
    std::unique_ptr<Table> table(equation->buildOutputTable(nullptr, 0));
    ASSERT_NE(table, nullptr);
    const std::string text = shown(*table);
    EXPECT_NE(text.find("Method: ML - Binary Probit (Newton-Raphson)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("z-Statistic"), std::string::npos);
    EXPECT_NE(text.find("2.000000   0.0455\n"), std::string::npos) << text;
}

// Results the estimators never leave but a file may hold: the table is
// made, never read outside the covariance, with NA where nothing can be
// formed. Coefficients 1 and 2 over 20 observations, variances 0.25 (se 0.5,
// t 2 and 4) where the covariance has them; t = 2 with 18 degrees of freedom
// has the two-sided probability 0.060821 (the t density integrated
// numerically from 2 on, doubled).
TEST_F(OutputTable, ResultsWithoutDegreesOfFreedomOrCovarianceRows)
{
    struct Case {
        const char *what;
        int covarianceOrder; // the covariance's order against two values
        double observations; // statistic 16
        double variance;     // every diagonal element there is
        const char *rowOfC;  // the C row from the label on; null: no rows
        const char *rowOfX;  // null: no X row
    };
    const Case cases[] = {
        {"no degree of freedom left", 2, 2, 0.25,
         "C             1.000000    0.500000      2.000000     NA\n",
         "X             2.000000    0.500000      4.000000     NA\n"},
        {"ordinary covariance at n = k", 2, 2, naValue,
         "C             1.000000       NA            NA        NA",
         "X             2.000000       NA            NA        NA"},
        {"a covariance of one row: the rows stop at it", 1, 20, 0.25,
         "C             1.000000    0.500000      2.000000   0.0608\n", nullptr},
        {"no covariance rows", 0, 20, 0.25, nullptr, nullptr},
        {"a negative variance", 2, 20, -0.25,
         "C             1.000000       NA            NA        NA",
         "X             2.000000       NA            NA        NA"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        EqEstimates &results = estimated(methodLeastSquares, "C X", 2, false, {});
        results.values()[0] = 1.0;
        results.values()[1] = 2.0;
        results.covariance = std::make_unique<TriangularMatrix>(test.covarianceOrder);
        for (int i = 0; i < test.covarianceOrder; ++i)
            *results.covariance->elementAddress(i, i) = test.variance;
        results.statistics->setValue(statObservations, test.observations);
        std::unique_ptr<Table> table(equation->buildOutputTable(nullptr, 0));
        ASSERT_NE(table, nullptr) << errorMessageText().text();
        ASSERT_FALSE(errorPending());
        const std::string text = shown(*table);
        if (!test.rowOfC) {
            EXPECT_EQ(text.find("1.000000"), std::string::npos) << text;
            continue;
        }
        EXPECT_NE(text.find(test.rowOfC), std::string::npos) << text;
        if (test.rowOfX)
            EXPECT_NE(text.find(test.rowOfX), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("\n         X "), std::string::npos) << text;
    }
}

TEST_F(OutputTable, UnestimatedEquationAndOtherViews)
{
    // No estimates: error 53 from the builder (the target handed back) and
    // from the make-view operation.
    EXPECT_EQ(equation->buildOutputTable(nullptr, 0), nullptr);
    EXPECT_EQ(errorCode(), errEstimatesNotValid);
    clearError();
    ExtendedRegTable target(*equation, 0);
    EXPECT_EQ(equation->buildOutputTable(&target, 0), &target);
    EXPECT_EQ(errorCode(), errEstimatesNotValid);
    clearError();
    // The make-view operation answers the representations with error 53 pending.
    std::unique_ptr<viewObject> fallback(equation->makeView(1, 1));
    EXPECT_NE(dynamic_cast<TextObject *>(fallback.get()), nullptr);
    EXPECT_EQ(errorCode(), errEstimatesNotValid);
    clearError();

    // Estimated: view 1 is the output table; the graph view is error 950.
    EqEstimates &results = estimated(methodLeastSquares, "C", 1, false, {});
    results.statistics->setValue(statR2, 0.5);
    std::unique_ptr<viewObject> view(equation->makeView(1, 1));
    ASSERT_NE(dynamic_cast<ExtendedRegTable *>(view.get()), nullptr) << errorMessageText().text();
    std::unique_ptr<viewObject> graph(equation->makeView(3, 1));
    EXPECT_EQ(errorCode(), errNotAvailable);
    clearError();
}

TEST_F(OutputTable, BareCommandAndOutputViewShowTheSameTable)
{
    // The harness engine: C(1) = 1 and C(2) = 2, variance 0.25, R-squared 0.5.
    ASSERT_EQ(run("series y = 1"), 0);
    ASSERT_EQ(run("series x = 2"), 0);
    const std::size_t before = platform::textWindows().size();
    ASSERT_EQ(run("ls y c x"), 0);
    ASSERT_EQ(platform::textWindows().size(), before + 1);
    const std::string bare = platform::textWindows().back()->text;
    EXPECT_NE(bare.find("Dependent Variable: Y"), std::string::npos) << bare;
    EXPECT_NE(bare.find("R-squared"), std::string::npos) << bare;

    ASSERT_EQ(run("equation e2.ls y c x"), 0);
    ASSERT_EQ(run("DO_ E2.OUTPUT"), 0);
    ASSERT_EQ(platform::textWindows().size(), before + 2);
    EXPECT_EQ(platform::textWindows().back()->text, bare);
}

} // namespace
} // namespace zolvin
