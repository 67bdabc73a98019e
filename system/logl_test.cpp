// logl_test.cpp: the likelihood object against R (probit and Poisson written as likelihoods on
// Spector and Mazzeo's grade data, the normal regression of NIST's Norris by ML): estimates,
// log likelihood and outer-product standard errors; the statements read by the handler, the
// numeric steps, evaluation order, convergence notes, the @-members, views and copies.
// References: system/testdata/logl_reference.R writes logl_reference.csv from spector.csv and
// norris.csv (R 4.2.2; see its header); logl_gradients_reference.R writes the scores, sums,
// Newton directions and numeric derivatives of the derivative views (logl_gradients_*.csv).
#include "system/logl_object.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/views/graph_builder.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/iteration_limits.h"
#include "numeric/optim/maximizer.h"
#include "output/dense_table.h"
#include "output/group_spreadsheet.h"
#include "platform/testing/test_files.h"
#include "platform/ui/controls.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "system/logl_handler.h"
#include "system/ml_estimation_dialog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::string testdata(const std::string &name)
{
    return std::string(ZOLVIN_SOURCE_DIR) + "/system/testdata/" + name;
}

// The columns of a CSV file with a header line, by name.
std::map<std::string, std::vector<double>> readCsv(const std::string &name)
{
    std::ifstream in(testdata(name));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header;
    std::stringstream head(line);
    for (std::string cell; std::getline(head, cell, ',');)
        header.push_back(cell);
    std::map<std::string, std::vector<double>> columns;
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::size_t at = 0;
        for (std::string cell; std::getline(row, cell, ','); ++at)
            columns[header[at]].push_back(std::stod(cell));
    }
    return columns;
}

// name -> value of a file of name,value lines under a header line.
std::map<std::string, double> readNamedValues(const std::string &file)
{
    std::map<std::string, double> made;
    std::ifstream in(testdata(file));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        std::string name = line.substr(0, comma);
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        made[name] = std::stod(line.substr(comma + 1));
    }
    return made;
}

double namedValue(const std::map<std::string, double> &values, const std::string &name)
{
    auto found = values.find(name);
    EXPECT_NE(found, values.end()) << name;
    return found == values.end() ? naValue : found->second;
}

// A figure of logl_reference.csv.
double refValue(const std::string &name)
{
    static const std::map<std::string, double> values = readNamedValues("logl_reference.csv");
    return namedValue(values, name);
}

double relative(double value, double expected)
{
    return std::fabs(value - expected) / std::max(std::fabs(expected), 1e-300);
}

class LoglTest : public expr_testing::ExprTest {
protected:
    void TearDown() override
    {
        logl.reset();
        ExprTest::TearDown();
    }
    // A workfile of n annual observations from 1901.
    void makeRange(int n) { makeWorkfile(freqAnnual, "1901", std::to_string(1900 + n).c_str()); }
    void loadSpector()
    {
        const auto data = readCsv("spector.csv");
        makeRange(static_cast<int>(data.at("GPA").size()));
        for (const char *name : {"GPA", "TUCE", "PSI", "GRADE"})
            addSeries(name, data.at(name));
    }
    void loadNorris()
    {
        const auto data = readCsv("norris.csv");
        makeRange(static_cast<int>(data.at("x").size()));
        addSeries("X", data.at("x"));
        addSeries("Y", data.at("y"));
    }
    coefficient &c() { return *dynamic_cast<coefficient *>(wf->findObject("C", 0, false)); }
    double &coef(int i) { return c().storage()[i - 1]; }
    void setCoefficients(std::initializer_list<double> values)
    {
        int i = 1;
        for (const double v : values)
            coef(i++) = v;
    }
    LogL &make(std::initializer_list<const char *> lines)
    {
        logl = std::make_unique<LogL>();
        for (const char *line : lines)
            logl->appendLine(line);
        return *logl;
    }
    // Estimates with the options; the error text when it fails.
    std::string estimate(std::initializer_list<const char *> options)
    {
        std::vector<vstring> given;
        for (const char *option : options)
            given.emplace_back(option);
        given.resize(loglOptionSlots);
        if (!logl->estimate(given)) {
            std::string text = std::to_string(errorCode()) + " " + errorMessageText().toStdString();
            clearError();
            return text;
        }
        return "";
    }
    std::vector<std::string> notes() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < logl->noteCount; ++i)
            lines.push_back(logl->notes[static_cast<std::size_t>(i)].toStdString());
        return lines;
    }
    double se(int i) const { return std::sqrt(*logl->covariance->elementAddress(i, i)); }

    std::unique_ptr<LogL> logl;
};

const char *const probitLines[] = {
    "xb = c(1) + c(2)*gpa + c(3)*tuce + c(4)*psi",
    "lf = grade*log(@cnorm(xb)) + (1 - grade)*log(1 - @cnorm(xb))",
    "@logl lf",
};
// The scores of the probit by observation: lambda times each regressor.
const char *const probitDerivLines[] = {
    "lam = grade*@dnorm(xb)/@cnorm(xb) - (1 - grade)*@dnorm(xb)/(1 - @cnorm(xb))",
    "g1 = lam",
    "g2 = lam*gpa",
    "g3 = lam*tuce",
    "g4 = lam*psi",
    "@deriv c(1) g1 c(2) g2 c(3) g3 c(4) g4",
};

TEST_F(LoglTest, ProbitReachesGlmWithOuterProductErrors)
{
    loadSpector();
    const struct {
        bool analytic;
        const char *method;
        const char *kind;
    } cases[] = {
        {true, "", "analytic"},
        {true, "B", "analytic"},
        {false, "", "accurate numeric"},
        {false, "B", "accurate numeric"},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(std::string(cs.kind) + " " + cs.method);
        LogL &l = make({});
        for (const char *line : probitLines)
            l.appendLine(line);
        if (cs.analytic)
            for (const char *line : probitDerivLines)
                l.appendLine(line);
        setCoefficients({0, 0, 0, 0});
        ASSERT_EQ(estimate({"C=1e-10", "SHOWOPTS", cs.method}), "");
        ASSERT_TRUE(l.hasEstimates());
        EXPECT_EQ(l.bhhh, *cs.method ? 1 : 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_LT(relative(l.coefficients->storage()[i],
                               refValue("probit_coef" + std::to_string(i + 1))),
                      1e-6)
                << i;
            EXPECT_LT(relative(se(i), refValue("probit_se_opg" + std::to_string(i + 1))), 1e-6)
                << i;
        }
        EXPECT_NEAR(l.logLikelihood, refValue("probit_logl"), 1e-10);
        EXPECT_EQ(l.includedObservations, 32);
        EXPECT_EQ(l.coefficientCount, 4);
        const std::vector<std::string> lines = notes();
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[0], "Sample: 1901 1932");
        EXPECT_EQ(lines[1], "Included observations: 32");
        EXPECT_EQ(lines[2], "Evaluation order: By observation");
        // Numbers best fit in 8 characters.
        EXPECT_EQ(lines[3], std::string("Estimation settings: tol=1.0E-10, derivs=") + cs.kind);
        EXPECT_EQ(lines[4], "Initial Values: C(1)=0.00000, C(2)=0.00000, C(3)=0.00000, "
                            "C(4)=0.00000");
        // Marquardt with analytic scores meets both tests at 1e-10. BHHH steps, and numeric
        // scores (damped steps near the end), reach the same point to the digits above, but
        // their last steps change the likelihood below its rounding, so the run may stop there,
        // and then it says so.
        if (*cs.method || !cs.analytic)
            EXPECT_TRUE(lines[5].rfind("Convergence achieved after ", 0) == 0 ||
                        lines[5].rfind("Failure to improve Likelihood after ", 0) == 0)
                << lines[5];
        else
            EXPECT_EQ(lines[5].rfind("Convergence achieved after ", 0), 0u) << lines[5];
        // The coefficients keep the estimates.
        EXPECT_EQ(coef(2), l.coefficients->storage()[1]);
    }
}

