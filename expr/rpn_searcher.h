// rpn_searcher.h: `RPNSearcher`, an equation's residual at one observation as the function the
// one-dimensional root finder searches.
#pragma once

#include "numeric/roots/line_searcher.h"

namespace zolvin {

class RPNequation;

// The equation's dependent value minus its value at the observation, for
// whatever value the searched series element holds. Does not own the
// equation, which is bound before the search.
class RPNSearcher final : public LineSearcher {
public:
    explicit RPNSearcher(RPNequation &equation) : equation_(equation) {}
    double evaluate(int index) override;

private:
    RPNequation &equation_;
};

} // namespace zolvin
