// vec_output.cpp: the body of a VEC's estimation output: the restrictions of its cointegrating
// relations with the estimation's convergence, identification and LR test, the cointegrating
// equations and the error-correction equations.
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "output/cell.h"
#include "output/table.h"
#include "output/text_object.h"
#include "var/johansen_spec.h"
#include "var/var_object.h"

#include <cmath>
#include <limits>
#include <string>

namespace zolvin {

namespace {

// Number formats: best fit in 9 and in 8 characters, and 9.6.
constexpr double bestFitNine = -9;
constexpr double bestFitEight = -8;
constexpr double sixDecimals = 9.6;
// Standard errors at or below this are the normalized (fixed) elements of a relation.
constexpr double fixedElementError = std::numeric_limits<double>::epsilon();

// The element of a matrix, NA where it has none.
double elementOf(const Matrix *matrix, int column, int row)
{
    const double *address = matrix ? matrix->elementAddress(column, row) : nullptr;
    return address ? *address : naValue;
}

// "[" t "]" best fit in 8 characters.
vstring bracketedRatio(double ratio)
{
    return "[" + formatNumberInField(ratio, static_cast<float>(bestFitEight)) + "]";
}

// The restrictions block of a restricted VEC: the restriction lines, the
// estimation's outcome and its LR test, closed by a double rule.
void writeRestrictions(const VAR &var, const JohansenSpec &spec, Table &table, int &row)
{
    const int r = var.cointCount;
    if (TextObject *text = var.cointRestrictionText.get()) {
        table.setCStringWithFlags(0, row++, "Cointegration Restrictions: ", 0);
        for (std::optional<vstring> line = text->firstLine(everyLine); line && !errorPending();
             line = text->readLine(everyLine, 0)) {
            if (line->trimmed().isEmpty())
                continue;
            table.setTextWithFlags(0, row++, "      " + line->upperCased(), 0);
        }
    }
    table.writeWrappedText(
        row, spec.estimationConverged
                 ? "Convergence achieved after " + formatInt(spec.iterationCount) + " iterations."
                 : "Maximum iterations (" + formatInt(spec.maxIterations) + ") reached.");
    ++row;
    table.writeWrappedText(row, vstring(spec.restrictionsIdentify
                                            ? "Restrictions identify all cointegrating vectors"
                                            : "Not all cointegrating vectors are identified"));
    ++row;
    if (spec.restrictionTestDF >= 1) {
        table.writeWrappedText(row,
                               "LR test for binding restrictions (rank = " + formatInt(r) + "): ");
        ++row;
        table.setTextWithFlags(0, row, "Chi-square(" + formatInt(spec.restrictionTestDF) + ")", 0);
        table.setNumber(1, row++, spec.restrictionTestLR, bestFitNine);
        table.setCStringWithFlags(0, row, "Probability", 0);
        table.setNumber(1, row++,
                        chiSquareProbability(spec.restrictionTestLR, spec.restrictionTestDF),
                        sixDecimals);
    } else {
        table.writeWrappedText(row,
                               vstring("Restrictions are not binding (LR test not available)"));
        ++row;
    }
    table.addDoubleRule(row++);
}

// The cointegrating equations: one column per relation, one block per term.
void writeCointegratingEquations(const VAR &var, bool identified, Table &table, int &row)
{
    const int r = var.cointCount;
    table.setCStringWithFlags(0, row, "Cointegrating Eq: ", 0);
    for (int j = 1; j <= r; ++j)
        table.setText(j, row, "CointEq" + formatInt(j));
    ++row;
    table.addDoubleRule(row++);
    command terms(var.levelsNames);
    const int termCount = var.cointVectors ? var.cointVectors->rowCount() : 0;
    for (int i = 0; i < termCount; ++i) {
        vstring name = terms.nextToken();
        table.setTextWithFlags(0, row, name.toOutputCase(), 0);
        for (int j = 1; j <= r; ++j)
            table.setNumber(j, row, elementOf(var.cointVectors.get(), j - 1, i), bestFitNine);
        ++row;
        if (identified) {
            bool written = false;
            for (int j = 1; j <= r; ++j) {
                const double error = elementOf(var.cointVectorSE.get(), j - 1, i);
                if (!(error > fixedElementError))
                    continue;
                table.setNumberWithFlags(j, row, error, bestFitEight,
                                         cellParenthesized | cellCentred);
                written = true;
            }
            if (written) {
                ++row;
                for (int j = 1; j <= r; ++j) {
                    const double error = elementOf(var.cointVectorSE.get(), j - 1, i);
                    if (!(error > fixedElementError))
                        continue;
                    const double coefficient = elementOf(var.cointVectors.get(), j - 1, i);
                    table.setTextWithFlags(j, row, bracketedRatio(coefficient / error),
                                           cellCentred);
                }
                ++row;
            }
        }
        ++row;
    }
    --row;
    table.addDoubleRule(row++);
}

// The error-correction equations: the adjustment coefficients of the
// relation estimation in the first r rows, the least squares after them.
void writeErrorCorrection(const VAR &var, Table &table, int &row)
{
    const int r = var.cointCount;
    const int k = var.equationCount;
    const bool adjustments = var.adjustmentCoefficients && var.adjustmentStdErrors;
    table.setCStringWithFlags(0, row, "Error Correction:", 0);
    command equations(var.dependentNames);
    for (int j = 1; j <= k; ++j) {
        vstring name = equations.nextToken();
        table.setText(j, row, name.toOutputCase());
    }
    ++row;
    table.addDoubleRule(row++);
    command regressors(var.regressorNames);
    for (int i = 0; i < var.coefficientCount; ++i) {
        table.setTextWithFlags(0, row, regressors.nextToken(), 0);
        for (int j = 1; j <= k; ++j) {
            // The error-correction rows show alpha as the relation estimation
            // has it (the least squares give the same numbers for alpha free).
            const bool adjustment = adjustments && i < r;
            const double coefficient = adjustment
                                           ? elementOf(var.adjustmentCoefficients.get(), i, j - 1)
                                           : elementOf(var.coefficients.get(), j - 1, i);
            const double error = adjustment ? elementOf(var.adjustmentStdErrors.get(), i, j - 1)
                                            : elementOf(var.coefficientSE.get(), j - 1, i);
            table.setNumber(j, row, coefficient, bestFitNine);
            table.setNumberWithFlags(j, row + 1, error, bestFitEight,
                                     cellParenthesized | cellCentred);
            table.setTextWithFlags(j, row + 2,
                                   bracketedRatio(error > 0.0 ? coefficient / error : naValue),
                                   cellCentred);
        }
        row += 4;
    }
}

} // namespace

void VAR::writeCointegrationRestrictionSummary(Table &table, int &row) const
{
    if (errorPending())
        return;
    if (!johansenSpec) {
        setErrorWithText(errEstimatesInvalid, vstring("VEC"), vstring());
        return;
    }
    if (johansenSpec->restrict != 0)
        writeRestrictions(*this, *johansenSpec, table, row);
    writeCointegratingEquations(*this, johansenSpec->restrictionsIdentify != 0, table, row);
    writeErrorCorrection(*this, table, row);
}

} // namespace zolvin
