// wald_view.cpp: the Wald test by the delta method. Each restriction is normalised to
// left - (right) = 0 and simplified by the symbolic library; its derivatives with respect to the
// coefficients are taken analytically where the library can and the settings allow, by central
// differences elsewhere; W = r' (J S J')^-1 r.
#include "equation/views/wald_view.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"
#include "equation/equation_object.h"
#include "equation/estimation_options.h"
#include "equation/estimation_results.h"
#include "equation/views/saved_coefficients_internal.h"
#include "equation/views/test_dialogs.h"
#include "expr/arrays/expression_array.h"
#include "expr/rpn_equation.h"
#include "expr/symbolic/math_expr.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/dense_table.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Relative and smallest steps of the numeric derivatives.
constexpr double waldRelativeStep = 1e-6;
// A step relative to the coefficient's size vanishes for a coefficient at 0. The two constants
// meet at a size of 0.001, where the relative step is 1e-9 as well.
constexpr double waldMinimumStep = 1e-9;
// The kind of an unset element of an expression array.
constexpr int unsetKind = 0;
// The type code the symbol table gives a coefficient vector.
constexpr int coefficientVectorType = 43;
// Cell justification: left and right.
constexpr int justifyLeft = 0;
constexpr int justifyRight = cellRightJustified;
// Number formats: best fit in 9 characters; 9 characters with 4 decimals.
constexpr double bestFit9 = -9;
constexpr double fixed9x4 = 9.4;

// The position of the pattern (upper case) in the text, letters compared in
// any case; npos when absent.
std::size_t findNoCase(const std::string &text, const std::string &pattern)
{
    // The bound is written as a sum because the sizes are unsigned: text.size() - pattern.size()
    // would wrap around for a pattern longer than the text. Such a pattern gives no pass through
    // the loop and the answer npos.
    for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
        bool same = true;
        // Only the text's letter is converted, which is why the pattern has to be in upper case.
        // The cast matters for characters above 127, as std::toupper is undefined for negative
        // values other than EOF.
        for (std::size_t i = 0; i < pattern.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(text[at + i])) == pattern[i];
        if (same)
            return at;
    }
    return std::string::npos;
}

