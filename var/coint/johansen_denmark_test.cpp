// johansen_denmark_test.cpp: the Johansen test on the Danish money data (Johansen and Juselius
// 1990: LRM, LRY, IBO, IDE, one lagged difference, centred seasonal dummies) against urca's
// ca.jo (testdata/denmark_cajo.R) for the trend cases B, C and D, and against gretl's vecm
// (testdata/denmark_gretl.inp) for all five cases and the standard errors of the normalized
// relation; the test object directly and the COINT views of a group and of a VAR.
#include "var/coint/johansen.h"

#include "var/coint/johansen_peer_testing_internal.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/views/graph_builder.h"
#include "equation/equation_services.h"
#include "output/dense_table.h"
#include "output/output_services.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/johansen_spec.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

const std::string denmarkFolder = std::string(ZOLVIN_SOURCE_DIR) + "/var/coint/testdata/";

const johansen_testing::PeerLines &cajo()
{
    return johansen_testing::peerFile("denmark_cajo.txt");
}

const johansen_testing::PeerLines &gretl()
{
    return johansen_testing::peerFile("denmark_gretl.txt");
}

using johansen_testing::peerValues;

// Agreement to rel relative digits (absolute below 1e-3 of the largest reference value).
::testing::AssertionResult nearDenmark(double actual, double expected, double rel,
                                       double scale = 1.0)
{
    if (std::fabs(actual - expected) <= rel * std::max(std::fabs(expected), 1e-3 * scale))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

double denmarkAt(const Matrix &m, int row, int col)
{
    return *m.elementAddress(col, row);
}

const int caseCodes[] = {johansenCaseA, johansenCaseB, johansenCaseC, johansenCaseD, johansenCaseE};

class JohansenDenmark : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installOutputServices();
        installEquationServices();
        installVarServices();
        ASSERT_EQ(run("CREATE Q 1974:1 1987:3"), 0);
        loadDenmark();
        ASSERT_EQ(run("group g lrm lry ibo ide"), 0);
    }
    void TearDown() override
    {
        clearError();
        programState().programRunning = false;
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        platform::installClock(nullptr);
        clearError();
    }
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(std::string_view(text))))
            return 0;
        return lastShownCommandErrorCode();
    }
    static object *find(const char *name)
    {
        return currentWorkfile()->findObject(vstring(name), 0, false);
    }
    // LRM LRY LPY IBO IDE SD1 SD2 SD3 of testdata/denmark.csv (55 quarters from 1974Q1).
    static void loadDenmark()
    {
        std::ifstream in(denmarkFolder + "denmark.csv");
        ASSERT_TRUE(in) << "denmark.csv missing";
        std::string line;
        std::getline(in, line);
        std::vector<std::string> names;
        std::istringstream heading(line);
        for (std::string name; std::getline(heading, name, ',');)
            names.push_back(name);
        std::vector<std::vector<double>> columns(names.size());
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            for (auto &column : columns) {
                std::getline(fields, field, ',');
                column.push_back(std::stod(field));
            }
        }
        ASSERT_EQ(columns[0].size(), 55u);
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(run("series " + names[i]), 0);
            auto *made = dynamic_cast<series *>(find(names[i].c_str()));
            ASSERT_NE(made, nullptr);
            for (std::size_t obs = 0; obs < columns[i].size(); ++obs)
                *made->elementAddress(0, static_cast<int>(obs)) = columns[i][obs];
        }
    }
    // The COINT view of a group or a VAR with the option words and arguments of the command;
    // the error code it left, 0 when none.
    static int coint(const char *name, std::vector<const char *> words, const char *arguments)
    {
        std::vector<vstring> options;
        for (const char *word : words)
            options.emplace_back(word);
        programState().programRunning = true;
        programState().commandInProgress = true;
        viewObject *view = nullptr;
        object *obj = find(name);
        if (auto *group = dynamic_cast<series_list *>(obj))
            view = makeGroupCointegrationTest(*group, vstring(arguments), options);
        else if (VAR *var = asVAR(obj))
            view = makeCointegrationTest(*var, vstring(arguments), options, 1);
        delete view;
        programState().programRunning = false;
        programState().commandInProgress = false;
        const int code = errorCode();
        clearError();
        return code;
    }
    // The COINT table of a group or a VAR made in a program with the option words and
    // arguments; null (the error cleared) when it failed.
    static std::unique_ptr<DenseTable> cointTable(const char *name, std::vector<const char *> words,
                                                  const char *arguments)
    {
        std::vector<vstring> options;
        for (const char *word : words)
            options.emplace_back(word);
        programState().programRunning = true;
        programState().commandInProgress = true;
        viewObject *view = nullptr;
        object *obj = find(name);
        if (auto *group = dynamic_cast<series_list *>(obj))
            view = makeGroupCointegrationTest(*group, vstring(arguments), options);
        else if (VAR *var = asVAR(obj))
            view = makeCointegrationTest(*var, vstring(arguments), options, 1);
        programState().programRunning = false;
        programState().commandInProgress = false;
        auto *table = dynamic_cast<DenseTable *>(view);
        if (table == nullptr || errorPending()) {
            delete view;
            clearError();
            return nullptr;
        }
        return std::unique_ptr<DenseTable>(table);
    }
    platform::TestClock clock{1700000000};
};

