// ss_estimation_test.cpp: maximum-likelihood estimation of state-space objects: the Nile local
// level with log variances against statsmodels and scipy (testdata/make_ml_statsmodels.py), the
// ARMA(1,1) with a stationary prior against R's arima (testdata/make_ml_arma.R); the handler's
// samples, signal data and priors; the numeric scores; the output table and the gradients; the
// translated version-3 text of an old record against statsmodels (testdata/make_ml_version3.py).
#include "statespace/ss_handler.h"

#include "core/dates/sample.h"
#include "equation/views/graph_builder.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "platform/testing/test_files.h"
#include "series/series_list.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_test_models.h"
#include "statespace/state_space.h"
#include "statespace/statespace_record.h"
#include "workfile/store/work_io_file.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using kalman_testing::readCsv;

// Looks up each reference value by the name in the first field. Rows with fewer than two fields
// are skipped, a later row with the same name wins, and text that std::stod cannot read throws.
// The tests read the map with at(), so a missing name stops the test instead of comparing with
// zero.
std::map<std::string, double> references(const std::string &file)
{
    std::map<std::string, double> values;
    for (const auto &row : readCsv(file))
        if (row.size() >= 2)
            values[row[0]] = std::stod(row[1]);
    return values;
}

// Takes the first field of each row in file order. Blank rows are dropped and not read as missing
// values, so a blank row in the middle would move the later observations up by one.
std::vector<double> column(const std::string &file)
{
    std::vector<double> values;
    for (const auto &row : readCsv(file))
        if (!row.empty())
            values.push_back(std::stod(row[0]));
    return values;
}

// Strips the space character alone, so that table texts can be compared whatever padding the cells
// carry. Tabs and line breaks stay.
std::string withoutBlanks(const std::string &text)
{
    std::string kept;
    for (char c : text)
        if (c != ' ')
            kept += c;
    return kept;
}

// The variances are exponentials of the coefficients, so they stay positive whatever step the
// optimiser takes. The usual start values 9.6 and 7.3 mean variances of about 14765 and 1480, and
// the tests compare exp(C) with the reference variances.
const char *const nileLines[] = {"@signal nile = sv1 + [var = exp(c(1))]",
                                 "@state sv1 = sv1(-1) + [var = exp(c(2))]"};

