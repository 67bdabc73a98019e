// long_run_variance.h: the spectral methods of the unit-root tests: the kernels of the numeric
// library's long-run variance (numeric/longrun/long_run_covariance.h) and the autoregressive
// spectral estimates, with the names under which they appear in output.
#pragma once

#include "numeric/longrun/long_run_covariance.h"

namespace zolvin {

// Spectral method codes beyond the kernels (0 .. 4) of the unit-root settings.
inline constexpr int spectralOlsRegression = 5; // AR spectral, OLS test regression
inline constexpr int spectralOlsDetrended = 6;  // AR spectral, OLS-detrended data
inline constexpr int spectralGlsDetrended = 7;  // AR spectral, GLS-detrended data

// The bandwidth method beyond the fixed value and the Andrews and Newey-West
// rules: the lag of an autoregressive spectral estimate chosen by a criterion.
inline constexpr int criterionLagMethod = 4;

// "Bartlett kernel", "Spectral OLS autoregression", ...; "unknown" for
// another code.
const char *spectralMethodName(int code);

} // namespace zolvin