TEST_F(LoglTest, PoissonWithNumericDerivativesReachesGlm)
{
    loadSpector();
    make({"mu = exp(c(1) + c(2)*gpa + c(3)*psi)", "lf = tuce*log(mu) - mu - @gammalog(tuce + 1)",
          "@logl lf"});
    setCoefficients({1, 0, 0});
    ASSERT_EQ(estimate({"C=1e-10"}), "");
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(relative(logl->coefficients->storage()[i],
                           refValue("poisson_coef" + std::to_string(i + 1))),
                  1e-6)
            << i;
        // Numeric scores at the end of a run use the damped steps (a tenth of the usual one
        // near convergence), whose rounding reaches the fifth digit of the errors.
        EXPECT_LT(relative(se(i), refValue("poisson_se_opg" + std::to_string(i + 1))), 1e-4) << i;
    }
    EXPECT_NEAR(logl->logLikelihood, refValue("poisson_logl"), 1e-8);
}

// NIST Norris by ML: the certified coefficients, SSR/n and the log likelihood, with analytic
// derivatives and with accurate numeric ones. Floors reached: see the tolerances.
TEST_F(LoglTest, NorrisNormalRegressionReachesTheCertifiedValues)
{
    loadNorris();
    for (const bool analytic : {true, false}) {
        SCOPED_TRACE(analytic ? "analytic" : "numeric");
        make({"res = y - c(1) - c(2)*x",
              "lf = -0.5*(1.8378770664093453 + log(c(3)^2) + (res/c(3))^2)", "@logl lf"});
        if (analytic)
            for (const char *line :
                 {"g1 = res/c(3)^2", "g2 = x*res/c(3)^2", "g3 = -1/c(3) + res^2/c(3)^3",
                  "@deriv c(1) g1 c(2) g2 c(3) g3"})
                logl->appendLine(line);
        setCoefficients({0, 1, 1});
        ASSERT_EQ(estimate({"C=1e-12"}), "");
        const double *b = logl->coefficients->storage();
        EXPECT_LT(relative(b[0], -0.262323073774029), 1e-6);
        EXPECT_LT(relative(b[1], 1.00211681802045), 1e-9);
        EXPECT_LT(relative(b[2] * b[2], 0.739372181372844), 1e-6);
        EXPECT_LT(relative(logl->logLikelihood, -45.6466177795902), 1e-10);
        EXPECT_LT(relative(se(0), refValue("norris_se_opg1")), 1e-4);
        EXPECT_LT(relative(se(1), refValue("norris_se_opg2")), 1e-4);
    }
}

TEST_F(LoglTest, ConvergenceIsToldTruthfully)
{
    loadSpector();
    make({});
    for (const char *line : probitLines)
        logl->appendLine(line);
    setCoefficients({0, 0, 0, 0});
    ASSERT_EQ(estimate({"M=2"}), "");
    EXPECT_TRUE(logl->hasEstimates());
    EXPECT_EQ(notes().back(), "Convergence not achieved after 2 iterations");
    EXPECT_LT(logl->logLikelihood, refValue("probit_logl"));
    // At the default tolerance (1e-4) a converged run is close to glm: within 1e-4 of each
    // coefficient's scale max(0.5, |b|), the optimiser's measure of change (C(3) = 0.052 is
    // 2.4e-4 from glm relative to itself).
    setCoefficients({0, 0, 0, 0});
    ASSERT_EQ(estimate({}), "");
    ASSERT_EQ(notes().back().rfind("Convergence achieved", 0), 0u) << notes().back();
    for (int i = 0; i < 4; ++i) {
        const double expected = refValue("probit_coef" + std::to_string(i + 1));
        EXPECT_LT(std::fabs(logl->coefficients->storage()[i] - expected) /
                      std::max(0.5, std::fabs(expected)),
                  1e-4)
            << i;
    }
}

// A user break seen by the pump during the run ends it with error 1 and stores nothing.
TEST_F(LoglTest, UserBreakStoresNothing)
{
    loadSpector();
    make({});
    for (const char *line : probitLines)
        logl->appendLine(line);
    setCoefficients({0, 0, 0, 0});
    ASSERT_EQ(estimate({}), "");
    ASSERT_TRUE(logl->hasEstimates());
    setCoefficients({0, 0, 0, 0});
    platform::requestBreak();
    std::vector<vstring> none(loglOptionSlots);
    EXPECT_FALSE(logl->estimate(none));
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    (void)platform::takeBreakRequest();
    EXPECT_FALSE(logl->hasEstimates());
    EXPECT_EQ(logl->coefficients, nullptr);
    EXPECT_EQ(logl->noteCount, 0);
}

// A trial where a contribution is NA or the evaluation fails gives the failure value.
TEST_F(LoglTest, NaOrFailedEvaluationMakesTheTrialAFailure)
{
    loadNorris();
    make({"lf = log(c(1)) - c(1)*x/1000", "@logl lf"});
    setCoefficients({1});
    ASSERT_TRUE(logl->makeHandler()) << errorMessageText().text();
    LogLHandler &h = *logl->handler();
    EXPECT_TRUE(std::isfinite(h.objective()));
    coef(1) = -1.0;
    EXPECT_EQ(h.objective(), loglFailureValue);
    EXPECT_FALSE(errorPending());
    logl->releaseHandler();
    // The run rejects such trials and goes on: the maximum is at c(1) = 1000 n / sum x.
    setCoefficients({0.5});
    ASSERT_EQ(estimate({"C=1e-10"}), "");
    double sum = 0.0;
    for (int obs = 0; obs < 36; ++obs)
        sum += wf->findSeries("X", false, false)->storage()[obs];
    EXPECT_LT(relative(logl->coefficients->storage()[0], 1000.0 * 36 / sum), 1e-6);
}

