// linear_restrict_parser.cpp: the recursive-descent reader of cointegration restrictions.
#include "var/coint/linear_restrict_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace zolvin {

// Space, tab, line feed, vertical tab, form feed and carriage return; never a byte above 127.
static bool isRestrictionBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool isRestrictionDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The form stack is sized once, from coefficientCount_, which therefore has to be declared before
// stack_ in the class. With A 2 by 2 and B 3 by 2 there are 4 + 6 = 10 coefficients, so a form
// takes 11 doubles and the stack 66.
LinearRestrictParser::LinearRestrictParser(int alphaRows, int alphaColumns, int betaRows,
                                           int betaColumns)
    : alphaRows_(alphaRows), alphaColumns_(alphaColumns), betaRows_(betaRows),
      betaColumns_(betaColumns),
      coefficientCount_(alphaRows * alphaColumns + betaRows * betaColumns),
      stack_(static_cast<std::size_t>(maxDepth) * (coefficientCount_ + 1), 0.0)
{
}

// Copies the line, so the caller's buffer need not outlive the call. Clearing started_ makes the
// next parseRestrictionList read a first token instead of judging the one left over from the
// previous line.
void LinearRestrictParser::setText(std::string_view line)
{
    text_.assign(line);
    position_ = 0;
    started_ = false;
}

bool LinearRestrictParser::fail(const char *text)
{
    message_ = text;
    return false;
}

// Entry 0 is the constant and is skipped. The test is exact, so A(1,1) - A(1,1) counts as the
// constant 0 and may serve as a factor.
bool LinearRestrictParser::isConstant(const double *entries) const
{
    for (int u = 1; u <= coefficientCount_; ++u)
        if (entries[u] != 0.0)
            return false;
    return true;
}

bool LinearRestrictParser::skipBlanks()
{
    while (position_ < text_.size() && isRestrictionBlank(text_[position_]))
        ++position_;
    return position_ < text_.size();
}

// Numbers are read with from_chars, never the locale's readers. A lone "."
// reads as 0 and consumes nothing; an exponent too small reads as 0, one too
// large is refused so that no infinity enters a form.
static bool readRestrictionNumber(const std::string &text, std::size_t &position, double &value)
{
    const char *first = text.data() + position;
    const char *last = text.data() + text.size();
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (ec == std::errc::invalid_argument) {
        value = 0.0;
        return true;
    }
    // Even when the value does not fit, from_chars leaves end past the whole number, so the sign
    // of its exponent can be looked up: 1e-400 becomes 0, while 1e400 returns false with position
    // unmoved.
    if (ec == std::errc::result_out_of_range) {
        const std::string_view digits(first, static_cast<std::size_t>(end - first));
        const std::size_t exponent = digits.find_first_of("eE");
        if (exponent == std::string_view::npos || exponent + 1 >= digits.size() ||
            digits[exponent + 1] != '-')
            return false;
        parsed = 0.0;
    }
    value = parsed;
    position += static_cast<std::size_t>(end - first);
    return true;
}

// A digit is required first because from_chars would accept a minus sign; A(-1,1) thus fails as a
// missing index rather than as one out of bounds.
bool LinearRestrictParser::readIndex(long long &value, std::string &digits)
{
    if (!skipBlanks() || !isRestrictionDigit(text_[position_]))
        return false;
    const char *first = text_.data() + position_;
    const char *last = text_.data() + text_.size();
    std::int64_t parsed = 0;
    const auto [end, ec] = std::from_chars(first, last, parsed, 10);
    digits.assign(first, end);
    // An index beyond 64 bits leaves every bound.
    value = ec == std::errc::result_out_of_range ? std::numeric_limits<long long>::max() : parsed;
    position_ += static_cast<std::size_t>(end - first);
    return true;
}