// The test of one trend case on LRM LRY IBO IDE with lags 1 1 and the dummies.
struct DenmarkRun {
    explicit DenmarkRun(int trendCase) : test(trendCase) {}
    Johansen test;
    Johansen::Design design;
    Matrix statistics; // rows: rank k - 1 .. 0 hypotheses and the full rank; columns max, trace, ll
};

bool runDenmark(DenmarkRun &made)
{
    VAR scratch;
    const vstring none;
    scratch.setSpecification(vstring("lrm lry ibo ide"), vstring("1 1"), 2, &none,
                             made.test.trendCase, 1, nullptr);
    made.test.lagText = "1 1";
    made.test.exogenousText = "sd1 sd2 sd3";
    if (!made.test.prepareData(scratch, made.design) ||
        !made.test.computeEigenvalues(made.design.dependent, made.design.levels,
                                      made.design.shortRun, made.design.lagCount))
        return false;
    made.test.computeRankStatistics(made.statistics);
    return true;
}

// Eigenvalues, trace and maximum-eigenvalue statistics and the log likelihood by rank of every
// case: ca.jo (both specs) where it has the case, gretl everywhere. ca.jo and gretl agree to 10
// digits; the program reaches 9 against both (ca.jo's eigen() on a product of inverses).
TEST_F(JohansenDenmark, RankStatisticsAgreeWithCaJoAndGretl)
{
    const int k = 4;
    for (int trendCase : caseCodes) {
        const std::string letter = johansen_testing::caseLetter(trendCase);
        SCOPED_TRACE("case " + letter);
        DenmarkRun made(trendCase);
        ASSERT_TRUE(runDenmark(made)) << errorCode();
        EXPECT_EQ(made.test.observationCount, 53);
        const std::vector<double> &lambda = peerValues(gretl(), letter + " gretl lambda");
        const std::vector<double> &loglik = peerValues(gretl(), letter + " gretl loglik");
        ASSERT_EQ(lambda.size(), 4u);
        ASSERT_EQ(loglik.size(), 5u);
        for (int r = 0; r < k; ++r) {
            EXPECT_TRUE(nearDenmark(denmarkAt(made.test.eigenvalues, r, 0), lambda[r], 1e-9)) << r;
            // LR statistics from gretl's likelihoods: 2 (ll(k) - ll(r)), 2 (ll(r + 1) - ll(r)).
            EXPECT_TRUE(nearDenmark(denmarkAt(made.statistics, k - 1 - r, 1),
                                    2 * (loglik[k] - loglik[r]), 1e-8))
                << r;
            EXPECT_TRUE(nearDenmark(denmarkAt(made.statistics, k - 1 - r, 0),
                                    2 * (loglik[r + 1] - loglik[r]), 1e-8))
                << r;
        }
        for (int rank = 0; rank <= k; ++rank)
            EXPECT_TRUE(nearDenmark(denmarkAt(made.statistics, k - rank, 2), loglik[rank], 1e-11))
                << rank;
        if (letter == "A" || letter == "E")
            continue; // no ca.jo counterpart: ecdet has none, const and trend only
        for (const char *spec : {" longrun ", " transitory "}) {
            const std::string key = letter + spec;
            const std::vector<double> &values = peerValues(cajo(), key + "lambda");
            const std::vector<double> &trace = peerValues(cajo(), key + "trace");
            const std::vector<double> &maxEigen = peerValues(cajo(), key + "eigen");
            const std::vector<double> &cajoLoglik = peerValues(cajo(), key + "loglik");
            ASSERT_EQ(trace.size(), 4u);
            EXPECT_EQ(peerValues(cajo(), key + "N")[0], 53.0);
            for (int r = 0; r < k; ++r) {
                EXPECT_TRUE(nearDenmark(denmarkAt(made.test.eigenvalues, r, 0), values[r], 1e-9))
                    << r;
                EXPECT_TRUE(nearDenmark(denmarkAt(made.statistics, k - 1 - r, 1), trace[r], 1e-9))
                    << r;
                EXPECT_TRUE(
                    nearDenmark(denmarkAt(made.statistics, k - 1 - r, 0), maxEigen[r], 1e-9))
                    << r;
            }
            for (int rank = 0; rank <= k; ++rank)
                EXPECT_TRUE(
                    nearDenmark(denmarkAt(made.statistics, k - rank, 2), cajoLoglik[rank], 1e-11))
                    << rank;
        }
        // With a restricted term the fifth eigenvalue is 0 (ca.jo: below 1e-15).
        if (made.test.augmentedCount == 5)
            EXPECT_NEAR(denmarkAt(made.test.eigenvalues, 4, 0), 0.0, 1e-12);
    }
}

