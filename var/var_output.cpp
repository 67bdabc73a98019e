// var_output.cpp: the VAR's estimation output table (view 1) and the VAR's make-view operation.
#include "core/objects/view_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "var/var_object.h"
#include "var/var_statistics.h"
#include "var/vec_services.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace zolvin {

namespace {

// An estimate of the VAR's matrices; NA where the matrix has no such element
// (a record whose counts disagree with its matrices is refused on reading,
// but nothing here reads through a missing address).
double estimateAt(const Matrix *matrix, int column, int row)
{
    const double *address = matrix ? matrix->elementAddress(column, row) : nullptr;
    return address ? *address : naValue;
}

// Column widths, tenths of a character. The terminal shows the text form,
// which gives every tenth of width one character and cuts a label at the next
// filled cell: the label column is wide enough for the longest system label,
// " Determinant Residual Covariance", to run over column 1 and end a blank
// before the value in column 2; that also holds a restricted VEC's longer
// labels (a proportional font would need 160 tenths, 200 beside those).
constexpr int defaultColumnWidth = 120;
constexpr int labelColumnWidth = 210;
// Number formats: best fit in 9 and in 8 characters, and 9.6.
constexpr double bestFitNine = -9;
constexpr double bestFitEight = -8;
constexpr double sixDecimals = 9.6;
// Below this sum of squared residuals the equation's likelihood rows stay empty.
constexpr double tablePerfectFitSsr = 1e-22;
// 1 + ln 2 pi to six decimals, as the table's equation likelihood writes it.
constexpr double likelihoodConstant = 2.837877;

// The ten equation statistic labels, in row order.
constexpr const char *equationLabels[] = {
    " R-squared",      " Adj. R-squared", " Sum sq. resids", " S.E. equation",  " F-statistic",
    " Log likelihood", " Akaike AIC",     " Schwarz SC",     " Mean dependent", " S.D. dependent",
};

// Whether a VEC's cointegration settings impose restrictions.
bool isRestrictedVec(const VAR &var)
{
    return var.kind == 1 && var.johansenSpec && var.johansenSpec->restrict != 0;
}

// The number of rows the table is made with.
int rowsNeeded(const VAR &var)
{
    const int k = var.coefficientCount;
    const int q = var.equationCount;
    long long rows = 4LL * k + 50;
    if (var.kind == 1) {
        rows += 4LL * q + 23;
        if (isRestrictedVec(var) && var.cointRestrictionText)
            rows += var.cointRestrictionText->countLines();
    }
    return static_cast<int>(std::min<long long>(rows, 1 << 24));
}

// The title row, the date and the sample lines, the standard-errors line and
// its rule; row ends on the line after the rule. Answers the row of the
// standard-errors line.
int writeHeader(const VAR &var, DenseTable &table, int &row)
{
    const auto stamp = static_cast<std::time_t>(var.estimatedAt);
    table.setTextWithFlags(0, 1,
                           " Date: " + formatDate(stamp) + "   Time: " + formatTimeOfDay(stamp), 0);
    row = 2;
    for (const vstring &line : var.headerLines) {
        if (line.isEmpty() || errorPending())
            continue;
        table.writeWrappedText(row, " " + line);
        ++row;
    }
    const int standardErrorsRow = row;
    table.setCStringWithFlags(0, row++, " Standard errors in ( ) & t-statistics in [ ]", 0);
    table.addDoubleRule(row++);
    return standardErrorsRow;
}

// The dependent names and the coefficient blocks; answers the first
// statistics row.
int writeCoefficients(const VAR &var, DenseTable &table, int standardErrorsRow)
{
    const int k = var.coefficientCount;
    const int q = var.equationCount;
    command dependents(var.dependentNames);
    for (int eq = 0; eq < q; ++eq) {
        vstring name = dependents.nextToken();
        table.setText(eq + 1, standardErrorsRow + 2, name.toOutputCase());
    }
    table.addDoubleRule(standardErrorsRow + 3);
    command regressors(var.regressorNames);
    for (int i = 0; i < k; ++i) {
        const int block = standardErrorsRow + 4 + 4 * i;
        vstring name = regressors.nextToken();
        if (name.left(5) != "Coint")
            name.toOutputCase();
        table.setText(0, block, name);
        for (int eq = 0; eq < q; ++eq) {
            const double coefficient = estimateAt(var.coefficients.get(), eq, i);
            const double error = estimateAt(var.coefficientSE.get(), eq, i);
            table.setNumber(eq + 1, block, coefficient, bestFitNine);
            table.setNumberWithFlags(eq + 1, block + 1, error, bestFitEight,
                                     cellParenthesized | cellCentred);
            const double ratio = error != 0.0 ? coefficient / error : naValue;
            table.setText(eq + 1, block + 2, "[" + formatNumberInField(ratio, bestFitEight) + "]");
        }
    }
    return standardErrorsRow + 4 + 4 * k;
}

// The ten statistics of each equation from row on; row ends on the rule after them.
void writeEquationStatistics(const VAR &var, DenseTable &table, int &row)
{
    const double T = var.observationCount;
    const double k = var.coefficientCount;
    for (int line = 0; line < 10; ++line)
        table.setCStringWithFlags(0, row + line, equationLabels[line], 0);
    for (int eq = 0; eq < var.equationCount; ++eq) {
        const double sy = estimateAt(var.equationSums.get(), eq, 0);
        const double syy = estimateAt(var.equationSums.get(), eq, 1);
        const double ssr = estimateAt(var.equationSums.get(), eq, 2);
        const double mean = sy / T;
        const double tss = syy - mean * sy;
        const double variance = tss / (T - 1);
        const double df = T - k;
        const int col = eq + 1;
        table.setNumber(col, row, 1.0 - ssr / tss, sixDecimals);
        table.setNumber(col, row + 1, 1.0 - (ssr / df) / variance, sixDecimals);
        table.setNumber(col, row + 2, ssr, bestFitNine);
        table.setNumber(col, row + 3, std::sqrt(ssr / df), bestFitNine);
        const double f = k == 1 ? naValue : ((tss - ssr) / ssr) * df / (k - 1);
        table.setNumber(col, row + 4, f, bestFitNine);
        if (ssr >= tablePerfectFitSsr) {
            const double logL = -T / 2.0 * (std::log(ssr / T) + likelihoodConstant);
            table.setNumber(col, row + 5, logL, bestFitNine);
            table.setNumber(col, row + 6, -2.0 * logL / T + 2.0 * k / T, bestFitNine);
            table.setNumber(col, row + 7, -2.0 * logL / T + k * std::log(T) / T, bestFitNine);
        }
        table.setNumber(col, row + 8, mean, bestFitNine);
        table.setNumber(col, row + 9, std::sqrt(variance), bestFitNine);
    }
    row += 10;
    table.addDoubleRule(row++);
}

// The system block from row on (two or more equations); row ends past its rule.
void writeSystemStatistics(const VAR &var, DenseTable &table, int &row)
{
    const VarSystemStatistics system = varSystemStatistics(var);
    const double T = var.observationCount;
    const double w = system.parameterCount / T;
    table.setCStringWithFlags(0, row, " Determinant Residual Covariance", 0);
    table.setNumber(2, row++, system.determinant, bestFitNine);
    // The likelihood rows need ln D, which the Cholesky pivots give even
    // where the determinant itself underflows to 0.
    if (std::isfinite(system.logDeterminant)) {
        if (var.kind == 1 && var.johansenSpec) {
            table.setCStringWithFlags(0, row, " Log Likelihood", 0);
            table.setNumber(2, row++, var.johansenSpec->restrictedLogLikelihood, bestFitNine);
        }
        const double logL = system.logLikelihood;
        table.setCStringWithFlags(0, row, " Log Likelihood (d.f. adjusted)", 0);
        table.setNumber(2, row++, logL, bestFitNine);
        table.setCStringWithFlags(0, row, " Akaike Information Criteria", 0);
        table.setNumber(2, row++, -2.0 * logL / T + 2.0 * w, bestFitNine);
        table.setCStringWithFlags(0, row, " Schwarz Criteria", 0);
        table.setNumber(2, row++, -2.0 * logL / T + w * std::log(T), bestFitNine);
    }
    table.addDoubleRule(row++);
}

} // namespace

