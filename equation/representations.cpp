// representations.cpp: the representations view of an equation (its estimation command, its
// estimation and forecasting equations and the forecasting equation with the estimates put in)
// and the substitution of coefficients in an equation text.
#include "equation/representations.h"

#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "equation/equation_object.h"
#include "numeric/matrix/vector.h"
#include "output/text_object.h"
#include "series/coef_list.h"

#include <cctype>
#include <memory>
#include <sstream>
#include <string>

namespace zolvin {

namespace {

// Room the representations text is made with; it grows when a text needs more.
constexpr int representationsRoom = 5000;
// The rule under each heading.
constexpr const char *headingRule = "=====================";

// Whether the character ends a longer name when it stands before a coefficient's name.
bool continuesName(char c)
{
    return std::isupper(static_cast<unsigned char>(c)) ||
           std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// Whether the first character after position at that is not a blank is "^".
bool powerFollows(const std::string &text, std::size_t at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at < text.size() && text[at] == '^';
}

// Replaces every occurrence of pattern by replacement until none is left.
void replaceUntilGone(std::string &text, const std::string &pattern, const std::string &replacement)
{
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern))
        text.replace(at, pattern.size(), replacement);
}

// The names text without its "@" separators.
vstring namesWithoutSeparators(const vstring &names)
{
    std::string kept;
    std::istringstream words{std::string(names.view())};
    for (std::string name; words >> name;)
        if (name != "@")
            kept += (kept.empty() ? "" : " ") + name;
    return vstring(std::string_view(kept));
}

// A heading, its rule, the text and an empty line.
void appendBlock(TextObject &text, const char *heading, const vstring &body)
{
    text.appendLine(heading);
    text.appendLine(headingRule);
    text.appendLine(body);
    text.appendLine("");
}

} // namespace

vstring substituteCoefficients(const vstring &text, const vstring &names, SubstitutionForm form)
{
    if (errorPending())
        return text;
    // 1. The coefficient elements, each once.
    coef_list list(1);
    list.addNameList(namesWithoutSeparators(names), false, false, 1);
    if (errorPending())
        return text;
    Vector values(list.count() > 0 ? list.count() : 1);
    list.getRow(values);
    if (errorPending())
        return text;
    // 2. Each coefficient's occurrences, left to right, the search going on after what was put in.
    std::string result(text.view());
    for (int i = 0; i < list.count(); ++i) {
        const std::string name(list.getMemberText(i).view());
        if (name.empty())
            continue;
        const double value = values.storage()[i];
        std::string inserted = form == SubstitutionForm::values
                                   ? std::string(formatNumber(value).view())
                                   : "@COEF(" + std::to_string(i + 1) + ")";
        for (std::size_t at = result.find(name); at != std::string::npos;
             at = result.find(name, at)) {
            if (at > 0 && continuesName(result[at - 1])) {
                at += name.size();
                continue;
            }
            std::string put = inserted;
            // A negative base written bare would read as the negated power.
            if (form == SubstitutionForm::values && !put.empty() && put.front() == '-' &&
                powerFollows(result, at + name.size()))
                put = "(" + put + ")";
            result.replace(at, name.size(), put);
            at += put.size();
        }
    }
    // 3. The sign pairs the values leave.
    if (form == SubstitutionForm::values) {
        replaceUntilGone(result, "--", "+");
        replaceUntilGone(result, "- -", "+ ");
        replaceUntilGone(result, "+-", "-");
        replaceUntilGone(result, "+ -", "- ");
    }
    return vstring(std::string_view(result));
}

vstring Equation::substitutedEquationText(int form)
{
    const vstring *forecasting = forecastingEquation();
    if (errorPending() || !hasEstimates() || !forecasting)
        return vstring();
    std::unique_ptr<coef_list> savedList;
    std::unique_ptr<Vector> savedValues;
    updateCoefficients(1, savedList, savedValues);
    const vstring text = substituteCoefficients(*forecasting, coefficientNames.value_or(vstring()),
                                                form == 0 ? SubstitutionForm::values
                                                          : SubstitutionForm::placeholders);
    restoreCoefficients(savedList, savedValues);
    return text;
}

TextObject *Equation::representationsText()
{
    auto text = std::make_unique<TextObject>(representationsRoom);
    if (errorPending())
        return nullptr;
    // 1-2. The note of an unestimated equation; nothing more without a specification.
    if (!hasEstimates()) {
        text->appendLine("Equation does not have estimates");
        text->appendLine("");
    }
    if (specification.trimmed().isEmpty())
        return text.release();
    // 3. The command that estimates it.
    vstring commandLine = estimationCommandText() + " " + specification;
    const EstimatorKind type = estimatorType();
    if ((type == EstimatorKind::twoStage || type == EstimatorKind::gmm) && instruments)
        commandLine += " @ " + *instruments;
    else if (type == EstimatorKind::arch && varianceRegressors)
        commandLine += " @ " + *varianceRegressors;
    appendBlock(*text, "Estimation Command:", commandLine);
    // 4-6. The equations, and the forecasting one with the estimates.
    const vstring *estimation = estimationEquation();
    if (estimation)
        appendBlock(*text, "Estimation Equation:", *estimation);
    const vstring *forecasting = forecastingEquation();
    if (forecasting && !(estimation && *forecasting == *estimation))
        appendBlock(*text, "Forecasting Equation:", *forecasting);
    if (forecasting && hasEstimates())
        appendBlock(*text, "Substituted Coefficients:", substitutedEquationText(0));
    if (errorPending())
        return nullptr;
    return text.release();
}

nobject *Equation::makeRepresentationText(int form)
{
    if (errorPending() || !hasEstimates() || !forecastingEquation())
        return nullptr;
    auto text = std::make_unique<TextObject>(representationsRoom);
    text->appendLine(substitutedEquationText(form));
    text->appendLine("");
    if (errorPending())
        return nullptr;
    return text.release();
}

} // namespace zolvin
