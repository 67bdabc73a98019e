// binary_views.cpp: the binary choice equation's statistics by outcome, its expectation-
// prediction table and its goodness-of-fit tests, with their dialogs.
#include "equation/views/binary_views.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/equation_object.h"
#include "equation/estimation_results.h"
#include "equation/views/ldv_views_internal.h"
#include "expr/scalar_evaluation.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "output/dense_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zolvin {

namespace {

// These ids tie the controls of the templates to the exchange functions of the two dialogs, so a
// control and its transfer must use the same one.
constexpr int cutoffEdit = 645;
constexpr int cutoffFieldSize = 17; // 16 characters and the terminator
constexpr int riskRadio = 646;
constexpr int seriesRadio = 647;
constexpr int seriesEdit = 648;
constexpr int quantilesRadio = 649;
constexpr int groupsEdit = 650;
constexpr int randomizeCheck = 651;
constexpr int distinctRadio = 652;
constexpr int maxCellsEdit = 653;

// Both templates are registered together, just before a dialog is shown. Their names must match
// the ones the dialog classes pass to their base, and their button 1 is the result the callers
// take as acceptance.
void registerBinaryDialogs()
{
    using platform::ControlKind;
    platform::DialogTemplate predict{"EqBinaryPredict", "Prediction evaluation", {200, 70}, {}};
    predict.controls = {
        {ControlKind::staticText, -1, "", {4, 4, 196, 40}},
        {ControlKind::staticText, -1, "Success if prob is greater than: ", {8, 14, 130, 26}},
        {ControlKind::edit, cutoffEdit, "", {132, 12, 190, 26}},
        {ControlKind::defaultButton, 1, "OK", {40, 48, 90, 62}},
        {ControlKind::pushButton, 2, "Cancel", {110, 48, 160, 62}}};
    platform::registerDialogTemplate(predict);
    platform::DialogTemplate fit{"EqBinaryChiSquare", "Goodness-of-Fit Test", {240, 170}, {}};
    fit.controls = {
        {ControlKind::staticText, -1, "Form cells based upon", {4, 4, 236, 60}},
        {ControlKind::radio, riskRadio, "Predicted &risk (Hosmer-Lemeshow test)", {8, 14, 230, 24}},
        {ControlKind::radio, seriesRadio, "&Series or series expression:", {8, 26, 230, 36}},
        {ControlKind::edit, seriesEdit, "", {16, 38, 230, 52}},
        {ControlKind::staticText, -1, "Group observations by", {4, 64, 236, 140}},
        {ControlKind::radio, quantilesRadio, "&Quantiles", {8, 74, 100, 84}},
        {ControlKind::edit, groupsEdit, "", {110, 74, 150, 86}},
        {ControlKind::check,
         randomizeCheck,
         "Randomize ties to &balance cell sizes",
         {16, 88, 230, 98}},
        {ControlKind::radio, distinctRadio, "Distinct &values", {8, 104, 100, 114}},
        {ControlKind::staticText, -1, "Maximum # of cells: ", {16, 118, 100, 128}},
        {ControlKind::edit, maxCellsEdit, "", {110, 116, 150, 128}},
        {ControlKind::defaultButton, 1, "OK", {60, 148, 110, 162}},
        {ControlKind::pushButton, 2, "Cancel", {130, 148, 180, 162}}};
    platform::registerDialogTemplate(fit);
}

// The cutoff dialog: its record is the text of the field.
class BinaryPredictDialog final : public platform::Dialog {
public:
    // The text is held by reference, so the caller's string must outlive the dialog and holds the
    // entry once it closes.
    BinaryPredictDialog(platform::Window *parent, std::string &text)
        : Dialog(parent, "EqBinaryPredict"), text_(text)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // One call serves both directions: it fills the field when the dialog opens and reads it
        // back afterwards.
        transfer.edit(cutoffEdit, text_, cutoffFieldSize);
    }

private:
    std::string &text_;
};

// The goodness-of-fit dialog over a copy of the choices.
class BinaryChiSquareDialog final : public platform::Dialog {
public:
    BinaryChiSquareDialog(platform::Window *parent, BinaryFitOptions &choices)
        : Dialog(parent, "EqBinaryChiSquare"), choices_(choices)
    {
        // The flags are copied into ints because the radio and check transfers work on ints, not
        // on the bools of the choices.
        risk_ = choices.predictedRisk;
        bySeries_ = choices.bySeries;
        quantiles_ = choices.quantiles;
        distinct_ = choices.distinctValues;
        randomize_ = choices.randomizeTies;
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(riskRadio, risk_);
        transfer.radio(seriesRadio, bySeries_);
        // The texts are exchanged directly with the choices. The size counts the terminator, as
        // with the cutoff field, so the two number fields take 8 characters.
        transfer.edit(seriesEdit, choices_.seriesText, 257);
        transfer.radio(quantilesRadio, quantiles_);
        transfer.edit(groupsEdit, choices_.groupsText, 9);
        transfer.check(randomizeCheck, randomize_);
        transfer.radio(distinctRadio, distinct_);
        transfer.edit(maxCellsEdit, choices_.maxCellsText, 9);
        // The flags go back when the controls are being read; while the controls are being filled
        // the choices keep their flags.
        if (transfer.direction() == platform::Transfer::Direction::fromControls) {
            choices_.predictedRisk = risk_ != 0;
            choices_.bySeries = bySeries_ != 0;
            choices_.quantiles = quantiles_ != 0;
            choices_.distinctValues = distinct_ != 0;
            choices_.randomizeTies = randomize_ != 0;
        }
    }

private:
    BinaryFitOptions &choices_;
    int risk_ = 1;
    int bySeries_ = 0;
    int quantiles_ = 1;
    int distinct_ = 0;
    int randomize_ = 1;
};

