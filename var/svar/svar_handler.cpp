// svar_handler.cpp: the structural VAR handler's set-up: options, the options sheet loop, the
// restrictions from pattern matrices and from text, the restriction help and the parameters.
#include "var/svar/svar_handler.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/element_class.h"
#include "expr/symbolic/math_expr.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/nv_matrix.h"
#include "numeric/optim/iteration_limits.h"
#include "output/text_object.h"
#include "series/coef_list.h"
#include "var/svar/svar_results.h"
#include "var/svar/svar_sheet.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"
#include "core/objects/current_workfile_hook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// Null means no sheet was installed and svarOptionsSheet() falls back on the default one. The
// pointer is not owned, so the installed sheet must outlive its use here.
SVAROptionsSheet *svarInstalledSheet = nullptr;

vstring svarText(const std::string &s)
{
    return vstring(std::string_view(s));
}

// Error 14 with a detail.
void svarSyntaxError(const std::string &detail)
{
    setErrorWithText(errSyntax, vstring(), svarText(detail));
}

std::string svarQuoted(const vstring &line)
{
    return "\"" + line.toStdString() + "\"";
}

// A coefficient element name split for ordering: the object name and the
// index ("C(10)" gives "C" and 10); a name without an index has -1.
std::pair<std::string, long> svarNameKey(const std::string &name)
{
    // For "C(10)" the bracket is at 1 and the size is 5, so the inside is the 2 characters from
    // position 2, "10". The not-found test comes first, so back() is not reached on an empty name.
    const auto open = name.find('(');
    if (open == std::string::npos || name.back() != ')')
        return {name, -1};
    const std::string inside = name.substr(open + 1, name.size() - open - 2);
    // Text such as "C(X)" keeps its whole name as the key, and std::stol below is reached with
    // integer text only.
    if (!isInteger(inside))
        return {name, -1};
    return {name.substr(0, open), std::stol(inside)};
}

// The blank-separated words of a text, in natural index order (C(2) before C(10)).
std::vector<std::string> svarSortedNames(const vstring &list)
{
    std::vector<std::string> names;
    std::string word;
    for (const char c : list.view()) {
        // Only a blank separates words, and a run of blanks yields no empty names.
        if (c == ' ') {
            if (!word.empty())
                names.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word usually has no blank after it, so the loop has not stored it yet.
    if (!word.empty())
        names.push_back(word);
    std::stable_sort(names.begin(), names.end(), [](const std::string &x, const std::string &y) {
        return svarNameKey(x) < svarNameKey(y);
    });
    // std::unique drops adjacent repeats only, so it depends on the sort above. A coefficient used
    // in several elements must count as one parameter.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string svarJoinNames(const std::vector<std::string> &names)
{
    // An empty list gives an empty string, which collectParameters() relies on when it tests for
    // no parameters at all.
    std::string joined;
    for (const std::string &name : names) {
        if (!joined.empty())
            joined += ' ';
        joined += name;
    }
    return joined;
}

std::string svarBraceList(const std::vector<std::string> &names)
{
    // Builds the list syntax the expression parser reads, for example "{C(1), C(2)}"; no names
    // give "{}".
    std::string list = "{";
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i ? ", " : "") + names[i];
    return list + "}";
}

} // namespace

SVAROptionsSheet &svarOptionsSheet()
{
    return svarInstalledSheet ? *svarInstalledSheet : defaultSVAROptionsSheet();
}

// Passing null brings the default sheet back. Ownership stays with the caller.
void installSVAROptionsSheet(SVAROptionsSheet *sheet)
{
    svarInstalledSheet = sheet;
}

// Keeps references to the VAR and the results, so both must outlive the handler. A, B and the
// covariance copy are all n by n, with n the number of equations.
SVARhandler::SVARhandler(VAR &var, SVARresults &results)
    : var_(var), results_(results), n_(var.equationCount),
      observations_(static_cast<int>(var.observationCount)), a_(&var), b_(&var)
{
    a_.resize(n_, n_);
    b_.resize(n_, n_);
    sigma_ = svar_dense::Dense(n_, n_);
    if (var.residualCovariance)
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j) {
                // elementAddress takes the column first and the row second, while sigma_ takes the
                // row first. An element without an address is stored as NA.
                const double *x = var.residualCovariance->elementAddress(j, i);
                sigma_(i, j) = x ? *x : naValue;
            }
}

SVARhandler::~SVARhandler() = default;