// The blank-separated words of a text.
std::vector<std::string> wordsOf(const vstring &text)
{
    // Runs of blanks and tabs give no empty words. That matters because a word's position is the
    // coefficient's number: an empty word would shift the names against the rows of the
    // covariance.
    std::vector<std::string> words;
    std::string word;
    for (char c : text.view()) {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The pieces of a text cut at every comma (n commas give n + 1 pieces).
std::vector<std::string> piecesOf(const std::string &text, char separator)
{
    // Empty pieces are kept: "a,,b" gives three pieces and an empty text gives one. The list
    // therefore has at least one piece, which expandChainedEqualities relies on.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        pieces.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return pieces;
        start = at + 1;
    }
}

vstring textOf(const std::string &text)
{
    return vstring(std::string_view(text));
}

// "in restriction " and the restriction in double quotes.
vstring restrictionDetail(const std::string &restriction)
{
    return textOf("in restriction \"" + restriction + "\"");
}

// What the restriction loop leaves for the derivatives and the table.
struct Restrictions {
    std::vector<std::string> texts; // normalised and simplified, one per restriction
    UpdateVector values;            // r: the restriction elements
    bool linear = true;             // every restriction linear in the coefficients
};

// Each restriction normalised, checked and stored; false with the error set.
bool readRestrictions(const std::string &text, const MathSymTable &table,
                      const MathExpr &coefficientList, const std::set<std::string> &coefficientKeys,
                      Restrictions &out)
{
    // Expects chains to be cut already, since a piece is split at its first equals sign. Piece j
    // fills element j of both texts and values, and the derivative matrix uses the same number for
    // its row.
    const std::vector<std::string> pieces = piecesOf(text, ',');
    out.values.resize(static_cast<int>(pieces.size()));
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        const std::string &piece = pieces[j];
        const std::size_t equals = piece.find('=');
        // A piece without an equals sign is a syntax error, and so is the empty piece a trailing
        // comma leaves.
        if (equals == std::string::npos) {
            setErrorWithText(errSyntax, vstring(), restrictionDetail(std::string(trimmedBlanks(piece))));
            return false;
        }
        // The parentheses keep the signs of the right side: "C(2)=C(3)-1" becomes "C(2)-
        // (C(3)-1)". Without them the last term would be subtracted instead of added.
        const std::string normalised = std::string(trimmedBlanks(piece.substr(0, equals))) + "- (" +
                                       std::string(trimmedBlanks(piece.substr(equals + 1))) + ")";
        MathExpr expression = mathexpr_create(&table, normalised);
        if (mathexpr_is_error(expression)) {
            setErrorWithText(errSyntax, vstring(), restrictionDetail(std::string(trimmedBlanks(piece))));
            return false;
        }
        mathexpr_evaluate(expression, 3);
        // Coefficients outside the object's list; series and scalars may stand
        // in a restriction, which is then evaluated at one observation.
        const MathExpr symbols = mathexpr_symlist(expression, 2);
        // mathexpr_next_child moves the symbol in place, and the walk ends when it becomes an
        // error expression.
        for (MathExpr symbol = mathexpr_first_child(symbols); !mathexpr_is_error(symbol);
             mathexpr_next_child(symbol)) {
            // The full name is looked up among the coefficients and the name without its arguments
            // in the symbol table. With C(1) and C(2) estimated, "C(9)" has the base "C", a
            // coefficient vector, and is refused, while a series passes because of its type. The
            // lookup is exact, so the symbol's text has to be in upper case like the keys.
            vstring name = mathexpr_as_text(symbol, 1);
            vstring base = name;
            base.stripArguments();
            if (table.typeOf(base.view()) == coefficientVectorType &&
                coefficientKeys.count(name.toStdString()) == 0) {
                setErrorWithText(errNotPartOfEquation, name, vstring());
                return false;
            }
        }
        // One nonlinear restriction clears the flag for the whole test. The flag chooses the note
        // under the table and does not change the computation.
        out.linear = out.linear && mathexpr_is_linear(expression, coefficientList);
        // From here on the simplified text stands for the restriction: it is evaluated for r,
        // parsed again for the derivatives and shown in the table.
        const std::string simplified = mathexpr_as_text(expression, 1).toStdString();
        // A random function would give a new value at each evaluation, so r and its derivatives
        // would not belong to the same restriction.
        if (getMathExprPriority(textOf(simplified), &table) == 1) {
            setErrorWithText(errRandomNotAllowed, vstring(), restrictionDetail(simplified));
            return false;
        }
        out.texts.push_back(simplified);
        (void)out.values.setElementText(textOf(simplified), static_cast<int>(j), &table, 0);
        // The result of setElementText is dropped above; a failure shows as a pending error.
        if (errorPending())
            return false;
    }
    return true;
}

// What the derivative steps leave.
struct Derivatives {
    UpdateMatrix values;        // J: q x K
    bool numericFilled = false; // some element was differentiated numerically
};

// Every unset element of row k by central differences at the observation;
// false with error 633 (or the evaluation's own) set.
bool fillNumericRow(int k, const std::string &restriction, const std::vector<std::string> &names,
                    int observation, bool fast, Derivatives &out)
{
    // The restriction is compiled and bound to its data once, and then serves all the coefficients
    // of the row.
    RPNequation compiled;
    if (!compiled.compile(textOf(restriction), compileExistingSeriesFirst) || !compiled.bindData())
        return false;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        // An element that already has an analytic derivative keeps it; the numeric value fills
        // gaps only.
        if (out.values.getElementKind(k, i) != unsetKind)
            continue;
        const vstring name = textOf(names[static_cast<std::size_t>(i)]);
        const double derivative = compiled.coefficientDerivative(
            name, observation, waldRelativeStep, waldMinimumStep, fast);
        // A recoverable error is dropped here so that the NA check below can report it with the
        // restriction and the coefficient named. Other errors stay set and end the test.
        if (errorPending() && !dropRecoverableError())
            return false;
        if (isNA(derivative)) {
            setErrorWithText(errCannotComputeDerivative, vstring(),
                             textOf("of \"" + restriction + "\" with respect to " +
                                    names[static_cast<std::size_t>(i)]));
            return false;
        }
        (void)out.values.setElementConstant(derivative, k, i);
        // Makes the table add the note that numeric derivatives were used where necessary.
        out.numericFilled = true;
    }
    return !errorPending();
}

