// saved_coefficients_internal.h: the guard that puts an equation's estimates into its coefficient
// vectors for a test and the earlier values back when the test ends, whichever way it ends.
#pragma once

#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "numeric/matrix/vector.h"
#include "series/coef_list.h"

#include <memory>

namespace zolvin {

// Made at the start of a test: the equation's coefficient vectors (and C(1)
// to C(99)) are saved and hold the estimates. Gone at its end: the saved
// values are written back, also while an error is pending (the error stays).
class SavedCoefficients {
public:
    explicit SavedCoefficients(Equation &equation)
    {
        equation.updateCoefficients(2, list_, values_);
    }
    ~SavedCoefficients()
    {
        GlobalErrorHolder held;
        Equation::restoreCoefficients(list_, values_);
    }
    SavedCoefficients(const SavedCoefficients &) = delete;
    SavedCoefficients &operator=(const SavedCoefficients &) = delete;

private:
    std::unique_ptr<coef_list> list_; // the elements saved; null when nothing was saved
    std::unique_ptr<Vector> values_;  // their values before the test
};

} // namespace zolvin
