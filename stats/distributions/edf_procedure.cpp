// edf_procedure.cpp: the EDF test view of a series: its options, the distribution it builds, the
// results holder and the output table.
#include "stats/distributions/edf_procedure.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/object_window.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/option_words.h"
#include "equation/estimation_options.h"
#include "expr/scalar_evaluation.h"
#include "numeric/dist/distributions.h"
#include "output/dense_table.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "series/series.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/distributions/distributions_internal.h"
#include "stats/distributions/edf_dialog.h"
#include "stats/distributions/fitted_distributions.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace zolvin {

namespace {

// The TYPE= words in the order they are compared, with their codes.
struct EdfTypeWord {
    // Spelled in upper case because the match in parseEdfOptions is an exact comparison of the
    // whole word.
    const char *word;
    int code;
};
// Most codes have a long and a short spelling. As whole words are compared, NORM cannot catch
// NORMAL, and a new spelling can go anywhere in the list.
constexpr EdfTypeWord edfTypeWords[] = {
    {"NORMAL", edfNormal},
    {"NORM", edfNormal},
    {"CHISQUARE", edfChiSquare},
    {"CHISQ", edfChiSquare},
    {"EXPONENTIAL", edfExponential},
    {"EXP", edfExponential},
    {"EXTRMAX", edfExtremeMax},
    {"XMAX", edfExtremeMax},
    {"EXTRMIN", edfExtremeMin},
    {"XMIN", edfExtremeMin},
    {"GAMMA", edfGamma},
    {"LOGISTIC", edfLogistic},
    {"LOGIT", edfLogistic},
    {"PARETO", edfPareto},
    {"UNIFORM", edfUniform},
    {"UNIF", edfUniform},
    {"WEIBULL", edfWeibull},
    {"WEIB", edfWeibull},
};

// The dialog page of each distribution code.
constexpr int edfPages[10] = {0, 6, 1, 4, 5, 9, 2, 7, 3, 8};

// Table layout, tenths of a character.
constexpr int edfColumnWidth = 110;
// The rows for everything except estimated parameters. runEdfTest adds one row per estimated
// parameter, so rows of fixed parameters come out of this allowance, and writeEdfTable hides what
// is left over.
constexpr int edfFixedRows = 33;
// Best fit of 9 characters; probabilities 6.4; counts 9.0.
constexpr double valueFormat = -9;
constexpr double probabilityFormat = 6.4;
constexpr double countFormat = 9.0;
constexpr int leftFlags = 0;

// The statistic names by row of the holder.
constexpr const char *edfTestNames[8] = {
    "Kolmogorov (D+)", "Kolmogorov (D-)",       "Kolmogorov (D)", "Lilliefors (D)",
    "Kuiper (V)",      "Cramer-von Mises (W2)", "Watson (U2)",    "Anderson-Darling (A2)",
};

// The 20 option slots of a command's items (empty beyond them).
std::array<vstring, optionSlotCount> optionSlots(std::span<const vstring> options)
{
    // parseCommonOptions gets a bare pointer without a length, so it needs the full set of slots
    // even when the command has fewer items.
    std::array<vstring, optionSlotCount> slots;
    // Items past the last slot are dropped for the common options only; parseEdfOptions looks for
    // S, P1 to P3 and TYPE in the whole list.
    for (std::size_t i = 0; i < options.size() && i < slots.size(); ++i)
        slots[i] = options[i];
    return slots;
}

// The value of a parameter text at the first observation of the current
// sample: NA for an empty text or one that does not evaluate.
double parameterValueOf(const vstring &text)
{
    // Leaving early on an error that is already pending keeps the drop further down from
    // discarding an error that this evaluation did not raise.
    if (errorPending() || text.trimmed().length() == 0)
        return naValue;
    // Works on a copy, so the text in the record stays as typed for the option words written
    // later.
    vstring upper(text);
    upper.upperCaseOutsideQuotes();
    const double value = evaluateScalarExpression(upper);
    // A text that fails to evaluate becomes NA, which means "estimate this parameter". An error
    // that cannot be dropped stays pending, and runEdfTest stops on it once the three values are
    // read.
    if (errorPending()) {
        (void)dropRecoverableError();
        return naValue;
    }
    return value;
}

// The observations the sample includes.
std::vector<int> includedObservations(const sample &smpl)
{
    std::vector<int> observations;
    // The test for obs >= 0 ends the loop at once when the sample starts at a negative index,
    // which gives an empty list.
    for (int obs = smpl.first(); obs <= smpl.last() && obs >= 0; ++obs)
        if (smpl.isIncluded(obs))
            observations.push_back(obs);
    return observations;
}

// Writes the heading lines, the EDF block, the notes and the parameter rows.
void writeEdfTable(DenseTable &table, const series &values, basic_dist &dist, const edfTests &tests,
                   const sample &used, const DistData &data, const std::vector<int> &observations)
{
    // The next free row. The optional lines below move it, so later blocks must use it and not
    // fixed row numbers.
    int row = 0;
    table.setTextWithFlags(0, row++, "Empirical Distribution Test for " + values.nameText(),
                           leftFlags);
    table.setTextWithFlags(0, row++, "Hypothesis: " + dist.name(), leftFlags);
    addDateAndSampleLines(table, used, row, false);
    const bool estimated = dist.estimatedCount() > 0;
    // The line appears only when the statistics used another count than the sample includes; with
    // 99 included and 99 used it is left out.
    if (tests.usedObservations != used.included()) {
        vstring text = formatInt(tests.usedObservations) + " observations used in EDF tests";
        if (estimated)
            text += " after adjusting for estimated parameter(s)";
        table.writeWrappedText(row, text);
        ++row;
    }
    // With every parameter fixed nothing was estimated, so there is nothing to warn about. Status
    // 1 means estimates that are not unique; any other nonzero status is reported as missing
    // convergence.
    if (estimated && dist.estimationStatus != 0) {
        vstring text("WARNING: test results may not be valid. ");
        text += dist.estimationStatus == 1 ? "Coefficient estimates are not unique."
                                           : "Coefficient estimator convergence not achieved.";
        table.writeWrappedText(row, text);
        ++row;
    }
    table.addDoubleRule(row++);
    // The holder writes its own block and answers the row after its closing rule; the extra step
    // below leaves one blank row before the notes.
    row = tests.writeTable(table, row);
    ++row;
    for (int i = 0; i < dist.noteCount; ++i)
        table.setTextWithFlags(0, row++, dist.noteLines[static_cast<std::size_t>(i)], leftFlags);
    table.addDoubleRule(row++);
    table.setTextWithFlags(0, row, vstring("Parameter"), cellCentred);
    table.setTextWithFlags(1, row, vstring("Value   "), cellRightJustified);
    table.setTextWithFlags(2, row, vstring("Std. Error"), cellRightJustified);
    table.setTextWithFlags(3, row, vstring("z-Statistic"), cellRightJustified);
    table.setTextWithFlags(4, row++, vstring("Prob. "), cellRightJustified);
    table.addDoubleRule(row++);
    for (int i = 0; i < dist.parameterCount(); ++i, ++row) {
        vstring name = dist.parameterName(i, 1);
        name.upperCaseOutsideQuotes();
        // A star in the name marks a parameter held at a given value. Just the last character is
        // cut off, so the star has to end the name.
        const bool fixed = name.findChar('*') > 0;
        if (fixed)
            name = name.left(name.length() - 1);
        const double value = dist.parameterValue(i);
        table.setTextWithFlags(0, row, name, cellCentred);
        table.setNumberWithFlags(1, row, value, valueFormat, cellRightJustified);
        // Stays NA for a fixed parameter, and so its z-statistic is shown as NA too.
        double se = naValue;
        if (fixed) {
            table.setTextWithFlags(2, row, vstring("*     "), cellRightJustified);
            table.setTextWithFlags(4, row, vstring("NA"), cellRightJustified);
        } else {
            se = dist.standardError(i);
        }
        // standardError can fail. The half-written table is no problem for the caller, since
        // runEdfTest checks the pending error and discards it.
        if (errorPending())
            return;
        double z = naValue;
        // Answers the probability and hands back the z-statistic through the pointer. It runs for
        // fixed parameters as well, but their probability cell keeps the NA text set above.
        const double probability = normalTestProbability(value, se, &z, 0);
        if (!fixed) {
            table.setNumberWithFlags(2, row, se, valueFormat, cellRightJustified);
            table.setNumberWithFlags(4, row, probability, probabilityFormat, cellRightJustified);
        }
        table.setNumberWithFlags(3, row, z, valueFormat, cellRightJustified);
    }
    table.addDoubleRule(row++);
    // The moments and the likelihood are taken over the same observation list as the fit, so the
    // footer describes the data that were tested.
    const dist_detail::DataMoments moments = dist_detail::momentsOver(data, observations);
    const double logL = dist.logLikelihoodAt(data, observations);
    table.setTextWithFlags(0, row, vstring("Log likelihood"), leftFlags);
    table.setNumberWithFlags(1, row, logL, valueFormat, cellRightJustified);
    table.setTextWithFlags(2, row, vstring("      Mean dependent var."), leftFlags);
    table.setNumberWithFlags(4, row++, moments.mean, valueFormat, cellRightJustified);
    table.setTextWithFlags(0, row, vstring("No. of Coefficients"), leftFlags);
    table.setNumberWithFlags(1, row, dist.estimatedCount(), countFormat, cellRightJustified);
    table.setTextWithFlags(2, row, vstring("      S.D. dependent var."), leftFlags);
    table.setNumberWithFlags(4, row++, moments.standardDeviation, valueFormat, cellRightJustified);
    table.addDoubleRule(row++);
    // The counts differ exactly when some parameter was not estimated, which is when a star in the
    // rows above needs explaining.
    if (dist.parameterCount() != dist.estimatedCount())
        table.setTextWithFlags(0, row++, vstring("* Fixed parameter value"), leftFlags);
    // The table was created with spare rows; those from here on are not shown.
    table.hideRowsFrom(row);
}

} // namespace

