// ss_handler.cpp: the analysis of a state-space specification by its handler: the dependent
// sides, the error terms gathered into one symbolic disturbance variance, the placement and
// linearity rules of the symbols, and the system-matrix elements written from the equations.
#include "statespace/ss_handler.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "expr/element_class.h"
#include "expr/expression_sample_text.h"
#include "series/coef_list.h"
#include "series/series_list.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_smoother.h"
#include "statespace/specification_lists.h"
#include "statespace/specline/specification_line.h"
#include "statespace/ss_spec.h"
#include "statespace/state_space.h"

#include <string>

namespace zolvin {

namespace {

// Takes its argument by value, so quoting does not change the caller's text.
vstring quoted(vstring text)
{
    text.quote();
    return text;
}

// The members of a list, each followed by one blank.
vstring blankSeparated(const MathExpr &list)
{
    vstring names;
    for (MathExpr member = mathexpr_first_child(list); !member.isError();
         mathexpr_next_child(member)) {
        names.append(member.toText(1));
        names.appendChar(' ');
    }
    return names;
}

// The names of the list that name workfile objects of the type, each followed by a blank.
vstring namesOfType(const MathExpr &list, int typeCode)
{
    command names(blankSeparated(list));
    return filterNamesByObjectType(names, typeCode);
}

// The blank-separated names as a brace list.
vstring braceList(const vstring &names)
{
    command list(names);
    list.toBraceList();
    return list;
}

// The text without any character at or below the blank.
vstring withoutBlanks(const vstring &text)
{
    // The cast matters where char is signed: characters above 127 would be negative there and
    // would be dropped as blanks.
    std::string kept;
    for (char c : text.view())
        if (static_cast<unsigned char>(c) > ' ')
            kept += c;
    return vstring(kept);
}

// The text after the first token of the line; the whole line when the first token is not the
// keyword (an empty keyword drops the first token whatever it is).
vstring afterKeyword(const vstring &line, const char *keyword)
{
    // With "@SIGNAL" as keyword, "@SIGNAL Y = SV1" gives "Y = SV1", and "Y = SV1" comes back
    // unchanged. With a null keyword "@STATE SV1 = SV1(-1)" gives "SV1 = SV1(-1)". The comparison
    // is exact, so the line has to be upper case already.
    command words(line);
    const vstring first = words.nextToken();
    if (keyword && first.view() != keyword)
        return line;
    return words.remainder().trimmed();
}

// Member k (from 0) of a list; an error expression when there is none.
MathExpr memberOf(const MathExpr &list, int k)
{
    // Used mostly on the result of mathexpr_lincoefs, where member 0 is the free term and members
    // 1 onwards are the coefficients in the order of the list.
    MathExpr member = mathexpr_first_child(list);
    for (int i = 0; i < k && !member.isError(); ++i)
        mathexpr_next_child(member);
    return member;
}

// True when the expression mentions a member of the list; lowest and highest then give the range
// of its lags and leads, negative for lags. SV1(-1) gives -1 and -1, SV1 gives 0 and 0. An empty
// list answers false with both at 0, so callers need not test for one.
bool refersTo(const MathExpr &e, const MathExpr &list, int &lowest, int &highest)
{
    lowest = 0;
    highest = 0;
    return mathexpr_get_children(list) > 0 && mathexpr_irange1d(e, list, lowest, highest);
}

void setDetailError(int code, const vstring &detail)
{
    setErrorWithText(code, vstring(), detail);
}

} // namespace

SSHandler::SSHandler(StateSpace *object) : space(object) {}

// Every expression is read through the symbol table, so symbols has to be created and given the
// state and error names before the first call.
MathExpr SSHandler::parse(const vstring &text) const
{
    return mathexpr_create(&symbols, text.view());
}

// Upper case lets keywords and names be compared by plain text later on. An equation without a
// line gives an empty text, which the callers meet as a missing name or expression.
vstring SSHandler::signalLine(int k) const
{
    const int index = space->lineOfSignalEquation(k);
    const std::optional<vstring> line = index < 0 ? std::nullopt : space->lineAt(index);
    return line ? line->upperCased() : vstring();
}

vstring SSHandler::stateLine(int k) const
{
    const int index = space->lineOfStateEquation(k);
    const std::optional<vstring> line = index < 0 ? std::nullopt : space->lineAt(index);
    return line ? line->upperCased() : vstring();
}

// The lines counted here are the covariance assignments, which applyCovarianceAssignments reads
// one by one.
vstring SSHandler::varianceLine(int k) const
{
    const int index = space->lineOfVarianceAssignment(k);
    const std::optional<vstring> line = index < 0 ? std::nullopt : space->lineAt(index);
    return line ? line->upperCased() : vstring();
}

// Runs the whole chain: classify the lines, register names, analyse, build the model. When
// wholeComputation_ is false it stops after the system matrices, so a specification can be checked
// without loading signals or building a filter.
bool SSHandler::parseSpecification()
{
    if (errorPending() || !space->classifySpecificationLines())
        return false;
    symbols = mathsymtable_create(getSymbolTypeCode, 0);
    // State and error names need not exist in the workfile, so they are entered in the table
    // before anything is parsed. They get code 44, the code by which the rest of this code picks
    // out series.
    for (command *names : {&space->stateNames, &space->errorNames}) {
        names->setPosition(0);
        for (vstring name = names->nextToken(); !name.isEmpty() && !errorPending();
             name = names->nextToken())
            mathsymtable_add(symbols, name.view(), 44);
        // These lists belong to the object and nextToken moves their position, so each is left
        // rewound for its next reader.
        names->setPosition(0);
    }
    analyseSpecification();
    if (wholeComputation_) {
        buildCoefficients();
        buildSample();
        loadSignals();
    }
    buildModel();
    if (wholeComputation_) {
        buildFilter();
        if (!errorPending()) {
            // An estimated object goes on from the initial state it has stored; otherwise the
            // priors are set up from the specification.
            if (space->estimated == 1)
                restoreStoredInitialState();
            else
                setPriors();
        }
        space->applyEstimationOptions();
    }
    return !errorPending();
}

// --- Dependents and error terms ---

void SSHandler::analyseSpecification()
{
    if (errorPending())
        return;
    // The equations go first because the symbol checks read the sets they produce: stateSet,
    // laggedStateSet, namedErrorSet, signalDependentSeries and the joint disturbance variance.
    analyseEquations();
    if (!errorPending())
        analyseSymbols();
}

// The three steps at the end depend on each other in this order. The state check produces
// stateSet, the variance step needs it and produces namedErrorSet, and the signal check tests the
// dependents against both.
void SSHandler::analyseEquations()
{
    if (errorPending())
        return;
    // The dependent side of every equation, as its line gives it.
    stateNamesInOrder.clear();
    signalNamesInOrder.clear();
    for (int k = 0; k < space->stateCount && !errorPending(); ++k) {
        SpecificationLineParts parts;
        // The first word of a state line is dropped whatever it is. A signal line may lack its
        // keyword, so there only a literal "@SIGNAL" is removed.
        splitSpecificationLine(afterKeyword(stateLine(k), nullptr), parts);
        stateNamesInOrder.push_back(withoutBlanks(parts.name));
    }
    for (int k = 0; k < space->signalCount && !errorPending(); ++k) {
        SpecificationLineParts parts;
        splitSpecificationLine(afterKeyword(signalLine(k), "@SIGNAL"), parts);
        signalNamesInOrder.push_back(withoutBlanks(parts.name));
    }
    checkStateDependents();
    buildDisturbanceVariance();
    checkSignalDependents();
}

// A state dependent has to be a single symbol, not used by an earlier state equation, without lag
// or lead, and of an accepted type. The names that pass are gathered in list, from which the
// sorted state sets are made.
void SSHandler::checkStateDependents()
{
    if (errorPending())
        return;
    MathExpr list = parse(vstring("{}"));
    for (int k = 0; k < space->stateCount && !errorPending(); ++k) {
        const vstring &name = stateNamesInOrder[static_cast<std::size_t>(k)];
        const vstring context = "for state dependent variable in equation " + quoted(stateLine(k));
        const MathExpr symbol = parse(name);
        if (!mathexpr_is_symbol(symbol)) {
            setErrorWithText(errNotAllowed, vstring("Expressions"), context);
            return;
        }
        // The symbol is tested against the states accepted so far. An expression that is not
        // constant in them repeats one, so a second equation for the same state is refused.
        if (!mathexpr_is_constant(list, symbol)) {
            setDetailError(errInvalidSpecification, context);
            return;
        }
        int lowest = 0, highest = 0;
        // The range has to be exactly 0 to 0: SV1 passes, while SV1(-1) or SV1(1) on the left side
        // is refused.
        if (mathexpr_irange1d(symbol, symbol, lowest, highest) && (lowest != 0 || highest != 0)) {
            setDetailError(errInvalidLagsOrLeads, context);
            return;
        }
        // The arguments are stripped because the type belongs to the bare name.
        const int type = getSymbolTypeCode(vstring(name).stripArguments().text());
        if (errorPending())
            return;
        if (type != 44 && type != 45) {
            setErrorWithText(errDifferentType, "State variable " + quoted(name),
                             vstring("in the workfile"));
            return;
        }
        list = mathexpr_join(list, symbol);
    }
    // Sorting can change the order of the equations. With equations for SV2 and then SV1, stateSet
    // holds SV1, SV2, while stateNamesInOrder keeps SV2, SV1.
    const MathExpr sorted = mathexpr_sort(mathexpr_distinct(list));
    stateSet = sorted.toText(1);
    // The lagged states follow the order of stateSet, which places the transition
    // coefficients through stateOrder.
    std::string lagged = "{";
    for (MathExpr member = mathexpr_first_child(sorted); !member.isError();
         mathexpr_next_child(member)) {
        if (lagged.size() > 1)
            lagged += ", ";
        lagged += member.toText(1).view();
        lagged += "(-1)";
    }
    laggedStateSet = vstring(lagged + "}");
    buildStateOrder();
}

// Maps a position in the sorted stateSet to the number of the equation that defines the state. For
// equations SV2, SV1 the sorted set is SV1, SV2, so stateOrder becomes {1, 0}. Without this map
// the coefficients would land in the wrong columns whenever the states are not written in sorted
// order.
void SSHandler::buildStateOrder()
{
    if (errorPending())
        return;
    // An entry with no matching name keeps -1, and fillEquationMatrices skips that column.
    stateOrder.assign(static_cast<std::size_t>(space->stateCount), -1);
    const MathExpr sorted = parse(stateSet);
    int k = 0;
    for (MathExpr member = mathexpr_first_child(sorted); !member.isError() && k < space->stateCount;
         mathexpr_next_child(member), ++k) {
        const vstring text = member.toText(1);
        // The match is by exact text, which works because stateNamesInOrder holds upper-case names
        // stripped of blanks.
        for (int i = 0; i < space->stateCount; ++i)
            if (stateNamesInOrder[static_cast<std::size_t>(i)].view() == text.view()) {
                stateOrder[static_cast<std::size_t>(k)] = i;
                break;
            }
    }
}

// A number or a state cannot serve as an error name. The test needs stateSet, so it runs after the
// state dependents have been accepted.
void SSHandler::checkNamedErrors()
{
    if (errorPending())
        return;
    const MathExpr named = parse(namedErrorSet);
    if (named.isError()) {
        setDetailError(errSyntax, vstring("in named error definition"));
        return;
    }
    const MathExpr states = parse(stateSet);
    int k = 0;
    for (MathExpr member = mathexpr_first_child(named);
         !member.isError() && k < space->namedErrorCount; mathexpr_next_child(member), ++k) {
        int lowest = 0, highest = 0;
        if (mathexpr_is_number(member) || refersTo(member, states, lowest, highest)) {
            setErrorWithText(errNotA, quoted(member.toText(1)),
                             vstring("valid name for error term"));
            return;
        }
    }
}

// Every error term becomes a column of loadings and a row and column of variance, and the joint
// variance of all equations is loadings * variance * transposed loadings. If an error with
// variance V enters one equation with 1 and another with 2, the joint elements are V, 2V and 4V.
// Equations sharing an error are thus correlated without an explicit covariance.
void SSHandler::buildDisturbanceVariance()
{
    if (errorPending())
        return;
    namedErrorSet = braceList(space->errorNames);
    checkNamedErrors();
    if (errorPending())
        return;
    // Rows are the signal equations followed by the state equations. Columns are the named errors
    // followed by the inline ones.
    const int equations = space->signalCount + space->stateCount;
    errorTermCount_ = space->namedErrorCount + space->inlineErrorCount;
    UpdateMatrix loadings;
    UpdateTriangularMatrix variance;
    loadings.resize(equations, errorTermCount_);
    variance.resize(errorTermCount_);
    // One flag per element of the variance, all false at the start. The bracket terms and the
    // covariance assignments both use it to refuse a second definition of the same element.
    varianceWritten_.assign(static_cast<std::size_t>(errorTermCount_) * errorTermCount_, false);
    // The answer is the running number of inline terms. Handing it to the state pass makes the
    // states continue after the signals' columns; a negative value means an error, and the second
    // pass is skipped.
    const int next = loadSignalErrorTerms(0, loadings, variance);
    if (next >= 0)
        (void)loadStateErrorTerms(next, loadings, variance);
    // Comes after both passes, so an assignment to a variance that a bracket has already set is
    // seen as a duplicate.
    applyCovarianceAssignments(variance);
    if (errorPending())
        return;
    // Whatever was not specified is zero: error terms without a covariance assignment are
    // uncorrelated, and an equation that does not use an error has no loading on it.
    loadings.fillUnsetElements(0.0);
    variance.fillUnsetElements(0.0);
    auto joint = std::make_unique<UpdateTriangularMatrix>();
    joint->resize(equations);
    // Without any error term there is nothing to multiply, so the joint variance is set to zeros
    // directly.
    if (errorTermCount_ == 0)
        joint->fillUnsetElements(0.0);
    else if (!variance.sandwich(loadings, *joint, &symbols, 1))
        return;
    disturbanceVariance = std::move(joint);
}

int SSHandler::loadSignalErrorTerms(int next, UpdateMatrix &loadings,
                                    UpdateTriangularMatrix &variance)
{
    return loadErrorTerms(true, next, loadings, variance);
}

int SSHandler::loadStateErrorTerms(int next, UpdateMatrix &loadings,
                                   UpdateTriangularMatrix &variance)
{
    return loadErrorTerms(false, next, loadings, variance);
}

// Each equation takes its errors either from named errors in its expression or from one bracket
// term. Answers the number of inline terms used so far, or -1 after an error; next is passed
// through unchanged by equations that have no nameless term.
int SSHandler::loadErrorTerms(bool signal, int next, UpdateMatrix &loadings,
                              UpdateTriangularMatrix &variance)
{
    if (errorPending())
        return -1;
    const MathExpr named = parse(namedErrorSet);
    const int count = signal ? space->signalCount : space->stateCount;
    for (int k = 0; k < count && !errorPending(); ++k) {
        const vstring line = signal ? signalLine(k) : stateLine(k);
        const vstring context = "in equation " + quoted(line);
        // Must agree with the row layout of the joint variance: with two signals, state equation 0
        // has row 2. collectCovarianceSymbols and fillVarianceMatrices split the matrix by the
        // same rule.
        const int row = signal ? k : space->signalCount + k;
        SpecificationLineParts parts;
        splitSpecificationLine(afterKeyword(line, signal ? "@SIGNAL" : nullptr), parts);
        if (errorPending())
            return -1;
        // A line holding just a bracket term has no expression. The empty list stands in for it,
        // so the line counts as free of named errors and is not reported as a syntax error.
        const MathExpr e =
            parse(parts.expression.trimmed().isEmpty() ? vstring("{}") : parts.expression);
        if (e.isError()) {
            setDetailError(errSyntax, context);
            return -1;
        }
        // An expression that is not constant in the named errors uses at least one of them.
        const bool hasNamed = space->namedErrorCount > 0 && !mathexpr_is_constant(e, named);
        if (hasNamed && !parts.bracket.isEmpty()) {
            setDetailError(errIllegalSpecification,
                           vstring("contains both named and inline errors"));
            return -1;
        }
        if (hasNamed)
            loadNamedErrors(e, row, line, loadings);
        else if (!parts.bracket.isEmpty())
            next = loadBracketTerm(parts.bracket, row, next, context, loadings, variance);
    }
    return errorPending() ? -1 : next;
}

// Takes the coefficient of each named error as that error's loading. For SV1 + 2*E1, with E1 the
// first named error, the value 2 goes to column 0 of the equation's row.
void SSHandler::loadNamedErrors(const MathExpr &e, int row, const vstring &line,
                                UpdateMatrix &loadings)
{
    const MathExpr named = parse(namedErrorSet);
    const MathExpr states = parse(stateSet);
    const MathExpr coefficients = mathexpr_lincoefs(e, named);
    // Member 0 is the part without named errors, so the loadings start at member 1. They follow
    // the order of namedErrorSet, which makes j the column.
    MathExpr member = memberOf(coefficients, 1);
    for (int j = 0; j < space->namedErrorCount && !member.isError() && !errorPending();
         ++j, mathexpr_next_child(member)) {
        // A loading in the named errors fails the linearity check that follows; one in the
        // states would make the disturbance depend on the states.
        if (!mathexpr_is_constant(member, named))
            continue;
        if (mathexpr_get_children(states) > 0 && !mathexpr_is_constant(member, states)) {
            setErrorWithText(errNonlinearSpecification, "Equation " + quoted(line),
                             vstring("in the named errors"));
            return;
        }
        (void)loadings.setElementExpr(member, row, j, sampleStart);
    }
}

// Gives the bracket term its column, a loading of 1 and, when stated, its variance. Answers the
// next free inline number, or -1 after an error.
int SSHandler::loadBracketTerm(const vstring &bracket, int row, int next, const vstring &context,
                               UpdateMatrix &loadings, UpdateTriangularMatrix &variance)
{
    vstring errorName;
    vstring varianceText;
    if (!parseBracketTerm(bracket, errorName, varianceText))
        return -1;
    // A nameless term takes the next column behind the named ones and uses up a number. With one
    // named error and next at 0 it gets column 1, and 1 is answered. A named term uses the column
    // of its name and leaves next as it is.
    const int column =
        errorName.isEmpty() ? space->namedErrorCount + next++ : space->namedErrorIndex(errorName);
    if (errorPending())
        return -1;
    // A bracket term with neither a variance nor a name has no column of its own.
    if (column < 0 || column >= errorTermCount_) {
        setDetailError(errInvalidSpecification, context);
        return -1;
    }
    // The bracket term is added to the equation as it stands, hence the loading of 1.
    if (!loadings.setElementConstant(1.0, row, column))
        return -1;
    // The reference type writes through to the vector, so the later assignment marks the element
    // itself. A plain bool copy would lose the mark.
    std::vector<bool>::reference written =
        varianceWritten_[static_cast<std::size_t>(column) * errorTermCount_ + column];
    // One column can take one bracket term; a second bracket naming the same error is refused
    // here.
    if (written) {
        setErrorCode(errInvalidSpecification);
        return -1;
    }
    written = true;
    if (varianceText.isEmpty())
        return next;
    // A variance in the states fails the placement checks that follow; it is not compiled
    // here, where the states are no workfile series.
    const MathExpr v = parse(varianceText);
    int lowest = 0, highest = 0;
    if (!v.isError() && refersTo(v, parse(stateSet), lowest, highest))
        return next;
    (void)variance.setElementText(varianceText, column, column, &symbols, sampleStart);
    return errorPending() ? -1 : next;
}

// Writes the variances and covariances given on their own lines. Every failure is reported with
// the text of its line, and the loop ends at the first one.
void SSHandler::applyCovarianceAssignments(UpdateTriangularMatrix &variance)
{
    for (int k = 0; k < space->evarCount && !errorPending(); ++k) {
        const vstring line = varianceLine(k);
        const vstring context = "in covariance assignment " + quoted(line);
        const vstring rest = afterKeyword(line, nullptr);
        if (rest.isEmpty()) {
            setDetailError(errSyntax, context);
            return;
        }
        SpecificationLineParts parts;
        splitSpecificationLine(rest, parts);
        int i = -1, j = -1;
        if (errorPending() || !space->parseCovarianceTarget(parts.name, i, j, quoted(line)))
            return;
        // The variance is stored as a lower triangle, so the larger index becomes the row. Targets
        // (0, 2) and (2, 0) both reach row 2, column 0, and giving both counts as a duplicate.
        const int row = i >= j ? i : j;
        const int column = i >= j ? j : i;
        // The flag index runs by column: with three error terms, row 2 and column 0 give index 2.
        // On the diagonal this is the index loadBracketTerm uses, so the two places share their
        // marks.
        std::vector<bool>::reference written =
            varianceWritten_[static_cast<std::size_t>(column) * errorTermCount_ + row];
        if (!written)
            (void)variance.setElementText(parts.expression, row, column, &symbols, sampleStart);
        // The element's own error (a text that does not compile) becomes 711 with the line.
        const bool failed = errorPending();
        // The compile error has to be dropped before the message with the line can replace it. An
        // error that cannot be dropped stays as it is and ends the loop.
        if (failed && !dropRecoverableError())
            return;
        if (written || failed) {
            setDetailError(errInvalidSpecification, context);
            return;
        }
        written = true;
    }
}

// A signal dependent may be an expression, but not one in states, named errors, coefficients or
// leads. Also collects all symbols of the dependents, which analyseSymbols starts from, and the
// series among them, which the equation checks use.
void SSHandler::checkSignalDependents()
{
    if (errorPending())
        return;
    const MathExpr states = parse(stateSet);
    const MathExpr named = parse(namedErrorSet);
    MathExpr collection = parse(vstring("{}"));
    for (int k = 0; k < space->signalCount && !errorPending(); ++k) {
        const vstring context =
            "for signal dependent variable in equation " + quoted(signalLine(k));
        const MathExpr name = parse(signalNamesInOrder[static_cast<std::size_t>(k)]);
        if (name.isError()) {
            setDetailError(errSyntax, context);
            return;
        }
        const MathExpr names = mathexpr_symlist(name, 31);
        // The first rule broken supplies the subject of the message; null means that the dependent
        // passed all three.
        const char *subject = nullptr;
        if (!mathexpr_is_constant(name, states))
            subject = "State variables";
        else if (mathexpr_get_children(named) > 0 && !mathexpr_is_constant(name, named))
            subject = "Named errors";
        else if (!namesOfType(names, 43).isEmpty())
            subject = "Coefficients";
        // Tested before subject, so an error raised while the names were looked up is not covered
        // by the message below.
        if (errorPending())
            return;
        if (subject) {
            setErrorWithText(errNotAllowed, vstring(subject), context);
            return;
        }
        const vstring series = namesOfType(names, 44);
        int lowest = 0, highest = 0;
        // Only leads are refused: LOG(Y) has a highest offset of 0 and Y(-1) one of -1, and both
        // pass, while Y(1) fails with 1.
        if (!series.isEmpty() && refersTo(name, parse(braceList(series)), lowest, highest) &&
            highest > 0) {
            setDetailError(errInvalidLagsOrLeads, context);
            return;
        }
        collection = mathexpr_join(collection, names);
    }
    const MathExpr distinct = mathexpr_sort(mathexpr_distinct(collection));
    signalDependentSymbols = distinct.toText(1);
    const vstring series = namesOfType(distinct, 44);
    // The explicit empty list keeps the text parseable, and refersTo then answers false for it.
    signalDependentSeries = series.isEmpty() ? vstring("{}") : braceList(series);
}

// --- Symbol placement and linearity ---

void SSHandler::analyseSymbols()
{
    if (errorPending())
        return;
    MathExpr signalList = parse(signalDependentSymbols);
    MathExpr stateList = parse(stateSet);
    MathExpr covarianceList = parse(namedErrorSet);
    collectEquationSymbols(signalList, stateList, covarianceList);
    if (errorPending())
        return;
    const MathExpr all = mathexpr_sort(mathexpr_distinct(
        mathexpr_join(mathexpr_join(mathexpr_clone(covarianceList), signalList), stateList)));
    MathExpr coefficientSet;
    collectCoefficientNames(all, coefficientSet);
    if (errorPending())
        return;
    // All that the model explains itself: coefficients, states, lagged states and signal
    // dependents. The series left after taking these away are the exogenous ones. For Y = C(1)*X +
    // SV1 that leaves X.
    MathExpr known = mathexpr_join(coefficientSet, parse(stateSet));
    known = mathexpr_join(known, parse(laggedStateSet));
    known = mathexpr_join(known, parse(signalDependentSeries));
    signalEquationSeries =
        command(namesOfType(mathexpr_distinct(mathexpr_complement(signalList, known)), 44));
    stateEquationSeries =
        command(namesOfType(mathexpr_distinct(mathexpr_complement(stateList, known)), 44));
}

// Also sets the object's own coefNames. The set handed back is an empty list rather than an empty
// text when there are no coefficients, so it can be joined like the others.
void SSHandler::collectCoefficientNames(const MathExpr &allSymbols, MathExpr &coefficientSet)
{
    const vstring names = namesOfType(allSymbols, 43);
    space->coefNames = command(names);
    coefficientSet =
        names.isEmpty() ? parse(vstring("{}")) : mathexpr_sort(parse(braceList(names)));
}

void SSHandler::collectEquationSymbols(MathExpr &signalList, MathExpr &stateList,
                                       MathExpr &covarianceList)
{
    if (errorPending())
        return;
    // Emptied here because both calls below append to it, one from the equations and the other
    // from the variance elements.
    signalSymbols.assign(static_cast<std::size_t>(space->signalCount), vstring());
    checkEquationSymbols(signalList, stateList);
    collectCovarianceSymbols(signalList, stateList, covarianceList);
}

// Walks the lines in the order of the specification, since all kinds of line are checked together.
// The first line that breaks a rule ends the walk with its own text in the message. Symbols are
// collected only from expressions that have passed their check.
void SSHandler::checkEquationSymbols(MathExpr &signalList, MathExpr &stateList)
{
    int signal = 0;
    for (std::size_t entry = 0; entry < space->lineKinds.size() && !errorPending(); ++entry) {
        const int kind = space->lineKinds[entry];
        // A negative kind and an error name declaration hold no equation to check.
        if (kind < 0 || kind == static_cast<int>(SpecificationLineKind::errorName))
            continue;
        const std::optional<vstring> text = space->lineAt(space->lineNumbers[entry]);
        const vstring line = text ? text->upperCased() : vstring();
        const vstring q = quoted(line);
        command words(line);
        const vstring first = words.nextToken();
        if (first.view() == "@ENAME")
            continue;
        // Removes the keyword where there is one; a signal equation written without it is used
        // whole.
        const vstring rest =
            first.view() == "@STATE" || first.view() == "@SIGNAL" || first.view() == "@EVAR"
                ? words.remainder().trimmed()
                : line;
        if (rest.isEmpty()) {
            setDetailError(errSyntax, "in equation " + q);
            return;
        }
        SpecificationLineParts parts;
        splitSpecificationLine(rest, parts);
        if (errorPending())
            return;
        // A line needs a left side and something on the right, and a bracket term alone is enough
        // for that.
        if (parts.name.isEmpty() || (parts.expression.isEmpty() && parts.bracket.isEmpty())) {
            setDetailError(errSyntax, "in equation " + q);
            return;
        }
        // The expression of a covariance assignment is checked for syntax only. Its symbols are
        // picked up later from the joint variance, by collectCovarianceSymbols.
        if (!parts.expression.isEmpty()) {
            const MathExpr e = parse(parts.expression);
            if (e.isError()) {
                setDetailError(errSyntax, "in specification for equation " + q);
                return;
            }
            if (kind == static_cast<int>(SpecificationLineKind::signal)) {
                if (!checkSignalEquation(e, q))
                    return;
                const MathExpr names = mathexpr_symlist(e, 31);
                signalList = mathexpr_join(signalList, names);
                if (signal < space->signalCount)
                    signalSymbols[static_cast<std::size_t>(signal)].append(blankSeparated(names));
            } else if (kind == static_cast<int>(SpecificationLineKind::state)) {
                if (!checkStateEquation(e, q))
                    return;
                stateList = mathexpr_join(stateList, mathexpr_symlist(e, 31));
            }
        }
        // Counted outside the branch above, so a signal with nothing but a bracket term still
        // takes its number and the next signal's symbols do not slip into its entry.
        if (kind == static_cast<int>(SpecificationLineKind::signal))
            ++signal;
        if (parts.bracket.isEmpty())
            continue;
        vstring errorName;
        vstring variance;
        if (!parseBracketTerm(parts.bracket, errorName, variance))
            return;
        // A bracket that just names an error has no variance to check.
        if (variance.isEmpty())
            continue;
        const MathExpr v = parse(variance);
        if (v.isError()) {
            setDetailError(errSyntax, "in variance specification for equation " + q);
            return;
        }
        if (!checkVarianceExpression(v, q))
            return;
    }
}

// Reads the joint variance instead of the lines, so symbols in the loadings of named errors are
// found along with those in the variances. Needs disturbanceVariance, which fillVarianceMatrices
// releases later.
void SSHandler::collectCovarianceSymbols(MathExpr &signalList, MathExpr &stateList,
                                         MathExpr &covarianceList)
{
    if (errorPending() || !disturbanceVariance)
        return;
    const int signals = space->signalCount;
    const int order = disturbanceVariance->order();
    // The lower triangle is enough for a symmetric matrix. With one signal and one state, element
    // (0, 0) concerns the signal and (1, 1) the state, while (1, 0) is their covariance and its
    // symbols go to both lists.
    for (int i = 0; i < order && !errorPending(); ++i)
        for (int j = 0; j <= i && !errorPending(); ++j) {
            const vstring text = disturbanceVariance->getElementText(i, j);
            const MathExpr element = parse(text);
            if (element.isError()) {
                setDetailError(errSyntax, "in covariance specification" + quoted(text));
                return;
            }
            const MathExpr names = mathexpr_symlist(element, 31);
            covarianceList = mathexpr_join(covarianceList, names);
            if (i < signals || j < signals) {
                signalList = mathexpr_join(signalList, names);
                if (i < signals)
                    signalSymbols[static_cast<std::size_t>(i)].append(blankSeparated(names));
                if (j < signals)
                    signalSymbols[static_cast<std::size_t>(j)].append(blankSeparated(names));
            }
            if (i >= signals || j >= signals)
                stateList = mathexpr_join(stateList, names);
        }
}

// Answers 1 when the equation may stand and 0 with an error pending. A signal equation may use
// lagged dependents and current states, and has to be linear in the states and in the named
// errors, because only linear terms can become matrix elements.
int SSHandler::checkSignalEquation(const MathExpr &e, const vstring &q)
{
    const MathExpr dependents = parse(signalDependentSeries);
    const MathExpr states = parse(stateSet);
    const MathExpr named = parse(namedErrorSet);
    int lowest = 0, highest = 0;
    // Y(-1) has a highest offset of -1 and passes; Y gives 0 and Y(1) gives 1, and both are
    // refused.
    if (refersTo(e, dependents, lowest, highest) && highest >= 0) {
        setErrorWithText(errNotAllowed, vstring("Current and future signal variables"),
                         "in signal equation " + q);
        return 0;
    }
    // The states enter a signal equation at the current date only, so SV1(-1) is refused here
    // although a state equation requires it.
    if (refersTo(e, states, lowest, highest) && (lowest != 0 || highest != 0)) {
        setDetailError(errInvalidLagsOrLeads, "for state variables in signal equation " + q);
        return 0;
    }
    if (!mathexpr_is_linear(e, states)) {
        setErrorWithText(errNonlinearSpecification, "Equation " + q,
                         vstring("in the state variables"));
        return 0;
    }
    if (mathexpr_get_children(named) > 0 && !mathexpr_is_linear(e, named)) {
        setErrorWithText(errNonlinearSpecification, "Equation " + q,
                         vstring("in the named errors"));
        return 0;
    }
    return errorPending() ? 0 : 1;
}

// Answers like checkSignalEquation, with stricter rules: no signal dependent at any lag, and
// states at lag 1 exclusively.
int SSHandler::checkStateEquation(const MathExpr &e, const vstring &q)
{
    const MathExpr dependents = parse(signalDependentSeries);
    const MathExpr states = parse(stateSet);
    const MathExpr named = parse(namedErrorSet);
    int lowest = 0, highest = 0;
    if (refersTo(e, dependents, lowest, highest)) {
        setErrorWithText(errNotAllowed, vstring("Signal variables"), "in state equation " + q);
        return 0;
    }
    // SV1(-1) gives -1 and -1 and passes. SV1 gives 0 and SV1(-2) gives -2, and both are refused.
    // A longer lag has to be written through an additional state.
    if (refersTo(e, states, lowest, highest) && (lowest != -1 || highest != -1)) {
        setDetailError(errInvalidLagsOrLeads, "for state variables in state equation " + q);
        return 0;
    }
    // Linearity is tested in the lagged states, the terms whose coefficients make up the
    // transition matrix.
    if (!mathexpr_is_linear(e, parse(laggedStateSet))) {
        setErrorWithText(errNonlinearSpecification, "Equation " + q,
                         vstring("in the lagged state variables"));
        return 0;
    }
    if (mathexpr_get_children(named) > 0 && !mathexpr_is_linear(e, named)) {
        setErrorWithText(errNonlinearSpecification, "Equation " + q,
                         vstring("in the named errors"));
        return 0;
    }
    return errorPending() ? 0 : 1;
}

// A variance may depend neither on the states nor on the signal dependents, at any lag or lead.
// Coefficients and other series are accepted.
int SSHandler::checkVarianceExpression(const MathExpr &v, const vstring &q)
{
    int lowest = 0, highest = 0;
    if (refersTo(v, parse(signalDependentSeries), lowest, highest) ||
        refersTo(v, parse(stateSet), lowest, highest)) {
        setErrorWithText(errNotAllowed, vstring("State and signal variables"),
                         "in variance specification for equation " + q);
        return 0;
    }
    return errorPending() ? 0 : 1;
}

// --- System matrices ---

void SSHandler::buildModel()
{
    if (errorPending())
        return;
    // A new specification object for each build, so no element of an earlier one remains.
    systemSpec = std::make_unique<ss_spec>(space->stateCount, space->signalCount);
    buildSystemMatrices();
}

void SSHandler::buildSystemMatrices()
{
    if (errorPending() || !systemSpec)
        return;
    showStatusText("Parsing specification...");
    fillSignalMatrices();
    fillStateMatrices();
    fillVarianceMatrices();
    if (errorPending())
        return;
    // Comes after all three fills, because it is for the elements that they left unset.
    systemSpec->fillDefaults();
    // A model without a single error variance is refused, unless an earlier error already explains
    // the failure.
    if (!errorPending() && systemSpec->hasError == 0)
        setDetailError(errNoErrorVariances, vstring());
    clearStatusLine();
}

void SSHandler::fillSignalMatrices()
{
    fillEquationMatrices(true);
}

void SSHandler::fillStateMatrices()
{
    fillEquationMatrices(false);
}

// Splits each equation into an intercept and one coefficient per state, and stores them in row k.
// The signal equations are taken apart in the current states, the state equations in the lagged
// ones, which matches the lags that the checks allow.
void SSHandler::fillEquationMatrices(bool signal)
{
    if (errorPending())
        return;
    const MathExpr states = parse(signal ? stateSet : laggedStateSet);
    const MathExpr named = parse(namedErrorSet);
    ss_spec &spec = *systemSpec;
    const int count = signal ? space->signalCount : space->stateCount;
    for (int k = 0; k < count && !errorPending(); ++k) {
        const vstring line = signal ? signalLine(k) : stateLine(k);
        const vstring context = "in equation " + quoted(line);
        const vstring rest = afterKeyword(line, signal ? "@SIGNAL" : nullptr);
        if (rest.isEmpty()) {
            setDetailError(errSyntax, context);
            return;
        }
        SpecificationLineParts parts;
        splitSpecificationLine(rest, parts);
        // An equation made of a bracket term alone has no coefficients. Its row stays unset here,
        // and fillDefaults runs over it afterwards.
        if (errorPending() || parts.expression.trimmed().isEmpty())
            continue;
        const MathExpr e = parse(parts.expression);
        const MathExpr coefficients = mathexpr_lincoefs(e, states);
        const MathExpr free = memberOf(coefficients, 0);
        // The free term still holds the named errors, whose loadings are already in the joint
        // variance, so they are taken out. For C(1) + C(2)*SV1 + E1 the coefficients in SV1 are
        // C(1) + E1 and C(2), and the free term of C(1) + E1 in E1 is C(1).
        const MathExpr intercept =
            mathexpr_get_children(named) > 0 ? memberOf(mathexpr_lincoefs(free, named), 0) : free;
        // A setter that refuses without an error of its own would store NA.
        auto stored = [&](int result) {
            if (result == 0 && !errorPending())
                setDetailError(errInvalidSpecification, context);
            return !errorPending();
        };
        if (e.isError() || coefficients.isError() || intercept.isError()) {
            setDetailError(errSyntax, context);
            return;
        }
        if (!intercept.toText(1).isEmpty()) {
            UpdateVector &vector = signal ? spec.signalIntercept : spec.stateIntercept;
            if (!stored(vector.setElementExpr(intercept, k, sampleStart)))
                return;
        }
        UpdateMatrix &matrix = signal ? spec.loadingMatrix : spec.transitionMatrix;
        MathExpr member = memberOf(coefficients, 1);
        for (int j = 0; j < space->stateCount && !member.isError();
             ++j, mathexpr_next_child(member)) {
            // The coefficients come in the sorted order of the states while the matrix columns
            // follow the equations. With equations SV2, SV1 the first coefficient belongs to SV1
            // and goes to column 1.
            const int column = stateOrder[static_cast<std::size_t>(j)];
            if (column < 0)
                continue;
            if (!stored(matrix.setElementExpr(member, k, column, sampleStart)))
                return;
        }
    }
}

// Cuts the joint variance into the three blocks of the model: signal variance, covariance of
// states with signals, and state variance. With two signals and one state, joint elements (2, 0)
// and (2, 1) become the covariance row 0, and (2, 2) becomes state variance (0, 0).
void SSHandler::fillVarianceMatrices()
{
    if (errorPending() || !disturbanceVariance)
        return;
    ss_spec &spec = *systemSpec;
    const UpdateTriangularMatrix &joint = *disturbanceVariance;
    const int signals = space->signalCount;
    // A constant keeps its value whole; an equation is compiled again from its text.
    auto copy = [&](int i, int j, auto &&setConstant, auto &&setText) {
        // An element of kind 0 is left alone, so the target keeps its own unset state for
        // fillDefaults.
        const int kind = joint.getElementKind(i, j);
        if (kind == 0)
            return;
        if (kind == 2)
            (void)setConstant(joint.value(i, j));
        else
            (void)setText(joint.getElementText(i, j));
    };
    for (int i = 0; i < signals && !errorPending(); ++i)
        for (int j = 0; j <= i && !errorPending(); ++j)
            copy(
                i, j,
                [&](double x) { return spec.signalErrorVariance.setElementConstant(x, i, j); },
                [&](const vstring &t) {
                    return spec.signalErrorVariance.setElementText(t, i, j, &symbols, sampleStart);
                });
    for (int i = 0; i < space->stateCount && !errorPending(); ++i) {
        // This block is a full rectangle, states by signals. All of it lies below the diagonal of
        // the joint variance, so row signals + i is larger than any column j.
        for (int j = 0; j < signals && !errorPending(); ++j)
            copy(
                signals + i, j,
                [&](double x) { return spec.errorCovariance.setElementConstant(x, i, j); },
                [&](const vstring &t) {
                    return spec.errorCovariance.setElementText(t, i, j, &symbols, sampleStart);
                });
        // Both indexes are shifted past the signals, and the lower triangle is again sufficient.
        for (int j = 0; j <= i && !errorPending(); ++j)
            copy(
                signals + i, signals + j,
                [&](double x) { return spec.stateErrorVariance.setElementConstant(x, i, j); },
                [&](const vstring &t) {
                    return spec.stateErrorVariance.setElementText(t, i, j, &symbols, sampleStart);
                });
    }
    // The joint variance has served its purpose once the blocks are copied. A further call returns
    // at the test above until the variance is built again.
    disturbanceVariance.reset();
}

} // namespace zolvin
