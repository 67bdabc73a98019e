// model_variable_context.h: what a model variable asks of its model (`ModelVariableContext`) and
// of the equation it is linked to (`ModelEquationLink`), so that variables bind their series
// without knowing the model object.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class sample;
class workfile;

// The rows of the tracking grid and of a variable's series kinds: the active
// scenario, the alternate scenario and the deviations of active from alternate.
inline constexpr int activeScenarioRow = 0;
inline constexpr int alternateScenarioRow = 1;
inline constexpr int deviationsRow = 2;

// One block copy of a stochastic repetition's start: count values from
// `from` to `to` (ModSeries::planRepetitionCopies).
struct RepetitionCopy {
    double *to;
    const double *from;
    int count;
};

// The model as its variables see it: the scenarios in force, the solve options
// that decide which series a solve binds, and the workfile the series live in.
// The model implements it; the variables only query it and never keep what it
// answers beyond one call.
class ModelVariableContext {
public:
    virtual ~ModelVariableContext() = default;

    // The active scenario's alias ("_1"; empty for Actuals) and name.
    virtual vstring activeScenarioAlias() const = 0;
    virtual vstring activeScenarioName() const = 0;
    // Whether the model has an alternate scenario; its alias and name (only
    // read when it has one).
    virtual bool hasAlternateScenario() const = 0;
    virtual vstring alternateScenarioAlias() const = 0;
    virtual vstring alternateScenarioName() const = 0;
    // Whether the scenario of a row (active or alternate) is the first of the
    // model's scenario list, Actuals, whose series are the actual series.
    virtual bool isFirstScenario(int row) const = 0;

    // The solve options: a stochastic solve, and the tracking grid of a row
    // (0 active, 1 alternate, 2 deviations): keep the mean (the value in a
    // deterministic solve), the standard deviation, the bounds.
    virtual bool isStochastic() const = 0;
    virtual bool tracksMean(int row) const = 0;
    virtual bool tracksStandardDeviation(int row) const = 0;
    virtual bool tracksBounds(int row) const = 0;
    // Whether a solve starts every observation from the actual values, also
    // inside an exclusion sample.
    virtual bool initExcludedFromActuals() const = 0;

    // The workfile whose series the variables bind; the current workfile.
    virtual workfile *bindingWorkfile() const = 0;
};

// The equation a variable is linked to: the equation of an endogenous
// variable, or the equation an add factor shifts.
class ModelEquationLink {
public:
    virtual ~ModelEquationLink() = default;

    // Whether the equation's results are kept in the scenario series.
    virtual bool isTracked() const = 0;
    // The equation's number in the model.
    virtual int number() const = 0;
    // The sample in which the scenario of a row (0 active, 1 alternate) keeps
    // the equation's variable at its own values; null when none.
    virtual const sample *exclusionSample(int row) const = 0;
};

} // namespace zolvin
