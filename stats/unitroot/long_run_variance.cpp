// long_run_variance.cpp: the names of the unit-root tests' spectral methods.
#include "stats/unitroot/long_run_variance.h"

namespace zolvin {

// Maps a spectral method code to its display name, for the kernels and the autoregressive
// estimates alike. The result is a string literal, so callers must not free it; a code without a
// case, such as 8, gives "unknown", not null.
const char *spectralMethodName(int code)
{
    switch (code) {
    case truncatedKernel:
        return "Truncated kernel";
    case tukeyHanningKernel:
        return "Tukey-Hanning kernel";
    case bartlettKernel:
        return "Bartlett kernel";
    case parzenKernel:
        return "Parzen kernel";
    case quadraticSpectralKernel:
        return "Quadratic Spectral kernel";
    case spectralOlsRegression:
        return "Spectral OLS autoregression";
    case spectralOlsDetrended:
        return "Spectral OLS-detrended AR";
    case spectralGlsDetrended:
        return "Spectral GLS-detrended AR";
    default:
        return "unknown";
    }
}

} // namespace zolvin
