// svar_test.cpp: the structural VAR on Luetkepohl's West German data: the recursive models by
// patterns and by text against closed forms and statsmodels, the restriction and estimation
// errors, sign normalisation, iteration limits and traces, the results' record, copies and the
// output table.
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/object_families.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/trace_text.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "var/svar/svar_handler.h"
#include "var/svar/svar_results.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// var/testdata/svar_reference.py: closed forms and statsmodels' SVAR on the fixture.
std::map<std::string, double> loadSvarReference()
{
    // A file that cannot be opened leaves the map empty instead of failing here; SetUp turns that
    // into a test failure with its check on the reference.
    std::map<std::string, double> values;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/svar_reference.csv");
    std::string line;
    // The heading line is read and dropped, so its words never reach std::stod, which throws on
    // text that is not a number.
    std::getline(in, line);
    while (std::getline(in, line)) {
        const auto comma = line.find(',');
        // A line such as "just_c1,0.5" is split at its first comma into the key "just_c1" and the
        // value 0.5. If a name came twice, the later line would win. A line without a number after
        // the comma would end the load with an exception.
        values[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
    }
    return values;
}

// Stands in for the trace window: it keeps the lines it is sent, line ends included, and counts
// how often it is shown, so a test can read both back afterwards.
class RecordedSvarTrace : public TraceText {
public:
    void appendLine(const vstring &line) override { lines.push_back(line.toStdString()); }
    void setNoWrap() override {}
    void show() override { shows += 1; }
    std::vector<std::string> lines;
    int shows = 0;
};

// Hands out recording traces and remains their owner. A test installs an instance with
// installTraceTextServices, runs an estimation with the TRACE option and then looks at what was
// collected.
class RecordingSvarTraces : public TraceTextServices {
public:
    TraceText *makeTraceText() override
    {
        // The callers get a plain pointer. Holding the traces through unique_ptr keeps those
        // pointers valid when the vector grows and moves its elements.
        traces.push_back(std::make_unique<RecordedSvarTrace>());
        return traces.back().get();
    }
    std::vector<std::unique_ptr<RecordedSvarTrace>> traces;
};

// Gives each test its own command session, workfile and estimated three-variable VAR named V, with
// the patterns PA and PB ready in the workfile. The helpers below hide the differing index orders
// of the matrix classes and turn command failures into error codes that can be compared.
class SvarTest : public ::testing::Test {
protected:
    // The order matters: the session and the services must be installed before commands run, the
    // workfile must exist before the series are loaded, and the growth rates must exist before the
    // VAR is estimated on them. A fatal failure here makes GoogleTest skip the test body, but
    // TearDown still runs.
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installEquationServices();
        installVarServices();
        reference = loadSvarReference();
        ASSERT_FALSE(reference.empty()) << "reference missing";
        // The range covers 23 years of quarters, 92 observations, which bounds how many data rows
        // loadFixture may write into a series.
        ASSERT_EQ(run("CREATE Q 1960Q1 1982Q4"), 0);
        loadFixture();
        ASSERT_EQ(run("series dli = dlog(inv)"), 0);
        ASSERT_EQ(run("series dly = dlog(inc)"), 0);
        ASSERT_EQ(run("series dlc = dlog(cons)"), 0);
        // The sample ends before the data do. Its 76 quarters lose one to the log difference and
        // two to the lags, which leaves the 73 observations that the first test checks.
        ASSERT_EQ(run("smpl 1960q1 1978q4"), 0);
        ASSERT_EQ(run("var v.ls 1 2 dli dly dlc"), 0);
        fixtureVar = asVAR(find("V"));
        ASSERT_NE(fixtureVar, nullptr);
        // PA leaves three elements below the diagonal free and PB three on it. That makes 6
        // parameters, as many as the 3*4/2 = 6 distinct elements of the residual covariance, so
        // the default model is just-identified.
        makeMatrix("PA", {{1, 0, 0}, {NA, 1, 0}, {NA, NA, 1}});
        makeMatrix("PB", {{NA, 0, 0}, {0, NA, 0}, {0, 0, NA}});
        // With a program marked as running, the estimation asks no questions, so a test that does
        // not script an answer cannot be stopped by one. Tests about questions and sheets switch
        // this off themselves.
        programState().programRunning = true;
    }
    void TearDown() override
    {
        // A test may end with an error still pending, for instance after a failed assertion. It is
        // cleared before the services are taken down, and once more at the end so that the next
        // test does not inherit one.
        clearError();
        programState().programRunning = false;
        // Tests install trace services and option sheets that are local variables, already
        // destroyed when this runs. The installed pointers are dropped here before anything else
        // can follow them.
        installTraceTextServices(nullptr);
        installSVAROptionsSheet(nullptr);
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        platform::installClock(nullptr);
        clearError();
    }

    // Returns 0 when the command succeeds and otherwise the code of the error last shown, so that
    // a failed ASSERT_EQ against 0 prints the error code.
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
    // Found once: lookups answer nothing while an error is pending.
    VAR &var() { return *fixtureVar; }
    inline static const double NA = naValue;
    // A matrix object of the workfile with the rows given (NA marks free elements).
    static void makeMatrix(const std::string &name, const std::vector<std::vector<double>> &rows)
    {
        // Writes into a matrix of that name if there is one and makes a new one otherwise. An
        // existing matrix keeps its size, so a test that redefines PA must pass rows of the same
        // shape. An assertion that fails in here leaves this helper but does not stop the calling
        // test.
        const std::size_t columns = rows.empty() ? 0 : rows[0].size();
        auto *m = dynamic_cast<Matrix *>(find(name.c_str()));
        if (!m) {
            // The constructor takes the columns before the rows. The new object is handed to the
            // workfile and is not deleted by the test.
            m = new Matrix(static_cast<int>(columns), static_cast<int>(rows.size()));
            ASSERT_EQ(m->setName(vstring(std::string_view(name)), true), 0);
            ASSERT_TRUE(currentWorkfile()->addObject(m));
        }
        // The rows are written as they read in the source: rows[i][j] is row i, column j, whereas
        // elementAddress takes the column first.
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j < columns; ++j)
                *m->elementAddress(static_cast<int>(j), static_cast<int>(i)) = rows[i][j];
    }
    // Needs the open workfile, because the series are made by command and then filled directly.
    // The heading line is skipped, and the first three fields of a line are taken as INV, INC and
    // CONS in that order.
    void loadFixture()
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/lutkepohl_e1.csv");
        ASSERT_TRUE(in) << "fixture missing";
        std::string line;
        std::getline(in, line);
        std::vector<std::vector<double>> columns(3);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            // The third read finds no further comma in a three-field line and takes the rest of
            // it. An empty or non-numeric field makes std::stod throw.
            for (auto &column : columns) {
                std::getline(fields, field, ',');
                column.push_back(std::stod(field));
            }
        }
        const char *names[3] = {"INV", "INC", "CONS"};
        for (int s = 0; s < 3; ++s) {
            ASSERT_EQ(run(std::string("series ") + names[s]), 0);
            auto *made = dynamic_cast<nvMatrix *>(find(names[s]));
            ASSERT_NE(made, nullptr);
            // Values are written from index 0 without a range check, so the file must begin at the
            // start of the workfile and hold no more rows than its 92 quarters. A series takes 0
            // as the first index and the observation as the second.
            for (std::size_t obs = 0; obs < columns[s].size(); ++obs)
                *made->elementAddress(0, static_cast<int>(obs)) = columns[s][obs];
        }
    }
    // SVAR with option slots as the command layer gives them (upper-cased).
    bool svar(std::vector<std::string> words)
    {
        // Turns "namea=pa" into "NAMEA=PA" before the call, since estimateStructural is entered
        // here below the command layer that would do it. The vector outlives the call, which
        // matters because a span does not own its elements.
        std::vector<vstring> options;
        for (const std::string &word : words)
            options.push_back(vstring(std::string_view(word)).upperCased());
        return var().estimateStructural(std::span<const vstring>(options));
    }
    // map::at throws for a name that the reference file lacks, so a misspelt name fails the test
    // instead of comparing against a silent 0.
    double ref(const std::string &name) { return reference.at(name); }
    static double coefficient(const SVARresults &r, int i)
    {
        // The coefficient vector takes the element number first and 0 second, the reverse of the
        // series in loadFixture. The index i counts positions in the coefficient list from 0,
        // which need not match the number in the name C(n).
        return *r.coefficients->elementAddress(i, 0);
    }
    static double standardError(const SVARresults &r, int i)
    {
        // The diagonal of the coefficient covariance holds the variances, in the same positions
        // that coefficient() uses.
        return std::sqrt(*r.coefficientCovariance->elementAddress(i, i));
    }
    // Takes the row first and the column second, both from 0, and swaps them for elementAddress.
    // Going through this helper keeps the comparisons in the usual matrix order.
    static double at(const Matrix &m, int i, int j) { return *m.elementAddress(j, i); }
    // Takes the number as written in C(n), from 1: coefC(3) reads storage element 2.
    double coefC(int i) { return currentWorkfile()->coefs()->storage()[i - 1]; }

    std::map<std::string, double> reference;
    // Belongs to the workfile. Closing the workfile leaves this pointer stale, so a test that
    // closes and reloads has to look V up again before calling var().
    VAR *fixtureVar = nullptr;
    // Held as a member so that it lives until TearDown has uninstalled it.
    platform::TestClock clock{1700000000};
};

TEST_F(SvarTest, FixtureVarHasTheReferenceResidualCovariance)
{
    const TriangularMatrix &sigma = *var().residualCovariance;
    EXPECT_EQ(var().observationCount, 73);
    // The loop reads both halves of the symmetric matrix, so it also checks that a triangular
    // matrix answers the same for (i, j) and (j, i).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(*sigma.elementAddress(j, i),
                        ref("sigma_" + std::to_string(i + 1) + std::to_string(j + 1)), 1e-15);
}