// The derivative matrix, analytic where allowed and possible, numeric
// for every element left unset (a row the library cannot differentiate at
// all among them).
bool buildDerivatives(const Restrictions &restrictions, const MathSymTable &table,
                      const MathExpr &coefficientList, const std::vector<std::string> &names,
                      int observation, bool analytic, bool fast, Derivatives &out)
{
    const int q = static_cast<int>(restrictions.texts.size());
    const int coefficientCount = static_cast<int>(names.size());
    // Row k belongs to restriction k and column i to the i-th coefficient name. For "C(2)*C(3)-1"
    // and the names C(1) C(2) C(3) the row is 0, C(3), C(2).
    out.values.resize(q, coefficientCount);
    for (int k = 0; k < q; ++k) {
        const std::string &text = restrictions.texts[static_cast<std::size_t>(k)];
        const MathExpr expression = mathexpr_create(&table, text);
        if (mathexpr_is_error(expression)) {
            setErrorWithText(errSyntax, vstring(), restrictionDetail(text));
            return false;
        }
        if (analytic) {
            const MathExpr list = mathexpr_deriv(expression, coefficientList);
            // The children are matched to the columns by position, so a list of another length is
            // not used at all. The row then stays unset and is filled numerically.
            if (!mathexpr_is_error(list) && mathexpr_get_children(list) == coefficientCount) {
                int i = 0;
                for (MathExpr child = mathexpr_first_child(list); !mathexpr_is_error(child);
                     mathexpr_next_child(child), ++i)
                    (void)out.values.setElementExpr(child, k, i, 0);
            }
            if (errorPending())
                return false;
        }
        // Skips compiling the restriction when the analytic pass filled the row. With analytic
        // derivatives turned off the pass above did not run, and the numeric step fills the row.
        if (out.values.isLineFullySpecified(k, 0))
            continue;
        if (!fillNumericRow(k, text, names, observation, fast, out))
            return false;
    }
    return true;
}

// The test's numbers.
struct WaldStatistics {
    std::vector<double> values;         // r
    std::vector<double> standardErrors; // sqrt of the diagonal of V
    double chiSquare = naValue;         // W
    bool singular = false;              // V could not be inverted
};

// r and J at the observation, V = J S J', W = r' V^-1 r.
WaldStatistics computeStatistics(Restrictions &restrictions, Derivatives &derivatives,
                                 const TriangularMatrix &covariance, int observation)
{
    // The chi-square starts as NA and stays so on the early returns below, while the values and
    // standard errors collected by then are still shown in the table.
    WaldStatistics out;
    const int q = static_cast<int>(restrictions.texts.size());
    const int coefficientCount = covariance.order();
    // Restrictions and derivatives are evaluated at the same observation, so that r and J describe
    // the same point when they depend on data.
    restrictions.values.evaluateAll();
    restrictions.values.evaluateAt(observation);
    derivatives.values.evaluateAll();
    derivatives.values.evaluateAt(observation);
    restrictions.values.clearSuppressedError();
    derivatives.values.clearSuppressedError();
    // The double sum reads S at (i, j) and at (j, i), although the matrix is stored as a triangle.
    // V is symmetric too and is written for b <= a only.
    const auto sigma = [&covariance](int a, int b) { return *covariance.elementAddress(a, b); };
    TriangularMatrix v(q);
    // Turns false when an element of V is not finite or a restriction's value is NA. The inversion
    // is then skipped.
    bool complete = true;
    for (int a = 0; a < q; ++a) {
        out.values.push_back(restrictions.values.value(a));
        for (int b = 0; b <= a; ++b) {
            // One restriction C(2) - C(3) has the row (0, 1, -1), so its variance is S22 - 2 S23 +
            // S33. With 0.04, 0.01 and 0.09 that is 0.11, and the standard error is 0.3317; for r
            // = 0.5 the statistic W is 0.25 / 0.11 = 2.2727.
            long double sum = 0;
            for (int i = 0; i < coefficientCount; ++i)
                for (int j = 0; j < coefficientCount; ++j)
                    sum += static_cast<long double>(derivatives.values.value(a, i)) * sigma(i, j) *
                           derivatives.values.value(b, j);
            *v.elementAddress(a, b) = static_cast<double>(sum);
            complete = complete && std::isfinite(static_cast<double>(sum));
        }
    }
    for (int a = 0; a < q; ++a) {
        const double variance = *v.elementAddress(a, a);
        // A variance that rounding has made negative gives NA, as does one that is not a number,
        // since the comparison is then false.
        out.standardErrors.push_back(variance >= 0 ? std::sqrt(variance) : naValue);
        complete = complete && !isNA(out.values.back());
    }
    if (!complete)
        return out;
    TriangularMatrix inverse(v);
    // Fails when one restriction repeats another. "C(1)=0, 2*C(1)=0" has the rows (1, 0) and (2,
    // 0), so V is S11 times (1, 2; 2, 4), whose determinant is 0.
    inverse.invertInPlace();
    // A singular V is an answer, not a failure: the statistics are NA.
    if (errorCode() == errNearSingular && dropRecoverableError()) {
        out.singular = true;
        return out;
    }
    // An error other than near singularity is left pending; computeWaldTest sees it and builds no
    // table.
    if (errorPending())
        return out;
    long double w = 0;
    for (int a = 0; a < q; ++a)
        for (int b = 0; b < q; ++b)
            w += static_cast<long double>(out.values[static_cast<std::size_t>(a)]) *
                 *inverse.elementAddress(a, b) * out.values[static_cast<std::size_t>(b)];
    out.chiSquare = static_cast<double>(w);
    return out;
}