// --- Options ---

EdfOptions::EdfOptions()
{
    EqOpTransfer settings;
    // A null option list makes the parser deliver the settings' own values. The fields not copied
    // here keep the initial values given in the header.
    settings.parseCommonOptions(nullptr);
    convergenceText = settings.convergenceText;
    maxIterationsText = settings.maxIterationsText;
    showSettings = settings.showOptions;
}

// Changes the record in place: a choice that the options do not mention keeps the value it had.
// After a pending error the record is left as it was, so callers must check the error before using
// it.
void parseEdfOptions(EdfOptions &record, std::span<const vstring> options)
{
    // 1. The common estimation options over the settings' values.
    const std::array<vstring, optionSlotCount> slots = optionSlots(options);
    EqOpTransfer common;
    // An empty list is passed as null, the same call as in the EdfOptions constructor, and not as
    // a row of empty slots.
    common.parseCommonOptions(options.empty() ? nullptr : slots.data());
    if (errorPending())
        return;
    record.showSettings = common.showOptions;
    record.bhhh = common.bhhh;
    // Derived from bhhh so that exactly one of the two methods is on.
    record.marquardt = common.bhhh ? 0 : 1;
    record.convergenceText = common.convergenceText;
    record.maxIterationsText = common.maxIterationsText;
    // Starting values, parameter texts and distribution stay untouched when there are no options.
    if (options.empty())
        return;
    const OptionWords words(options);
    // 2. Starting values from C.
    if (words.has("S")) {
        // Both flags change together, as exactly one of them may be 1.
        record.userStart = 1;
        record.computedStart = 0;
    }
    // 3. Parameters and the distribution.
    for (int i = 0; i < 3; ++i) {
        // Builds the words P1, P2 and P3 for the slots 0, 1 and 2. A word without a value is
        // skipped and does not clear the text already there.
        const std::string word = "P" + std::to_string(i + 1);
        if (!words.hasValue(word))
            continue;
        vstring &text = record.parameterTexts[static_cast<std::size_t>(i)];
        text = words.text(word);
        text.toDialogCase();
    }
    const vstring type = words.text("TYPE");
    for (const EdfTypeWord &entry : edfTypeWords)
        if (type.view() == entry.word) {
            record.distribution = entry.code;
            break;
        }
}