// The value of a scalar expression, NA (its error dropped) when it has none.
double quietScalar(const vstring &text)
{
    // No error may be pending on entry, since it would be taken for a failure of this expression.
    // An error that cannot be dropped, such as a user break, stays pending for the caller to find.
    const double value = evaluateScalarExpression(text);
    if (errorPending()) {
        (void)dropRecoverableError();
        return naValue;
    }
    return value;
}

// The value of an integer expression, 0 (its error dropped) when it has none.
int quietInteger(const vstring &text)
{
    // A blank text is answered before evaluation, so it raises no error. Callers treat 0 as no
    // usable number, because the counts they read must be positive.
    if (text.trimmed().isEmpty())
        return 0;
    const int value = evaluateIntegerExpression(text);
    if (errorPending()) {
        (void)dropRecoverableError();
        return 0;
    }
    return value;
}

vstring upperText(const std::string &text)
{
    // Quoted parts keep their case; the blanks at both ends go last.
    vstring upper{std::string_view(text)};
    upper.upperCaseOutsideQuotes();
    return upper.trimmed();
}

bool isCutoff(double value)
{
    // Both ends are excluded: a cutoff of 0 or 1 is refused as well as NA.
    return !isNA(value) && value > 0 && value < 1;
}

// P(Dep=1) = 1 - F(-x'b) and the density f(-x'b) of the equation's link.
double binaryProbability(int methodCode, double index)
{
    // Logit and probit are symmetric, so 1 - F(-z) is simply F(z). The extreme value distribution
    // is not, so its upper tail is taken at -z. A method code that is neither logit nor probit is
    // treated as extreme value.
    if (methodCode == methodLogit)
        return logisticCdf(index);
    if (methodCode == methodProbit)
        return normalCdf(index);
    return extremeValueUpperTail(-index);
}

// The branches must match those of binaryProbability, as the goodness-of-fit test combines the two
// for the same index. The sign drops out for the symmetric links and stays for the extreme value
// one.
double binaryDensity(int methodCode, double index)
{
    if (methodCode == methodLogit)
        return logisticDensity(index);
    if (methodCode == methodProbit)
        return normalDensity(index);
    return extremeValueDensity(-index);
}

// A ratio of a count whose denominator is below 1 (or NA): NA.
double countRatio(double numerator, double denominator)
{
    // An outcome that does not occur has a count of 0, and its percentage is then NA instead of a
    // division by zero.
    return isNA(numerator) || isNA(denominator) || denominator < 1 ? naValue
                                                                   : numerator / denominator;
}

// A ratio whose denominator must be a positive number.
double positiveRatio(double numerator, double denominator)
{
    // Writing the test as a negation also turns away a NaN denominator, for which every comparison
    // is false.
    return isNA(numerator) || isNA(denominator) || !(denominator > 0) ? naValue
                                                                      : numerator / denominator;
}

double minusNA(double a, double b)
{
    // NA is tested before subtracting, so that the missing code itself never enters the
    // arithmetic.
    return isNA(a) || isNA(b) ? naValue : a - b;
}

// Three values of one side of the prediction table from its first column.
void writeTriple(DenseTable &table, int row, int firstColumn, double a, double b, double c,
                 double format)
{
    // The table takes the column before the row, the reverse of this function's own parameters.
    table.setNumberWithFlags(firstColumn, row, a, format, ldvRight);
    table.setNumberWithFlags(firstColumn + 1, row, b, format, ldvRight);
    table.setNumberWithFlags(firstColumn + 2, row, c, format, ldvRight);
}