// Scans the characters itself instead of calling nextToken, so the comma between the indices is
// not taken for the one that separates restrictions. On entry position_ is just past the letter.
bool LinearRestrictParser::readCoefficient(char letter)
{
    if (!skipBlanks() || text_[position_] != '(')
        return fail("missing '('");
    ++position_;
    long long first = 0, second = 0;
    std::string firstDigits, secondDigits;
    if (!readIndex(first, firstDigits))
        return fail("missing coefficient index");
    if (!skipBlanks() || text_[position_] != ',')
        return fail("missing comma between coefficient indices");
    ++position_;
    if (!readIndex(second, secondDigits))
        return fail("missing coefficient index");
    const bool alpha = letter == 'A';
    const long long rows = alpha ? alphaRows_ : betaRows_;
    const long long columns = alpha ? alphaColumns_ : betaColumns_;
    if (first < 1 || first > rows || second < 1 || second > columns) {
        // Indices in decimal as read (leading zeros dropped), an overflowing one as typed.
        const auto decimal = [](long long value, const std::string &typed) {
            return value == std::numeric_limits<long long>::max() ? typed : std::to_string(value);
        };
        message_ = std::string("'") + letter + "(" + decimal(first, firstDigits) + ", " +
                   decimal(second, secondDigits) + ")' is not a valid coefficient index";
        return false;
    }
    // Positions run column by column, all of A before B, starting at 1 because entry 0 holds the
    // constant. With A 2 by 2 and B having 3 rows, B(1,2) is 4 + (2 - 1) * 3 + 1 = 8.
    const long long offset = alpha ? 0 : static_cast<long long>(alphaRows_) * alphaColumns_;
    tokenValue_ = static_cast<double>(offset + (second - 1) * rows + first);
    if (!skipBlanks() || text_[position_] != ')')
        return fail("missing ')'");
    ++position_;
    return true;
}

bool LinearRestrictParser::nextToken()
{
    // The end is not consumed, so asking again at the end of the text yields endToken again.
    if (!skipBlanks()) {
        token_ = endToken;
        return true;
    }
    const char c = text_[position_];
    switch (c) {
    case '(':
        token_ = leftParenthesisToken;
        ++position_;
        return true;
    case ')':
        token_ = rightParenthesisToken;
        ++position_;
        return true;
    case '+':
        token_ = plusToken;
        ++position_;
        return true;
    case '-':
        token_ = minusToken;
        ++position_;
        return true;
    case '*':
        token_ = timesToken;
        ++position_;
        return true;
    case '/':
        token_ = divideToken;
        ++position_;
        return true;
    case '=':
        token_ = equalsToken;
        ++position_;
        return true;
    case ',':
        token_ = commaToken;
        ++position_;
        return true;
    default:
        break;
    }
    // A sign is a separate token, which lets 2-1 read as a subtraction; only the sign inside an
    // exponent, as in 1e-3, belongs to the number.
    if (c == '.' || isRestrictionDigit(c)) {
        token_ = numberToken;
        if (!readRestrictionNumber(text_, position_, tokenValue_))
            return fail("number out of range");
        return true;
    }
    if (c == 'A' || c == 'a' || c == 'B' || c == 'b') {
        ++position_;
        token_ = coefficientToken;
        return readCoefficient(c == 'A' || c == 'a' ? 'A' : 'B');
    }
    return fail("unrecognised character");
}

// Like parseTerm and parseSum, expects token_ to be the first token of its part and, on success,
// leaves token_ on the one after it and exactly one more form on the stack.
bool LinearRestrictParser::parseFactor()
{
    const int width = coefficientCount_ + 1;
    switch (token_) {
    case numberToken:
    case coefficientToken: {
        // Parentheses take no form themselves, but each left operand waiting for its right side
        // does: 1+(2+(3+(4+(5+(6+7))))) fails at the 7.
        if (depth_ == maxDepth)
            return fail("expression too complex (stack depth exceeded)");
        double *top = form(depth_);
        std::fill(top, top + width, 0.0);
        // The form must be filled before the nextToken below, which may overwrite both token_ and
        // tokenValue_.
        if (token_ == numberToken)
            top[0] = tokenValue_;
        else
            top[static_cast<int>(tokenValue_)] = 1.0;
        ++depth_;
        return nextToken();
    }
    // The sign applies to the next factor alone, so -2*A(1,1) is read as (-2)*A(1,1). Repeated
    // signs work through the recursion.
    case minusToken: {
        if (!nextToken() || !parseFactor())
            return false;
        double *top = form(depth_ - 1);
        for (int u = 0; u < width; ++u)
            top[u] = -top[u];
        return true;
    }
    case plusToken:
        return nextToken() && parseFactor();
    case leftParenthesisToken:
        if (!nextToken() || !parseSum())
            return false;
        if (token_ != rightParenthesisToken)
            return fail("missing ')'");
        return nextToken();
    case endToken:
        return fail("expression ends unexpectedly");
    default:
        return fail("unexpected token");
    }
}

