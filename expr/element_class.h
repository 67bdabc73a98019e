// element_class.h: what a symbolic expression becomes as an element of an expression matrix or a
// Jacobian (unspecified, a constant or an element equation of a kind), and the symbol-type
// callbacks both use.
#pragma once

#include "core/text/vstring.h"
#include "expr/symbolic/math_expr.h"

namespace zolvin {

// Element kinds: the class of the symbolic library (mathexpr_get_priority)
// of an element's expression, 0 for an unspecified element and 2 for a
// constant.
inline constexpr int elementUnspecified = 0;
inline constexpr int elementRandom = 1;   // an equation that draws random numbers
inline constexpr int elementConstant = 2; // a number
inline constexpr int elementFixed = 3;    // the same at every observation
// 4 and 5: an equation that varies with the observation.

// What an expression becomes as an element: kind elementUnspecified (an
// error expression, NA, or a text without symbols that does not evaluate),
// elementConstant with its value (a number, or a text without symbols
// evaluated once by the expression engine), else the kind of the element
// equation to compile from the expression's text. An evaluation error of a
// text without symbols is dropped when it can be (the element is then
// unspecified); any other stays pending with kind elementUnspecified.
struct ElementClass {
    int kind = elementUnspecified;
    double value = 0.0; // the constant's value
};
ElementClass classifyElementExpression(const MathExpr &expression);

// 45 while an error is pending; "@YEAR", "@MONTH", "@QUARTER" and "@DAY" (any
// case) 44, other "@" names the default; else the type of the current
// workfile's object of that name, or the default (also without a workfile).
int lookupSymbolTypeCode(const char *name, int defaultCode);
// The object type code of a name, 45 when unknown.
int getSymbolTypeCode(const char *name);
// The same with 44 (series) for a name that names nothing.
int getSymbolTypeCodeOrSeries(const char *name);

} // namespace zolvin
