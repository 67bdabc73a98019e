// sample_services.cpp: the defaults of the services samples ask of the higher layers.
#include "core/dates/sample_services.h"

#include "core/text/error_state.h"

namespace zolvin {

namespace {

SampleContext defaultContext;
// Never null: installSampleContext puts the address of defaultContext here when given null, so
// sampleContext can dereference it unchecked.
SampleContext *installedContext = &defaultContext;
// Null means not installed; makeExpression then falls back to MissingCompiler.
ExpressionFactory installedFactory = nullptr;
CommandInContextRunner installedRunner = nullptr;
ScalarMaker installedScalarMaker = nullptr;

// What expressions are without an expression layer: every compilation fails.
class MissingCompiler final : public CompiledExpression {
public:
    bool compileWithSample(vstring &text, int flags, const vstring &sampleText) override
    {
        // Conditions need the expression compiler, which this version lacks.
        setErrorWithText(errNotAvailable, "Sample condition", vstring());
        return false;
    }
    int largestLag() const override { return 0; }
    // Sets no error of its own; the only one this class raises comes from compileWithSample.
    bool bindData() override { return false; }
    bool evaluateStatistics() override { return false; }
    double evaluateAt(int obs) override { return 0.0; }
};

} // namespace

int SampleContext::observationCount()
{
    return 0;
}

sample *SampleContext::currentSample()
{
    return nullptr;
}

nobject *SampleContext::findObject(const vstring &name, int typeFilter)
{
    return nullptr;
}

void SampleContext::markWorkfileModified() {}

SampleContext &sampleContext()
{
    return *installedContext;
}

void installSampleContext(SampleContext *context)
{
    // The previous context is not remembered: after installing A and then B, null brings back
    // defaultContext, not A.
    installedContext = context ? context : &defaultContext;
}

void setExpressionFactory(ExpressionFactory factory)
{
    installedFactory = factory;
}

std::unique_ptr<CompiledExpression> makeExpression()
{
    if (installedFactory) {
        // A factory may itself answer null; control then falls through to MissingCompiler, which
        // keeps the result non-null.
        if (std::unique_ptr<CompiledExpression> expression = installedFactory())
            return expression;
    }
    return std::make_unique<MissingCompiler>();
}

void setCommandInContextRunner(CommandInContextRunner runner)
{
    installedRunner = runner;
}

bool executeCommandInContext(const vstring &commandText, nobject &context)
{
    // Tested before the runner, so an earlier error stays the one reported and no command runs on
    // top of it.
    if (errorPending())
        return false;
    if (!installedRunner) {
        setErrorWithText(errNotAvailable, vstring("Object commands"), vstring());
        return false;
    }
    return installedRunner(commandText, context);
}

void setScalarMaker(ScalarMaker maker)
{
    installedScalarMaker = maker;
}

object *makeScalarObject(double value)
{
    if (!installedScalarMaker) {
        setErrorWithText(errNotAvailable, vstring("Scalars"), vstring());
        return nullptr;
    }
    // The maker's pointer goes to the caller as it is; if the maker answers null, no error is
    // added here.
    return installedScalarMaker(value);
}

} // namespace zolvin
