// pool_test.cpp: the pool: pooled, fixed and random effects, weighted, SUR and White estimates of
// the Grunfeld data against R's plm, sandwich and lm; the specification's coefficients and labels,
// the estimation's retries and refusals, identifiers and members, and the pool record.
#include "system/pool_object.h"

#include "command/object_declarations.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/model_hook.h"
#include "core/objects/object_list.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/equation_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/table.h"
#include "output/text_object.h"
#include "platform/testing/test_files.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "system/pool_estimation.h"
#include "system/pool_list.h"
#include "system/pool_records.h"
#include "system/pool_test_fixture_internal.h"
#include "system/system_estimation.h"
#include "system/system_object.h"
#include "workfile/store/work_io_file.h"

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin {
namespace {

using namespace pool_testing;

// Runs one table of cases, each on its own pool: estimate, check the method code and the
// coefficient count, then compare coefficients, standard errors and effects with reference values
// looked up by name. A reference name is a prefix plus a number from 1, so "pooled_coef" and i = 0
// give "pooled_coef1".
TEST_F(PoolTest, GrunfeldAgainstPlmSandwichAndLm)
{
    // The two members with default values stand last, so a row may stop after k and still get the
    // tolerance 1e-10 and the Grunfeld specification. The AR(1) row is the one that replaces both.
    // A new member without a default has to go before them, and each row then needs a value for
    // it.
    const struct {
        std::vector<std::string> options;
        int method;
        const char *coefficients; // reference prefix, 1-based
        const char *errors;       // standard errors; null: not compared
        const char *effects;      // effects; null: none
        int k;
        double tolerance = 1e-10; // relative, of the coefficients (errors: 10 times)
        const char *specification = grunfeld;
    } cases[] = {
        {{}, poolMethodLeastSquares, "pooled_coef", "pooled_se", nullptr, 3},
        {{"H"}, poolMethodLeastSquares, "pooled_coef", "pooled_white_se", nullptr, 3},
        {{"F"}, poolMethodLeastSquares, "within_coef", "within_se", "within_effect", 2},
        {{"F", "H"}, poolMethodLeastSquares, "within_coef", "within_white_se", "within_effect", 2},
        {{"R"}, poolMethodRandom, "random_coef", "random_se", "random_effect", 3},
        {{"W"}, poolMethodWeighted, "weighted_coef", nullptr, nullptr, 3},
        {{"S"}, poolMethodSur, "sur_coef", "sur_se", nullptr, 3},
        // A common AR(1) by Gauss-Newton against nls on the quasi-differenced
        // stacked model, which stops at its own tolerance of 1e-6.
        {{"C=1e-12"},
         poolMethodLeastSquares,
         "ar_coef",
         "ar_se",
         nullptr,
         4,
         1e-6,
         "inv? value? capital? ar(1)"},
    };
    for (const auto &c : cases) {
        // The option count tells rows with the same coefficients apart in a failure message: plain
        // least squares prints "pooled_coef 0", the White case "pooled_coef 1".
        const std::string what =
            std::string(c.coefficients) + " " + std::to_string(c.options.size());
        Panel pool{vstring(tenFirms)};
        ASSERT_TRUE(ls(pool, c.options, c.specification)) << what << " " << errorCode();
        EXPECT_EQ(pool.poolMethod(), c.method) << what;
        // The count leaves out the effects: it is 2 with "F", whose intercept is absorbed by them,
        // and 3 with an intercept and two slopes. It has to stop the test on a mismatch, because
        // the loop below indexes the values up to k - 1.
        ASSERT_EQ(pool.results()->coefficientCount(), c.k) << what;
        for (int i = 0; i < c.k; ++i) {
            const std::string index = std::to_string(i + 1);
            expectRelative(pool.results()->values()[static_cast<std::size_t>(i)],
                           ref(c.coefficients + index), c.tolerance,
                           what + " coefficient " + index);
            // The weighted case has a null prefix and skips this. The factor 10 gives 1e-9 for the
            // exact estimators and 1e-5 for the AR(1) row, whose reference comes from an
            // iteration.
            if (c.errors)
                expectRelative(se(pool, i), ref(c.errors + index), 10 * c.tolerance,
                               what + " s.e. " + index);
        }
        if (c.effects) {
            // The effects come back as a vector object behind a reference. A failed request leaves
            // a null object, the cast then gives null and the assertion stops before the first
            // read. The elements are read before release() gives the reference up.
            ObjectRef effects = pool.evaluateDataMember(vstring("@EFFECTS"));
            auto *vector = dynamic_cast<Vector *>(effects.obj);
            ASSERT_NE(vector, nullptr) << what;
            for (int i = 0; i < 10; ++i)
                expectRelative(vector->storage()[i], ref(c.effects + std::to_string(i + 1)), 1e-9,
                               what + " effect " + std::to_string(i + 1));
            effects.release();
        }
    }
}

// Without weights the estimation reads each cross section's rows where its
// series keep them. A weighted estimation of another specification of the
// same shape first leaves its own rows in the thread's stacked block: the
// estimates are still those of the Grunfeld data, not of the rows left there.
TEST_F(PoolTest, RowsReadFromTheSeriesNotFromAnEarlierStacking)
{
    // These are least squares and random effects cases also found in the table of the preceding
    // test, with the same references. What differs is what ran before them on the same thread, so
    // a failure here with a pass there points to state left by the earlier estimation.
    const struct {
        std::vector<std::string> options;
        const char *coefficients;
        const char *errors;
        int k;
    } cases[] = {
        {{}, "pooled_coef", "pooled_se", 3},
        {{"H"}, "pooled_coef", "pooled_white_se", 3},
        {{"F"}, "within_coef", "within_se", 2},
        {{"F", "H"}, "within_coef", "within_white_se", 2},
        {{"R"}, "random_coef", "random_se", 3},
    };
    for (const auto &c : cases) {
        // The standard error prefix names the case because it differs in each row, while
        // "pooled_coef" and "within_coef" appear twice.
        const std::string what = std::string(c.errors);
        Panel other{vstring(tenFirms)};
        // The three names are the Grunfeld ones in another order, with VALUE? as the dependent
        // variable. The stacked block therefore has the same size but other contents in each
        // column: reading it by mistake would stay within bounds and show up only as wrong
        // estimates.
        ASSERT_TRUE(ls(other, {"W"}, "value? capital? inv?")) << what << " " << errorCode();
        Panel pool{vstring(tenFirms)};
        ASSERT_TRUE(ls(pool, c.options, grunfeld)) << what << " " << errorCode();
        ASSERT_EQ(pool.results()->coefficientCount(), c.k) << what;
        for (int i = 0; i < c.k; ++i) {
            const std::string index = std::to_string(i + 1);
            expectRelative(pool.results()->values()[static_cast<std::size_t>(i)],
                           ref(c.coefficients + index), 1e-10, what + " coefficient " + index);
            expectRelative(se(pool, i), ref(c.errors + index), 1e-9, what + " s.e. " + index);
        }
    }
}

// Two separate checks share this body: iterated weights on the full data first, then random
// effects after five values are made missing. The order matters, since the missing values are
// written into the workfile's series and the iterated references belong to the complete panel.
TEST_F(PoolTest, IteratedWeightsAndUnbalancedRandomEffectsAgainstTheScript)
{
    // The reference script iterates by the same convergence rule to 1e-10.
    const struct {
        std::vector<std::string> options;
        const char *coefficients;
    } iterated[] = {
        {{"W", "I", "C=1e-10", "M=1000"}, "weighted_iterated_coef"},
        {{"S", "I", "C=1e-10", "M=1000"}, "sur_iterated_coef"},
    };
    for (const auto &c : iterated) {
        Panel pool{vstring(tenFirms)};
        ASSERT_TRUE(ls(pool, c.options, grunfeld)) << c.coefficients << " " << errorCode();
        // Success of the estimation does not prove convergence: running out of iterations also
        // returns true and only changes the message. The text has to be checked before the
        // coefficients can be compared with a converged reference.
        EXPECT_NE(message(pool).find("Convergence achieved after "), std::string::npos)
            << message(pool);
        for (int i = 0; i < 3; ++i)
            expectRelative(pool.results()->values()[static_cast<std::size_t>(i)],
                           ref(c.coefficients + std::to_string(i + 1)), 1e-8, c.coefficients);
    }
    // Random effects on an unbalanced panel: T is the union's 20 periods.
    const auto setNA = [&](const char *name, int from, int to) {
        // Both end years are included and an observation number is the year less 1935, so 1935 to
        // 1937 clears elements 0, 1 and 2 of the series.
        auto *s = dynamic_cast<series *>(wf->findObject(vstring(name), 0, false));
        for (int year = from; year <= to; ++year)
            s->storage()[year - 1935] = naValue;
    };
    // Three years of firm 2 and two of firm 5 go, one missing variable being enough to lose the
    // row: 10 x 20 - 3 - 2 = 195 observations. The bar in the message looked for below ends the
    // number, so a longer figure starting with 195 would not match.
    setNA("INVF2", 1935, 1937);
    setNA("VALUEF5", 1953, 1954);
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"R"}, grunfeld)) << errorCode();
    EXPECT_NE(message(pool).find("Total panel (unbalanced) observations: 195|"), std::string::npos)
        << message(pool);
    EXPECT_EQ(pool.balancedFlag, 0);
    for (int i = 0; i < 3; ++i)
        expectRelative(pool.results()->values()[static_cast<std::size_t>(i)],
                       ref("unbalanced_random_coef" + std::to_string(i + 1)), 1e-10,
                       "unbalanced coefficient");
    // The values hold the intercept and two slopes first, then one effect per firm in identifier
    // order, so firm 1 is at index 3 and firm 10 at index 12.
    for (int i = 0; i < 10; ++i)
        expectRelative(pool.results()->values()[static_cast<std::size_t>(3 + i)],
                       ref("unbalanced_random_effect" + std::to_string(i + 1)), 1e-9,
                       "unbalanced effect " + std::to_string(i + 1));
}

