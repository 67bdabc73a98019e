// principal_components_test.cpp: principal components of the Longley regressors against
// published eigenvalues, eigenvector and scores, the covariance forms checked as eigenpairs of
// the matrix computed here and against R's eigen(cov(X)) (testdata/pcomp_reference.R), the kept
// objects, the errors, the descending decomposition on
// constructed matrices, the table's text form and the dialog.
#include "stats/multivariate/principal_components.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "platform/ui/test_driver.h"
#include "stats/multivariate/multivariate_test_fixture_internal.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using multivariate_testing::readText;
using multivariate_testing::testDataPath;

// Eigenvalues of the correlation matrix of Longley's X1 .. X6, as published
// for this data (R: eigen(cor(X))$values).
constexpr double longleyEigenvalues[] = {4.603377095768, 1.175340499257, 0.203425372401,
                                         0.014928258677, 0.002552065763, 0.000376708133};
// The first eigenvector, to the 7 digits published.
constexpr double longleyFirstVector[] = {0.4618349, 0.4615043, 0.3213167,
                                         0.2015097, 0.4622794, 0.4649403};
// The first three scores of the first component (z of divisor T).
constexpr double longleyFirstScores[] = {-3.592942033, -3.109241873, -2.420149877};

class PcompTest : public multivariate_testing::MultivariateTest {
protected:
    void SetUp() override
    {
        MultivariateTest::SetUp();
        programState().programRunning = true;
        ASSERT_TRUE(run("CREATE U 16"));
        // Lines 61 to 76 of the NIST file hold y x1 .. x6.
        std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                         "numeric/testdata/nist/linear/Longley.dat");
        std::string line;
        for (int number = 1; number <= 60; ++number)
            std::getline(in, line);
        std::vector<double> columns[7];
        for (int obs = 0; obs < 16; ++obs) {
            std::getline(in, line);
            std::istringstream values(line);
            for (auto &column : columns) {
                double value = 0;
                values >> value;
                column.push_back(value);
            }
        }
        for (int k = 1; k <= 6; ++k)
            x[k - 1] = makeSeries(("X" + std::to_string(k)).c_str(), columns[k]);
        group = makeGroup("G", "X1 X2 X3 X4 X5 X6");
    }
    std::unique_ptr<DenseTable> pcomp(const char *arguments, std::vector<vstring> options)
    {
        return std::unique_ptr<DenseTable>(
            runPrincipalComponents(*group, vstring(arguments), options));
    }
    template <typename T> T *object(const char *name)
    {
        return dynamic_cast<T *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // The covariance of members a and b over the 16 observations, divisor T.
    double covariance(int a, int b) const
    {
        long double ma = 0, mb = 0;
        for (int obs = 0; obs < 16; ++obs) {
            ma += x[a]->storage()[obs] / 16.0L;
            mb += x[b]->storage()[obs] / 16.0L;
        }
        long double sum = 0;
        for (int obs = 0; obs < 16; ++obs)
            sum += (x[a]->storage()[obs] - ma) * (x[b]->storage()[obs] - mb);
        return static_cast<double>(sum / 16);
    }

    series *x[6] = {};
    series_list *group = nullptr;
};

