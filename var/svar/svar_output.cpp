// svar_output.cpp: the VAR's structural estimation entry and its " Structural VAR Estimates"
// table (view 25).
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "var/svar/svar_handler.h"
#include "var/svar/svar_results.h"
#include "var/var_object.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Column widths, tenths of a character; number formats.
constexpr int svarDefaultColumnWidth = 120;
constexpr int svarLabelColumnWidth = 160;
constexpr double svarBestFitNine = -9;
constexpr double svarProbabilityFormat = 6.4;

// The items of a comma-separated element text.
std::vector<std::string> svarItemsOf(const command &text)
{
    // Leading blanks are not added and trailing ones are cut at the end, so "1, 0 ,c(1)" gives
    // "1", "0" and "c(1)". An empty item between two commas is kept, which holds later items at
    // their positions; an empty last item is dropped, so an empty text gives an empty list.
    std::vector<std::string> items;
    std::string item;
    for (const char c : text.view()) {
        if (c == ',') {
            items.push_back(item);
            item.clear();
        } else if (c != ' ' || !item.empty()) {
            item += c;
        }
    }
    if (!item.empty())
        items.push_back(item);
    for (std::string &x : items)
        while (!x.empty() && x.back() == ' ')
            x.pop_back();
    return items;
}

std::vector<std::string> svarWordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word inside the loop, so no flush is needed after it. Runs of
    // blanks and tabs give no empty words.
    for (const char c : std::string(text) + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// "A = " and n rows of n centred items, or "A: unrestricted" for an empty text.
void svarWritePattern(DenseTable &table, int &row, const char *label, const command &text, int n)
{
    // The caller's row moves on past what is written: one line for an unrestricted matrix,
    // otherwise the heading and n rows, even when there are fewer than n * n items.
    const std::vector<std::string> items = svarItemsOf(text);
    if (items.empty()) {
        table.setTextWithFlags(0, row++, vstring(std::string_view(std::string(label) + ": unrestricted")), 0);
        return;
    }
    table.setTextWithFlags(0, row++, vstring(std::string_view(std::string(label) + " = ")), 0);
    for (int i = 0; i < n; ++i, ++row)
        for (int j = 0; j < n; ++j) {
            // Items lie row by row: with n = 3, row 1 and column 2 take item 5. Cells beyond the
            // end of a short list stay blank.
            const std::size_t at = static_cast<std::size_t>(i * n + j);
            if (at < items.size())
                table.setTextWithFlags(j, row, vstring(std::string_view(items[at])), cellCentred);
        }
}

void svarWriteMatrix(DenseTable &table, int &row, const Matrix *m, int n)
{
    // An absent matrix still takes its n rows, with NA in the cells.
    for (int i = 0; i < n; ++i, ++row)
        for (int j = 0; j < n; ++j) {
            const double *x = m ? m->elementAddress(j, i) : nullptr;
            table.setNumber(j, row, x ? *x : naValue, svarBestFitNine);
        }
}

} // namespace

// Works on separate results and swaps them in only after setup and estimate both return 1 with no
// error pending, so a failed or cancelled run leaves the previous structural results as they were.
// False does not imply an error: cancelling the options sheet or declining the fixed-B question
// also ends here without one.
bool VAR::estimateStructural(std::optional<std::span<const vstring>> options)
{
    if (errorPending())
        return false;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Unrestricted VAR"),
                         vstring("First estimate the VAR."));
        return false;
    }
    if (kind == 1) {
        setErrorWithText(errNotImplemented, vstring(),
                         vstring("for VECs. Currently only for unrestricted VARs."));
        return false;
    }
    // Earlier results are copied, so their names, restriction texts and settings reach the handler
    // as its starting point; a first estimation begins from the defaults.
    auto next = structuralResults ? std::make_unique<SVARresults>(*structuralResults)
                                  : std::make_unique<SVARresults>(this);
    // The copy constructor carries over the source's owner pointer; this ties the results to the
    // VAR being estimated.
    next->owner = this;
    bool done = false;
    {
        // The handler holds a reference to *next, so its block ends before next is moved into the
        // VAR or freed.
        SVARhandler handler(*this, *next);
        if (handler.setup(options) == 1)
            done = handler.estimate() == 1 && !errorPending();
    }
    if (!done)
        return false;
    structuralResults = std::move(next);
    return true;
}

