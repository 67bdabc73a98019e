// hypothesis_tests.cpp: the simple hypothesis tests of a series: options, their check and dialog,
// the mean, variance and median sections of the table, and the registration of series view 14.
#include "stats/category/hypothesis_tests.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/option_words.h"
#include "expr/scalar_evaluation.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "platform/ui/busy.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/category/category_options_internal.h"
#include "stats/index/index.h"
#include "stats/index/statistics_record.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zolvin {

namespace {

// Option items a command hands to its object.
constexpr std::size_t hypothesisOptionItems = 20;
// Cell flag bytes.
constexpr int hypothesisLeft = 0;
constexpr int hypothesisRight = 0x02;
constexpr int hypothesisUnderlined = 0x10;
// Number formats (w.d).
constexpr double hypothesisValueFormat = -9.0;
constexpr double hypothesisProbabilityFormat = 9.4;
constexpr double hypothesisCountFormat = 11.0;
// A negative width asks for the best fit in that many characters, as bestFit does with -9, so the
// number of decimals follows the size of the value.
constexpr double hypothesisRankFormat = -11.0;
constexpr double hypothesisTotalFormat = 12.0;

// The value of a text, NA for an empty one.
double hypothesisValueOf(const std::string &text)
{
    // An empty text gives NA without being evaluated, and the callers read that NA as "not asked".
    return text.empty() ? naValue : byStatScalar(text);
}

// The number in the best fit of 9 characters, without the blanks before it.
vstring bestFit(double x)
{
    return formatNumberInField(x, -9).trimmed();
}

// A hypothesised value for a heading: the number and, when the text is not a
// plain number, the text upper-cased in parentheses.
vstring hypothesisText(const std::string &text)
{
    vstring shown = bestFit(hypothesisValueOf(text));
    // The typed text is added only when it says more than the number: "1+1" is shown as "2.000000
    // (1+1)", while "2" gives the number alone.
    if (!isNumberText(text))
        shown += " (" + byStatUpperCased(text) + ")";
    return shown;
}

// A test row: the name in column 0, the value and its probability.
void writeTestLine(DenseTable &table, int row, const char *name, double value, double probability)
{
    table.setTextWithFlags(0, row, name, hypothesisLeft);
    // Column 1 stays empty in a test row. It is there for the counts of the median summary, which
    // shares the table's four columns.
    table.setNumberWithFlags(2, row, value, hypothesisValueFormat, hypothesisRight);
    table.setNumberWithFlags(3, row, probability, hypothesisProbabilityFormat, hypothesisRight);
}

// A wrapped text line; the row moves past it.
void writeLine(DenseTable &table, int &row, const vstring &text)
{
    table.writeWrappedText(row, text);
    ++row;
}

// The empty row and the "Method / Value / Probability" heading.
void writeHeading(DenseTable &table, int &row)
{
    ++row;
    table.setTextWithFlags(0, row, "Method", hypothesisLeft | hypothesisUnderlined);
    table.setTextWithFlags(2, row, "Value", hypothesisRight | hypothesisUnderlined);
    table.setTextWithFlags(3, row, "Probability", hypothesisRight | hypothesisUnderlined);
    ++row;
}

// The continuity-corrected distance: none left of a distance of 0, which
// must keep its probability of 1.
double correctedDistance(double distance, double correction)
{
    const double a = std::fabs(distance);
    // The comparison with 0 is exact on purpose. A distance of 0.3 with a correction of 0.1 leaves
    // 0.2, but a distance of 0 would become -0.1 and its probability would fall below 1.
    return a == 0 ? 0.0 : a - correction;
}

// The statistics of the median section.
struct MedianTests {
    // After a successful run, above + below equals differing, and rankAbove + rankBelow equals N(N
    // + 1) / 2, for instance 21 for six differing observations. The struct must start at zero
    // because computeMedianTests only adds to most of its fields.
    int differing = 0;       // N: observations that differ from the median
    int above = 0;           // N+
    int below = 0;           // N-
    double rankAbove = 0;    // R+
    double rankBelow = 0;    // R-
    double scoreSum = 0;     // S1
    double scoreSquares = 0; // S2
    double tieSum = 0;       // T
};

// Steps 1-3 of the median section over the working sample. False with error
// 29 when no observation differs from the median.
bool computeMedianTests(MedianTests &out, const double *x, const sample &working, double m)
{
    const int nobs = working.nobs();
    // Distances are indexed by observation number, not by place in the sample, and observations
    // outside the sample keep NA.
    std::vector<double> distances(nobs, naValue);
    // A copy is narrowed here so that the caller's sample still holds the observations equal to
    // the median, which the summary and the normal scores count.
    sample differing(working);
    for (int obs = 0; obs < nobs; ++obs) {
        if (!working.isIncluded(obs))
            continue;
        const double d = x[obs] - m;
        distances[obs] = std::fabs(d);
        if (d == 0)
            differing.setFlag(obs, false);
    }
    // The recount has to follow the flag changes, since included() is read next as N.
    differing.countObs();
    out.differing = differing.included();
    // With N at 0 the sign and rank tests would divide by zero, so the section stops here with an
    // error instead of showing NA rows.
    if (out.differing == 0) {
        setErrorWithText(errInsufficientObservations, vstring(), "that differ from median");
        return false;
    }
    // The index covers the differing observations only, so an observation equal to the median
    // takes no rank and does not push the other ranks up.
    Index index(differing);
    index.sortByKey(distances.data(), false, 0);
    out.tieSum = index.tieCorrection();
    Vector ranks(nobs, 0, true, naValue);
    // Tied distances share their mean rank: distances 2, 2 and 5 get the ranks 1.5, 1.5 and 3. The
    // ranks are stored by observation number, which is how the loop below reads them.
    Vector::rankWithTies(ranks, index, 3);
    if (errorPending())
        return false;
    // This count includes the observations equal to the median, unlike N of the sign and Wilcoxon
    // tests. The normal scores below depend on that difference.
    const double n = working.included();
    for (int place = 0; place < index.count(); ++place) {
        const int obs = index.position(place);
        // The rank takes the sign of the difference.
        const double r = x[obs] - m >= 0 ? ranks.storage()[obs] : -ranks.storage()[obs];
        // The signed rank is mapped into the open interval from 0 to 1 before the normal quantile
        // is taken. With four observations in the sample, rank 2 above the median gives 0.5 + 0.5
        // * 2 / 5 = 0.7 and rank 1 below it gives 0.4. Dividing by n + 1 rather than n keeps the
        // largest rank away from 1, where the quantile is infinite.
        const double s = normalQuantile(0.5 + 0.5 * r / (n + 1));
        out.scoreSum += s;
        out.scoreSquares += s * s;
        if (r > 0) {
            ++out.above;
            out.rankAbove += r;
        } else if (r < 0) {
            ++out.below;
            // r is negative here, so subtracting it adds the size of the rank and rankBelow stays
            // positive.
            out.rankBelow -= r;
        }
    }
    return true;
}

// The mean section; the row moves past it.
void writeMeanSection(DenseTable &table, int &row, const HypothesisTestOptions &options,
                      const StatisticsRecord &record, bool sdGiven)
{
    const double mean0 = hypothesisValueOf(options.mean);
    const double d = record.mean - mean0;
    const double n = record.count;
    writeLine(table, row, "Test of Hypothesis: Mean = " + hypothesisText(options.mean));
    if (sdGiven)
        writeLine(table, row, "Assuming Std. Dev. = " + hypothesisText(options.standardDeviation));
    table.addDoubleRule(row++);
    writeLine(table, row, "Sample Mean = " + bestFit(record.mean));
    writeLine(table, row, "Sample Std. Dev. = " + bestFit(record.standardDeviation));
    writeHeading(table, row);
    double statistic = naValue;
    if (sdGiven) {
        const double sigma = hypothesisValueOf(options.standardDeviation);
        // The z test divides by the standard error from the given deviation, while the t test
        // below uses the sample's own deviation. Both rows are shown when a deviation is given.
        const double p = normalTestProbability(d, sigma / std::sqrt(n), &statistic, 0);
        writeTestLine(table, row++, "Z-statistic", statistic, p);
    }
    // The variable is reset so that a z value from above cannot appear in the t row when the t
    // test is not run.
    statistic = naValue;
    double p = naValue;
    // A single observation has no standard deviation and would leave 0 degrees of freedom, so both
    // cells of the t row stay NA.
    if (!isNA(record.standardDeviation))
        p = tTestProbability(d, record.standardDeviation / std::sqrt(n), n - 1, &statistic, 0);
    writeTestLine(table, row++, "t-statistic", statistic, p);
    table.addDoubleRule(row++);
}

// The variance section; the row moves past it.
void writeVarianceSection(DenseTable &table, int &row, const HypothesisTestOptions &options,
                          const StatisticsRecord &record)
{
    const double variance0 = hypothesisValueOf(options.variance);
    const double s = record.standardDeviation;
    writeLine(table, row, "Test of Hypothesis:  Variance = " + hypothesisText(options.variance));
    table.addDoubleRule(row++);
    // An NA deviation is passed on as NA instead of being squared as if it were a number.
    writeLine(table, row, "Sample Variance = " + bestFit(isNA(s) ? naValue : s * s));
    writeHeading(table, row);
    double ratio = naValue, p = naValue;
    if (!isNA(s)) {
        // The ratio is the sum of squared deviations over the hypothesised variance, which the
        // caller has already found to be above 0. For 1, 2, 3 against a variance of 4 it is 2 / 4
        // = 0.5 on 2 degrees of freedom; the lower tail is 0.2212 and the upper 0.7788, so 0.2212
        // is shown.
        ratio = record.squaredDeviations / variance0;
        const double lower = chiSquareCdf(ratio, record.count - 1);
        const double upper = 1 - lower;
        // The smaller tail, not twice it.
        if (!isNA(lower) && !isNA(upper))
            p = std::min(lower, upper);
    }
    writeTestLine(table, row++, "Variance Ratio", ratio, p);
    table.addDoubleRule(row++);
}

// The median section; false with the error set.
bool writeMedianSection(DenseTable &table, int &row, const HypothesisTestOptions &options,
                        const StatisticsRecord &record, const double *x, const sample &working)
{
    const double m = hypothesisValueOf(options.median);
    MedianTests t;
    // The statistics are computed before the first row is written, so a failure adds nothing of
    // this section to the table.
    if (!computeMedianTests(t, x, working, m))
        return false;
    const int n = working.included();
    // N is held as a double so that the divisions below are not cut to whole numbers.
    const double bigN = t.differing;
    // Sign test, exact and normal.
    const int mMax = std::max(t.above, t.below);
    // The exact probability is twice the chance of mMax or more successes in N fair trials. With N
    // = 5 and mMax = 4 it is 2 * (1 - 26/32) = 0.375. The first branch applies only to an even
    // split such as 3 and 3, where doubling the tail would count the middle outcome twice and
    // exceed 1.
    const double exact =
        t.differing / 2 >= mMax ? 1.0 : 2 * (1 - binomialCdf(mMax - 1, t.differing, 0.5));
    double signZ = naValue;
    // The test works on the share of observations above the median, so the correction of half an
    // observation becomes 0.5 / N. With 4 of 5 above, the distance 0.3 shrinks to 0.2, and divided
    // by sqrt(0.05) it gives about 0.894.
    const double signP = normalTestProbability(correctedDistance(t.above / bigN - 0.5, 0.5 / bigN),
                                               std::sqrt(0.25 / bigN), &signZ, 0);
    // Wilcoxon signed rank.
    const double w = std::min(t.rankAbove, t.rankBelow);
    // This is the rank sum expected on each side if the hypothesis holds, half of N(N + 1) / 2.
    // Since the two sums add up to that total, the smaller one lies as far from e as the larger,
    // and either could be used.
    const double e = bigN * (bigN + 1) / 4;
    // Ties lower the variance of the rank sum, so their term is subtracted. Without ties, N = 2
    // gives e = 1.5 and v = 5 * 1.5 / 6 = 1.25.
    const double v = (2 * bigN + 1) * e / 6 - t.tieSum / 48;
    double wilcoxonZ = naValue;
    const double wilcoxonP =
        normalTestProbability(correctedDistance(w - e, 0.5), std::sqrt(v), &wilcoxonZ, 0);
    // van der Waerden.
    double scoresZ = naValue;
    // No continuity correction is applied to the sum of scores. Scores that cancel out give a
    // statistic of 0 and a probability of 1.
    const double scoresP =
        normalTestProbability(t.scoreSum, std::sqrt(t.scoreSquares), &scoresZ, 0);

    writeLine(table, row, "Test of Hypothesis:  Median = " + hypothesisText(options.median));
    table.addDoubleRule(row++);
    writeLine(table, row, "Sample Median = " + bestFit(record.median));
    writeHeading(table, row);
    table.setTextWithFlags(0, row, "Sign (exact binomial)", hypothesisLeft);
    // The value of the exact test is the larger of the two counts, not a z value, so it is written
    // as a whole number instead of through writeTestLine.
    table.setNumberWithFlags(2, row, mMax, hypothesisCountFormat, hypothesisRight);
    table.setNumberWithFlags(3, row++, exact, hypothesisProbabilityFormat, hypothesisRight);
    writeTestLine(table, row++, "Sign (normal approximation)", signZ, signP);
    writeTestLine(table, row++, "Wilcoxon signed rank", wilcoxonZ, wilcoxonP);
    writeTestLine(table, row++, "van der Waerden (normal scores)", scoresZ, scoresP);
    ++row;
    table.setTextWithFlags(0, row++, "Median Test Summary", hypothesisLeft);
    table.addDoubleRule(row++);
    table.setTextWithFlags(0, row, "Category", hypothesisLeft);
    table.setTextWithFlags(1, row, "Count", hypothesisRight);
    table.setTextWithFlags(2, row++, "Mean Rank", hypothesisRight);
    table.addDoubleRule(row++);
    // The summary labels carry the number alone, even when the median was given as an expression.
    // The heading above already shows the text.
    const vstring shownMedian = bestFit(m);
    const auto summary = [&](const char *sign, int count, double rankSum) {
        table.setTextWithFlags(0, row, vstring(sign) + shownMedian, hypothesisLeft);
        table.setNumberWithFlags(1, row, count, hypothesisCountFormat, hypothesisRight);
        // A side without observations has no mean rank, so NA is written instead of dividing 0 by
        // 0.
        table.setNumberWithFlags(2, row++, count == 0 ? naValue : rankSum / count,
                                 hypothesisRankFormat, hypothesisRight);
    };
    summary("Obs > ", t.above, t.rankAbove);
    summary("Obs < ", t.below, t.rankBelow);
    table.setTextWithFlags(0, row, "Obs = " + shownMedian, hypothesisLeft);
    // The remainder is the number of observations equal to the median. With 10 in the sample, 6
    // above and 3 below, it is 1, and the three counts always add up to the total row.
    table.setNumberWithFlags(1, row, n - t.above - t.below, hypothesisCountFormat, hypothesisRight);
    table.setTextWithFlags(2, row++, "", hypothesisRight);
    table.addDoubleRule(row++);
    table.setTextWithFlags(0, row, "Total", hypothesisLeft);
    table.setNumberWithFlags(1, row++, n, hypothesisTotalFormat, hypothesisRight);
    table.addDoubleRule(row++);
    return true;
}

} // namespace

