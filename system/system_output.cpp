// system_output.cpp: the estimation output table of a system and its labelled matrix views.
#include "system/system_views.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/labeled_tables.h"
#include "output/text_object.h"
#include "system/system_codes.h"
#include "system/system_object.h"

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Turns the stored results of an estimated system into things to show: a five-column output table
// and labelled covariance or correlation matrices. The table is sized first from the counts and
// text lengths, then filled from the top by a running row number, and the unused rows are hidden
// at the end. Each equation's block pairs a column of the statistics matrix with the line of the
// specification at the same position. The matrix views work on copies, so the system's own results
// stay untouched.
constexpr int outputColumns = 5;
constexpr int outputDefaultWidth = 110;
constexpr int outputLabelWidth = 180;
constexpr int outputLastWidth = 90;
constexpr double bestFitNine = -9;
constexpr double probabilityFormat = 6.4;
constexpr double ratioFormat = 9.6;
// Covers the rows outside the coefficient and equation blocks: title, date, heading, four double
// rules and the few system statistics, at most ten rows.
constexpr int outputSpareRows = 12;

// The index is the row of the equation statistics matrix, so the order here must follow the order
// of those rows.
const char *const statisticLabels[12] = {
    "R-squared",          "Mean dependent var",    "Adjusted R-squared", "S.D. dependent var",
    "S.E. of regression", "Akaike info criterion", "Sum squared resid",  "Schwarz criterion",
    "Log likelihood",     "F-statistic",           "Durbin-Watson stat", "Prob(F-statistic)",
};

// With other methods an instrument list in the equation text is not printed.
bool usesInstruments(int method)
{
    return method == systemMethodTsls || method == systemMethodWeightedTsls ||
           method == systemMethodThreeStage || method == systemMethodGmmEstimation;
}

// The lines of a text, empty ones included.
std::vector<vstring> textLines(const TextObject &text)
{
    std::string whole;
    text.copyTextTo(whole);
    std::vector<vstring> lines;
    std::size_t at = 0;
    // Using <= lets the piece after the last break be handled too; the loop ends because at then
    // moves past the size.
    while (at <= whole.size()) {
        std::size_t end = whole.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = whole.size();
        const std::string line = whole.substr(at, end - at);
        // Blank lines are dropped, so a position in the result counts lines with text in them. The
        // equation blocks depend on that.
        if (line.find_first_not_of(' ') != std::string::npos)
            lines.emplace_back(line);
        // Takes "\r\n" as one break, while a lone "\r" or "\n" also ends a line.
        if (end < whole.size() && whole[end] == '\r' && end + 1 < whole.size() &&
            whole[end + 1] == '\n')
            ++end;
        at = end + 1;
    }
    return lines;
}

// The equation lines of a specification: statements (INST, PARAM ...) left out.
bool isStatementLine(const vstring &line)
{
    // Compares the whole first word without regard to case, so "inst z1 z2" is a statement but an
    // equation for a series named INSTR is not.
    std::string word(line.trimmed().view());
    word = word.substr(0, word.find(' '));
    for (char &c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "INST" || word == "@INST" || word == "@STACKINST" || word == "PARAM" ||
           word == "@PARAM";
}

// The line without its comment (from an apostrophe outside double quotes).
std::string lineWithoutComment(std::string_view line)
{
    // Each double quote toggles the state, so an apostrophe inside a quoted text does not start a
    // comment.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '\'' && !quoted)
            return std::string(line.substr(0, i));
    }
    return std::string(line);
}

int wrappedRowCount(const vstring &text, int width)
{
    // A generous estimate, not an exact count: 120 characters at width 50 give 120 / 50 + 2 = 4
    // rows where 3 would do. Too few rows would be worse than spare ones, which are hidden later.
    return static_cast<int>(text.length()) / width + 2;
}

} // namespace