// Returns 1 once a complete set of restrictions is in place, and 0 on an error, a cancelled sheet,
// or when no dialog may be shown. Options are tried first; the sheet comes up only if they were
// absent or gave no result without raising an error.
int SVARhandler::setup(std::optional<std::span<const vstring>> options)
{
    if (errorPending())
        return 0;
    int done = 0;
    if (options && !options->empty()) {
        done = parseOptions(*options);
        showStatusText("Setting up Structural VAR estimation...");
    }
    while (!errorPending()) {
        if (done == 1)
            return 1;
        // Without a dialog there is no other source of restrictions, so the result is 0 even
        // though no error is set.
        if (!shouldShowDialog())
            return 0;
        // The record is refilled from the results on each pass, so a sheet shown again starts from
        // the values last read from it.
        SVARTransfer record;
        fillDialogBuffer(record);
        if (!svarOptionsSheet().run(var_, record))
            return 0;
        readDialogBuffer(record);
        done = setupRestrictions();
        showStatusText("Setting up Structural VAR estimation...");
        // A pass that failed with an error ends the loop; one without shows the sheet again.
    }
    return 0;
}

// Stores the options in the results and in the handler, then builds the restrictions from them.
// Keys and values are compared with upper-case names, and an unknown key is passed over without an
// error.
int SVARhandler::parseOptions(std::span<const vstring> options)
{
    if (errorPending())
        return 0;
    for (const vstring &slot : options) {
        const std::string whole = slot.toStdString();
        if (whole == "FSIGN")
            results_.signNormalization = 0;
        if (whole == "NOSTOP")
            noStop_ = 1;
        const auto equals = whole.find('=');
        // The bare flags were handled above; everything below needs a key and a value.
        if (equals == std::string::npos)
            continue;
        const std::string key = slot.textBeforeEquals().toStdString();
        const vstring valueText = slot.textAfterEquals();
        const std::string value = valueText.toStdString();
        if (key == "RTYPE") {
            // Several spellings select the same type. An unknown value leaves the type as it was,
            // and setupRestrictions() raises the error if none was ever set.
            if (value == "PATLR" || value == "LRPAT")
                results_.restrictionType = svarLongRunPattern;
            else if (value == "PATAB" || value == "ABPAT" || value == "SRPAT" || value == "PATSR")
                results_.restrictionType = svarShortRunPattern;
            else if (value == "TEXT")
                results_.restrictionType = svarShortRunText;
        } else if (key == "ANAME" || key == "NAMEA") {
            results_.aName = valueText;
        } else if (key == "BNAME" || key == "NAMEB") {
            results_.bName = valueText;
        } else if (key == "LRNAME" || key == "NAMELR") {
            results_.lrName = valueText;
        } else if (key == "MAXITER" || key == "M") {
            // A negative count is accepted here and replaced by the settings default in
            // setupRestrictions().
            results_.maxIterations = toInt(value);
        } else if (key == "CONV" || key == "C") {
            results_.convergence = toNumber(value);
        } else if (key == "F0") {
            // A letter selects the kind of start, while a number such as F0=0.1 selects the fixed
            // start and becomes its value. Other text leaves the earlier kind in force.
            if (value == "U")
                results_.startKind = svarStartUniform;
            else if (value == "N")
                results_.startKind = svarStartNormal;
            else if (value == "S")
                results_.startKind = svarStartUser;
            else if (isNumberText(value)) {
                results_.startKind = svarStartFixed;
                fixedStart_ = toNumber(value);
            }
        } else if (key == "TRACE") {
            results_.trace = 1;
            // An interval below 1 is raised to 10 in setupRestrictions().
            traceInterval_ = toInt(value);
        }
    }
    return setupRestrictions();
}