// One block of the prediction table: k = 0 the classification, 1 the expectation.
void writePredictionBlock(DenseTable &table, int &row, int k, const double count[2][2], double m0,
                          double m1, double n, double cutoff)
{
    // The first index is the true outcome. For k = 0 these are the observations of each outcome
    // above the cutoff, for k = 1 the sums of their probabilities; so a0 counts against the
    // equation and a1 for it.
    const double a0 = count[0][k];
    const double a1 = count[1][k];
    // The comparison model gives every observation the same probability, the share of ones. With
    // 40 zeros and 60 ones that is 0.6.
    const double share = n < 1 ? naValue : m1 / n;
    double b = share;
    // In the classification the constant model puts all observations on one side. A share of 0.6
    // against a cutoff of 0.5 predicts 1 for all; a share equal to the cutoff predicts 0.
    if (k == 0 && !isNA(share))
        b = share > cutoff ? 1.0 : 0.0;
    // The parts of each outcome that the constant model assigns to 1. In the example f = 40, all
    // of them wrong, and h = 60, all of them right.
    const double f = isNA(b) ? naValue : m0 * b;
    const double h = isNA(b) ? naValue : m1 * b;
    // The classification holds whole counts, while the expectation holds sums of probabilities and
    // needs decimals.
    const double countFormat = k == 0 ? 9 : 9.2;
    table.setCStringWithFlags(1, row, "           Estimated Equation", ldvLeft);
    // The left half is written without moving on and the right half advances the row; the paired
    // calls below follow the same pattern, so their order matters.
    table.setCStringWithFlags(4, row++, "           Constant Probability", ldvLeft);
    const char *sides[] = {"Dep=0", "Dep=1", "Total"};
    for (int c = 0; c < 3; ++c) {
        table.setCStringWithFlags(1 + c, row, sides[c], ldvRight);
        table.setCStringWithFlags(4 + c, row, sides[c], ldvRight);
    }
    ++row;
    table.addDoubleRule(row++);
    // Rows 4 and 5: the observations predicted (or expected) as each outcome.
    table.setCStringWithFlags(0, row, k == 0 ? "P(Dep=1)<=C" : "E(# of Dep=0)", ldvCentred);
    writeTriple(table, row, 1, m0 - a0, m1 - a1, (m0 - a0) + (m1 - a1), countFormat);
    writeTriple(table, row++, 4, minusNA(m0, f), minusNA(m1, h), minusNA(m0, f) + minusNA(m1, h),
                countFormat);
    table.setCStringWithFlags(0, row, k == 0 ? "P(Dep=1)>C" : "E(# of Dep=1)", ldvCentred);
    writeTriple(table, row, 1, a0, a1, a0 + a1, countFormat);
    writeTriple(table, row++, 4, f, h, isNA(f) ? naValue : f + h, countFormat);
    table.setCStringWithFlags(0, row, "Total", ldvCentred);
    writeTriple(table, row, 1, m0, m1, n, countFormat);
    writeTriple(table, row++, 4, m0, m1, n, countFormat);
    // Rows 7 to 11: correct, percent correct and incorrect, gains.
    const double s = (m0 - a0) + a1;
    // With a0 = 10 and a1 = 45 the equation gets 30 + 45 = 75 right, against 0 + 60 = 60 for the
    // constant model.
    const double sConstant = isNA(f) ? naValue : (m0 - f) + h;
    table.setCStringWithFlags(0, row, "Correct", ldvCentred);
    writeTriple(table, row, 1, m0 - a0, a1, s, countFormat);
    writeTriple(table, row++, 4, minusNA(m0, f), h, sConstant, countFormat);
    // Each column is divided by its own total, so the third is not the mean of the first two: 30
    // of 40 is 75, 45 of 60 is 75, and 75 of 100 is 75 here, but unequal rates would be weighted
    // by the counts.
    const double correct[3] = {countRatio(100 * (m0 - a0), m0), countRatio(100 * a1, m1),
                               countRatio(100 * s, n)};
    const double correctConstant[3] = {countRatio(100 * minusNA(m0, f), m0),
                                       countRatio(isNA(h) ? naValue : 100 * h, m1),
                                       countRatio(isNA(sConstant) ? naValue : 100 * sConstant, n)};
    table.setCStringWithFlags(0, row, "% Correct", ldvCentred);
    writeTriple(table, row, 1, correct[0], correct[1], correct[2], 9.2);
    writeTriple(table, row++, 4, correctConstant[0], correctConstant[1], correctConstant[2], 9.2);
    table.setCStringWithFlags(0, row, "% Incorrect", ldvCentred);
    writeTriple(table, row, 1, minusNA(100, correct[0]), minusNA(100, correct[1]),
                minusNA(100, correct[2]), 9.2);
    writeTriple(table, row++, 4, minusNA(100, correctConstant[0]), minusNA(100, correctConstant[1]),
                minusNA(100, correctConstant[2]), 9.2);
    // Gains are differences in correct counts and may be negative: 30 - 0 = 30 for zeros, 45 - 60
    // = -15 for ones, and 15 in total.
    const double gain0 = minusNA(m0 - a0, minusNA(m0, f));
    const double gain1 = minusNA(a1, h);
    const double gainTotal = minusNA(s, sConstant);
    table.setCStringWithFlags(0, row, "Total Gain*", ldvCentred);
    // Dividing by the observations of each column turns the gains into percentage points: 75, -25
    // and 15 in the example.
    writeTriple(table, row++, 1, countRatio(isNA(gain0) ? naValue : 100 * gain0, m0),
                countRatio(isNA(gain1) ? naValue : 100 * gain1, m1),
                countRatio(isNA(gainTotal) ? naValue : 100 * gainTotal, n), 9.2);
    // The constant model's mistakes among the ones; f already holds its mistakes among the zeros.
    const double incorrect1 = minusNA(m1, h);
    double incorrectTotal = naValue;
    // The sum stays NA when the constant model makes no mistakes, as there is then nothing for the
    // equation to correct.
    if (!isNA(f) && !isNA(incorrect1) && (f > 0 || incorrect1 > 0))
        incorrectTotal = f + incorrect1;
    table.setCStringWithFlags(0, row, "Percent Gain**", ldvCentred);
    // The same gains are now measured against the mistakes of the constant model: 30 of 40 is 75
    // for zeros, 15 of 40 is 37.5 in total, and the ones give NA because none of them was wrong.
    writeTriple(table, row++, 1, positiveRatio(isNA(gain0) ? naValue : 100 * gain0, f),
                positiveRatio(isNA(gain1) ? naValue : 100 * gain1, incorrect1),
                positiveRatio(isNA(gainTotal) ? naValue : 100 * gainTotal, incorrectTotal), 9.2);
    table.addDoubleRule(row++);
}

