// model_stochastic_test.cpp: stochastic solves: Klein's model I against an independent simulation
// in R (model/testdata/klein_stochastic.R), a one-equation model replicated draw for draw by
// model/testdata/stochastic_replication.py (means, S.D.s, P-square and exact bounds, a large
// level), the set-up's covariance sample, innovation covariance and factor, the failure allowance
// of the repetition loop, deviations against Actuals and the mean joined to the history.
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "equation/simulation_coef.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/message_log.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "model/simulation_innov.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/random.h"
#include "output/text_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// An estimated equation as a link sees it: its line with @COEF placeholders,
// its estimates with their covariance (lower triangle by rows) and S.E.
class EstimateStandIn : public nobject {
public:
    // The lower triangle comes packed by rows, n(n+1)/2 values for n estimates: {0.01, 0.001,
    // 0.0004} means variances 0.01 and 0.0004 with a covariance of 0.001 between the two.
    EstimateStandIn(std::string line, std::vector<double> estimates, std::vector<double> lower,
                    double se)
        : line_(std::move(line)), estimates_(std::move(estimates)), lower_(std::move(lower)),
          se_(se)
    {
    }
    int typeCode() const override { return typeEquation; }
    std::int64_t estimationTime() const override { return 1; }
    // Each call builds a new text object and keeps no pointer to it, so it is the caller's from
    // then on.
    nobject *makeRepresentationText(int) override
    {
        auto *text = new TextObject(0);
        text->appendLine(line_);
        text->appendLine("");
        return text;
    }
    // Equation 0 alone has estimates here; another index gets nullptr, and naValue from
    // regressionStandardError.
    nobject *makeSimulationCoef(int equation) override
    {
        if (equation != 0)
            return nullptr;
        const int n = static_cast<int>(estimates_.size());
        auto *made = new SimulationCoef(n);
        auto covariance = std::make_unique<TriangularMatrix>(n);
        // k runs through the packed triangle in step with the loops below: for n = 2 it reads 0
        // into (0,0), 1 into row 1 column 0 and 2 into (1,1). elementAddress takes the column
        // first, then the row, hence (j, i) with j <= i.
        std::size_t k = 0;
        for (int i = 0; i < n; ++i) {
            *made->elementAddress(0, i) = estimates_[static_cast<std::size_t>(i)];
            for (int j = 0; j <= i; ++j)
                *covariance->elementAddress(j, i) = lower_[k++];
        }
        // The covariance belongs to the coefficient object after the move, so the local pointer is
        // empty and must not be used below.
        made->setCovariance(std::move(covariance));
        return made;
    }
    double regressionStandardError(int equation) const override
    {
        return equation == 0 ? se_ : naValue;
    }

private:
    std::string line_;
    std::vector<double> estimates_, lower_;
    double se_;
};

// Fixture with an annual workfile of 40 observations, 1961-2000, in which index i is the year 1961
// + i. Its helpers build data and models, read result series by name and year, and search the
// message log.
class ModelStochasticTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        makeWorkfile(freqAnnual, "1961", "2000");
    }
    // x = t/10 + sin(t), y = c + 0.5 y(-1) + x + 0.3 sin(t^2) from y = c in 1961.
    void replicationData(double constant)
    {
        // t counts from 1, so the year is 1960 + t. With a constant of 1 the second value is 1 +
        // 0.5*1 + (0.2 + sin 2) + 0.3 sin 4 = 2.382. The last term is what an equation without it
        // leaves as a nonzero residual over the history.
        std::vector<double> x(40), y(40);
        for (int i = 0; i < 40; ++i) {
            const double t = i + 1;
            x[i] = t / 10 + std::sin(t);
            y[i] = i == 0 ? constant : constant + 0.5 * y[i - 1] + x[i] + 0.3 * std::sin(t * t);
        }
        addSeries("X", x);
        addSeries("Y", y);
    }
    // Builds a compiled model and hands it to the workfile; tests do not delete it. The checks are
    // EXPECTs, so a failing step is recorded and the pointer is still returned. A test with
    // several models in one workfile passes a name for each.
    Model *model(const std::string &text, const char *name = "M1")
    {
        auto *made = new Model(0);
        EXPECT_TRUE(made->rename(vstring(name), true, true));
        EXPECT_TRUE(wf->addObject(made));
        EXPECT_TRUE(made->setText(text));
        made->compile();
        EXPECT_FALSE(errorPending()) << errorCode();
        return made;
    }
    // SOLVEOPT(S=A, R=1000) after RNDSEED(TYPE=MT) 12345 over 1991-2000.
    Model *replicationModel(const char *constant)
    {
        // The constant goes in as text and has to equal the one given to replicationData, or the
        // residuals would be shifted by the difference. The @innov line fixes the innovation S.E.
        // at 0.5.
        Model *m = model(std::string("y = ") + constant + " + 0.5*y(-1) + x\r\n@innov y 0.5\r\n");
        EXPECT_TRUE(m->applySolveOptions(std::vector<vstring>{vstring("S=A"), vstring("R=1000")}));
        // No sample is set in the solve options, so the solve runs over the workfile's current
        // sample.
        EXPECT_TRUE(wf->currentSample()->parse(vstring("1991 2000"), 0));
        // Select the generator before seeding, since the seed is meant for the Mersenne Twister
        // and the reference numbers depend on its sequence.
        selectRandomGenerator(mersenneTwisterType);
        seedRandomGenerator(12345);
        return m;
    }
    // Gives nullptr when no series of that name exists, which callers use to test whether a result
    // was made.
    series *find(const char *name) const
    {
        return dynamic_cast<series *>(wf->findObject(vstring(name), typeSeries, false));
    }
    double value(const char *name, int year) const
    {
        // A missing series reads as -999, so a comparison fails with a visible number and does not
        // dereference null. The offset assumes a workfile starting in 1961 and the year is not
        // range checked.
        series *s = find(name);
        return s ? s->storage()[year - 1961] : -999.0;
    }
    static std::string logText(Model &m)
    {
        // Works on a copy with the carriage returns taken out, so expected strings need not spell
        // the log's line ends.
        std::string text(m.messages().view());
        for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r'))
            text.erase(at, 1);
        return text;
    }
    static bool logHas(Model &m, const std::string &line)
    {
        // A substring search: an expected text may stop before a part that varies, as "successful
        // " does in the repetition lines.
        return logText(m).find(line) != std::string::npos;
    }
    static void expectRelative(double got, double want, double tolerance, const char *what)
    {
        // The tolerance scales with the size of the wanted value: 1e-12 at 7.09 allows about
        // 7e-12. A wanted value of 0 would demand exact equality.
        EXPECT_NEAR(got, want, tolerance * std::abs(want)) << what;
    }
};