// Rebuilds the restriction matrices for the chosen type, then settles the iteration controls. It
// serves both the options and the sheet, so it must be able to run repeatedly. Returns 1 on
// success and 0 with an error set on failure.
int SVARhandler::setupRestrictions()
{
    if (errorPending())
        return 0;
    names_.clear();
    // Each pass of the sheet starts from unspecified matrices.
    a_.resize(n_, n_);
    b_.resize(n_, n_);
    switch (results_.restrictionType) {
    case svarShortRunPattern:
        if (results_.aName.isEmpty()) {
            setErrorWithText(errNoNameProvided, vstring(), vstring("containing pattern for A matrix."));
            return 0;
        }
        // A is read before B and counter_ runs on between them, so free elements of the two
        // matrices get different coefficients. collectParameters() refuses a coefficient that
        // occurs in both.
        if (!readPatternMatrix(results_.aName, a_))
            return 0;
        if (results_.bName.isEmpty()) {
            setErrorWithText(errNoNameProvided, vstring(), vstring("containing pattern for B matrix."));
            return 0;
        }
        if (!readPatternMatrix(results_.bName, b_))
            return 0;
        break;
    case svarLongRunPattern:
        if (results_.lrName.isEmpty()) {
            setErrorWithText(errNoNameProvided, vstring(),
                             vstring("containing pattern for LR matrix."));
            return 0;
        }
        // The pattern has to be filled first, because buildLongRunB() computes B from it. The call
        // to longRunPattern() also creates or resets lr_.
        if (!readPatternMatrix(results_.lrName, longRunPattern()) || !buildLongRunB())
            return 0;
        break;
    case svarShortRunText:
    case svarLongRunText:
        // Both text types take the same path: the lines themselves decide between short-run and
        // long-run, and parseTextRestrictions() stores the type it found.
        if (!var_.svarRestrictionText) {
            setErrorCode(errNoRestrictionText);
            return 0;
        }
        if (!parseTextRestrictions())
            return 0;
        break;
    default:
        setErrorWithText(errIllegalSpecification, vstring(),
                         vstring(". Restriction type for SVAR not specified."));
        return 0;
    }
    // A negative count means that none was given. Zero is kept as it is.
    if (results_.maxIterations < 0)
        results_.maxIterations = zolvinIni().maxIterations;
    if (isNA(results_.convergence))
        results_.convergence = zolvinIni().convergenceTolerance;
    // Written as a negated comparison so that a NaN fails it too, along with zero and negative
    // values.
    if (!(results_.convergence > 0.0)) {
        setErrorCode(errPositiveArgument);
        return 0;
    }
    if (results_.trace != 0 && traceInterval_ < 1)
        traceInterval_ = 10;
    // The limits receive at least 1 iteration: a stored count of 0 is passed on as 1, but stays 0
    // in the results.
    setCurrentIterationLimits(std::max(results_.maxIterations, 1), results_.convergence);
    return errorPending() ? 0 : 1;
}

// Turns a workfile matrix into restrictions: a number fixes the element at that value, and an NA
// makes it a free coefficient with the next number. Elements are visited down each column, so for
// a 2 by 2 matrix of NAs the order is (1,1), (2,1), (1,2), (2,2).
int SVARhandler::readPatternMatrix(const vstring &name, UpdateMatrix &target)
{
    if (errorPending())
        return 0;
    const vstring upper = name.upperCased();
    workfile *wf = currentWorkfile();
    // A missing workfile, a missing object and an object that is not an nvMatrix all end as a null
    // pattern and give the same error.
    object *found = wf ? wf->findObject(upper, typeMatrixFamily, false) : nullptr;
    auto *pattern = dynamic_cast<nvMatrix *>(found);
    if (!pattern) {
        setErrorWithText(errObjectNotFound, upper, vstring());
        return 0;
    }
    if (pattern->rowCount() != n_ || pattern->columnCount() != n_) {
        setErrorWithText(errMatrixSize, upper, vstring());
        return 0;
    }
    MathSymTable table = mathsymtable_create(nullptr, 0);
    mathsymtable_add(table, "C", typeCoef);
    // Column by column; a symmetric matrix is read as its full square through
    // the element accessor, never as square storage.
    for (int j = 0; j < n_; ++j)
        for (int i = 0; i < n_; ++i) {
            const double *address = pattern->elementAddress(j, i);
            const double value = address ? *address : naValue;
            if (isNA(value)) {
                // counter_ is raised before use, so if it stands at 3 the next free element
                // becomes C(4).
                counter_ += 1;
                const std::string coefficient = "C(" + std::to_string(counter_) + ")";
                // A return of 0 means failure. The internal error is set only when the call left
                // no error of its own, so a more exact message is not overwritten.
                if (target.setElementText(svarText(coefficient), i, j, &table, 0) == 0 &&
                    !errorPending())
                    setErrorCode(errInternal);
                names_ += coefficient + " ";
            } else {
                (void)target.setElementConstant(value, i, j);
            }
            if (errorPending())
                return 0;
        }
    return 1;
}