TEST_F(SvarTest, JustIdentifiedPatternsGiveTheCholeskyFactor)
{
    // The tight convergence tolerance is needed because the estimates are compared with closed
    // forms to 1e-9; stopping earlier could leave them further off than that.
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"})) << errorMessageText().toStdString();
    const SVARresults &r = *var().structuralResults;
    EXPECT_EQ(r.convergenceStatus, svarConverged);
    // Free elements of A come first, down its columns: C(1) is A(2,1), C(2) is A(3,1) and C(3) is
    // A(3,2). C(4) to C(6) are the diagonal of B.
    EXPECT_EQ(r.coefficientNames.toStdString(), "C(1) C(2) C(3) C(4) C(5) C(6) ");
    // The coefficients are held to an absolute tolerance, the standard errors to one part in a
    // million of their own size.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(coefficient(r, i), ref("just_c" + std::to_string(i + 1)), 1e-9) << i;
        EXPECT_NEAR(standardError(r, i), ref("just_se" + std::to_string(i + 1)),
                    1e-6 * ref("just_se" + std::to_string(i + 1)))
            << i;
    }
    EXPECT_NEAR(r.logLikelihood, ref("just_loglik"), 1e-8);
    // Six covariance elements less six parameters leave 0 degrees of freedom. There is nothing to
    // test then, and the statistic is NA, not 0.
    EXPECT_EQ(r.overIdentificationDF, 0);
    EXPECT_TRUE(isNA(r.lrStatistic));
    // A^-1 B is the Cholesky factor of Sigma.
    const double s11 = ref("sigma_11"), s21 = ref("sigma_21"), s31 = ref("sigma_31");
    const double s22 = ref("sigma_22"), s32 = ref("sigma_32"), s33 = ref("sigma_33");
    // The Cholesky factor is worked out element by element from the reference covariance, so the
    // check does not lean on the program's own factorization. For instance l21 = s21 / l11, and
    // l22 is the root of what l21 leaves of s22.
    const double l11 = std::sqrt(s11), l21 = s21 / l11, l31 = s31 / l11;
    const double l22 = std::sqrt(s22 - l21 * l21), l32 = (s32 - l31 * l21) / l22;
    const double l33 = std::sqrt(s33 - l31 * l31 - l32 * l32);
    const double chol[3][3] = {{l11, 0, 0}, {l21, l22, 0}, {l31, l32, l33}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(at(*r.impactMatrix, i, j), chol[i][j], 1e-9) << i << j;
    // statsmodels' own maximisation agrees to its convergence (about 1e-8).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const std::string ij = std::to_string(i + 1) + std::to_string(j + 1);
            EXPECT_NEAR(at(*r.estimatedA, i, j), ref("sm_just_A" + ij), 2e-8) << ij;
            EXPECT_NEAR(at(*r.estimatedB, i, j), ref("sm_just_B" + ij), 2e-8) << ij;
        }
    // The workfile's coefficients hold the estimates.
    EXPECT_NEAR(coefC(3), ref("just_c3"), 1e-9);
    // The table is made for the caller, who has to delete it; the unique_ptr does that.
    std::unique_ptr<DenseTable> table(var().makeStructuralOutput());
    ASSERT_NE(table, nullptr);
    const std::string text = table->toDisplayText().toStdString();
    EXPECT_NE(text.find(" Structural VAR is just-identified"), std::string::npos) << text;
    // With no degrees of freedom the output must leave out the whole test line, not print an NA in
    // it.
    EXPECT_EQ(text.find("LR test for over-identification"), std::string::npos) << text;
}

TEST_F(SvarTest, OverIdentifiedPatternHasTheLRTest)
{
    // Fixing A(3,1) at zero removes one parameter. Five remain against six covariance elements,
    // which gives the one degree of freedom checked below. The other elements of PA are as in
    // SetUp.
    makeMatrix("PA", {{1, 0, 0}, {NA, 1, 0}, {0, NA, 1}});
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"})) << errorMessageText().toStdString();
    const SVARresults &r = *var().structuralResults;
    // The numbers close up over the fixed element: C(1) is A(2,1), C(2) is now A(3,2), and B's
    // diagonal starts at C(3).
    EXPECT_EQ(r.coefficientNames.toStdString(), "C(1) C(2) C(3) C(4) C(5) ");
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(coefficient(r, i), ref("over_c" + std::to_string(i + 1)), 1e-9) << i;
        EXPECT_NEAR(standardError(r, i), ref("over_se" + std::to_string(i + 1)),
                    1e-6 * ref("over_se" + std::to_string(i + 1)))
            << i;
    }
    EXPECT_NEAR(r.logLikelihood, ref("over_loglik"), 1e-8);
    EXPECT_EQ(r.overIdentificationDF, 1);
    EXPECT_NEAR(r.lrStatistic, ref("over_lr"), 1e-7);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The names count from 1 while the loops count from 0, so i = 2, j = 0 reads
            // "sm_over_A31". The matrices of statsmodels come from a numerical search, hence the
            // wider tolerances than for the closed forms.
            const std::string ij = std::to_string(i + 1) + std::to_string(j + 1);
            EXPECT_NEAR(at(*r.estimatedA, i, j), ref("sm_over_A" + ij), 5e-8) << ij;
            EXPECT_NEAR(at(*r.estimatedB, i, j), ref("sm_over_B" + ij), 2e-8) << ij;
        }
    std::unique_ptr<DenseTable> table(var().makeStructuralOutput());
    ASSERT_NE(table, nullptr);
    const std::string text = table->toDisplayText().toStdString();
    EXPECT_NE(text.find("over-identified (1 degrees of freedom)"), std::string::npos) << text;
    EXPECT_NE(text.find("Chi-square(1)"), std::string::npos);
    // This is the upper tail probability of the statistic, about 4.8607, under a chi-square with 1
    // degree of freedom.
    EXPECT_NE(text.find("0.0275"), std::string::npos);
}

TEST_F(SvarTest, TextFormOrdersAParametersBeforeB)
{
    // The line starting with an apostrophe is stored with the others but must not count as a
    // restriction. If it did, there would be four for three variables, and the set-up would refuse
    // the text.
    for (const char *line : {"@e1 = c(1)*@u1", "@e2 = c(2)*@e1 + c(3)*@u2",
                             "' a comment does not count", "@e3 = c(4)*@e1 + c(5)*@e2 + c(6)*@u3"})
        var().appendRestrictionText(vstring(line), vstring("SVAR"));
    ASSERT_TRUE(svar({"rtype=text", "c=1e-10"})) << errorMessageText().toStdString();
    const SVARresults &r = *var().structuralResults;
    EXPECT_EQ(r.restrictionType, svarShortRunText);
    // The text keeps its own coefficient numbers, and only the order of the list is arranged:
    // those multiplying @e go into A and come first, those multiplying @u go into B and follow.
    // The positions are therefore not the numbers, and position 0 holds C(2).
    EXPECT_EQ(r.coefficientNames.toStdString(), "C(2) C(4) C(5) C(1) C(3) C(6) ");
    // Moving the @e terms to the left-hand side changes their sign. From @e2 = c(2)*@e1 + c(3)*@u2
    // follows A(2,1) = -C(2), so C(2) is minus the just_c1 of the pattern form. B's coefficients
    // stay on the right and keep their sign.
    const double expected[6] = {-ref("just_c1"), -ref("just_c2"), -ref("just_c3"),
                                ref("just_c4"),  ref("just_c5"),  ref("just_c6")};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(coefficient(r, i), expected[i], 1e-9) << i;
    EXPECT_NEAR(r.logLikelihood, ref("just_loglik"), 1e-8);
    // The workfile's coefficients are filled by number, not by list position: C(2) is first in the
    // list but goes to the second storage element.
    EXPECT_NEAR(coefC(2), -ref("just_c1"), 1e-9);
    // The matrix texts run along the rows, unlike the numbering of pattern elements, which runs
    // down the columns.
    EXPECT_EQ(r.aText.toStdString(), "1, 0, 0, -C(2), 1, 0, -C(4), -C(5), 1");
    EXPECT_EQ(r.bText.toStdString(), "C(1), 0, 0, 0, C(3), 0, 0, 0, C(6)");
}