// ---- Options ---------------------------------------------------------------------------------

bool validateHypothesisTestOptions(HypothesisTestOptions &record)
{
    // An error left by reading the options is dropped like those of the evaluations below;
    // one that cannot be dropped (a break) fails the check.
    if (!dropRecoverableError())
        return false;
    const double mean = hypothesisValueOf(record.mean);
    const double sd = hypothesisValueOf(record.standardDeviation);
    const double variance = hypothesisValueOf(record.variance);
    const double median = hypothesisValueOf(record.median);
    bool valid = true;
    // A failure does not end the check. The remaining texts are still looked at, so one pass can
    // empty several bad ones.
    const auto fail = [&valid](const char *message) {
        showStatusText(message);
        valid = false;
    };
    // A standard deviation alone does not count as a statistic, because it only serves the test of
    // the mean.
    if (isNA(mean) && !(variance > 0) && isNA(median))
        fail("Please select a statistic");
    // The deviation is checked only when the mean passes or is empty. A bad deviation next to a
    // bad mean is therefore caught on the following check, once the mean has been emptied.
    if (!record.mean.empty() && isNA(mean)) {
        record.mean.clear();
        fail("Invalid input for mean hypothesis");
    } else if (!record.standardDeviation.empty() && !(sd > 0)) {
        record.standardDeviation.clear();
        fail("Positive value required for standard deviation");
    }
    if (!record.variance.empty() && !(variance > 0)) {
        record.variance.clear();
        fail("Invalid input for variance hypothesis");
    }
    if (!record.median.empty() && isNA(median)) {
        record.median.clear();
        fail("Invalid input for median hypothesis");
    }
    return valid;
}