// Reads the restriction text line by line. Short-run lines each fill one row of A and B; lines
// starting with @LR each fix one element of the long-run pattern, from which B is then computed.
// The two kinds cannot be mixed. The type in the results is set from what the text held.
int SVARhandler::parseTextRestrictions()
{
    if (errorPending())
        return 0;
    std::string list = "{";
    std::vector<std::string> tokens;
    // The order matters: all @E come before all @U, and parseShortRunRestriction() tells A's
    // coefficients from B's by position. For n = 2 the list is "{@E1, @E2, @U1, @U2}".
    for (const char *prefix : {"@E", "@U"})
        for (int i = 1; i <= n_; ++i)
            tokens.push_back(prefix + std::to_string(i));
    for (std::size_t i = 0; i < tokens.size(); ++i)
        list += (i ? ", " : "") + tokens[i];
    list += "}";
    MathSymTable table = mathsymtable_create(getSymbolTypeCode, 1);
    for (const std::string &token : tokens)
        mathsymtable_add(table, token, typeScalar);
    const MathExpr variables = mathexpr_create(&table, list);
    if (mathexpr_is_error(variables)) {
        setErrorWithText(errInternal, vstring(),
                         svarText("in SVAR: " + mathexpr_as_text(variables, 1).toStdString()));
        return 0;
    }
    (void)longRunPattern();
    // setupRestrictions() has checked that the text exists. The pattern is reset just before this
    // because parseLongRunRestriction() uses lr_ without testing it.
    TextObject &restrictions = *var_.svarRestrictionText;
    std::optional<vstring> line = restrictions.firstLine(skipEmptyLines);
    int row = 0;
    bool longRun = false;
    while (line && !errorPending()) {
        // Upper-casing lets users write @e1, @u1 or @lr in either case, since the variable list
        // and the @LR test use capitals.
        const vstring upper = line->upperCased();
        const std::string_view view = upper.view();
        // A line that starts with an apostrophe is a comment and does not count as a restriction.
        if (!view.empty() && view.front() != '\'') {
            if (view.substr(0, 3) == "@LR") {
                parseLongRunRestriction(upper);
                longRun = true;
            } else if (longRun) {
                svarSyntaxError(". Cannot mix SR and LR restrictions.");
                return 0;
            } else if (row >= n_) {
                // More lines than rows: counted, reported below.
                row += 1;
            } else {
                parseShortRunRestriction(upper, variables, table, row);
                row += 1;
            }
        }
        if (errorPending())
            return 0;
        line = restrictions.readLine(skipEmptyLines, 0);
    }
    if (errorPending())
        return 0;
    if (longRun) {
        // Short-run lines before the first long-run line.
        if (row > 0) {
            setErrorCode(errInternal);
            return 0;
        }
        // Elements that no line fixed must become coefficients before B is computed, because
        // buildLongRunB() puts the text of every pattern element into its products.
        addFreeElements(*lr_);
        if (!buildLongRunB())
            return 0;
        results_.restrictionType = svarLongRunText;
        return 1;
    }
    // Each row of A and B needs exactly one line, so both too few and too many are refused.
    if (row != n_) {
        svarSyntaxError(". Number of SR restrictions must be equal to number of endogenous variables "
                    "in SVAR.");
        return 0;
    }
    results_.restrictionType = svarShortRunText;
    return 1;
}

