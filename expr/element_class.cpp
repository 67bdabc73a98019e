// element_class.cpp: the classification of element expressions and the symbol-type callbacks.
#include "expr/element_class.h"

#include "core/objects/object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/scalar_evaluation.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <string>

namespace zolvin {

// Tries the cheapest answer first: a literal number, then the library's priority, which doubles as
// the element kind, and only for a constant priority a run of the expression engine.
ElementClass classifyElementExpression(const MathExpr &expression)
{
    ElementClass result;
    if (errorPending())
        return result;
    if (mathexpr_is_number(expression)) {
        const double value = mathexpr_as_number(expression);
        if (!isNA(value))
            result = ElementClass{elementConstant, value};
        return result;
    }
    const int priority = mathexpr_get_priority(expression);
    // Priority 0 leaves the default result, and an error raised by the library call stays pending
    // for the caller.
    if (errorPending() || priority == 0)
        return result;
    if (priority != elementConstant) {
        result.kind = priority;
        return result;
    }
    // No symbols: evaluated once; a text that does not evaluate leaves the
    // element unspecified, without an error.
    vstring upper;
    upper.assignUpperCase(mathexpr_as_text(expression, 1).text());
    const double value = evaluateScalarExpression(upper);
    // No error was pending on entry or after the priority call, so one found here comes from this
    // evaluation and dropping it hides no earlier one.
    if (errorPending()) {
        (void)dropRecoverableError();
        return result;
    }
    if (!isNA(value))
        result = ElementClass{elementConstant, value};
    return result;
}

int lookupSymbolTypeCode(const char *name, int defaultCode)
{
    if (errorPending())
        return 45;
    std::string upper(name ? name : "");
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!upper.empty() && upper[0] == '@') {
        // The whole name must match, so "@year" gives 44 but "@YEAR(1)" gives the default.
        if (upper == "@YEAR" || upper == "@MONTH" || upper == "@QUARTER" || upper == "@DAY")
            return 44;
        return defaultCode;
    }
    const workfile *wf = currentWorkfile();
    if (!wf || upper.empty())
        return defaultCode;
    const object *found = wf->findObject(vstring(std::string_view(upper)), 0, false);
    return found ? found->typeCode() : defaultCode;
}

int getSymbolTypeCode(const char *name)
{
    return lookupSymbolTypeCode(name, 45);
}

int getSymbolTypeCodeOrSeries(const char *name)
{
    // The 44 replaces only the default: with an error pending this still returns 45.
    return lookupSymbolTypeCode(name, 44);
}

} // namespace zolvin
