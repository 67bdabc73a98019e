// system_symbolic.h: what the system's analytic derivatives take from the symbolic library: texts
// parsed with the parse error reported as the error state's syntax error.
#pragma once

#include "core/text/vstring.h"
#include "expr/symbolic/math_expr.h"

namespace zolvin {

// Type code of the coefficient vector C in a system's symbol table.
inline constexpr int systemCoefficientSymbol = 43;

// A symbol table in which C is the coefficient vector and other names are
// classified by the workfile objects they name.
MathSymTable makeSystemSymbolTable();
// The expression of the text (an equation's right side, a coefficient
// list); false with error 14 "Syntax error" and the library's message as
// detail when the text does not parse.
[[nodiscard]] bool parseSystemExpression(const MathSymTable &table, const vstring &text,
                                         MathExpr &out);

} // namespace zolvin