TEST_F(PcompTest, LongleyCorrelationEigenvaluesVectorsAndScores)
{
    const auto table = pcomp("pc1 pc2", {"EIGVAL=EV", "EIGVEC=EVC"});
    ASSERT_TRUE(table) << errorMessageText().toStdString();
    auto *values = object<Vector>("EV");
    auto *vectors = object<Matrix>("EVC");
    ASSERT_TRUE(values && vectors);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(values->storage()[k], longleyEigenvalues[k], 1e-12 * longleyEigenvalues[0]);
        EXPECT_NEAR(*vectors->elementAddress(0, k), longleyFirstVector[k], 5e-8);
    }
    // The table's last cumulative proportion is 1.
    const int cumulative = findRow(*table, "Cumulative Prop.");
    ASSERT_GE(cumulative, 0);
    EXPECT_DOUBLE_EQ(cellNumber(*table, 6, cumulative), 1.0);
    // The scores of the first two components; no third series.
    auto *first = object<series>("PC1");
    auto *second = object<series>("PC2");
    ASSERT_TRUE(first && second);
    for (int obs = 0; obs < 3; ++obs)
        EXPECT_NEAR(first->storage()[obs], longleyFirstScores[obs], 1e-9);
    EXPECT_EQ(object<series>("PC3"), nullptr);
    // The scores of component k have variance (divisor T) equal to its eigenvalue.
    long double squares = 0;
    for (int obs = 0; obs < 16; ++obs)
        squares += second->storage()[obs] * second->storage()[obs];
    EXPECT_NEAR(static_cast<double>(squares / 16), longleyEigenvalues[1], 1e-11);
    // Both kept objects carry the command text.
    const std::string remark = "Created by G.pcomp(cor,eigval=EV,eigvec=EVC) pc1 pc2";
    EXPECT_EQ(values->noteLine(0).toStdString(), remark);
    EXPECT_EQ(vectors->noteLine(0).toStdString(), remark);
    // The remark and the values are kept with the saved workfile.
    const double largest = values->storage()[0];
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zolvin-pcomp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "pcomp").string();
    ASSERT_TRUE(run(("SAVE " + path).c_str())) << errorMessageText().toStdString();
    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);
    ASSERT_TRUE(run(("LOAD " + path).c_str())) << errorMessageText().toStdString();
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(object<Vector>("EV"));
    EXPECT_EQ(object<Vector>("EV")->noteLine(0).toStdString(), remark);
    EXPECT_EQ(object<Vector>("EV")->storage()[0], largest);
}

TEST_F(PcompTest, CovarianceFormsAreEigenpairsOfTheCovariance)
{
    // Each eigenpair (lambda, v) satisfies S v = lambda v for S the covariance
    // computed here with divisor T, or T - 1 with DOF; the eigenvalues sum to
    // the trace.
    for (const bool dof : {false, true}) {
        SCOPED_TRACE(dof);
        std::vector<vstring> options{"COV", "EIGVAL=EV", "EIGVEC=EVC"};
        if (dof)
            options.emplace_back("DOF");
        ASSERT_TRUE(pcomp("", options)) << errorMessageText().toStdString();
        const double scale = dof ? 16.0 / 15.0 : 1.0;
        auto *values = object<Vector>("EV");
        auto *vectors = object<Matrix>("EVC");
        double trace = 0;
        for (int i = 0; i < 6; ++i)
            trace += scale * covariance(i, i);
        double sum = 0;
        for (int k = 0; k < 6; ++k) {
            const double lambda = values->storage()[k];
            sum += lambda;
            if (k > 0)
                EXPECT_GE(values->storage()[k - 1], lambda);
            for (int i = 0; i < 6; ++i) {
                double product = 0;
                for (int j = 0; j < 6; ++j)
                    product += scale * covariance(i, j) * *vectors->elementAddress(k, j);
                EXPECT_NEAR(product, lambda * *vectors->elementAddress(k, i), 1e-9 * trace);
            }
        }
        EXPECT_NEAR(sum, trace, 1e-12 * trace);
    }
    // R's eigen(cov(X)) (divisor T - 1; pcomp_covariance_reference.csv): the eigenvalues, and
    // the vectors signed with their largest element positive. The components of the divisor-T
    // covariance are the same vectors with the eigenvalues times 15/16. The eigenvalues run
    // from 9.9e9 down to 0.03, so a backward-stable solver (R's LAPACK as well as ours) moves
    // each value by about eps times the largest and each vector by about eps times the largest
    // over the gap to its nearest neighbour (Davis and Kahan): the values are compared to 1e-12
    // of the largest, the vectors to 1e-15 of that ratio (1e-11 for the first four, 1.2e-5
    // for the last two, 0.86 apart; the two solvers differ there by 1.3e-7), at least 1e-12.
    std::ifstream in(testDataPath("pcomp_covariance_reference.csv"));
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<double>> reference;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (std::string field; std::getline(fields, field, ',');)
            row.push_back(std::stod(field));
        reference.push_back(row);
    }
    ASSERT_EQ(reference.size(), 6u);
    for (const bool dof : {false, true}) {
        SCOPED_TRACE(dof);
        std::vector<vstring> options{"COV", "EIGVAL=EV", "EIGVEC=EVC"};
        if (dof)
            options.emplace_back("DOF");
        ASSERT_TRUE(pcomp("", options)) << errorMessageText().toStdString();
        const double scale = dof ? 1.0 : 15.0 / 16.0;
        for (int k = 0; k < 6; ++k) {
            double gap = reference[0][1];
            if (k > 0)
                gap = std::min(gap, reference[k - 1][1] - reference[k][1]);
            if (k < 5)
                gap = std::min(gap, reference[k][1] - reference[k + 1][1]);
            const double vectorBound = std::max(1e-12, 1e-15 * reference[0][1] / gap);
            EXPECT_NEAR(object<Vector>("EV")->storage()[k], scale * reference[k][1],
                        1e-12 * reference[0][1])
                << k;
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(*object<Matrix>("EVC")->elementAddress(k, i), reference[k][2 + i],
                            vectorBound)
                    << k << " " << i;
        }
    }
    // DOF writes into the command text also under the correlation.
    ASSERT_TRUE(pcomp("", {"DOF", "EIGVAL=EW"}));
    EXPECT_EQ(object<Vector>("EW")->noteLine(0).toStdString(),
              "Created by G.pcomp(cor,dof,eigval=EW) ");
}