// Restriction errors: each case sets up a fresh SVAR and must fail with the
// code and a detail containing the text; the VAR keeps no results.
TEST_F(SvarTest, RestrictionErrors)
{
    // WIDE has two rows and three columns, so it cannot be the pattern of a 3 by 3 matrix.
    // FIXEDPAT has the right size but no NA; used for both A and B it leaves nothing to estimate.
    makeMatrix("WIDE", {{1, 0, 0}, {0, 1, 0}});
    makeMatrix("FIXEDPAT", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    struct Case {
        std::vector<std::string> text; // restriction lines; empty: no text
        std::vector<std::string> options;
        int code;
        std::string detail;
    };
    // In the case about independence, c(1) multiplies @u1 in the first line, which places it in B,
    // and @e1 in the second, which places it in A. A coefficient may not serve both matrices. The
    // case with two lines fails on the count alone, two restrictions against three variables.
    const std::vector<Case> cases = {
        {{}, {"namea=pa", "nameb=pb"}, 713, "Restriction type for SVAR not specified"},
        {{}, {"rtype=patsr", "nameb=pb"}, 448, "containing pattern for A matrix."},
        {{}, {"rtype=patsr", "namea=pa"}, 448, "containing pattern for B matrix."},
        {{}, {"rtype=patsr", "namea=nosuch", "nameb=pb"}, 182, "NOSUCH"},
        {{}, {"rtype=patsr", "namea=wide", "nameb=pb"}, 19, "WIDE"},
        {{}, {"rtype=text"}, 1112, "APPEND"},
        {{"@e1 = c(1)*@u1", "@e2 = c(2)*@e1 + c(3)*@u2"},
         {"rtype=text"},
         14,
         "Number of SR restrictions must be equal to number of endogenous variables in SVAR."},
        {{"@e1 c(1)*@u1"}, {"rtype=text"}, 14, ": no equals sign found"},
        {{"@e1 = c(1)*@u1 + 2", "@e2 = c(3)*@u2", "@e3 = c(6)*@u3"},
         {"rtype=text"},
         14,
         "Constant term not allowed in SVAR restrictions."},
        {{"@e1 = c(1)*@e2*@u1", "@e2 = c(3)*@u2", "@e3 = c(6)*@u3"},
         {"rtype=text"},
         14,
         "SVAR restriction must be linear in the variables @e and @u."},
        {{"@e1 = zz*@u1", "@e2 = c(3)*@u2", "@e3 = c(6)*@u3"},
         {"rtype=text"},
         14,
         "ZZ must be a coefficient or matrix object."},
        {{"@e1 = c(1)*@u1", "@e2 = c(1)*@e1 + c(2)*@u2", "@e3 = c(6)*@u3"},
         {"rtype=text"},
         713,
         "SVAR restrictions must be independent in A and B."},
        {{}, {"rtype=patsr", "namea=fixedpat", "nameb=fixedpat"}, 713,
         ". No parameter to estimate in SVAR."},
        {{}, {"rtype=patsr", "namea=pa", "nameb=pb", "c=0"}, 603, ""},
    };
    for (const Case &c : cases) {
        // Restriction lines are appended to what is already there, so the text of the previous
        // case has to go first.
        var().svarRestrictionText.reset();
        for (const std::string &line : c.text)
            var().appendRestrictionText(vstring(std::string_view(line)), vstring("SVAR"));
        EXPECT_FALSE(svar(c.options)) << c.detail;
        EXPECT_EQ(errorCode(), c.code) << c.detail << ": " << errorMessageText().toStdString();
        EXPECT_NE(errorMessageText().toStdString().find(c.detail), std::string::npos)
            << errorMessageText().toStdString();
        EXPECT_EQ(var().structuralResults, nullptr);
        // A pending error would make the lookups of the next case fail, and that case would then
        // report the wrong error.
        clearError();
    }
}

// Settings the options complete: the defaults of C=NA and M=-1, the trace
// cadence, the fixed starting value and an F0 that is no start kind.
TEST_F(SvarTest, OptionsCompleteTheSettings)
{
    struct Case {
        std::vector<std::string> options;
        int maxIterations;
        double convergence;
        // The trace interval is 0 when no TRACE option is given. TRACE=0 does ask for a trace and
        // gets the interval 10.
        int traceInterval;
        // The start kind is 0 for a fixed value, 1 for F0=U and 3 for F0=S. F0=Q is neither a
        // number nor a known kind; it raises no error and leaves the fixed start of 0.1.
        int startKind;
        double fixedStart;
    };
    const std::vector<Case> cases = {
        {{"c=na", "m=-1"}, defaultMaxIterations, defaultConvergenceTolerance, 0, 0, 0.1},
        {{"trace=0"}, defaultMaxIterations, defaultConvergenceTolerance, 10, 0, 0.1},
        {{"f0=0.5", "m=7", "c=1e-6"}, 7, 1e-6, 0, 0, 0.5},
        {{"f0=q"}, defaultMaxIterations, defaultConvergenceTolerance, 0, 0, 0.1},
        {{"f0=u"}, defaultMaxIterations, defaultConvergenceTolerance, 0, 1, 0.1},
        {{"f0=s"}, defaultMaxIterations, defaultConvergenceTolerance, 0, 3, 0.1},
    };
    for (const Case &c : cases) {
        // The handler is used directly, without an estimation, so its settings can be read as
        // set-up leaves them. Fresh results for each case keep one case's options out of the next.
        // They are declared before the handler, which refers to them, and so are destroyed after
        // it.
        SVARresults results(&var());
        SVARhandler handler(var(), results);
        std::vector<vstring> options = {vstring("RTYPE=PATSR"), vstring("NAMEA=PA"),
                                        vstring("NAMEB=PB")};
        for (const std::string &word : c.options)
            options.push_back(vstring(std::string_view(word)).upperCased());
        // Set-up reports success as 1, not as true or as an error code of 0.
        ASSERT_EQ(handler.setup(std::span<const vstring>(options)), 1) << c.options[0];
        EXPECT_EQ(results.maxIterations, c.maxIterations) << c.options[0];
        EXPECT_DOUBLE_EQ(results.convergence, c.convergence) << c.options[0];
        EXPECT_EQ(handler.traceInterval(), c.traceInterval) << c.options[0];
        EXPECT_EQ(results.startKind, c.startKind) << c.options[0];
        EXPECT_DOUBLE_EQ(handler.fixedStartValue(), c.fixedStart) << c.options[0];
    }
}

TEST_F(SvarTest, PatternElementsAreNumberedByColumnsAFirst)
{
    // A second VAR with two variables keeps the patterns small; V itself is left as it was.
    ASSERT_EQ(run("var v2.ls 1 2 dli dly"), 0);
    makeMatrix("A2", {{1, 0}, {NA, 1}});
    makeMatrix("B2", {{NA, 0}, {0, NA}});
    VAR &v2 = *asVAR(find("V2"));
    SVARresults results(&v2);
    SVARhandler handler(v2, results);
    const std::vector<vstring> options = {vstring("RTYPE=PATSR"), vstring("NAMEA=A2"),
                                          vstring("NAMEB=B2")};
    ASSERT_EQ(handler.setup(std::span<const vstring>(options)), 1);
    // getElementText takes the row first and the column second, from 0. Position (1, 0) is A(2,1),
    // the only NA of A2, and gets C(1); position (0, 1) is the fixed zero above the diagonal. The
    // diagonal of B2 carries on with C(2) and C(3).
    EXPECT_EQ(handler.matrixA().getElementText(1, 0), vstring("C(1)"));
    EXPECT_EQ(handler.matrixA().getElementText(0, 1), vstring("0"));
    EXPECT_EQ(handler.matrixB().getElementText(0, 0), vstring("C(2)"));
    EXPECT_EQ(handler.matrixB().getElementText(1, 1), vstring("C(3)"));
    EXPECT_EQ(handler.coefficientNameText(), "C(1) C(2) C(3) ");
}

// A symmetric pattern is read as its full square: NA above the diagonal is
// the same free element as below it.
TEST_F(SvarTest, SymmetricPatternIsReadAsItsFullSquare)
{
    // The test builds an identity matrix in the stored triangle and then marks the single element
    // below the diagonal in row 2, column 1 as NA.
    auto *sa = new TriangularMatrix(3);
    ASSERT_EQ(sa->setName(vstring("SA"), true), 0);
    ASSERT_TRUE(currentWorkfile()->addObject(sa));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j)
            *sa->elementAddress(j, i) = i == j ? 1.0 : 0.0;
    *sa->elementAddress(0, 1) = NA;
    SVARresults results(&var());
    SVARhandler handler(var(), results);
    const std::vector<vstring> options = {vstring("RTYPE=PATSR"), vstring("NAMEA=SA"),
                                          vstring("NAMEB=PB")};
    ASSERT_EQ(handler.setup(std::span<const vstring>(options)), 1);
    // One stored NA becomes two separate coefficients. Going down the columns, (1, 0) in the first
    // column is reached before (0, 1) in the second, so they are C(1) and C(2). With the three of
    // B's diagonal that makes five.
    EXPECT_EQ(handler.matrixA().getElementText(1, 0), vstring("C(1)"));
    EXPECT_EQ(handler.matrixA().getElementText(0, 1), vstring("C(2)"));
    EXPECT_EQ(handler.matrixA().getElementText(2, 0), vstring("0"));
    EXPECT_EQ(handler.matrixA().getElementText(2, 2), vstring("1"));
    EXPECT_EQ(handler.coefficientNameText(), "C(1) C(2) C(3) C(4) C(5) ");
}

TEST_F(SvarTest, EstimationStopsAtSingularStarts)
{
    // All off-diagonal elements are fixed at zero and the free diagonal starts at F0=0, so A
    // starts as a zero matrix and has no inverse.
    makeMatrix("FREEDIAG", {{NA, 0, 0}, {0, NA, 0}, {0, 0, NA}});
    EXPECT_FALSE(svar({"rtype=patsr", "namea=freediag", "nameb=pb", "f0=0"}));
    EXPECT_EQ(errorCode(), errMessageInSubject);
    EXPECT_NE(errorMessageText().toStdString().find("matrix A is singular at starting values"),
              std::string::npos);
    // The error has to be cleared before makeMatrix: while it is pending the lookup of PA finds
    // nothing, and the helper would try to add a second PA instead of changing the first.
    clearError();
    // Seven parameters: more than n(n+1)/2 = 6, the information has rank 6.
    makeMatrix("PA", {{1, 0, NA}, {NA, 1, 0}, {NA, NA, 1}});
    // Four free elements in A and three in B make the seven parameters. A can be inverted at the
    // starting values here, so the failure comes from the second check, the one on the information
    // matrix.
    EXPECT_FALSE(svar({"rtype=patsr", "namea=pa", "nameb=pb"}));
    EXPECT_EQ(errorCode(), errMessageInSubject);
    EXPECT_NE(errorMessageText().toStdString().find("Hessian of Structural VAR likelihood is "
                                                    "singular at starting values"),
              std::string::npos);
    clearError();
    EXPECT_EQ(var().structuralResults, nullptr);
}

