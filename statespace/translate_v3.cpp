// translate_v3.cpp: the version-3 state-space language rewritten into the current one: implicit
// error terms made explicit, @RCOEF and identity lines rewritten, deeper state lags carried by
// lag states, the old text kept below as comments.
#include "statespace/translate_v3.h"

#include "core/text/command.h"
#include "core/text/error_state.h"
#include "expr/symbolic/math_expr.h"
#include "output/text_object.h"
#include "statespace/specline/specification_line.h"
#include "statespace/state_space.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The keyword of a version-3 line, as its first token reads.
enum class OldKeyword { none, state, rcoef, identity };

OldKeyword oldKeywordOf(const vstring &token)
{
    const std::string_view word = token.view();
    if (word == "@STATE")
        return OldKeyword::state;
    if (word == "@RCOEF")
        return OldKeyword::rcoef;
    if (word == "@IDENT" || word == "@IDENTITY")
        return OldKeyword::identity;
    return OldKeyword::none;
}

bool isStateLine(OldKeyword keyword)
{
    return keyword == OldKeyword::state || keyword == OldKeyword::rcoef;
}

// One line of the old text as the analysis sees it.
struct OldLine {
    vstring text;       // the line as written (leading blanks dropped)
    vstring firstToken; // its first token, as written
    bool specification = false;
};

// Every non-empty line of the text, read from the start with leading blanks
// and blank lines skipped, tabs as blanks. A line is a specification line when
// its first token (upper-cased when upper is set) passes isSpecificationLine
// and is neither @MPRIOR nor @VPRIOR. Errors of the token reader are dropped.
std::vector<OldLine> readOldLines(TextObject &text, bool upper)
{
    std::vector<OldLine> lines;
    text.setReadCursor(0);
    while (std::optional<vstring> line = text.readLine(skipEmptyLines, 0)) {
        command words(*line);
        OldLine old;
        old.text = *line;
        old.firstToken = words.nextToken();
        (void)dropRecoverableError();
        const vstring token = upper ? old.firstToken.upperCased() : old.firstToken;
        old.specification =
            isSpecificationLine(token) && token.view() != "@MPRIOR" && token.view() != "@VPRIOR";
        lines.push_back(std::move(old));
    }
    text.setReadCursor(0);
    return lines;
}

// The expression of a specification line without its keyword (dropped for
// state and identity lines), parsed with the table; none for an empty rest, a
// line that does not split, an empty expression or one that does not parse
// (errors dropped).
std::optional<MathExpr> parsedExpression(const OldLine &line, OldKeyword keyword,
                                         const MathSymTable &table, vstring *expressionText)
{
    vstring rest = line.text;
    if (keyword != OldKeyword::none) {
        command words(line.text);
        (void)words.nextToken();
        rest = words.remainder();
    }
    (void)dropRecoverableError();
    if (rest.trimmed().isEmpty())
        return std::nullopt;
    SpecificationLineParts parts;
    splitSpecificationLine(rest, parts);
    if (errorPending() || parts.expression.isEmpty()) {
        (void)dropRecoverableError();
        return std::nullopt;
    }
    MathExpr expression = mathexpr_create(&table, parts.expression.view());
    if (mathexpr_is_error(expression)) {
        (void)dropRecoverableError();
        return std::nullopt;
    }
    if (expressionText)
        *expressionText = keyword == OldKeyword::state ? parts.name : parts.expression;
    return expression;
}

// The states of the old text in the order of their lines and the highest
// index of the coefficient vector C that it uses. The first tokens are
// compared as written.
struct StateScan {
    std::vector<vstring> states;
    int highestCoefficient = 0;
};

StateScan scanVersion3States(const std::vector<OldLine> &lines)
{
    StateScan scan;
    const MathSymTable table = mathsymtable_create(nullptr, 1);
    const MathExpr coefficientList = mathexpr_create(&table, "C(1)");
    for (const OldLine &line : lines) {
        if (!line.specification)
            continue;
        const OldKeyword keyword = oldKeywordOf(line.firstToken);
        vstring named;
        const std::optional<MathExpr> expression = parsedExpression(line, keyword, table, &named);
        if (!expression)
            continue;
        int lowest = 0;
        int highest = 0;
        if (mathexpr_irange1d(*expression, coefficientList, lowest, highest))
            scan.highestCoefficient = std::max(scan.highestCoefficient, highest);
        // @STATE names its state on the left; @RCOEF's expression is the name.
        if (isStateLine(keyword))
            scan.states.push_back(named.trimmed());
    }
    return scan;
}