// Folds each new factor into the form on its left at once, so equal operators group from the left:
// 8/4/2 gives 1.
bool LinearRestrictParser::parseTerm()
{
    if (!parseFactor())
        return false;
    const int width = coefficientCount_ + 1;
    while (token_ == timesToken || token_ == divideToken) {
        // Saved because reading the right operand replaces token_.
        const int operation = token_;
        if (!nextToken() || !parseFactor())
            return false;
        double *left = form(depth_ - 2);
        const double *right = form(depth_ - 1);
        if (operation == timesToken) {
            const bool leftConstant = isConstant(left);
            if (!leftConstant && !isConstant(right))
                return fail("expression is not linear");
            if (leftConstant) {
                // The factor is copied first since the loop overwrites left[0]. For 2*(A(1,1)+3),
                // entry 0 becomes 6, and the coefficient would then be scaled by 6 instead of 2.
                const double factor = left[0];
                for (int u = 0; u < width; ++u)
                    left[u] = right[u] * factor;
            } else {
                for (int u = 0; u < width; ++u)
                    left[u] *= right[0];
            }
        } else {
            // Only the divisor has to be constant: A(1,1)/2 passes, 2/A(1,1) does not.
            if (!isConstant(right))
                return fail("expression is not linear");
            // A zero divisor is refused: no infinity may reach the free form.
            if (right[0] == 0.0)
                return fail("division by zero");
            for (int u = 0; u < width; ++u)
                left[u] /= right[0];
        }
        // Popping only lowers the count; the old entries stay until parseFactor zeroes that form
        // for its next operand.
        --depth_;
    }
    return true;
}

// Works on whole terms, which gives * and / their precedence, and groups from the left: 10-4-3
// gives 3.
bool LinearRestrictParser::parseSum()
{
    if (!parseTerm())
        return false;
    const int width = coefficientCount_ + 1;
    while (token_ == plusToken || token_ == minusToken) {
        const int operation = token_;
        if (!nextToken() || !parseTerm())
            return false;
        double *left = form(depth_ - 2);
        const double *right = form(depth_ - 1);
        for (int u = 0; u < width; ++u)
            left[u] = operation == plusToken ? left[u] + right[u] : left[u] - right[u];
        --depth_;
    }
    return true;
}

bool LinearRestrictParser::parseRestriction()
{
    if (!parseSum())
        return false;
    if (token_ != equalsToken)
        return fail("missing '='");
    if (!nextToken() || !parseSum())
        return false;
    const int width = coefficientCount_ + 1;
    double *left = form(depth_ - 2);
    const double *right = form(depth_ - 1);
    // Moves everything to the left side: 2*B(1,1) = B(2,1) + 1 becomes constant -1, 2 for B(1,1)
    // and -1 for B(2,1).
    for (int u = 0; u < width; ++u)
        left[u] -= right[u];
    --depth_;
    // With no coefficient left nothing is restricted: 1=1 or B(1,1)=B(1,1) is reported as an
    // identity, 1=2 as an inequality.
    if (!isConstant(left))
        return true;
    return fail(left[0] == 0.0 ? "restriction is an identity" : "restriction is an inequality");
}

// Call setText once, then this repeatedly until it returns false. The result is written only on
// success.
bool LinearRestrictParser::parseRestrictionList(std::vector<double> &result)
{
    if (!started_) {
        started_ = true;
        if (!nextToken())
            return false;
    } else {
        // token_ is still the one that stopped the previous restriction, so a second '=' as in
        // B(1,1)=1=2 is caught here, after the first restriction was already returned.
        if (token_ != commaToken && token_ != endToken)
            return fail("comma expected between restrictions");
        if (!nextToken())
            return false;
    }
    message_.clear();
    // Drops forms that the previous call left on the stack, so the finished restriction lands in
    // form 0.
    depth_ = 0;
    if (token_ == endToken)
        return fail("empty expression");
    if (!parseRestriction())
        return false;
    const double *first = form(0);
    result.assign(first, first + coefficientCount_ + 1);
    return true;
}

} // namespace zolvin