// The unrestricted eigenvectors (b' S11 b = I) against ca.jo's Vorg up to the sign of each
// column, and the unrestricted adjustment S01 b against ca.jo's W: W_j = S0K V_j
// (V_j' SKK V_j)^-1 with V_j = Vorg_j / Vorg_1j, so S0K Vorg_j = W_j / Vorg_1j. 9 digits.
TEST_F(JohansenDenmark, EigenvectorsAndAdjustmentAgreeWithCaJo)
{
    for (int trendCase : {johansenCaseB, johansenCaseC, johansenCaseD}) {
        const std::string letter = johansen_testing::caseLetter(trendCase);
        SCOPED_TRACE("case " + letter);
        DenmarkRun made(trendCase);
        ASSERT_TRUE(runDenmark(made)) << errorCode();
        const int s = made.test.augmentedCount;
        ASSERT_EQ(s, trendCase == johansenCaseC ? 4 : 5);
        for (int j = 0; j < 4; ++j) {
            const std::string column = std::to_string(j + 1);
            const std::vector<double> &vorg =
                peerValues(cajo(), letter + " transitory Vorg" + column);
            const std::vector<double> &w = peerValues(cajo(), letter + " transitory W" + column);
            ASSERT_EQ(static_cast<int>(vorg.size()), s);
            const double sign = denmarkAt(made.test.beta, 0, j) * vorg[0] > 0 ? 1.0 : -1.0;
            double largest = 0.0;
            for (double v : vorg)
                largest = std::max(largest, std::fabs(v));
            for (int row = 0; row < s; ++row)
                EXPECT_TRUE(
                    nearDenmark(sign * denmarkAt(made.test.beta, row, j), vorg[row], 1e-9, largest))
                    << "beta " << row << ", " << j;
            for (int eq = 0; eq < 4; ++eq)
                EXPECT_TRUE(nearDenmark(sign * denmarkAt(made.test.alpha, eq, j), w[eq] / vorg[0],
                                        1e-8, std::fabs(w[0] / vorg[0])))
                    << "alpha " << eq << ", " << j;
        }
    }
}