// Fixed effects on the unbalanced panel (missing values at the start of one
// firm and the end of another, read with the rest of each series): plm's
// within estimates and effects, lm's statistics with the firm dummies.
TEST_F(PoolTest, UnbalancedFixedEffectsAgainstPlmAndLm)
{
    // Both tuples deduce to the same type (a character pointer and two integers), which lets the
    // braces form one list to loop over. The gaps are those of the unbalanced random effects
    // check, so 195 rows remain here too.
    for (const auto &[name, from, to] :
         {std::tuple{"INVF2", 1935, 1937}, std::tuple{"VALUEF5", 1953, 1954}}) {
        auto *s = dynamic_cast<series *>(wf->findObject(vstring(name), 0, false));
        for (int year = from; year <= to; ++year)
            s->storage()[year - 1935] = naValue;
    }
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"F"}, grunfeld)) << errorCode();
    EXPECT_NE(message(pool).find("Total panel (unbalanced) observations: 195|"), std::string::npos)
        << message(pool);
    const std::vector<double> &b = pool.results()->values();
    // Two slopes and ten effects make 12 values. There is no intercept among them, so the effects
    // start at index 2, not at index 3 as with random effects. The assertion guards the indexing
    // below.
    ASSERT_EQ(b.size(), 12U);
    for (int i = 0; i < 2; ++i) {
        const std::string index = std::to_string(i + 1);
        expectRelative(b[static_cast<std::size_t>(i)], ref("unbalanced_within_coef" + index), 1e-10,
                       "coefficient " + index);
        expectRelative(se(pool, i), ref("unbalanced_within_se" + index), 1e-9, "s.e. " + index);
    }
    for (int i = 0; i < 10; ++i)
        expectRelative(b[static_cast<std::size_t>(2 + i)],
                       ref("unbalanced_within_effect" + std::to_string(i + 1)), 1e-9,
                       "effect " + std::to_string(i + 1));
    const summary_stat &s = *pool.results()->statistics;
    // Each row pairs a statistic's index with its reference name and tolerance. The effects count
    // as coefficients, as the dummies do in lm, so the statistics that use degrees of freedom rest
    // on 195 - 2 - 10 = 183. Counting the slopes alone would shift adjusted R-squared, the
    // standard error and F.
    const struct {
        int statistic;
        const char *reference;
        double tolerance;
    } statistics[] = {
        {statSumSquaredResid, "unbalanced_within_ssr", 1e-10},
        {statR2, "unbalanced_within_r2", 1e-10},
        {statAdjustedR2, "unbalanced_within_adjr2", 1e-10},
        {statRegressionSe, "unbalanced_within_se_reg", 1e-10},
        {statDurbinWatson, "unbalanced_within_dw", 1e-10},
        {statF, "unbalanced_within_f", 1e-9},
        {statLogLikelihood, "unbalanced_within_loglik", 1e-11},
        {statMeanDependent, "unbalanced_mean_dep", 1e-12},
        {statSdDependent, "unbalanced_sd_dep", 1e-12},
    };
    for (const auto &c : statistics)
        expectRelative(s.value(c.statistic), ref(c.reference), c.tolerance, c.reference);
}

// A fit that leaves 1e-10 of the sums of squares: the statistics from the
// residuals themselves (sums from the moments would keep some six digits),
// against lm with the cross-section dummies (pool_near_fit_reference.R).
TEST_F(PoolTest, NearPerfectFixedEffectsFitAgainstLm)
{
    // Builds four cross sections N1 to N4 as y = i + 2x plus a cosine of size 1e-5. The constant i
    // becomes the fixed effect and 2 the slope. Squared, the disturbance is of order 1e-10, and
    // that is what is left for the residual sum of squares.
    std::string ids;
    for (int i = 1; i <= 4; ++i) {
        const std::string id = "N" + std::to_string(i);
        ids += id + " ";
        addSeriesOf(("X" + id).c_str(), [i](int t) { return std::sin(0.7 * t + i); });
        // The lambda takes i by value, so each series keeps the number of its own cross section.
        // The factor i inside the cosine gives the four disturbances different frequencies.
        addSeriesOf(("Y" + id).c_str(), [i](int t) {
            return i + 2 * std::sin(0.7 * t + i) + 1e-5 * std::cos(1.3 * t * i);
        });
    }
    const auto expected = referenceValues("pool_near_fit_reference.csv");
    Panel pool{vstring(ids)};
    ASSERT_TRUE(ls(pool, {"F"}, "y? x?")) << errorCode();
    expectRelative(pool.results()->values()[0], expected.at("slope"), 1e-12, "slope");
    const summary_stat &s = *pool.results()->statistics;
    expectRelative(s.value(statSumSquaredResid), expected.at("ssr"), 1e-8, "ssr");
    // R-squared is within about 1e-10 of 1 here, so a looser bound would pass with a badly wrong
    // residual sum. 1e-14 is some tens of rounding units of a double near 1, while the residual
    // sum itself is held to 1e-8 above.
    expectRelative(s.value(statR2), expected.at("r2"), 1e-14, "r2");
    expectRelative(s.value(statRegressionSe), expected.at("se_reg"), 1e-8, "s.e.");
    expectRelative(s.value(statDurbinWatson), expected.at("dw"), 1e-8, "Durbin-Watson");
    expectRelative(s.value(statLogLikelihood), expected.at("loglik"), 1e-11, "log L");
}

// AR(1) errors with fixed effects or a common intercept, against nls on the
// stacked quasi-differenced model (pool_ar_reference.R). Gaps inside the
// series drop the observation and the one after it, whose lag it is; a lag
// before the sample still serves its first observation. nls stops at its
// own tolerance of 1e-6, with numerical derivatives.
TEST_F(PoolTest, ARTermsWithFixedEffectsAndGapsAgainstNls)
{
    const auto ar = referenceValues("pool_ar_reference.csv");
    const auto setNA = [&](const char *name, int from, int to) {
        auto *s = dynamic_cast<series *>(wf->findObject(vstring(name), 0, false));
        for (int year = from; year <= to; ++year)
            s->storage()[year - 1935] = naValue;
    };
    // The balanced case must stay first: the gaps are written into the workfile's series and
    // nothing puts the values back between cases. The two cases with gaps can follow each other
    // because they set the same ones.
    const struct {
        const char *prefix;
        std::vector<std::string> options;
        bool gaps;
        int firstYear;
        int k;                      // coefficients before the effects
        bool effects;               // fixed effects
        // From 1935 the first year serves only as a lag, so 19 estimation periods and that lag
        // make 20. From 1940 there are 15 estimation periods, and 1939, outside the sample but
        // present in the data, supplies the lag: 16.
        int regressionObservations; // T': the estimation periods and their lags
        const char *panel;
    } cases[] = {
        {"fixed_ar", {"F", "C=1e-12"}, false, 1935, 3, true, 20, "balanced"},
        {"fixed_ar_gaps", {"F", "C=1e-12"}, true, 1935, 3, true, 20, "unbalanced"},
        {"common_ar_gaps", {"C=1e-12"}, true, 1940, 4, false, 16, "unbalanced"},
    };
    for (const auto &c : cases) {
        const std::string what = c.prefix;
        if (c.gaps) {
            // With the sample from 1935 the full panel has 10 x 19 = 190 rows. Firm 2 loses 1940
            // and 1941, firm 5 loses 1945 to 1947, firm 7 loses 1936 and 1937 (1935 is a lag
            // anyway), and firm 9 loses 1954, which has no later year to spoil. That is 8 rows
            // fewer.
            setNA("INVF2", 1940, 1940);
            setNA("VALUEF5", 1945, 1946);
            setNA("CAPITALF7", 1935, 1936);
            setNA("INVF9", 1954, 1954);
        }
        // The range is given in observation numbers counted from 1935: a first year of 1940
        // selects 5 to 19. It is set in each case, so the sample of one case does not carry into
        // the next.
        wf->currentSample()->setRange(c.firstYear - 1935, 19);
        Panel pool{vstring(tenFirms)};
        ASSERT_TRUE(ls(pool, c.options, "inv? value? capital? ar(1)")) << what << errorCode();
        // Joins the case prefix and the figure's name, for instance "fixed_ar_gaps_coef1". A name
        // absent from the reference file throws from at(), so a misspelt key fails the test
        // instead of comparing with zero.
        const auto value = [&](const std::string &name) { return ar.at(what + "_" + name); };
        const int bigN = static_cast<int>(value("n"));
        EXPECT_NE(message(pool).find("Total panel (" + std::string(c.panel) +
                                     ") observations: " + std::to_string(bigN) + "|"),
                  std::string::npos)
            << what << message(pool);
        EXPECT_NE(message(pool).find("Convergence achieved"), std::string::npos) << what;
        EXPECT_EQ(pool.regressionObservations, c.regressionObservations) << what;
        // Both specifications count the AR coefficient. With fixed effects that makes two slopes
        // and the AR term, 3; with a common intercept it is 4. The ten effects are in neither
        // count.
        ASSERT_EQ(pool.results()->coefficientCount(), c.k) << what;
        for (int i = 0; i < c.k; ++i) {
            const std::string index = std::to_string(i + 1);
            expectRelative(pool.results()->values()[static_cast<std::size_t>(i)],
                           value("coef" + index), 1e-6, what + " coefficient " + index);
            expectRelative(se(pool, i), value("se" + index), 1e-5, what + " s.e. " + index);
        }
        const summary_stat &stats = *pool.results()->statistics;
        expectRelative(stats.value(statSumSquaredResid), value("ssr"), 1e-8, what + " SSR");
        expectRelative(stats.value(statRegressionSe), value("se_reg"), 1e-8, what + " S.E.");
        EXPECT_EQ(stats.value(statObservations), bigN) << what;
        // The statistic counts the effects although coefficientCount() does not: 3 + 10 = 13 for
        // the fixed effects cases, 4 + 0 for the common intercept.
        EXPECT_EQ(stats.value(statCoefficients), c.k + (c.effects ? 10 : 0)) << what;
        // The residual series (MAKERESIDS) are the innovations the SSR sums.
        std::vector<std::vector<double>> residuals;
        // One vector per cross section comes back, with NA where an observation has no residual.
        // Those entries must be skipped before squaring. The count of the rest is compared as well
        // as the sum, so that residuals for a different set of rows do not pass.
        ASSERT_TRUE(pool.residualValues(residuals)) << what << errorCode();
        double ssr = 0;
        int count = 0;
        for (const std::vector<double> &crossSection : residuals)
            for (const double e : crossSection)
                if (!isNA(e)) {
                    ssr += e * e;
                    ++count;
                }
        EXPECT_EQ(count, bigN) << what;
        expectRelative(ssr, value("ssr"), 1e-8, what + " SSR of the residual series");
        if (c.effects) {
            ASSERT_EQ(pool.results()->values().size(), static_cast<std::size_t>(c.k + 10));
            for (int i = 0; i < 10; ++i)
                expectRelative(pool.results()->values()[static_cast<std::size_t>(c.k + i)],
                               value("effect" + std::to_string(i + 1)), 1e-6,
                               what + " effect " + std::to_string(i + 1));
        }
    }
}

