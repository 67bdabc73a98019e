// specification_line.cpp: the splitter of one specification line.
#include "statespace/specline/specification_line.h"

#include "core/text/command.h"
#include "core/text/error_state.h"

#include <string_view>

namespace zolvin {
namespace {

// The error of a malformed bracket term: empty subject, the line upper-cased
// and quoted in the detail.
void setBracketError(int code, const vstring &line)
{
    vstring upper;
    upper.assignUpperCase(line.text());
    setErrorWithText(code, vstring(), vstring("in \"") + upper + "\"");
}

// Takes the trailing bracket term off the expression; false with the error set.
bool splitBracketTerm(const vstring &line, SpecificationLineParts &parts)
{
    const std::string_view text = parts.expression.view();
    if (text.empty() || text.back() != ']')
        return true;
    const int close = static_cast<int>(text.size()) - 1;
    int open = close - 1;
    for (int depth = 1; open >= 0; --open) {
        depth += text[open] == ']' ? 1 : text[open] == '[' ? -1 : 0;
        if (depth == 0)
            break;
    }
    if (open < 0) {
        setBracketError(errUnmatchedBrackets, line);
        return false;
    }
    if (close - open - 1 > 0)
        parts.bracket = vstring(text.substr(open + 1, close - open - 1)).trimmed();
    // Blanks are every byte up to the blank, high bytes included (signed).
    int before = open - 1;
    while (before >= 0 && static_cast<signed char>(text[before]) <= ' ')
        --before;
    if (parts.bracket.isEmpty() || (before >= 0 && text[before] != '+')) {
        setBracketError(errIllegalBracketTerm, line);
        return false;
    }
    parts.expression = before > 0 ? vstring(text.substr(0, before)).trimmed() : vstring();
    return true;
}

} // namespace

void splitSpecificationLine(const vstring &line, SpecificationLineParts &parts)
{
    if (errorPending())
        return;
    parts.name = vstring();
    parts.bracket = vstring();
    parts.tail = vstring();
    parts.expression = line;
    const int at = parts.expression.find("@ ");
    if (at > 0) {
        parts.tail = parts.expression.mid(at + 2).trimmed();
        parts.expression = parts.expression.left(at - 1);
    }
    const int equals = findEquationEqualSign(parts.expression.view());
    if (equals > 0) {
        parts.name = parts.expression.left(equals - 1).trimmed();
        parts.expression = parts.expression.mid(equals + 1).trimmed();
    }
    (void)splitBracketTerm(line, parts);
}

} // namespace zolvin
