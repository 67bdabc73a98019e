// system_symbolic.cpp: symbol tables and parsed expressions for the system's derivatives.
#include "system/system_symbolic.h"

#include "core/text/error_state.h"
#include "expr/element_class.h"

namespace zolvin {

// Turns derivative text into parsed expressions against a table that maps C to the coefficient
// code, and converts a parse failure into a pending syntax error.
MathSymTable makeSystemSymbolTable()
{
    MathSymTable table = mathsymtable_create(getSymbolTypeCode, 0);
    mathsymtable_add(table, "C", systemCoefficientSymbol);
    return table;
}

bool parseSystemExpression(const MathSymTable &table, const vstring &text, MathExpr &out)
{
    // An earlier error wins: out stays untouched and nothing is parsed.
    if (errorPending())
        return false;
    out = mathexpr_create(&table, text.view());
    if (!mathexpr_is_error(out))
        return true;
    setErrorWithText(errSyntax, vstring(), mathexpr_as_text(out, 1));
    return false;
}

} // namespace zolvin