void writeEdfEstimationOptions(const EdfOptions &record, basic_dist &distribution)
{
    // Writing starts at the first slot and clears nothing behind the last word, so the
    // distribution should be a fresh one, as in runEdfTest.
    std::size_t next = 0;
    const auto append = [&distribution, &next](const vstring &word) {
        // Words that do not fit are dropped silently. At most eight are written: C=, M=, three
        // switches and three parameters.
        if (next < distribution.optionWords.size())
            distribution.optionWords[next++] = word;
    };
    append("C=" + record.convergenceText);
    append("M=" + record.maxIterationsText);
    if (record.bhhh)
        append(vstring("B"));
    if (record.userStart)
        append(vstring("S"));
    if (record.showSettings)
        append(vstring("SHOWOPTS"));
    // Slot 0 holding 7 becomes "P1=7". The text is written, not its value, even for a parameter
    // the constructor call leaves out, such as P1 of Weibull.
    for (int i = 0; i < 3; ++i) {
        const vstring &text = record.parameterTexts[static_cast<std::size_t>(i)];
        if (text.length() > 0)
            append("P" + formatInt(i + 1) + "=" + text);
    }
}

int edfPageOfDistribution(const EdfOptions &record)
{
    // Guards the index into the ten pages. The answer 0 is also the page of Normal, so only the
    // pending error tells a bad code from a good one.
    if (record.distribution < 0 || record.distribution > 9) {
        setErrorCode(errInternal);
        return 0;
    }
    return edfPages[record.distribution];
}