// Common ground of the tests. A test first makes a workfile, then writes start values through
// coefs() and builds the model with object() or nile(). Both need wf to exist, since they add to
// it.
class Estimation : public expr_testing::ExprTest {
protected:
    // The base class sets up first and the expression services go on top of it; TearDown undoes
    // this in the reverse order.
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
    }
    void TearDown() override
    {
        // The hook is taken out before the base class tears down, so it is not left in place for
        // whatever runs after this test.
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    // Storage of the workfile's coefficient vector C, counted from zero: coefs()[0] is C(1).
    // Writing here sets the start values, and an estimation writes its results to the same place.
    double *coefs() { return wf->coefs()->storage(); }

    // One hundred annual observations, with index 0 for 1871 and index 99 for 1970. The tests that
    // set single observations to NA rely on this numbering.
    void nileWorkfile()
    {
        makeWorkfile(freqAnnual, "1871", "1970");
        addSeries("NILE", column("nile.csv"));
    }
    // A named object of the lines, in the workfile.
    StateSpace &object(std::initializer_list<const char *> lines)
    {
        // The object is handed to the workfile, and the tests use the returned reference without
        // deleting it. The name is fixed, so a workfile has room for one such object. The checks
        // are EXPECT and not ASSERT because an ASSERT cannot be used in a function that returns a
        // value.
        auto *space = new StateSpace(0);
        EXPECT_TRUE(space->rename(vstring("SS1"), true, true));
        EXPECT_TRUE(wf->addObject(space));
        for (const char *line : lines)
            space->appendLine(line);
        return *space;
    }
    StateSpace &nile() { return object({nileLines[0], nileLines[1]}); }
    // The error of a handler built on the object (message in message), cleared.
    int handlerError(StateSpace &space, std::string *message = nullptr)
    {
        SSHandler handler(&space, ssHandlerEstimationMode);
        // The constructor reports through the global error state, so the code and the text are
        // both taken before clearError() wipes them. Clearing lets the next case start without an
        // old error.
        const int code = errorCode();
        if (message)
            *message = code != 0 ? errorMessageText().toStdString() : std::string();
        clearError();
        return code;
    }
    // One string per table row, with a bar after each cell. A cell without text still gives its
    // bar, so an empty cell shows as two bars in a row and the expected strings can pin down the
    // column. Note that cellText takes the column before the row.
    static std::vector<std::string> tableText(DenseTable &table)
    {
        std::vector<std::string> lines;
        for (int row = 0; row < table.rowCount(); ++row) {
            std::string line;
            for (int col = 0; col < table.columnCount(); ++col)
                line += table.cellText(col, row, false).value_or(vstring()).toStdString() + "|";
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(Estimation, NileLocalLevelAgainstStatsmodels)
{
    const auto ref = references("ml_statsmodels.csv");
    nileWorkfile();
    coefs()[0] = 9.6;
    coefs()[1] = 7.3;
    StateSpace &space = nile();
    // The likelihood is flat: with the default convergence criterion (1e-4) the variances
    // agree to 5e-4, with 1e-8 to 1e-5. The outer-product curvature converges linearly here
    // (each step about 0.6 of the one before), and the change test measures the step against
    // |C(2)| = 7.35: the run stops after 9 iterations with a last change of 3.4e-5 (a step of
    // 2.5e-4 in C(2)), score sums (-6.3e-4, 7.0e-4), exp(C(2)) 3.5e-4 below the peer's.
    space.estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    EXPECT_NEAR(std::exp(space.coefs->storage()[0]), ref.at("nile_var_e"),
                5e-4 * ref.at("nile_var_e"));
    EXPECT_NEAR(std::exp(space.coefs->storage()[1]), ref.at("nile_var_w"),
                5e-4 * ref.at("nile_var_w"));
    // The first run left its estimates in C. Without this reset the tighter run would start at the
    // optimum, and the check of startCoefs below would not find 9.6.
    coefs()[0] = 9.6;
    coefs()[1] = 7.3;
    const vstring tight[] = {vstring("C=1E-8")};
    space.estimate(tight);
    // These are ASSERTs because the lines below dereference coefs and coefCov, which a failed
    // estimation need not have filled.
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    ASSERT_EQ(space.estimated, 1);
    ASSERT_EQ(space.coefCount, 2);
    EXPECT_NEAR(std::exp(space.coefs->storage()[0]), ref.at("nile_var_e"),
                1e-5 * ref.at("nile_var_e"));
    EXPECT_NEAR(std::exp(space.coefs->storage()[1]), ref.at("nile_var_w"),
                1e-5 * ref.at("nile_var_w"));
    // A relative tolerance of 1e-9 written as an absolute one: the log likelihood is near -645.18,
    // so about 6.5e-7 is allowed.
    EXPECT_NEAR(space.logLikelihood, ref.at("nile_loglik"), 1e-9 * 645.18);
    // Standard errors: the inverse outer product of the scores.
    EXPECT_NEAR(std::sqrt(*space.coefCov->elementAddress(0, 0)), ref.at("nile_se_c1"),
                1e-4 * ref.at("nile_se_c1"));
    EXPECT_NEAR(std::sqrt(*space.coefCov->elementAddress(1, 1)), ref.at("nile_se_c2"),
                1e-4 * ref.at("nile_se_c2"));
    EXPECT_EQ(space.informativeObs, 100);
    // The level is a random walk and has no stationary distribution to start from, so its one
    // state gets a diffuse prior.
    EXPECT_EQ(space.diffuseCount, 1);
    EXPECT_EQ(space.messages.at(0).toStdString(), "Method: Maximum likelihood (Marquardt)");
    EXPECT_EQ(space.messages.at(1).toStdString(), "Sample: 1871 1970");
    EXPECT_EQ(space.messages.at(2).toStdString(), "Included observations: 100");
    // The size is checked before the fourth message is read. The search leaves out the first
    // letter so that it matches the word with a capital or without.
    ASSERT_GE(space.messages.size(), 4u);
    EXPECT_NE(space.messages.at(3).toStdString().find("onverge"), std::string::npos);
    // The workfile's C holds the estimates; the start values are kept.
    EXPECT_EQ(coefs()[0], space.coefs->storage()[0]);
    EXPECT_EQ(space.startCoefs->storage()[0], 9.6);

    // The rows are joined into one text so that a heading can be found wherever the table places
    // it. The whole table is printed when a piece is missing.
    std::unique_ptr<DenseTable> table = space.makeOutputTable();
    ASSERT_TRUE(table);
    std::string all;
    for (const std::string &line : tableText(*table))
        all += line + "\n";
    for (const char *expected : {"Sspace: SS1|", "Coefficient|Std. Error|z-Statistic|Prob.  |",
                                 "Final State|Root MSE|z-Statistic|Prob.  |", "Log likelihood|",
                                 "Akaike info criterion", "Parameters|", "Diffuse priors|"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    // The three criteria follow from L = -645.178, N = 100 and two coefficients. The common part
    // -2L/N is 12.90356; Akaike adds 2*2/100 = 0.04, Schwarz 2*ln(100)/100 = 0.09210 and
    // Hannan-Quinn 2*2*ln(ln(100))/100 = 0.06109.
    EXPECT_NE(all.find("|12.94356|"), std::string::npos) << all; // AIC, -9
    EXPECT_NE(all.find("|12.99566|"), std::string::npos) << all; // SC
    EXPECT_NE(all.find("|12.96465|"), std::string::npos) << all; // HQ
}

TEST_F(Estimation, ArmaWithStationaryPriorAgainstR)
{
    const auto ref = references("ml_arma_r.csv");
    makeWorkfile(freqUndated, "1", "300");
    addSeries("Y", column("arma11.csv"));
    coefs()[0] = 0.5;
    coefs()[1] = 0.1;
    coefs()[2] = 0.0;
    // The ARMA(1,1) in two states. The second state carries c(2)*e1 into the next period, so
    // substituting gives y = c(1)*y(-1) + e1 + c(2)*e1(-1). Both states must use the same named
    // error e1, for two separate errors would be another model. The start value 0 for c(3) means a
    // variance of 1.
    StateSpace &space = object({"@ename e1", "@evar var(e1) = exp(c(3))",
                                "@state sv1 = c(1)*sv1(-1) + sv2(-1) + e1", "@state sv2 = c(2)*e1",
                                "@signal y = sv1"});
    space.estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    ASSERT_EQ(space.estimated, 1);
    EXPECT_NEAR(space.coefs->storage()[0], ref.at("phi"), 1e-5);
    EXPECT_NEAR(space.coefs->storage()[1], ref.at("theta"), 1e-5);
    EXPECT_NEAR(std::exp(space.coefs->storage()[2]), ref.at("sigma2"), 1e-5);
    EXPECT_NEAR(space.logLikelihood, ref.at("loglik"), 1e-9 * 416.52);
    // With an autoregressive coefficient below one in size both states have a stationary
    // distribution, so none needs a diffuse prior.
    EXPECT_EQ(space.diffuseCount, 0);
}

// The old record's version-3 text ("Y = C(1) + SV1", "@STATE SV1 = SV1(-1) + C(2)*SV1(-2)"),
// translated on reading, estimated on fifty observations drawn from it
// (testdata/make_ml_version3.py): the stationary prior of the two states, and two variance
// coefficients the translation added. At the default criterion the coefficients come within
// about 1e-5 of the peer's, the log likelihood within 1e-9.
TEST_F(Estimation, TranslatedVersion3TextAgainstStatsmodels)
{
    const auto ref = references("ml_version3.csv");
    // The state-space records are installed before the image is read, because the reader has to
    // turn the stored bytes into a StateSpace.
    installStateSpaceRecords();
    makeWorkfile(freqUndated, "1", "50");
    addSeries("Y", column("version3_data.csv"));
    const std::string image =
        file_testing::fileText(std::string(ZOLVIN_SOURCE_DIR) +
                               "/workfile/store/fuzz_corpus/image_reader_fuzz/sspace_old_v800021");
    // The type needs its namespace here: inside the test the plain name object means the fixture's
    // member function.
    zolvin::object *stored =
        readObjectImageBytes(reinterpret_cast<const std::uint8_t *>(image.data()), image.size());
    StateSpace *space = asStateSpace(stored);
    ASSERT_NE(space, nullptr) << errorMessageText().toStdString();
    // The object read from the image is given the same name as in the other tests and put in the
    // workfile, where the estimation finds Y and C.
    ASSERT_TRUE(space->rename(vstring("SS1"), true, true));
    ASSERT_TRUE(wf->addObject(space));
    // Confirms that the translation reached C(4) before four start values are set and four
    // coefficients are expected back.
    ASSERT_NE(std::string(space->view()).find("[var=exp(C(4))]"), std::string::npos)
        << space->view();
    // C(2) starts at -0.2 and not at 0 because the prior must be stationary. With a first lag
    // coefficient of 1 that needs C(2) between -1 and 0: at 0 the two lags sum to 1, a unit root,
    // while at -0.2 they sum to 0.8. The zeros for C(3) and C(4) are variances of 1.
    coefs()[0] = 0.0;
    coefs()[1] = -0.2;
    coefs()[2] = 0.0;
    coefs()[3] = 0.0;
    space->estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    ASSERT_EQ(space->estimated, 1);
    ASSERT_EQ(space->coefCount, 4);
    // The second lag of SV1 needs a state of its own: SV1_L1 holds the previous value, so one
    // state equation becomes two states. The list ends with a blank, which the comparison
    // includes.
    EXPECT_EQ(space->stateNames, vstring("SV1 SV1_L1 "));
    EXPECT_EQ(space->diffuseCount, 0);
    EXPECT_EQ(space->informativeObs, 50);
    const double *c = space->coefs->storage();
    // The tolerances are relative, and fabs keeps them positive when a reference coefficient is
    // negative.
    EXPECT_NEAR(c[0], ref.at("c1"), 5e-5 * std::fabs(ref.at("c1")));
    EXPECT_NEAR(c[1], ref.at("c2"), 5e-5 * std::fabs(ref.at("c2")));
    EXPECT_NEAR(std::exp(c[2]), ref.at("var_e"), 5e-5 * ref.at("var_e"));
    EXPECT_NEAR(std::exp(c[3]), ref.at("var_w"), 5e-5 * ref.at("var_w"));
    EXPECT_NEAR(space->logLikelihood, ref.at("loglik"), 1e-9 * 86.58);
}

TEST_F(Estimation, WithoutCoefficientsOneFilterPass)
{
    const auto ref = references("ml_statsmodels.csv");
    nileWorkfile();
    // Both variances are plain numbers, so nothing is left to maximise and estimate() only has to
    // run the filter at the given values.
    StateSpace &space =
        object({"@signal nile = sv1 + [var = 15099]", "@state sv1 = sv1(-1) + [var = 1469.1]"});
    space.estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    EXPECT_EQ(space.estimated, 1);
    EXPECT_EQ(space.coefCount, 0);
    // With no coefficients the vector is absent and not merely empty, so code that reads coefs has
    // to look at coefCount or the pointer first.
    EXPECT_FALSE(space.coefs);
    EXPECT_NEAR(space.logLikelihood, ref.at("nile_fixed_loglik"), 1e-9 * 645.18);
    EXPECT_NEAR(space.finalStateMean->storage()[0], ref.at("nile_fixed_final_state"), 1e-7);
    EXPECT_NEAR(*space.finalStateVar->elementAddress(0, 0), ref.at("nile_fixed_final_variance"),
                1e-7);
    // Exactly three lines: method, sample and observation count. There is no line about
    // convergence, since nothing was iterated.
    ASSERT_EQ(space.messages.size(), 3u);
    EXPECT_EQ(space.messages[0].toStdString(), "Method: Kalman filter");
    std::unique_ptr<DenseTable> table = space.makeOutputTable();
    ASSERT_TRUE(table);
    std::string all;
    for (const std::string &line : tableText(*table))
        all += line + "\n";
    EXPECT_EQ(all.find("Coefficient|"), std::string::npos);
    // Parameters 0 and the three criteria -2L/N.
    EXPECT_NE(all.find("Parameters|0|     Schwarz criterion||12.90367|"), std::string::npos) << all;
    // Without parameters the penalty terms vanish and the criteria agree. 12.90367 times 100,
    // divided by -2, gives a log likelihood of about -645.18, just below the maximum found when
    // the variances are estimated.
    EXPECT_NE(all.find("Akaike info criterion||12.90367|"), std::string::npos) << all;
}

TEST_F(Estimation, OptionsAndMissingObservationsInTheHeader)
{
    const auto ref = references("ml_statsmodels.csv");
    nileWorkfile();
    auto *data = dynamic_cast<series *>(wf->findObject(vstring("NILE"), 0, false));
    ASSERT_TRUE(data);
    // Indexes 20 to 39 are the years 1891 to 1910. These twenty missing values leave the 80 valid
    // observations that the header and informativeObs must show.
    for (int obs = 20; obs < 40; ++obs)
        data->storage()[obs] = naValue;
    coefs()[0] = 9.6;
    coefs()[1] = 7.3;
    StateSpace &space = nile();
    const vstring options[] = {vstring("B"), vstring("+SHOWOPTS")};
    space.estimate(options);
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    EXPECT_EQ(space.messages.at(0).toStdString(), "Method: Maximum likelihood (BHHH)");
    // The gap adds this line in fourth place, so the settings and the initial values follow at
    // positions 4 and 5.
    EXPECT_EQ(space.messages.at(3).toStdString(), "Valid observations: 80");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(space.messages.at(4).toStdString().rfind("Estimation settings: tol=", 0), 0u);
    EXPECT_NE(space.messages.at(4).toStdString().find(", derivs=accurate numeric"),
              std::string::npos);
    // The header shows the values the run started from, although C holds the estimates by now.
    EXPECT_EQ(space.messages.at(5).toStdString(), "Initial Values: C(1)=9.60000, C(2)=7.30000");
    EXPECT_NEAR(space.logLikelihood, ref.at("nile_gap_loglik"), 1e-8 * 515.0);
    EXPECT_EQ(space.informativeObs, 80);
}

TEST_F(Estimation, HandlerRefusals)
{
    // Each case: a workfile change, the object's extra lines, the expected error and a part
    // of its message.
    struct Case {
        const char *name;
        // Runs after the lines are appended and just before the handler is built, so it can change
        // the sample or add the objects that the lines name.
        std::function<void(StateSpace &)> prepare;
        // An empty list stands for the standard Nile model.
        std::vector<const char *> lines;
        // A negative code means that any error will do; the message is then checked for a second
        // phrase as well.
        int code;
        const char *message;
    };
    // The first case leaves out 1881 to 1889, so its sample is two ranges. The third has one
    // observation against three coefficients. The two prior cases part a Vector of the wrong
    // length from an object of another type, and they must be reported in different words.
    const std::vector<Case> cases = {
        {"sample with a gap",
         [](StateSpace &s) { s.sampleText = command(vstring("1871 1880 1890 1970")); },
         {},
         99,
         ""},
        {"state regressor NA inside",
         [this](StateSpace &) {
             // The missing value sits at index 50, in the middle of the sample, where cutting the
             // ends cannot remove it. A missing value at either end is trimmed instead, as
             // StateRegressorMissingAtTheEndsTrims shows.
             series *x = addSeriesOf("X", [](int) { return 1.0; });
             x->storage()[50] = naValue;
         },
         {"@signal nile = sv1 + [var = exp(c(1))]", "@state sv1 = sv1(-1) + x + [var = 1]"},
         99,
         "(after excluding observations with state equation NAs)"},
        {"fewer observations than coefficients",
         [](StateSpace &s) { s.sampleText = command(vstring("1871 1871")); },
         {"@signal nile = sv1 + c(3) + [var = exp(c(1))]",
          "@state sv1 = sv1(-1) + [var = exp(c(2))]"},
         29,
         ""},
        {"mean prior of the wrong size",
         [this](StateSpace &) {
             // Three elements against a model with one state.
             auto *m0 = new Vector(3);
             // A failed ASSERT leaves only this lambda; the loop would still go on to build the
             // handler.
             ASSERT_TRUE(m0->rename(vstring("M0"), true, true));
             ASSERT_TRUE(wf->addObject(m0));
         },
         {"@signal nile = sv1 + [var = exp(c(1))]", "@state sv1 = sv1(-1) + [var = exp(c(2))]",
          "@mprior m0"},
         19,
         "in state prior mean vector \"M0\""},
        {"mean prior that is a matrix",
         [this](StateSpace &) {
             auto *m0 = new Matrix(2, 2);
             ASSERT_TRUE(m0->rename(vstring("M0"), true, true));
             ASSERT_TRUE(wf->addObject(m0));
         },
         {"@signal nile = sv1 + [var = exp(c(1))]", "@state sv1 = sv1(-1) + [var = exp(c(2))]",
          "@mprior m0"},
         -1,
         "Initial state mean prior \"M0\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new workfile for each case, so that SS1, X and M0 can be used again and one case's
        // changes do not reach the next.
        nileWorkfile();
        StateSpace &space = c.lines.empty() ? nile() : object({});
        for (const char *line : c.lines)
            space.appendLine(line);
        // X and M0 come into being only now, after the lines that name them were appended. The
        // lines are kept as text, and the names are looked up when the handler is built.
        c.prepare(space);
        std::string message;
        const int code = handlerError(space, &message);
        if (c.code >= 0)
            EXPECT_EQ(code, c.code) << message;
        else
            EXPECT_NE(code, 0);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (c.code < 0)
            EXPECT_NE(message.find("or is not a Vector object"), std::string::npos) << message;
    }
}

TEST_F(Estimation, StateRegressorMissingAtTheEndsTrims)
{
    nileWorkfile();
    // A regressor of zeros leaves the model's values unchanged, so the test turns on the two
    // missing ends alone.
    series *x = addSeriesOf("X", [](int) { return 0.0; });
    x->storage()[0] = naValue;
    x->storage()[99] = naValue;
    StateSpace &space =
        object({"@signal nile = sv1 + [var = 15099]", "@state sv1 = sv1(-1) + x + [var = 1469.1]"});
    SSHandler handler(&space, ssHandlerEstimationMode);
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    // One observation is cut at each end: 100 - 2 = 98, and the sample now begins at index 1, the
    // year 1872.
    EXPECT_EQ(handler.observationCount(), 98);
    EXPECT_EQ(handler.estimationSample->first(), 1);
}

TEST_F(Estimation, SignalRegressorMissingMakesOnlyThatSignalMissing)
{
    makeWorkfile(freqAnnual, "1871", "1970");
    const std::vector<double> nile = column("nile.csv");
    addSeries("NILE", nile);
    addSeries("NILE2", nile);
    // X enters the first signal equation only. Being zero elsewhere, it leaves the signal data
    // equal to the Nile values, which allows exact comparisons below.
    series *x = addSeriesOf("X", [](int) { return 0.0; });
    x->storage()[10] = naValue;
    StateSpace &space =
        object({"@signal nile = sv1 + x + [var = 15099]", "@signal nile2 = sv1 + [var = 15099]",
                "@state sv1 = sv1(-1) + [var = 1469.1]"});
    SSHandler handler(&space, ssHandlerEstimationMode);
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    // A missing signal does not shorten the sample, unlike a missing state regressor: the filter
    // can pass over a signal it does not have.
    EXPECT_EQ(handler.observationCount(), 100);
    // The first index is the signal and the second the observation. NA is a NaN, which is unequal
    // even to itself, so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(*handler.signalData->elementAddress(0, 10)));
    EXPECT_EQ(*handler.signalData->elementAddress(1, 10), nile[10]);
    EXPECT_EQ(*handler.signalData->elementAddress(0, 11), nile[11]);
}

TEST_F(Estimation, MeanPriorWithoutVariancePriorKeepsTheStationaryVariance)
{
    makeWorkfile(freqUndated, "1", "300");
    addSeries("Y", column("arma11.csv"));
    coefs()[0] = 0.5;
    auto *m0 = new Vector(1);
    // The stationary mean of this state is 0, so finding 2 afterwards shows that the vector was
    // used.
    m0->storage()[0] = 2.0;
    ASSERT_TRUE(m0->rename(vstring("M0"), true, true));
    ASSERT_TRUE(wf->addObject(m0));
    StateSpace &space =
        object({"@signal y = sv1", "@state sv1 = c(1)*sv1(-1) + [var = 1]", "@mprior m0"});
    SSHandler handler(&space, ssHandlerEstimationMode);
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    // The priors are computed in a step of their own after the handler is built, from the
    // coefficients then in C.
    handler.setPriors();
    ASSERT_EQ(errorCode(), 0);
    EXPECT_EQ(handler.priorMean->storage()[0], 2.0);
    // The stationary variance solves V = 0.5*0.5*V + 1, so V = 1/0.75, about 1.3333. A mean prior
    // alone must not replace it with a diffuse or zero variance.
    EXPECT_NEAR(*handler.priorVariance->elementAddress(0, 0), 1.0 / (1.0 - 0.25), 1e-14);
}

TEST_F(Estimation, NumericScores)
{
    nileWorkfile();
    auto *data = dynamic_cast<series *>(wf->findObject(vstring("NILE"), 0, false));
    // The model has one signal, so this NA leaves observation 5 with no data at all.
    data->storage()[5] = naValue;
    StateSpace &space = nile();
    // Steps: 1e-9 at 0, |x| 1e-6 above it.
    for (const auto &[value, step] : std::vector<std::pair<double, double>>{
             {0.0, 1e-9}, {1000.0, 0.001}, {-1000.0, 0.001}, {1e-4, 1e-9}}) {
        // At 1e-4 the proportional step would be 1e-10, which is below the floor, so 1e-9 is used.
        // The sign does not matter: 1000 and -1000 both give 0.001.
        coefs()[0] = value;
        coefs()[1] = 7.3;
        SSHandler handler(&space, ssHandlerEstimationMode);
        ASSERT_EQ(errorCode(), 0);
        EXPECT_DOUBLE_EQ(handler.derivativeStep(0), step) << value;
    }
    coefs()[0] = 9.6;
    coefs()[1] = 7.3 + 1e-17; // a value whose bits a careless restore would change
    const double before = coefs()[1];
    SSHandler handler(&space, ssHandlerEstimationMode);
    ASSERT_EQ(errorCode(), 0);
    // Makes the score matrix, which must exist before it is dereferenced in the call below.
    handler.prepareScoreMatrix();
    // The counter runs on over the handler's life, so the cost of one call is measured as a
    // difference.
    const long long start = handler.likelihoodPasses;
    handler.scoreColumns(*handler.scoreMatrix, false);
    ASSERT_EQ(errorCode(), 0);
    // Accurate: four passes per coefficient (and one for the missing counts).
    EXPECT_EQ(handler.likelihoodPasses - start, 1 + 4 * 2);
    // Compared bit by bit: each coefficient must be put back from a saved copy, since adding a
    // step and taking it off again can change the last digits.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(coefs()[1]), std::bit_cast<std::uint64_t>(before));
    // The wholly missing observation: a zero row, column 0 too.
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(*handler.scoreMatrix->elementAddress(col, 5), 0.0) << col;
    // Column 0 is 1 for an observation with data; the scores of C(1) and C(2) follow in columns 1
    // and 2.
    EXPECT_EQ(*handler.scoreMatrix->elementAddress(0, 6), 1.0);
    // The scores against central differences of the likelihood terms.
    Vector up(101), down(101);
    // About ten times the handler's own step at 9.6, which is 9.6e-6, so the check does not simply
    // repeat the computation it tests. The likelihood term of observation t stands at element t +
    // 1, hence 101 elements for 100 observations.
    const double h = 1e-4;
    coefs()[0] = 9.6 + h;
    (void)handler.objective(&up);
    coefs()[0] = 9.6 - h;
    (void)handler.objective(&down);
    // C(1) goes back to the base point before the fast pass below computes the scores again.
    coefs()[0] = 9.6;
    for (int t : {0, 1, 50, 99})
        EXPECT_NEAR(*handler.scoreMatrix->elementAddress(1, t),
                    (up.storage()[t + 1] - down.storage()[t + 1]) / (2 * h), 1e-5)
            << t;
    // Fast: one pass per coefficient after the base pass.
    space.fastDerivatives = 1;
    // The switch was set on the object after the handler was built, so it has to take effect at
    // the next scoreColumns call. Three passes now do the work that took nine.
    const long long fastStart = handler.likelihoodPasses;
    handler.scoreColumns(*handler.scoreMatrix, false);
    EXPECT_EQ(handler.likelihoodPasses - fastStart, 1 + 2);
}

TEST_F(Estimation, GradientsAtTheEstimates)
{
    nileWorkfile();
    coefs()[0] = 9.6;
    coefs()[1] = 7.3;
    StateSpace &space = nile();
    space.estimate({});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    // The workfile's C moved away from the estimates: the views work at the estimates and
    // leave it as it was.
    coefs()[0] = 1.25;
    coefs()[1] = -3.5;
    std::unique_ptr<viewObject> summary(space.makeGradientSummary());
    ASSERT_TRUE(summary) << errorMessageText().toStdString();
    // Exact equality, because the values must be put back and not recomputed.
    EXPECT_EQ(coefs()[0], 1.25);
    EXPECT_EQ(coefs()[1], -3.5);
    auto *table = dynamic_cast<DenseTable *>(summary.get());
    ASSERT_TRUE(table);
    const std::vector<std::string> lines = tableText(*table);
    // The title takes two rows of four cells. Joining the rows and removing the blanks makes the
    // check independent of how the text is centred.
    EXPECT_EQ(withoutBlanks(lines[0] + lines[1]),
              "Gradientsoftheobjectivefunctionat||||estimatedparameters||||");
    // Sums near 0 at the optimum.
    for (const std::string &line : lines)
        if (line.rfind("C(", 0) == 0) {
            // The sum is the second cell, and stod stops at the next bar. The limit of 1e-3 leaves
            // room for the score sums of up to about 7e-4 that the default criterion leaves
            // behind.
            const std::string sum = line.substr(line.find('|') + 1);
            EXPECT_LT(std::fabs(std::stod(sum)), 1e-3) << line;
        }

    space.makeGradients(vstring("g1"), {});
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    EXPECT_EQ(coefs()[0], 1.25);
    auto *g1 = dynamic_cast<series *>(wf->findObject(vstring("G1"), 0, false));
    // One name was given for two coefficients, so the second series gets the generated name
    // GRAD01.
    auto *g2 = dynamic_cast<series *>(wf->findObject(vstring("GRAD01"), 0, false));
    ASSERT_TRUE(g1);
    ASSERT_TRUE(g2);
    double sum = 0.0;
    for (int obs = 0; obs < 100; ++obs)
        sum += g1->storage()[obs];
    EXPECT_LT(std::fabs(sum), 1e-3);

    // The graph: one line graph of the two gradient series over the sample.
    installGraphBuilder(&graphRecorder());
    // The recorder is shared, so graphs from earlier work are removed before the count is checked.
    graphRecorder().clear();
    // The view is deleted at once; the recorder keeps what was drawn, and the checks below read it
    // from there.
    delete space.makeGradientsView(false);
    // Uninstalled before the next ASSERT, since a failure there would leave the test with the
    // recorder still in place.
    installGraphBuilder(nullptr);
    ASSERT_EQ(errorCode(), 0) << errorMessageText().toStdString();
    EXPECT_EQ(coefs()[0], 1.25);
    const std::vector<RecordedGraph> &graphs = graphRecorder().graphs();
    // Two entries for one picture: the first is the outer graph that carries the title, the second
    // the line graph inside it with both series.
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_TRUE(graphs[0].multiple);
    ASSERT_EQ(graphs[1].names.size(), 2u);
    EXPECT_EQ(graphs[1].first, 0);
    EXPECT_EQ(graphs[1].last, 99);
    EXPECT_DOUBLE_EQ(graphs[1].values[0][10], g1->storage()[10]);
    ASSERT_FALSE(graphs[0].texts.empty());
    EXPECT_EQ(graphs[0].texts[0].text.toStdString(), "Gradients of the likelihood function");

    // A lagged series cannot be the target of an assignment, so the name is refused. C must still
    // come back unchanged on this error path.
    space.makeGradients(vstring("x(-1)"), {});
    EXPECT_EQ(errorCode(), 706);
    EXPECT_NE(errorMessageText().toStdString().find("Leads and lags"), std::string::npos);
    clearError();
    EXPECT_EQ(coefs()[0], 1.25);
    EXPECT_EQ(coefs()[1], -3.5);
}

TEST_F(Estimation, CoefficientBracketRestoresAfterABreak)
{
    nileWorkfile();
    coefs()[0] = 9.6;
    coefs()[1] = 7.3;
    StateSpace &space = nile();
    space.estimate({});
    ASSERT_EQ(errorCode(), 0);
    // Values that arithmetic would spoil: -1e-300 plus and minus an estimate near 7 would come
    // back as 0. Only a plain copy brings back the same bits.
    const double kept[] = {0.1 + 0.2, -1e-300};
    coefs()[0] = kept[0];
    coefs()[1] = kept[1];
    {
        // The constructor puts the estimates into C and the destructor puts the old values back,
        // so the inner block marks how long C is changed.
        EstimatedCoefficientScope bracket(space);
        EXPECT_EQ(coefs()[0], space.coefs->storage()[0]);
        // A user break pending when the work ends.
        setErrorCode(errUserBreak);
    }
    // The restoring has to work while an error is pending and must leave that error for the caller
    // to see.
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(coefs()[i]), std::bit_cast<std::uint64_t>(kept[i]));
}

TEST_F(Estimation, NegativeCoefficientVarianceShowsNa)
{
    nileWorkfile();
    coefs()[0] = 9.6;
    coefs()[1] = 7.3;
    StateSpace &space = nile();
    space.estimate({});
    ASSERT_EQ(errorCode(), 0);
    *space.coefCov->elementAddress(0, 0) = -1.0;
    // The table is made from the stored covariance, so the negative variance set above reaches it
    // without another estimation.
    std::unique_ptr<DenseTable> table = space.makeOutputTable();
    ASSERT_TRUE(table);
    for (const std::string &line : tableText(*table))
        if (line.rfind("C(1)|", 0) == 0) {
            // The label "C(1)|" fills positions 0 to 4, so a search from 5 finds the bar after the
            // coefficient's value. What is left is the standard error, the z-statistic and the
            // probability, which all depend on the square root of the variance.
            const std::string cells = withoutBlanks(line);
            EXPECT_EQ(cells.substr(cells.find('|', 5)), "|NA|NA|NA|") << line;
        }
}

TEST_F(Estimation, ViewsWithoutCoefficientsOrEstimates)
{
    nileWorkfile();
    StateSpace &space =
        object({"@signal nile = sv1 + [var = 15099]", "@state sv1 = sv1(-1) + [var = 1469.1]"});
    // Before an estimation there is nothing to show: the result is null and the error is set.
    EXPECT_FALSE(space.makeOutputTable());
    EXPECT_EQ(errorCode(), 635);
    clearError();
    space.estimate({});
    ASSERT_EQ(errorCode(), 0);
    // The estimation succeeded but had no coefficients, so neither gradients nor a coefficient
    // covariance exist. Both requests give error 24, and the error is cleared in between so that
    // each code belongs to its own call.
    space.makeGradients(vstring("g1"), {});
    EXPECT_EQ(errorCode(), 24);
    EXPECT_NE(errorMessageText().toStdString().find("in state space"), std::string::npos);
    clearError();
    EXPECT_FALSE(space.makeCoefficientCovarianceView());
    EXPECT_EQ(errorCode(), 24);
    clearError();
}

} // namespace
} // namespace zolvin
