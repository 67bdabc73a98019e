// rpn_searcher.cpp: solving an equation for one series element through the root finder.
#include "expr/rpn_searcher.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "series/series.h"

namespace zolvin {

double RPNSearcher::evaluate(int index)
{
    return equation_.targetResidualAt(index);
}

double RPNequation::targetResidualAt(int obs)
{
    if (errorPending() || seriesData_.empty())
        return naValue;
    const SeriesBinding &target = seriesData_[0];
    const long long at = static_cast<long long>(obs) + target.lag;
    const double actual =
        at >= 0 && at < target.length ? target.data[at] : static_cast<double>(naValue);
    const double fitted = evaluateRpnAt(*this, obs);
    return isNA(actual) || isNA(fitted) ? naValue : actual - fitted;
}

bool RPNequation::solveForTarget(series &target, int obs)
{
    if (errorPending())
        return false;
    if (obs < 0 || obs >= target.storedElementCount())
        return false;
    double *element = target.storage() + obs;
    if (isNA(*element))
        *element = 0.0;
    if (!bindData())
        return false;
    // The data pointers are taken now: the element is written in place.
    element = target.storage() + obs;
    RPNSearcher searcher(*this);
    double lo = 0.0;
    double hi = 0.0;
    bracketRoot(searcher, lo, hi, element, obs);
    if (errorPending() || isNA(lo) || isNA(hi)) {
        // No bracket: nothing was solved, whatever was tried last.
        *element = naValue;
        return false;
    }
    findRoot(searcher, lo, hi, element, obs, 0.0);
    return !errorPending() && !isNA(*element);
}

} // namespace zolvin