bool parseHypothesisTestOptions(HypothesisTestOptions &record,
                                const std::span<const vstring> *options)
{
    // 1. every text empty
    record = HypothesisTestOptions();
    // 2. the option items
    if (options) {
        // The item count is capped by the actual size as well, because first() must not be asked
        // for more items than the span holds.
        const OptionWords words(options->first(std::min(options->size(), hypothesisOptionItems)));
        for (const OptionWords::Option &option : words.given()) {
            if (errorPending())
                break;
            if (!option.hasValue)
                continue;
            const vstring &value = option.value;
            // The value is evaluated only to decide whether the item is accepted; the text itself
            // is stored so that the heading can show it. If a key is given twice, the later usable
            // item replaces the earlier one.
            const double x = evaluateScalarExpression(value);
            if (errorPending() || isNA(x))
                continue;
            const std::string_view word = option.word.view();
            if (word == "MEAN")
                record.mean = value.toStdString();
            else if (word == "MED" || word == "MEDIAN")
                record.median = value.toStdString();
            else if (word == "VAR" || word == "VARIANCE")
                record.variance = value.toStdString();
            else if ((word == "STD" || word == "STDDEV") && x > 0)
                record.standardDeviation = value.toStdString();
        }
    }
    // 4. the dialog, unless the options given pass the check
    const bool skip = (options && validateHypothesisTestOptions(record)) || !shouldShowDialog();
    // The check above runs before shouldShowDialog is asked, so bad option texts are already
    // emptied when the dialog opens. Without a dialog, such a text simply counts as not asked:
    // MEAN=1 with VAR=0 goes on with the mean alone.
    if (!skip) {
        for (;;) {
            const int result = executeDialog([&record] {
                HypothesisTestDialog dialog(platform::shellWindows().commandWindow, record);
                return dialog.Execute();
            });
            // Result 1 is the id of the OK button in the template. Any other result abandons the
            // run with the silent error.
            if (result != 1) {
                setErrorCode(errSilent);
                clearStatusLine();
                return false;
            }
            // A failed check opens the dialog again with the bad texts emptied. Where dialogs run
            // without a screen the loop ends after one round, since nobody could correct the
            // input, and the last check below decides.
            if (validateHypothesisTestOptions(record) || byStatDialogsWithoutScreen())
                break;
        }
    }
    // 5. the last check
    clearStatusLine();
    // This check also covers the runs that never opened a dialog, such as a command in a program
    // that names no statistic.
    if (!validateHypothesisTestOptions(record)) {
        setErrorCode(errBatchMode);
        appendErrorDetailText("Hypothesis test options may be invalid.");
        return false;
    }
    return true;
}