TEST_F(LoglTest, SpecificationErrorsAndStatements)
{
    loadNorris();
    const struct {
        std::vector<const char *> lines;
        int code;
        const char *subjectOrDetail;
    } cases[] = {
        {{"  @logl ll", "ll = -(y - c(1))^2"}, 0, ""},
        {{"@logl ll", "@temp nosuch", "ll = -(y - c(1))^2"}, 0, ""},
        {{"@logl", "ll = -(y - c(1))^2"}, 824, ""},
        {{"@logl ll", "@byeqn", "ll = -(y - c(1))^2", "@byobs"}, 826, "Evaluation order"},
        {{"@logl ll", "ll = -(y - c(1))^2", "@deriv c(1) x c(1) y"}, 826, "C(1)"},
        {{"@logl ll", "ll = -(y - c(1))^2", "@deriv c(1) gr1"},
         6,
         "Error in @DERIV statement: GR1"},
        {{"@logl ll", "ll = -(y - c(1))^2", "@deriv c(9) y"},
         825,
         "@DERIV statement: C(9) is an invalid coefficient"},
        {{"@logl ll", "ll = -(y - c(1))^2", "@derivstep(3) @all 1e-6 1e-8"},
         825,
         "@DERIVSTEP statement"},
        {{"@logl ll", "ll = -(y - c(1))^2", "@derivstep @all 0 1e-8"}, 825, "@DERIVSTEP statement"},
        {{"@logl ll", "ll = -(y - c(1))^2", "@derivstep c(1) 1e-6 -1"},
         825,
         "@DERIVSTEP statement"},
        {{"@logl ll", "@temp", "ll = -(y - c(1))^2"}, 825, "@TEMP statement"},
        {{"@logl ll", "ll = -(y - 1)^2"}, 24, ""},
        {{"@logl ll", "ll = x(-1) + c(1)"}, 637, "at observation 1901"},
        {{"@logl ll", "ll = log(x - 100) + c(1)"}, 64, ""},
        {{"@logl nosuch", "ll = c(1)"}, 6, "NOSUCH"},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.lines.front() + std::string(" / ") + cs.lines.back());
        logl = std::make_unique<LogL>();
        for (const char *line : cs.lines)
            logl->appendLine(line);
        setCoefficients({1});
        const bool made = logl->makeHandler();
        EXPECT_EQ(errorCode(), cs.code) << errorMessageText().text();
        if (cs.code != 0) {
            const std::string said =
                errorSubject().toStdString() + "|" + errorDetail().toStdString();
            EXPECT_NE(said.find(cs.subjectOrDetail), std::string::npos) << said;
        } else {
            EXPECT_TRUE(made);
            EXPECT_EQ(logl->loglSeriesName, "LL");
            // A missing left-hand series is made.
            EXPECT_NE(wf->findSeries("LL", false, false), nullptr);
        }
        clearError();
        logl->releaseHandler();
    }
}

TEST_F(LoglTest, DerivativeStepsAndTemporarySeries)
{
    loadNorris();
    make({"@logl lf", "@temp res var", "res = y - c(1) - c(2)*x", "var = c(3)^2",
          "lf = -0.5*(log(var) + res^2/var)", "@derivstep(1) @all 1e-6 1e-8 c(2) 1e-4 1e-6",
          "@deriv c(3) x"});
    setCoefficients({0, 100, 1});
    ASSERT_TRUE(logl->makeHandler()) << errorMessageText().text();
    LogLHandler &h = *logl->handler();
    EXPECT_EQ(h.oneSided(), 1);
    EXPECT_EQ(h.relativeSteps(), (std::vector<double>{1e-6, 1e-4, 1e-6}));
    EXPECT_EQ(h.minimumSteps(), (std::vector<double>{1e-8, 1e-6, 1e-8}));
    EXPECT_EQ(h.derivativeMap(), (std::vector<int>{-1, -1, 0}));
    EXPECT_EQ(h.temporaryNames(), "RES VAR ");
    EXPECT_EQ(h.derivativeKind(), "accurate mixed");
    EXPECT_NE(wf->findSeries("RES", false, false), nullptr);
    logl->releaseHandler();
    EXPECT_EQ(wf->findSeries("RES", false, false), nullptr);
    EXPECT_EQ(wf->findSeries("VAR", false, false), nullptr);
    EXPECT_NE(wf->findSeries("LF", false, false), nullptr);
    clearError();

    // Default steps: the minimum 1e-10 at 0, the relative step at 100.
    make({"@logl lf", "lf = -(y - c(1) - c(2)*x)^2"});
    setCoefficients({0, 100});
    ASSERT_TRUE(logl->makeHandler());
    EXPECT_EQ(logl->handler()->baseStep(0), 1e-10);
    EXPECT_EQ(logl->handler()->baseStep(1), 100 * 1.4901161193847656e-08);
    EXPECT_EQ(logl->handler()->derivativeKind(), "accurate numeric");
    logl->releaseHandler();

    // DERIV=F with @DERIV series for some coefficients.
    make({"@logl lf", "lf = -(y - c(1) - c(2)*x)^2", "@deriv c(2) x"});
    logl->options[0] = vstring("DERIV=F");
    ASSERT_TRUE(logl->makeHandler());
    EXPECT_EQ(logl->fastDerivatives, 1);
    EXPECT_EQ(logl->handler()->derivativeKind(), "fast mixed");
    logl->releaseHandler();
}

// The scores belong to the current coefficients even when the last evaluation was at another
// point (an optimiser's rejected trial): for -(y - c(1))^2 / 2 the score sum is sum(y - c(1)).
// An error in any line fails the trial, a @DERIV line's too: with the score line failing
// for c(1) >= 300 the run never takes such a point although the likelihood alone rises
// towards the mean of Y (419.8), and it stops short saying so; every series ends at the
// stored estimate. (Taking such a point and failing at its scores instead ends near 341
// with "Unable to evaluate derivatives".)
TEST_F(LoglTest, AnErrorInADerivativeLineFailsTheTrial)
{
    loadNorris();
    for (const char *method : {"", "B"}) {
        SCOPED_TRACE(*method ? "BHHH" : "Marquardt");
        make({"lf = -((y - c(1))/290)^2/2", "g = (y - c(1))/290^2 + 0*log(300 - c(1))",
              "@deriv c(1) g", "@logl lf"});
        setCoefficients({0.0});
        ASSERT_EQ(estimate({"C=1e-10", method}), "");
        const double b = logl->coefficients->storage()[0];
        EXPECT_LT(b, 300.0);
        EXPECT_GT(b, 290.0);
        const std::vector<std::string> lines = notes();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[3].rfind("Failure to improve Likelihood after ", 0), 0u) << lines[3];
        const double *y = wf->findSeries("Y", false, false)->storage();
        const double *g = wf->findSeries("G", false, false)->storage();
        const double *lf = wf->findSeries("LF", false, false)->storage();
        for (int obs = 0; obs < 36; ++obs) {
            ASSERT_EQ(g[obs], (y[obs] - b) / 84100.0) << obs;
            const double z = (y[obs] - b) / 290.0;
            ASSERT_NEAR(lf[obs], -z * z / 2, 1e-14 * z * z) << obs;
        }
    }
}

// Passes at one point after another leave every series at the point of the last: the score
// series too when the likelihood's own lines were last evaluated elsewhere.
TEST_F(LoglTest, SeriesFollowTheLastPoint)
{
    loadNorris();
    make({"lf = -(y - c(1))^2/2", "g = y - c(1)", "@deriv c(1) g", "@logl lf"});
    setCoefficients({100.0});
    ASSERT_TRUE(logl->makeHandler()) << errorMessageText().text();
    LogLHandler &h = *logl->handler();
    const double *y = wf->findSeries("Y", false, false)->storage();
    const double *g = wf->findSeries("G", false, false)->storage();
    for (const double at : {100.0, 200.0, 100.0, 100.0, 300.0}) {
        coef(1) = at;
        double expected = 0.0;
        for (int obs = 0; obs < 36; ++obs)
            expected -= (y[obs] - at) * (y[obs] - at) / 2;
        EXPECT_NEAR(h.objective(), expected, 1e-12 * std::fabs(expected)) << at;
        for (int obs = 0; obs < 36; ++obs)
            ASSERT_EQ(g[obs], y[obs] - at) << at << " at " << obs;
    }
    logl->releaseHandler();
}

