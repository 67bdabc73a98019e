// scalar_evaluation.h: a formula text evaluated to one number or one integer, as option parsers,
// dialogs and the compiler's own arguments use it.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// The value of an expression text at the first included observation of the
// current workfile sample (observation 0 without a workfile), so that series
// references read there (X(-1) at the first observation is NA) and constants
// and scalars give their value. NA at once while an error is pending or for
// an empty text; NA with the compile or evaluation error pending on failure.
double evaluateScalarExpression(const vstring &text);

// The integer value of a text: 0 for an empty text or a pending error; after
// leading blanks, an optional sign and digits read directly ("-" alone 0);
// otherwise the scalar value floored: an error gives 0 (the error stays), NA
// gives 0, a magnitude of 2^22 or more error 65 and 0.
int evaluateIntegerExpression(const vstring &text);

} // namespace zolvin