// Starting at -0.1 the B diagonal converges negative: the estimated B shows
// it flipped, the coefficients keep their signs; FSIGN keeps B as estimated.
TEST_F(SvarTest, SignNormalisationFlipsTheEstimatedBOnly)
{
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10", "f0=-0.1"}));
    const SVARresults &flipped = *var().structuralResults;
    // Positions 3 to 5 of the coefficient list are C(4) to C(6), the diagonal of B. The same
    // numbers are expected with opposite signs in the coefficients and in the estimated matrix.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(coefficient(flipped, 3 + i), -ref("just_c" + std::to_string(4 + i)), 1e-9);
        EXPECT_NEAR(at(*flipped.estimatedB, i, i), ref("just_c" + std::to_string(4 + i)), 1e-9);
    }
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10", "f0=-0.1", "fsign"}));
    const SVARresults &kept = *var().structuralResults;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(at(*kept.estimatedB, i, i), -ref("just_c" + std::to_string(4 + i)), 1e-9);
}

TEST_F(SvarTest, IterationLimitAndTrace)
{
    // Running into the iteration limit is not a failure: the call returns true, the results are
    // stored, and the status and the output table say that the limit was reached.
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "m=1"}));
    EXPECT_EQ(var().structuralResults->convergenceStatus, svarMaximumIterations);
    EXPECT_EQ(var().structuralResults->iterations, 1);
    std::unique_ptr<DenseTable> table(var().makeStructuralOutput());
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->toDisplayText().toStdString().find("Maximum iterations reached at 1 iterations"),
              std::string::npos);
    // The recorder is local to this test, and it stays installed until TearDown removes it. No
    // estimation may run between the end of the body and that point.
    RecordingSvarTraces traces;
    installTraceTextServices(&traces);
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "trace=5"}));
    // One estimation makes one trace text and shows it once, however many lines are written to it.
    ASSERT_EQ(traces.traces.size(), 1u);
    EXPECT_EQ(traces.traces[0]->shows, 1);
    EXPECT_EQ(traces.traces[0]->lines.front(), "LogLikelihood Maximization by Marquardt\n");
}

// The fixed-B question outside programs: No keeps the earlier results; in a
// program nothing is asked.
TEST_F(SvarTest, FixedBAsksOutsidePrograms)
{
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"}));
    const SVARresults *first = var().structuralResults.get();
    // B has numbers throughout while PA keeps its three free elements, so there is still something
    // to estimate and the model gets as far as the question.
    makeMatrix("FIXB", {{0.05, 0, 0}, {0, 0.01, 0}, {0, 0, 0.008}});
    programState().programRunning = false;
    // The record of questions asked is shared, so it is emptied first; otherwise the count of one
    // below could include questions from earlier.
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(answerNo);
    // Answering No makes the call return false without leaving an error. A caller must therefore
    // not take false alone as a sign that an error is pending.
    EXPECT_FALSE(svar({"rtype=patsr", "namea=pa", "nameb=fixb"}));
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].templateName, "YNQuestion");
    // Comparing the addresses shows that the earlier results object was kept as it is, not rebuilt
    // with equal values.
    EXPECT_EQ(var().structuralResults.get(), first);
    programState().programRunning = true;
    // The question answered above is still in the record and has to be removed before checking
    // that the program asks nothing.
    platform::scriptedQuestions().clearAsked();
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=fixb"}));
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    EXPECT_EQ(var().structuralResults->bHasNoFreeElement, 1);
    std::unique_ptr<DenseTable> table(var().makeStructuralOutput());
    EXPECT_NE(table->toDisplayText().toStdString().find("WARNING: B matrix is fixed"),
              std::string::npos);
}

// A failed re-estimation keeps the first results; an unestimated VAR and a
// VEC are refused.
TEST_F(SvarTest, FailuresKeepTheResults)
{
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"}));
    const SVARresults *first = var().structuralResults.get();
    // The missing pattern is found during set-up, before any iteration, so this covers the early
    // way out; the break further down covers a stop in the iterations.
    EXPECT_FALSE(svar({"rtype=patsr", "namea=nosuch", "nameb=pb"}));
    clearError();
    EXPECT_EQ(var().structuralResults.get(), first);
    EXPECT_EQ(first->aName, vstring("PA"));
    // A user break during the iterations: error 1, the results stay.
    platform::requestBreak();
    EXPECT_FALSE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10", "f0=0.2"}));
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    (void)platform::takeBreakRequest();
    // Any break request still waiting has been taken off by now, so it cannot interrupt later
    // work. The results are still those of the first estimation, and the start at 0.2 has left no
    // trace in them.
    EXPECT_EQ(var().structuralResults.get(), first);

    // The command makes a VAR object without estimating it, which is the state the next check
    // needs.
    ASSERT_EQ(run("var u"), 0);
    VAR &unestimated = *asVAR(find("U"));
    std::vector<vstring> options = {vstring("RTYPE=PATSR")};
    EXPECT_FALSE(unestimated.estimateStructural(std::span<const vstring>(options)));
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_EQ(errorSubject(), vstring("Unrestricted VAR"));
    EXPECT_EQ(errorDetail(), vstring("First estimate the VAR."));
    clearError();
    // Changing the kind by hand makes the estimated VAR pass for a VEC without estimating one. It
    // is set back at the end because V is shared with the rest of the fixture.
    var().kind = 1;
    EXPECT_FALSE(svar({"rtype=patsr", "namea=pa", "nameb=pb"}));
    EXPECT_EQ(errorCode(), errNotImplemented);
    clearError();
    var().kind = 0;
}

// Without options: a program does nothing; outside programs the options sheet
// runs until a set-up succeeds, and its Cancel changes nothing.
class ScriptedSvarSheet : public SVAROptionsSheet {
public:
    // Plays the user: it gives the prepared answers in turn and reports OK for each, and once they
    // have run out it returns false, which the caller takes as Cancel.
    bool run(VAR &, SVARTransfer &record) override
    {
        // The record is copied before it is overwritten, so seen holds what the estimation offered
        // to the sheet, not what the script answered.
        seen.push_back(record);
        if (answers.empty())
            return false;
        record = answers.front();
        answers.erase(answers.begin());
        return true;
    }
    std::vector<SVARTransfer> answers;
    std::vector<SVARTransfer> seen;
};

TEST_F(SvarTest, OptionsSheetLoop)
{
    // No options at all, as opposed to an empty list, is the request for the sheet. SetUp left a
    // program marked as running, so the call returns false and no sheet is opened.
    EXPECT_FALSE(var().estimateStructural(std::nullopt));
    EXPECT_FALSE(errorPending());
    // A command typed at the terminal, dialogs available.
    programState().programRunning = false;
    // Both flags are global and would affect the tests that follow. The old dialog setting is
    // remembered for the guard below.
    programState().commandInProgress = true;
    const bool dialogsWere = dialogState().dialogsAvailable;
    dialogState().dialogsAvailable = true;
    // Puts the flags back from its destructor, so this also happens when an ASSERT returns from
    // the middle of the test.
    struct Restore {
        bool dialogs;
        ~Restore()
        {
            programState().commandInProgress = false;
            dialogState().dialogsAvailable = dialogs;
        }
    } restore{dialogsWere};
    // The "SVAR Options" sheet, cancelled (no script answers it): no error.
    EXPECT_FALSE(var().estimateStructural(std::nullopt));
    EXPECT_FALSE(errorPending());

    ScriptedSvarSheet sheet;
    installSVAROptionsSheet(&sheet);
    SVARTransfer text;
    // Form 0 is the text form, so the restrictions are taken from restrictionText, with a carriage
    // return and line feed between the lines. The numeric settings are strings, as typed into the
    // sheet.
    text.form = 0;
    text.restrictionText = "@e1 = c(1)*@u1\r\n@e2 = c(2)*@e1 + c(3)*@u2\r\n"
                           "@e3 = c(4)*@e1 + c(5)*@e2 + c(6)*@u3\r\n";
    text.maxIterations = "500";
    text.convergence = "1e-10";
    text.fixedStart = "0.1";
    // A single answer is queued. If its set-up failed, the sheet would open again and be
    // cancelled, so one recorded call together with a true result shows that the first answer was
    // accepted.
    sheet.answers = {text};
    ASSERT_TRUE(var().estimateStructural(std::nullopt)) << errorMessageText().toStdString();
    ASSERT_EQ(sheet.seen.size(), 1u);
    // The record arrives with help text made for this VAR: it holds an example of the restriction
    // syntax and says which variable each @e stands for.
    EXPECT_NE(sheet.seen[0].helpText.find("@e2 = C(2)*@e1 + C(3)*@u2"), std::string::npos);
    EXPECT_NE(sheet.seen[0].helpText.find("@e1 for DLI residuals"), std::string::npos);
    EXPECT_EQ(var().structuralResults->restrictionType, svarShortRunText);
    EXPECT_NEAR(var().structuralResults->logLikelihood, ref("just_loglik"), 1e-8);
    // The next sheet opens with the kept settings; Cancel keeps the results.
    const SVARresults *kept = var().structuralResults.get();
    // The script has no answers left, so this second opening is cancelled. Before that it has
    // recorded the offered settings, which the checks below read.
    EXPECT_FALSE(var().estimateStructural(std::nullopt));
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(sheet.seen.size(), 2u);
    EXPECT_EQ(sheet.seen[1].convergence, "1e-10");
    EXPECT_NE(sheet.seen[1].restrictionText.find("@e3 = c(4)*@e1"), std::string::npos);
    EXPECT_EQ(var().structuralResults.get(), kept);
}

