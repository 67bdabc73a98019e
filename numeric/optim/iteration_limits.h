// iteration_limits.h: the program's current iteration limit and convergence criterion, which
// every optimiser run obeys.
#pragma once

namespace zolvin {

// The pair that bounds every optimiser run. It stands apart from the
// settings: an estimation's options set it for the runs that follow
// without reaching the settings object or file.
struct IterationLimits {
    int maxIterations = 0;    // iterations before a run stops unconverged; > 0
    double convergence = 0.0; // the coefficient-change criterion, in [1e-24, 0.2]
};

// The current pair: the settings' "Max Iterations" and "Convergence" until
// an estimation's options set it.
IterationLimits currentIterationLimits();
// Makes the pair current (an options parse does this, first with the
// settings' values, then with the options' own).
void setCurrentIterationLimits(int maxIterations, double convergence);
// Lets the current pair follow the settings' values again.
void followSettingsIterationLimits();

} // namespace zolvin
