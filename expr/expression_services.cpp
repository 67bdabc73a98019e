// expression_services.cpp: the compiled expression as samples and the object core see it.
#include "expr/expression_services.h"

#include "core/dates/sample_services.h"
#include "core/objects/expression_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "expr/scalar_evaluation.h"
#include "series/series_services.h"

#include <memory>

namespace zolvin {

namespace {

// A sample's IF condition: an expression compiled against the current
// workfile and evaluated observation by observation.
class SampleCondition final : public CompiledExpression {
public:
    bool compileWithSample(vstring &text, int flags, const vstring &sampleText) override
    {
        if (errorPending())
            return false;
        const int comment = findCommentStart(text.view());
        if (comment > 0)
            text = text.left(comment - 1);
        text.trim();
        if (text.isEmpty())
            return true;
        return equation_.compile(text, flags);
    }
    int largestLag() const override { return equation_.largestLag(); }
    bool bindData() override
    {
        if (!equation_.bindData())
            return false;
        equation_.setBoundsCheck(1);
        return true;
    }
    // The whole-sample statistics are refused when compiled: nothing to compute.
    bool evaluateStatistics() override { return !errorPending(); }
    double evaluateAt(int obs) override { return evaluateRpnAt(equation_, obs); }

private:
    RPNequation equation_; // the condition
};

std::unique_ptr<CompiledExpression> makeSampleCondition()
{
    return std::make_unique<SampleCondition>();
}

// Integer arguments through the expression evaluator.
class ExpressionHookOfEvaluator final : public ExpressionHook {
public:
    long evaluateIntegerExpression(const vstring &text) override
    {
        return zolvin::evaluateIntegerExpression(text);
    }
};

ExpressionHookOfEvaluator hookOfEvaluator;

// FILL items and the lag and difference items of member texts through the evaluator.
class SeriesExpressionOfEvaluator final : public SeriesExpressionHook {
public:
    double evaluateScalarExpression(const vstring &text) override
    {
        return zolvin::evaluateScalarExpression(text);
    }
    long evaluateIntegerExpression(const vstring &text) override
    {
        return zolvin::evaluateIntegerExpression(text);
    }
};

SeriesExpressionOfEvaluator seriesHookOfEvaluator;

} // namespace

void installExpressionServices()
{
    setExpressionFactory(makeSampleCondition);
    installExpressionHook(&hookOfEvaluator);
    installSeriesExpressionHook(&seriesHookOfEvaluator);
}

} // namespace zolvin