// Builds the table top down with one running row index; the caller owns what is returned. Null
// comes back when there is nothing to show, an error is pending or the restriction type is
// unknown. Results that hit the iteration limit or failed to improve are still shown, with that
// outcome in the text.
DenseTable *VAR::makeStructuralOutput()
{
    if (errorPending() || !structuralResults ||
        structuralResults->convergenceStatus == svarNotConverged)
        return nullptr;
    const SVARresults &r = *structuralResults;
    const int n = equationCount;
    const int k = r.coefficients ? r.coefficients->rowCount() * r.coefficients->columnCount() : 0;
    const int restrictionLines = svarRestrictionText ? svarRestrictionText->countLines() : 0;
    // Rows are allotted up front and the spare ones hidden at the end. With n = 3, k = 6 and no
    // restriction text this is 40 + 12 + 6 + 0 + 12 = 70. A new block of output needs its rows
    // counted here.
    const int rows = 40 + 4 * n + k + restrictionLines + 2 * n * 2;
    // The coefficient list uses columns 0 to 4, so five is the least width: n = 2 gives 5 columns,
    // n = 6 gives 7.
    auto table = std::make_unique<DenseTable>(std::max(5, n + 1), rows, svarDefaultColumnWidth, false);
    table->setColumnWidth(0, svarLabelColumnWidth);
    const vstring title(" Structural VAR Estimates");
    table->setTitle(title);
    table->setTextWithFlags(0, 0, title, 0);
    const auto stamp = static_cast<std::time_t>(estimatedAt);
    table->setTextWithFlags(0, 1,
                            " Date: " + formatDate(stamp) + "   Time: " + formatTimeOfDay(stamp), 0);
    int row = 2;
    for (const vstring &line : headerLines) {
        if (line.isEmpty() || errorPending())
            continue;
        table->writeWrappedText(row, " " + line);
        ++row;
    }
    // Leaves row on the line after the text, which is why a number written beside the text later
    // goes to row - 1.
    const auto textRow = [&](const std::string &text) {
        table->setTextWithFlags(0, row++, vstring(std::string_view(text)), 0);
    };
    textRow(" Estimation method: method of scoring (analytic derivatives)");
    // The first test is below 2, so status 1, which has no named constant, also reads as
    // converged.
    const char *outcome = r.convergenceStatus < 2    ? " Convergence achieved after "
                          : r.convergenceStatus == 2 ? " Failure to improve after "
                          : r.convergenceStatus == 3 ? " Maximum iterations reached at "
                                                     : " No convergence after ";
    textRow(outcome + std::to_string(r.iterations) + " iterations");
    textRow(r.overIdentificationDF == 0
                ? std::string(" Structural VAR is just-identified")
                : " Structural VAR is over-identified (" + std::to_string(r.overIdentificationDF) +
                      " degrees of freedom)");
    table->addDoubleRule(row++);
    textRow("Model: Ae = Bu where E[uu']=I");
    switch (r.restrictionType) {
    case svarShortRunPattern:
        textRow("Restriction Type: short-run pattern matrix");
        svarWritePattern(*table, row, "A", r.aText, n);
        svarWritePattern(*table, row, "B", r.bText, n);
        break;
    case svarLongRunPattern:
    case svarLongRunText:
        textRow(r.restrictionType == svarLongRunPattern
                    ? "Restriction Type: long-run pattern matrix"
                    : "Restriction Type: long-run text form");
        textRow("Long-run response pattern:");
        {
            // Unlike svarWritePattern, an empty text gives no "unrestricted" line here: the n rows
            // are still passed over, left blank.
            const std::vector<std::string> items = svarItemsOf(r.lrText);
            for (int i = 0; i < n; ++i, ++row)
                for (int j = 0; j < n; ++j)
                    if (static_cast<std::size_t>(i * n + j) < items.size())
                        table->setTextWithFlags(
                            j, row, vstring(std::string_view(items[static_cast<std::size_t>(i * n + j)])),
                            cellCentred);
        }
        break;
    case svarShortRunText: {
        textRow("Restriction Type: short-run text form");
        // The lines come from the VAR's own restriction text, not from the results, so the table
        // shows that text as it stands when the table is made. Lines of blanks alone are dropped
        // by the trimmed test.
        if (svarRestrictionText) {
            std::optional<vstring> line = svarRestrictionText->firstLine(skipEmptyLines);
            while (line && !errorPending()) {
                if (!line->trimmed().isEmpty())
                    textRow(line->toStdString());
                line = svarRestrictionText->readLine(skipEmptyLines, 0);
            }
        }
        textRow("where");
        const std::vector<std::string> names = svarWordsOf(endogenousText.view());
        // Numbering starts at 1 in the order of endogenousText, so @e1 goes with its first word. A
        // missing name leaves a gap in the sentence rather than reading past the list.
        for (int i = 0; i < n; ++i)
            textRow("@e" + std::to_string(i + 1) + " represents " +
                    (static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)]
                                                                : std::string()) +
                    " residuals");
        break;
    }
    // svarRestrictionNone lands here too; the unfinished table is freed by its unique_ptr.
    default:
        setErrorCode(errInternal);
        return nullptr;
    }
    if (r.bHasNoFreeElement != 0)
        textRow("WARNING: B matrix is fixed (structural innovation variances not estimated)!!!");
    table->addDoubleRule(row++);
    table->setTextWithFlags(1, row, vstring("Coefficient"), cellCentred);
    table->setTextWithFlags(2, row, vstring("Std. Error"), cellCentred);
    table->setTextWithFlags(3, row, vstring("z-Statistic"), cellCentred);
    table->setTextWithFlags(4, row, vstring("Prob.  "), cellCentred);
    ++row;
    table->addDoubleRule(row++);
    const std::vector<std::string> names = svarWordsOf(r.coefficientNames.view());
    for (int i = 0; i < k; ++i, ++row) {
        const double estimate = *r.coefficients->elementAddress(i, 0);
        const double *variance =
            r.coefficientCovariance ? r.coefficientCovariance->elementAddress(i, i) : nullptr;
        // The standard error is the root of the diagonal covariance element, so a variance of 0.04
        // gives 0.2. An absent covariance, an NA or a negative variance gives NA instead of a
        // square root that is not a number.
        const double se =
            variance && !isNA(*variance) && *variance >= 0.0 ? std::sqrt(*variance) : naValue;
        // z is filled through the pointer passed to normalTestProbability. That call is skipped
        // when the standard error is NA, so z must start as NA for its cell to show NA.
        double z = naValue;
        const double probability = isNA(se) ? naValue : normalTestProbability(estimate, se, &z, 0);
        table->setTextWithFlags(
            0, row,
            vstring(std::string_view(static_cast<std::size_t>(i) < names.size()
                                         ? names[static_cast<std::size_t>(i)]
                                         : std::string())),
            0);
        table->setNumber(1, row, estimate, svarBestFitNine);
        table->setNumber(2, row, se, svarBestFitNine);
        table->setNumber(3, row, z, svarBestFitNine);
        table->setNumber(4, row, probability, svarProbabilityFormat);
    }
    table->addDoubleRule(row++);
    textRow("Log likelihood ");
    table->setNumber(1, row - 1, r.logLikelihood, svarBestFitNine);
    // With zero degrees of freedom there are no surplus restrictions to test, so the LR block is
    // left out.
    if (r.overIdentificationDF > 0) {
        textRow("LR test for over-identification: ");
        textRow("Chi-square(" + std::to_string(r.overIdentificationDF) + ") ");
        table->setNumber(1, row - 1, r.lrStatistic, svarBestFitNine);
        table->setTextWithFlags(3, row - 1, vstring("Probability"), cellCentred);
        table->setNumber(4, row - 1,
                         isNA(r.lrStatistic)
                             ? naValue
                             : chiSquareProbability(r.lrStatistic, r.overIdentificationDF),
                         svarProbabilityFormat);
    }
    table->addDoubleRule(row++);
    textRow("Estimated A matrix:");
    svarWriteMatrix(*table, row, r.estimatedA.get(), n);
    textRow("Estimated B matrix:");
    svarWriteMatrix(*table, row, r.estimatedB.get(), n);
    table->addDoubleRule(row++);
    // Leaves one blank row under the last rule before the spare rows are hidden.
    ++row;
    table->hideRowsFrom(row);
    return table.release();
}

} // namespace zolvin