// ---- Exact replication ------------------------------------------------------------------------

TEST_F(ModelStochasticTest, ReplicatesTheScriptDrawForDraw)
{
    // The data and the model share the constant 1, so the model's residuals over the history are
    // the 0.3 sin(t^2) terms.
    replicationData(1.0);
    Model *m = replicationModel("1");
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode() << " " << logText(*m);
    struct Row {
        int year;
        double mean, sd, upper, lower;
    };
    // stochastic_replication.py, columns 2-5.
    const Row rows[] = {
        {1991, 7.094879259052081, 0.522565864501954, 8.081392870748152, 5.931399650184184},
        {2000, 10.953438251738719, 0.5708407214189172, 12.008264453871478, 9.769145202408076},
    };
    // The result names end in M for the mean, S for the S.D., H for the upper and L for the lower
    // bound.
    for (const Row &r : rows) {
        expectRelative(value("Y_0M", r.year), r.mean, 1e-12, "mean");
        expectRelative(value("Y_0S", r.year), r.sd, 1e-9, "S.D.");
        expectRelative(value("Y_0H", r.year), r.upper, 1e-12, "upper");
        expectRelative(value("Y_0L", r.year), r.lower, 1e-12, "lower");
    }
    // The mean joins the actual history; the report lines of R = 1000.
    EXPECT_EQ(value("Y_0M", 1990), value("Y", 1990));
    // 1961 and 1990 are the two ends of the history before the solve range; both must carry the
    // actual value exactly.
    EXPECT_EQ(value("Y_0M", 1961), value("Y", 1961));
    // Progress is reported in blocks of 200, so 1000 repetitions make five lines; the first and
    // the last are checked.
    EXPECT_TRUE(logHas(*m, "\tRepetitions 1-200: successful ")) << logText(*m);
    EXPECT_TRUE(logHas(*m, "\tRepetitions 801-1000: successful "));
    EXPECT_TRUE(logHas(*m, "1000 successful repetitions,  0 failure(s)"));
    // The solve starts in 1991, so the covariance sample ends one year earlier.
    EXPECT_TRUE(logHas(*m, "\tSample: 1961  1990"));
    // Comes from the @innov line: its S.E. of 0.5 replaces the variance found from the residuals.
    EXPECT_TRUE(logHas(*m, "\tMatrix scaled to equation specified variances"));
    EXPECT_FALSE(logHas(*m, "Simulation terminated"));

    // The same seed gives the same bits.
    std::vector<double> first;
    // Collects 40 values, four series by ten years. The loops after the second solve must run in
    // the same order, because k pairs the values by position alone.
    for (const char *name : {"Y_0M", "Y_0S", "Y_0H", "Y_0L"})
        for (int year = 1991; year <= 2000; ++year)
            first.push_back(value(name, year));
    // Copied values are needed because the second solve writes to the same series names.
    seedRandomGenerator(12345);
    m->solve();
    ASSERT_FALSE(errorPending());
    std::size_t k = 0;
    for (const char *name : {"Y_0M", "Y_0S", "Y_0H", "Y_0L"})
        for (int year = 1991; year <= 2000; ++year)
            EXPECT_TRUE(expr_testing::sameBits(value(name, year), first[k++])) << name << year;
}

TEST_F(ModelStochasticTest, ExactBoundsAreHazenQuantilesOfThePaths)
{
    // Data, model and seed are those of the replication test, so the paths are the same and just
    // the way the bounds are found differs.
    replicationData(1.0);
    Model *m = replicationModel("1");
    // Switches from the running P-square estimate to quantiles of the stored draws. Hazen's rule
    // puts probability p at position 1000p + 0.5 among 1000 sorted values and interpolates between
    // neighbours.
    m->solveSpec().boundsFromAllDraws = 1;
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    // stochastic_replication.py, columns 6-7 (numpy.quantile method "hazen").
    expectRelative(value("Y_0H", 1991), 8.126487395781592, 1e-12, "upper 1991");
    expectRelative(value("Y_0L", 1991), 6.014570824838939, 1e-12, "lower 1991");
    // The P-square estimate of this bound in the replication test is 12.00826, so the two methods
    // are told apart well outside the tolerance.
    expectRelative(value("Y_0H", 2000), 12.002174308413288, 1e-12, "upper 2000");
    expectRelative(value("Y_0L", 2000), 9.786362305580415, 1e-12, "lower 2000");
}

TEST_F(ModelStochasticTest, StandardDeviationSurvivesLargeLevels)
{
    // Levels near 1e8: sums of squares of the raw values would cancel (the
    // script's one-pass formula gives 4.29 and 0 here); the two-pass S.D.
    replicationData(5e7);
    // A constant c with a lag coefficient of 0.5 settles near 2c, here 1e8. A thousand squares
    // then sum to about 1e19, where doubles lie 2048 apart, while the squared deviations sum to
    // only about 273 and would be lost.
    Model *m = replicationModel("50000000");
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    expectRelative(value("Y_0M", 1991), 100000005.04831305, 1e-14, "mean 1991");
    // Doubles near 1e8 are about 1.5e-8 apart, so each path value is rounded by up to some 1e-8.
    // That is why this S.D. is held to 1e-6 and not to the 1e-9 used at small levels.
    expectRelative(value("Y_0S", 1991), 0.5225658645330881, 1e-6, "S.D. 1991");
    expectRelative(value("Y_0S", 2000), 0.5708407211221768, 1e-6, "S.D. 2000");
}

// ---- Set-up -----------------------------------------------------------------------------------

