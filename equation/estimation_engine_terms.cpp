// estimation_engine_terms.cpp: the ARMA and ARCH terms of the engine beyond the list parser:
// an explicit equation's backcast start, compiled text, ARMA coefficients and variance
// equation, and the observations the variance regressors lack.
#include "equation/estimation_engine.h"

#include "core/dates/sample_data.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "expr/rpn_equation.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_cast.h"
#include "series/series_list.h"

#include <algorithm>
#include <string>

namespace zolvin {

vstring EquationEngine::explicitEquationText() const
{
    const vstring *forecasting = equation_.forecastingEquation();
    vstring text = forecasting ? *forecasting : equation_.specification;
    const std::string_view view = text.view();
    const std::size_t open = view.find('[');
    const bool reestimatedMa = open != std::string_view::npos &&
                               view.find("MA", open) != std::string_view::npos &&
                               view.find("BACKCAST") == std::string_view::npos &&
                               view.find("INITMA") == std::string_view::npos;
    if (!reestimatedMa || !equation_.hasEstimates() || view.back() != ']')
        return text;
    // The previous estimation's first observation starts the innovations again.
    const vstring first = command(equation_.results()->sampleText).nextToken();
    if (first.isEmpty())
        return text;
    std::string rewritten(view.substr(0, view.size() - 1));
    rewritten += backcast() ? ",BACKCAST=" : ",INITMA=";
    rewritten += first.view();
    rewritten += "]";
    return vstring(rewritten);
}

bool EquationEngine::finishExplicitParse()
{
    // A compiled text that differs from the specification (a backcast start
    // written in, a comment cut off) becomes the one text of both equations.
    const vstring compiledText = compiled_->text();
    if (equation_.estimationSharing() == Equation::TextSharing::specification &&
        equation_.forecastingSharing() == Equation::TextSharing::estimation &&
        compiledText != equation_.specification)
        equation_.setEstimationEquation(&compiledText);
    coef_list *coefficients = compiled_->coefficientList();
    if (ARMAstruct *terms = arma(); terms && coefficients) {
        coef_list &own = terms->coefficients();
        for (int i = 0; i < own.count(); ++i)
            coefficients->addNameList(own.getMemberText(i), false, false, 0);
    }
    if (errorPending())
        return false;
    vstring names = coefficients ? coefficients->getNamesText(false, true) : vstring();
    const int meanCount = command(names).countTokens();
    if (estimatorType_ == EstimatorKind::arch && !addExplicitVarianceTerms(names))
        return false;
    coefficientCount_ = command(names).countTokens();
    equation_.coefficientNames = names;
    equation_.coefficientLabels.reset();
    if (estimatorType_ != EstimatorKind::arch)
        return true;
    // The mean equation's rows carry their names, the variance rows their labels.
    command scan(names);
    vstring labels;
    for (int i = 0; i < meanCount; ++i)
        labels += scan.nextToken() + " ";
    vstring varianceLabels;
    for (const VarianceTerm &term : parsed_.varianceTerms)
        varianceLabels += term.label + " ";
    equation_.coefficientLabels = labels;
    equation_.varianceLabels = varianceLabels;
    return true;
}

bool EquationEngine::addExplicitVarianceTerms(vstring &names)
{
    parsed_.arch = parseArchOptions(equation_.options);
    parsed_.backcast = true;
    for (const vstring &option : equation_.options)
        if (option == "Z")
            parsed_.backcast = false;
    const vstring *variance =
        equation_.varianceRegressors ? &*equation_.varianceRegressors : nullptr;
    buildVarianceTerms(variance, parsed_);
    // The variance coefficients follow the highest element the equation uses.
    coef_list *coefficients = compiled_->coefficientList();
    int highest = -1;
    for (int i = 0; coefficients && i < coefficients->count(); ++i)
        highest = std::max(highest, coefficients->memberLag(i));
    const int count = static_cast<int>(parsed_.varianceTerms.size());
    for (int i = 0; i < count; ++i) {
        const vstring name("C(" + std::to_string(highest + 2 + i) + ")");
        names += name + " ";
        if (coefficients)
            coefficients->addNameList(name, false, true, 0);
    }
    return !errorPending();
}

void EquationEngine::excludeMissingVarianceRegressors()
{
    if (estimatorType_ != EstimatorKind::arch || !equation_.varianceRegressors || !sample_ ||
        errorPending())
        return;
    // The "@" between permanent and transitory regressors is no member.
    std::string text(equation_.varianceRegressors->view());
    std::replace(text.begin(), text.end(), '@', ' ');
    series_list list(30);
    list.addNameList(vstring(text), false, true, 1, false, false);
    if (errorPending())
        return;
    SeriesColumnVector columns;
    for (int i = 0; i < list.count(); ++i) {
        const auto *s = asSeriesObject(list.getMember(i));
        if (s && s->length() > 0)
            columns.add(std::span<const double>(s->elementAddress(0, 0), s->length()),
                        list.memberLag(i));
    }
    sample_->excludeMissing(columns, nullptr, 0, 0, 9999);
}

} // namespace zolvin
