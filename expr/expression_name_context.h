// expression_name_context.h: `ExpressionNameContext`, the name context of the expression compiler:
// where the series names of a formula are resolved when they are not the workfile's series.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class RPNequation;

// The names a formula is compiled against in place of the current workfile's
// series: a model's variable list. A formula compiled with a context sends the
// text of every series reference to it (the name with its parenthesised group
// as written, "GDP(-1)", "MYDB::GDP"); scalars, matrices and coefficients are
// still the workfile's. The context is only pointed to by the formulas
// compiled with it and must outlive their compiles.
class ExpressionNameContext {
public:
    virtual ~ExpressionNameContext() = default;
    // The index of the formula's series member for the reference text, entered
    // with `RPNequation::addReferencedSeries`. 0 with the error pending on
    // failure (the compile then fails with it).
    virtual int resolveReference(RPNequation &equation, const vstring &text) = 0;
};

} // namespace zolvin