// A period in no cross section's sample leaves the stacked periods whether
// the sample skips it or every series is NA there: the same estimates and
// statistics either way (the Durbin-Watson sum among them, across the gap).
TEST_F(PoolTest, PeriodWithoutDataMatchesASampleWithoutIt)
{
    // Estimates on a new pool and flattens the outcome into one vector: coefficients with any
    // effects, then the fixed set of statistics, then the number of regression periods. The last
    // place is relied on below, where back() is read as that number.
    const auto run = [&](std::vector<std::string> options) {
        Panel pool{vstring(tenFirms)};
        EXPECT_TRUE(ls(pool, options, grunfeld)) << errorCode();
        std::vector<double> figures = pool.results()->values();
        for (int i = 0; i < summaryFixedCount; ++i)
            figures.push_back(pool.results()->statistics->value(i));
        figures.push_back(pool.regressionObservations);
        return figures;
    };
    // The three passes cover a common intercept, fixed effects and cross-section weights. Each
    // pass estimates twice, once with 1945 left out by the sample and once with it missing in the
    // data, and must leave the data as it found them for the next pass.
    for (const auto &options : {std::vector<std::string>{}, std::vector<std::string>{"F"}, {"W"}}) {
        // Starts each pass from the full range before 1945, observation 10, is switched off. After
        // a flag is changed by hand, countObs() brings the sample's own count into line with the
        // flags.
        wf->currentSample()->setRange(0, 19);
        wf->currentSample()->setFlag(1945 - 1935, false);
        wf->currentSample()->countObs();
        const std::vector<double> skipped = run(options);
        // The whole range goes back in before the values are removed. Otherwise the second run
        // would still skip 1945 through the sample and the comparison would prove nothing.
        wf->currentSample()->setRange(0, 19);
        std::vector<double> saved;
        for (int f = 1; f <= 10; ++f) {
            // Only investment, the dependent variable, is made missing. That removes the row for
            // each of the ten firms, since a row needs all its variables. The old values are kept
            // in firm order.
            auto *s = dynamic_cast<series *>(
                wf->findObject(vstring("INVF" + std::to_string(f)), 0, false));
            saved.push_back(s->storage()[10]);
            s->storage()[10] = naValue;
        }
        const std::vector<double> missing = run(options);
        // Puts firm f's value back from position f - 1. Without this the next pass would run its
        // first estimation on data that already lack 1945 investment.
        for (int f = 1; f <= 10; ++f)
            dynamic_cast<series *>(wf->findObject(vstring("INVF" + std::to_string(f)), 0, false))
                ->storage()[10] = saved[static_cast<std::size_t>(f - 1)];
        ASSERT_EQ(skipped.size(), missing.size());
        for (std::size_t j = 0; j < skipped.size(); ++j) {
            // A statistic that is undefined in one run must be undefined in the other. NA is
            // handled apart because a relative comparison of two missing values says nothing.
            if (isNA(skipped[j])) {
                EXPECT_TRUE(isNA(missing[j])) << j;
                continue;
            }
            expectRelative(missing[j], skipped[j], 1e-12, "figure " + std::to_string(j));
        }
        // Twenty years less 1945 leave 19 periods. The earlier loop has already shown that the
        // other run gives the same figure.
        EXPECT_EQ(skipped.back(), 19);
    }
}

// More coefficients than C holds: the estimation stands, C gets what fits
// and the effects beyond it stay in the results.
TEST_F(PoolTest, MoreCoefficientsThanCHolds)
{
    // Makes 760 cross sections with a common slope of 2 and effects that rise by 0.1. The small
    // term repeats 0, 0.01, 0.02 over time; its mean goes into the effects and the rest hardly
    // moves the slope, hence the bound of 1e-3 on it.
    std::string ids;
    for (int i = 1; i <= 760; ++i) {
        const std::string id = "A" + std::to_string(i);
        ids += id + " ";
        addSeriesOf(("X" + id).c_str(), [i](int t) { return std::sin(0.7 * t + i); });
        addSeriesOf(("Y" + id).c_str(),
                    [i](int t) { return 0.1 * i + 2.0 * std::sin(0.7 * t + i) + 0.01 * (t % 3); });
    }
    Panel pool{vstring(ids)};
    ASSERT_TRUE(ls(pool, {"F"}, "y? x?")) << errorCode();
    // One slope and 760 effects. The results must hold the whole set, however many of them the
    // coefficient vector can take.
    ASSERT_EQ(pool.results()->values().size(), 761U);
    const double slope = pool.results()->values()[0];
    EXPECT_NEAR(slope, 2.0, 1e-3);
    EXPECT_EQ(wf->coefs()->storage()[0], slope);
    EXPECT_EQ(wf->coefs()->storage()[750], pool.results()->values()[750]);
    ObjectRef effects = pool.evaluateDataMember(vstring("@EFFECTS"));
    auto *vector = dynamic_cast<Vector *>(effects.obj);
    ASSERT_NE(vector, nullptr);
    ASSERT_EQ(vector->length(), 760);
    // The effects vector starts at the first effect while the values start at the slope, so the
    // two are one place apart: element 759 of the vector is value 760, the effect of the last
    // cross section.
    EXPECT_EQ(vector->storage()[759], pool.results()->values()[760]);
    effects.release();
}

TEST_F(PoolTest, StatisticsAgainstLm)
{
    // Pooled: lm; fixed effects: lm with the firm dummies (the effects count
    // in the degrees of freedom).
    for (const char *method : {"pooled", "within"}) {
        Panel pool{vstring(tenFirms)};
        ASSERT_TRUE(ls(pool, {std::string(method) == "within" ? "F" : ""}, grunfeld));
        const summary_stat &s = *pool.results()->statistics;
        const std::string m(method);
        expectRelative(s.value(statSumSquaredResid), ref(m + "_ssr"), 1e-10, m + " ssr");
        expectRelative(s.value(statR2), ref(m + "_r2"), 1e-10, m + " r2");
        expectRelative(s.value(statAdjustedR2), ref(m + "_adjr2"), 1e-10, m + " adjusted r2");
        expectRelative(s.value(statRegressionSe), ref(m + "_se_reg"), 1e-10, m + " s.e.");
        expectRelative(s.value(statF), ref(m + "_f"), 1e-9, m + " F");
        expectRelative(s.value(statLogLikelihood), ref(m + "_loglik"), 1e-11, m + " log L");
        // The mean and standard deviation of the dependent variable do not depend on the effects,
        // so both methods are held to the pooled reference.
        expectRelative(s.value(statMeanDependent), ref("pooled_mean_dep"), 1e-12, m + " mean");
        expectRelative(s.value(statSdDependent), ref("pooled_sd_dep"), 1e-12, m + " s.d.");
    }
    // Random effects: the GLS residuals' sum of squares and the unweighted
    // one including the effects.
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"R"}, grunfeld));
    // With random effects the main statistics describe the transformed regression. The figures for
    // the untransformed data are in a second block, which must exist, and the log likelihood is
    // reported as NA, not as a number from the transformed residuals.
    expectRelative(pool.results()->statistics->value(statSumSquaredResid), ref("random_ssr_gls"),
                   1e-10, "GLS ssr");
    ASSERT_NE(pool.results()->unweightedStatistics, nullptr);
    EXPECT_TRUE(isNA(pool.results()->statistics->value(statLogLikelihood)));
}

// The Grunfeld data as PoolData (dependent, intercept, value, capital).
PoolData grunfeldData()
{
    // Builds the stacked rows by hand, without a pool or a workfile. A column takes 10 x 20 = 200
    // places and the columns follow one another. Within a column the rows run firm by firm, with
    // period t of firm i at i * 20 + t.
    const auto rows = csvRows(testdata("grunfeld.csv"));
    PoolData data;
    data.n = 10;
    data.periods = 20;
    data.m = 4;
    data.columns.assign(4 * 200, 0.0);
    data.own.assign(200, 1);
    data.counts.assign(10, 20);
    for (int i = 0; i < 10; ++i)
        for (int t = 0; t < 20; ++t) {
            // Row 0 of the file is passed over, and each firm takes three neighbouring cells from
            // cell 1 on. For i = 2 and t = 1 the values come from cells 7, 8 and 9 of file row 2
            // and go to data row 41.
            const auto &row = rows[static_cast<std::size_t>(t) + 1];
            data.at(0, i * 20 + t) = std::stod(row[static_cast<std::size_t>(1 + 3 * i)]);
            data.at(1, i * 20 + t) = 1.0;
            data.at(2, i * 20 + t) = std::stod(row[static_cast<std::size_t>(2 + 3 * i)]);
            data.at(3, i * 20 + t) = std::stod(row[static_cast<std::size_t>(3 + 3 * i)]);
        }
    return data;
}

