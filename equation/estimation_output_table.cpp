// estimation_output_table.cpp: the equation's estimation output table (header, coefficient
// block, statistics in two columns, inverted ARMA roots) and its make-view operation.
#include "equation/estimation_output_table.h"

#include "command/command_interpreter.h"
#include "core/dates/sample.h"
#include "core/objects/keyword.h"
#include "core/text/command.h"
#include "core/text/compiler_support.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/equation_commands.h"
#include "equation/equation_object.h"
#include "equation/equation_view_codes.h"
#include "equation/equation_views_hook.h"
#include "equation/estimator_types.h"
#include "equation/lag_distribution_table.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

namespace zolvin {

namespace {

// Column widths, tenths of a character. The terminal shows the text form,
// which gives every tenth of width one character, so the three number
// columns before the last are wider than a proportional font would need:
// the heading "Coefficient" keeps a blank before "Std. Error", a root text of
// 12 characters fits its column, and the longest right-hand statistic label,
// "    Akaike info criterion", ends a blank before the widest value. With PDL
// groups the lag block shares the columns: its headings "Coefficient" (after
// the lag number "i" of the narrow column) and "T-Statistic" (after
// "Std. Error") are 11 characters, so their columns take 12.
constexpr int defaultWidth = 110;
constexpr int labelWidth = 190;
constexpr int coefficientWidth = 120;
constexpr int standardErrorWidth = 120;
constexpr int statisticWidth = 140;
constexpr int lastColumnWidth = 90;
// A root's part at most this fraction of its modulus is zero to rounding.
constexpr double zeroRootPartRatio = 1e-12;
constexpr int narrowWidth = 20;
constexpr int pdlStandardErrorWidth = 120;
constexpr int pdlLastColumnWidth = 120;

// Number formats (w.d codes).
constexpr double bestFitNine = -9;
constexpr double sixDecimals = 9.6;
constexpr double probabilityFormat = 6.4;
constexpr double countFormat = 9.0;

// Statistics printed from a summary record: the fixed ones 0 to 12.
constexpr int lastPrintedStatistic = 12;

// The labels of the fixed statistics 0 to 12.
constexpr const char *statisticLabels[] = {
    "R-squared",          "Mean dependent var",    "Adjusted R-squared", "S.D. dependent var",
    "S.E. of regression", "Akaike info criterion", "Sum squared resid",  "Schwarz criterion",
    "Log likelihood",     "F-statistic",           "Durbin-Watson stat", "Prob(F-statistic)",
    "J-statistic",
};

// Where the columns of the output are: E is 1 in the 6-column layout.
struct OutputColumns {
    int e = 0;     // 1 with PDL standard errors
    int count = 5; // F = 5 + E
    int standardError() const { return e + 2; }
    int statistic() const { return count - 2; }
    int probability() const { return count - 1; }
};

// The models whose coefficients are tested against the normal distribution.
bool usesZStatistic(EstimatorKind estimatorType)
{
    return estimatorType == EstimatorKind::binary || estimatorType == EstimatorKind::censored ||
           estimatorType == EstimatorKind::ordered || estimatorType == EstimatorKind::count ||
           estimatorType == EstimatorKind::arch;
}

// The blank-separated tokens of a text.
std::vector<vstring> blankTokens(const vstring &text)
{
    std::vector<vstring> tokens;
    std::string_view rest = text.view();
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        tokens.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return tokens;
}

// The labels of the extra coefficients one to a token: those of the censored,
// ordered and count models follow each other without a blank
// ("Limit_1:C(3)Limit_2:C(4)"), each ending after its closing parenthesis.
vstring extraCoefficientLabels(const Equation &equation)
{
    const vstring &text = *equation.varianceLabels;
    if (equation.estimatorType() == EstimatorKind::arch)
        return text;
    command tokens(text);
    vstring spaced;
    for (vstring token = tokens.nextToken(); !token.isEmpty(); token = tokens.nextToken())
        spaced += (spaced.isEmpty() ? "" : " ") + token;
    return spaced;
}

// The label list of the coefficient rows: the coefficient labels (for ARCH,
// censored, ordered and count models with variance labels, those inserted
// after a "*" before the part from " @ " on), or without labels the
// coefficient names.
vstring outputLabelList(const Equation &equation)
{
    if (!equation.coefficientLabels)
        return equation.coefficientNames.value_or(vstring());
    const vstring &labels = *equation.coefficientLabels;
    const EstimatorKind type = equation.estimatorType();
    const bool hasExtraRows = type == EstimatorKind::arch || type == EstimatorKind::censored ||
                              type == EstimatorKind::ordered || type == EstimatorKind::count;
    if (!hasExtraRows || !equation.varianceLabels || equation.varianceLabels->isEmpty())
        return labels;
    const vstring extra = extraCoefficientLabels(equation);
    const int at = labels.find(" @ ");
    if (at == 0)
        return labels + " * " + extra;
    return labels.left(at - 1) + " * " + extra + labels.mid(at);
}

// The header of a sub-block that a "*" opens; empty for estimators without one.
const char *subBlockHeader(EstimatorKind estimatorType)
{
    switch (estimatorType) {
    case EstimatorKind::arch:
        return "       Variance Equation";
    case EstimatorKind::censored:
        return "         Error Distribution";
    case EstimatorKind::ordered:
        return "           Limit Points";
    case EstimatorKind::count:
        return "         Mixture Parameter";
    case EstimatorKind::leastSquares:
    case EstimatorKind::twoStage:
    case EstimatorKind::gmm:
    case EstimatorKind::leastSquaresDropping:
    case EstimatorKind::binary:
        return "";
    }
    unreachable();
}

// A label in colon form: its first ':' becomes a blank when it is the fifth
// character and goes otherwise.
vstring colonFormLabel(const vstring &label)
{
    const int colon = label.findChar(':');
    if (colon == 0)
        return label;
    return label.left(colon - 1) + (colon == 5 ? " " : "") + label.mid(colon + 1);
}

// The " (optimiser)" suffix of the method line.
const char *methodSuffix(const Equation &equation)
{
    const vstring *options = equation.options.data();
    switch (equation.estimatorType()) {
    case EstimatorKind::arch:
        return hasOptionWord("B", options) ? " (BHHH)" : " (Marquardt)";
    case EstimatorKind::binary:
    case EstimatorKind::censored:
    case EstimatorKind::ordered:
    case EstimatorKind::count:
        if (hasOptionWord("B", options))
            return " (BHHH)";
        return hasOptionWord("R", options) ? " (Newton-Raphson)" : " (Quadratic hill climbing)";
    case EstimatorKind::leastSquares:
    case EstimatorKind::twoStage:
    case EstimatorKind::gmm:
    case EstimatorKind::leastSquaresDropping:
        return "";
    }
    unreachable();
}

// A non-empty text as wrapped lines from row on; row ends past them.
void writeWrappedLine(Table &table, int &row, const vstring &text)
{
    if (text.isEmpty())
        return;
    table.writeWrappedText(row, text);
    ++row;
}

// Fills the statistics of a block two to a row: the left one's label in
// column 0 and value in column 1, the right one's label in the standard
// error's column (after four blanks in the 5-column layout) and value in the
// probability's column.
class StatisticsPairs {
public:
    StatisticsPairs(Table &table, OutputColumns columns, int &row)
        : table_(table), columns_(columns), row_(row)
    {
    }
    // Places the next statistic; NA values are skipped.
    void add(const vstring &label, double value, double spec)
    {
        if (isNA(value))
            return;
        if (!right_) {
            table_.setTextWithFlags(0, row_, label, 0);
            table_.setNumberWithFlags(1, row_, value, spec, cellRightJustified);
            right_ = true;
            return;
        }
        table_.setTextWithFlags(columns_.standardError(), row_,
                                columns_.e == 0 ? "    " + label : label, 0);
        table_.setNumberWithFlags(columns_.probability(), row_, value, spec, cellRightJustified);
        finishRow();
    }
    // Ends a row that holds only a left statistic.
    void finishRow()
    {
        if (!right_)
            return;
        right_ = false;
        ++row_;
    }

private:
    Table &table_;
    OutputColumns columns_;
    int &row_;           // the row being filled
    bool right_ = false; // the row holds a left statistic
};

// The count of an extra-matrix element in storage order; NA outside it.
double countAt(const Matrix &counts, int index)
{
    const int rows = counts.rowCount();
    if (rows <= 0 || index >= rows * counts.columnCount())
        return naValue;
    return *counts.elementAddress(index / rows, index % rows);
}

// The observation counts of binary (0 and 1) and censored (left, uncensored,
// right) models under their statistics.
void writeObservationCounts(Table &table, const Equation &equation, int &row)
{
    const Matrix *counts = equation.results()->extraMatrix.get();
    const bool binary = equation.estimatorType() == EstimatorKind::binary;
    if (!counts || (!binary && equation.estimatorType() != EstimatorKind::censored))
        return;
    table.addDoubleRule(row++);
    const double first = countAt(*counts, 0);
    const double second = countAt(*counts, 1);
    const double third = binary ? 0 : countAt(*counts, 2);
    const auto countRow = [&](const char *label, double count, const char *rightLabel,
                              double rightCount) {
        table.setCStringWithFlags(0, row, label, 0);
        table.setNumberWithFlags(1, row, count, countFormat, cellRightJustified);
        if (rightLabel) {
            table.setCStringWithFlags(2, row, rightLabel, 0);
            table.setNumberWithFlags(4, row, rightCount, countFormat, cellRightJustified);
        }
        ++row;
    };
    if (binary) {
        countRow("Obs with Dep=0", first, "     Total obs", first + second);
        countRow("Obs with Dep=1", second, nullptr, 0);
        return;
    }
    countRow("Left censored obs", first, "     Right censored obs", third);
    countRow("Uncensored obs", second, "     Total obs", first + second + third);
}

// One block of statistics: the fixed ones 0 to 12, then the extras.
void writeStatisticsBlock(Table &table, const Equation &equation, const summary_stat &record,
                          OutputColumns columns, int &row)
{
    StatisticsPairs pairs(table, columns, row);
    for (int index = 0; index <= lastPrintedStatistic; ++index) {
        const bool fraction = index == statR2 || index == statAdjustedR2 || index == statProbF;
        pairs.add(vstring(statisticLabels[index]), record.value(index),
                  fraction ? sixDecimals : bestFitNine);
    }
    for (int extra = 0; extra < record.extraCount(); ++extra)
        pairs.add(record.label(extra), record.value(summaryFixedCount + extra), bestFitNine);
    pairs.finishRow();
    writeObservationCounts(table, equation, row);
}

// The statistics: one block, or the weighted and the unweighted ones under
// their headings.
void writeStatistics(Table &table, const Equation &equation, OutputColumns columns, int &row)
{
    const EqEstimates &results = *equation.results();
    const summary_stat *unweighted = results.unweightedStatistics.get();
    if (unweighted) {
        table.setTextWithFlags(0, row, vstring("Weighted Statistics"), 0);
        table.setRowFlags(row++, rowSpanning);
        table.addDoubleRule(row++);
    }
    writeStatisticsBlock(table, equation, *results.statistics, columns, row);
    if (!unweighted)
        return;
    table.addDoubleRule(row++);
    table.setTextWithFlags(0, row, vstring("Unweighted Statistics"), 0);
    table.setRowFlags(row++, rowSpanning);
    table.addDoubleRule(row++);
    writeStatisticsBlock(table, equation, *unweighted, columns, row);
}

// The roots of one side (AR: columns 0 and 1, MA: 2 and 3), four to a row,
// every one up to the first 0 + 0i; then the warning when one lies outside
// the unit circle. Nothing when the first root is 0 + 0i.
void writeRootsOfSide(Table &table, const Matrix &roots, int realColumn, const char *side,
                      const char *warning, OutputColumns columns, int &row)
{
    const auto isEnd = [&](int index) {
        return *roots.elementAddress(realColumn, index) == 0 &&
               *roots.elementAddress(realColumn + 1, index) == 0;
    };
    if (roots.rowCount() == 0 || isEnd(0))
        return;
    table.setTextWithFlags(0, row, "Inverted " + vstring(side) + " Roots", 0);
    const int places[] = {1, columns.e + 2, columns.e + 3, columns.e + 4};
    double largest = 0;
    int place = 0;
    for (int index = 0; index < roots.rowCount() && !isEnd(index); ++index) {
        const double re = *roots.elementAddress(realColumn, index);
        const double im = *roots.elementAddress(realColumn + 1, index);
        largest = std::max(largest, re * re + im * im);
        if (place == 4) {
            place = 0;
            ++row;
        }
        table.setTextWithFlags(places[place++], row, Equation::formatComplexRoot(re, im), 0);
    }
    ++row;
    if (largest > 1)
        table.setTextWithFlags(1, row++, vstring(warning), 0);
}

// The inverted roots of an ARMA equation, under a double rule.
void writeRoots(Table &table, const Equation &equation, OutputColumns columns, int &row)
{
    const EstimatorKind type = equation.estimatorType();
    const Matrix *roots = equation.results()->extraMatrix.get();
    const bool armaType = type == EstimatorKind::leastSquares || type == EstimatorKind::twoStage ||
                          type == EstimatorKind::arch || type == EstimatorKind::gmm;
    if (!armaType || !roots || roots->columnCount() < 4)
        return;
    table.addDoubleRule(row++);
    writeRootsOfSide(table, *roots, 0, "AR", "Estimated AR process is nonstationary", columns, row);
    writeRootsOfSide(table, *roots, 2, "MA", "Estimated MA process is noninvertible", columns, row);
}

// The notes, the estimation equation of an explicit specification and the
// instrument list between the header and the coefficients.
void writeNotes(Table &table, const Equation &equation, int &row)
{
    const EqEstimates &results = *equation.results();
    const int notes = std::clamp(results.noteCount, sampleNoteLines, maxNoteLines);
    for (int line = sampleNoteLines; line < notes; ++line)
        writeWrappedLine(table, row, results.notes[static_cast<std::size_t>(line)]);
    if (!equation.coefficientLabels && equation.estimationEquation())
        writeWrappedLine(table, row, *equation.estimationEquation());
    const EstimatorKind type = equation.estimatorType();
    if ((type != EstimatorKind::twoStage && type != EstimatorKind::gmm) || !equation.instruments)
        return;
    writeWrappedLine(table, row, "Instrument list: " + *equation.instruments);
    if (!results.extraMatrix)
        return;
    const bool explicitEquation = findEquationEqualSign(equation.specification.view()) > 0;
    table.setTextWithFlags(0, row++,
                           vstring("Lagged dependent variable & regressors ") +
                               (explicitEquation ? "not " : "") + "added to instrument list",
                           0);
}

// The heading of the coefficient block between double rules.
void writeCoefficientHeading(Table &table, const Equation &equation, OutputColumns columns,
                             bool fromLabels, int &row)
{
    table.addDoubleRule(row++);
    table.setTextWithFlags(1, row, vstring("Coefficient"), cellRightJustified);
    table.setTextWithFlags(columns.standardError(), row, vstring("Std. Error"), cellRightJustified);
    table.setTextWithFlags(
        columns.statistic(), row,
        vstring(usesZStatistic(equation.estimatorType()) ? "z-Statistic" : "t-Statistic"),
        cellRightJustified);
    table.setTextWithFlags(columns.probability(), row, vstring("Prob.  "), cellRightJustified);
    for (int col = 1; col < columns.count; ++col)
        (void)table.setCellFlags(col, row, cellRightJustified);
    if (fromLabels)
        table.setText(0, row, vstring("Variable"));
    ++row;
    table.addDoubleRule(row++);
}

// The standard error of coefficient i: NA where the covariance holds no
// such element or a negative variance (a results record read from a file).
double standardError(const EqEstimates &results, int i)
{
    const double *variance =
        results.covariance ? results.covariance->elementAddress(i, i) : nullptr;
    return variance && *variance >= 0.0 ? std::sqrt(*variance) : naValue;
}

// The two-sided probability of value / se, normal or t with df degrees of
// freedom; with none left (an estimate from as many observations as
// coefficients, or counts read from a file) the statistic alone and an NA
// probability.
double coefficientProbability(double value, double se, bool normal, double df, double &statistic)
{
    if (normal)
        return normalTestProbability(value, se, &statistic, 0);
    if (df > 0.0)
        return tTestProbability(value, se, df, &statistic, 0);
    statistic = !isNA(value) && se > 0.0 ? value / se : naValue;
    return naValue;
}

// One row per coefficient label with estimate, standard error, statistic
// and probability; "*" opens a sub-block, "@" ends the rows. Rows stop at
// the last estimated coefficient whatever the list holds.
void writeCoefficientRows(Table &table, const Equation &equation, OutputColumns columns,
                          const std::vector<vstring> &labels, int &row)
{
    const EqEstimates &results = *equation.results();
    const int k = std::min(results.coefficientCount(), static_cast<int>(results.values().size()));
    const double df =
        results.statistics->value(statObservations) - results.statistics->value(statCoefficients);
    const bool normal = usesZStatistic(equation.estimatorType());
    bool colonForm = false;
    int i = 0;
    for (std::size_t token = 0; token < labels.size() && i < k; ++token) {
        vstring label = labels[token];
        if (label == "@")
            break;
        if (label == "*") {
            if (++token == labels.size())
                break;
            label = labels[token];
            const char *header = subBlockHeader(equation.estimatorType());
            if (equation.estimatorType() == EstimatorKind::arch && label.findChar(':') != 0)
                colonForm = true;
            if (*header != '\0') {
                if (i > 0)
                    table.addDoubleRule(row++);
                table.setTextWithFlags(1, row++, vstring(header), 0);
                table.addDoubleRule(row++);
            }
        }
        if (colonForm)
            table.setTextWithFlags(0, row, colonFormLabel(label), 0);
        else
            table.setTextWithFlags(0, row, label.toOutputCase(), cellCentred);
        const double value = results.values()[static_cast<std::size_t>(i)];
        const double se = standardError(results, i);
        double statistic = naValue;
        const double probability = coefficientProbability(value, se, normal, df, statistic);
        if (errorPending())
            return;
        table.setNumberWithFlags(1, row, value, bestFitNine, cellRightJustified);
        table.setNumberWithFlags(columns.standardError(), row, se, bestFitNine, cellRightJustified);
        table.setNumberWithFlags(columns.statistic(), row, statistic, bestFitNine,
                                 cellRightJustified);
        table.setNumberWithFlags(columns.probability(), row, probability, probabilityFormat,
                                 cellRightJustified);
        ++i;
        ++row;
    }
}

} // namespace

// ---- ExtendedRegTable -----------------------------------------------------------------------

ExtendedRegTable::ExtendedRegTable(const Equation &equation, int extraRows)
    : DenseTable(columnsNeeded(equation), rowsNeeded(equation) + std::max(extraRows, 0),
                 defaultWidth, false)
{
    if (errorPending())
        return;
    const bool sixColumns = columnCount() == 6;
    setColumnWidth(0, labelWidth);
    setColumnWidth(1, coefficientWidth);
    setColumnWidth(columnCount() - 2, statisticWidth);
    setColumnWidth(columnCount() - 1, lastColumnWidth);
    if (sixColumns) {
        setColumnWidth(2, narrowWidth);
        setColumnWidth(3, pdlStandardErrorWidth);
        setColumnWidth(5, pdlLastColumnWidth);
    } else {
        setColumnWidth(2, standardErrorWidth);
    }
}

ExtendedRegTable::~ExtendedRegTable() = default;

int ExtendedRegTable::columnsNeeded(const Equation &equation)
{
    return equation.results() && equation.results()->pdlStandardErrors ? 6 : 5;
}

int ExtendedRegTable::rowsNeeded(const Equation &equation)
{
    const EqEstimates *results = equation.results();
    if (!results)
        return 30;
    std::int64_t rows = static_cast<std::int64_t>(results->values().size()) + 30 +
                        equation.specification.length() / 40;
    if (results->extraMatrix)
        rows += results->extraMatrix->rowCount();
    if (results->pdlStandardErrors)
        rows += static_cast<std::int64_t>(static_cast<double>(results->pdlStandardErrors->size()) *
                                          1.2) +
                12;
    if (equation.estimatorType() == EstimatorKind::arch)
        rows += 2;
    return static_cast<int>(std::min<std::int64_t>(rows, 1 << 24));
}

// ---- The equation's output ------------------------------------------------------------------

void Equation::writeOutputHeader(Table &table, int &row) const
{
    if (!results_)
        return;
    vstring dependent = dependentText.value_or(vstring());
    if (dependent.isEmpty())
        dependent = vstring("Implicit Equation") +
                    (estimatorType_ != EstimatorKind::gmm ? " Estimated by GMM" : "");
    else
        dependent.toOutputCase();
    table.setTextWithFlags(0, row++, "Dependent Variable: " + dependent, 0);
    table.setTextWithFlags(
        0, row++, vstring("Method: ") + methodNameText(methodCode_) + methodSuffix(*this), 0);
    const auto stamp = static_cast<std::time_t>(results_->timeStamp);
    table.setTextWithFlags(0, row++,
                           "Date: " + formatDate(stamp) + "   Time: " + formatTimeOfDay(stamp), 0);
    for (int line = 0; line < sampleNoteLines; ++line)
        writeWrappedLine(table, row, results_->notes[static_cast<std::size_t>(line)]);
}

Table *Equation::buildOutputTable(Table *target, int firstRow)
{
    if (errorPending())
        return target;
    if (!results_) {
        setErrorWithText(errEstimatesNotValid, vstring(), vstring());
        return target;
    }
    std::unique_ptr<ExtendedRegTable> made;
    Table *table = target;
    if (!table) {
        made = std::make_unique<ExtendedRegTable>(*this, 0);
        if (errorPending())
            return nullptr;
        table = made.get();
    }
    OutputColumns columns;
    columns.e = results_->pdlStandardErrors ? 1 : 0;
    columns.count = 5 + columns.e;
    int row = std::max(firstRow, 0);
    writeOutputHeader(*table, row);
    writeNotes(*table, *this, row);
    const bool fromLabels = coefficientLabels.has_value();
    writeCoefficientHeading(*table, *this, columns, fromLabels, row);
    writeCoefficientRows(*table, *this, columns, blankTokens(outputLabelList(*this)), row);
    if (errorPending())
        return made ? nullptr : target;
    table->addDoubleRule(row++);
    writeStatistics(*table, *this, columns, row);
    writeRoots(*table, *this, columns, row);
    table->addDoubleRule(row++);
    if (auto *dense = dynamic_cast<DenseTable *>(table))
        row = writeLagDistributions(*dense, row, *this);
    table->hideRowsFrom(row);
    if (made)
        return made.release();
    return table;
}

vstring Equation::formatComplexRoot(double re, double im)
{
    // A part in the 4.2 field without its leading "0": 0.5 gives ".50".
    const auto part = [](double x) {
        vstring text = formatNumberInField(std::fabs(x), 4.2f).trimmed();
        if (text.length() > 1 && text.view().front() == '0')
            text = text.mid(2);
        return text;
    };
    // A part that is zero to rounding beside the root's modulus (a root on
    // an axis, as the root finder leaves it) is written as zero, unsigned.
    const double modulus = std::hypot(re, im);
    if (std::fabs(re) <= zeroRootPartRatio * modulus)
        re = 0.0;
    if (std::fabs(im) <= zeroRootPartRatio * modulus)
        im = 0.0;
    const vstring real = (re > 0 || re == 0.0 ? " " : "-") + part(re);
    if (std::fabs(im) <= 0.0095)
        return "      " + real;
    return "  " + real + (im > 0 ? "+" : " -") + part(im) + "i";
}

} // namespace zolvin