DenseTable *VAR::makeOutputTable()
{
    const int q = equationCount;
    auto table = std::make_unique<DenseTable>(std::max(q + 1, 2), rowsNeeded(*this),
                                              defaultColumnWidth, false);
    table->setColumnWidth(0, labelColumnWidth);
    const vstring title(kind == 1 ? " Vector Error Correction Estimates"
                                  : " Vector Autoregression Estimates");
    table->setTitle(title);
    table->setTextWithFlags(0, 0, title, 0);
    if (errorPending())
        return table.release();
    int row = 0;
    const int standardErrorsRow = writeHeader(*this, *table, row);
    int statisticsRow = 0;
    if (kind == 1 && cointCount > 0) {
        row = standardErrorsRow + 2;
        vecServices().writeCointegrationRestrictionSummary(*this, *table, row);
        statisticsRow = row;
    } else {
        statisticsRow = writeCoefficients(*this, *table, standardErrorsRow);
    }
    if (errorPending())
        return table.release();
    table->addDoubleRule(statisticsRow - 1);
    row = statisticsRow;
    writeEquationStatistics(*this, *table, row);
    if (residualCovariance && q >= 2)
        writeSystemStatistics(*this, *table, row);
    table->hideRowsFrom(row);
    return table.release();
}

} // namespace zolvin
