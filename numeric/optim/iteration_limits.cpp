// iteration_limits.cpp: the program's current iteration limit and convergence criterion.
#include "numeric/optim/iteration_limits.h"

#include "core/settings/zolvin_ini.h"

#include <optional>

namespace zolvin {

namespace {

// The pair an options parse set; none while the settings' values govern.
std::optional<IterationLimits> &setLimits()
{
    static std::optional<IterationLimits> limits;
    return limits;
}

} // namespace

IterationLimits currentIterationLimits()
{
    if (setLimits())
        return *setLimits();
    const TZolvinIni &settings = zolvinIni();
    return {settings.maxIterations, settings.convergenceTolerance};
}

void setCurrentIterationLimits(int maxIterations, double convergence)
{
    setLimits() = IterationLimits{maxIterations, convergence};
}

void followSettingsIterationLimits()
{
    setLimits().reset();
}

} // namespace zolvin