TEST_F(LoglTest, ScoresAreTakenAtTheCurrentCoefficients)
{
    loadNorris();
    // The whole sample, and one with a gap (the scores of a @DERIV series are then copied).
    for (const char *sampleText : {"", "1901 1910 1915 1936"})
        for (const bool analytic : {true, false}) {
            SCOPED_TRACE(std::string(sampleText) + (analytic ? " analytic" : " numeric"));
            make({"@logl lf", "lf = -(y - c(1))^2/2"});
            if (analytic)
                for (const char *line : {"g = y - c(1)", "@deriv c(1) g"})
                    logl->appendLine(line);
            logl->sampleText = command(vstring(sampleText));
            setCoefficients({400.0});
            ASSERT_TRUE(logl->makeHandler()) << errorMessageText().text();
            LogLHandler &h = *logl->handler();
            coef(1) = 100.0; // a trial point, evaluated
            (void)h.objective();
            coef(1) = 400.0; // back, not evaluated
            TriangularMatrix moments(2);
            h.momentMatrix(moments);
            double expected = 0.0;
            for (const int obs : h.observations())
                expected += wf->findSeries("Y", false, false)->storage()[obs] - 400.0;
            EXPECT_NEAR(*moments.elementAddress(0, 1), expected, 1e-6 * std::fabs(expected));
            EXPECT_EQ(*moments.elementAddress(0, 0), *sampleText ? 32.0 : 36.0);
            logl->releaseHandler();
        }
}

// Accurate two-sided differences of a contribution quadratic in the coefficient are exact to
// rounding: (4 g2 - g1) / 3 with both central differences equal to the derivative.
TEST_F(LoglTest, AccurateTwoSidedDerivativeOfAQuadraticIsExact)
{
    loadNorris();
    make({"@logl lf", "lf = -(y - c(1)*x)^2"});
    setCoefficients({0.75});
    ASSERT_TRUE(logl->makeHandler());
    LogLHandler &h = *logl->handler();
    std::vector<double> base;
    std::vector<double> steps;
    h.stepLog = &steps;
    std::vector<double> g;
    (void)h.objective();
    base.clear();
    for (const int obs : h.observations())
        base.push_back(wf->findSeries("LF", false, false)->storage()[obs]);
    h.numericDerivative(0, g, base);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], 0.75 * 1.4901161193847656e-08);
    const series *x = wf->findSeries("X", false, false);
    const series *y = wf->findSeries("Y", false, false);
    for (std::size_t r = 0; r < g.size(); ++r) {
        const int obs = h.observations()[r];
        const double exact =
            2.0 * x->storage()[obs] * (y->storage()[obs] - 0.75 * x->storage()[obs]);
        EXPECT_NEAR(g[r], exact, 1e-6 * std::max(1.0, std::fabs(exact))) << r;
    }
    logl->releaseHandler();
}

// After the optimiser's second iteration, while its last change is below 0.2, a numeric step
// is the larger of a tenth of the base step and half the optimiser's last step for that
// coefficient; before, and whenever the change is larger, it is the base step. The optimiser
// runs here over the handler with callbacks that note its state at every score matrix.
TEST_F(LoglTest, NumericStepsFollowTheOptimiserAfterItsSecondIteration)
{
    struct Seen {
        int iteration;
        double change;
        std::vector<double> direction, base;
        std::size_t firstStep; // its steps in the log from here, one per coefficient
    };
    static std::vector<Seen> seen;
    static std::vector<double> steps;
    seen.clear();
    steps.clear();
    loadSpector();
    make({});
    for (const char *line : probitLines)
        logl->appendLine(line);
    setCoefficients({0, 0, 0, 0});
    ASSERT_TRUE(logl->makeHandler()) << errorMessageText().text();
    LogLHandler &h = *logl->handler();
    h.stepLog = &steps;
    TriangularMatrix covariance(4);
    h.covarianceTarget = &covariance;
    // A tight tolerance takes the run on to steps far below the base steps.
    const IterationLimits limits = currentIterationLimits();
    setCurrentIterationLimits(limits.maxIterations, 1e-10);
    {
        Maximizer run(
            &h,
            [](BaseHandler *base, double *out) {
                *out = static_cast<LogLHandler *>(base)->objective();
                return *out;
            },
            [](BaseHandler *base, TriangularMatrix *moments) {
                auto &handler = *static_cast<LogLHandler *>(base);
                const Maximizer &m = *handler.maximizer;
                Seen now{m.iteration(), m.change(), {}, {}, steps.size()};
                for (int i = 0; i < 4; ++i) {
                    now.direction.push_back(i < m.direction().length() ? m.direction().storage()[i]
                                                                       : naValue);
                    now.base.push_back(handler.baseStep(i));
                }
                seen.push_back(now);
                handler.momentMatrix(*moments);
            });
        (void)run.runMarquardt(1.0, 0.001);
    }
    h.maximizer = nullptr;
    setCurrentIterationLimits(limits.maxIterations, limits.convergence);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    int damped = 0, halfSteps = 0, floors = 0;
    for (const Seen &at : seen) {
        SCOPED_TRACE("iteration " + std::to_string(at.iteration));
        ASSERT_LE(at.firstStep + 4, steps.size());
        const bool follows = at.iteration > 2 && at.change < 0.2;
        damped += follows;
        for (int i = 0; i < 4; ++i) {
            const double base = at.base[static_cast<std::size_t>(i)];
            const double half = 0.5 * std::fabs(at.direction[static_cast<std::size_t>(i)]);
            const double expected = follows ? std::max(0.1 * base, half) : base;
            EXPECT_EQ(steps[at.firstStep + static_cast<std::size_t>(i)], expected) << i;
            halfSteps += follows && half > 0.1 * base;
            floors += follows && half < 0.1 * base;
        }
    }
    // Both sides of the rule were met, and the run began undamped.
    EXPECT_EQ(seen.front().iteration, 1);
    EXPECT_GT(damped, 0);
    EXPECT_GT(halfSteps, 0);
    EXPECT_GT(floors, 0);
    logl->releaseHandler();
}