// The extra lag depth each state needs: a state line refers to its states at
// most once lagged, any other line only at the current date. The first tokens
// are compared upper-cased.
std::vector<int> buildVersion3LagDepths(const std::vector<OldLine> &lines,
                                        const std::vector<vstring> &states)
{
    std::vector<int> depths(states.size(), 0);
    if (states.empty())
        return depths;
    MathSymTable table = mathsymtable_create(nullptr, 0);
    std::vector<MathExpr> symbols;
    for (const vstring &name : states) {
        mathsymtable_add(table, name.view(), 44);
        symbols.push_back(mathexpr_create(&table, name.view()));
    }
    for (const OldLine &line : lines) {
        if (!line.specification)
            continue;
        const OldKeyword keyword = oldKeywordOf(line.firstToken.upperCased());
        if (keyword == OldKeyword::rcoef)
            continue;
        const std::optional<MathExpr> expression = parsedExpression(line, keyword, table, nullptr);
        if (!expression)
            continue;
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (symbols[i].isError())
                continue;
            int lowest = 0;
            int highest = 0;
            if (!mathexpr_irange1d(*expression, symbols[i], lowest, highest))
                continue;
            const int needed = keyword == OldKeyword::state ? -(lowest + 1) : -lowest;
            depths[i] = std::max(depths[i], needed);
        }
    }
    return depths;
}

// The name of state i lagged j periods: the name itself for j = 0, else the
// name with "_L" and j.
vstring lagStateName(const vstring &name, int j)
{
    if (j == 0)
        return name;
    return name + "_L" + vstring(std::to_string(j));
}

vstring lagText(int lag)
{
    return vstring("(" + std::to_string(lag) + ")");
}

} // namespace

void translateVersion3Specification(TextObject &text)
{
    if (errorPending())
        return;
    if (!text.syncFromWindow())
        return;
    const std::vector<OldLine> asWritten = readOldLines(text, false);
    const std::vector<OldLine> upper = readOldLines(text, true);
    const StateScan scan = scanVersion3States(asWritten);
    const std::vector<int> depths = buildVersion3LagDepths(upper, scan.states);
    const bool lagStates = std::any_of(depths.begin(), depths.end(), [](int d) { return d > 0; });
    int k = scan.highestCoefficient + 1;

    TextObject made(0);
    made.appendLine("\n' automatically translated state space specification");
    for (const OldLine &old : upper) {
        if (!old.specification) {
            made.appendLine(old.text);
            continue;
        }
        const OldKeyword keyword = oldKeywordOf(old.firstToken.upperCased());
        vstring line = old.text;
        if (keyword == OldKeyword::rcoef)
            line.replace(vstring("@RCOEF"), vstring("@STATE"));
        if (!isStateLine(keyword)) {
            line.replace(vstring("@IDENTITY "), vstring());
            line.replace(vstring("@IDENT "), vstring());
        }
        for (std::size_t i = 0; lagStates && i < scan.states.size(); ++i) {
            const vstring &name = scan.states[i];
            for (int j = 1; j <= depths[i]; ++j) {
                if (isStateLine(keyword))
                    line.replace(name + lagText(-(j + 1)), lagStateName(name, j) + "(-1)");
                else
                    line.replace(name + lagText(-j), lagStateName(name, j));
            }
        }
        if (keyword == OldKeyword::rcoef) {
            command words(line);
            (void)words.nextToken();
            const vstring second = words.nextToken();
            (void)dropRecoverableError();
            line += " = ";
            line.append(second);
            line += "(-1)";
        } else if (keyword != OldKeyword::identity) {
            line += " + [var=exp(C(";
            line.append(vstring(std::to_string(k)));
            line += "))]";
            ++k;
        }
        made.appendLine(line);
    }
    if (lagStates) {
        made.appendLine("\n' automatically generated state lag transformations");
        for (std::size_t i = 0; i < scan.states.size(); ++i)
            for (int j = 1; j <= depths[i]; ++j)
                made.appendLine("@STATE " + lagStateName(scan.states[i], j) + " = " +
                                lagStateName(scan.states[i], j - 1) + "(-1)");
    }
    made.appendLine("\n' original version 3 state space object");
    for (const OldLine &old : asWritten)
        made.appendLine("' " + old.text);
    if (errorPending())
        return;
    if (!text.setText(made.view()))
        return;
    text.setReadCursor(0);
}

} // namespace zolvin
