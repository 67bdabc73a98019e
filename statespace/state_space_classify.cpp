// state_space_classify.cpp: the first pass over a state-space specification: its lines sorted
// into signal, state, @EVAR and @ENAME lines, with the name lists and counts, the bracket terms
// and the @EVAR targets.
#include "statespace/state_space.h"

#include "core/text/error_state.h"
#include "expr/element_class.h"
#include "expr/symbolic/math_expr.h"
#include "series/series_list.h"
#include "statespace/specline/specification_line.h"

#include <array>
#include <string>
#include <string_view>

namespace zolvin {

namespace {

// The first tokens of lines that belong to other object languages.
constexpr std::array<std::string_view, 14> skippedFirstTokens = {
    "INST", "PARAM", "@PARAM", "ASSIGN",     "@ASSIGN", "@TRACE", "@EXCLUDE",
    "@",    "@LOGL", "@DERIV", "@DERIVSTEP", "@BYEQN",  "@BYOBS", "@TEMP",
};

// The keywords that open the lines of the language.
enum class LineKeyword { none, state, signal, variance, errorName };

// The comparison is exact, so the caller must pass an upper-cased token; `scanSpecificationLines`
// upper-cases each line before it gets here. A token that is no keyword gives none, which
// `classifyLine` treats as the start of a signal equation.
LineKeyword keywordOf(const vstring &token)
{
    const std::string_view word = token.view();
    if (word == "@STATE")
        return LineKeyword::state;
    if (word == "@SIGNAL")
        return LineKeyword::signal;
    if (word == "@EVAR")
        return LineKeyword::variance;
    if (word == "@ENAME")
        return LineKeyword::errorName;
    return LineKeyword::none;
}

// Error 14 "Syntax error" with the detail "in " and the quoted text.
void setSyntaxError(const vstring &text)
{
    vstring quoted(text);
    setErrorWithText(errSyntax, vstring(), "in " + quoted.quote());
}

// The brace list of the blank-separated names ("{A, B}"; "{}" for none).
std::string braceListOf(command &names)
{
    // Reading tokens moves the position kept inside the command, so it is rewound before the walk
    // and again after it; this is why names cannot be const.
    names.setPosition(0);
    std::string list = "{";
    for (vstring token = names.nextToken(); !token.isEmpty() && !errorPending();
         token = names.nextToken()) {
        // A size above 1 means a name already follows the opening brace, so "E1 E2 " becomes "{E1,
        // E2}" with no stray comma.
        if (list.size() > 1)
            list += ", ";
        list += token.view();
    }
    names.setPosition(0);
    return list + "}";
}

// The members of a list written one after another, each followed by one blank.
vstring namesOfList(const MathExpr &list)
{
    vstring names;
    for (MathExpr member = mathexpr_first_child(list); !member.isError();
         mathexpr_next_child(member)) {
        names.append(member.toText(1));
        names.appendChar(' ');
    }
    return names;
}

// The text without any character at or below the blank.
vstring compactedName(const vstring &text)
{
    std::string kept;
    // The cast keeps bytes above 127: where char is signed they would compare as negative and be
    // dropped with the blanks.
    for (char c : text.view())
        if (static_cast<unsigned char>(c) > ' ')
            kept += c;
    return vstring(kept);
}

} // namespace

bool isSpecificationLine(const vstring &firstToken)
{
    const std::string_view token = firstToken.view();
    // The empty test must come first, since front() on an empty view is undefined.
    if (token.empty() || token.front() == '\'')
        return false;
    for (std::string_view skipped : skippedFirstTokens)
        if (token == skipped)
            return false;
    return true;
}

bool parseBracketTerm(const vstring &bracket, vstring &errorName, vstring &variance)
{
    // The outputs are cleared before the bracket is read, so neither may be the same object as the
    // bracket. On failure they can still hold items read before the bad one; use them only after
    // true.
    errorName = vstring();
    variance = vstring();
    if (errorPending())
        return false;
    const vstring upper = bracket.upperCased();
    command items(upper);
    for (vstring item = items.nextToken(','); !item.isEmpty() && !errorPending();
         item = items.nextToken(',')) {
        // The position counts from 1, with 0 for no equal sign. For "VAR=2" it is 4: left(3) gives
        // the key VAR and mid(5) the value 2.
        const int equalSign = findEquationEqualSign(item.view());
        if (equalSign == 0) {
            variance = item;
            continue;
        }
        const vstring key = item.left(equalSign - 1).trimmed();
        const vstring value = item.mid(equalSign + 1).trimmed();
        const std::string_view word = key.view();
        if (word == "VAR" || word == "@VAR" || word == "@EVAR") {
            variance = value;
        } else if (word == "ENAME" || word == "@ENAME") {
            errorName = value;
        } else {
            setSyntaxError(upper);
            return false;
        }
    }
    return !errorPending();
}

void StateSpace::resetSpecificationAnalysis()
{
    stateCount = 0;
    signalCount = 0;
    evarCount = 0;
    namedErrorCount = 0;
    inlineErrorCount = 0;
    coefCount = 0;
    duplicateSignals = 0;
    expressionSignals = 0;
    allNames = command();
    signalNames = command();
    stateNames = command();
    laggedStateNames = command();
    errorNames = command();
    coefNames = command();
    meanPriorName = vstring();
    variancePriorName = vstring();
    // One entry of -1 stands for "no lines yet". It equals no `SpecificationLineKind`, so
    // `lineOfKind` passes over it, and `classifyLine` overwrites it with the first line recorded.
    lineKinds.assign(1, -1);
    lineNumbers.assign(1, -1);
}

bool StateSpace::classifySpecificationLines()
{
    if (errorPending())
        return false;
    // The reset has to precede the scan, because the scan only adds to the counts and name lists;
    // without it a second classification would count every equation twice.
    resetSpecificationAnalysis();
    scanSpecificationLines();
    return !errorPending();
}

void StateSpace::scanSpecificationLines()
{
    const int lineCount = buildLineIndex();
    if (errorPending())
        return;
    if (lineCount == 0) {
        setErrorWithText(errNoEquations, vstring(), vstring());
        return;
    }
    // The index runs over all lines of the text, those without an entry included, so the recorded
    // line numbers can be handed back to `lineAt`.
    for (int index = 0; index < lineCount && !errorPending(); ++index) {
        const std::optional<vstring> line = lineAt(index);
        if (!line)
            break;
        if (!classifyLine(line->upperCased(), index))
            break;
    }
    if (errorPending())
        return;
    // With both kinds missing the signal equations are the ones reported.
    if (signalCount == 0) {
        setErrorWithText(errIllegalSpecification, vstring(), vstring("- no signal equations"));
        return;
    }
    if (stateCount == 0) {
        setErrorWithText(errIllegalSpecification, vstring(), vstring("- no state equations"));
        return;
    }
    // The summaries are built only once both kinds of equation were found; after an earlier error
    // allNames stays empty and errorNames keeps its text order and repeats.
    finishSpecificationAnalysis();
}

bool StateSpace::classifyLine(const vstring &line, int lineIndex)
{
    command words(line);
    const vstring first = words.nextToken();
    if (errorPending())
        return false;
    // True here means "carry on": the line is passed over without an entry, and the scan continues
    // with the next one.
    if (!isSpecificationLine(first))
        return true;
    // Prior lines leave only their name behind. They get no entry in lineKinds, and a later line
    // of the same keyword replaces the name of an earlier one.
    if (first.view() == "@MPRIOR" || first.view() == "@VPRIOR") {
        const vstring name = words.nextToken();
        (first.view() == "@MPRIOR" ? meanPriorName : variancePriorName) = name;
        return !errorPending();
    }
    const LineKeyword keyword = keywordOf(first);
    // Without a keyword the first word belongs to the equation, so the whole line is split;
    // otherwise only what follows the keyword. A keyword standing alone leaves nothing and is a
    // syntax error.
    const vstring text = keyword == LineKeyword::none ? line : words.remainder();
    if (text.isEmpty()) {
        setSyntaxError(line);
        return false;
    }
    SpecificationLineParts parts;
    splitSpecificationLine(text, parts);
    if (errorPending())
        return false;
    // An @ENAME line is exempt because its error name is taken from parts.expression, not from
    // parts.name.
    if (keyword != LineKeyword::errorName && parts.name.isEmpty()) {
        setSyntaxError(line);
        return false;
    }
    // A dependent side written with blanks ("Y - Y(-1)") stays one word of the name lists.
    const vstring name = compactedName(parts.name);
    SpecificationLineKind kind = SpecificationLineKind::signal;
    switch (keyword) {
    case LineKeyword::state:
        ++stateCount;
        stateNames.append(name).appendChar(' ');
        laggedStateNames.append(name).appendCString("(-1) ");
        kind = SpecificationLineKind::state;
        break;
    case LineKeyword::errorName:
        errorNames.append(parts.expression).appendChar(' ');
        kind = SpecificationLineKind::errorName;
        break;
    case LineKeyword::variance:
        ++evarCount;
        kind = SpecificationLineKind::variance;
        break;
    case LineKeyword::signal:
    case LineKeyword::none:
        ++signalCount;
        signalNames.append(name).appendChar(' ');
        break;
    }
    // The entries start as one entry holding -1, which the first line takes.
    const std::size_t entry =
        lineNumbers.size() == 1 && lineNumbers[0] < 0 ? 0 : lineNumbers.size();
    // Both vectors grow together, so one position describes the same line in each. The first line
    // takes entry 0; for the second, lineNumbers[0] is no longer negative and entry becomes 1.
    lineKinds.resize(entry + 1);
    lineNumbers.resize(entry + 1);
    lineKinds[entry] = static_cast<int>(kind);
    lineNumbers[entry] = lineIndex;
    if (parts.bracket.isEmpty())
        return true;
    vstring errorName;
    vstring variance;
    if (!parseBracketTerm(parts.bracket, errorName, variance))
        return false;
    // A name takes precedence over a variance: "ENAME=E1, VAR=2" adds E1 to errorNames and leaves
    // inlineErrorCount alone, while "VAR=2" raises it. Repeated names are accepted here and merged
    // in `finishSpecificationAnalysis`.
    if (!errorName.isEmpty())
        errorNames.append(errorName).appendChar(' ');
    else if (!variance.isEmpty())
        ++inlineErrorCount;
    return true;
}

void StateSpace::finishSpecificationAnalysis()
{
    // The append works on a temporary copy, so stateNames itself stays without the signal names.
    allNames = command(vstring(stateNames).append(signalNames));
    // Signals written as expressions (LOG(Y)) are expression series of the group.
    series_list group(0);
    group.addNameList(signalNames, false, true, 1, false, false);
    if (errorPending())
        return;
    for (int member = 0; member < group.count(); ++member)
        if (const nobject *signal = group.getMember(member); signal && signal->isExpressionSeries())
            expressionSignals = 1;
    const MathSymTable signalTable = mathsymtable_create(getSymbolTypeCode, 0);
    const MathExpr signals = mathexpr_create(&signalTable, braceListOf(signalNames));
    // Fewer distinct names than signal equations means a repeat: Y, X, Y gives 2 against a
    // signalCount of 3. A list that cannot be parsed leaves the flag at 0.
    if (!signals.isError() && mathexpr_get_children(mathexpr_distinct(signals)) < signalCount)
        duplicateSignals = 1;
    const MathSymTable errorTable = mathsymtable_create(getSymbolTypeCode, 1);
    const std::string errorList = braceListOf(errorNames);
    const MathExpr errors = mathexpr_create(&errorTable, errorList);
    if (errors.isError()) {
        setSyntaxError(vstring(errorList));
        return;
    }
    // Sorting fixes the indexes that `namedErrorIndex` returns, so those hold only after this
    // step. "E2 E1 E2 " ends as "E1 E2" with namedErrorCount 2.
    const MathExpr sorted = mathexpr_sort(mathexpr_distinct(errors));
    errorNames = command(namesOfList(sorted).trimmed());
    namedErrorCount = mathexpr_get_children(sorted);
}

int StateSpace::namedErrorIndex(const vstring &name)
{
    // The walk uses the position stored in errorNames and rewinds it on every exit, so this must
    // not be called from inside another walk over that list. The match is exact, and the names
    // were upper-cased by the scan: with "E1 E2", E2 gives 1 and e2 gives -1.
    errorNames.setPosition(0);
    int index = 0;
    for (vstring token = errorNames.nextToken(); !token.isEmpty() && !errorPending();
         token = errorNames.nextToken(), ++index)
        if (token.view() == name.view()) {
            errorNames.setPosition(0);
            return index;
        }
    errorNames.setPosition(0);
    return -1;
}

bool StateSpace::parseCovarianceTarget(const vstring &target, int &first, int &second,
                                       const vstring &context)
{
    if (errorPending())
        return false;
    // The split works on a copy; the head is compared only after its arguments are stripped,
    // leaving just VAR or COV.
    vstring head(target);
    std::array<vstring, 20> arguments;
    splitArguments(head, arguments.data(), static_cast<int>(arguments.size()));
    if (errorPending())
        return false;
    head.stripArguments();
    const bool covariance = head.view() == "COV";
    if ((!covariance && head.view() != "VAR") || arguments[0].isEmpty() ||
        (covariance && arguments[1].isEmpty())) {
        setErrorWithText(errSyntax, vstring(), "in " + context);
        return false;
    }
    // A variance is the covariance of an error with itself, so VAR(E2) over "E1 E2" sets both
    // indexes to 1, and COV(E1, E2) gives 0 and 1. An undeclared name leaves -1 in its output, so
    // the indexes count only when the result is true.
    first = namedErrorIndex(arguments[0]);
    second = covariance ? namedErrorIndex(arguments[1]) : first;
    if (errorPending())
        return false;
    if (first < 0 || second < 0) {
        setErrorWithText(errInvalidSpecification, vstring(), context);
        return false;
    }
    return true;
}

int StateSpace::lineOfKind(SpecificationLineKind kind, int k) const
{
    if (errorPending() || k < 0)
        return -1;
    int seen = 0;
    for (std::size_t entry = 0; entry < lineKinds.size(); ++entry) {
        if (lineKinds[entry] != static_cast<int>(kind))
            continue;
        if (seen++ == k)
            return lineNumbers[entry];
    }
    return -1;
}

int StateSpace::lineOfStateEquation(int k) const
{
    return lineOfKind(SpecificationLineKind::state, k);
}

int StateSpace::lineOfSignalEquation(int k) const
{
    // Lines opened by @SIGNAL and lines without a keyword share this numbering, in text order,
    // matching the order of signalNames.
    return lineOfKind(SpecificationLineKind::signal, k);
}

int StateSpace::lineOfVarianceAssignment(int k) const
{
    return lineOfKind(SpecificationLineKind::variance, k);
}

} // namespace zolvin
