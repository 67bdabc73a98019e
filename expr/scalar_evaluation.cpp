// scalar_evaluation.cpp: one number or one integer from a formula text.
#include "expr/scalar_evaluation.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace zolvin {

namespace {

// Magnitude from which an integer value is refused (2^22).
constexpr double integerLimit = 4194304.0;

// Reads an optional sign and digits only; false when the text is anything else.
bool readPlainInteger(std::string_view text, int &value)
{
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        at = 1;
    long long result = 0;
    for (std::size_t k = at; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9')
            return false;
        // Past the int range the conversion saturates, as the standard one does.
        result = std::min<long long>(result * 10 + (text[k] - '0'), 1LL << 31);
    }
    result = negative ? -result : result;
    value = static_cast<int>(std::clamp<long long>(result, INT32_MIN, INT32_MAX));
    return true;
}

} // namespace

double evaluateScalarExpression(const vstring &text)
{
    if (errorPending() || text.isEmpty())
        return naValue;
    RPNequation equation;
    if (!equation.compile(text, 0) || !equation.bindData())
        return naValue;
    equation.setBoundsCheck(1);
    int obs = 0;
    if (const workfile *wf = currentWorkfile(); wf && wf->currentSample())
        obs = std::max(wf->currentSample()->first(), 0);
    return evaluateRpnAt(equation, obs);
}

int evaluateIntegerExpression(const vstring &text)
{
    if (errorPending() || text.isEmpty())
        return 0;
    std::string_view rest = text.view();
    while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= ' ')
        rest.remove_prefix(1);
    int value = 0;
    double result = 0.0;
    if (readPlainInteger(rest, value))
        result = value;
    else
        result = evaluateScalarExpression(vstring(rest));
    if (errorPending() || isNA(result))
        return 0;
    if (result >= integerLimit || result <= -integerLimit) {
        setErrorCode(errIntegerOverflow);
        return 0;
    }
    return static_cast<int>(std::floor(result));
}

} // namespace zolvin