// The command's stacking takes each cross section's means and within
// moments while it writes the rows: the estimates are those of the same data
// stacked without them, to the bit, and so are the statistics, which with
// fixed effects come from the moments, to rounding.
TEST_F(PoolTest, StackedMomentsGiveTheEstimatesOfTheRows)
{
    // Compares two ways into the same estimator: the pool command, which stacks from the series,
    // and estimatePoolData() called directly on hand-built rows. The data are equal, so a
    // difference can only come from the stacking or from what is computed along with it.
    for (const int effects : {poolEffectsFixed, poolEffectsRandom}) {
        const bool fixed = effects == poolEffectsFixed;
        Panel pool{vstring(tenFirms)};
        ASSERT_TRUE(ls(pool, {fixed ? "F" : "R"}, grunfeld)) << errorCode();
        // The rows alone: with fixed effects, without the intercept column.
        PoolData rows = grunfeldData();
        // The intercept is column 1 and takes places 200 to 399. Erasing it moves the two
        // regressors forward, so m has to drop from 4 to 3 together with it or the columns would
        // be read at the wrong offsets.
        if (fixed) {
            rows.m = 3;
            rows.columns.erase(rows.columns.begin() + 200, rows.columns.begin() + 400);
        }
        PoolSettings settings;
        settings.effects = effects;
        PoolEstimates out;
        ASSERT_TRUE(estimatePoolData(rows, settings, out)) << errorCode();
        const std::vector<double> &b = pool.results()->values();
        ASSERT_EQ(b.size(), out.coefficients.size());
        // Exact equality is meant: the moments taken during stacking must be the same doubles as
        // those computed from the rows. Reordering a summation on one side only can break this
        // even if the result is as accurate.
        for (std::size_t j = 0; j < b.size(); ++j)
            EXPECT_EQ(b[j], out.coefficients[j]) << effects << " " << j;
        for (int j = 0; j < summaryFixedCount; ++j) {
            const double value = pool.results()->statistics->value(j);
            // The NA branch comes first so that a missing statistic is matched by a missing one.
            // The defined ones are allowed 1e-13 since with fixed effects they are computed along
            // different routes.
            if (isNA(out.statistics[static_cast<std::size_t>(j)]))
                EXPECT_TRUE(isNA(value)) << effects << " " << j;
            else
                expectRelative(value, out.statistics[static_cast<std::size_t>(j)], 1e-13,
                               std::to_string(effects) + " statistic " + std::to_string(j));
        }
    }
}

TEST_F(PoolTest, RandomEffectsVariancesAgainstPlm)
{
    // Calls the estimator directly because the variance components and omega are read from its
    // output structure. plm reports theta, the share of the mean that is subtracted, and omega is
    // its complement, hence 1 - omega in the last comparison.
    PoolSettings settings;
    settings.effects = poolEffectsRandom;
    PoolEstimates out;
    ASSERT_TRUE(estimatePoolData(grunfeldData(), settings, out));
    expectRelative(out.sigma2u, ref("random_sigma2_u"), 1e-10, "sigma2 u");
    expectRelative(out.sigma2e, ref("random_sigma2_e"), 1e-10, "sigma2 e");
    expectRelative(1 - out.omega, ref("random_theta"), 1e-10, "theta");
}

TEST_F(PoolTest, NegativeRandomEffectsVarianceIsSetToZero)
{
    // 8 cross sections x 6 periods whose between variance is below the
    // within one: the formula gives sigma2_u < 0 and omega > 1, which would
    // over-demean; as plm, the variance becomes 0 and the estimate is pooled
    // least squares.
    const auto rows = csvRows(testdata("pool_negative_variance.csv"));
    const auto expected = referenceValues("pool_negative_variance_reference.csv");
    PoolData data;
    data.n = 8;
    data.periods = 6;
    data.m = 3;
    data.columns.assign(3 * 48, 0.0);
    data.own.assign(48, 1);
    data.counts.assign(8, 6);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // The file numbers cross sections and periods from 1. Cross section 2 in period 3 goes to
        // (2 - 1) * 6 + 3 - 1 = 8. Cell 3 holds the dependent variable and cell 2 the regressor;
        // the loop starts at 1 to pass over the heading row.
        const int row = (std::stoi(rows[r][0]) - 1) * 6 + std::stoi(rows[r][1]) - 1;
        data.at(0, row) = std::stod(rows[r][3]);
        data.at(1, row) = 1.0;
        data.at(2, row) = std::stod(rows[r][2]);
    }
    PoolSettings settings;
    settings.effects = poolEffectsRandom;
    PoolEstimates out;
    ASSERT_TRUE(estimatePoolData(data, settings, out));
    // These are compared exactly, because the values are set and not computed. Omega of 1 means
    // that nothing is subtracted from the data, which is what turns the estimate into pooled least
    // squares.
    EXPECT_EQ(out.sigma2u, 0.0);
    EXPECT_EQ(out.omega, 1.0);
    expectRelative(out.coefficients[0], expected.at("random_coef1"), 1e-10, "intercept");
    expectRelative(out.coefficients[1], expected.at("random_coef2"), 1e-10, "slope");
    // The effects follow the intercept and the slope, so they start at index 2. With a zero
    // variance between the cross sections each of them must be exactly zero.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out.coefficients[static_cast<std::size_t>(2 + i)], 0.0) << i;
    // front() on an empty list is undefined, so the presence of a message is asserted before its
    // text is read.
    ASSERT_FALSE(out.messages.empty());
    EXPECT_EQ(out.messages.front(), "Random effects variance estimate negative, set to zero");
}

TEST_F(PoolTest, SpecificationCoefficientsAndLabels)
{
    addSeriesOf("YA", [](int t) { return 1.0 + t * 0.3 + (t % 3); });
    addSeriesOf("YB", [](int t) { return 2.0 - t * 0.1 + (t % 5) * 0.7; });
    addSeriesOf("YC", [](int t) { return 0.5 + t * 0.2 + (t % 4) * 0.4; });
    addSeriesOf("XA", [](int t) { return std::sin(t * 1.0); });
    addSeriesOf("XB", [](int t) { return std::cos(t * 0.7); });
    addSeriesOf("XC", [](int t) { return std::sin(t * 0.3 + 1); });
    addSeriesOf("ZA", [](int t) { return t * t * 0.01; });
    addSeriesOf("ZB", [](int t) { return std::sqrt(t + 1.0); });
    addSeriesOf("ZC", [](int t) { return (t % 7) * 0.3; });
    // The group holds one series of cross section A and one of B. Named in a specification it is
    // replaced by its members, which carry no "?" and so get one common coefficient each: "y? grp"
    // has the intercept, XA and ZB.
    auto *group = new series_list();
    group->addNameList(vstring("XA ZB"), false, false, 0, false, false);
    ASSERT_TRUE(group->rename(vstring("GRP"), true, true)) << errorCode();
    // The rows also show which choice wins: "R" over "F" and "S" over "W". An explicit C adds
    // nothing to fixed effects, and terms after "@" get one coefficient per cross section. For "y?
    // x? @ z?" that is 1 + 1 + 3 = 5; with "F" it is 1 + 3 = 4 coefficients and 3 effects, 7
    // values.
    const struct {
        std::vector<std::string> options;
        const char *specification;
        int k; // regression coefficients
        int u; // with the effects
        int effects;
        int weighting;
        // The expected text is exact, down to the blank after each label. A coefficient of one
        // cross section is written as identifier, two hyphens and name. A separate "@" divides the
        // effects from the regression coefficients.
        const char *labels;
    } cases[] = {
        {{}, "y? x?", 2, 2, poolEffectsCommon, 0, "C X? "},
        {{"F"}, "y? c x?", 1, 4, poolEffectsFixed, 0, "X? @ A--C B--C C--C "},
        {{}, "y? x? @ z?", 5, 5, poolEffectsCommon, 0, "C X? A--ZA B--ZB C--ZC "},
        {{"F"}, "y? x? @ z?", 4, 7, poolEffectsFixed, 0, "X? A--ZA B--ZB C--ZC @ A--C B--C C--C "},
        {{"F", "R"}, "y? x?", 2, 5, poolEffectsRandom, 0, "C X? @ A--C B--C C--C "},
        {{"N"}, "y? x?", 1, 1, poolEffectsNone, 0, "X? "},
        {{"I", "W", "S"}, "y? x?", 2, 2, poolEffectsCommon, poolWeightingSur | 0x10, "C X? "},
        {{"Q", "W"}, "y? x?", 2, 2, poolEffectsCommon, poolWeightingCrossSection, "C X? "},
        {{}, "y? x? ar(1)", 3, 3, poolEffectsCommon, 0, "C X? AR(1) "},
        {{}, "y? grp", 3, 3, poolEffectsCommon, 0, "C XA ZB "},
        {{}, "y? x? @ ar(1)", 5, 5, poolEffectsCommon, 0, "C X? A--AR(1) B--AR(1) C--AR(1) "},
    };
    for (const auto &c : cases) {
        Panel pool{vstring("a b c")};
        if (c.effects == poolEffectsRandom) {
            // k = 2 < n = 3 but three cross sections are too few for the
            // between regression to be checked here: only the set-up.
            (void)ls(pool, c.options, c.specification);
            EXPECT_EQ(pool.effects, c.effects) << c.specification;
            // The estimation may have failed, and its error would still be pending when the next
            // case starts.
            clearError();
            continue;
        }
        ASSERT_TRUE(ls(pool, c.options, c.specification))
            << c.specification << " " << errorCode() << " " << errorDetail().text();
        EXPECT_EQ(pool.results()->coefficientCount(), c.k) << c.specification;
        EXPECT_EQ(static_cast<int>(pool.results()->values().size()), c.u) << c.specification;
        EXPECT_EQ(pool.effects, c.effects) << c.specification;
        EXPECT_EQ(pool.weighting, c.weighting) << c.specification;
        EXPECT_EQ(pool.coefficientLabels.value_or(vstring()).toStdString(), c.labels)
            << c.specification;
        // Options that select effects, weights or iteration are turned into fields and blanked in
        // the pool's list. One that stayed would be stored with the pool as well as its field;
        // options such as "H" and "M=20" do stay, as the record check further down shows.
        for (const vstring &option : pool.options)
            EXPECT_TRUE(option.isEmpty()) << c.specification << " keeps " << option.text();
    }
}