// Moves the whole equation to one side and reads its linear coefficients: those of @E form the row
// of A, and those of @U, with the sign turned, the row of B. With n = 2, "@E1 = C(1)*@U1" becomes
// "@E1 - (C(1)*@U1)" with coefficients 1, 0, -C(1), 0, so A's row is 1, 0 and B's row is C(1), 0.
void SVARhandler::parseShortRunRestriction(const vstring &line, const MathExpr &variables,
                                           const MathSymTable &table, int row)
{
    if (errorPending())
        return;
    const std::string whole = line.toStdString();
    const auto equals = whole.find('=');
    if (equals == std::string::npos) {
        svarSyntaxError("in " + svarQuoted(line) + ": no equals sign found");
        return;
    }
    // The brackets make the minus apply to every term on the right: without them "@E2 = C(1)*@E1 +
    // C(2)*@U2" would lose the sign change on its second term.
    const std::string formula = line.textBeforeEquals().toStdString() + " - (" +
                                line.textAfterEquals().toStdString() + ")";
    const MathExpr expression = mathexpr_create(&table, formula);
    if (mathexpr_is_error(expression)) {
        svarSyntaxError("in " + svarQuoted(line) + ". " +
                    mathexpr_as_text(expression, 1).toStdString() + ")");
        return;
    }
    const MathExpr strangers = mathexpr_symlist(expression, 21);
    // Any symbol returned here stops the line, and the names are gathered first so that one
    // message lists them all.
    if (const int count = mathexpr_get_children(strangers); count > 0) {
        std::string names;
        for (MathExpr child = mathexpr_first_child(strangers); !child.isError();
             mathexpr_next_child(child))
            names += (names.empty() ? "" : " ") + child.toText(1).toStdString();
        svarSyntaxError("in " + svarQuoted(line) + ". " + names + " must be a coefficient or matrix object" +
                    (count > 1 ? "s" : "") + ".");
        return;
    }
    // Must come before the coefficients are taken, which have a meaning only for a linear form. A
    // product such as @E1*@U1 is refused here.
    if (!mathexpr_is_linear(expression, variables)) {
        svarSyntaxError(" in " + svarQuoted(line) +
                    ". SVAR restriction must be linear in the variables @e and @u.");
        return;
    }
    const MathExpr coefficients = mathexpr_lincoefs(expression, variables);
    MathExpr child = mathexpr_first_child(coefficients);
    // The first child is the constant term, and the variables' coefficients follow it in list
    // order. A line such as "@E1 = C(1)*@U1 + 2" fails because A and B have no place for a
    // constant.
    if (child.isError() || child.toText(1).toStdString() != "0") {
        svarSyntaxError(" in " + svarQuoted(line) + ". Constant term not allowed in SVAR restrictions.");
        return;
    }
    mathexpr_next_child(child);
    // The first n coefficients belong to @E1 to @En. The child is left on the coefficient of @U1,
    // where the next loop goes on.
    for (int j = 0; j < n_ && !child.isError(); ++j, mathexpr_next_child(child))
        if (a_.setElementExpr(child, row, j, 0) == 0 && !errorPending())
            setErrorCode(errInternal);
    for (int j = 0; j < n_ && !child.isError() && !errorPending(); ++j, mathexpr_next_child(child)) {
        // The @U terms return to the right-hand side, so their sign is turned back: -C(1) becomes
        // "-( -C(1) )" and is then evaluated. The brackets keep a coefficient of several terms
        // whole.
        MathExpr negated = mathexpr_create(&table, "-( " + child.toText(1).toStdString() + " )");
        mathexpr_evaluate(negated, 3);
        if (b_.setElementText(negated.toText(1), row, j, &table, 0) == 0 && !errorPending())
            setErrorCode(errInternal);
    }
}

// Creates the pattern on first use and resets it on every call, so it must be called once before a
// pass fills the pattern, and not again until B has been computed.
UpdateMatrix &SVARhandler::longRunPattern()
{
    // Each pass of the sheet starts from an unspecified pattern, as A and B do.
    if (!lr_)
        lr_ = std::make_unique<UpdateMatrix>(&var_);
    lr_->resize(n_, n_);
    return *lr_;
}