TEST_F(SvarTest, CopiesAndMovesCarryTheResults)
{
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"}));
    // The copy is outside the workfile and belongs to the test. Its results must be a separate
    // object whose owner is the copy; if the owner still pointed at V, it would dangle once V was
    // gone.
    std::unique_ptr<nobject> copied(var().copy(vstring()));
    VAR *copy = asVAR(copied.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->structuralResults, nullptr);
    EXPECT_NE(copy->structuralResults.get(), var().structuralResults.get());
    EXPECT_EQ(copy->structuralResults->owner, copy);
    EXPECT_DOUBLE_EQ(copy->structuralResults->logLikelihood,
                     var().structuralResults->logLikelihood);
    // The matrices inside the results are copied as well, so clearing or changing one VAR leaves
    // the other's estimates alone.
    EXPECT_NE(copy->structuralResults->estimatedA.get(), var().structuralResults->estimatedA.get());
    VAR target;
    // Moving, unlike copying, empties the source: the results go to the target, their owner is set
    // to the target, and the source is left with a null pointer.
    copy->moveResultsTo(target);
    ASSERT_NE(target.structuralResults, nullptr);
    EXPECT_EQ(target.structuralResults->owner, &target);
    EXPECT_EQ(copy->structuralResults, nullptr);
    target.clearResults();
    EXPECT_EQ(target.structuralResults, nullptr);
}

// Save and load keep every field; iteration limits above 32767 come back
// as 32767, not negative.
TEST_F(SvarTest, ResultsSurviveSaveAndLoad)
{
    // A limit of 40000 is above what the file can hold for it. The model converges long before, so
    // the estimates are not affected.
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10", "m=40000"}));
    SVARresults &r = *var().structuralResults;
    // The field is set by hand to a value other than its default, so that the check after loading
    // cannot pass on a default.
    r.trace = 1;
    // The table is made while the iteration count is still the real one. The test owns it, so it
    // survives the closing of the workfile and can be compared at the end.
    std::unique_ptr<DenseTable> before(var().makeStructuralOutput());
    const int iterations = r.iterations;
    const double logLikelihood = r.logLikelihood;
    r.iterations = 40001; // as a long run would leave it
    const platform::ScratchFolder scratch;
    const std::string path = scratch.file("svar_round_trip");
    ASSERT_EQ(run("save " + path), 0);
    // Closing destroys V and its results, so r and fixtureVar must not be used from here until V
    // has been looked up in the loaded workfile. What is needed later was copied into plain
    // variables above.
    ASSERT_EQ(run("close"), 0);
    ASSERT_EQ(run("load " + path), 0);
    fixtureVar = asVAR(find("V"));
    ASSERT_NE(fixtureVar, nullptr);
    SVARresults &back = *var().structuralResults;
    EXPECT_EQ(back.owner, &var());
    // Both 40000 and 40001 come back as the stored limit of 32767, the largest value of a signed
    // 16-bit number.
    EXPECT_EQ(back.maxIterations, svarStoredIterationLimit);
    EXPECT_EQ(back.iterations, svarStoredIterationLimit);
    EXPECT_EQ(back.trace, 1);
    EXPECT_EQ(back.restrictionType, svarShortRunPattern);
    EXPECT_EQ(back.aName, vstring("PA"));
    EXPECT_EQ(back.bName, vstring("PB"));
    EXPECT_EQ(back.aText.toStdString(), "1, 0, 0, C(1), 1, 0, C(2), C(3), 1");
    EXPECT_EQ(back.coefficientNames.toStdString(), "C(1) C(2) C(3) C(4) C(5) C(6) ");
    EXPECT_DOUBLE_EQ(back.convergence, 1e-10);
    EXPECT_DOUBLE_EQ(back.logLikelihood, logLikelihood);
    EXPECT_TRUE(isNA(back.lrStatistic));
    EXPECT_EQ(back.overIdentificationDF, 0);
    EXPECT_EQ(back.signNormalization, 1);
    for (const auto *m : {back.estimatedA.get(), back.estimatedB.get(), back.impactMatrix.get(),
                          back.derivativeBracket.get()})
        ASSERT_NE(m, nullptr);
    ASSERT_NE(back.coefficientCovariance, nullptr);
    ASSERT_NE(back.covarianceAB, nullptr);
    // A and B have 9 elements each, fixed ones included, so their joint covariance has order 9 + 9
    // = 18.
    EXPECT_EQ(back.covarianceAB->order(), 18);
    EXPECT_EQ(back.derivativeBracket->columnCount(), 18);
    // The count was cut to the limit on saving. The real one is put back so that the two tables
    // can be compared as whole texts.
    back.iterations = iterations;
    std::unique_ptr<DenseTable> after(var().makeStructuralOutput());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->toDisplayText().toStdString(), before->toDisplayText().toStdString());
}

// var/testdata/svar_lr_reference.py: the long-run B, the structural response standard errors.
std::map<std::string, double> loadLongRunReference()
{
    // The format and the handling of a missing file are those of loadSvarReference. The values
    // stay in a map of their own because names such as over_lr occur in both files.
    std::map<std::string, double> values;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/svar_lr_reference.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const auto comma = line.find(',');
        values[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
    }
    return values;
}

// Adds what the structural views need: a second set of reference values, a way to run views of V
// as program lines, and helpers that turn data members into workfile matrices for comparison.
class SvarStructuralTest : public SvarTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it builds V and also marks a program as running,
        // which is then switched off for these tests.
        SvarTest::SetUp();
        // Commands typed at the terminal; every view below is given its lists, so none asks.
        programState().programRunning = false;
        longRun = loadLongRunReference();
        ASSERT_FALSE(longRun.empty()) << "reference missing";
    }
    double lr(const std::string &name) { return longRun.at(name); }
    // A view or procedure of V as a program line runs it (object commands go through DO_ in
    // this session): 0, or the code of the error shown.
    static int method(const std::string &text)
    {
        // The program flag is on just for the command and off afterwards, whatever it was before,
        // so a test that needs it on must set it again after calling this.
        programState().programRunning = true;
        const bool ok = executeCommandText(vstring(std::string_view("DO_ v." + text)));
        programState().programRunning = false;
        return ok ? 0 : lastShownCommandErrorCode();
    }
    // A data member of V kept as a workfile matrix under the name (the member's own copy).
    void keepMember(const std::string &member, const std::string &name)
    {
        // The member's object is given a name and added to the workfile, where it stays. That is
        // why value is not released here, in contrast to scalarMember. The name must be free, so
        // the tests use a new one for each member they keep.
        ObjectRef value = var().evaluateDataMember(vstring(std::string_view(member)));
        ASSERT_NE(value.obj, nullptr) << member << ": " << errorMessageText().toStdString();
        auto *m = dynamic_cast<nvMatrix *>(value.obj);
        ASSERT_NE(m, nullptr) << member;
        ASSERT_EQ(m->setName(vstring(std::string_view(name)), true), 0);
        ASSERT_TRUE(currentWorkfile()->addObject(m));
    }
    // A scalar member's value; NaN with the error pending when it fails.
    double scalarMember(const std::string &member)
    {
        // A result that is no Scalar, or none at all, makes the cast give null and the function
        // return NaN. A caller that expects a failure must clear the pending error before the next
        // lookup.
        ObjectRef value = var().evaluateDataMember(vstring(std::string_view(member)));
        const auto *x = dynamic_cast<const Scalar *>(value.obj);
        // The number is read before the release, as x points into the object that value holds.
        const double result = x ? x->value() : std::nan("");
        value.release();
        return result;
    }
    void appendLines(const std::vector<std::string> &lines)
    {
        var().svarRestrictionText.reset();
        for (const std::string &line : lines)
            var().appendRestrictionText(vstring(std::string_view(line)), vstring("SVAR"));
    }
    static const Matrix *matrixNamed(const std::string &name)
    {
        // Null stands both for a name that is not there and for an object of another type. The
        // tests use this to check that no _SE matrix was made.
        return dynamic_cast<const Matrix *>(find(name.c_str()));
    }
    // Every element of the two named matrices agrees within the tolerance.
    static void expectSameMatrix(const std::string &left, const std::string &right,
                                 double tolerance)
    {
        const Matrix *x = matrixNamed(left);
        const Matrix *y = matrixNamed(right);
        ASSERT_NE(x, nullptr) << left;
        ASSERT_NE(y, nullptr) << right;
        ASSERT_EQ(x->rowCount(), y->rowCount());
        ASSERT_EQ(x->columnCount(), y->columnCount());
        // Positions where both sides are NA are passed over as equal. Where one side alone is NA,
        // the pair goes to the comparison like numbers.
        for (int i = 0; i < x->rowCount(); ++i)
            for (int j = 0; j < x->columnCount(); ++j)
                if (!(isNA(at(*x, i, j)) && isNA(at(*y, i, j))))
                    EXPECT_NEAR(at(*x, i, j), at(*y, i, j), tolerance)
                        << left << " " << i << "," << j;
    }
    std::map<std::string, double> longRun;
    // The lines fix the elements (1,2), (1,3) and (2,3) of the long-run matrix at zero. Six of its
    // nine elements stay free, which makes the model just-identified.
    const std::vector<std::string> blanchardQuah = {"@lr1(@u2) = 0", "@lr1(@u3) = 0",
                                                    "@lr2(@u3) = 0"};
};