TEST_F(PcompTest, ScoresOutsideTheSampleKeepTheirValues)
{
    makeSeries("PC1", std::vector<double>(16, 99.0));
    ASSERT_TRUE(run("SMPL 1 10"));
    ASSERT_TRUE(pcomp("pc1", {"COR"}));
    auto *first = object<series>("PC1");
    for (int obs = 0; obs < 16; ++obs) {
        SCOPED_TRACE(obs);
        if (obs < 10)
            EXPECT_NE(first->storage()[obs], 99.0);
        else
            EXPECT_EQ(first->storage()[obs], 99.0);
    }
}

TEST_F(PcompTest, ErrorsStopTheRun)
{
    auto *matrix = new Matrix(2, 2);
    ASSERT_TRUE(matrix->rename(vstring("M"), true, true));
    auto *shortVector = new Vector(3);
    ASSERT_TRUE(shortVector->rename(vstring("V3"), true, true));
    makeSeries("K", std::vector<double>(16, 1.0));
    struct Case {
        const char *members;
        const char *arguments;
        std::vector<vstring> options;
        const char *sample;
        int error;
    };
    const Case cases[] = {
        {"X1", "", {"COR"}, "1 16", errPcompTooFewSeries},
        {"X1 X2", "a b c", {"COR"}, "1 16", errPcompTooManyComponents},
        {"X1 X2", "m", {"COR"}, "1 16", errDifferentType},
        {"X1 X2", "", {"EIGVAL=M"}, "1 16", errDifferentType},
        {"X1 X2", "1A", {"COR"}, "1 16", errIllegalName},
        {"X1 X2 X3", "", {"EIGVEC=V3"}, "1 16", errDifferentType},
        {"X1 X2", "", {"EIGVAL=V3"}, "1 16", errSizeMismatch},
        {"X1 X2", "s1 s1", {"COR"}, "1 16", errSameDestination},
        {"X1 X2", "", {"COR"}, "1 1", errInsufficientObservations},
        {"X1 K", "", {"COR"}, "1 16", errNaInMatrix},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(index++);
        ASSERT_TRUE(run((std::string("SMPL ") + c.sample).c_str()));
        series_list *members = makeGroup(("E" + std::to_string(index)).c_str(), c.members);
        std::unique_ptr<DenseTable> table(
            runPrincipalComponents(*members, vstring(c.arguments), c.options));
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(errorCode(), c.error) << errorMessageText().toStdString();
        clearError();
    }
}