// What the table shows besides the statistics.
struct WaldLayout {
    vstring title;
    // 0 when the count is not known; the table then has no F row.
    int observationCount = 0;
    int coefficientCount = 0;
    bool linear = true;
    bool analytic = true;
    bool fast = false;
    // Read only for nonlinear restrictions with analytic derivatives, where it adds a second note.
    bool numericFilled = false;
    vstring evaluationNote; // empty when the restrictions hold no data
};

// Takes the row by reference and leaves it on the line below the rule, so callers do not advance
// it themselves.
void writeRule(DenseTable &table, int &row)
{
    table.addDoubleRule(row++);
}

vstring decimal(int n)
{
    return textOf(std::to_string(n));
}

// The table of the statistics, the restrictions and the notes.
std::unique_ptr<DenseTable> buildWaldTable(const Restrictions &restrictions,
                                           const WaldStatistics &statistics,
                                           const WaldLayout &layout)
{
    const int q = static_cast<int>(restrictions.texts.size());
    // The 18 rows beside the q restrictions fit the longest layout, counting one row for a note:
    // title, F row, singular note, both derivative notes and the evaluation note. Rows a shorter
    // table leaves over are hidden at the end.
    auto table = std::make_unique<DenseTable>(4, q + 18, 110, false);
    table->setColumnWidth(0, 150);
    table->setColumnWidth(2, 120);
    table->setColumnWidth(3, 100);
    int row = 0;
    table->setTextWithFlags(0, row++, vstring("Wald Test:"), justifyLeft);
    if (!layout.title.isEmpty())
        table->setTextWithFlags(0, row++, layout.title, justifyLeft);
    writeRule(*table, row);
    table->setTextWithFlags(0, row, vstring("Test Statistic"), justifyLeft);
    table->setTextWithFlags(1, row, vstring("Value  "), justifyRight);
    table->setTextWithFlags(2, row, vstring("df    "), justifyRight);
    table->setTextWithFlags(3, row++, vstring("Probability"), justifyRight);
    writeRule(*table, row);
    const double w = statistics.singular ? naValue : statistics.chiSquare;
    // The F form needs positive denominator degrees of freedom. With 40 observations, 4
    // coefficients and 2 restrictions it is W / 2 with (2, 36) degrees of freedom.
    if (layout.observationCount > layout.coefficientCount) {
        const int df2 = layout.observationCount - layout.coefficientCount;
        const double f = isNA(w) ? naValue : w / q;
        table->setTextWithFlags(0, row, vstring("F-statistic"), justifyLeft);
        table->setNumberWithFlags(1, row, f, bestFit9, justifyRight);
        table->setTextWithFlags(2, row, "(" + decimal(q) + ", " + decimal(df2) + ")  ",
                                justifyRight);
        // NA is passed on as it is, so the probability functions do not receive it as a statistic.
        table->setNumberWithFlags(3, row++, isNA(f) ? naValue : fProbability(f, q, df2), fixed9x4,
                                  justifyRight);
    }
    table->setTextWithFlags(0, row, vstring("Chi-square"), justifyLeft);
    table->setNumberWithFlags(1, row, w, bestFit9, justifyRight);
    table->setTextWithFlags(2, row, decimal(q) + "  ", justifyRight);
    table->setNumberWithFlags(3, row++, isNA(w) ? naValue : chiSquareProbability(w, q), fixed9x4,
                              justifyRight);
    writeRule(*table, row);
    if (statistics.singular) {
        table->writeWrappedText(row, vstring("Restriction variance cannot be computed. "
                                             "Restrictions may not be unique."));
        ++row;
    }
    ++row;
    table->setTextWithFlags(0, row++, vstring("Null Hypothesis Summary:"), justifyLeft);
    writeRule(*table, row);
    table->setTextWithFlags(0, row, vstring("Normalized Restriction (= 0)"), justifyLeft);
    table->setTextWithFlags(2, row, vstring("Value  "), justifyRight);
    table->setTextWithFlags(3, row++, vstring("Std. Err."), justifyRight);
    writeRule(*table, row);
    for (int k = 0; k < q; ++k) {
        // A copy, because toOutputCase changes the text in place and the restrictions are const.
        vstring text = textOf(restrictions.texts[static_cast<std::size_t>(k)]);
        text.toOutputCase();
        table->setTextWithFlags(0, row, text.trimmedLeft(), justifyLeft);
        table->setNumberWithFlags(2, row, statistics.values[static_cast<std::size_t>(k)], bestFit9,
                                  justifyRight);
        table->setNumberWithFlags(3, row++, statistics.standardErrors[static_cast<std::size_t>(k)],
                                  bestFit9, justifyRight);
    }
    writeRule(*table, row);
    const char *numericKind = layout.fast ? "Fast" : "Accurate";
    // Linear restrictions have constant derivatives, so the way they were computed is not
    // mentioned, even when some were numeric.
    if (layout.linear) {
        table->setTextWithFlags(0, row++, vstring("Restrictions are linear in coefficients."),
                                justifyLeft);
    } else if (layout.analytic) {
        table->writeWrappedText(row, vstring("Delta method computed using analytic derivatives."));
        ++row;
        if (layout.numericFilled)
            table->setTextWithFlags(
                0, row++, vstring(numericKind) + " numeric derivatives used where necessary.",
                justifyLeft);
    } else {
        table->writeWrappedText(row, vstring("Delta method computed using ") + numericKind +
                                         " numeric derivatives.");
        ++row;
    }
    if (!layout.evaluationNote.isEmpty())
        table->setTextWithFlags(0, row++, layout.evaluationNote, justifyLeft);
    // The row now stands on the first unused line, so this must come after the last note is
    // written.
    table->hideRowsFrom(row);
    return table;
}