TEST_F(PoolTest, RefusedSpecifications)
{
    addSeriesOf("YA", [](int t) { return 1.0 + t; });
    addSeriesOf("XA", [](int t) { return std::sin(t * 1.0); });
    addSeriesOf("YB", [](int) { return naValue; });
    addSeriesOf("XB", [](int t) { return std::cos(t * 1.0); });
    // YB is missing throughout, so cross section B has no usable row. Alone it leaves nothing to
    // estimate; together with A under "B" it leaves no balanced period, and the detail text says
    // so. The random effects rows are refused for AR terms, weights, terms after "@", or too few
    // cross sections for the coefficients.
    const struct {
        const char *ids;
        std::vector<std::string> options;
        const char *specification;
        int error;
        const char *detail;
    } cases[] = {
        {"a", {}, "y? x? ma(1)", errArmaNotInSystems, ""},
        {"a", {}, "y? x? ar(0)", errNonPositiveArmaLag, ""},
        {"a", {"R"}, "y? x? ar(1)", errRandomEffectsTerms, ""},
        {"a b", {"B"}, "y? x?", errNoValidObservations, "in balanced sample"},
        {"b", {}, "y? x?", errNoValidObservations, ""},
        {"a", {"R"}, "y? x?", errRandomEffectsCoefficients, ""},
        {"a", {"R", "W"}, "y? x?", errRandomEffectsTerms, ""},
        {"a", {"R"}, "y? c @ x?", errRandomEffectsTerms, ""},
        {"a", {}, "y? nosuch?", errNotDefined, ""},
    };
    for (const auto &c : cases) {
        Panel pool{vstring(c.ids)};
        EXPECT_FALSE(ls(pool, c.options, c.specification)) << c.specification;
        EXPECT_EQ(errorCode(), c.error) << c.specification;
        EXPECT_EQ(errorDetail().toStdString(), c.detail) << c.specification;
        // A refused first estimation must not leave the pool looking estimated. The error is then
        // cleared so that the next case reports its own code.
        EXPECT_FALSE(pool.hasEstimates()) << c.specification;
        clearError();
    }
}

TEST_F(PoolTest, CrossSectionWithoutDataIsDroppedOnTheRetry)
{
    Panel pool{vstring("f1 f2 f3")};
    for (int year = 0; year < 20; ++year)
        dynamic_cast<series *>(wf->findObject(vstring("INVF2"), 0, false))->storage()[year] =
            naValue;
    ASSERT_TRUE(ls(pool, {}, grunfeld)) << errorCode();
    // The dropped firm leaves only the list of estimated identifiers; the pool's own list keeps
    // it. Code that pairs effects or results with names has to use the estimated list, or the
    // names after F2 would be shifted by one.
    EXPECT_EQ(pool.estimatedIdentifiers, "F1 F3");
    EXPECT_EQ(pool.identifiers, "F1 F2 F3");
    const std::string notes = message(pool);
    EXPECT_NE(notes.find("Number of cross-sections used: 2|"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Cross sections without valid observations dropped|"), std::string::npos)
        << notes;
    ObjectRef count = pool.evaluateDataMember(vstring("@NCROSSEST"));
    // This member counts the cross sections that were estimated, 2, and not the 3 the pool holds.
    EXPECT_EQ(dynamic_cast<Scalar *>(count.obj)->value(), 2);
    count.release();
}

TEST_F(PoolTest, WeightingLoopMessages)
{
    // Reaching the limit of iterations is not a failure: with "M=2" the estimation succeeds and
    // the message alone tells that it did not converge. The loose criterion of 0.2 is met after
    // one iteration, which also checks the singular form of the word.
    const struct {
        std::vector<std::string> options;
        const char *text;
    } cases[] = {
        {{"W"}, "One-step weighting matrix|"},
        {{"S"}, "One-step weighting matrix|"},
        {{"W", "I", "M=2"}, "Convergence not achieved after 2 iterations|"},
        {{"S", "I", "C=0.2"}, "Convergence achieved after 1 iteration|"},
    };
    for (const auto &c : cases) {
        Panel pool{vstring(tenFirms)};
        ASSERT_TRUE(ls(pool, c.options, grunfeld)) << c.text;
        EXPECT_NE(message(pool).find(c.text), std::string::npos) << message(pool);
    }
}

TEST_F(PoolTest, FailedEstimationKeepsTheEarlierResults)
{
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"F"}, grunfeld));
    const double first = pool.results()->values()[0];
    // Random effects do not allow terms after "@", so this is refused after a good fixed effects
    // estimation. The checks below require the estimates, the kind of effects and the
    // specification to be the earlier ones, so that the pool never shows settings of one run
    // beside numbers of another.
    EXPECT_FALSE(ls(pool, {"R"}, "inv? value? @ capital?"));
    EXPECT_EQ(errorCode(), errRandomEffectsTerms);
    clearError();
    ASSERT_TRUE(pool.hasEstimates());
    EXPECT_EQ(pool.results()->values()[0], first);
    EXPECT_EQ(pool.effects, poolEffectsFixed);
    EXPECT_EQ(pool.specification, "INV? VALUE? CAPITAL?");
}

TEST_F(PoolTest, IdentifiersAndMembers)
{
    Panel pool{vstring("us uk jp")};
    EXPECT_EQ(pool.identifiers, "US UK JP");
    // The expansion goes name by name and, within a name, identifier by identifier in the pool's
    // order. X has no "?" and appears once. The substitution replaces each "?" in a name, so
    // "A?B?" gives AUKBUK.
    EXPECT_EQ(pool.expandSeriesList(vstring("Y? X Z?")).toStdString(),
              "YUS YUK YJP X ZUS ZUK ZJP ");
    EXPECT_EQ(substituteIdentifier(vstring("A?B?"), vstring("UK")), "AUKBUK");
    // UK is already there, and the comparison ignores case. After adding it again and dropping it
    // once, no second UK may be left. Dropping FR, which the pool does not hold, leaves the list
    // as it is.
    pool.addIdentifiers(vstring("uk"));
    pool.dropIdentifiers(vstring("UK"));
    EXPECT_EQ(pool.identifiers, "US JP");
    pool.dropIdentifiers(vstring("FR"));
    EXPECT_EQ(pool.identifiers, "US JP");
    // A pool without identifiers expands to nothing, even for a name that has no "?".
    EXPECT_EQ(Panel().expandSeriesList(vstring("X")), "");
    ObjectRef count = pool.evaluateDataMember(vstring("@ncross"));
    EXPECT_EQ(dynamic_cast<Scalar *>(count.obj)->value(), 2);
    count.release();
    // The number of estimated cross sections exists only after an estimation, unlike @NCROSS just
    // above. Asking too early gives a null object and an error whose subject is "Pool".
    EXPECT_EQ(pool.evaluateDataMember(vstring("@NCROSSEST")).obj, nullptr);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_EQ(errorSubject(), "Pool");
    clearError();
    Panel common{vstring(tenFirms)};
    ASSERT_TRUE(ls(common, {}, grunfeld));
    // Here estimates exist but have a common intercept, so there are no effects to return. That is
    // a different error from asking before any estimation.
    EXPECT_EQ(common.evaluateDataMember(vstring("@EFFECTS")).obj, nullptr);
    EXPECT_EQ(errorCode(), errNotEffectsSpecification);
    clearError();
}