// Reads one line of the form "@LR2(@U1) = 0": the response index stands before the bracket, the
// impulse index inside it, and the fixed value on the right. That line sets row 1, column 0 of the
// pattern, counted from zero, to 0. Each element may be fixed only once.
void SVARhandler::parseLongRunRestriction(const vstring &line)
{
    if (errorPending())
        return;
    const std::string whole = line.toStdString();
    const std::string where = " in " + svarQuoted(line);
    const std::string right = line.textAfterEquals().toStdString();
    if (whole.find('=') == std::string::npos || !isNumberText(right)) {
        svarSyntaxError("in " + whole +
                        ". Right-hand side of equals sign must be a fixed number in long-run "
                        "restriction specification.");
        return;
    }
    const std::string left = line.textBeforeEquals().toStdString();
    const auto open = left.find('(');
    if (open == std::string::npos) {
        svarSyntaxError(where + ". ( ) argument not found in long-run restriction specification.");
        return;
    }
    // A whole number text in 1 .. n, else 0.
    const auto index = [this](std::string text) {
        // Text that is not a whole number gives -1, which lets the caller tell a malformed index
        // from one out of range. With n = 2, "2" gives 2, "5" gives 0 and "1.5" gives -1.
        text = vstring(std::string_view(text)).trimmed().toStdString();
        if (!isNumberText(text))
            return -1;
        const double value = toNumber(text);
        if (value != std::floor(value))
            return -1;
        return value >= 1.0 && value <= n_ ? static_cast<int>(value) : 0;
    };
    // The caller has checked that the line starts with "@LR", so the bracket is at position 3 or
    // later and the length cannot go below zero.
    const int response = index(left.substr(3, open - 3));
    if (response < 0) {
        svarSyntaxError(where + ". Response index error.");
        return;
    }
    if (response == 0) {
        svarSyntaxError(where + ". Response index out of range.");
        return;
    }
    const auto close = left.find(')', open);
    if (close == std::string::npos) {
        svarSyntaxError(where + ". Closing right parenthesis not found in long-run restriction "
                                "specification.");
        return;
    }
    const std::string inside =
        vstring(std::string_view(left.substr(open + 1, close - open - 1))).trimmed().toStdString();
    const bool byU = inside.rfind("@U", 0) == 0;
    // Empty brackets pass this test but get -1 as their impulse below, so they are reported as an
    // incorrect index.
    if (!byU && !inside.empty()) {
        svarSyntaxError(where + ". Impulse must be specified by @u.");
        return;
    }
    const int impulse = byU ? index(inside.substr(2)) : -1;
    if (impulse < 0) {
        svarSyntaxError(where + ". Incorrect specification of impulse index.");
        return;
    }
    if (impulse == 0) {
        svarSyntaxError(where + ". Impulse index out of range.");
        return;
    }
    UpdateMatrix &pattern = *lr_;
    // Kind 0 is an element nobody has set yet. This works because the pattern was reset at the
    // start of the pass.
    if (pattern.getElementKind(response - 1, impulse - 1) != 0) {
        svarSyntaxError(where + ". Long-run restriction for element (" + std::to_string(response) +
                        "," + std::to_string(impulse) + ") is specified more than once.");
        return;
    }
    if (pattern.setElementConstant(toNumber(right), response - 1, impulse - 1) == 0 &&
        !errorPending())
        setErrorCode(errInternal);
}

// Gives each unset element the next coefficient and leaves fixed ones alone, going down the
// columns as readPatternMatrix() does. In a 2 by 2 pattern with only (2,1) fixed, the new
// coefficients go to (1,1), (1,2) and (2,2) in that order.
void SVARhandler::addFreeElements(UpdateMatrix &target)
{
    if (errorPending())
        return;
    MathSymTable table = mathsymtable_create(nullptr, 0);
    mathsymtable_add(table, "C", typeCoef);
    for (int j = 0; j < target.columns(); ++j)
        for (int i = 0; i < target.rows(); ++i) {
            if (target.getElementKind(i, j) != 0)
                continue;
            counter_ += 1;
            const std::string coefficient = "C(" + std::to_string(counter_) + ")";
            if (target.setElementText(svarText(coefficient), i, j, &table, 0) == 0 &&
                !errorPending())
                setErrorCode(errInternal);
            if (errorPending())
                return;
            names_ += coefficient + " ";
        }
}

// Computes B as the product of the VAR's long-run matrix M and the pattern, as expressions in the
// coefficients. For n = 2, B(1,1) starts as the text "(m11) * (p11) + (m12) * (p21)", where p is a
// number or a coefficient. The pattern must have no unset elements by now.
int SVARhandler::buildLongRunB()
{
    if (errorPending() || !lr_)
        return 0;
    Matrix longRun;
    var_.longRunMatrix(longRun, false);
    if (errorPending())
        return 0;
    // Numbers in their shortest exact text: B's elements carry M's full values,
    // so that M^-1 B meets the pattern's zeros to rounding.
    const auto exact = [](double value) {
        // The shortest form of a double that reads back exactly needs at most 24 characters, so it
        // fits the buffer.
        char buffer[40];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    };
    MathSymTable table = mathsymtable_create(nullptr, 0);
    mathsymtable_add(table, "C", typeCoef);
    for (int r = 0; r < n_; ++r)
        for (int c = 0; c < n_; ++c) {
            std::string text;
            for (int k = 0; k < n_; ++k) {
                // Kind 2 is a numeric element, written through exact() to keep all its digits.
                // Other elements go in as their text.
                const std::string element = lr_->getElementKind(k, c) == 2
                                                ? exact(lr_->value(k, c))
                                                : lr_->getElementText(k, c).toStdString();
                text += (k ? " + (" : "(") + exact(*longRun.elementAddress(k, r)) + ") * (" +
                        element + ")";
            }
            MathExpr product = mathexpr_create(&table, text);
            if (mathexpr_is_error(product)) {
                setErrorWithText(
                    errInternal, vstring(),
                    svarText("in SVAR: " + mathexpr_as_text(product, 1).toStdString()));
                return 0;
            }
            mathexpr_evaluate(product, 3);
            if (b_.setElementText(product.toText(1), r, c, &table, 0) == 0 && !errorPending())
                setErrorCode(errInternal);
            if (errorPending())
                return 0;
        }
    return 1;
}