// The observation at which restrictions on data are evaluated, and
// its note; false when the user cancelled the observation dialog.
bool chooseObservation(bool needsObservation, int &observation, vstring &note)
{
    const workfile *wf = currentWorkfile();
    // Set even when the restrictions hold no data, because the derivative and evaluation steps
    // take an observation in each case. It is the first one of the current sample, or 0 without a
    // workfile or sample.
    observation = wf && wf->currentSample() ? wf->currentSample()->first() : 0;
    if (!needsObservation)
        return true;
    // In a running program, or where dialogs cannot be shown, the first observation of the sample
    // is used without asking.
    if (!programState().programRunning && shouldShowDialog()) {
        vstring label;
        if (SampleObsDialog(nullptr, observation, label) != 1)
            return false;
        observation = findObservationByLabel(label);
        // A label that matches no observation ends the test in the same way as a cancel.
        if (observation < 0)
            return false;
    }
    // The label is made again from the number, so the note shows the observation used and not the
    // text as typed. It is quoted in a dated workfile.
    vstring label = observationLabel(observation);
    if (wf && wf->dates() && wf->dates()->frequency != freqUndated)
        label.quote();
    note = "Restrictions evaluated at observation (t = " + label + ")";
    return true;
}

} // namespace

// Works on the text before it is parsed: with the names "C(1) C(2)", "@coef(2)=1" becomes
// "C(2)=1". An empty answer can mean an error or an empty text, so callers check errorPending to
// tell them apart.
vstring replaceCoefReferences(const vstring &text, const vstring &coefficientNames)
{
    static const std::string reference = "@COEF(";
    const std::vector<std::string> names = wordsOf(coefficientNames);
    std::string work = text.toStdString();
    // The search starts again from the front after each replacement. It ends because a replacement
    // removes one reference, which requires that the names contain no "@COEF(" themselves.
    for (std::size_t at = findNoCase(work, reference); at != std::string::npos;
         at = findNoCase(work, reference)) {
        const std::size_t open = at + reference.size();
        // The reference ends at the first closing parenthesis, so its argument has to be a plain
        // number.
        const std::size_t close = work.find(')', open);
        if (close == std::string::npos) {
            setErrorWithText(errUnmatchedParenthesis, vstring(), "in " + text);
            return vstring();
        }
        const std::string argument = std::string(trimmedBlanks(work.substr(open, close - open)));
        int n = 0;
        const auto [end, failure] =
            std::from_chars(argument.data(), argument.data() + argument.size(), n);
        // The number has to use up the whole argument. "2x", "1+1", an empty argument and a number
        // too large for an int all become 0 and are refused by the range check below, which
        // accepts 1 up to the number of names.
        if (failure != std::errc() || end != argument.data() + argument.size())
            n = 0;
        if (n <= 0 || n > static_cast<int>(names.size())) {
            setErrorWithText(errInvalidCoefficient, textOf(work.substr(at, close - at + 1)),
                             vstring());
            return vstring();
        }
        work.replace(at, close - at + 1, names[static_cast<std::size_t>(n - 1)]);
    }
    return textOf(work);
}