TEST_F(ModelStochasticTest, CovarianceSampleEndsBeforeTheSolveStart)
{
    replicationData(1.0);
    Model *m = model("y = 1 + 0.5*y(-1) + x\r\n");
    struct Case {
        const char *solveSample;
        const char *option;
        const char *expected;
    };
    // An explicit option wins. Otherwise the sample runs up to the year before the solve start if
    // that leaves at least ten observations: a start in 1971 leaves 1961-1970, exactly ten, while
    // 1970 leaves nine and falls back to @ALL.
    const Case cases[] = {
        {"1985 2000", "", "1961  1984"}, // 25th observation
        {"1971 2000", "", "1961  1970"}, // 11th
        {"1970 2000", "", "@ALL"},       // 10th
        {"", "", "@ALL"},                // the workfile's sample starts at the first
        {"1985 2000", "1970 1980", "1970 1980"},
    };
    // Nothing is solved; the text is worked out from the two options. Both are set in each round
    // so that no case inherits a value from the one before.
    for (const Case &c : cases) {
        m->solveSpec().sampleText = vstring(c.solveSample);
        m->solveSpec().innovationSampleText = vstring(c.option);
        EXPECT_EQ(m->innovationSampleText(), vstring(c.expected)) << c.solveSample;
    }
}

// Data with known residuals, so that covariances can be computed by hand beside those of the
// set-up. The two equations have different numbers of residuals on purpose, which brings out the
// choice of divisor.
class ModelCovarianceTest : public ModelStochasticTest {
protected:
    // Y1 = X1 + r1 (30 residuals, 1961-1990), Y2 = X2 + r2 (20, 1971-1990).
    void SetUp() override
    {
        ModelStochasticTest::SetUp();
        // Y2 starts out as NA throughout; the loop fills it from index 10, leaving 1961-1970
        // missing.
        std::vector<double> x1(40), x2(40), y1(40), y2(40, naValue);
        for (int i = 0; i < 40; ++i) {
            x1[i] = i;
            x2[i] = 2.0 * i;
            // Both residual lists get 40 entries so that they share the index of the series. The
            // first ten of r2 never reach Y2, and the hand computations have to skip them.
            r1.push_back(std::sin(1.3 * i + 0.2));
            r2.push_back(std::cos(0.7 * i * i));
            y1[i] = x1[i] + r1[i];
            if (i >= 10)
                y2[i] = x2[i] + r2[i];
        }
        addSeries("X1", x1);
        addSeries("X2", x2);
        addSeries("Y1", y1);
        addSeries("Y2", y2);
        // A copy of Y1 under another name, for the test of identical residuals.
        addSeries("Y4", y1);
        // With a solve start of 1991 the covariance sample is 1961-1990. Changing this sample
        // changes the counts of 30 and 20 used in the tests.
        ASSERT_TRUE(wf->currentSample()->parse(vstring("1991 2000"), 0));
    }
    // S = F F' from the set-up's factor.
    static std::vector<std::vector<double>> product(const SimulationInnov &innov)
    {
        // Comparing F F' with the wanted covariance leaves the signs and the layout of F open. F
        // may have fewer columns than rows, so the inner sum runs to the rank.
        const int n = innov.length();
        std::vector<std::vector<double>> s(n, std::vector<double>(n, 0.0));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int c = 0; c < innov.factorRank(); ++c)
                    s[i][j] += innov.factorAt(i, c) * innov.factorAt(j, c);
        return s;
    }
    // Filled by SetUp. Googletest makes a new fixture for each test, so the push_backs do not pile
    // up between tests.
    std::vector<double> r1, r2;
};

TEST_F(ModelCovarianceTest, ResidualProductsOverTheLargerCount)
{
    struct Case {
        int diagonal;
        int scale;
        double multiplier;
    };
    // The models stay in the workfile together, so each round needs its own name.
    const char *names[] = {"MOD1", "MOD2", "MOD3"};
    int k = 0;
    for (const Case &c : {Case{0, 0, 1.0}, Case{1, 0, 1.0}, Case{0, 0, 2.5}}) {
        Model *m = model("y1 = x1\r\ny2 = x2\r\n", names[k++]);
        m->solveSpec().stochastic = 1;
        // Without scaling, the variances remain those of the residuals, which is what is compared
        // below.
        m->solveSpec().scaleVariances = c.scale;
        m->solveSpec().diagonalCovariance = c.diagonal;
        m->solveSpec().covarianceMultiplier = c.multiplier;
        // beginSolve performs the set-up alone and returns 1 on success. The innovations then
        // exist until endSolve, so they can be inspected without running repetitions.
        ASSERT_EQ(m->beginSolve(), 1) << errorCode();
        const SimulationInnov *innov = m->simulationInnov();
        ASSERT_NE(innov, nullptr);
        // The cross product can use only the 20 years where both residuals exist, yet it is
        // divided by 30, the larger of the two counts. The variances are divided by their own
        // counts, 30 and 20.
        double s11 = 0, s22 = 0, s12 = 0;
        for (int i = 0; i < 30; ++i) {
            s11 += r1[i] * r1[i];
            if (i >= 10) {
                s22 += r2[i] * r2[i];
                s12 += r1[i] * r2[i];
            }
        }
        const double want[2][2] = {
            {s11 / 30 * c.multiplier, c.diagonal ? 0 : s12 / 30 * c.multiplier},
            {c.diagonal ? 0 : s12 / 30 * c.multiplier, s22 / 20 * c.multiplier}};
        const auto s = product(*innov);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                EXPECT_NEAR(s[i][j], want[i][j], 1e-13) << i << j << " diag " << c.diagonal;
        // Comparing two truth values checks both ways: the line must be there in the case that
        // asks for it and absent in the others.
        EXPECT_EQ(logHas(*m, "Calculating Diagonal Innovation Covariance Matrix"), c.diagonal == 1);
        EXPECT_EQ(logHas(*m, "\tMatrix multiplied by 2.5"), c.multiplier == 2.5);
        // After this call the pointer in innov is stale; the model returns nullptr and its
        // equations read a shift of 0.
        m->endSolve();
        EXPECT_EQ(m->simulationInnov(), nullptr);
        for (EqNode *node : m->equationArray())
            EXPECT_EQ(node->currentInnovation(), 0.0);
    }
}