// Long-run zeros above the diagonal (Blanchard-Quah): B = M chol(M^-1 Sigma M^-T), by text and
// by pattern; the long-run responses M^-1 B meet the zeros to rounding.
TEST_F(SvarStructuralTest, LongRunRestrictionsGiveTheBlanchardQuahFactor)
{
    appendLines(blanchardQuah);
    ASSERT_TRUE(svar({"rtype=text", "c=1e-10"})) << errorMessageText().toStdString();
    const SVARresults &r = *var().structuralResults;
    EXPECT_EQ(r.restrictionType, svarLongRunText);
    EXPECT_EQ(r.convergenceStatus, svarConverged);
    EXPECT_EQ(r.aFixed, 1);
    EXPECT_EQ(r.coefficientNames.toStdString(), "C(1) C(2) C(3) C(4) C(5) C(6) ");
    // The coefficients are numbered down the columns but the text runs along the rows. The first
    // row therefore reads C(1), 0, 0 and the second C(2), C(4), 0.
    EXPECT_EQ(r.lrText.toStdString(), "C(1), 0, 0, C(2), C(4), 0, C(3), C(5), C(6)");
    // The largest element of the reference B gives the scale for the tolerances below, so that
    // small elements are not held to a precision relative to themselves.
    double largest = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            largest = std::max(
                largest, std::fabs(lr("lr_B" + std::to_string(i + 1) + std::to_string(j + 1))));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const std::string ij = std::to_string(i + 1) + std::to_string(j + 1);
            EXPECT_NEAR(at(*r.estimatedB, i, j), lr("lr_B" + ij), 1e-8 * largest) << ij;
            EXPECT_EQ(at(*r.estimatedA, i, j), i == j ? 1.0 : 0.0);
        }
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(coefficient(r, i), lr("lr_c" + std::to_string(i + 1)), 1e-8 * largest) << i;
        EXPECT_NEAR(standardError(r, i), lr("lr_se" + std::to_string(i + 1)),
                    1e-6 * lr("lr_se" + std::to_string(i + 1)))
            << i;
    }
    EXPECT_NEAR(r.logLikelihood, lr("lr_loglik"), 1e-8);
    // B B' = Sigma at the maximum.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // With A fixed at the identity the residual covariance is B B' alone, and a
            // just-identified model reproduces it exactly up to convergence.
            double bb = 0.0;
            for (int k = 0; k < 3; ++k)
                bb += at(*r.estimatedB, i, k) * at(*r.estimatedB, j, k);
            EXPECT_NEAR(bb, ref("sigma_" + std::to_string(i + 1) + std::to_string(j + 1)), 1e-9);
        }
    std::unique_ptr<DenseTable> table(var().makeStructuralOutput());
    ASSERT_NE(table, nullptr);
    const std::string text = table->toDisplayText().toStdString();
    EXPECT_NE(text.find("Restriction Type: long-run text form"), std::string::npos) << text;
    EXPECT_NE(text.find(" Structural VAR is just-identified"), std::string::npos) << text;

    // The long-run responses M^-1 B: zero above the diagonal to rounding; no standard
    // errors for long-run restrictions.
    ASSERT_EQ(method("impulse(10, t, imp=struct, se=a, matbys=lrs) dli dly dlc @ 1 2 3"), 0)
        << errorMessageText().toStdString();
    // The SE=A option is accepted without an error, but no matrix of standard errors is made for
    // long-run restrictions.
    EXPECT_EQ(matrixNamed("LRS_SE"), nullptr);
    keepMember("@lrrsp", "LRR");
    const Matrix &responses = *matrixNamed("LRR");
    double biggest = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            biggest = std::max(biggest, std::fabs(at(responses, i, j)));
    // These are the three positions above the diagonal, counted from 0. The limit is relative to
    // the largest response, since an exact zero cannot be expected after the matrix products.
    for (const auto &[i, j] : {std::pair{0, 1}, {0, 2}, {1, 2}})
        EXPECT_LT(std::fabs(at(responses, i, j)), 1e-12 * biggest) << i << j;
    // The coefficients of the long-run form are the free long-run responses themselves, so the
    // first response equals C(1).
    EXPECT_NEAR(at(responses, 0, 0), lr("lr_c1"), 1e-6 * biggest);
    // The member exists and can be read even though there are no standard errors; it is a matrix
    // filled with NA.
    keepMember("@lrrspse", "LRSE");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(isNA(at(*matrixNamed("LRSE"), i, j)));

    // The pattern form: NA on and below the diagonal.
    const Matrix textB(*r.estimatedB);
    // This pattern states the same three zeros as the text lines. The B of the text form was
    // copied beforehand, so the comparison does not depend on the first results outliving the
    // second estimation.
    makeMatrix("LRPAT", {{NA, 0, 0}, {NA, NA, 0}, {NA, NA, NA}});
    ASSERT_TRUE(svar({"rtype=patlr", "lrname=lrpat", "c=1e-10"}))
        << errorMessageText().toStdString();
    const SVARresults &p = *var().structuralResults;
    EXPECT_EQ(p.restrictionType, svarLongRunPattern);
    EXPECT_EQ(p.lrText.toStdString(), "C(1), 0, 0, C(2), C(4), 0, C(3), C(5), C(6)");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(at(*p.estimatedB, i, j), at(textB, i, j), 1e-9 * largest) << i << j;
}

// Long-run lines: what each sets, and each error with its detail.
TEST_F(SvarStructuralTest, LongRunLines)
{
    {
        SCOPED_TRACE("a number sets the element; free elements follow the counter by columns");
        // Two of the nine elements are fixed, so seven remain free. The mixed case of the lines
        // checks that names are read without regard to it.
        appendLines({"@LR1(@U2) = 0.5", "@lr2(@u1) = -1"});
        SVARresults results(&var());
        SVARhandler handler(var(), results);
        const std::vector<vstring> options = {vstring("RTYPE=TEXT")};
        ASSERT_EQ(handler.setup(std::span<const vstring>(options)), 1)
            << errorMessageText().toStdString();
        EXPECT_EQ(results.restrictionType, svarLongRunText);
        const UpdateMatrix &pattern = *handler.matrixLR();
        // The number after @lr is the row and the one after @u the column: @lr1(@u2) sets position
        // (0, 1).
        EXPECT_EQ(pattern.value(0, 1), 0.5);
        EXPECT_EQ(pattern.value(1, 0), -1.0);
        EXPECT_EQ(handler.coefficientNameText(), "C(1) C(2) C(3) C(4) C(5) C(6) C(7) ");
        // Down the first column, (0, 0) gets C(1), (1, 0) is fixed at -1 and skipped, and (2, 0)
        // gets C(2). In the second column (0, 1) is fixed at 0.5, so C(3) falls to (1, 1).
        EXPECT_EQ(pattern.getElementText(0, 0).toStdString(), "C(1)");
        EXPECT_EQ(pattern.getElementText(2, 0).toStdString(), "C(2)");
        EXPECT_EQ(pattern.getElementText(1, 1).toStdString(), "C(3)");
        // A second pass numbers on from the counter.
        ASSERT_EQ(handler.setupRestrictions(), 1);
        // The name list starts afresh but the counter does not: the first pass used seven numbers,
        // so the second begins at C(8). A set-up that must number from C(1) needs a new handler.
        EXPECT_EQ(handler.coefficientNameText(), "C(8) C(9) C(10) C(11) C(12) C(13) C(14) ");
        EXPECT_EQ(handler.matrixLR()->getElementText(0, 0).toStdString(), "C(8)");
    }
    struct Case {
        std::vector<std::string> text; // empty: no text
        std::vector<std::string> options;
        int code;
        std::string detail;
    };
    // Mixing the two kinds of lines fails in both orders but with different codes. The first line
    // settles the kind: a short-run line after a long-run one gives 14 with its own message, and a
    // long-run line after a short-run one gives 500.
    const std::vector<Case> cases = {
        {{"@lr1(@u2) = 0", "@LR1(@U2) = 1"},
         {"rtype=text"},
         14,
         ". Long-run restriction for element (1,2) is specified more than once."},
        {{"@lr4(@u1) = 0"}, {"rtype=text"}, 14, ". Response index out of range."},
        {{"@lr0(@u1) = 0"}, {"rtype=text"}, 14, ". Response index out of range."},
        {{"@lrx(@u1) = 0"}, {"rtype=text"}, 14, ". Response index error."},
        {{"@lr1(@e1) = 0"}, {"rtype=text"}, 14, ". Impulse must be specified by @u."},
        {{"@lr1(@u4) = 0"}, {"rtype=text"}, 14, ". Impulse index out of range."},
        {{"@lr1() = 0"}, {"rtype=text"}, 14, ". Incorrect specification of impulse index."},
        {{"@lr1(@u2 = 0"}, {"rtype=text"}, 14, ". Closing right parenthesis not found"},
        {{"@lr1 = 0"}, {"rtype=text"}, 14, ". ( ) argument not found"},
        {{"@lr1(@u2) = x"},
         {"rtype=text"},
         14,
         "Right-hand side of equals sign must be a fixed number in long-run restriction "
         "specification."},
        {{"@lr1(@u2) = 0", "@e1 = c(1)*@u1"},
         {"rtype=text"},
         14,
         ". Cannot mix SR and LR restrictions."},
        {{"@e1 = c(1)*@u1", "@lr1(@u2) = 0"}, {"rtype=text"}, 500, ""},
        {{}, {"rtype=patlr"}, 448, "containing pattern for LR matrix."},
        {{}, {"rtype=patlr", "lrname=nosuch"}, 182, "NOSUCH"},
    };
    for (const Case &c : cases) {
        appendLines(c.text);
        if (c.text.empty())
            var().svarRestrictionText.reset();
        EXPECT_FALSE(svar(c.options)) << c.detail;
        EXPECT_EQ(errorCode(), c.code) << c.detail << ": " << errorMessageText().toStdString();
        EXPECT_NE(errorMessageText().toStdString().find(c.detail), std::string::npos)
            << errorMessageText().toStdString();
        EXPECT_EQ(var().structuralResults, nullptr);
        clearError();
    }
    // The two-variable case of the response range.
    ASSERT_EQ(run("var v2.ls 1 2 dli dly"), 0);
    // Index 3 is valid for V but too large for a VAR of two variables, which shows that the range
    // follows the number of equations.
    VAR &v2 = *asVAR(find("V2"));
    v2.appendRestrictionText(vstring("@LR3(@U1) = 0"), vstring("SVAR"));
    const std::vector<vstring> options = {vstring("RTYPE=TEXT")};
    EXPECT_FALSE(v2.estimateStructural(std::span<const vstring>(options)));
    EXPECT_NE(errorMessageText().toStdString().find("Response index out of range."),
              std::string::npos);
    clearError();
}