// By observation a lag of a series computed later reads this pass's values and a whole-sample
// statistic the values before the pass; by equation the statistic sees this pass's values.
TEST_F(LoglTest, EvaluationOrder)
{
    makeRange(4);
    addSeries("X", {1, 2, 3, 4});
    addSeries("S", {0, 0, 0, 0});
    addSeries("U", {10, 10, 10, 10});
    for (const bool byEquation : {false, true}) {
        SCOPED_TRACE(byEquation);
        wf->findSeries("S", false, false)->storage()[0] = 0.0;
        for (int obs = 0; obs < 4; ++obs) {
            wf->findSeries("S", false, false)->storage()[obs] = 0.0;
            wf->findSeries("U", false, false)->storage()[obs] = 10.0;
        }
        make({"u = c(1)*x", "m = u - @mean(u)", "s = c(1)*s(-1) + x", "lf = -(m - s)^2",
              "@logl lf"});
        if (byEquation)
            logl->appendLine("@byeqn");
        setCoefficients({2});
        logl->sampleText = command(vstring("1902 1904"));
        ASSERT_TRUE(logl->makeHandler()) << errorMessageText().text();
        const double *s = wf->findSeries("S", false, false)->storage();
        // s(1902) = 2*0 + 2, s(1903) = 2*2 + 3, s(1904) = 2*7 + 4.
        EXPECT_EQ(s[1], 2.0);
        EXPECT_EQ(s[2], 7.0);
        EXPECT_EQ(s[3], 18.0);
        const double *m = wf->findSeries("M", false, false)->storage();
        // u over the sample is 4, 6, 8: by equation its mean is 6; by observation the mean
        // of u before the pass, 10.
        const double mean = byEquation ? 6.0 : 10.0;
        EXPECT_EQ(m[1], 4.0 - mean);
        EXPECT_EQ(m[3], 8.0 - mean);
        logl->releaseHandler();
    }
}

TEST_F(LoglTest, MembersViewsAndCopies)
{
    loadSpector();
    make({});
    for (const char *line : probitLines)
        logl->appendLine(line);
    ASSERT_TRUE(logl->rename(vstring("L1"), true, true));
    LogL *l1 = logl.release();
    // Never estimated. A view that needs estimates (SHOW's default, the output) gives 635
    // and the text itself, which stays alive: the object is not taken for a failed view.
    EXPECT_EQ(l1->makeDetachedView(loglViewOutput), nullptr);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    clearError();
    EXPECT_EQ(l1->makeView(loglViewOutput, 1), l1);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    clearError();
    EXPECT_EQ(l1->typeCode(), loglTypeCode);
    EXPECT_EQ(l1->outputTable(), nullptr);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_EQ(errorSubject(), "LogL");
    clearError();
    setCoefficients({0, 0, 0, 0});
    std::vector<vstring> options{vstring("C=1e-10")};
    ASSERT_TRUE(l1->estimate(options)) << errorMessageText().text();

    auto scalarOf = [&](const char *member) {
        ObjectRef ref = l1->evaluateDataMember(vstring(member));
        const auto *s = dynamic_cast<const Scalar *>(ref.obj);
        const double value = s ? s->value() : -12345.0;
        ref.release();
        return value;
    };
    const double L = refValue("probit_logl");
    EXPECT_NEAR(scalarOf("@logl"), L, 1e-10);
    EXPECT_NEAR(scalarOf("@aic"), (-2 * L + 8) / 32, 1e-10);
    EXPECT_EQ(scalarOf("@sc"), scalarOf("@schwarz"));
    EXPECT_NEAR(scalarOf("@sc"), (4 * std::log(32.0) - 2 * L) / 32, 1e-10);
    EXPECT_NEAR(scalarOf("@hq"), (8 * std::log(std::log(32.0)) - 2 * L) / 32, 1e-10);
    EXPECT_EQ(scalarOf("@regobs"), 32.0);
    EXPECT_EQ(scalarOf("@ncoef"), 4.0);
    EXPECT_EQ(scalarOf("c(1+1)"), l1->coefficients->storage()[1]);
    const struct {
        const char *member;
        int code;
    } refused[] = {{"@logl(1)", 638}, {"@nosuch", 105}, {"c(9)", 105}};
    for (const auto &r : refused) {
        ObjectRef got = l1->evaluateDataMember(vstring(r.member));
        EXPECT_EQ(got.obj, nullptr) << r.member;
        EXPECT_EQ(errorCode(), r.code) << r.member;
        clearError();
    }

    // Wald and covariance views leave the coefficients exactly as they were.
    setCoefficients({0.5, -1.5, 2.5, 3.5});
    std::unique_ptr<DenseTable> wald = l1->waldTest(vstring("c(2)=0"));
    ASSERT_NE(wald, nullptr) << errorMessageText().text();
    delete l1->makeView(loglViewCovariance, 0);
    EXPECT_EQ(coef(1), 0.5);
    EXPECT_EQ(coef(2), -1.5);
    EXPECT_EQ(coef(4), 3.5);
    // UPDATECOEFS leaves the estimates.
    int code = loglViewUpdateCoefficients;
    (void)l1->runCommand(code, {}, vstring());
    EXPECT_EQ(coef(2), l1->coefficients->storage()[1]);

    // An estimated copy keeps its results after the source goes; APPEND clears them.
    std::unique_ptr<LogL> copy(dynamic_cast<LogL *>(l1->copy(vstring())));
    ASSERT_NE(copy, nullptr);
    delete l1;
    EXPECT_TRUE(copy->hasEstimates());
    EXPECT_NEAR(copy->logLikelihood, L, 1e-10);
    std::unique_ptr<DenseTable> table = copy->outputTable();
    ASSERT_NE(table, nullptr);
    code = loglProcAppend;
    (void)copy->runCommand(code, {}, vstring("' a comment"));
    EXPECT_FALSE(copy->hasEstimates());
    EXPECT_EQ(copy->coefficients, nullptr);

    // With no observations the criteria are NA.
    LogL empty;
    empty.estimatesValid = 1;
    empty.logLikelihood = -1.0;
    empty.coefficientCount = 2;
    empty.includedObservations = 0;
    ObjectRef aic = empty.evaluateDataMember(vstring("@AIC"));
    ASSERT_NE(dynamic_cast<const Scalar *>(aic.obj), nullptr);
    EXPECT_TRUE(isNA(dynamic_cast<const Scalar *>(aic.obj)->value()));
    aic.release();
}

// --- Derivative views -------------------------------------------------------------------

// A figure of logl_gradients_reference.csv.
double gradientRef(const std::string &name)
{
    static const std::map<std::string, double> values =
        readNamedValues("logl_gradients_reference.csv");
    return namedValue(values, name);
}

std::string cellOf(Table &table, int col, int row)
{
    const std::optional<vstring> text = table.cellText(col, row, true);
    return text ? text->toStdString() : std::string();
}