void setEdfDistributionByPage(EdfOptions &record, int page)
{
    // Searches the page table backwards: page 6 is found at index 1 and gives chi-square. Each
    // page from 0 to 9 occurs once, so the two directions stay inverse as long as the table has no
    // duplicates.
    for (int code = 0; code < 10; ++code)
        if (edfPages[code] == page) {
            record.distribution = code;
            return;
        }
    setErrorCode(errInternal);
    record.distribution = edfNormal;
}

// --- The results holder ---

edfTests::edfTests() : values(5, 8)
{
    // NA in the probability column together with a zero range flag is what makes writeTable leave
    // a statistic out, so an unfilled holder shows no rows.
    for (int col = 0; col < 5; ++col)
        for (int row = 0; row < 8; ++row)
            *values.elementAddress(col, row) = naValue;
}

void edfTests::assign(const edfTests &other)
{
    usedObservations = other.usedObservations;
    rangeFlags = other.rangeFlags;
    // Copies element by element; both matrices have the 5 by 8 size set in the constructor. The
    // address takes the column first, then the row.
    for (int col = 0; col < 5; ++col)
        for (int row = 0; row < 8; ++row)
            *values.elementAddress(col, row) = *other.values.elementAddress(col, row);
}

vstring edfTests::testName(int test)
{
    if (test < 0 || test > 7)
        return vstring();
    return vstring(edfTestNames[test]);
}

vstring edfTests::probabilityText(int test) const
{
    // Column 3 holds the upper bound and column 4 the lower one; both must be filled before the
    // range flag is set.
    const double hi = *values.elementAddress(3, test);
    const double lo = *values.elementAddress(4, test);
    const auto text = [](double x) { return formatNumberWith(x, "%.10g"); };
    // Exactly 0 and exactly 1 stand for an open side. Bounds 0.05 and 0.1 give "[0.05, 0.1)", 0
    // and 0.01 give "< 0.01", and 0.15 and 1 give "> 0.15".
    if (lo != 0.0 && hi != 1.0)
        return "[" + text(lo) + ", " + text(hi) + ")";
    if (lo == 0.0)
        return "< " + text(hi);
    return "> " + text(lo);
}

int edfTests::writeTable(DenseTable &table, int row) const
{
    table.setColumnWidth(0, 200);
    table.setColumnWidth(2, 110);
    table.setTextWithFlags(0, row, vstring("Method"), leftFlags);
    table.setTextWithFlags(1, row, vstring("Value  "), cellRightJustified);
    table.setTextWithFlags(2, row, vstring("Adj. Value"), cellRightJustified);
    table.setTextWithFlags(3, row++, vstring("Probability"), cellRightJustified);
    table.addDoubleRule(row++);
    for (int test = 0; test < 8; ++test) {
        // A range flag wins over a stored probability. A statistic with neither is skipped before
        // its name is written and without advancing the row, so the block has no gaps.
        const double probability = *values.elementAddress(2, test);
        if (rangeFlags[static_cast<std::size_t>(test)] == 1)
            table.setTextWithFlags(3, row, probabilityText(test), cellRightJustified);
        else if (isNA(probability))
            continue;
        else
            table.setNumberWithFlags(3, row, probability, probabilityFormat, cellRightJustified);
        table.setTextWithFlags(0, row, testName(test), leftFlags);
        table.setNumberWithFlags(1, row, *values.elementAddress(0, test), valueFormat,
                                 cellRightJustified);
        table.setNumberWithFlags(2, row, *values.elementAddress(1, test), valueFormat,
                                 cellRightJustified);
        ++row;
    }
    table.addDoubleRule(row++);
    return row;
}

// --- The run ---

std::unique_ptr<basic_dist> makeEdfDistribution(int code, double p1, double p2, double p3)
{
    // A parameter value of NA asks the distribution to estimate it. Values that a distribution has
    // no use for, such as p2 and p3 of the normal, are ignored.
    switch (code) {
    case edfNormal:
        return std::make_unique<normal_dist>(p1, p2, 1);
    case edfChiSquare:
        return std::make_unique<chisq_dist>(p1, 1);
    case edfExponential:
        return std::make_unique<exponential_dist>(p1, p2, 1);
    case edfExtremeMax:
        return std::make_unique<extreme_max_dist>(p1, p2, 1);
    case edfExtremeMin:
        return std::make_unique<extreme_min_dist>(p1, p2, 1);
    case edfGamma:
        // The location is fixed at 0, so p1 is ignored and the other two parameters come from P2
        // and P3.
        return std::make_unique<gamma_dist>(0.0, p2, p3, 1);
    case edfLogistic:
        return std::make_unique<logistic_dist>(p1, p2, 1);
    case edfPareto:
        return std::make_unique<pareto_dist>(p1, p2, 1);
    case edfUniform:
        return std::make_unique<uniform_dist>(p1, p2, 1);
    case edfWeibull:
        return std::make_unique<weibull_dist>(0.0, p2, p3, 1);
    default:
        setErrorCode(errInternal);
        return nullptr;
    }
}

