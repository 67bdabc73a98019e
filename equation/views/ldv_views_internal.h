// ldv_views_internal.h: what the views of binary, ordered, count and censored equations share:
// a fresh engine of the equation for the length of a view, the included observations as rows
// with the fitted index, and the layout constants of their tables.
#pragma once

#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "equation/estimation_engine.h"
#include "equation/model_rows.h"
#include "equation/views/saved_coefficients_internal.h"
#include "output/cell.h"

#include <vector>

namespace zolvin {

class DenseTable;

inline constexpr int ldvLeft = 0;
inline constexpr int ldvRight = cellRightJustified;
inline constexpr int ldvCentred = cellCentred;

// A fresh engine of the equation with its data prepared and the estimates in
// the coefficient elements; when the scope ends the engine is released and
// the coefficients get their earlier values back, whichever way it ends.
class ViewEngine {
public:
    explicit ViewEngine(Equation &equation);
    ~ViewEngine();
    ViewEngine(const ViewEngine &) = delete;
    ViewEngine &operator=(const ViewEngine &) = delete;
    // Null while an error is pending.
    EquationEngine *get() const { return errorPending() ? nullptr : engine_; }

private:
    SavedCoefficients saved_;
    std::unique_ptr<EqHandler> handler_; // released before the coefficients come back
    EquationEngine *engine_ = nullptr;   // the handler as the equation's own engine
};

// The included observations of a binary or ordered equation as rows: the
// dependent values, the regressor columns and the index x'b of the
// estimates (the first regressor-count values of the results).
struct LdvRows {
    ModelRows rows;
    std::vector<double> index;
    std::vector<double> estimates;
    int regressorCount() const { return static_cast<int>(rows.regressors.size()); }
};

// The rows of the engine's estimation sample. False with the error pending.
[[nodiscard]] bool gatherLdvRows(Equation &equation, EquationEngine &engine, LdvRows &out);

// Error 77 "Not available with this estimation method" unless the equation
// is of one of the kinds; false then.
[[nodiscard]] bool requireEstimator(const Equation &equation,
                                    std::initializer_list<EstimatorKind> kinds);

// Error 624 saying the estimates lack the statistics the view reads.
void reportMissingStatistics();

// A new table of the size with the equation's output header written from row
// 0; row comes back past the header.
std::unique_ptr<DenseTable> makeViewTable(const Equation &equation, int columns, int rows,
                                          int defaultWidth, int &row);

} // namespace zolvin
