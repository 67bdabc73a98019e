// estimation_engine_finish.cpp: the common end of an estimation: the backcast note, the
// forecasting equation's backcast start, and the new results completed.
#include "equation/estimation_engine.h"

#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "expr/rpn_equation.h"
#include "platform/clock/clock.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <string>
#include <string_view>

namespace zolvin {
namespace {

// The text with its bracket's closing "]" preceded by ",word=date": a
// BACKCAST= or INITMA= part already in the bracket gives way to the new one.
vstring withBackcastStart(const vstring &text, const char *word, const vstring &date)
{
    std::string out(text.view());
    const std::size_t open = out.rfind('[');
    if (open == std::string::npos || out.empty() || out.back() != ']')
        return text;
    out.pop_back();
    // The clause the text has already, written with or without blanks after
    // its comma, gives way to the new one.
    for (const char *old : {"BACKCAST=", "INITMA="}) {
        const std::size_t at = out.find(old, open);
        if (at == std::string::npos)
            continue;
        std::size_t from = at;
        while (from > open + 1 && out[from - 1] == ' ')
            --from;
        if (from > open + 1 && out[from - 1] == ',')
            out.erase(from - 1);
    }
    out += ",";
    out += word;
    out += date.view();
    out += "]";
    return vstring(out);
}

} // namespace

ARMAstruct *EquationEngine::arma() const
{
    if (isList_)
        return parsed_.arma.get();
    return compiled_ ? dynamic_cast<ARMAstruct *>(compiled_->armaTerms()) : nullptr;
}

void EquationEngine::addMessage(const vstring &text)
{
    if (results_)
        results_->addMessage(text);
}

void EquationEngine::reportBackcast()
{
    if (errorPending())
        return;
    vstring varianceText;
    if (estimatorType_ == EstimatorKind::arch)
        varianceText = vstring(backcast() ? "Variance backcast: ON" : "Variance backcast: OFF");
    ARMAstruct *terms = arma();
    if (!terms || terms->expandedMaCount() == 0 || !sample_) {
        if (!varianceText.isEmpty())
            addMessage(varianceText);
        return;
    }
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    const auto dateOf = [&](int obs) { return sample_->obsToText(obs, 0, 0, dayFirst); };
    const int first = sample_->first();
    const bool backcasting = terms->backcastInEffect();
    // The next estimation of the equation starts its innovations here again.
    if (const vstring *forecasting = equation_.forecastingEquation()) {
        const vstring rewritten =
            withBackcastStart(*forecasting, backcasting ? "BACKCAST=" : "INITMA=", dateOf(first));
        // A forecasting equation that is the estimation equation's own text
        // changes with it; one that is the specification gets a text of its
        // own, so the specification stays as typed.
        if (equation_.forecastingSharing() == Equation::TextSharing::estimation &&
            equation_.estimationSharing() == Equation::TextSharing::own)
            equation_.setEstimationEquation(&rewritten);
        else
            equation_.setForecastingEquation(&rewritten);
    }
    vstring value("OFF");
    if (backcasting) {
        value = dateOf(first - terms->maxMaLag());
        if (terms->maxMaLag() > 1)
            value += " " + dateOf(first - 1);
    } else if (terms->backcastRequested()) {
        // Backcasting was asked for and refused: an MA root near the unit circle.
        value = vstring("OFF (Roots of MA process too large)");
    }
    if (varianceText.isEmpty())
        addMessage("Backcast: " + value);
    else
        addMessage("MA backcast: " + value + ", " + varianceText);
}

coef_list *EquationEngine::namedCoefficients()
{
    if (errorPending() || !equation_.coefficientNames)
        return nullptr;
    if (namedCoefficients_ && namedCoefficientsText_ == *equation_.coefficientNames)
        return namedCoefficients_.get();
    namedCoefficients_.reset();
    std::unique_ptr<coef_list> made = takeKeptCoefficients(*equation_.coefficientNames);
    if (!made) {
        made = std::make_unique<coef_list>(*equation_.coefficientNames);
        if (errorPending())
            return nullptr;
        keepCoefficients(*equation_.coefficientNames, *made);
    }
    namedCoefficients_ = std::move(made);
    namedCoefficientsText_ = *equation_.coefficientNames;
    return namedCoefficients_.get();
}

std::unique_ptr<coef_list> EquationEngine::releaseCoefficientList()
{
    if (!namedCoefficients_ || !equation_.coefficientNames ||
        namedCoefficientsText_ != *equation_.coefficientNames)
        return nullptr;
    return std::move(namedCoefficients_);
}

bool EquationEngine::finishEstimation()
{
    if (errorPending() || !results_)
        return false;
    reportBackcast();
    coef_list *coefficients = equation_.coefficientNames ? namedCoefficients() : nullptr;
    if (coefficients)
        coefficients->markMembersModified();
    if (residualTarget_)
        residualTarget_->markModified();
    if (errorPending())
        return false;
    results_->timeStamp = platform::programClock().wallSeconds();
    if (coefficients)
        results_->storeCoefficientValues(*coefficients);
    equation_.pruneOptions();
    return !errorPending();
}

} // namespace zolvin
