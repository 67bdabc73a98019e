// expression_services.cpp: the compiled expression as samples and the object core see it.
#include "expr/expression_services.h"

#include "core/dates/sample_services.h"
#include "core/objects/expression_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "expr/scalar_evaluation.h"
#include "series/series_services.h"
#include "series/var_list.h"

#include <algorithm>
#include <memory>
#include <vector>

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
        // The statistics inside keep the sample they were set under: the text
        // comes back with it written into their calls.
        return equation_.compileWithSubstitutions(text, flags, sampleText);
    }
    int largestLag() const override { return equation_.largestLag(); }
    bool bindData() override
    {
        if (!equation_.bindData())
            return false;
        equation_.setBoundsCheck(1);
        return true;
    }
    bool evaluateStatistics() override { return equation_.evaluateStatistics(); }
    double evaluateAt(int obs) override { return evaluateRpnAt(equation_, obs); }

private:
    RPNequation equation_; // the condition
};

std::unique_ptr<CompiledExpression> makeSampleCondition()
{
    return std::make_unique<SampleCondition>();
}

// Integer and scalar arguments through the expression evaluator.
class ExpressionHookOfEvaluator final : public ExpressionHook {
public:
    long evaluateIntegerExpression(const vstring &text) override
    {
        return zolvin::evaluateIntegerExpression(text);
    }
    double evaluateScalarExpression(const vstring &text) override
    {
        return zolvin::evaluateScalarExpression(text);
    }
};

ExpressionHookOfEvaluator hookOfEvaluator;

// The formula of an auto series: an expression compiled against the current
// workfile, evaluated over a stretch of observations.
class AutoSeriesFormula final : public CompiledFormula {
public:
    [[nodiscard]] bool compile(const vstring &text, int flags)
    {
        return equation_.compile(text, flags);
    }
    vstring text() const override { return equation_.text(); }
    var_list &references() override
    {
        var_list *list = equation_.seriesList();
        return list ? *list : none_;
    }
    int largestLag() const override { return equation_.largestLag(); }
    int largestLead() const override
    {
        const var_list *list = equation_.seriesList();
        int largest = 0;
        for (int k = 0; list && k < list->count(); ++k)
            largest = std::max(largest, list->memberLag(k));
        return largest;
    }
    bool evaluate(int first, int count, double *out) override
    {
        if (!equation_.bindData() || !equation_.evaluateStatistics())
            return false;
        // Errors at single observations are cleared: those observations keep
        // what the evaluation gave them.
        std::vector<ObservationError> errors;
        return equation_.evaluateRange(first, count, out, errors);
    }

private:
    RPNequation equation_;         // the compiled formula
    var_list none_{typeSeries, 0}; // the references of a formula without series
};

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
    // Auto series formulas: the extra option compiles with the existing
    // series looked up first.
    std::unique_ptr<CompiledFormula> compileFormula(const vstring &text, bool extraOption) override
    {
        if (errorPending())
            return nullptr;
        auto formula = std::make_unique<AutoSeriesFormula>();
        if (!formula->compile(text, extraOption ? compileExistingSeriesFirst : 0))
            return nullptr;
        return formula;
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
