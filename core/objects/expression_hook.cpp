// expression_hook.cpp: the answers of a program without expressions: plain integers only.
#include "core/objects/expression_hook.h"

#include "core/objects/installed_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"

#include <charconv>
#include <string_view>

namespace zolvin {

namespace {

// Magnitude from which an integer argument is refused (2^22).
constexpr long integerArgumentLimit = 1L << 22;

InstalledHook<ExpressionHook> &expressionSlot()
{
    static InstalledHook<ExpressionHook> installed;
    return installed;
}

} // namespace

ExpressionHook &expressionHook()
{
    return expressionSlot().current();
}

void installExpressionHook(ExpressionHook *hook)
{
    expressionSlot().install(hook);
}

long ExpressionHook::evaluateIntegerExpression(const vstring &text)
{
    if (errorPending() || text.isEmpty())
        return 0;
    std::string_view digits = text.view();
    while (!digits.empty() && static_cast<unsigned char>(digits.front()) <= ' ')
        digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    long value = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) {
        // Anything but a plain integer needs the expression evaluator.
        setErrorWithText(errNotAvailable, vstring("Expressions"), vstring());
        return 0;
    }
    if (value >= integerArgumentLimit || value <= -integerArgumentLimit) {
        setErrorCode(errIntegerOverflow);
        return 0;
    }
    return value;
}

double ExpressionHook::evaluateScalarExpression(const vstring &text)
{
    if (errorPending())
        return naValue;
    if (!isNumberText(text.view())) {
        // Anything but a number needs the expression evaluator.
        setErrorWithText(errNotAvailable, vstring("Expressions"), vstring());
        return naValue;
    }
    return toNumberLenient(text.view());
}

} // namespace zolvin