// The fitted probabilities and outcomes of a binary equation's rows.
struct BinaryFit {
    // The index and the dependent values in here share their row numbers with probability.
    LdvRows rows;
    std::vector<double> probability;
};

[[nodiscard]] bool fitBinaryRows(Equation &equation, EquationEngine &engine, BinaryFit &fit)
{
    // On failure the probabilities are left unfilled, so callers must stop on false.
    if (!gatherLdvRows(equation, engine, fit.rows))
        return false;
    fit.probability.resize(fit.rows.index.size());
    for (std::size_t row = 0; row < fit.rows.index.size(); ++row)
        fit.probability[row] = binaryProbability(equation.methodCode(), fit.rows.index[row]);
    return true;
}

} // namespace

// The engine supplies the statistics and the variable names; the table is laid out after it has
// gone. A null return means that an error was pending, raised on the way or reported as missing
// statistics.
std::unique_ptr<DenseTable> binaryDescriptiveStats(Equation &equation)
{
    if (errorPending() || !requireEstimator(equation, {EstimatorKind::binary}))
        return nullptr;
    const EqEstimates *results = equation.results();
    // The stored matrix is tested for presence alone; the figures in the table come from
    // categoryStatistics below.
    if (!results || !results->extraMatrix) {
        reportMissingStatistics();
        return nullptr;
    }
    std::unique_ptr<Matrix> stats;
    std::vector<vstring> names;
    {
        // The engine lives for this block. What the table needs is taken out before the block
        // ends: the matrix is owned by stats, and the names are collected in a vector.
        const ViewEngine engine(equation);
        if (!engine.get())
            return nullptr;
        stats = engine.get()->categoryStatistics(false, false);
        const series_list *variables = engine.get()->regressors();
        if (errorPending())
            return nullptr;
        // Six columns are needed: three means and three standard deviations, each for Dep=0, Dep=1
        // and all observations.
        if (!stats || !variables || stats->columnCount() < 6) {
            reportMissingStatistics();
            return nullptr;
        }
        // Member 0 is the dependent variable and is skipped, so name i belongs to member i + 1 and
        // to row i + 1 of the matrix.
        for (int i = 1; i < variables->count(); ++i)
            names.push_back(variables->getMemberText(i));
    }
    const int n = static_cast<int>(names.size()) + 1;
    int row = 0;
    // The row allowance covers one line per variable in each of the two blocks, plus the headings
    // and rules; the unused rows are hidden at the end.
    std::unique_ptr<DenseTable> table = makeViewTable(equation, 4, 2 * n + 30, 120, row);
    if (!table)
        return nullptr;
    table->setColumnWidth(0, 200);
    table->setCStringWithFlags(0, row++, "Descriptive statistics for explanatory variables ",
                               ldvLeft);
    table->addDoubleRule(row++);
    const char *headings[] = {"Variable", "Dep=0", "Dep=1", "All"};
    for (int block = 0; block < 2; ++block) {
        table->setCStringWithFlags(2, row++, block == 0 ? "Mean" : "Standard Deviation",
                                   ldvCentred);
        for (int col = 0; col < 4; ++col)
            table->setCStringWithFlags(col, row, headings[col], ldvCentred);
        ++row;
        table->addDoubleRule(row++);
        for (int i = 0; i + 1 < n; ++i) {
            table->setTextWithFlags(0, row, names[static_cast<std::size_t>(i)], ldvCentred);
            // Block 0 reads columns 0 to 2 and block 1 columns 3 to 5. The first variable, i = 0,
            // reads row 1.
            for (int c = 0; c < 3; ++c)
                table->setNumberWithFlags(1 + c, row, *stats->elementAddress(3 * block + c, i + 1),
                                          -9, ldvCentred);
            ++row;
        }
        table->addDoubleRule(row++);
    }
    table->setCStringWithFlags(0, row, "Observations", ldvCentred);
    // Row 0 of the matrix holds the observation counts, which is why the variables start at row 1.
    for (int c = 0; c < 3; ++c)
        table->setNumberWithFlags(1 + c, row, *stats->elementAddress(c, 0), 9, ldvCentred);
    ++row;
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    // An error raised while the table was being filled discards it, so the caller does not get a
    // partial table.
    if (errorPending())
        return nullptr;
    return table;
}

// The option comes first, then 0.5 when no dialog may be shown, and otherwise the dialog. NA comes
// back together with a pending error, so callers test the error and not the value.
double readBinaryCutoff(std::span<const vstring> options)
{
    if (errorPending())
        return naValue;
    if (!options.empty() && !options[0].trimmed().isEmpty()) {
        const double value = quietScalar(options[0]);
        // An option that is unreadable or out of range is passed over without a message: 1.5 leads
        // to the dialog, or to 0.5 without one.
        if (isCutoff(value))
            return value;
    }
    if (!shouldShowDialog())
        return 0.5;
    registerBinaryDialogs();
    for (;;) {
        // Set anew on each round, so a refused entry is replaced by 0.5 when the dialog returns.
        std::string text = "0.5";
        const int result = executeDialog([&text] {
            BinaryPredictDialog dialog(nullptr, text);
            return dialog.Execute();
        });
        if (result != 1) {
            showStatusText("");
            // Cancelling must stop the command too. The silent error does this, unless the dialog
            // left an error of its own, which is kept.
            if (!errorPending())
                setErrorCode(errSilent);
            return naValue;
        }
        const double value = quietScalar(upperText(text));
        if (isCutoff(value)) {
            showStatusText("");
            return value;
        }
        showStatusText("Threshold must be between 0 and 1");
    }
}