// Returns null with an error pending when there are no estimates or a calculation fails; a
// half-filled table is not handed out.
std::unique_ptr<Table> makeSystemOutputTable(System &system)
{
    if (errorPending())
        return nullptr;
    // The flag alone is not enough, because both matrices are dereferenced below.
    if (system.hasEstimates == 0 || !system.coefficientValues || !system.equationStatistics) {
        setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
        return nullptr;
    }
    std::vector<vstring> equations;
    // The text kept from the estimation is preferred and taken as it is. Without it the current
    // specification is used, with the statements filtered out so that the j-th line is the j-th
    // equation.
    if (const TextObject *text = system.estimatedText())
        equations = textLines(*text);
    else
        for (const vstring &line : textLines(system))
            if (!isStatementLine(line))
                equations.push_back(line);
    const int k = system.coefficientValues->rowCount();
    const int n = system.equationStatistics->columnCount();
    // Three coefficients and two equations start at 3 + 14 + 12 = 29 rows, before the message and
    // equation lines are added.
    int rows = k + 7 * n + outputSpareRows;
    for (int m = 0; m < system.messageCount; ++m)
        rows += wrappedRowCount(system.messages[static_cast<std::size_t>(m)], 50);
    // Doubled because a line can be printed in two parts, the equation and its instruments.
    for (const vstring &line : equations)
        rows += 2 * wrappedRowCount(line, 48);
    auto table = std::make_unique<DenseTable>(outputColumns, rows, outputDefaultWidth, false);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(0, outputLabelWidth);
    table->setColumnWidth(4, outputLastWidth);
    int row = 0;
    vstring name = system.nameText();
    name = name.isEmpty() ? vstring("Untitled") : name.toOutputCase();
    table->setTextWithFlags(0, row++, "System: " + name, 0);
    bool stacked = false;
    bool dated = false;
    for (int m = 0; m < system.messageCount; ++m) {
        const vstring &line = system.messages[static_cast<std::size_t>(m)];
        if (line.isEmpty())
            continue;
        // Remembered for the equation blocks, where it changes the instrument label to "Eqn
        // specific instruments: ".
        if (line.view().substr(0, 8) == "Stacked ")
            stacked = true;
        table->writeWrappedText(row, line);
        ++row;
        // The date goes once, below the first message that has text. Without such a message there
        // is no date line.
        if (!dated) {
            dated = true;
            const auto stamp = static_cast<std::time_t>(system.SystemEstimates::estimationTime);
            table->setTextWithFlags(
                0, row++, "Date: " + formatDate(stamp) + "   Time: " + formatTimeOfDay(stamp), 0);
        }
    }
    table->addDoubleRule(row++);
    const bool fiml = system.method == systemMethodFiml;
    table->setTextWithFlags(1, row, vstring("Coefficient"), cellRightJustified);
    table->setTextWithFlags(2, row, vstring("Std. Error"), cellRightJustified);
    table->setTextWithFlags(3, row, vstring(fiml ? "z-Statistic" : "t-Statistic"),
                            cellRightJustified);
    table->setTextWithFlags(4, row++, vstring("Prob.  "), cellRightJustified);
    table->addDoubleRule(row++);
    // Observations of the whole system less its coefficients, for example 60 - 3 = 57, used for
    // every t-test in the table.
    const double df = static_cast<double>(system.totalObservations - system.coefficientCount);
    // A copy, because nextToken consumes the list and the system needs its names again.
    command names = system.coefficientNames;
    for (int c = 0; c < k; ++c) {
        vstring label = names.nextToken();
        // The names decide how far the list goes: it stops at a missing name or one starting with
        // '@', even if values remain.
        if (label.isEmpty() || label.view().front() == '@')
            break;
        const double value = *system.coefficientValues->elementAddress(0, c);
        double se = naValue;
        if (system.coefficientCovariance && c < system.coefficientCovariance->order()) {
            const double v = *system.coefficientCovariance->elementAddress(c, c);
            // A missing or negative variance shows as NA instead of reaching the square root.
            se = isNA(v) || v < 0.0 ? naValue : std::sqrt(v);
        }
        double statistic = naValue;
        // Also writes the statistic through the pointer, so it has to run before that cell is
        // filled. FIML uses the normal distribution, the other methods Student's t, matching the
        // column heading.
        const double probability = fiml ? normalTestProbability(value, se, &statistic, 0)
                                        : tTestProbability(value, se, df, &statistic, 0);
        if (errorPending())
            return nullptr;
        table->setText(0, row, label.toOutputCase());
        table->setNumberWithFlags(1, row, value, bestFitNine, cellRightJustified);
        table->setNumberWithFlags(2, row, se, bestFitNine, cellRightJustified);
        table->setNumberWithFlags(3, row, statistic, bestFitNine, cellRightJustified);
        table->setNumberWithFlags(4, row++, probability, probabilityFormat, cellRightJustified);
    }
    table->addDoubleRule(row++);
    if (fiml) {
        table->setTextWithFlags(0, row, vstring("Log Likelihood"), 0);
        table->setNumberWithFlags(2, row++, system.logLikelihood, bestFitNine,
                                  cellRightJustified);
    }
    if (system.residualCovariance) {
        const double determinant = system.residualCovariance->determinant();
        // The determinant may raise an error, which abandons the table.
        if (errorPending())
            return nullptr;
        table->setTextWithFlags(0, row, vstring("Determinant residual covariance"), 0);
        table->setNumberWithFlags(2, row++, determinant, bestFitNine, cellRightJustified);
    }
    if (system.method == systemMethodGmmEstimation) {
        table->setTextWithFlags(0, row, vstring("J-statistic"), 0);
        table->setNumberWithFlags(2, row++, system.jStatistic, bestFitNine, cellRightJustified);
    }
    table->addDoubleRule(row++);
    const Matrix &statistics = *system.equationStatistics;
    for (int j = 0; j < n; ++j) {
        // The comment goes first, so an "@ " inside it is not taken for an instrument list. An
        // equation without a line of its own gets an empty text.
        const std::string line =
            j < static_cast<int>(equations.size()) ? lineWithoutComment(equations[j].view()) : "";
        // The blank after '@' tells an instrument list from a function such as @mean(x). "y1 =
        // c(1)*x1 @ z1 z2" splits into "y1 = c(1)*x1" and "z1 z2".
        const std::size_t at = line.find("@ ");
        const vstring equation = vstring(line.substr(0, at)).trimmed();
        const vstring instruments =
            at == std::string::npos ? vstring() : vstring(line.substr(at + 2)).trimmed();
        table->writeWrappedText(row, "Equation: " + equation);
        ++row;
        if (usesInstruments(system.method) && !instruments.isEmpty()) {
            table->writeWrappedText(row, vstring(stacked ? "Eqn specific instruments: "
                                                         : "Instruments: ") +
                                             instruments);
            ++row;
        }
        const double observations = *statistics.elementAddress(j, systemRowObservations);
        table->setTextWithFlags(
            0, row,
            "Observations: " + (isNA(observations) ? vstring("NA")
                                                   : formatInt(static_cast<int>(observations))),
            cellSingleRuleUnder);
        // Empty cells carry the underline across the remaining columns.
        for (int c = 1; c < outputColumns; ++c)
            table->setTextWithFlags(c, row, vstring(), cellSingleRuleUnder);
        ++row;
        bool second = false;
        for (int r = 0; r < 12; ++r) {
            const double value = *statistics.elementAddress(j, r);
            // A missing statistic leaves no gap: the next one takes its place. Without the mean,
            // Adjusted R-squared moves up beside R-squared.
            if (isNA(value))
                continue;
            const double format = r == 0 || r == 2 || r == 11 ? ratioFormat : bestFitNine;
            if (!second) {
                table->setTextWithFlags(0, row, vstring(statisticLabels[r]), 0);
                table->setNumberWithFlags(1, row, value, format, cellRightJustified);
            } else {
                table->setTextWithFlags(2, row, "    " + vstring(statisticLabels[r]), 0);
                // The row advances only once its right half is filled.
                table->setNumberWithFlags(4, row++, value, format, cellRightJustified);
            }
            second = !second;
        }
        // An odd number of statistics leaves the last row half full; without this step the rule
        // would land on it.
        if (second)
            ++row;
        table->addDoubleRule(row++);
    }
    table->hideRowsFrom(row);
    return table;
}

