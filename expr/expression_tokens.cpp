// expression_tokens.cpp: the tokenizer of formula texts and the function keyword tables.
#include "expr/expression_tokens.h"

#include "core/text/error_state.h"

#include <array>

namespace zolvin {

namespace {

// The short functions, from code 26.
constexpr std::array<std::string_view, 6> shortFunctions = {"LOG", "SQR", "ABS",
                                                            "EXP", "SIN", "COS"};
// The date and draw functions, from code 14.
constexpr std::array<std::string_view, 9> dateFunctions = {
    "RNORM", "REXTREME", "RLOGISTIC", "RLAPLACE", "YEAR", "QUARTER", "MONTH", "DAY", "WEEKDAY"};
// The "@" functions, from code 32; empty texts are unused codes.
// clang-format off
constexpr std::array<std::string_view, 161> atFunctions = {
    "SQRT",        "PCH",       "PCHA",      "PCHY",        "PC",         "PCA",
    "PCY",         "ASIN",      "ACOS",      "TAN",         "ATAN",       "FLOOR",
    "CEIL",        "CEILING",   "ROUND",     "LOGIT",       "INV",        "CNORM",
    "DNORM",       "QNORM",     "CLOGISTIC", "DLOGISTIC",   "QLOGISTIC",  "CEXTREME",
    "DEXTREME",    "QEXTREME",  "CLOGLOG",   "CLAPLACE",    "DLAPLACE",   "QLAPLACE",
    "FACT",        "FACTLOG",   "GAMMA",     "GAMMALOG",    "GAMMADER",   "DIGAMMA",
    "ERF",         "ERFC",      "TRIGAMMA",  "RTDIST",      "REXP",       "RPOISSON",
    "RCHISQ",      "RGED",      "LOG10",     "",            "",           "",
    "",            "",          "",          "",            "",           "",
    "",            "",          "",          "",            "",           "",
    "",            "",          "",          "",            "",           "",
    "",            "",          "MOVAV",     "MOVSUM",      "TDIST",      "DTDIST",
    "CTDIST",      "QTDIST",    "CHISQ",     "CCHISQ",      "DCHISQ",     "QCHISQ",
    "CPOISSON",    "DPOISSON",  "QPOISSON",  "BINOMIAL",    "BINOMIALLOG", "BETA",
    "BETALOG",     "GAMMAINC",  "GAMMAINCINV", "NAN",       "MODULUS",    "MOD",
    "RFDIST",      "RBETA",     "RGAMMA",    "RWEIB",       "RBINOM",     "RNEGBIN",
    "RLOGNORM",    "RCAUCHY",   "RPARETO",   "CEXP",        "DEXP",       "QEXP",
    "RUNIF",       "CGED",      "DGED",      "QGED",        "DLOGGED",    "LOGX",
    "",            "FDIST",     "DFDIST",    "CFDIST",      "QFDIST",     "CWEIB",
    "DWEIB",       "QWEIB",     "CBINOM",    "DBINOM",      "QBINOM",     "CNEGBIN",
    "DNEGBIN",     "QNEGBIN",   "CLOGNORM",  "DLOGNORM",    "QLOGNORM",   "BETADER",
    "BETAINC",     "BETAINCINV", "BETALOGDER", "DBETA",     "CBETA",      "QBETA",
    "GAMMAINCDER", "DGAMMA",    "CGAMMA",    "QGAMMA",      "RECODE",     "DUNIF",
    "CUNIF",       "QUNIF",     "CPARETO",   "DPARETO",     "QPARETO",    "",
    "BETAINCDER",  "",          "OBS",       "SUM",         "MEAN",       "MIN",
    "MAX",         "MEDIAN",    "VAR",       "STDEV",       "SUMSQ",      "COV",
    "COR",         "CROSS",     "INNER",     "ELEM",        "QUANTILE"};
// clang-format on

template <std::size_t N>
int lookup(const std::array<std::string_view, N> &table, int base, std::string_view word)
{
    // Empty table entries mark unused codes, so an empty word would match the first of them
    // without this check. 0 is free to mean "not found" because the bases are 14, 26 and 32.
    if (word.empty())
        return 0;
    // A word's place in its table fixes its code: MOVAV at index 68 of the "@" table is 32 + 68 =
    // 100. Inserting or removing an entry would shift every code after it. The match is exact, so
    // lower case words are not found.
    for (std::size_t k = 0; k < N; ++k)
        if (table[k] == word)
            return base + static_cast<int>(k);
    return 0;
}

// Name characters: "!", "#" to "&", ".", "0" to ";", "?" to "Z", "\" and "_" to 127.
bool isNameCharacter(unsigned char c)
{
    // With "@" and ":" among the name characters, "@LOG" and "DB::Q" each scan as one token. "[",
    // "]" and "^" fall in the gaps between the ranges and stand alone.
    return c == '!' || (c >= '#' && c <= '&') || c == '.' || (c >= '0' && c <= ';') ||
           (c >= '?' && c <= 'Z') || c == '\\' || (c >= '_' && c <= 127);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Moves the position past one token and sets tokenStart to its first character, after the blanks.
// True with an empty token means the end of the text or a comment; false means the token was too
// long.
bool nextExpressionToken(std::string_view text, int &position, std::string &token, int &tokenStart)
{
    const int length = static_cast<int>(text.size());
    int at = position;
    // The cast keeps bytes above 127 from comparing as negative where char is signed, which would
    // skip them as blanks.
    while (at < length && static_cast<unsigned char>(text[at]) <= ' ')
        ++at;
    tokenStart = at;
    token.clear();
    // The position stays on the apostrophe, so further calls keep giving the empty token.
    if (at >= length || text[at] == '\'') {
        position = at;
        return true;
    }
    const unsigned char first = static_cast<unsigned char>(text[at]);
    if (first == '"') {
        // The token keeps its quotes, and an unclosed quote takes the rest of the text. There is
        // no escape: a second quote ends the token.
        const std::size_t close = text.find('"', at + 1);
        const int end = close == std::string_view::npos ? length : static_cast<int>(close) + 1;
        token.assign(text.substr(at, end - at));
        at = end;
    } else if (!isNameCharacter(first)) {
        // Operators come one character at a time, so ">=" arrives as two tokens.
        token.assign(1, text[at]);
        ++at;
    } else {
        // Only the start of the word decides this: in "1.5E-3" the minus belongs to the number,
        // while "XE-3" splits into "XE", "-" and "3".
        const bool numeric =
            isDigit(text[at]) || (text[at] == '.' && at + 1 < length && isDigit(text[at + 1]));
        for (;;) {
            // The first pass takes at least one character, so the token is not empty when its last
            // one is read below.
            while (at < length && isNameCharacter(static_cast<unsigned char>(text[at])))
                token.push_back(text[at++]);
            // An exponent mark of a number takes the sign after it.
            const char last = token.back();
            if (numeric && (last == 'D' || last == 'E' || last == 'e') && at < length &&
                (text[at] == '+' || text[at] == '-')) {
                // "1D+2" becomes "1E+2", since the number test accepts only "E" or "e" as the
                // exponent mark.
                if (last == 'D')
                    token.back() = 'E';
                token.push_back(text[at++]);
                // Goes back for the exponent's digits, which join the same token.
                continue;
            }
            break;
        }
        // One trailing "@" is dropped from the token, yet the position still moves past it. A lone
        // "@" stays.
        if (token.size() > 1 && token.back() == '@')
            token.pop_back();
    }
    position = at;
    // The position has already moved past the token when this fails. Quotes count towards the
    // length.
    if (static_cast<int>(token.size()) > maxExpressionTokenLength) {
        setErrorCode(errSyntax);
        return false;
    }
    return true;
}

// Looks ahead: the position is a copy, so the caller's cursor does not move. A token over the
// length limit gives the same empty text as the end of the formula.
vstring nextExpressionTokenText(std::string_view text, int position)
{
    std::string token;
    int start = 0;
    GlobalErrorHolder holder;
    if (!nextExpressionToken(text, position, token, start)) {
        (void)dropRecoverableError();
        return vstring();
    }
    return vstring(token);
}

// Accepts "5.", ".5" and "1.5E-3"; refuses ".", "1.5.3", "1E" and anything with a leading sign.
bool isExpressionNumberText(std::string_view word)
{
    std::size_t at = 0;
    // Counts the digits on both sides of the point, up to the exponent mark.
    int digitsBefore = 0;
    bool point = false;
    while (at < word.size() && (isDigit(word[at]) || word[at] == '.')) {
        if (word[at] == '.') {
            if (point)
                return false;
            point = true;
        } else {
            ++digitsBefore;
        }
        ++at;
    }
    if (digitsBefore == 0)
        return false;
    if (at == word.size())
        return true;
    if (word[at] != 'E' && word[at] != 'e')
        return false;
    ++at;
    if (at < word.size() && (word[at] == '+' || word[at] == '-'))
        ++at;
    int digitsAfter = 0;
    while (at < word.size() && isDigit(word[at])) {
        ++digitsAfter;
        ++at;
    }
    // An exponent needs at least one digit, and nothing may follow it.
    return digitsAfter > 0 && at == word.size();
}

int shortFunctionCode(std::string_view word)
{
    return lookup(shortFunctions, 26, word);
}

int dateFunctionCode(std::string_view word)
{
    return lookup(dateFunctions, 14, word);
}

// The table holds its words without the "@", so the caller must take it off first.
int atFunctionCode(std::string_view word)
{
    return lookup(atFunctions, 32, word);
}

// The inverse of the three lookups. Codes 23 to 25, those outside the tables and the unused "@"
// codes all give an empty text. The views point into constant tables and stay valid.
std::string_view functionKeyword(int code)
{
    if (code >= 26 && code < 32)
        return shortFunctions[code - 26];
    if (code >= 14 && code < 23)
        return dateFunctions[code - 14];
    if (code >= 32 && code < 32 + static_cast<int>(atFunctions.size()))
        return atFunctions[code - 32];
    return {};
}

} // namespace zolvin