std::unique_ptr<DenseTable> binaryPredictionTable(Equation &equation,
                                                  std::span<const vstring> options)
{
    if (errorPending() || !requireEstimator(equation, {EstimatorKind::binary}))
        return nullptr;
    // Read before the engine is built, so that a cancelled dialog costs no computation.
    const double cutoff = readBinaryCutoff(options);
    if (errorPending())
        return nullptr;
    // The first index of count is the outcome; the second is 0 for observations above the cutoff
    // and 1 for the sum of probabilities. m counts the observations of each outcome.
    double count[2][2] = {{0, 0}, {0, 0}};
    double m[2] = {0, 0};
    {
        const ViewEngine engine(equation);
        BinaryFit fit;
        if (!engine.get() || !fitBinaryRows(equation, *engine.get(), fit))
            return nullptr;
        for (int row = 0; row < fit.rows.rows.rowCount; ++row) {
            // Any value other than zero counts as outcome 1.
            const int outcome = fit.rows.rows.dependent[static_cast<std::size_t>(row)] != 0 ? 1 : 0;
            const double p = fit.probability[static_cast<std::size_t>(row)];
            m[outcome] += 1;
            // The comparison is strict, in keeping with the row label P(Dep=1)<=C: a probability
            // of 0.5 at a cutoff of 0.5 is classified as 0.
            if (p > cutoff)
                count[outcome][0] += 1;
            count[outcome][1] += p;
        }
    }
    int row = 0;
    std::unique_ptr<DenseTable> table = makeViewTable(equation, 7, 60, 80, row);
    if (!table)
        return nullptr;
    table->setColumnWidth(0, 120);
    table->setTextWithFlags(
        0, row++, "Prediction Evaluation (success cutoff C = " + formatNumber(cutoff) + ")",
        ldvLeft);
    table->addDoubleRule(row++);
    // Both blocks share the outcome totals and differ in the column of count they read.
    for (int k = 0; k < 2; ++k)
        writePredictionBlock(*table, row, k, count, m[0], m[1], m[0] + m[1], cutoff);
    table->setCStringWithFlags(
        0, row++, "*Change in \"% Correct\" from default (constant probability) specification",
        ldvLeft);
    table->setCStringWithFlags(
        0, row++, "**Percent of incorrect (default) prediction corrected by equation", ldvLeft);
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

// Options are taken in order, so a later one replaces an earlier one. The letters are compared as
// capitals without any conversion here, and words that fit no case are passed over.
void BinaryFitOptions::applyOptions(std::span<const vstring> options)
{
    for (const vstring &option : options) {
        const vstring word = option.trimmed();
        if (word.isEmpty())
            continue;
        if (word.view().find('=') != std::string_view::npos) {
            const vstring name = word.textBeforeEquals().trimmed();
            const vstring value = word.textAfterEquals().trimmed();
            if (name == "S") {
                // The two grouping flags are opposites and must change together. Naming a series
                // also answers the dialog's main question, so the dialog is skipped.
                bySeries = true;
                predictedRisk = false;
                seriesText = value.toStdString();
                noDialog = true;
            } else if (name == "L" && quietInteger(value) > 0) {
                // The text is stored rather than the number because the dialog edits it as text. A
                // limit of 0 or less is ignored and the earlier one stays.
                maxCellsText = value.toStdString();
            }
        } else if (word == "H") {
            noDialog = true;
        } else if (word == "U") {
            randomizeTies = false;
        } else if (word == "V") {
            // Quantiles and distinct values exclude each other, so one is switched off with the
            // other on.
            distinctValues = true;
            quantiles = false;
        } else if (quietInteger(word) > 0) {
            // A bare positive number is the number of quantile groups. It is tried last, after the
            // letters, so that they are not evaluated as expressions.
            groupsText = word.toStdString();
        }
    }
}

// Besides checking, this rewrites the texts in capitals without outer blanks, and puts 10 in place
// of an unusable group count so that the dialog reopens with a valid one. The count is checked
// under quantiles alone, the series text when grouping by series.
bool BinaryFitOptions::isValid()
{
    if (quantiles) {
        const vstring groups = upperText(groupsText);
        groupsText = groups.toStdString();
        if (groups.isEmpty() || quietInteger(groups) <= 0) {
            showStatusText("Invalid number of groups");
            groupsText = "10";
            return false;
        }
    }
    if (bySeries) {
        const vstring text = upperText(seriesText);
        seriesText = text.toStdString();
        if (text.isEmpty()) {
            showStatusText("Please enter valid series name");
            return false;
        }
    }
    return true;
}

bool BinaryFitOptions::readOptions(std::span<const vstring> options)
{
    applyOptions(options);
    // The dialog works on a copy, so a cancelled dialog leaves this object with the options
    // applied but none of the entries made in the dialog.
    BinaryFitOptions copy = *this;
    if (!noDialog && shouldShowDialog()) {
        registerBinaryDialogs();
        // Unusable numbers are replaced before the dialog opens, so it starts from 10 groups and
        // 100 cells.
        if (quietInteger(vstring(std::string_view(copy.groupsText))) < 1)
            copy.groupsText = "10";
        if (quietInteger(vstring(std::string_view(copy.maxCellsText))) < 1)
            copy.maxCellsText = "100";
        if (copy.predictedRisk)
            copy.seriesText.clear();
        // The dialog comes back until its entries are valid or it is cancelled; isValid leaves the
        // reason in the status line.
        for (;;) {
            const int result = executeDialog([&copy] {
                BinaryChiSquareDialog dialog(nullptr, copy);
                return dialog.Execute();
            });
            if (result != 1) {
                showStatusText("");
                if (!errorPending())
                    setErrorCode(errSilent);
                return false;
            }
            if (copy.isValid())
                break;
        }
    }
    showStatusText("");
    *this = copy;
    // This check matters when no dialog was shown, for example with an empty S= option; what the
    // dialog accepted has passed it already.
    if (!isValid()) {
        setErrorWithText(errBatchMode, vstring(), vstring());
        return false;
    }
    return true;
}

std::unique_ptr<DenseTable> binaryGoodnessOfFit(Equation &equation,
                                                std::span<const vstring> options)
{
    if (errorPending() || !requireEstimator(equation, {EstimatorKind::binary}))
        return nullptr;
    BinaryFitOptions choices;
    if (!choices.readOptions(options))
        return nullptr;
    // The texts become numbers once, after readOptions has settled them. Which of the two counts
    // applies depends on the kind of grouping.
    const int maxCells = quietInteger(upperText(choices.maxCellsText));
    const int groups = quietInteger(upperText(choices.groupsText));
    // Ties are a matter for quantile groups; observations with equal values share a cell when
    // grouping by distinct values.
    const bool randomOrder = choices.randomizeTies && choices.quantiles;
    const vstring seriesText = upperText(choices.seriesText);

    BinaryFit fit;
    std::unique_ptr<sample> used;
    bool adjusted = false;
    series grouping;
    series cells;
    int g = 0;
    int k = 0;
    std::vector<double> generalized;
    {
        const ViewEngine engine(equation);
        if (!engine.get() || !fitBinaryRows(equation, *engine.get(), fit))
            return nullptr;
        if (!engine.get()->estimationSample()) {
            reportMissingStatistics();
            return nullptr;
        }
        // A copy, because observations with a missing grouping value are taken out of it below and
        // because it is used after the engine has gone.
        used = std::make_unique<sample>(*engine.get()->estimationSample());
        k = fit.rows.regressorCount();
        // The grouping values by observation.
        double *groupValues = grouping.storage();
        const int length = grouping.length();
        // Starting from NA means that observations without a fitted probability or a series value
        // drop out of the sample below.
        std::fill(groupValues, groupValues + length, naValue);
        if (choices.predictedRisk) {
            for (int row = 0; row < fit.rows.rows.rowCount; ++row) {
                const int t = fit.rows.rows.observation(row);
                if (t >= 0 && t < length)
                    groupValues[t] = fit.probability[static_cast<std::size_t>(row)];
            }
        } else {
            workfile *wf = currentWorkfile();
            series *found = nullptr;
            // A text with a parenthesis, such as LOG(X), is found or made as an auto series; other
            // texts are looked up by name.
            if (wf)
                found = seriesText.view().find('(') == std::string_view::npos
                            ? wf->findSeries(seriesText, true, false)
                            : wf->findOrMakeAutoSeries(seriesText, false);
            if (!found) {
                // An error already raised by the lookup says more than the general one and is
                // kept.
                if (!errorPending())
                    setErrorWithText(errNotASeries, seriesText, vstring());
                return nullptr;
            }
            const double *values = found->storage();
            // Copying stops at the shorter of the two lengths, and the rest stays NA.
            for (int t = 0; t < length && t < found->length(); ++t)
                groupValues[t] = values[t];
        }
        // The count before the exclusion shows whether any observation was lost, which the table
        // then reports.
        const int before = used->included();
        (void)used->excludeMissingOfSeries(std::span<const double>(groupValues, length), 0);
        if (errorPending())
            return nullptr;
        if (used->included() == 0) {
            setErrorWithText(errTooFewSeriesObservations, vstring(), vstring());
            return nullptr;
        }
        adjusted = used->included() != before;
    }
    // The cells. More quantile groups than observations leave groups empty:
    // refused before anything is allocated for them.
    if (choices.quantiles && groups > used->included()) {
        setErrorWithText(errTooManyCells, vstring(formatInt(groups)),
                         vstring(formatInt(used->included())));
        return nullptr;
    }
    if (choices.quantiles) {
        g = series::classifyByQuantile(
            grouping, cells, groups, *used,
            randomOrder ? series::tiesRandomOrder : series::tiesLowestRank, false);
    } else {
        g = series::classifyByValue(grouping, cells, *used, false);
        // The number of distinct values is not known before the classification, so the limit is
        // tested afterwards.
        if (!errorPending() && g > maxCells) {
            setErrorWithText(errTooManyCells, vstring(formatInt(g)),
                             vstring(std::string_view(choices.maxCellsText)));
            return nullptr;
        }
    }
    if (errorPending())
        return nullptr;
    // At least two cells are needed; a grouping variable with a single value ends here.
    if (g < 2) {
        setErrorWithText(errTooFewCategories, vstring(), vstring(formatInt(g)));
        return nullptr;
    }
    // Accumulation over the included observations, in order.
    const auto gs = static_cast<std::size_t>(g);
    // The starting values lie at the opposite extremes, so the first observation of a cell
    // replaces both.
    std::vector<double> lowest(gs, std::numeric_limits<double>::max());
    std::vector<double> highest(gs, -std::numeric_limits<double>::max());
    // The extra last element, at index g, collects the totals over all cells for the bottom line
    // of the table.
    std::vector<double> observations(gs + 1, 0.0);
    std::vector<std::array<double, 2>> actual(gs + 1, {0.0, 0.0});
    std::vector<std::array<double, 2>> expected(gs + 1, {0.0, 0.0});
    // One column for each cell, followed by one for each regressor.
    series_list scores(g + k);
    scores.appendEmptySeries(g + k);
    if (errorPending())
        return nullptr;
    if (scores.count() != g + k) {
        setErrorWithText(errIllegalVariableList, vstring(), vstring());
        return nullptr;
    }
    std::vector<double *> scoreColumns;
    for (int j = 0; j < g + k; ++j) {
        auto *column = dynamic_cast<series *>(scores.getMember(j));
        if (!column) {
            setErrorWithText(errIllegalVariableList, vstring(), vstring());
            return nullptr;
        }
        // Zero is the right start for the cell columns, since an observation contributes nothing
        // to cells it is not in.
        std::fill(column->storage(), column->storage() + column->length(), 0.0);
        scoreColumns.push_back(column->storage());
    }
    const double *groupValues = grouping.storage();
    const double *cellOf = cells.storage();
    for (int row = 0; row < fit.rows.rows.rowCount; ++row) {
        const int t = fit.rows.rows.observation(row);
        // Membership in the sample is asked first, so the cell is read at included observations
        // alone.
        if (!used->isIncluded(t) || isNA(cellOf[t]))
            continue;
        // Cells are numbered from 1 and the vectors from 0. A cell number of 0 would wrap round to
        // a huge index, which the next test catches.
        const auto c = static_cast<std::size_t>(cellOf[t]) - 1;
        if (c >= gs)
            continue;
        const double y = fit.rows.rows.dependent[static_cast<std::size_t>(row)] != 0 ? 1 : 0;
        const double p = fit.probability[static_cast<std::size_t>(row)];
        const double value = groupValues[t];
        lowest[c] = std::min(lowest[c], value);
        highest[c] = std::max(highest[c], value);
        // Each observation is added twice, to its own cell and to the totals.
        for (const std::size_t at : {c, gs}) {
            expected[at][0] += 1 - p;
            expected[at][1] += p;
            actual[at][y != 0 ? 1 : 0] += 1;
            observations[at] += 1;
        }
        // The outcome less its probability: at p = 0.7 a one gives 0.3 and a zero gives -0.7.
        scoreColumns[c][t] = y != 0 ? 1 - p : -p;
        const double z = fit.rows.index[static_cast<std::size_t>(row)];
        // The derivative of the observation's log likelihood with respect to the index. For logit
        // the density equals p(1 - p), so this reduces to y - p; multiplied by a regressor it
        // gives that coefficient's score.
        const double residual = binaryDensity(equation.methodCode(), z) * (y - p) / (p * (1 - p));
        for (int i = 0; i < k; ++i)
            scoreColumns[gs + static_cast<std::size_t>(i)][t] =
                residual *
                fit.rows.rows
                    .regressors[static_cast<std::size_t>(i)][static_cast<std::size_t>(row)];
    }
    // The statistics.
    std::vector<double> contribution(gs, naValue);
    double hosmerLemeshow = 0;
    int nonEmpty = 0;
    for (std::size_t c = 0; c < gs; ++c) {
        // Cells without observations are skipped, which also avoids a division by zero in the
        // variance.
        if (observations[c] <= 0)
            continue;
        ++nonEmpty;
        // This is n times the mean probability times its complement. With 10 observations and 4
        // zeros and 6 ones expected it is 2.4; 8 actual ones deviate by 2 and contribute 4 / 2.4 =
        // 1.67.
        const double variance = expected[c][0] * expected[c][1] / observations[c];
        const double deviation = actual[c][1] - expected[c][1];
        contribution[c] = variance > 0 ? deviation * deviation / variance : naValue;
        // One cell without a contribution makes the whole sum NA, and the statistic's line is then
        // left out.
        hosmerLemeshow = isNA(contribution[c]) || isNA(hosmerLemeshow)
                             ? naValue
                             : hosmerLemeshow + contribution[c];
    }
    // Two fewer than the cells in use, so 10 filled cells give 8 degrees of freedom.
    const int hlDegrees = nonEmpty - 2;
    // Takes all the score columns over the used sample. A failure that can be dropped costs the
    // table this one line; one that cannot ends the test.
    double andrews = var_list::constantRegressionStatistic(scores, *used);
    if (errorPending()) {
        if (!dropRecoverableError())
            return nullptr;
        andrews = naValue;
    }
    // The table.
    const bool risk = choices.predictedRisk;
    int row = 0;
    // Grouping by risk needs a ninth column for the contribution of each cell.
    std::unique_ptr<DenseTable> table = makeViewTable(equation, risk ? 9 : 8, g + 40, 80, row);
    if (!table)
        return nullptr;
    table->setColumnWidth(0, 40);
    table->setColumnWidth(4, 100);
    table->setColumnWidth(6, 100);
    table->setTextWithFlags(0, row++,
                            risk ? vstring("Andrews and Hosmer-Lemeshow Goodness-of-Fit Tests")
                                 : vstring("Andrews Goodness-of-Fit Test"),
                            ldvLeft);
    table->setTextWithFlags(0, row++,
                            "Grouping based upon " +
                                (risk ? vstring("predicted risk") : seriesText) +
                                (randomOrder ? vstring(" (randomize ties)") : vstring()),
                            ldvLeft);
    if (adjusted)
        table->setCStringWithFlags(0, row++, "Sample adjusted for NAs in grouping series", ldvLeft);
    table->addDoubleRule(row++);
    if (choices.quantiles)
        table->setCStringWithFlags(1, row, risk ? "  Quantile of Risk" : "       Quantile",
                                   ldvLeft);
    table->setCStringWithFlags(4, row, "Dep=0", ldvLeft);
    table->setCStringWithFlags(6, row, "Dep=1", ldvLeft);
    table->setCStringWithFlags(7, row, "Total", ldvRight);
    if (risk)
        table->setCStringWithFlags(8, row, "H-L", ldvRight);
    ++row;
    if (choices.quantiles) {
        table->setCStringWithFlags(1, row, "Low", ldvRight);
        table->setCStringWithFlags(2, row, "High", ldvRight);
    } else {
        // All members of a cell share one value here, so a single column takes the place of the
        // low and high limits.
        table->setCStringWithFlags(1, row, " Value", ldvRight);
    }
    const char *headings[] = {"Actual", "Expect", "Actual", "Expect", "Obs"};
    for (int col = 0; col < 5; ++col)
        table->setCStringWithFlags(3 + col, row, headings[col], ldvRight);
    if (risk)
        table->setCStringWithFlags(8, row, "Value", ldvRight);
    ++row;
    table->addDoubleRule(row++);
    // Serves the cell lines and the total line alike. It writes at the current row through its
    // reference and leaves moving on to the caller.
    const auto writeCounts = [&](std::size_t at) {
        table->setNumberWithFlags(3, row, actual[at][0], 8, ldvRight);
        table->setNumberWithFlags(4, row, expected[at][0], -8, ldvRight);
        table->setNumberWithFlags(5, row, actual[at][1], 8, ldvRight);
        table->setNumberWithFlags(6, row, expected[at][1], -8, ldvRight);
        table->setNumberWithFlags(7, row, observations[at], 8, ldvRight);
    };
    int number = 0;
    for (std::size_t c = 0; c < gs; ++c) {
        if (observations[c] <= 0)
            continue;
        // Filled cells are numbered consecutively, so the printed number can differ from the
        // cell's index when some are empty.
        table->setNumberWithFlags(0, row, ++number, 3, ldvRight);
        table->setNumberWithFlags(1, row, lowest[c], -7, ldvRight);
        if (choices.quantiles)
            table->setNumberWithFlags(2, row, highest[c], -7, ldvRight);
        if (risk)
            table->setNumberWithFlags(8, row, contribution[c], -8, ldvRight);
        writeCounts(c);
        ++row;
    }
    table->addDoubleRule(row++);
    table->setCStringWithFlags(2, row, "Total", ldvCentred);
    // Index g is the element in which the totals were collected.
    writeCounts(gs);
    if (risk)
        table->setNumberWithFlags(8, row, hosmerLemeshow, -8, ldvRight);
    ++row;
    table->addDoubleRule(row++);
    // A statistic with too few cells for its degrees of freedom has no
    // probability and its line is left out.
    if (risk && !isNA(hosmerLemeshow) && hlDegrees > 0) {
        table->setCStringWithFlags(0, row, "H-L Statistic:", ldvLeft);
        table->setNumberWithFlags(3, row, hosmerLemeshow, 8.4, ldvRight);
        table->setTextWithFlags(6, row, "Prob. Chi-Sq(" + formatInt(hlDegrees) + ")", ldvLeft);
        table->setNumberWithFlags(8, row++, chiSquareProbability(hosmerLemeshow, hlDegrees), 8.4,
                                  ldvRight);
    }
    if (!isNA(andrews)) {
        // The label and its probability shift with the width of the table, so that the probability
        // ends in the last column: 8 with the extra column, 7 without.
        const int labelColumn = risk ? 6 : 5;
        table->setCStringWithFlags(0, row, "Andrews Statistic:", ldvLeft);
        table->setNumberWithFlags(3, row, andrews, 8.4, ldvRight);
        table->setTextWithFlags(labelColumn, row, "Prob. Chi-Sq(" + formatInt(g) + ")", ldvLeft);
        // The degrees of freedom are the number of cells from the classification, not the filled
        // cells less 2 of the statistic above.
        table->setNumberWithFlags(labelColumn + 2, row++, chiSquareProbability(andrews, g), 8.4,
                                  ldvRight);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

} // namespace zolvin