// Commas count wherever they stand, as in piecesOf, so a list has one more piece than this count:
// "C(1)=0,C(2)=0" gives 1.
int countCommas(const vstring &text)
{
    int count = 0;
    for (char c : text.view())
        count += c == ',' ? 1 : 0;
    return count;
}

// Sets the members of a chain equal to its last one: "C(1)=C(2)=0" becomes "C(1)=0,C(2)=0", so n
// members give n - 1 restrictions. A piece with one equals sign or none passes unchanged;
// readRestrictions reports a missing one.
vstring expandChainedEqualities(const vstring &text)
{
    std::string joined;
    for (const std::string &piece : piecesOf(text.toStdString(), ',')) {
        const std::vector<std::string> members = piecesOf(piece, '=');
        std::string expanded;
        if (members.size() <= 2) {
            expanded = piece;
        } else {
            for (std::size_t i = 0; i + 1 < members.size(); ++i)
                expanded += (i > 0 ? "," : "") + members[i] + "=" + members.back();
        }
        joined += expanded;
        joined += ',';
    }
    // Drops the comma after the last piece. There is one even for an empty text, because piecesOf
    // gives at least one piece.
    joined.pop_back();
    return textOf(joined);
}

std::unique_ptr<DenseTable> computeWaldTest(const vstring &restrictions,
                                            const TriangularMatrix &covariance,
                                            const vstring &coefficientNames, int observationCount,
                                            const vstring &title)
{
    // Later steps take a pending error as their own failure, so the test does not start with one
    // already set.
    if (errorPending())
        return nullptr;
    // 1-2. @COEF references; the dialog for an empty text.
    vstring text = replaceCoefReferences(restrictions, coefficientNames);
    if (errorPending())
        return nullptr;
    // Decided after the references are replaced. The answer from the dialog may hold @COEF
    // references too and goes through the same replacement.
    if (text.trimmed().isEmpty() && shouldShowDialog()) {
        registerTestDialogs();
        vstring answer = text;
        if (askForText("WALD", answer, false, nullptr, true) != answerOk)
            return nullptr;
        text = replaceCoefReferences(answer, coefficientNames);
        if (errorPending())
            return nullptr;
    }
    // A text that is still blank gives null without an error, so callers cannot take null alone as
    // a failure.
    if (text.trimmed().isEmpty())
        return nullptr;
    // 3. The derivative settings.
    EqOpTransfer settings;
    settings.parseCommonOptions(nullptr);
    if (errorPending())
        return nullptr;
    WaldLayout layout;
    layout.title = title;
    layout.observationCount = observationCount;
    layout.coefficientCount = covariance.order();
    layout.analytic = settings.numericDerivatives == 0;
    layout.fast = settings.fastDerivatives != 0;
    // 4-5. Chains cut; the symbol table and the coefficient list.
    text = expandChainedEqualities(text);
    const std::vector<std::string> names = wordsOf(coefficientNames);
    // Names and covariance rows belong together by position. The derivative matrix gets one column
    // per name, while computeStatistics runs over the covariance's order, so the two counts must
    // agree before either is used.
    if (static_cast<int>(names.size()) != covariance.order()) {
        setErrorWithText(errInternal, vstring(),
                         textOf(std::to_string(names.size()) + " coefficient names for a " +
                                std::to_string(covariance.order()) + " x " +
                                std::to_string(covariance.order()) + " covariance"));
        return nullptr;
    }
    // Upper-case copies for the lookup in readRestrictions; the names themselves keep their case
    // for the messages and the numeric derivatives.
    std::set<std::string> coefficientKeys;
    for (const std::string &name : names) {
        vstring key = textOf(name);
        key.upperCaseOutsideQuotes();
        coefficientKeys.insert(key.toStdString());
    }
    const MathSymTable table = mathsymtable_create(getSymbolTypeCode, 0);
    // The names become one brace list, which the library takes as the variables for both the
    // linearity check and the derivatives.
    command braces(coefficientNames);
    braces.toBraceList();
    const MathExpr coefficientList = mathexpr_create(&table, braces.view());
    if (mathexpr_is_error(coefficientList)) {
        setErrorWithText(errSyntax, vstring(), vstring());
        return nullptr;
    }
    // 6-7. The restrictions.
    Restrictions read;
    if (!readRestrictions(text.toStdString(), table, coefficientList, coefficientKeys, read))
        return nullptr;
    layout.linear = read.linear;
    // 8. The observation.
    int observation = 0;
    // Comes after the restrictions are read, since only then is it known whether they hold data,
    // and before the derivatives, which are taken at this observation. A cancel gives null.
    if (!chooseObservation(!read.values.isConstant(), observation, layout.evaluationNote))
        return nullptr;
    // 9. The derivatives.
    Derivatives derivatives;
    if (!buildDerivatives(read, table, coefficientList, names, observation, layout.analytic,
                          layout.fast, derivatives))
        return nullptr;
    layout.numericFilled = derivatives.numericFilled;
    // 10-12. Values, covariance, statistic.
    const WaldStatistics statistics = computeStatistics(read, derivatives, covariance, observation);
    if (errorPending())
        return nullptr;
    return buildWaldTable(read, statistics, layout);
}

// Supplies computeWaldTest with the equation's covariance, coefficient names, observation count
// and title; the computation itself knows nothing of the equation.
std::unique_ptr<DenseTable> equationWaldTest(Equation &equation, const vstring &restrictions)
{
    if (errorPending())
        return nullptr;
    const EqEstimates *results = equation.results();
    if (!results) {
        setErrorWithText(errEstimatesNotValid, vstring(), vstring());
        return nullptr;
    }
    // A named object, so that it lives until the function returns; a temporary would be gone at
    // the end of this statement, before the test runs.
    const SavedCoefficients saved(equation);
    const char *name = equation.name();
    const vstring title = vstring("Equation: ") + (name && name[0] ? name : "Untitled");
    const double count = results->statistics->value(statObservations);
    // An NA count becomes 0, which leaves out the F row and keeps the chi-square row.
    const int observations = isNA(count) ? 0 : static_cast<int>(count);
    // An equation without stored names passes an empty text, which ends in the internal error
    // about the number of names when the covariance has rows.
    return computeWaldTest(restrictions, *results->covariance,
                           equation.coefficientNames.value_or(vstring()), observations, title);
}

} // namespace zolvin