// The relation normalized on LRM with r = 1: beta and alpha against ca.jo's V_1 and W_1 and
// gretl's, their standard errors against gretl. gretl divides the covariances by T minus the
// short-run terms, r and the restricted term (the constant in case B, the trend in case D);
// the program divides by T - p with p the short-run terms plus r, the restricted term not
// counted. So in cases B and D the program's errors are gretl's times sqrt((T - p - 1)/(T - p))
// = sqrt(44/45) in B and sqrt(43/44) in D; in A, C and E they are gretl's. 9 digits.
TEST_F(JohansenDenmark, NormalizedRelationAgreesWithCaJoAndGretl)
{
    for (int trendCase : caseCodes) {
        const std::string letter = johansen_testing::caseLetter(trendCase);
        SCOPED_TRACE("case " + letter);
        DenmarkRun made(trendCase);
        ASSERT_TRUE(runDenmark(made)) << errorCode();
        double logLikelihood = 0.0;
        ASSERT_TRUE(made.test.estimateNormalizedRelations(1, logLikelihood));
        EXPECT_TRUE(
            nearDenmark(logLikelihood, peerValues(gretl(), letter + " gretl loglik")[1], 1e-11));
        const int s = made.test.augmentedCount;
        const std::vector<double> &beta = peerValues(gretl(), letter + " gretl beta1");
        const std::vector<double> &betaSE = peerValues(gretl(), letter + " gretl beta1se");
        const std::vector<double> &alpha = peerValues(gretl(), letter + " gretl alpha1");
        const std::vector<double> &alphaSE = peerValues(gretl(), letter + " gretl alpha1se");
        ASSERT_EQ(static_cast<int>(beta.size()), s);
        const int p = made.test.shortRunCount + 1;
        const double restrictedTerm = s > 4 ? 1.0 : 0.0;
        const double scale = std::sqrt((53.0 - p - restrictedTerm) / (53.0 - p));
        for (int row = 0; row < s; ++row) {
            EXPECT_TRUE(nearDenmark(denmarkAt(made.test.normalizedBeta, row, 0), beta[row], 1e-9))
                << "beta " << row;
            EXPECT_TRUE(nearDenmark(denmarkAt(made.test.normalizedBetaStdErrors, row, 0),
                                    betaSE[row] * scale, 1e-9))
                << "beta se " << row;
        }
        for (int eq = 0; eq < 4; ++eq) {
            EXPECT_TRUE(nearDenmark(denmarkAt(made.test.normalizedAlpha, eq, 0), alpha[eq], 1e-9))
                << "alpha " << eq;
            EXPECT_TRUE(nearDenmark(denmarkAt(made.test.normalizedAlphaStdErrors, eq, 0),
                                    alphaSE[eq] * scale, 1e-9))
                << "alpha se " << eq;
        }
        if (letter == "A" || letter == "E")
            continue;
        const std::vector<double> &v1 = peerValues(cajo(), letter + " longrun V1");
        const std::vector<double> &w1 = peerValues(cajo(), letter + " longrun W1");
        for (int row = 0; row < s; ++row)
            EXPECT_TRUE(nearDenmark(denmarkAt(made.test.normalizedBeta, row, 0), v1[row], 1e-9))
                << row;
        for (int eq = 0; eq < 4; ++eq)
            EXPECT_TRUE(nearDenmark(denmarkAt(made.test.normalizedAlpha, eq, 0), w1[eq], 1e-9))
                << eq;
    }
}