// Returns a new object, or null. A matrix that is simply not there gives null without raising an
// error, so callers must check the pointer. Codes other than the coefficient covariance lead to
// the residual matrix.
viewObject *makeSystemMatrixView(System &system, int viewCode)
{
    if (errorPending())
        return nullptr;
    if (viewCode == systemViewCoefficientCovariance) {
        if (!system.coefficientCovariance)
            return nullptr;
        const vstring labels(system.coefficientNames);
        const vstring title("Coefficient Covariance Matrix");
        // The table receives a copy of the matrix, and the same names label both its rows and its
        // columns.
        return new LabeledMatrixTable(new TriangularMatrix(*system.coefficientCovariance),
                                      nullptr, &labels, &labels, &title, true);
    }
    if (!system.residualCovariance)
        return nullptr;
    const bool correlation = viewCode == systemViewResidualCorrelation;
    // Scales by the standard deviations: covariance 1 with variances 2 and 3 becomes 1 / sqrt(6),
    // about 0.41. The conversion can yield null, hence the check below.
    TriangularMatrix *shown = correlation ? system.residualCovariance->toCorrelation()
                                          : new TriangularMatrix(*system.residualCovariance);
    if (!shown)
        return nullptr;
    const vstring labels(system.equationNames);
    const vstring title(correlation ? "Residual Correlation Matrix" : "Residual Covariance Matrix");
    return new LabeledMatrixTable(shown, nullptr, &labels, &labels, &title, true);
}

} // namespace zolvin