TEST(PcompEigen, DescendingWithSignedColumnsAndRoundingZeros)
{
    // [[2, 1, 0], [1, 2, 0], [0, 0, 5]]: eigenvalues 5, 3, 1 with the vectors
    // e3, (1, 1, 0) / sqrt 2 and (1, -1, 0) / sqrt 2 (largest element positive,
    // the first of equal ones).
    Matrix a(3, 3);
    *a.elementAddress(0, 0) = 2;
    *a.elementAddress(0, 1) = 1;
    *a.elementAddress(1, 1) = 2;
    *a.elementAddress(2, 2) = 5;
    Matrix vectors(3, 3);
    Vector values(3);
    ASSERT_EQ(eigenDescending(a, vectors, values), 0);
    const double h = std::sqrt(0.5);
    const double expected[3][3] = {{0, 0, 1}, {h, h, 0}, {h, -h, 0}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(values.storage()[k], 5.0 - 2 * k, 1e-14);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(*vectors.elementAddress(k, i), expected[k][i], 1e-14) << k << "," << i;
    }
    // A negative eigenvalue within 100 n 2^-52 of the largest is 0; a larger one is error 500.
    struct Case {
        double small;
        double shown;
        int result;
    };
    for (const Case &c : {Case{-1e-17, 0.0, 0}, Case{-1e-3, 0.0, -1}}) {
        Matrix diagonal(2, 2);
        *diagonal.elementAddress(0, 0) = 1;
        *diagonal.elementAddress(1, 1) = c.small;
        EXPECT_EQ(eigenDescending(diagonal, vectors, values), c.result);
        if (c.result == 0) {
            EXPECT_EQ(values.storage()[0], 1.0);
            EXPECT_EQ(values.storage()[1], c.shown);
        } else {
            EXPECT_EQ(errorCode(), errInternal);
        }
        clearError();
    }
}

TEST_F(PcompTest, TextFormFollowsTheLayout)
{
    // Hand-laid from the layout (testdata/pcomp_longley_table.txt): the
    // published eigenvalues and first vector in the best fit of 9 characters,
    // proportions with 6 decimals.
    const auto table = pcomp("", {"COR"});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->toDisplayText().toStdString(),
              readText(testDataPath("pcomp_longley_table.txt")));
    const auto covariance = pcomp("", {"COV", "DOF"});
    ASSERT_TRUE(covariance);
    EXPECT_EQ(cellText(*covariance, 0, 3), "Covariance (df adjusted) of X1 X2 X3 X4 X5 X6 ");
}

TEST_F(PcompTest, BatchInputUsesTheWordsAndTheDialogItsNames)
{
    programState().programRunning = false;
    // Batch input, with no one to answer a dialog, computes from the command's words.
    ASSERT_TRUE(pcomp("pc9", {}));
    EXPECT_NE(object<series>("PC9"), nullptr);
    dialogState().dialogsAvailable = true;
    platform::TestDriver driver;
    installPcompDialog();
    driver.scriptDialog("PCOMPDIALOG").check(3601).type(3602, "s1 s2").type(3603, "vals").press(1);
    PcompSettings settings;
    ASSERT_EQ(getPcompSettings(vstring(), {}, settings, 6), 1);
    EXPECT_EQ(settings.correlation, 0);
    EXPECT_EQ(settings.componentNames.toStdString(), "S1 S2");
    EXPECT_EQ(settings.eigenvalueName.toStdString(), "VALS");
    driver.scriptDialog("PCOMPDIALOG").press(2);
    EXPECT_EQ(pcomp("pc1", {}), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(object<series>("PC1"), nullptr);
}

} // namespace
} // namespace zolvin
