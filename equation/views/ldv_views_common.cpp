// ldv_views_common.cpp: the engine, rows and table start shared by the views of binary,
// ordered, count and censored equations.
#include "equation/views/ldv_views_internal.h"

#include "equation/estimation_results.h"
#include "output/dense_table.h"
#include "series/coef_list.h"

namespace zolvin {

// saved_ is built in the initializer, so the coefficient values are kept before makeHandler
// prepares its engine. An early return leaves engine_ null, and callers learn of it through get().
ViewEngine::ViewEngine(Equation &equation) : saved_(equation)
{
    if (errorPending())
        return;
    handler_ = equation.makeHandler(true, false, 1);
    if (!handler_)
        return;
    engine_ = dynamic_cast<EquationEngine *>(handler_.get());
    if (!engine_)
        setErrorWithCStrings(errInternal, "", "the view needs the equation's own engine");
}

ViewEngine::~ViewEngine()
{
    // The engine goes while saved_ still exists; the coefficients are put back only when saved_ is
    // destroyed, after this body.
    handler_.reset();
}

bool gatherLdvRows(Equation &equation, EquationEngine &engine, LdvRows &out)
{
    const EqEstimates *results = equation.results();
    if (errorPending() || !results || !equation.coefficientNames)
        return false;
    coef_list coefficients(*equation.coefficientNames);
    if (errorPending() ||
        !engine.gatherModelRows(out.rows, coefficients, engine.coefficientCount()))
        return false;
    const int p = out.regressorCount();
    // More values than regressors are fine, since limit points may follow the slopes; fewer would
    // make the sum below read past the end.
    if (static_cast<int>(results->values().size()) < p) {
        setErrorWithCStrings(errInternal, "", "estimates fewer than the regressors");
        return false;
    }
    out.estimates = results->values();
    out.index.assign(static_cast<std::size_t>(out.rows.rowCount), 0.0);
    for (int row = 0; row < out.rows.rowCount; ++row) {
        // With estimates 0.5 and 2 and a row holding 1 and 3, z is 0.5 + 6 = 6.5. With no
        // regressors the index stays 0.
        double z = 0;
        for (int j = 0; j < p; ++j)
            z += out.rows.regressors[static_cast<std::size_t>(j)][static_cast<std::size_t>(row)] *
                 out.estimates[static_cast<std::size_t>(j)];
        out.index[static_cast<std::size_t>(row)] = z;
    }
    return true;
}

bool requireEstimator(const Equation &equation, std::initializer_list<EstimatorKind> kinds)
{
    for (const EstimatorKind kind : kinds)
        if (equation.estimatorType() == kind)
            return true;
    setErrorWithText(errNotWithThisMethod, vstring(), vstring());
    return false;
}

void reportMissingStatistics()
{
    setErrorWithText(errNoCategoryStatistics, vstring(), vstring());
}

std::unique_ptr<DenseTable> makeViewTable(const Equation &equation, int columns, int rows,
                                          int defaultWidth, int &row)
{
    auto table = std::make_unique<DenseTable>(columns, rows, defaultWidth, false);
    row = 0;
    equation.writeOutputHeader(*table, row);
    // A failed header drops the half-made table, so the caller gets null with the error still
    // pending.
    if (errorPending())
        return nullptr;
    return table;
}

} // namespace zolvin