// The dialog keeps a reference and edits the caller's record directly, so the record must outlive
// it. This is also how emptied texts show up when a new dialog is opened on the same record.
HypothesisTestDialog::HypothesisTestDialog(platform::Window *parent, HypothesisTestOptions &record)
    : Dialog(parent, "TESTSTATISTICS"), record_(record)
{
}

void HypothesisTestDialog::exchange(platform::Transfer &transfer)
{
    transfer.edit(hypothesisMean, record_.mean, 0);
    transfer.edit(hypothesisStandardDeviation, record_.standardDeviation, 0);
    transfer.edit(hypothesisVariance, record_.variance, 0);
    transfer.edit(hypothesisMedian, record_.median, 0);
}

// ---- The tests -------------------------------------------------------------------------------

DenseTable *makeHypothesisTests(series &values, const std::span<const vstring> *options)
{
    if (errorPending())
        return nullptr;
    // 1. the options
    HypothesisTestOptions record;
    if (!parseHypothesisTestOptions(record, options))
        return nullptr;
    // 2. the working sample: the current one without the series' NAs
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    // The copy lets observations be dropped without changing the workfile's current sample.
    sample working(*wf->currentSample());
    const double *x = values.storage();
    const int length = std::max(values.rowCount(), 0);
    // The length is compared before the value is read, so a sample that reaches past the end of
    // the series never reads beyond its storage. Those observations are dropped like NAs.
    for (int obs = 0; obs < working.nobs(); ++obs)
        if (working.isIncluded(obs) && (obs >= length || isNA(x[obs])))
            working.setFlag(obs, false);
    working.countObs();
    if (working.included() == 0) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // 3. what is asked and the statistics it needs
    const bool meanAsked = !isNA(hypothesisValueOf(record.mean));
    const bool sdGiven = hypothesisValueOf(record.standardDeviation) > 0;
    const bool varianceAsked = hypothesisValueOf(record.variance) > 0;
    const bool medianAsked = !isNA(hypothesisValueOf(record.median));
    StatisticsRecord statistics;
    if (meanAsked || varianceAsked)
        values.statDescriptive(statistics, &working, 0, true);
    if (medianAsked)
        values.statMedianAndCount(statistics, &working, 0, true);
    // The count is set here for every combination of tests, so that n in the sections matches the
    // working sample.
    statistics.count = working.included();
    if (errorPending())
        return nullptr;
    // 4. the table
    const int rows = 6 + (meanAsked ? 10 + (sdGiven ? 5 : 0) : 0) + (varianceAsked ? 10 : 0) +
                     (medianAsked ? 20 : 0);
    // The table is sized before any row is written, from an allowance for each section: the mean
    // alone gives 16 rows, all three tests with a known deviation 51. The median section uses all
    // of its 20, so a row added there needs a larger allowance.
    auto table = std::make_unique<DenseTable>(4, rows, 140, false);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(0, 180);
    table->setColumnWidth(2, 120);
    table->setColumnWidth(3, 120);
    // 5. the rows
    vstring name = values.nameText();
    if (name.isEmpty())
        name = "Untitled";
    // This one counter is passed by reference through all the sections, each starting where the
    // previous one stopped. Its final value marks the first row to hide.
    int row = 0;
    writeLine(*table, row, "Hypothesis Testing for " + name);
    addDateAndSampleLines(*table, working, row, false);
    if (meanAsked)
        writeMeanSection(*table, row, record, statistics, sdGiven);
    if (varianceAsked)
        writeVarianceSection(*table, row, record, statistics);
    // Returning here also frees the table, including a mean or variance section already written,
    // so a failing median test leaves no partial result.
    if (medianAsked && !writeMedianSection(*table, row, record, statistics, x, working))
        return nullptr;
    // 6. the rows left empty
    table->hideRowsFrom(row);
    // Ownership passes to the caller only when no error is pending; otherwise the table is freed
    // here.
    return errorPending() ? nullptr : table.release();
}

