// series_expression_hook.cpp: the series layer's slot for the formula engine, and its answers
// without one: plain numbers only.
#include "series/series_services.h"

#include "core/objects/installed_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"

#include <cmath>
#include <string>
#include <string_view>

namespace zolvin {

namespace {

// Magnitude from which an integer item is refused (2^22).
constexpr double integerItemLimit = 4194304.0;

// The value of a number text as isNumberText accepts it: "NA" in any case,
// and a sign may stand apart from its digits ("+ 7").
double numberOfText(std::string_view text)
{
    if (text.size() == 2 && (text[0] == 'N' || text[0] == 'n') &&
        (text[1] == 'A' || text[1] == 'a'))
        return naValue;
    std::string compact(text);
    if (!compact.empty() && (compact[0] == '+' || compact[0] == '-'))
        while (compact.size() > 1 && isBlankChar(compact[1]))
            compact.erase(1, 1);
    return toNumber(compact);
}

InstalledHook<SeriesExpressionHook> &slot()
{
    static InstalledHook<SeriesExpressionHook> installed;
    return installed;
}

} // namespace

SeriesExpressionHook &seriesExpressionHook()
{
    return slot().current();
}

void installSeriesExpressionHook(SeriesExpressionHook *hook)
{
    slot().install(hook);
}

double SeriesExpressionHook::evaluateScalarExpression(const vstring &text)
{
    if (errorPending())
        return naValue;
    const vstring trimmed = text.trimmed();
    if (!isNumberText(trimmed.view())) {
        // Anything but a number needs the formula engine.
        setErrorWithText(errNotAvailable, vstring("Expressions"), vstring());
        return naValue;
    }
    return numberOfText(trimmed.view());
}

long SeriesExpressionHook::evaluateIntegerExpression(const vstring &text)
{
    if (errorPending() || text.trimmed().isEmpty())
        return 0;
    const double value = evaluateScalarExpression(text);
    if (errorPending() || isNA(value))
        return 0;
    const double floored = std::floor(value);
    if (std::fabs(floored) >= integerItemLimit) {
        setErrorCode(errIntegerOverflow);
        return 0;
    }
    return static_cast<long>(floored);
}

std::unique_ptr<CompiledFormula> SeriesExpressionHook::compileFormula(const vstring &text,
                                                                      bool extraOption)
{
    if (!errorPending())
        setErrorWithText(errNotAvailable, vstring("Expressions"), vstring());
    return nullptr;
}

} // namespace zolvin