TEST_F(ModelCovarianceTest, ProductsAddUpObservationByObservation)
{
    // Five equations over 1961-1990 (30 observations: blocks of four and two
    // left over), residuals missing in 1975 and in 1983: each
    // element is the sum of its products in the order of the observations,
    // products with a missing factor left out, to the bit.
    std::vector<std::vector<double>> r(5, std::vector<double>(40));
    std::string text;
    for (int e = 0; e < 5; ++e) {
        std::vector<double> x(40), y(40);
        for (int i = 0; i < 40; ++i) {
            x[i] = i;
            r[e][i] = std::sin(0.9 * i * (e + 1) + e);
            y[i] = x[i] + r[e][i];
        }
        // These gaps are indexes 14 and 22, inside the sample. Each of the two equations is left
        // with 29 residuals and the other three have 30.
        if (e == 2)
            y[1975 - 1961] = naValue;
        if (e == 4)
            y[1983 - 1961] = naValue;
        // (x + r) - x is in general not the r put in, since the sum was rounded. A bitwise
        // comparison needs the value the solver gets. Where y is NA the residual becomes NaN.
        for (int i = 0; i < 40; ++i)
            r[e][i] = y[i] - x[i]; // as the residual form computes it
        const std::string k = std::to_string(e);
        addSeries(("XP" + k).c_str(), x);
        addSeries(("YP" + k).c_str(), y);
        text += "yp" + k + " = xp" + k + "\r\n";
    }
    Model *m = model(text, "MP");
    m->solveSpec().stochastic = 1;
    m->solveSpec().scaleVariances = 0;
    ASSERT_EQ(m->beginSolve(), 1) << errorCode();
    // A sample built apart from the workfile's current one, which stays at the solve range
    // 1991-2000.
    sample smpl(wf->obsCount(), wf->dates());
    ASSERT_TRUE(smpl.parse(vstring("1961 1990"), 0));
    const std::unique_ptr<TriangularMatrix> s = m->innovationCovariance(smpl, 5, false);
    ASSERT_NE(s, nullptr);
    for (int f = 0; f < 5; ++f)
        for (int g = f; g < 5; ++g) {
            // Equations 2 and 4 have 29 residuals each but only 28 common years: 28 products are
            // added and divided by 29. For equations 0 and 2 it is 29 products divided by 30.
            double sum = 0.0;
            int nf = 0, ng = 0;
            for (int i = 0; i < 30; ++i) {
                nf += !std::isnan(r[f][i]);
                ng += !std::isnan(r[g][i]);
                const double product = r[f][i] * r[g][i];
                // A product is NaN when either factor is missing, so this one test drops
                // incomplete pairs.
                if (!std::isnan(product))
                    sum += product;
            }
            const double want = sum / std::max(nf, ng);
            // Floating-point addition depends on the order of the terms. Equal bits therefore show
            // that working in blocks does not change the order in which an element is summed.
            EXPECT_TRUE(expr_testing::sameBits(*s->elementAddress(f, g), want))
                << f << " " << g << " " << *s->elementAddress(f, g) << " " << want;
        }
    m->endSolve();
}

TEST_F(ModelCovarianceTest, AFactorIsReusedOnlyForTheSameCovariance)
{
    Model *m = model("y1 = x1\r\ny2 = x2\r\n");
    m->solveSpec().stochastic = 1;
    m->solveSpec().scaleVariances = 0;
    // Runs one set-up and returns F F' by value, because the factor itself goes away with
    // endSolve. If there are no innovations the result is empty, which the size checks catch
    // before elements are read.
    const auto factorOfASolve = [&] {
        EXPECT_EQ(m->beginSolve(), 1) << errorCode();
        std::vector<std::vector<double>> s;
        if (const SimulationInnov *innov = m->simulationInnov())
            s = product(*innov);
        m->endSolve();
        return s;
    };
    const auto first = factorOfASolve();
    ASSERT_EQ(first.size(), 2u);
    // The same residuals: the same bits.
    const auto again = factorOfASolve();
    // The second set-up may reuse the stored factor or compute it again; either way the result has
    // to be the same to the last bit.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_TRUE(expr_testing::sameBits(again[i][j], first[i][j])) << i << j;
    // Residuals of Y1 doubled: a new factor, variance four times, covariance twice.
    series *y1 = find("Y1");
    ASSERT_NE(y1, nullptr);
    // Changes the series in place, behind the model's back and without recompiling. X1 is i, so
    // the residual becomes 2 r1. A factor kept by mistake would give the old matrix and fail the
    // checks below.
    for (int i = 0; i < 40; ++i)
        y1->storage()[i] = i + 2.0 * r1[i];
    const auto changed = factorOfASolve();
    ASSERT_EQ(changed.size(), 2u);
    // Doubling r1 multiplies its variance by 2*2 = 4 and its covariance with r2 by 2, and leaves
    // the variance of r2 alone.
    EXPECT_NEAR(changed[0][0], 4 * first[0][0], 1e-12);
    EXPECT_NEAR(changed[0][1], 2 * first[0][1], 1e-12);
    EXPECT_NEAR(changed[1][1], first[1][1], 1e-12);
}

TEST_F(ModelCovarianceTest, IdenticalResidualsGiveOneColumnAndEqualDraws)
{
    // Y4 copies Y1 and both equations have X1 on the right, so the covariance is [[v, v], [v, v]]
    // with v = s11 / 30. It is singular, and the set-up must accept it with a factor of one
    // column.
    Model *m = model("y1 = x1\r\ny4 = x1\r\n");
    m->solveSpec().stochastic = 1;
    m->solveSpec().scaleVariances = 0;
    ASSERT_EQ(m->beginSolve(), 1) << errorCode();
    SimulationInnov *innov = m->simulationInnov();
    ASSERT_NE(innov, nullptr);
    EXPECT_EQ(innov->factorRank(), 1);
    double s11 = 0;
    for (int i = 0; i < 30; ++i)
        s11 += r1[i] * r1[i];
    const auto s = product(*innov);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(s[i][j], s11 / 30, 1e-13);
    // A draw returns 0 on success. The seed only makes the test repeatable; no reference number
    // depends on it.
    seedRandomGenerator(3);
    ASSERT_EQ(innov->draw(), 0);
    // Both rows of the factor must be the same for this exact equality to hold. The check for a
    // nonzero value rules out two elements that were simply never filled.
    EXPECT_EQ(*innov->elementAddress(0, 0), *innov->elementAddress(0, 1));
    EXPECT_NE(*innov->elementAddress(0, 0), 0.0);
    // The equations read the draw as their shift.
    EXPECT_EQ(m->equationArray()[0]->currentInnovation(), *innov->elementAddress(0, 0));
    m->endSolve();
}