// The COINT views of a group and of a VAR with "@ sd1 sd2 sd3" and lags 1 1: the SAVE=
// matrix of every case against gretl (eigenvalues, statistics from its likelihoods, log
// likelihoods; 9 digits); the VAR keeps no relations from its test.
TEST_F(JohansenDenmark, GroupAndVarViewsAgreeWithThePeers)
{
    ASSERT_EQ(run("var v.ls 1 2 lrm lry ibo ide @ sd1 sd2 sd3"), 0);
    VAR *var = asVAR(find("V"));
    ASSERT_NE(var, nullptr);
    const char *words[] = {"C", "D", "E", "A", "B"};
    for (const char *name : {"G", "V"})
        for (int trendCase : caseCodes) {
            const std::string letter = johansen_testing::caseLetter(trendCase);
            SCOPED_TRACE(std::string(name) + " case " + letter);
            ASSERT_EQ(coint(name, {words[trendCase], "1", "SAVE=jm"}, "@ sd1 sd2 sd3"), 0);
            auto *saved = dynamic_cast<Matrix *>(find("JM"));
            ASSERT_NE(saved, nullptr);
            ASSERT_EQ(saved->rowCount(), 5);
            const std::vector<double> &lambda = peerValues(gretl(), letter + " gretl lambda");
            const std::vector<double> &loglik = peerValues(gretl(), letter + " gretl loglik");
            for (int r = 0; r < 4; ++r) {
                EXPECT_TRUE(nearDenmark(denmarkAt(*saved, r, 0), lambda[r], 1e-9)) << r;
                EXPECT_TRUE(
                    nearDenmark(denmarkAt(*saved, r, 1), 2 * (loglik[r + 1] - loglik[r]), 1e-8))
                    << r;
                EXPECT_TRUE(nearDenmark(denmarkAt(*saved, r, 2), 2 * (loglik[4] - loglik[r]), 1e-8))
                    << r;
            }
            for (int rank = 0; rank <= 4; ++rank)
                EXPECT_TRUE(nearDenmark(denmarkAt(*saved, rank, 3), loglik[rank], 1e-11)) << rank;
            ASSERT_EQ(run("delete jm"), 0);
            // The test's eigenvectors (against ca.jo in EigenvectorsAndAdjustmentAgreeWithCaJo)
            // stay in the test: the VAR's results are not the view's to write.
            EXPECT_EQ(var->cointVectors, nullptr);
        }
}

// COINTGRAPH of a VAR tested with COINT (case C, lags 1 1, the dummies): the VAR stores no
// relations, the view runs the test again from the kept settings and draws its eigenvectors
// applied to the lagged levels: panel j at quarter t is +-(sum over v of Vorg_j(v) y_v(t-1)),
// ca.jo's Vorg (testdata/denmark_cajo.txt) on the data, to 9 digits.
TEST_F(JohansenDenmark, RelationGraphOfATestedVarDrawsTheTestsEigenvectors)
{
    ASSERT_EQ(run("var v.ls 1 2 lrm lry ibo ide @ sd1 sd2 sd3"), 0);
    VAR *var = asVAR(find("V"));
    ASSERT_NE(var, nullptr);
    ASSERT_EQ(coint("V", {"C", "1"}, "@ sd1 sd2 sd3"), 0);
    ASSERT_EQ(var->cointVectors, nullptr);
    graphRecorder().clear();
    std::unique_ptr<viewObject> view(var->makeCointegrationGraph());
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const std::vector<RecordedGraph> &graphs = graphRecorder().graphs();
    ASSERT_EQ(graphs.size(), 5u); // the multiple graph and one panel per eigenvector
    const char *names[] = {"LRM", "LRY", "IBO", "IDE"};
    std::vector<const series *> levels;
    for (const char *name : names)
        levels.push_back(dynamic_cast<const series *>(find(name)));
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const std::vector<double> &vorg =
            peerValues(cajo(), "C transitory Vorg" + std::to_string(j + 1));
        ASSERT_EQ(vorg.size(), 4u);
        const RecordedGraph &panel = graphs[static_cast<std::size_t>(j) + 1];
        ASSERT_EQ(panel.values.size(), 1u);
        ASSERT_EQ(panel.first, 2); // 1974Q3: one lag and one difference
        ASSERT_EQ(static_cast<int>(panel.values[0].size()), panel.last - panel.first + 1);
        double sign = 0.0;
        for (int obs = panel.first; obs <= panel.last; ++obs) {
            double expected = 0.0;
            for (std::size_t v = 0; v < 4; ++v)
                expected += vorg[v] * *levels[v]->elementAddress(0, obs - 1);
            const double drawn = panel.values[0][static_cast<std::size_t>(obs - panel.first)];
            if (sign == 0.0)
                sign = drawn * expected > 0 ? 1.0 : -1.0;
            EXPECT_TRUE(nearDenmark(sign * drawn, expected, 1e-9)) << obs;
        }
    }
    graphRecorder().clear();
}

// The cell's number at full precision; NA when the cell holds none.
double cellNumber(DenseTable &table, int col, int row)
{
    const cell *shown = table.getCell(col, row);
    const std::optional<vstring> text = shown ? shown->text(true) : std::nullopt;
    if (!text || text->isEmpty())
        return naValue;
    return std::strtod(std::string(text->view()).c_str(), nullptr);
}