namespace {

// The controls of "TESTSTATISTICS" in creation order, with their labels.
platform::DialogTemplate hypothesisTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"TESTSTATISTICS", "Series Distribution Tests", {220, 150}, {}};
    // The four numbers are the left, top, right and bottom edges, not a width and height. Labels
    // have the id -1 because no code refers to them.
    form.controls.push_back({ControlKind::staticText, -1, "Test value", {8, 4, 200, 12}});
    form.controls.push_back({ControlKind::staticText, -1, "&Mean: ", {12, 18, 80, 28}});
    form.controls.push_back({ControlKind::edit, hypothesisMean, "", {84, 18, 200, 28}});
    form.controls.push_back(
        {ControlKind::staticText, -1, "Mean test assumption", {8, 34, 200, 42}});
    form.controls.push_back(
        {ControlKind::staticText, -1, "Enter &s.d. if known:", {12, 46, 80, 56}});
    form.controls.push_back(
        {ControlKind::edit, hypothesisStandardDeviation, "", {84, 46, 200, 56}});
    form.controls.push_back({ControlKind::staticText,
                             -1,
                             "Mean test will use a known standard deviation if supplied.",
                             {12, 58, 210, 68}});
    form.controls.push_back({ControlKind::staticText, -1, "&Variance: ", {12, 76, 80, 86}});
    form.controls.push_back({ControlKind::edit, hypothesisVariance, "", {84, 76, 200, 86}});
    form.controls.push_back({ControlKind::staticText, -1, "Me&dian: ", {12, 90, 80, 100}});
    form.controls.push_back({ControlKind::edit, hypothesisMedian, "", {84, 90, 200, 100}});
    // The ids 1 and 2 are the results executeDialog hands back, and parseHypothesisTestOptions
    // accepts only 1.
    form.controls.push_back({ControlKind::defaultButton, 1, "OK", {40, 126, 90, 140}});
    form.controls.push_back({ControlKind::pushButton, 2, "Cancel", {130, 126, 180, 140}});
    return form;
}

} // namespace

void installHypothesisTests()
{
    platform::registerDialogTemplate(hypothesisTemplate());
    registerViewBuilder(ViewClassKind::series, seriesHypothesisTests,
                        [](const ViewRequest &request) -> viewObject * {
                            auto *values = dynamic_cast<series *>(&request.object);
                            if (!values) {
                                setErrorCode(errBadArgument);
                                return nullptr;
                            }
                            // A menu passes null, which leads to the dialog. A command passes its
                            // options even when there are none, so they go through the check first
                            // and the dialog follows only if that fails and one may be shown.
                            if (!request.fromCommand)
                                return makeHypothesisTests(*values, nullptr);
                            return makeHypothesisTests(*values, &request.options);
                        });
}

} // namespace zolvin
