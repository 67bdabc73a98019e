// model_rows.h: `ModelRows`, the included observations of an ordered or count model as rows:
// the regressor columns over them and the addresses of the coefficients.
#pragma once

#include "core/text/vstring.h"

#include <functional>
#include <span>
#include <vector>

namespace zolvin {

// The rows of a limited dependent model: the included observations, one
// column per regressor over them, the coefficients' addresses.
struct ModelRows {
    std::span<const double> dependent;               // y, one per row
    std::vector<std::span<const double>> regressors; // one column of the rows per regressor
    std::vector<std::vector<double>> copies;         // gathered columns the spans may refer to
    int firstObservation = 0;                        // row 0's observation, without gaps
    std::vector<int> observations;                   // each row's observation; empty: no gaps
    std::vector<double *> coefficients;              // addresses of the current values
    std::function<vstring(int)> dateOf;              // an observation's date, for error details
    int rowCount = 0;

    int observation(int row) const
    {
        return observations.empty() ? firstObservation + row
                                    : observations[static_cast<std::size_t>(row)];
    }
    // Error 612 "Non-positive likelihood value for observation" with the row's date.
    void nonPositiveLikelihood(int row) const;
};

} // namespace zolvin