std::string trimmedCell(Table &table, int col, int row)
{
    std::string text = cellOf(table, col, row);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The number of a cell; NA for "NA" or an empty cell.
double numberOf(Table &table, int col, int row)
{
    const std::string text = trimmedCell(table, col, row);
    return text.empty() || text == "NA" ? naValue : std::stod(text);
}

// The row at or after from whose column 0 reads the text (trimmed); -1 when none.
int rowOf(Table &table, const std::string &text, int from = 0)
{
    for (int row = from; row < table.rowCount(); ++row)
        if (trimmedCell(table, 0, row) == text)
            return row;
    return -1;
}

// The title rows before the one starting with "LogL: ", joined by blanks (the title is wrapped).
std::string titleOf(Table &table)
{
    std::string title;
    for (int row = 0; row < table.rowCount(); ++row) {
        const std::string text = trimmedCell(table, 0, row);
        if (text.rfind("LogL: ", 0) == 0)
            break;
        title += (title.empty() ? "" : " ") + text;
    }
    return title;
}

bool tableHas(Table &table, const std::string &text)
{
    return table.textForm(false).toStdString().find(text) != std::string::npos;
}

class LoglViewTest : public LoglTest {
protected:
    // The probit; its scores as @DERIV series for the coefficients listed (1-based).
    LogL &probit(std::initializer_list<int> analytic)
    {
        LogL &l = make({});
        for (const char *line : probitLines)
            l.appendLine(line);
        std::string deriv = "@deriv";
        if (analytic.size() > 0) {
            l.appendLine(probitDerivLines[0]);
            for (const int i : analytic) {
                l.appendLine(probitDerivLines[i]);
                deriv += " c(" + std::to_string(i) + ") g" + std::to_string(i);
            }
            l.appendLine(vstring(deriv));
        }
        return l;
    }
    void estimateProbit()
    {
        setCoefficients({0, 0, 0, 0});
        ASSERT_EQ(estimate({"C=1e-12"}), "");
    }
};

// The summary at zero coefficients over the workfile sample: the scores' sums and means and
// (sum g g')^-1 sum g from R, with user, numeric (steps of 1e-10 at zero: five digits) and
// mixed derivatives; at the estimates the sums vanish.
TEST_F(LoglViewTest, GradientSummaryAgainstR)
{
    loadSpector();
    const struct {
        std::initializer_list<int> analytic;
        double tolerance;
        const char *line;
        const char *numericLine;
    } cases[] = {
        {{1, 2, 3, 4}, 1e-7, "Computed using user specified derivatives", nullptr},
        {{}, 1e-4, nullptr, "Uses accurate numeric derivatives where necessary"},
        {{1, 3},
         1e-4,
         "Computed using user specified derivatives where provided",
         "Uses accurate numeric derivatives where necessary"},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.analytic.size());
        LogL &l = probit(cs.analytic);
        setCoefficients({0, 0, 0, 0});
        std::unique_ptr<DenseTable> table = l.gradientSummaryView();
        ASSERT_NE(table, nullptr) << errorMessageText().text();
        EXPECT_EQ(titleOf(*table),
                  "Gradient of objective function at current parameters (invalid estimates)");
        const int named = rowOf(*table, "LogL: Untitled");
        ASSERT_GT(named, 0);
        EXPECT_EQ(cellOf(*table, 0, named + 1), "Method: Maximum likelihood");
        EXPECT_EQ(tableHas(*table, "Computed using"), cs.line != nullptr);
        if (cs.line)
            EXPECT_TRUE(tableHas(*table, cs.line));
        EXPECT_EQ(tableHas(*table, "Uses accurate"), cs.numericLine != nullptr);
        const int head = rowOf(*table, "Coefficient");
        ASSERT_GT(head, 0);
        EXPECT_EQ(trimmedCell(*table, 3, head), "Newton Dir.");
        for (int i = 1; i <= 4; ++i) {
            const int row = head + 1 + i;
            const std::string at = std::to_string(i);
            EXPECT_EQ(trimmedCell(*table, 0, row), "C(" + at + ")");
            EXPECT_LT(relative(numberOf(*table, 1, row), gradientRef("zero_sum" + at)),
                      cs.tolerance);
            EXPECT_LT(relative(numberOf(*table, 2, row), gradientRef("zero_mean" + at)),
                      cs.tolerance);
            EXPECT_LT(relative(numberOf(*table, 3, row), gradientRef("zero_newton" + at)),
                      cs.tolerance);
            const bool user =
                std::find(cs.analytic.begin(), cs.analytic.end(), i) != cs.analytic.end();
            EXPECT_EQ(cellOf(*table, 4, row), user ? "    - user -" : "    - numeric -");
        }
        // The coefficients stay where they were.
        EXPECT_EQ(coef(2), 0.0);
    }

    // At the estimates.
    LogL &l = probit({1, 2, 3, 4});
    estimateProbit();
    setCoefficients({1, 1, 1, 1});
    std::unique_ptr<DenseTable> table = l.gradientSummaryView();
    ASSERT_NE(table, nullptr) << errorMessageText().text();
    EXPECT_EQ(titleOf(*table), "Gradient of objective function at estimated parameters");
    const int head = rowOf(*table, "Coefficient");
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(std::fabs(numberOf(*table, 1, head + 2 + i)), 1e-6) << i;
    EXPECT_EQ(coef(1), 1.0);
}

// Two coefficients with the same scores make the outer product singular: error 15, no table.
TEST_F(LoglViewTest, SingularOuterProductGivesNoSummary)
{
    loadSpector();
    make({"xb = c(1) + c(2) + c(3)*gpa",
          "lf = grade*log(@cnorm(xb)) + (1 - grade)*log(1 - "
          "@cnorm(xb))",
          "@logl lf"});
    setCoefficients({0, 0, 0});
    EXPECT_EQ(logl->gradientSummaryView(), nullptr);
    EXPECT_EQ(errorCode(), 15);
    clearError();
}

// The check table: steps, values, both sums and the largest differences; a @DERIV series
// with its sign flipped shows -2 g2 at its largest (R); without @DERIV series NA columns.
TEST_F(LoglViewTest, DerivativeCheck)
{
    loadSpector();
    LogL &l = probit({1, 2, 3, 4});
    estimateProbit();
    ASSERT_TRUE(l.rename(vstring("L1"), true, true));
    std::unique_ptr<DenseTable> table = l.checkDerivativesView();
    ASSERT_NE(table, nullptr) << errorMessageText().text();
    EXPECT_EQ(cellOf(*table, 0, 0), "Log-Likelihood derivative testing");
    EXPECT_EQ(cellOf(*table, 0, 1), "LogL: L1");
    EXPECT_EQ(cellOf(*table, 0, 2), "Two-sided accurate numeric derivatives");
    EXPECT_EQ(cellOf(*table, 0, 3), "Evaluated at estimated parameters");
    int row = rowOf(*table, "Coefficient");
    ASSERT_EQ(row, 5);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(trimmedCell(*table, 1, row + i), "G" + std::to_string(i));
        EXPECT_NEAR(numberOf(*table, 2, row + i), 1.49e-8, 1e-10);
        EXPECT_NEAR(numberOf(*table, 3, row + i), 1e-10, 1e-16);
        EXPECT_LT(
            relative(numberOf(*table, 4, row + i), gradientRef("est_coef" + std::to_string(i))),
            1e-6);
    }
    EXPECT_EQ(trimmedCell(*table, 3, row + 6), "Maximum Difference*");
    row = rowOf(*table, "Coefficient", row + 1);
    ASSERT_GT(row, 0);
    for (int i = 1; i <= 4; ++i) {
        const double numeric = numberOf(*table, 1, row + i);
        const double user = numberOf(*table, 2, row + i);
        // The numeric steps (1.5e-8 |b|, 7.7e-10 for C(3)) leave rounding of some 1e-7 in
        // each of the 32 terms.
        EXPECT_NEAR(numeric, user, 1e-5) << i;
        EXPECT_LT(std::fabs(user), 1e-6) << i;
    }
    const int note = rowOf(*table, "*Note: analytic and numeric derivatives may differ slightly at "
                                   "estimated");
    ASSERT_GT(note, 0);
    EXPECT_EQ(cellOf(*table, 0, note + 1), "parameters due to limits on numeric precision");

    // C(2)'s score with its sign flipped.
    logl->appendLine("g2 = -lam*gpa");
    table = l.checkDerivativesView();
    ASSERT_NE(table, nullptr) << errorMessageText().text();
    row = rowOf(*table, "Coefficient", 6);
    EXPECT_LT(relative(numberOf(*table, 3, row + 2), gradientRef("flip_absolute2")), 1e-6);
    EXPECT_LT(relative(numberOf(*table, 4, row + 2), gradientRef("flip_percent2")), 1e-6);
    EXPECT_LT(std::fabs(numberOf(*table, 3, row + 1)), 1e-4);

    // No @DERIV series, unestimated, at zero over a workfile sample of 20 students.
    LogL &plain = probit({});
    setCoefficients({0, 0, 0, 0});
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1901 1920"), 0));
    table = plain.checkDerivativesView();
    ASSERT_NE(table, nullptr) << errorMessageText().text();
    EXPECT_EQ(cellOf(*table, 0, 3), "Evaluated at current parameters (invalid estimates)");
    EXPECT_EQ(plain.sampleText.toStdString(), "1901 1920");
    EXPECT_FALSE(tableHas(*table, "*Note"));
    row = rowOf(*table, "Coefficient", 6);
    for (int i = 1; i <= 4; ++i) {
        const double expected = gradientRef("zero20_sum" + std::to_string(i));
        // Steps of 1e-10 at zero: five digits, 1e-5 near a zero sum.
        EXPECT_NEAR(numberOf(*table, 1, row + i), expected, 1e-4 * std::fabs(expected) + 1e-5);
        for (int col = 2; col <= 4; ++col)
            EXPECT_TRUE(isNA(numberOf(*table, col, row + i))) << col;
    }
}