TEST_F(PoolTest, OutputTableShowsEffectsAndBothStatistics)
{
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"R"}, grunfeld));
    std::unique_ptr<viewObject> view(pool.outputTable());
    ASSERT_NE(view, nullptr);
    const std::string text = view->textForm(true).toStdString();
    // Whole fragments of the text form are searched, padding and rounding included, so a change of
    // column width or digits fails here as well as a missing section.
    for (const char *line :
         {"Method: GLS (Variance Components)", "Random Effects", "F1--C          -9.524296",
          "GLS Transformed Regression", "Unweighted Statistics including Random Effects",
          "         C            -57.83441    28.89894"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(PoolTest, RecordKeepsEveryField)
{
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"F", "W", "I", "H", "M=20"}, grunfeld));
    // These two fields are overwritten after the estimation so that they differ from what the pool
    // would hold anyway. With nine estimated identifiers against ten in the pool, a reader that
    // filled one list from the other would be noticed.
    pool.lastSeriesList = vstring("INV? VALUE?");
    pool.estimatedIdentifiers = vstring("F1 F2 F3 F4 F5 F6 F7 F8 F9");
    const std::vector<std::uint8_t> image = objectImageBytes(pool);
    ASSERT_FALSE(image.empty()) << errorCode();
    // Writes the pool to bytes and reads a new object from them. The unique pointer owns that
    // object, and `back` is only a typed view of it.
    std::unique_ptr<object> read(readObjectImageBytes(image.data(), image.size()));
    Panel *back = asPanel(read.get());
    ASSERT_NE(back, nullptr) << errorCode() << " " << errorDetail().text();
    EXPECT_EQ(back->identifiers, pool.identifiers);
    EXPECT_EQ(back->estimatedIdentifiers, pool.estimatedIdentifiers);
    EXPECT_EQ(back->lastSeriesList, pool.lastSeriesList);
    EXPECT_EQ(back->effects, poolEffectsFixed);
    EXPECT_EQ(back->weighting, poolWeightingCrossSection | poolWeightingIterate);
    EXPECT_EQ(back->regressionObservations, 20);
    EXPECT_EQ(back->balancedFlag, 1);
    EXPECT_EQ(back->poolMethod(), poolMethodWeighted);
    EXPECT_EQ(back->specification, pool.specification);
    // "F", "W" and "I" have become the effects and weighting fields, so the two options that
    // remain move up to places 0 and 1.
    EXPECT_EQ(back->options[0], "H");
    EXPECT_EQ(back->options[1], "M=20");
    EXPECT_EQ(back->coefficientLabels, pool.coefficientLabels);
    ASSERT_TRUE(back->hasEstimates());
    // Coefficients and the one covariance element are compared exactly: storing the results must
    // not round them.
    EXPECT_EQ(back->results()->values(), pool.results()->values());
    EXPECT_EQ(*back->results()->covariance->elementAddress(1, 1),
              *pool.results()->covariance->elementAddress(1, 1));
    // A count of periods beyond the record's 16-bit word reads back unknown.
    pool.regressionObservations = 40000;
    // 40000 is above 32767, the largest signed 16-bit value. Stored cut off, it would come back as
    // some other number; the expected result is -1, the mark for an unknown count, which the data
    // member then reports as NA.
    const std::vector<std::uint8_t> wide = objectImageBytes(pool);
    std::unique_ptr<object> wideRead(readObjectImageBytes(wide.data(), wide.size()));
    ASSERT_NE(asPanel(wideRead.get()), nullptr);
    EXPECT_EQ(asPanel(wideRead.get())->regressionObservations, -1);
    ObjectRef regObs = asPanel(wideRead.get())->evaluateDataMember(vstring("@REGOBS"));
    EXPECT_TRUE(isNA(dynamic_cast<Scalar *>(regObs.obj)->value()));
    regObs.release();
}

TEST_F(PoolTest, OldVersionsReadWithTheirDefaults)
{
    // Images written field by field by system/testdata/pool_image_seeds.py.
    const struct {
        const char *seed;
        const char *seriesList; // the last series list
        int observations;       // -1: not in the record
        int balanced;
        const char *estimated; // the estimated identifiers
    } cases[] = {
        {"pool_v800014", "", -1, 0, "US UK JP"},
        {"pool_v800019", "Y? X?", -1, 0, "US UK JP"},
        {"pool_v800434", "Y? X?", 20, 1, "US UK JP"},
        {"pool_current_handmade", "Y? X?", 20, 1, "US JP"},
    };
    for (const auto &c : cases) {
        const std::string bytes =
            file_testing::fileText(std::string(ZOLVIN_SOURCE_DIR) +
                                   "/workfile/store/fuzz_corpus/image_reader_fuzz/" + c.seed);
        std::unique_ptr<object> read(readObjectImageBytes(
            reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
        Panel *pool = asPanel(read.get());
        ASSERT_NE(pool, nullptr) << c.seed << " " << errorCode() << " " << errorDetail().text();
        EXPECT_EQ(pool->identifiers, "US UK JP") << c.seed;
        EXPECT_EQ(pool->specification, "Y? X?") << c.seed;
        EXPECT_EQ(pool->sampleText, "1 20") << c.seed;
        EXPECT_EQ(pool->options[0], "H") << c.seed;
        EXPECT_EQ(pool->effects, poolEffectsFixed) << c.seed;
        EXPECT_EQ(pool->weighting, 0x11) << c.seed;
        EXPECT_EQ(pool->lastSeriesList.toStdString(), c.seriesList) << c.seed;
        EXPECT_EQ(pool->regressionObservations, c.observations) << c.seed;
        EXPECT_EQ(pool->balancedFlag, c.balanced) << c.seed;
        EXPECT_EQ(pool->estimatedIdentifiers.toStdString(), c.estimated) << c.seed;
        // The images give a specification, a sample and options but no results. Such a pool has to
        // read back as not estimated although its estimation settings are filled in.
        EXPECT_FALSE(pool->hasEstimates()) << c.seed;
    }
}

// ---- Procedures -------------------------------------------------------------------------------

// The pool procedures: GENR per identifier, the series lists, residual and
// period-statistics series, the equations text, MAKESYSTEM, UPDATECOEFS and
// MAKEMODEL, against pool_procedures_reference.csv (statsmodels and numpy,
// pool_procedures_reference.py).
class PoolProcedureTest : public PoolTest {
protected:
    // The base set-up runs first and the reference values are added to it. They are read once per
    // test into a map whose lookup throws on an unknown name.
    void SetUp() override
    {
        PoolTest::SetUp();
        procedures = referenceValues("pool_procedures_reference.csv");
    }
    // Turns plain words into the option list and passes the call to runCommand(), the entry that
    // takes a procedure code. Success or failure is judged by the pending error, so callers check
    // that and ignore the returned view.
    viewObject *run(Panel &pool, int code, std::vector<std::string> words, const char *arguments)
    {
        std::vector<vstring> options;
        for (const std::string &word : words)
            options.emplace_back(std::string_view(word));
        return pool.runCommand(code, options, vstring(arguments));
    }
    const series *seriesNamed(const char *name) const
    {
        // Null means that no object of this name exists or that it is not a series. The lookup by
        // value below uses the result without a check, so it suits series known to exist; absence
        // is tested through this function.
        return dynamic_cast<const series *>(wf->findObject(vstring(name), 0, false));
    }
    double at(const char *name, int obs) const { return seriesNamed(name)->storage()[obs]; }
    double proc(const std::string &name) const { return procedures.at(name); }

    std::map<std::string, double> procedures;
};

TEST_F(PoolProcedureTest, GenrRunsTheFormulaPerIdentifier)
{
    Panel pool{vstring("f1 f2")};
    (void)run(pool, poolProcGenerate, {}, "y? = inv?*2");
    ASSERT_FALSE(errorPending()) << errorCode();
    for (int obs = 0; obs < 20; ++obs) {
        EXPECT_EQ(at("YF1", obs), 2 * at("INVF1", obs));
        EXPECT_EQ(at("YF2", obs), 2 * at("INVF2", obs));
    }
    // The workfile does have INVF3, but F3 is not an identifier of this pool, so the formula must
    // not run for it.
    EXPECT_EQ(seriesNamed("YF3"), nullptr);

    // A division by zero in F1 alone: F2 is still generated, then the error.
    addSeries("DF1", std::vector<double>(20, 0.0));
    addSeries("DF2", std::vector<double>(20, 4.0));
    // The call returns false yet ZF2 has been made: an error in one cross section does not stop
    // the ones after it. With DF2 equal to 4, each value of ZF2 is 1 / 4 = 0.25.
    EXPECT_FALSE(pool.generateSeries(vstring("z? = 1/d?"), vstring()));
    EXPECT_GE(errorCode(), 60);
    EXPECT_LE(errorCode(), 70);
    clearError();
    ASSERT_NE(seriesNamed("ZF2"), nullptr);
    EXPECT_EQ(at("ZF2", 5), 0.25);

    // A sample text limits the generation.
    ASSERT_TRUE(pool.generateSeries(vstring("w? = 1"), vstring("1940 1941")));
    EXPECT_TRUE(isNA(at("WF1", 4)));
    EXPECT_EQ(at("WF1", 5), 1.0);
    EXPECT_EQ(at("WF2", 6), 1.0);
    EXPECT_TRUE(isNA(at("WF2", 7)));

    // Without a formula, where nothing can ask: 80.
    (void)run(pool, poolProcGenerate, {}, "");
    EXPECT_EQ(errorCode(), errBatchMode);
    clearError();
}

TEST_F(PoolProcedureTest, SeriesListsAndTheTextsBuiltFromThem)
{
    Panel pool{vstring("f1 f2")};
    // Nothing remembered and no specification: STORE does nothing.
    vstring built;
    // With no list given, none remembered and no specification to derive one from, the call
    // succeeds without building a command. The text is returned through the last argument so that
    // it can be checked apart from running it.
    EXPECT_TRUE(pool.transferSeries("STORE", vstring(), {}, &built));
    EXPECT_TRUE(built.isEmpty());
    EXPECT_FALSE(errorPending());

    const struct {
        const char *specification;
        const char *list;
    } defaults[] = {
        {"inv? value? capital?", "INV? VALUE? CAPITAL? "},
        {"inv? value? @ capital? ar(1)", "INV? VALUE? CAPITAL? "},
        {"log(inv?) ar(1) value? ar(2)", "LOG VALUE? "},
    };
    for (const auto &c : defaults) {
        // The remembered list is cleared each time so that the default must come from the
        // specification. AR terms and the "@" are left out, and of a formula just the word before
        // its bracket is taken: log(inv?) gives LOG.
        pool.lastSeriesList = vstring();
        pool.specification = vstring(c.specification);
        EXPECT_EQ(pool.defaultSeriesList().toStdString(), c.list) << c.specification;
    }

    pool.lastSeriesList = vstring();
    pool.specification = vstring("inv? value?");
    const std::vector<vstring> none;
    const std::vector<vstring> two = {vstring("D=X"), vstring("2")};
    // False is expected because the command cannot run here, but the text has been built by then.
    // Each option is followed by a comma, which gives "STORE(D=X,2,)", and no brackets are written
    // when there are no options. CAPITAL has no "?" and so appears once.
    EXPECT_FALSE(pool.transferSeries("STORE", vstring("inv?"), none, &built));
    EXPECT_EQ(built, "STORE INVF1 INVF2");
    clearError(); // no STORE command in this test
    EXPECT_FALSE(pool.transferSeries("STORE", vstring("inv? capital"), two, &built));
    EXPECT_EQ(built, "STORE(D=X,2,) INVF1 INVF2 CAPITAL");
    clearError();
    // The list is remembered in upper case even though the command itself failed.
    EXPECT_EQ(pool.lastSeriesList, "INV? CAPITAL");

    // GROUP remembers its list and names the group; DELETE keeps the list.
    int code = poolProcMakeGroup;
    (void)pool.runCommand(code, std::vector<vstring>{vstring("GG")}, vstring("value?"));
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(pool.lastSeriesList, "VALUE?");
    auto *group = dynamic_cast<series_list *>(wf->findObject(vstring("GG"), 0, false));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->count(), 2);
    // Members count from 0, so member 1 belongs to the second identifier.
    EXPECT_EQ(group->getMember(1), seriesNamed("VALUEF2"));
    // As a program runs it: the deletion asks nothing.
    installObjectCommands();
    const int before = wf->objects()->count();
    // The flag is shared by the whole program, so it goes back to false straight after the
    // deletion and before the checks. Two identifiers mean two objects fewer, and the series of
    // F3, outside the pool, survive.
    programState().programRunning = true;
    EXPECT_TRUE(pool.deleteSeries(vstring("inv?"))) << errorCode();
    programState().programRunning = false;
    EXPECT_EQ(pool.lastSeriesList, "VALUE?");
    EXPECT_EQ(wf->objects()->count(), before - 2);
    EXPECT_EQ(seriesNamed("INVF1"), nullptr);
    EXPECT_EQ(seriesNamed("INVF2"), nullptr);
    EXPECT_NE(seriesNamed("INVF3"), nullptr);
    EXPECT_NE(seriesNamed("VALUEF1"), nullptr);
}

TEST_F(PoolProcedureTest, IdentifiersAreNameFragments)
{
    Panel pool{vstring("f1 f2")};
    for (const char *text : {"f1 *", "(1)", "x+1 f2", "a.b"}) {
        // One bad word refuses the whole text: "x+1 f2" contains a valid F2, yet the earlier list
        // stays complete and unchanged.
        pool.setIdentifiers(vstring(text));
        EXPECT_EQ(errorCode(), errIllegalName) << text;
        clearError();
        EXPECT_EQ(pool.identifiers, "F1 F2") << text;
    }
    // A digit in front is allowed, since an identifier is only put into a name and need not be a
    // name itself: with "INV?" the identifier 9 gives INV9.
    pool.addIdentifiers(vstring("f_3 9"));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(pool.identifiers, "F1 F2 F_3 9");
    // A record holding another word is a bad file.
    pool.identifiers = vstring("F1 X+1");
    const std::vector<std::uint8_t> image = objectImageBytes(pool);
    ASSERT_FALSE(image.empty());
    std::unique_ptr<object> read(readObjectImageBytes(image.data(), image.size()));
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(errorCode(), errReadingFile);
    clearError();
}

TEST_F(PoolProcedureTest, ResidualsOfTheFixedEffectsEstimation)
{
    Panel pool{vstring(tenFirms)};
    (void)run(pool, poolProcMakeResiduals, {}, "");
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_EQ(errorSubject(), "Pool");
    clearError();
    // Estimated over 1936-1953: the residuals there, NA at 1935 and 1954.
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1936 1953"), 0));
    ASSERT_TRUE(ls(pool, {"F"}, grunfeld));
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1935 1954"), 0));
    Panel full{vstring(tenFirms)};
    ASSERT_TRUE(ls(full, {"F"}, grunfeld));
    (void)run(full, poolProcMakeResiduals, {"N=RG"}, "");
    ASSERT_FALSE(errorPending()) << errorCode();
    (void)run(pool, poolProcMakeResiduals, {}, "e_?");
    // The first call used the default names, RESID plus the identifier, and collected them in a
    // group through "N=". This one gives a pattern, so the series of firm 1 is E_F1 and the two
    // sets do not overwrite each other.
    ASSERT_FALSE(errorPending()) << errorCode();
    for (int f = 1; f <= 10; ++f) {
        const std::string resid = "RESIDF" + std::to_string(f);
        const std::string pattern = "E_F" + std::to_string(f);
        for (int obs = 0; obs < 20; ++obs) {
            const double expected =
                proc("resid_F" + std::to_string(f) + "_" + std::to_string(1935 + obs));
            EXPECT_NEAR(at(resid.c_str(), obs), expected, 1e-10) << resid << " " << obs;
            if (obs == 0 || obs == 19)
                EXPECT_TRUE(isNA(at(pattern.c_str(), obs))) << pattern << " " << obs;
        }
    }
    auto *group = dynamic_cast<series_list *>(wf->findObject(vstring("RG"), 0, false));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->count(), 10);
    // The group follows the order of the identifiers. Sorted by name, RESIDF10 would come second
    // and not last.
    EXPECT_EQ(group->getMember(9), seriesNamed("RESIDF10"));
}

