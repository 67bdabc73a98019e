// expression_hook.h: what the lower layers ask of the expression layer (the value of an argument
// text), installed by that layer at start-up.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// The expressions as the lower layers see them. The expression layer
// installs its implementation; the defaults answer as a program without
// expressions: plain integers only.
class ExpressionHook {
public:
    virtual ~ExpressionHook() = default;

    // The integer value of a text: 0 for an empty text or a pending error;
    // digits with an optional sign (after leading blanks) read directly; any
    // other text evaluated as an expression and floored (NA gives 0). A
    // magnitude of 2^22 or more sets error 65. Default: the digit form only;
    // any other text sets error 950 "Expressions" and gives 0.
    virtual long evaluateIntegerExpression(const vstring &text);
    // The value of an expression text at the first included observation of
    // the current sample: NA while an error is pending, NA with the compile
    // or evaluation error pending on failure. Default: a number text ("NA"
    // gives NA); any other text sets error 950 "Expressions" and gives NA.
    virtual double evaluateScalarExpression(const vstring &text);
};

// The installed hook (the defaults until the expression layer installs its own).
ExpressionHook &expressionHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installExpressionHook(ExpressionHook *hook);

} // namespace zolvin