// The row whose first cell starts with the text; -1 when none does.
int rowStartingWith(DenseTable &table, const std::string &start)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        const cell *shown = table.getCell(0, row);
        const std::optional<vstring> text = shown ? shown->text(false) : std::nullopt;
        if (text && std::string(text->view()).rfind(start, 0) == 0)
            return row;
    }
    return -1;
}

// The COINT view of the group G ends with the relations normalized on LRM for ranks 1 to 3, as
// the view of a VAR over the same series does, and prints the same text. The rank-1 block
// against ca.jo: beta = V_1, alpha = W_1 (9 digits reached; 6 asked), the log likelihood of
// rank 1 (11 digits), in cases B and D with the restricted term as the last heading.
TEST_F(JohansenDenmark, GroupViewShowsTheNormalizedRelationsAsTheVarViewDoes)
{
    ASSERT_EQ(run("var v.ls 1 2 lrm lry ibo ide @ sd1 sd2 sd3"), 0);
    for (int trendCase : {johansenCaseB, johansenCaseC, johansenCaseD}) {
        const std::string letter = johansen_testing::caseLetter(trendCase);
        SCOPED_TRACE("case " + letter);
        const char *word = letter.c_str();
        std::unique_ptr<DenseTable> groupTable = cointTable("G", {word, "1"}, "@ sd1 sd2 sd3");
        std::unique_ptr<DenseTable> varTable = cointTable("V", {word, "1"}, "@ sd1 sd2 sd3");
        ASSERT_NE(groupTable, nullptr);
        ASSERT_NE(varTable, nullptr);
        const std::unique_ptr<TextObject> groupText = groupTable->toText();
        const std::unique_ptr<TextObject> varText = varTable->toText();
        ASSERT_NE(groupText, nullptr);
        EXPECT_EQ(std::string(groupText->view()), std::string(varText->view()));

        DenseTable &table = *groupTable;
        for (int rank = 1; rank <= 3; ++rank)
            EXPECT_GE(rowStartingWith(table, std::to_string(rank) + " Cointegrating Equation(s)"),
                      0)
                << rank;
        EXPECT_EQ(rowStartingWith(table, "4 Cointegrating Equation(s)"), -1);
        const int top = rowStartingWith(table, "1 Cointegrating Equation(s)");
        ASSERT_GE(top, 0);
        const std::string key = letter + " longrun ";
        EXPECT_TRUE(
            nearDenmark(cellNumber(table, 3, top), peerValues(cajo(), key + "loglik")[1], 1e-11));
        // Below the title: a rule, the caption, the headings, then beta and its errors.
        const int betaRow = top + 4;
        const std::vector<double> &v1 = peerValues(cajo(), key + "V1");
        const std::vector<double> &w1 = peerValues(cajo(), key + "W1");
        const int s = static_cast<int>(v1.size());
        ASSERT_EQ(s, letter == "C" ? 4 : 5);
        const cell *lastHeading = table.getCell(s - 1, betaRow - 1);
        ASSERT_NE(lastHeading, nullptr);
        EXPECT_EQ(std::string(lastHeading->text(false).value_or(vstring()).view()),
                  letter == "B"   ? "C"
                  : letter == "D" ? "@TREND"
                                  : "IDE");
        for (int h = 0; h < s; ++h)
            EXPECT_TRUE(nearDenmark(cellNumber(table, h, betaRow), v1[h], 1e-9)) << "beta " << h;
        // Then a blank row, the caption and a row of alpha and one of errors per series.
        const int alphaRow = betaRow + 4;
        EXPECT_EQ(rowStartingWith(table, "Adjustment coefficients"), alphaRow - 1);
        for (int eq = 0; eq < 4; ++eq)
            EXPECT_TRUE(nearDenmark(cellNumber(table, 1, alphaRow + 2 * eq), w1[eq], 1e-9,
                                    std::fabs(w1[0])))
                << "alpha " << eq;
    }
}

} // namespace
} // namespace zolvin