// GRADS(T) is the scores at the estimates over the estimation sample (R); GRADS(G) a graph of
// one line per coefficient without NA, titled at 24 points; G wins over T.
TEST_F(LoglViewTest, GradientSheetAndGraph)
{
    loadSpector();
    const auto scores = readCsv("logl_gradients_scores.csv");
    for (const bool analytic : {true, false}) {
        SCOPED_TRACE(analytic);
        LogL &l = analytic ? probit({1, 2, 3, 4}) : probit({});
        estimateProbit();
        // The views work at the stored estimates: R's, so that the scores compare exactly.
        for (int i = 0; i < 4; ++i)
            l.coefficients->storage()[i] = gradientRef("est_coef" + std::to_string(i + 1));
        setCoefficients({0.5, 0.5, 0.5, 0.5});
        int code = loglViewGradients;
        const vstring sheetOption[] = {vstring("t")};
        std::unique_ptr<viewObject> view(l.runCommand(code, sheetOption, vstring()));
        EXPECT_EQ(code, loglViewOutput);
        auto *sheet = dynamic_cast<GroupDisplaySheet *>(view.get());
        ASSERT_NE(sheet, nullptr) << errorMessageText().text();
        EXPECT_FALSE(sheet->isLive());
        EXPECT_EQ(sheet->title().toStdString(), "Gradients at estimated parameters");
        ASSERT_EQ(sheet->rowCount(), 33);
        EXPECT_EQ(trimmedCell(*sheet, 1, 0), "C(1)");
        for (int obs = 0; obs < 32; ++obs)
            for (int i = 0; i < 4; ++i) {
                const double expected =
                    scores.at("GRAD" + std::to_string(i + 1))[static_cast<std::size_t>(obs)];
                EXPECT_NEAR(numberOf(*sheet, i + 1, obs + 1), expected,
                            (analytic ? 1e-8 : 1e-6) * std::max(1.0, std::fabs(expected)))
                    << obs << " " << i;
            }
        EXPECT_EQ(coef(1), 0.5);

        graphRecorder().clear();
        const vstring both[] = {vstring("T"), vstring("G")};
        code = loglViewGradients;
        view.reset(l.runCommand(code, both, vstring()));
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        const auto &graphs = graphRecorder().graphs();
        ASSERT_EQ(graphs.size(), 5u);
        ASSERT_EQ(graphs[0].texts.size(), 1u);
        EXPECT_EQ(graphs[0].texts[0].text.toStdString(), "Gradients at estimated parameters");
        EXPECT_EQ(graphs[0].texts[0].points, 24);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(graphs[i].parent, 0);
            ASSERT_EQ(graphs[i].names.size(), 1u);
            EXPECT_EQ(graphs[i].names[0].toStdString(), "C(" + std::to_string(i) + ")");
            EXPECT_EQ(graphs[i].first, 0);
            EXPECT_EQ(graphs[i].last, 31);
            for (const double value : graphs[i].values[0])
                EXPECT_FALSE(isNA(value));
        }
        EXPECT_EQ(coef(1), 0.5);
    }
}

// MAKEGRADS: named and GRAD series with the group of N=; values outside the estimation
// sample kept; a lagged name, an unestimated object; an unnamed group in a program.
TEST_F(LoglViewTest, MakeGradientSeries)
{
    loadSpector();
    const auto scores = readCsv("logl_gradients_scores.csv");
    LogL &l = probit({1, 2, 3, 4});
    // Never estimated.
    int code = loglProcMakeGradients;
    const vstring named[] = {vstring("N=GG")};
    (void)l.runCommand(code, named, vstring("g1"));
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_EQ(errorSubject(), "LogL");
    clearError();

    estimateProbit();
    for (int i = 0; i < 4; ++i)
        l.coefficients->storage()[i] = gradientRef("est_coef" + std::to_string(i + 1));
    addSeries("H1", std::vector<double>(32, 7.0));
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1901 1920"), 0)) << errorMessageText().text();
    (void)l.runCommand(code, named, vstring("gg1"));
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // The series of the full-sample estimates, GG1 then GRAD01 .. GRAD03.
    auto *group = dynamic_cast<series_list *>(wf->findObject("GG", 0, false));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->count(), 4);
    const char *names[] = {"GG1", "GRAD01", "GRAD02", "GRAD03"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(group->getMemberText(i).toStdString(), names[i]);
        auto *made = dynamic_cast<series *>(wf->findObject(names[i], 0, false));
        ASSERT_NE(made, nullptr) << names[i];
        for (int obs = 0; obs < 32; ++obs) {
            const double expected =
                scores.at("GRAD" + std::to_string(i + 1))[static_cast<std::size_t>(obs)];
            EXPECT_NEAR(made->storage()[obs], expected, 1e-8 * std::max(1.0, std::fabs(expected)));
        }
    }

    // Over an estimation sample of 28: an existing series keeps the other observations.
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1905 1932"), 0));
    setCoefficients({0, 0, 0, 0});
    ASSERT_EQ(estimate({"C=1e-12"}), "");
    const vstring none[] = {vstring()};
    code = loglProcMakeGradients;
    (void)l.runCommand(code, none, vstring("h1"));
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    auto *g1 = dynamic_cast<series *>(wf->findObject("H1", 0, false));
    ASSERT_NE(g1, nullptr);
    for (int obs = 0; obs < 32; ++obs)
        if (obs >= 4)
            EXPECT_NE(g1->storage()[obs], 7.0) << obs;
        else
            EXPECT_EQ(g1->storage()[obs], 7.0) << obs;
    EXPECT_NE(wf->findObject("GRAD04", 0, false), nullptr);

    // A lead or lag in the names.
    for (const char *bad : {"h1(-1)", "h1 h2(1)"}) {
        code = loglProcMakeGradients;
        (void)l.runCommand(code, none, vstring(bad));
        EXPECT_EQ(errorCode(), errNotAllowed) << bad;
        EXPECT_EQ(errorSubject(), "Leads and lags");
        EXPECT_TRUE(errorMessageText().toStdString().find("in output series list") !=
                    std::string::npos);
        clearError();
    }

    // In a program the unnamed group goes, its series stay.
    programState().programRunning = true;
    code = loglProcMakeGradients;
    (void)l.runCommand(code, none, vstring("p1 p2 p3 p4"));
    programState().programRunning = false;
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_NE(wf->findObject("P4", 0, false), nullptr);
}

