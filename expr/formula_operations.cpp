// formula_operations.cpp: the interpreter's kernels of the operations with domain limits, with
// their errors raised as the interpreter raises them.
#include "expr/formula_operations.h"

#include "expr/opcode_kernels_internal.h"

namespace zolvin {

namespace {

// The kernel's value, with its error (when it reported one) set.
double raised(double value, int error)
{
    if (error)
        kernels::raiseKernelError(error);
    return value;
}

} // namespace

double formulaPower(double base, double exponent)
{
    int error = 0;
    const double value = kernels::power(base, exponent, error);
    return raised(value, error);
}

double formulaArcFunction(double x, bool cosine)
{
    int error = 0;
    const double value = kernels::arcFunction(x, cosine, error);
    return raised(value, error);
}

double formulaModulus(double x, double y)
{
    int error = 0;
    const double value = kernels::modulus(x, y, error);
    return raised(value, error);
}

} // namespace zolvin