// The caller owns the table that is returned. Each stage checks the pending error before the next
// starts, so a failure leaves no table behind.
DenseTable *runEdfTest(series &values, const sample &smpl, std::span<const vstring> options)
{
    // 1. The options.
    if (errorPending())
        return nullptr;
    EdfOptions record;
    parseEdfOptions(record, options);
    if (errorPending())
        return nullptr;
    // 2. Typed interactively, the sheet edits the options, shown again on
    //    the page of each newly chosen distribution; programs and batch
    //    input take the options as they are.
    if (!programState().programRunning && dialogState().dialogsAvailable) {
        // Null when the series has no window of this type; the dialog is then called without a
        // parent.
        auto *parent = dynamic_cast<platform::Window *>(values.window());
        // Starting with the show-again result makes the sheet appear at least once.
        int result = edfShowAgain;
        while (result == edfShowAgain && !errorPending()) {
            // Reset before each showing, so that a distribution picked in the last round is not
            // taken for a new pick.
            record.dialogResult = 0;
            result = runEdfDialog(parent, record);
        }
        // Covers a cancelled sheet, which returns null without an error, and a loop that an error
        // ended while the sheet was to be shown again.
        if (result != platform::buttonOk)
            return nullptr;
    }
    // Gives a user break the chance to stop the run before the fit; this too returns null.
    if (pumpAndCheckBreak() != 0)
        return nullptr;
    // 3-4. The parameters and the distribution.
    const double p1 = parameterValueOf(record.parameterTexts[0]);
    const double p2 = parameterValueOf(record.parameterTexts[1]);
    const double p3 = parameterValueOf(record.parameterTexts[2]);
    if (errorPending())
        return nullptr;
    std::unique_ptr<basic_dist> dist = makeEdfDistribution(record.distribution, p1, p2, p3);
    if (!dist || errorPending())
        return nullptr;
    // 5. Holder and table.
    edfTests tests;
    // Sized after the distribution is built, because the number of estimated parameters depends on
    // which values came out as NA.
    auto table = std::make_unique<DenseTable>(5, dist->estimatedCount() + edfFixedRows,
                                              edfColumnWidth, false);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(3, 120);
    table->setColumnWidth(4, 100);
    // 6. The sample without the series' NA observations.
    sample used(smpl);
    // Holds a view of the series' storage and the address of the sample, not copies, so both must
    // outlive the fit and the table.
    const DistData data{
        std::span<const double>(values.storage(), static_cast<std::size_t>(values.length())),
        &smpl};
    (void)used.excludeMissingOfSeries(data.values, 0);
    if (errorPending())
        return nullptr;
    // This list carries the exclusion of NA observations into the fit, the moments and the
    // likelihood; data itself still points to the sample as passed in.
    const std::vector<int> observations = includedObservations(used);
    // 7. Fit and test.
    writeEdfEstimationOptions(record, *dist);
    // The option words must be in place before this call, which runs the fit and fills the holder.
    dist->testSeries(tests, data, observations);
    if (errorPending() || !dist->checkReady())
        return nullptr;
    // 8-9. The table.
    writeEdfTable(*table, values, *dist, tests, used, data, observations);
    if (errorPending())
        return nullptr;
    // Ownership passes to the caller only here; on the earlier returns the unique_ptr frees the
    // table.
    return table.release();
}

void installEdfTestView()
{
    registerViewBuilder(ViewClassKind::series, seriesEdfTest,
                        [](const ViewRequest &request) -> viewObject * {
                            // Null when the object of the request is not a series, which the check
                            // below reports with the same error as a missing workfile or sample.
                            auto *values = dynamic_cast<series *>(&request.object);
                            const workfile *wf = currentWorkfile();
                            if (!values || !wf || !wf->currentSample()) {
                                setErrorCode(errNoWorkfile);
                                return nullptr;
                            }
                            return runEdfTest(*values, *wf->currentSample(), request.options);
                        });
}

} // namespace zolvin