// --- The estimation dialog ----------------------------------------------------------------

class LoglDialogTest : public LoglViewTest {
protected:
    void SetUp() override
    {
        LoglViewTest::SetUp();
        registerMLEstimationDialog();
    }
    static std::string field(platform::Dialog &dialog, int id)
    {
        auto *edit = dynamic_cast<platform::Edit *>(dialog.control(id));
        return edit ? edit->text() : std::string("(no field)");
    }
    int runsOf(const std::string &name)
    {
        int count = 0;
        for (const auto &ran : driver.dialogs().runs())
            count += ran.templateName == name ? 1 : 0;
        return count;
    }
    std::vector<std::string> optionWords() const
    {
        std::vector<std::string> words;
        for (const vstring &option : logl->options)
            if (!option.isEmpty())
                words.push_back(option.toStdString());
        return words;
    }

    platform::TestDriver driver;
};

// Bad fields bring the dialog back with the settings' defaults (the sample: the workfile's)
// and the last message on the status line; Cancel then changes nothing and clears it.
TEST_F(LoglDialogTest, BadFieldsComeBackWithDefaultsAndCancelChangesNothing)
{
    loadSpector();
    LogL &l = probit({1, 2, 3, 4});
    estimateProbit();
    const std::vector<std::string> before = optionWords();
    const double logLikelihood = l.logLikelihood;
    std::string iterations, convergence, sampleText, status;
    driver.scriptDialog("MLAdvEst")
        .type(mlIterationsEdit, "0")
        .type(mlConvergenceEdit, "0")
        .type(mlSampleEdit, "")
        .press(1);
    driver.scriptDialog("MLAdvEst").then([&](platform::Dialog &dialog) {
        iterations = field(dialog, mlIterationsEdit);
        convergence = field(dialog, mlConvergenceEdit);
        sampleText = field(dialog, mlSampleEdit);
        status = platform::statusText();
        dialog.EndDialog(2);
    });
    EXPECT_FALSE(l.estimateFromDialog());
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(runsOf("MLAdvEst"), 2);
    EXPECT_EQ(iterations, formatInt(zolvinIni().maxIterations).toStdString());
    EXPECT_EQ(convergence, formatNumber(zolvinIni().convergenceTolerance).toStdString());
    EXPECT_EQ(sampleText, "1901 1932");
    EXPECT_EQ(status, "Please provide a valid estimation sample");
    EXPECT_EQ(platform::statusText(), "");
    EXPECT_TRUE(l.hasEstimates());
    EXPECT_EQ(l.logLikelihood, logLikelihood);
    EXPECT_EQ(optionWords(), before);

    // The two number fields alone: the convergence message is the last one.
    driver.scriptDialog("MLAdvEst")
        .type(mlIterationsEdit, "0")
        .type(mlConvergenceEdit, "0")
        .press(1);
    driver.scriptDialog("MLAdvEst").then([&](platform::Dialog &dialog) {
        status = platform::statusText();
        dialog.EndDialog(2);
    });
    EXPECT_FALSE(l.estimateFromDialog());
    EXPECT_EQ(status, "Convergence criterion must be positive number");
}

// BHHH, Speed, Display settings and 50 iterations become the options in order and the BHHH
// method line; the dialog's estimation starts from PARAM's values, ML from the coefficients.
TEST_F(LoglDialogTest, AnswerBecomesTheOptionsAndParamStartsTheDialogsEstimation)
{
    loadSpector();
    LogL &l = probit({1, 2, 3, 4});
    l.appendLine("param c(1) 0.5");
    setCoefficients({0, 0, 0, 0});
    bool numericEnabled = true;
    driver.scriptDialog("MLAdvEst")
        .then([&](platform::Dialog &dialog) {
            numericEnabled = dialog.control(mlNumericOnlyCheck)->isEnabled();
            return true;
        })
        .check(mlBhhhRadio)
        .check(mlSpeedRadio)
        .check(mlShowSettingsCheck)
        .type(mlIterationsEdit, "50")
        .type(mlConvergenceEdit, "1e-8")
        .press(1);
    ASSERT_TRUE(l.estimateFromDialog()) << errorMessageText().text();
    EXPECT_FALSE(numericEnabled);
    EXPECT_EQ(optionWords(),
              (std::vector<std::string>{"B", "M=50", "C=1e-08", "DERIV=F", "+SHOWOPTS"}));
    EXPECT_EQ(mlAdvEstTransfer().bhhh, 1);
    EXPECT_EQ(mlAdvEstTransfer().marquardt, 0);
    EXPECT_EQ(mlAdvEstTransfer().speed, 1);
    EXPECT_EQ(mlAdvEstTransfer().accuracy, 0);
    std::unique_ptr<DenseTable> table = l.outputTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(cellOf(*table, 0, 1), "Method: Maximum Likelihood (BHHH)");
    const std::vector<std::string> lines = notes();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], "Initial Values: C(1)=0.50000, C(2)=0.00000, C(3)=0.00000, "
                        "C(4)=0.00000");
    EXPECT_LT(relative(l.coefficients->storage()[1], refValue("probit_coef2")), 1e-4);

    // The ML command keeps the options and starts from the coefficients as they are.
    setCoefficients({0, 0, 0, 0});
    std::vector<vstring> none;
    ASSERT_TRUE(l.estimate(none)) << errorMessageText().text();
    ASSERT_GE(notes().size(), 5u);
    EXPECT_EQ(notes()[4], "Initial Values: C(1)=0.00000, C(2)=0.00000, C(3)=0.00000, "
                          "C(4)=0.00000");

    // The next dialog shows the options kept.
    std::string iterations;
    int bhhh = 0;
    driver.scriptDialog("MLAdvEst").then([&](platform::Dialog &dialog) {
        iterations = field(dialog, mlIterationsEdit);
        bhhh = dynamic_cast<platform::Button *>(dialog.control(mlBhhhRadio))->isChecked();
        dialog.EndDialog(2);
    });
    EXPECT_FALSE(l.estimateFromDialog());
    EXPECT_EQ(iterations, "50");
    EXPECT_EQ(bhhh, 1);
}

} // namespace
} // namespace zolvin