// Derives the parameter list and the matrix s_, which maps the parameters to the stacked elements
// of A and then B. It reads the matrices that setupRestrictions() filled, so it has to run after
// it. names_ is replaced here by the sorted names, A's before B's, in the order of the columns of
// s_.
void SVARhandler::collectParameters()
{
    if (errorPending())
        return;
    MathSymTable table = mathsymtable_create(getSymbolTypeCode, 1);
    // A fixed A contributes no parameters, whatever coefficients its elements may name.
    const std::vector<std::string> aNames =
        results_.aFixed ? std::vector<std::string>() : svarSortedNames(a_.objectNames(typeCoef, &table, 0));
    const std::vector<std::string> bNames = svarSortedNames(b_.objectNames(typeCoef, &table, 0));
    if (errorPending())
        return;
    names_ = svarJoinNames(aNames) + " " + svarJoinNames(bNames);
    // The joining blank is always there, so a single blank means that both lists are empty.
    if (names_ == " ") {
        setErrorWithText(errIllegalSpecification, vstring(),
                         vstring(". No parameter to estimate in SVAR."));
        return;
    }
    const MathExpr aList = mathexpr_create(&table, svarBraceList(aNames));
    const MathExpr bList = mathexpr_create(&table, svarBraceList(bNames));
    // A coefficient found in both matrices is refused, because s_ gives A and B separate columns.
    // The test is needed only when both lists have names.
    if (!aNames.empty() && !bNames.empty() &&
        mathexpr_get_children(mathexpr_intersection(aList, bList)) > 0) {
        setErrorWithText(errIllegalSpecification, vstring(),
                         vstring(". SVAR restrictions must be independent in A and B."));
        return;
    }
    const int kA = static_cast<int>(aNames.size());
    const int kB = static_cast<int>(bNames.size());
    const int nn = n_ * n_;
    // With n = 2, one parameter in A and two in B, s_ is 8 by 3: A fills rows 0 to 3 of column 0,
    // and B fills rows 4 to 7 of columns 1 and 2.
    s_ = svar_dense::Dense(2 * nn, kA + kB);
    const auto fill = [&](const UpdateMatrix &m, const MathExpr &symbols, int count, int rowBase,
                          int columnBase) {
        if (count == 0 || errorPending())
            return;
        UpdateMatrix coefficients;
        coefficients.resize(nn, count);
        if (!m.linearCoefficients(symbols, coefficients, &table, 1))
            return;
        (void)coefficients.evaluateAll();
        for (int g = 0; g < nn; ++g)
            for (int c = 0; c < count; ++c) {
                const double x = coefficients.value(g, c);
                // An NA coefficient is entered as zero, so the element does not depend on that
                // parameter.
                s_(rowBase + g, columnBase + c) = isNA(x) ? 0.0 : x;
            }
    };
    fill(a_, aList, kA, 0, 0);
    fill(b_, bList, kB, nn, kA);
    aParameters_ = kA;
    pureA_ = kA > 0 && isPurePattern(a_, kA) ? 1 : 0;
    // For the long-run forms B's pattern is that of the long-run responses.
    const UpdateMatrix &bPattern = lr_ && (results_.restrictionType == svarLongRunPattern ||
                                           results_.restrictionType == svarLongRunText)
                                       ? *lr_
                                       : b_;
    // In the long-run forms B's own elements are sums of products, so the test looks at the
    // pattern instead. The type is checked as well as lr_, because parseTextRestrictions() creates
    // lr_ even for short-run text.
    pureB_ = kB > 0 && isPurePattern(bPattern, kB) ? 1 : 0;
}

// Tests whether the fixed numbers are all zero and the elements that are a bare coefficient are as
// many as the parameters. With C(1) in two elements and C(2) in one, there are 3 symbols for 2
// parameters and the answer is false. Unset elements are ignored.
bool SVARhandler::isPurePattern(const UpdateMatrix &m, int parameters) const
{
    MathSymTable table = mathsymtable_create(getSymbolTypeCode, 1);
    int symbols = 0;
    for (int i = 0; i < n_; ++i)
        for (int j = 0; j < n_; ++j) {
            const int kind = m.getElementKind(i, j);
            if (kind == 2) {
                if (m.value(i, j) != 0.0)
                    return false;
            } else if (kind != 0 &&
                       mathexpr_is_symbol(mathexpr_create(&table, m.getElementText(i, j).view()))) {
                symbols += 1;
            }
        }
    return symbols == parameters;
}