// The just-identified recursive SVAR is the Cholesky factorization: responses, analytic
// standard errors (the information-matrix covariance of A and B maps onto the Cholesky
// factor's), decompositions and the normality test agree with their Cholesky forms.
TEST_F(SvarStructuralTest, RecursiveStructuralFactorIsTheCholeskyFactor)
{
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"}));
    // Structural shocks are chosen by number, the Cholesky shocks of the next call by variable
    // name. MATBYS=S stores the responses as S and their standard errors as S_SE.
    ASSERT_EQ(method("impulse(10, t, imp=struct, se=a, matbys=s) dli dly dlc @ 1 2 3"), 0)
        << errorMessageText().toStdString();
    ASSERT_EQ(method("impulse(10, t, se=a, matbys=ch) dli dly dlc @ dli dly dlc"), 0);
    expectSameMatrix("S", "CH", 1e-9 * ref("sigma_11"));
    expectSameMatrix("S_SE", "CH_SE", 1e-7 * lr("chol_se_0_0"));
    const Matrix &se = *matrixNamed("S_SE");
    // Rows are the 10 periods and columns the 9 pairs of shock and response, both from 0 in the
    // reference names: "chol_se_0_4" is the first period of the fifth column.
    for (int h = 0; h < 10; ++h)
        for (int c = 0; c < 9; ++c) {
            const double expected = lr("chol_se_" + std::to_string(h) + "_" + std::to_string(c));
            EXPECT_NEAR(at(se, h, c), expected, 1e-8 * lr("chol_se_0_0")) << h << " " << c;
        }
    ASSERT_EQ(method("decomp(10, t, imp=struct, matbys=ds) dli dly dlc"), 0)
        << errorMessageText().toStdString();
    ASSERT_EQ(method("decomp(10, t, matbys=dc) dli dly dlc"), 0);
    expectSameMatrix("DS", "DC", 1e-7);
    ASSERT_EQ(method("jbera(factor=svar, save=js)"), 0) << errorMessageText().toStdString();
    ASSERT_EQ(method("jbera(factor=chol, save=jc)"), 0);
    expectSameMatrix("JS", "JC", 1e-8);
    // From negative starting values B's diagonal converges negative and sign normalisation
    // flips B's columns: the kept covariance of (vec A, vec B) follows, so the errors do not
    // change.
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10", "f0=-0.1"}));
    const SVARresults &flipped = *var().structuralResults;
    // Position 3 is C(4), the first diagonal element of B. It stays negative while the estimated
    // matrix shows it positive, which confirms that the flip has taken place before the responses
    // are compared.
    EXPECT_LT(coefficient(flipped, 3), 0.0);
    EXPECT_GT(at(*flipped.estimatedB, 0, 0), 0.0);
    ASSERT_EQ(method("impulse(10, t, imp=struct, se=a, matbys=sf) dli dly dlc @ 1 2 3"), 0);
    expectSameMatrix("SF", "CH", 1e-9 * ref("sigma_11"));
    expectSameMatrix("SF_SE", "CH_SE", 1e-7 * lr("chol_se_0_0"));
}

// Over-identified (A(3,1) = 0): the first responses are A^-1 B, their standard errors the delta
// method over (2/T) times the inverse information.
TEST_F(SvarStructuralTest, OverIdentifiedResponsesAndStandardErrors)
{
    makeMatrix("PA", {{1, 0, 0}, {NA, 1, 0}, {0, NA, 1}});
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"}));
    ASSERT_EQ(method("impulse(10, t, imp=struct, se=a, matbys=o) dli dly dlc @ 1 2 3"), 0)
        << errorMessageText().toStdString();
    const Matrix &responses = *matrixNamed("O");
    const Matrix &se = *matrixNamed("O_SE");
    const Matrix &impact = *var().structuralResults->impactMatrix;
    // A column c holds response c % 3 to shock c / 3. Column 5, for example, is the third
    // variable's response to the second shock, element (2, 1) of the impact matrix.
    for (int c = 0; c < 9; ++c)
        EXPECT_NEAR(at(responses, 0, c), at(impact, c % 3, c / 3), 1e-15) << c;
    for (int h = 0; h < 10; ++h)
        for (int c = 0; c < 9; ++c) {
            const std::string hc = std::to_string(h) + "_" + std::to_string(c);
            EXPECT_NEAR(at(responses, h, c), lr("over_resp_" + hc), 1e-8 * lr("over_resp_0_0"))
                << hc;
            EXPECT_NEAR(at(se, h, c), lr("over_se_" + hc), 1e-8 * lr("over_se_0_0")) << hc;
        }
}

// The rules of the structural factorization in the impulse views.
TEST_F(SvarStructuralTest, StructuralFactorizationRules)
{
    // Without structural results: 635 "SVAR".
    EXPECT_EQ(method("impulse(10, t, imp=struct) dli"), 635);
    clearError();
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"}));
    struct Case {
        std::string options;
        int status;          // the convergence state the results are given
        bool standardErrors; // an _SE matrix is made
    };
    // Standard errors need a status of converged or iteration limit reached; the other two
    // statuses give the responses alone. Monte Carlo errors are not made for the structural factor
    // even after convergence.
    const std::vector<Case> cases = {
        {"se=a", svarConverged, true},           {"se=a", svarMaximumIterations, true},
        {"se=a", svarFailureToImprove, false},   {"se=a", svarNotConverged, false},
        {"se=mc, rep=20", svarConverged, false},
    };
    int serial = 0;
    for (const Case &c : cases) {
        // The status is overwritten in the stored results, which spares a separate model for each
        // outcome. The estimates stay the same throughout, so differences come from the status and
        // the options.
        var().structuralResults->convergenceStatus = c.status;
        // A new name for each case, R1 to R5, keeps an _SE matrix left by an earlier case from
        // being taken for one made by the current case.
        const std::string name = "R" + std::to_string(++serial);
        ASSERT_EQ(method("impulse(4, t, imp=struct, " + c.options + ", matbys=" + name +
                         ") dli dly dlc @ 1 2 3"),
                  0)
            << c.options << " " << c.status << errorMessageText().toStdString();
        EXPECT_NE(matrixNamed(name), nullptr);
        EXPECT_EQ(matrixNamed(name + "_SE") != nullptr, c.standardErrors)
            << c.options << " " << c.status;
    }
    var().structuralResults->convergenceStatus = svarConverged;
    // Shocks given by number name the structural shocks; labels and footer.
    ASSERT_EQ(method("impulse(3, t, imp=struct, matbys=one) dly @ 2"), 0)
        << errorMessageText().toStdString();
    // Column s n + r: the response of DLY (r = 1) to structural shock 2 (s = 1).
    const Matrix &one = *matrixNamed("ONE");
    // The view asks for one response and one shock, but the stored matrix holds all nine
    // combinations. Column 1*3 + 1 = 4 is the one asked for.
    ASSERT_EQ(one.columnCount(), 9);
    EXPECT_NEAR(at(one, 0, 4), at(*var().structuralResults->impactMatrix, 1, 1), 1e-15);
    std::unique_ptr<viewObject> shown(var().makeImpulseView(
        vstring("dli @ 1 2 3"),
        std::vector<vstring>{vstring("3"), vstring("T"), vstring("IMP=STRUCT")}, 0));
    ASSERT_NE(shown, nullptr) << errorMessageText().toStdString();
    const std::string text = dynamic_cast<DenseTable *>(shown.get())->toDisplayText().toStdString();
    EXPECT_NE(text.find("Structural One S.D. "), std::string::npos) << text;
    EXPECT_NE(text.find("Factorization: Structural"), std::string::npos) << text;
    EXPECT_NE(text.find("Shock1"), std::string::npos) << text;
    EXPECT_NE(text.find("Shock3"), std::string::npos) << text;
}