TEST(SimulationInnovTest, DrawIsTheFactorTimesTheNextNormals)
{
    // Orders with and without rows left over from blocks of four: element i
    // is sum over j of F[i][j] z[j] in increasing j, the z the next r draws.
    for (const int n : {3, 4, 6, 9}) {
        // The diagonal is 2, 3, 4 and so on; the other elements are small, 0.15 at (1,0) and 0.1
        // at (2,0). The diagonal outweighs the rest of each row, so the matrix is positive
        // definite and the rank must equal n.
        auto covariance = std::make_unique<TriangularMatrix>(n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j)
                *covariance->elementAddress(j, i) = i == j ? 2.0 + i : 0.3 / (1 + i + j);
        // The constructor takes over the covariance and factors it at once, which is why the error
        // state and the rank can be checked before a draw.
        SimulationInnov innov(std::move(covariance));
        ASSERT_FALSE(errorPending()) << n;
        const int r = innov.factorRank();
        ASSERT_EQ(r, n);
        selectRandomGenerator(mersenneTwisterType);
        seedRandomGenerator(11);
        ASSERT_EQ(innov.draw(), 0);
        // Seeding again with 11 rewinds the generator, so the loop below gets the same normals
        // that draw consumed.
        seedRandomGenerator(11);
        std::vector<double> z(static_cast<std::size_t>(r));
        for (double &v : z)
            v = drawStandardNormal();
        for (int i = 0; i < n; ++i) {
            double e = 0.0;
            for (int j = 0; j < r; ++j)
                e += innov.factorAt(i, j) * z[static_cast<std::size_t>(j)];
            // Exact equality, not a tolerance: the terms have to be added in the same order,
            // starting from 0, whether or not a row falls in a block of four.
            EXPECT_EQ(innov.storage()[i], e) << n << " " << i;
        }
    }
}

TEST_F(ModelCovarianceTest, EquationsWithoutActuals)
{
    // Y3 has no series: non-stochastic without a specified S.E.; with one of
    // 2 (and the scale option) stochastic with variance 4 and no covariance.
    Model *plain = model("y1 = x1\r\ny3 = x2\r\n");
    plain->solveSpec().stochastic = 1;
    ASSERT_EQ(plain->beginSolve(), 1) << errorCode();
    EXPECT_TRUE(logHas(*plain, "\tActuals for Y3 not found - Equation treated as non-stochastic"));
    // An index of -1 marks an equation without a row in the innovations, so the length is 1
    // although the model has two equations.
    EXPECT_EQ(plain->equationArray()[1]->innovationIndex, -1);
    EXPECT_EQ(plain->simulationInnov()->length(), 1);
    plain->endSolve();

    Model *given = model("y1 = x1\r\ny3 = x2\r\n@innov y3 2\r\n", "M2");
    given->solveSpec().stochastic = 1;
    ASSERT_EQ(given->beginSolve(), 1) << errorCode();
    EXPECT_TRUE(
        logHas(*given, "\tActuals for Y3 not found - Cross equation covariances set to zero"));
    // Y3 has a row this time, because its specified S.E. supplies the variance that missing
    // actuals cannot: 2 squared is 4.
    const auto s = product(*given->simulationInnov());
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[1][1], 4.0, 1e-12);
    EXPECT_NEAR(s[0][1], 0.0, 1e-14);
    // Y1 has no specified S.E.: its own variance stays.
    double s11 = 0;
    for (int i = 0; i < 30; ++i)
        s11 += r1[i] * r1[i];
    EXPECT_NEAR(s[0][0], s11 / 30, 1e-13);
    given->endSolve();

    // No stochastic equation at all: rank 0.
    Model *none = model("@identity y3 = x1 + x2\r\n", "M3");
    // An identity takes no innovation, so a stochastic solve finds nothing to draw and ends in an
    // error, whereas the earlier cases go on with what remains.
    none->solveSpec().stochastic = 1;
    none->solve();
    EXPECT_EQ(errorCode(), errInternal);
    EXPECT_EQ(std::string(errorSubject().view()), "Matrix has rank 0\n");
    // The error was expected; clearing it keeps it from staying pending after the test.
    clearError();
}

// ---- The loop ---------------------------------------------------------------------------------

TEST_F(ModelStochasticTest, FailuresStopAtTheAllowance)
{
    replicationData(1.0);
    std::vector<double> z(40, 1.0);
    addSeries("A", z);
    addSeries("B", z);
    // Simultaneous, and one iteration is never enough.
    Model *m = model("a = 0.5*b + x\r\nb = 0.5*a - x\r\n");
    m->solveSpec().stochastic = 1;
    // The first three flags ask for the mean, the S.D. and the bounds.
    m->solveSpec().trackGrid = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    m->solveSpec().maxIterations = 1;
    m->solveSpec().repetitions = 1000;
    // The run has to end at the fourth failure, well before 0.02 * 1000 = 20 failures have
    // occurred.
    m->solveSpec().failureFraction = 0.02;
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1991 2000"), 0));
    // Bounds of an earlier run must not pass for this one's.
    series *oldUpper = addSeries("A_0H", std::vector<double>(40, 5.0));
    ASSERT_NE(oldUpper, nullptr);
    // Failed repetitions are reported in the log and do not leave a pending error, so a caller has
    // to read the log to learn that the run stopped early.
    m->solve();
    EXPECT_FALSE(errorPending()) << errorCode();
    const std::string log = logText(*m);
    EXPECT_NE(log.find("\tError in repetition 1: "), std::string::npos) << log;
    EXPECT_NE(log.find("\tError in repetition 4: "), std::string::npos);
    EXPECT_EQ(log.find("\tError in repetition 5: "), std::string::npos);
    EXPECT_NE(log.find("Simulation terminated before specified successful repetitions"),
              std::string::npos);
    EXPECT_NE(log.find("0 successful repetitions,  4 failure(s)"), std::string::npos);
    EXPECT_NE(log.find("\tRepetitions 1-4: 4 failure(s) "), std::string::npos);
    // With no successful repetition there is nothing to summarise: the four series must exist and
    // hold NA in the solve range.
    for (const char *name : {"A_0M", "A_0S", "A_0H", "A_0L"}) {
        ASSERT_NE(find(name), nullptr) << name;
        EXPECT_TRUE(isNA(value(name, 1995))) << name;
    }

    // A fraction of 0 allows no failure: the first ends the run.
    m->solveSpec().failureFraction = 0;
    // The second solve starts its failure count afresh and reports one failure, not five.
    m->solve();
    EXPECT_NE(logText(*m).find("0 successful repetitions,  1 failure(s)"), std::string::npos)
        << logText(*m);
}

// ---- Klein's model I against an independent simulation ------------------------------------------