TEST_F(PoolProcedureTest, PeriodStatisticsOfInvestment)
{
    Panel pool{vstring(tenFirms)};
    (void)run(pool, poolProcMakeStatistics, {},
              "inv? @ obs mean med var sd skew kurt jarq min max");
    ASSERT_FALSE(errorPending()) << errorCode();
    const char *const words[] = {"obs",  "mean", "med",  "var", "sd",
                                 "skew", "kurt", "jarq", "min", "max"};
    for (const char *word : words) {
        // The "?" of the list entry is dropped and the word added in upper case: "inv?" with
        // "mean" gives INVMEAN, one series holding the statistic across the ten firms in each
        // period.
        const std::string name = "INV" + vstring(word).upperCased().toStdString();
        ASSERT_NE(seriesNamed(name.c_str()), nullptr) << name;
        for (int obs = 0; obs < 20; ++obs) {
            const double expected =
                proc("inv_" + std::string(word) + "_" + std::to_string(1935 + obs));
            expectRelative(at(name.c_str(), obs), expected, 1e-12, name + std::to_string(obs));
        }
    }
    // These literals check single periods independently of the reference file: 72.746 is the mean
    // of the ten firms' investment in 1935.
    EXPECT_NEAR(at("INVMEAN", 0), 72.746, 1e-12);
    EXPECT_NEAR(at("INVMEAN", 1), 101.607, 1e-12);
    EXPECT_NEAR(at("INVSD", 0), 104.453875647, 1e-9);
}