// The structural members, with and without results, and the View menu.
TEST_F(SvarStructuralTest, StructuralMembersAndMenu)
{
    EXPECT_EQ(var().viewMenuIndex(), 6);
    // Without results this member answers 4 and raises no error, while the members listed below
    // fail with 635.
    EXPECT_EQ(scalarMember("@svarcvgtype"), 4.0);
    for (const char *member :
         {"@svaramat", "@svarbmat", "@svarrcov", "@svarcovab", "@svaroverid"}) {
        ObjectRef value = var().evaluateDataMember(vstring(member));
        EXPECT_EQ(value.obj, nullptr) << member;
        EXPECT_EQ(errorCode(), 635) << member;
        EXPECT_EQ(errorSubject(), vstring("Structural VAR")) << member;
        clearError();
    }
    makeMatrix("PA", {{1, 0, 0}, {NA, 1, 0}, {0, NA, 1}});
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"}));
    EXPECT_EQ(var().viewMenuIndex(), 86);
    EXPECT_EQ(scalarMember("@svarcvgtype"), 0.0);
    // The literal pins the statistic independently of the reference file; the next line checks it
    // against that file.
    EXPECT_NEAR(scalarMember("@svaroverid"), 4.860746839, 1e-8);
    EXPECT_NEAR(scalarMember("@svaroverid"), lr("over_lr"), 1e-7);
    keepMember("@svaramat", "AM");
    keepMember("@svarbmat", "BM");
    keepMember("@svarrcov", "RC");
    const SVARresults &r = *var().structuralResults;
    const Matrix &rc = *matrixNamed("RC");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(at(*matrixNamed("AM"), i, j), at(*r.estimatedA, i, j));
            EXPECT_EQ(at(*matrixNamed("BM"), i, j), at(*r.estimatedB, i, j));
            // The member is the covariance implied by the estimated factor F, the impact matrix,
            // as F F'. For this over-identified model it need not equal the residual covariance,
            // so it is compared with the factor.
            double ff = 0.0;
            for (int k = 0; k < 3; ++k)
                ff += at(*r.impactMatrix, i, k) * at(*r.impactMatrix, j, k);
            EXPECT_NEAR(at(rc, i, j), ff, 1e-18) << i << j;
        }
    {
        ObjectRef value = var().evaluateDataMember(vstring("@svarcovab"));
        const auto *cab = dynamic_cast<const TriangularMatrix *>(value.obj);
        ASSERT_NE(cab, nullptr) << errorMessageText().toStdString();
        EXPECT_EQ(cab->order(), 18);
        // Index 9 is the first position after the nine elements of A, that is B(1,1). It is a free
        // parameter, so its variance tells more than that of a fixed element would.
        EXPECT_EQ(*cab->elementAddress(9, 9), *r.covarianceAB->elementAddress(9, 9));
        value.release();
    }
    // The just-identified model: no over-identification statistic; F F' = Sigma.
    makeMatrix("PA", {{1, 0, 0}, {NA, 1, 0}, {NA, NA, 1}});
    ASSERT_TRUE(svar({"rtype=patsr", "namea=pa", "nameb=pb", "c=1e-10"}));
    // NA here is a proper answer without an error, as the statistic does not exist with 0 degrees
    // of freedom. That differs from the NaN further down, which comes with error 635.
    EXPECT_TRUE(isNA(scalarMember("@svaroverid")));
    keepMember("@svarrcov", "RC2");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(at(*matrixNamed("RC2"), i, j),
                        ref("sigma_" + std::to_string(i + 1) + std::to_string(j + 1)), 1e-12);
    // Results that did not converge are kept: menu 6, the member says 4, no statistic.
    var().structuralResults->convergenceStatus = svarNotConverged;
    EXPECT_EQ(var().viewMenuIndex(), 6);
    EXPECT_EQ(scalarMember("@svarcvgtype"), 4.0);
    EXPECT_TRUE(std::isnan(scalarMember("@svaroverid")));
    EXPECT_EQ(errorCode(), 635);
    clearError();
}

// The menu's structural factorization: view 23 runs the options sheet (here a long-run pattern)
// and shows view 25; the View menu with results is 86 and holds item 1025.
TEST_F(SvarStructuralTest, MenuViewsRunTheSheetAndShowTheOutput)
{
    programState().programRunning = false;
    programState().commandInProgress = true;
    const bool dialogsWere = dialogState().dialogsAvailable;
    dialogState().dialogsAvailable = true;
    // With dialogs available an error could open a message box, so the box is switched off while
    // this test runs. The guard below switches it on again together with the other settings.
    setErrorBoxEnabled(false);
    struct Restore {
        bool dialogs;
        ~Restore()
        {
            programState().commandInProgress = false;
            dialogState().dialogsAvailable = dialogs;
            setErrorBoxEnabled(true);
        }
    } restore{dialogsWere};
    makeMatrix("LRPAT", {{NA, 0, 0}, {NA, NA, 0}, {NA, NA, NA}});
    ScriptedSvarSheet sheet;
    installSVAROptionsSheet(&sheet);
    SVARTransfer longRunPattern;
    // Form 2 is the long-run pattern, which uses lrName and needs no restriction text. The name is
    // given in lower case and still finds LRPAT.
    longRunPattern.form = 2;
    longRunPattern.lrName = "lrpat";
    longRunPattern.maxIterations = "500";
    longRunPattern.convergence = "1e-10";
    longRunPattern.fixedStart = "0.1";
    sheet.answers = {longRunPattern};
    // This one call opens the sheet, takes the scripted answer, estimates and returns the output
    // table as the view.
    std::unique_ptr<viewObject> shown(var().makeView(varViewStructuralEstimate, 0));
    ASSERT_NE(shown, nullptr) << errorMessageText().toStdString();
    auto *table = dynamic_cast<DenseTable *>(shown.get());
    ASSERT_NE(table, nullptr);
    EXPECT_NE(
        table->toDisplayText().toStdString().find("Restriction Type: long-run pattern matrix"),
        std::string::npos);
    EXPECT_NEAR(at(*var().structuralResults->estimatedB, 0, 0), lr("lr_B11"), 1e-6 * lr("lr_B11"));
    const std::optional<platform::Menu> menus = platform::loadMenu("ViewEq");
    ASSERT_TRUE(menus.has_value());
    EXPECT_EQ(var().viewMenuIndex(), 86);
    const platform::Menu *view = menus->popupAt(var().viewMenuIndex());
    ASSERT_NE(view, nullptr);
    // Menu items that stand for views are numbered 1000 plus the view number.
    EXPECT_NE(view->findItem(1000 + varViewStructuralOutput), nullptr);
    // Results that did not converge are kept but not shown: view 25 gives 635.
    var().structuralResults->convergenceStatus = svarNotConverged;
    // The reset deletes the first table, so the pointer named table must not be used after this
    // line.
    shown.reset(var().makeView(varViewStructuralOutput, 0));
    EXPECT_EQ(dynamic_cast<DenseTable *>(shown.get()), nullptr);
    EXPECT_NE(var().structuralResults, nullptr);
}

// The long-run text form's table, filled by hand (A = I fixed, the long-run pattern of the
// Blanchard-Quah lines, C(i) = 0.01 i with standard errors 0.01, B rounded from
// var/testdata/svar_lr_reference.py), against the text laid out by hand in
// var/testdata/svar_output_lr.txt: the long-run pattern's rows in place of A and B.
TEST(SvarOutput, LongRunTextFormShowsTheLongRunPattern)
{
    // This test uses no fixture, so no SetUp has cleared an error that earlier tests might have
    // left.
    clearError();
    VAR var;
    // The VAR is filled in by hand with what the output reads, so the layout is tested apart from
    // the estimation and needs no workfile.
    var.equationCount = 3;
    var.estimated = 1;
    var.estimatedAt = 1234567890;
    var.headerLineCount = 2;
    var.headerLines[0] = vstring("Sample (adjusted): 1960Q4 1978Q4");
    var.headerLines[1] = vstring("Included observations: 73 after adjustments");
    auto results = std::make_unique<SVARresults>(&var);
    results->convergenceStatus = svarConverged;
    results->restrictionType = svarLongRunText;
    results->iterations = 5;
    results->aText = command("1, 0, 0, 0, 1, 0, 0, 0, 1");
    results->bText = command("C(1), 0, 0, C(2), C(4), 0, C(3), C(5), C(6)");
    results->lrText = command("C(1), 0, 0, C(2), C(4), 0, C(3), C(5), C(6)");
    results->coefficientNames = command("C(1) C(2) C(3) C(4) C(5) C(6) ");
    results->coefficients = std::make_unique<Vector>(6);
    results->coefficientCovariance = std::make_unique<TriangularMatrix>(6);
    // The variances of 1e-4 give standard errors of 0.01. With coefficients from 0.01 to 0.06 the
    // ratios of estimate to error come out as 1 to 6, easy to check by eye in the expected text.
    for (int i = 0; i < 6; ++i) {
        *results->coefficients->elementAddress(i, 0) = 0.01 * (i + 1);
        *results->coefficientCovariance->elementAddress(i, i) = 1e-4;
    }
    const double b[3][3] = {{0.041668, -0.017445, -0.009439},
                            {0.005661, 0.010167, -0.001386},
                            {0.005924, 0.003619, 0.006404}};
    results->estimatedA = std::make_unique<Matrix>(3, 3);
    results->estimatedB = std::make_unique<Matrix>(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            *results->estimatedA->elementAddress(j, i) = i == j ? 1.0 : 0.0;
            *results->estimatedB->elementAddress(j, i) = b[i][j];
        }
    results->logLikelihood = 595.268853;
    // Zero degrees of freedom select the just-identified form of the output.
    results->overIdentificationDF = 0;
    var.structuralResults = std::move(results);
    std::unique_ptr<DenseTable> table(var.makeStructuralOutput());
    ASSERT_NE(table, nullptr);
    std::string shown;
    std::istringstream lines(table->toDisplayText().toStdString());
    std::string line;
    while (std::getline(lines, line)) {
        // Carriage returns are removed so that the comparison does not depend on the line ends the
        // table writes.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The text of the date line varies from run to run or machine to machine, so the whole
        // line is replaced by the fixed wording that stands in the expected file.
        if (line.rfind(" Date: ", 0) == 0)
            line = " Date: DATE   Time: TIME";
        shown += line + "\n";
    }
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/svar_output_lr.txt");
    ASSERT_TRUE(in);
    std::string expected;
    // The first line of the expected file is a note and not output; it is read and left out of the
    // comparison.
    std::getline(in, line); // where the file came from
    while (std::getline(in, line))
        expected += line + "\n";
    EXPECT_EQ(shown, expected);
}

} // namespace
} // namespace zolvin
