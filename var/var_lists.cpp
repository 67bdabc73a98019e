// var_lists.cpp: lag-pair expansion, endogenous-name matching, the lag-major regressor order and
// the cointegration restriction help.
#include "var/var_lists.h"

#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "output/text_object.h"
#include "var/var_object.h"

#include <string>

namespace zolvin {

namespace {

// Width past which the B(r,k) help line is written and a new one started.
constexpr int helpLineWidth = 40;

} // namespace

// Compares the full name first, so a token that carries its own qualifier still matches "DB::GDP",
// then falls back to the text after the qualifier.
int matchEndogenousName(const vstring &stored, const vstring &token)
{
    if (stored == token)
        return 1;
    const std::string_view name = stored.view();
    // The search stops at the first "::", so the stored name "A::B::C" matches the token "B::C"
    // but not "C".
    const std::size_t qualifier = name.find("::");
    if (qualifier == std::string_view::npos)
        return 0;
    return name.substr(qualifier + 2) == token.view() ? 1 : 0;
}

bool expandLagPairs(const vstring &text, std::vector<int> &lags)
{
    // Emptied before scanning, so a text without words succeeds with an empty list and no earlier
    // contents survive.
    lags.clear();
    command scan(text);
    for (;;) {
        const vstring firstWord = scan.nextToken();
        if (firstWord.isEmpty())
            return true;
        const int first = toInt(firstWord.view());
        // Ends the scan at once: pairs already expanded are dropped and the words after the 0 are
        // not read, so "1 2 0 0" succeeds with no lags.
        if (first == 0) {
            lags.clear();
            return true;
        }
        const vstring lastWord = scan.nextToken();
        const int last = toInt(lastWord.view());
        if (lastWord.isEmpty() || last < first) {
            // Pairs expanded before the bad one are dropped too: "1 2 4" fails with an empty list,
            // not with 1 and 2.
            lags.clear();
            setErrorWithText(errIllegalLagSpecification, vstring(), vstring());
            return false;
        }
        for (int lag = first; lag <= last; ++lag)
            lags.push_back(lag);
    }
}

std::vector<int> lagListOf(const vstring &text, int count)
{
    std::vector<int> lags;
    command scan(text);
    while (static_cast<int>(lags.size()) < count) {
        const vstring firstWord = scan.nextToken();
        if (firstWord.isEmpty())
            break;
        const int first = toInt(firstWord.view());
        const int last = toInt(scan.nextToken().view());
        // No error is raised here, unlike in expandLagPairs: "2 1" yields 2, and scanning goes on
        // with the next pair.
        if (last < first) {
            lags.push_back(first);
            continue;
        }
        for (int lag = first; lag <= last && static_cast<int>(lags.size()) < count; ++lag)
            lags.push_back(lag);
    }
    // Pads a short list with zeros so that callers can index count entries. A negative count skips
    // the loop above and is raised to 0 here, before the cast to an unsigned size.
    lags.resize(static_cast<std::size_t>(std::max(count, 0)), 0);
    return lags;
}

vstring reorderRegressorsByLag(const VAR &var, const vstring &regressors)
{
    command scan(regressors);
    std::string result;
    std::vector<vstring> terms;
    for (vstring word = scan.nextToken(); !word.isEmpty(); word = scan.nextToken())
        terms.push_back(word);
    std::size_t next = 0;
    while (next < terms.size() && terms[next].view().starts_with("CointEq")) {
        result += terms[next].view();
        result += ' ';
        ++next;
    }
    const int n = var.equationCount;
    const int lagCount = var.lagCount;
    const std::size_t lagged = static_cast<std::size_t>(n) * static_cast<std::size_t>(lagCount);
    // With fewer terms than n * lagCount the index below would run past the end, so the text goes
    // back unchanged.
    if (terms.size() - next < lagged)
        return regressors;
    for (int lag = 0; lag < lagCount; ++lag)
        for (int variable = 0; variable < n; ++variable) {
            // With n = 2 and lagCount = 2 the input positions are taken as 0, 2, 1, 3, so Y1(-1)
            // Y1(-2) Y2(-1) Y2(-2) becomes Y1(-1) Y2(-1) Y1(-2) Y2(-2).
            result += terms[next + static_cast<std::size_t>(variable * lagCount + lag)].view();
            result += ' ';
        }
    // This second space sets off the exogenous terms; it is written even when none follow, so the
    // result then ends in two spaces.
    result += ' ';
    for (std::size_t i = next + lagged; i < terms.size(); ++i) {
        result += terms[i].view();
        result += ' ';
    }
    return vstring(std::string_view(result));
}

void writeCointRestrictionHelp(TextObject &text, int impose, const vstring &endogenous, int n)
{
    if (impose == 0) {
        text.appendLine("Cointegration restrictions are not applied, and cannot be edited,");
        text.appendLine("until \"Impose Restrictions\" is checked below.");
    }
    text.appendLine("Restrictions may be placed on the coefficients B(r,k) of the r-th");
    text.appendLine("cointegrating relation:");
    text.appendLine("");
    command names(endogenous);
    std::string line = "   ";
    for (int k = 1; k <= n; ++k) {
        if (k > 1)
            line += " + ";
        line += "B(r," + std::to_string(k) + ")*";
        line += names.nextToken().view();
        // Tested after the term is added, so a line may exceed the width but a term is never
        // split. With two-letter names the length grows 12, 24, 36, 48 and breaks after the fourth
        // term.
        if (static_cast<int>(line.size()) > helpLineWidth) {
            text.appendLine(std::string_view(line));
            line = "   ";
        }
    }
    // A length of 3 is the bare indent, left when the last term has just been written out;
    // skipping it avoids a blank line.
    if (line.size() > 3)
        text.appendLine(std::string_view(line));
    text.appendLine("");
    text.appendLine("Restrictions may also be put on the adjustment coefficients, where");
    text.appendLine("A(k,r) is the coefficient of the r-th cointegrating relation in the k-th");
    text.appendLine("VEC equation, and where:");
    text.appendLine("");
    // The first loop has used up the names, so the scanner is rewound to pair the k-th name with
    // equation k again.
    names.setPosition(0);
    for (int k = 1; k <= n; ++k) {
        std::string entry = "   k = " + std::to_string(k) + "     D(";
        entry += names.nextToken().view();
        entry += ")  equation";
        text.appendLine(std::string_view(entry));
    }
}

} // namespace zolvin