// Builds the help text for the sheet from the endogenous names: which @e stands for which
// variable, then examples of both kinds of restriction. The short-run example is recursive, each
// residual depending on those before it.
std::string SVARhandler::makeRestrictionHelp(const vstring &endogenous)
{
    std::vector<std::string> names;
    std::string word;
    // The added blank ends the last word, so no separate step is needed after the loop.
    for (const char c : endogenous.toStdString() + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                names.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    const int n = static_cast<int>(names.size());
    std::string help = "Endogenous variable list:\r\n";
    for (int i = 1; i <= n; ++i)
        help += "@e" + std::to_string(i) + " for " + names[static_cast<std::size_t>(i - 1)] +
                " residuals\r\n";
    help += "\r\nShort-run example:\r\n@e1 = C(1)*@u1\r\n";
    // C(1) is already used in the first equation. For r = 2 the line is "@e2 = C(2)*@e1 +
    // C(3)*@u2", and for r = 3 the numbers run from C(4) to C(6).
    int m = 2;
    for (int r = 2; r <= n; ++r) {
        help += "@e" + std::to_string(r) + " = ";
        for (int s = 1; s < r; ++s)
            help += "C(" + std::to_string(m++) + ")*@e" + std::to_string(s) + " + ";
        help += "C(" + std::to_string(m++) + ")*@u" + std::to_string(r) + "\r\n";
    }
    help += "\r\nLong-run example:\r\n@LR2(@u1) = 0\r\n";
    return help;
}

// Copies the current settings into a fresh record for the sheet, with numbers as text.
// readDialogBuffer() is its counterpart, and the two must agree on the form numbers.
void SVARhandler::fillDialogBuffer(SVARTransfer &record) const
{
    record = SVARTransfer();
    if (var_.svarRestrictionText)
        var_.svarRestrictionText->copyTextTo(record.restrictionText);
    record.helpText = makeRestrictionHelp(var_.endogenousText);
    record.aName = results_.aName.toStdString();
    record.bName = results_.bName.toStdString();
    record.lrName = results_.lrName.toStdString();
    // Form 0 is the text form. It also covers long-run text and a type not yet chosen.
    record.form = results_.restrictionType == svarShortRunPattern  ? 1
                  : results_.restrictionType == svarLongRunPattern ? 2
                                                                   : 0;
    record.maxIterations = formatInt(results_.maxIterations).toStdString();
    record.convergence = formatNumber(results_.convergence).toStdString();
    record.signNormalization = results_.signNormalization;
    record.startKind = results_.startKind;
    record.fixedStart = formatNumber(fixedStart_).toStdString();
}

// Takes the sheet's values back into the results. Choosing one pattern form clears the matrix
// names of the other, while the text form leaves the names alone. Nothing is checked here;
// setupRestrictions() does that next.
void SVARhandler::readDialogBuffer(const SVARTransfer &record)
{
    if (record.form == 2) {
        results_.restrictionType = svarLongRunPattern;
        results_.lrName = svarText(record.lrName);
        results_.aName = vstring();
        results_.bName = vstring();
    } else if (record.form == 1) {
        results_.restrictionType = svarShortRunPattern;
        results_.aName = svarText(record.aName).upperCased();
        results_.bName = svarText(record.bName).upperCased();
        results_.lrName = vstring();
    } else {
        // The type is provisional: parseTextRestrictions() changes it to long-run text if the
        // lines start with @LR.
        results_.restrictionType = svarShortRunText;
        // The text lives in the VAR, where setupRestrictions() looks for it, and is created on
        // first use.
        if (!var_.svarRestrictionText)
            var_.svarRestrictionText = std::make_unique<TextObject>();
        (void)var_.svarRestrictionText->setText(record.restrictionText);
    }
    results_.maxIterations = toInt(record.maxIterations);
    results_.convergence = toNumber(record.convergence);
    results_.signNormalization = record.signNormalization;
    results_.startKind = record.startKind;
    // For the other kinds of start, fixedStart_ keeps its earlier value, which the sheet shows
    // again on the next pass.
    if (record.startKind == svarStartFixed)
        fixedStart_ = toNumber(record.fixedStart);
}

} // namespace zolvin