// The columns of a CSV file of model/testdata by name; the first column as text.
std::vector<std::vector<std::string>> readRows(const std::string &file)
{
    // A file that cannot be opened gives no rows and no error here; callers have to check what
    // they get.
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "model/testdata" / file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        // Cells are split at each comma, quoted or not, and quote marks are then removed, so a
        // quoted cell containing a comma would come apart. A header row, if there is one, is
        // returned as row 0.
        for (std::string cell; std::getline(row, cell, ',');) {
            cell.erase(std::remove(cell.begin(), cell.end(), '"'), cell.end());
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

class KleinStochasticTest : public ModelStochasticTest {
protected:
    void SetUp() override
    {
        ModelStochasticTest::SetUp();
        // Replaces the 1961-2000 workfile made by the base class. Index 0 is now 1920, so value(),
        // which subtracts 1961, must not be used in tests of this class.
        makeWorkfile(freqAnnual, "1920", "1941");
        const auto data = readRows("klein.csv");
        ASSERT_GT(data.size(), 1u);
        // Column 0 holds the row's label and is skipped; row 0 has the names. A cell that is
        // neither NA nor a number makes std::stod throw.
        for (std::size_t c = 1; c < data[0].size(); ++c) {
            std::vector<double> values;
            for (std::size_t r = 1; r < data.size(); ++r)
                values.push_back(data[r][c] == "NA" ? naValue : std::stod(data[r][c]));
            std::string upper = data[0][c];
            // The cast to unsigned char is required because toupper is undefined for negative
            // values, which a plain char can have.
            for (char &ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            addSeries(upper.c_str(), values);
        }
        // klein_stochastic.R's rows: variable, year -> deterministic, mean,
        // sd, lower, upper.
        const auto rows = readRows("klein_stochastic.csv");
        // The key is the variable and the year, for instance "cn 1921", and the five numbers
        // behind it keep the order of the file's columns.
        for (std::size_t r = 1; r < rows.size(); ++r) {
            std::vector<double> values;
            for (std::size_t c = 2; c < rows[r].size(); ++c)
                values.push_back(std::stod(rows[r][c]));
            reference[rows[r][0] + " " + rows[r][1]] = values;
        }
        // Seven variables times the 21 years 1921-1941 make 147 rows; a missing or repeated key
        // would change the count.
        ASSERT_EQ(reference.size(), 147u);
    }
    std::map<std::string, std::vector<double>> reference;
};

TEST_F(KleinStochasticTest, MomentsAndBoundsAgreeWithR)
{
    // The 2SLS estimates in full, their standard errors as the innovations'.
    const std::vector<std::string> lines = {
        "cn = 16.5547557653892 + 0.017302211799758*p + 0.216234040484946*p(-1) + "
        "0.81018269759922*w",
        "inv = 20.2782089393809 + 0.150221823898813*p + 0.615943577339844*p(-1) - "
        "0.157787636545478*k(-1)",
        "wp = 1.50029688602846 + 0.438859065137152*x + 0.146673821501541*x(-1) + "
        "0.130395687203757*a",
        "@identity x = cn + inv + g",
        "@identity p = x - tx - wp",
        "@identity k = k(-1) + inv",
        "@identity w = wp + wg",
        "@innov cn 1.13565858960637",
        "@innov inv 1.30714908597909",
        "@innov wp 0.76715532476279"};
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    Model *m = model(text, "KLEIN");
    // Set in the options, this decides the range and not the workfile's sample. It begins in 1921
    // because the equations need lagged values from 1920.
    m->solveSpec().sampleText = vstring("1921 1941");
    // The equations are simultaneous and solved by iteration. The tight criterion keeps the
    // iteration error negligible beside the sampling error being tested.
    m->solveSpec().convergence = 1e-12;
    m->solveSpec().repetitions = 10000;
    m->solveSpec().stochastic = 1;
    m->solveSpec().trackGrid = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    const char *const names[] = {"CN", "INV", "WP", "X", "P", "K", "W"};
    // Runs the whole simulation with the given kind of bounds. Selecting and seeding the generator
    // inside makes both runs use the same draws, and the results are copied because the next run
    // writes to the same series.
    const auto run = [&](int exact) {
        std::map<std::string, std::vector<double>> out;
        m->solveSpec().boundsFromAllDraws = exact;
        selectRandomGenerator(mersenneTwisterType);
        seedRandomGenerator(1921);
        m->solve();
        EXPECT_FALSE(errorPending()) << errorCode() << logText(*m);
        for (const char *name : names)
            for (const char *kind : {"_0M", "_0S", "_0H", "_0L"}) {
                series *s = find((std::string(name) + kind).c_str());
                // Copies the 22 observations 1920-1941. A missing series becomes NA values, which
                // fail the comparisons later and avoid a null pointer here.
                out[std::string(name) + kind] =
                    s ? std::vector<double>(s->storage(), s->storage() + 22)
                      : std::vector<double>(22, naValue);
            }
        return out;
    };
    const auto p2 = run(0);
    const auto exact = run(1);
    const double r = 10000;
    std::vector<double> p2Errors; // |P-square - exact| / S.D.
    for (const char *name : names) {
        std::string lower = name;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (int year = 1921; year <= 1941; ++year) {
            const std::vector<double> &want = reference.at(lower + " " + std::to_string(year));
            // The lower bound comes before the upper one in this file, the reverse of the row
            // order in the replication test.
            const double det = want[0], mean = want[1], sd = want[2], lo = want[3], hi = want[4];
            const int t = year - 1920;
            const double ourMean = exact.at(std::string(name) + "_0M")[t];
            const double ourSd = exact.at(std::string(name) + "_0S")[t];
            const std::string where = std::string(name) + " " + std::to_string(year);
            // Means: 5 Monte Carlo standard errors of the difference, and of
            // the deterministic solution (the model is linear).
            EXPECT_NEAR(ourMean, mean, 5 * std::sqrt((ourSd * ourSd + sd * sd) / r)) << where;
            // With 10,000 draws this is 5 * sd / 100 = 0.05 S.D. The comparison of two simulated
            // means above allows sqrt(2) times as much, about 0.07 S.D.
            EXPECT_NEAR(ourMean, det, 5 * ourSd / std::sqrt(r)) << where;
            // For normal draws the relative standard error of an S.D. is about 1/sqrt(2 * 10000) =
            // 0.7 %, or 1 % for the difference of two runs, so 6 % is a wide margin.
            EXPECT_NEAR(ourSd, sd, 0.06 * sd) << where;
            // Exact bounds within 15 % of the s.d. of R's quantiles.
            EXPECT_NEAR(exact.at(std::string(name) + "_0L")[t], lo, 0.15 * sd) << where;
            EXPECT_NEAR(exact.at(std::string(name) + "_0H")[t], hi, 0.15 * sd) << where;
            // Errors are divided by the S.D. so that variables of different size can be ranked in
            // one list.
            for (const char *kind : {"_0L", "_0H"})
                p2Errors.push_back(std::abs(p2.at(std::string(name) + kind)[t] -
                                            exact.at(std::string(name) + kind)[t]) /
                                   ourSd);
            // The same draws: the same means.
            EXPECT_EQ(p2.at(std::string(name) + "_0M")[t], ourMean) << where;
        }
    }
    // The seven-marker estimate is no order statistic: on normal draws of
    // 10,000 it strays beyond a tenth of the S.D. in about one channel of
    // thirteen (and up to three quarters of it), so the share is checked.
    std::sort(p2Errors.begin(), p2Errors.end());
    // Seven variables, 21 years and two bounds make 294. Index 147 is then the median and index
    // 264 leaves 29 larger values, about a tenth of the list.
    ASSERT_EQ(p2Errors.size(), 294u);
    EXPECT_LT(p2Errors[p2Errors.size() / 2], 0.05);
    EXPECT_LT(p2Errors[p2Errors.size() * 9 / 10], 0.10);
    EXPECT_LT(p2Errors.back(), 0.75);
}

// ---- ARMA errors --------------------------------------------------------------------------------

// y = 1 + 0.5 y(-1) + x holds exactly in the data, so the ARMA terms add no
// disturbance forecast and the solutions differ from the deterministic path
// by the draws alone: filtered through the error process in a dynamic solve,
// raw in a static one (model/testdata/stochastic_arma.py, the error process
// multiplied out by hand there).
TEST_F(ModelStochasticTest, DynamicSolvesFilterTheDrawsThroughArmaErrors)
{
    // Put in place before model() compiles equations with ARMA terms, and taken out again at the
    // end of the test.
    installEquationServices();
    std::vector<double> x(40), y(40);
    for (int i = 0; i < 40; ++i) {
        x[i] = (i + 1) / 10.0 + std::sin(i + 1.0);
        // Unlike replicationData this adds no sin(t^2) term, so the residuals at actual values
        // vanish apart from rounding.
        y[i] = i == 0 ? 1.0 : 1 + 0.5 * y[i - 1] + x[i];
    }
    addSeries("X", x);
    addSeries("Y", y);
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1991 2000"), 0));
    std::map<std::string, std::vector<double>> want; // case -> mean, S.D. by year
    // This file has no header row, so the loop starts with row 0. Its columns are the case, the
    // year, the mean and the S.D.
    for (const auto &row : readRows("stochastic_arma.csv")) {
        ASSERT_EQ(row.size(), 4u);
        auto &values = want[row[0] + " " + row[1]];
        values = {std::stod(row[2]), std::stod(row[3])};
    }
    struct Case {
        const char *name;
        const char *terms;
        int dynamic;
    };
    const Case cases[] = {
        {"ar1ma1", "[AR(1)=0.6, MA(1)=0.3]", 1},
        {"ar1sar2ma2", "[AR(1)=0.5, SAR(2)=0.3, MA(2)=-0.4]", 1},
        {"static", "[AR(1)=0.6, MA(1)=0.3]", 0},
    };
    int k = 0;
    for (const Case &c : cases) {
        const std::string modelName = "ARMA" + std::to_string(k++);
        Model *m = model(std::string("y = 1 + 0.5*y(-1) + x + ") + c.terms + "\r\n@innov y 0.5\r\n",
                         modelName.c_str());
        // Deterministic: the disturbance forecasts start from the residuals
        // at actual values (all 0 here), so the solution is the data.
        m->solveSpec().roundResults = 0;
        m->solveSpec().dynamic = c.dynamic;
        m->solve();
        ASSERT_FALSE(errorPending()) << errorCode() << logText(*m);
        for (int year = 1991; year <= 2000; ++year)
            EXPECT_NEAR(value("Y_0", year), value("Y", year), 1e-12 * value("Y", year))
                << c.name << " " << year;
        // The same compiled model is solved a second time, so the deterministic results have been
        // checked before draws are added.
        m->solveSpec().stochastic = 1;
        m->solveSpec().dynamic = c.dynamic;
        m->solveSpec().repetitions = 20;
        m->solveSpec().trackGrid = {1, 1, 0, 0, 0, 0, 0, 0, 0};
        selectRandomGenerator(mersenneTwisterType);
        seedRandomGenerator(2024);
        m->solve();
        ASSERT_FALSE(errorPending()) << errorCode() << logText(*m);
        // Data that fit exactly give no usable residual variance, so the size of the draws comes
        // from the S.E. of 0.5 on the @innov line.
        EXPECT_TRUE(
            logHas(*m, "\tInsufficient Y innovations - Cross equation covariances set to zero"))
            << logText(*m);
        for (int year = 1991; year <= 2000; ++year) {
            const std::vector<double> &row =
                want.at(std::string(c.name) + " " + std::to_string(year));
            const std::string where = std::string(c.name) + " " + std::to_string(year);
            expectRelative(value("Y_0M", year), row[0], 1e-12, where.c_str());
            expectRelative(value("Y_0S", year), row[1], 1e-9, where.c_str());
        }
        // The histories go with the solve.
        for (const EqNode *node : m->equationArray())
            EXPECT_TRUE(node->armaHistory.empty());
    }
    uninstallEquationServices();
}

// ---- Coefficient and exogenous uncertainty ------------------------------------------------------

// The draws of R = 3 repetitions replayed by hand: per repetition the
// exogenous shocks (observations in order), the coefficient draws, then one
// innovation per period, e = 0.5 z (the specified S.E.).
TEST_F(ModelStochasticTest, RepetitionsDrawShocksCoefficientsThenInnovations)
{
    replicationData(1.0);
    // X is shocked with S.E. 0.1, except 1993 (NA) and 1995 (0).
    std::vector<double> se(40, 0.1);
    // Neither NA nor 0 shocks X, and neither uses up a normal. Each repetition therefore takes 8
    // normals for X, 2 for the coefficients and 10 for the innovations.
    se[1993 - 1961] = naValue;
    se[1995 - 1961] = 0.0;
    addSeries("XSE", se);
    auto *eq = new EstimateStandIn("Y = @COEF(1) + @COEF(2)*Y(-1) + X", {1.0, 0.5},
                                   {0.01, 0.001, 0.0004}, 0.5);
    // The equation is named and put in the workfile before the model is compiled, since the line
    // ":EQ1" refers to it by name.
    ASSERT_TRUE(eq->rename(vstring("EQ1"), true, true));
    ASSERT_TRUE(wf->addObject(eq));
    Model *m = model(":EQ1\r\n");
    m->variables().findVariable(vstring("X"))->setUncertaintyText(vstring("XSE"));
    m->solveSpec().stochastic = 1;
    m->solveSpec().trackGrid = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    m->solveSpec().repetitions = 3;
    m->solveSpec().coefficientUncertainty = 1;
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1991 2000"), 0));
    selectRandomGenerator(mersenneTwisterType);
    seedRandomGenerator(77);
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode() << logText(*m);

    // The replay has to take the normals in exactly the solver's order; one extra or missing draw
    // would shift all that follow.
    seedRandomGenerator(77);
    std::vector<double> sums(10, 0.0);
    for (int r = 0; r < 3; ++r) {
        std::vector<double> x(10);
        for (int year = 1991; year <= 2000; ++year) {
            // NaN > 0 is false, so the test on s below covers the missing value and the zero
            // together.
            const double s = se[year - 1961];
            x[year - 1991] = value("X", year) + (s > 0 ? drawStandardNormal() * s : 0.0);
        }
        // The coefficients are drawn once per repetition and hold for its ten years. The factor L
        // comes from the covariance: 0.001 / 0.1 = 0.01, then sqrt(0.0004 - 0.01^2) =
        // sqrt(0.0003).
        const double z0 = drawStandardNormal();
        const double z1 = drawStandardNormal();
        // L = [[0.1, 0], [0.01, sqrt(0.0003)]].
        const double c1 = 0.5 + 0.01 * z0 + std::sqrt(0.0003) * z1;
        const double c0 = 1.0 + 0.1 * z0;
        // Each repetition starts again from the actual value of 1990. After that the lag is the
        // path's own previous value, as in a dynamic solve.
        double previous = value("Y", 1990);
        for (int i = 0; i < 10; ++i) {
            previous = c0 + c1 * previous + x[i] + 0.5 * drawStandardNormal();
            sums[i] += previous;
        }
    }
    for (int year = 1991; year <= 2000; ++year)
        expectRelative(value("Y_0M", year), sums[year - 1991] / 3, 1e-12, "mean");
    // The shocked input and the linked coefficients are back as they were.
    EXPECT_EQ(value("X", 1994), (1994 - 1960) / 10.0 + std::sin(1994.0 - 1960));
    // Read after the solve: the estimates 1.0 and 0.5 must be back, or a later solve would start
    // from the last repetition's draw.
    const coefficient *c = m->equationArray()[0]->simulationCoef();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(*c->elementAddress(0, 0), 1.0);
    EXPECT_EQ(*c->elementAddress(0, 1), 0.5);
    EXPECT_FALSE(logHas(*m, "not drawn"));
}

TEST_F(ModelStochasticTest, CoefficientsThatCannotBeDrawnAreReported)
{
    replicationData(1.0);
    // The determinant is 0.01 * 0.0001 - 0.001^2 = 0, so the second diagonal element of a Cholesky
    // factor would be 0 and the covariance is not positive definite.
    auto *eq = new EstimateStandIn("Y = @COEF(1) + @COEF(2)*Y(-1) + X", {1.0, 0.5},
                                   {0.01, 0.001, 0.0001}, 0.5); // singular
    ASSERT_TRUE(eq->rename(vstring("EQ2"), true, true));
    ASSERT_TRUE(wf->addObject(eq));
    Model *m = model(":EQ2\r\n");
    m->solveSpec().stochastic = 1;
    m->solveSpec().repetitions = 5;
    m->solveSpec().coefficientUncertainty = 1;
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1991 2000"), 0));
    // No seed is set because just the log is checked. The failed coefficient draw is a message and
    // not an error, and the five repetitions still count as successful.
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    const std::string log = logText(*m);
    const std::string line = "\tCoefficients of EQ2 not drawn - covariance not positive definite";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The second search starts one character past the first hit. Finding nothing shows that the
    // message is not repeated for each of the five repetitions.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos); // once
    EXPECT_NE(log.find("5 successful repetitions,  0 failure(s)"), std::string::npos);
}

TEST_F(ModelStochasticTest, DeviationsAgainstActualsComeFromTheActualValues)
{
    replicationData(1.0);
    Model *m = replicationModel("1");
    // Overrides the 1000 set by replicationModel. The checks compare series of one run with each
    // other, so no reference value depends on the count.
    m->solveSpec().repetitions = 200;
    m->scenarios().setAlternate(m->scenarios().at(0)); // Actuals
    // Flags past the first three, which the other tests leave at 0, are switched on here because
    // deviation series are read below.
    m->solveSpec().trackGrid = {1, 1, 0, 1, 1, 0, 1, 1, 0};
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode() << logText(*m);
    ModSeries *y = m->variables().findVariable(vstring("Y"));
    ASSERT_NE(y, nullptr);
    // The names are kept in locals because find is given a pointer into their text.
    const vstring deviationMean = y->seriesName(13);
    const vstring deviationSD = y->seriesName(14);
    series *d = find(deviationMean.view().data());
    series *dsd = find(deviationSD.view().data());
    ASSERT_NE(d, nullptr) << deviationMean.view();
    ASSERT_NE(dsd, nullptr);
    for (int year = 1991; year <= 2000; ++year) {
        EXPECT_NEAR(d->storage()[year - 1961], value("Y_0M", year) - value("Y", year), 1e-12)
            << year;
        // The actual values do not vary between repetitions, so subtracting them moves the mean
        // but leaves the S.D. equal to that of Y itself.
        EXPECT_NEAR(dsd->storage()[year - 1961], value("Y_0S", year), 1e-12) << year;
    }
    // The actual series is not touched as a result.
    EXPECT_EQ(value("Y", 1995),
              1 + 0.5 * value("Y", 1994) + value("X", 1995) + 0.3 * std::sin(35.0 * 35.0));
}

} // namespace
} // namespace zolvin
