// referenced_object_names.cpp: `RPNequation::referencedObjectNames`, the workfile objects an
// equation names, listed through the symbolic library.
#include "expr/rpn_equation.h"

#include "core/text/error_state.h"
#include "expr/symbolic/math_expr.h"
#include "expr/symbolic/math_node_internal.h"
#include "workfile/store/workfile.h"

#include <string>

namespace zolvin {

// Parses the equation's text, takes the symbols in it and keeps those whose base name finds an
// object in the current workfile under typeFilter, so X(-1) is looked up as X. The kept names are
// made distinct, sorted and joined by single blanks. A pending error, no current workfile or a
// failed symbol list gives an empty string.
vstring RPNequation::referencedObjectNames(int typeFilter, const MathSymTable *symbolTable,
                                           bool namesOnly) const
{
    const workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return vstring();
    const MathExpr parsed = mathexpr_create(symbolTable, text_.view());
    const MathExpr symbols = mathexpr_symlist(parsed, 31);
    if (symbols.isError())
        return vstring();
    std::vector<MathNodePtr> taken;
    for (const MathNodePtr &symbol : symbols.root()->args) {
        if (symbol->opaque ||
            !wf->findObject(vstring(std::string_view(symbol->base)), typeFilter, false))
            continue;
        if (!namesOnly) {
            taken.push_back(symbol);
            continue;
        }
        // Nodes are shared with the parsed tree, so the group is stripped on a copy: X(-1) is then
        // listed as X.
        auto name = std::make_shared<MathNode>(*symbol);
        name->key = symbol->base;
        taken.push_back(name);
    }
    const MathExpr names =
        mathexpr_sort(mathexpr_distinct(MathExpr(makeList(taken), false, false)));
    std::string text;
    for (const MathNodePtr &name : names.root()->args) {
        if (!text.empty())
            text += ' ';
        text += name->key;
    }
    return vstring(std::string_view(text));
}

} // namespace zolvin