TEST_F(PoolProcedureTest, PeriodStatisticsSamplesAndNames)
{
    Panel pool{vstring("a b")};
    const double na = naValue;
    // The gaps are placed so that the three ways of choosing rows differ. XA is missing in 1937,
    // XB in 1954 and YA in 1935, while YB and GDP are complete.
    addSeries("XA", {1, 2, na, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    addSeries("XB", {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48, 51, 54, 55, na});
    addSeries("YA", {na, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    addSeries("YB", std::vector<double>(20, 2.0));
    addSeries("GDP", std::vector<double>(20, 5.0));
    (void)run(pool, poolProcMakeStatistics, {}, "x? y? gdp @ mean obs");
    ASSERT_FALSE(errorPending()) << errorCode();
    // Common: 1935 leaves A out (YA is NA), 1937 A (XA NA) and 1954 B (XB NA).
    EXPECT_EQ(at("XMEAN", 0), 3.0);
    EXPECT_EQ(at("XOBS", 0), 1.0);
    // Both cross sections are present in 1936, so the mean is (2 + 6) / 2 = 4. In 1935 the missing
    // YA removes A's X as well, leaving 3 from B alone; in 1937 only B's 9 is left, and in 1954
    // only A's 20.
    EXPECT_EQ(at("XMEAN", 1), 4.0);
    EXPECT_EQ(at("XMEAN", 2), 9.0);
    EXPECT_EQ(at("XMEAN", 19), 20.0);
    EXPECT_EQ(at("YOBS", 19), 1.0);
    // A name without "?" has no place that the word could take, so an underscore joins them. The
    // series is the same for both cross sections and counts once for each, which makes 2
    // observations.
    EXPECT_EQ(at("GDP_MEAN", 3), 5.0);
    EXPECT_EQ(at("GDP_OBS", 3), 2.0);
    // Individual: every value there is.
    (void)run(pool, poolProcMakeStatistics, {"I"}, "x? @ mean");
    // YA no longer matters, so 1935 averages both X values: (1 + 3) / 2 = 2. In 1937 XA itself is
    // missing and the mean is still 9.
    EXPECT_EQ(at("XMEAN", 0), 2.0);
    EXPECT_EQ(at("XMEAN", 2), 9.0);
    // Balanced: a period with an NA in any cross section goes.
    (void)run(pool, poolProcMakeStatistics, {"B"}, "x? y? @ mean");
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_TRUE(isNA(at("XMEAN", 0)));
    EXPECT_TRUE(isNA(at("XMEAN", 2)));
    EXPECT_TRUE(isNA(at("XMEAN", 19)));
    EXPECT_EQ(at("XMEAN", 1), 4.0);
    // A name past 24 characters is cut.
    addSeries("ABCDEFGHIJKLMNOPQRSTUVA", std::vector<double>(20, 1.0));
    addSeries("ABCDEFGHIJKLMNOPQRSTUVB", std::vector<double>(20, 3.0));
    (void)run(pool, poolProcMakeStatistics, {}, "abcdefghijklmnopqrstuv? @ mean");
    ASSERT_FALSE(errorPending()) << errorCode();
    // The stem has 22 letters, so with MEAN the name would have 26; the first 24 keep just "ME".
    // The value is (1 + 3) / 2 = 2.
    ASSERT_NE(seriesNamed("ABCDEFGHIJKLMNOPQRSTUVME"), nullptr);
    EXPECT_EQ(at("ABCDEFGHIJKLMNOPQRSTUVME", 4), 2.0);
    // Without "@ " a program makes nothing.
    (void)run(pool, poolProcMakeStatistics, {}, "x? mean");
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(seriesNamed("X_MEAN"), nullptr);
}

// The lines of a text object (LF or CR LF ends).
std::vector<std::string> linesOf(const TextObject &text)
{
    // getline() splits at LF and leaves the CR of a CR LF end on the line, so it is removed here.
    // Empty lines are kept, and callers rely on that when they pick an equation by its line
    // number.
    std::vector<std::string> lines;
    std::istringstream in{std::string(text.view())};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(PoolProcedureTest, SystemFromThePoolEstimatesLikeIt)
{
    // System estimation works through a hook that must be installed before estimate() is called;
    // the last line of the test removes it again so that it does not stay for later tests.
    installSystemEstimators();
    Panel pool{vstring("f1 f2 f3 f4 f5 f6 f7 f8 f9 f10")};
    ASSERT_TRUE(ls(pool, {"F"}, grunfeld));
    const std::vector<double> before = pool.results()->values();
    (void)run(pool, poolProcMakeSystem, {"SP", "F"}, "inv? value? capital?");
    ASSERT_FALSE(errorPending()) << errorCode();
    auto *system = dynamic_cast<System *>(wf->findObject(vstring("SP"), 0, false));
    ASSERT_NE(system, nullptr);
    std::vector<std::string> lines = linesOf(*system);
    ASSERT_GE(lines.size(), 19u);
    EXPECT_EQ(lines[0], "INVF1 = C(3) + C(1)*VALUEF1 + C(2)*CAPITALF1");
    EXPECT_EQ(lines[18], "INVF10 = C(12) + C(1)*VALUEF10 + C(2)*CAPITALF10");
    std::vector<vstring> none;
    ASSERT_TRUE(system->estimate(none)) << errorCode();
    // The estimates by coefficient name: C(1) and C(2) the slopes, C(3) ... the effects.
    std::map<std::string, double> b;
    const std::vector<vstring> names = poolWords(system->coefficientNames);
    ASSERT_EQ(names.size(), 12u);
    // Names and values run in parallel, but their order need not follow the coefficient numbers.
    // Going through a map by name keeps the comparison independent of it.
    for (std::size_t i = 0; i < names.size(); ++i)
        b[names[i].toStdString()] = system->coefficientValues->storage()[i];
    EXPECT_NEAR(b["C(1)"], 0.110123804121, 1e-11);
    EXPECT_NEAR(b["C(2)"], 0.310065341300, 1e-11);
    for (int f = 1; f <= 10; ++f)
        expectRelative(b["C(" + std::to_string(f + 2) + ")"],
                       proc("within_effect_F" + std::to_string(f)), 1e-10, "effect");
    // The pool is as it was.
    EXPECT_EQ(pool.results()->values(), before);
    EXPECT_EQ(pool.effects, poolEffectsFixed);
    EXPECT_EQ(pool.specification, "INV? VALUE? CAPITAL?");

    // Random effects become fixed; instruments after the second "@ " per firm;
    // the common kind puts C in the slopes.
    Panel two{vstring("f1 f2")};
    (void)run(two, poolProcMakeSystem, {"S2", "R"}, "inv? value? @ capital? @ value? capital?");
    ASSERT_FALSE(errorPending()) << errorCode();
    system = dynamic_cast<System *>(wf->findObject(vstring("S2"), 0, false));
    ASSERT_NE(system, nullptr);
    lines = linesOf(*system);
    ASSERT_GE(lines.size(), 3u);
    // VALUE shares C(1), CAPITAL after the "@" has C(2) and C(3) for the two firms, and the
    // effects take the next numbers, C(4) and C(5). ls() refuses terms after "@" with random
    // effects, while here the request is accepted and written out as fixed effects.
    EXPECT_EQ(lines[0], "INVF1 = C(4) + C(1)*VALUEF1 + C(2)*CAPITALF1 @ VALUEF1 CAPITALF1");
    EXPECT_EQ(lines[2], "INVF2 = C(5) + C(1)*VALUEF2 + C(3)*CAPITALF2 @ VALUEF2 CAPITALF2");
    (void)run(two, poolProcMakeSystem, {"S3"}, "log(inv?) value?");
    system = dynamic_cast<System *>(wf->findObject(vstring("S3"), 0, false));
    ASSERT_NE(system, nullptr);
    lines = linesOf(*system);
    ASSERT_GE(lines.size(), 3u);
    // With a common intercept C(1) is the intercept in both equations and the slope moves to C(2).
    // The "?" inside a function is replaced too.
    EXPECT_EQ(lines[2], "LOG(INVF2) = C(1) + C(2)*VALUEF2");
    // "@@" ends the words and starts the instruments.
    (void)run(two, poolProcMakeSystem, {"S4"}, "inv? value? @@ capital?");
    system = dynamic_cast<System *>(wf->findObject(vstring("S4"), 0, false));
    ASSERT_NE(system, nullptr);
    lines = linesOf(*system);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "INVF1 = C(1) + C(2)*VALUEF1 @ CAPITALF1");
    installSystemEstimatorHook(nullptr);
}

// Stands in for the model builder. It keeps the lines of the text it receives and then reports an
// error with a null result, so the text of MAKEMODEL can be checked without building a model.
// Whoever uses it has to clear that error.
class RecordingModelHook : public ModelHook {
public:
    nobject *makeModelFromText(nobject *textObject, const vstring &) override
    {
        if (auto *text = dynamic_cast<TextObject *>(textObject))
            lines = linesOf(*text);
        setErrorWithText(errNotAvailable, vstring("Models"), vstring());
        return nullptr;
    }
    std::vector<std::string> lines;
};

TEST_F(PoolProcedureTest, UpdateCoefsAndModelText)
{
    Panel pool{vstring("f1 f2")};
    RecordingModelHook hook;
    // The hook is a local object and the program holds a pointer to it, so it has to be
    // uninstalled before the test ends.
    installModelHook(&hook);
    (void)run(pool, poolProcMakeModel, {}, "");
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    clearError();
    // Without estimates the procedure fails before any text is passed on, so the hook has seen
    // nothing.
    EXPECT_TRUE(hook.lines.empty());
    ASSERT_TRUE(ls(pool, {"F"}, "inv? value?"));
    const std::vector<double> b = pool.results()->values();
    auto *c = dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false));
    ASSERT_NE(c, nullptr);
    // The estimation has already filled C, so the three values (one slope, two effects) are zeroed
    // first. Otherwise the check would pass even if the update did nothing.
    for (int i = 0; i < 3; ++i)
        c->storage()[i] = 0;
    (void)run(pool, poolViewUpdateCoefficients, {}, "");
    ASSERT_FALSE(errorPending()) << errorCode();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c->storage()[i], b[static_cast<std::size_t>(i)]);
    EXPECT_EQ(platform::statusText(), "Coefficient vector has been updated from Pool equation.");
    (void)run(pool, poolProcMakeModel, {}, "");
    clearError();
    installModelHook(nullptr);
    ASSERT_GE(hook.lines.size(), 3u);
    // The sign is written as the operator between the terms, so the number after it must be the
    // absolute value; a negative slope would otherwise show two signs. b[0] is the common slope,
    // b[1] and b[2] are the effects of F1 and F2.
    const auto number = [](double v) { return formatNumber(std::fabs(v)).toStdString(); };
    // The effect as it is, then the slope's size after its sign.
    EXPECT_EQ(hook.lines[0], "INVF1 = " + formatNumber(b[1]).toStdString() +
                                 (b[0] < 0 ? " - " : " + ") + number(b[0]) + "*VALUEF1");
    EXPECT_EQ(hook.lines[2], "INVF2 = " + formatNumber(b[2]).toStdString() +
                                 (b[0] < 0 ? " - " : " + ") + number(b[0]) + "*VALUEF2");
}

TEST_F(PoolProcedureTest, PanelListExpandsPerCrossSection)
{
    Panel pool{vstring("f1 f2 f3")};
    PanelList list(pool);
    // AR terms are taken out of the names and kept as lags in their own array, so four words give
    // two names and two lags, 1 and 3.
    ASSERT_TRUE(list.expand(vstring("inv? ar(1) value ar(3)"), true));
    EXPECT_EQ(list.crossSectionCount, 3);
    EXPECT_EQ(list.nameCount, 2);
    EXPECT_EQ(list.arCount, 2);
    EXPECT_EQ(list.arLags[1], 3);
    EXPECT_EQ(list.namesText, "INV? VALUE ");
    EXPECT_EQ(list.nameAt(1), "VALUE");
    // Three cross sections times two names make 6 members, stored cross section by cross section:
    // name j of cross section c is at c * 2 + j. Member 4 is therefore INVF3, and member 5 is
    // VALUE, which has no "?" and is repeated for each cross section. The 60 rows are 3 x 20
    // observations.
    ASSERT_EQ(list.count(), 6);
    EXPECT_EQ(list.getMember(4), seriesNamed("INVF3"));
    EXPECT_EQ(list.getMember(5), seriesNamed("VALUE"));
    EXPECT_EQ(list.rowCount(), 60);
    const struct {
        const char *names;
        int code;
    } refused[] = {{"inv? ma(1)", errArmaNotInSystems},
                   {"inv? sar(4)", errArmaNotInSystems},
                   {"inv? ar(0)", errNonPositiveArmaLag},
                   {"nosuch?", errNotDefined}};
    for (const auto &c : refused) {
        // A new list for each refused text, so that nothing expanded before a failure can affect
        // the next case.
        PanelList other(pool);
        EXPECT_FALSE(other.expand(vstring(c.names), false)) << c.names;
        EXPECT_EQ(errorCode(), c.code) << c.names;
        clearError();
    }
}

} // namespace
} // namespace zolvin
