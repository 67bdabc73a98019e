// specification_texts.cpp: writing a list specification back as equations, names and labels.
#include "equation/specification_texts.h"

#include "core/text/command.h"
#include "equation/equation_object.h"
#include "equation/estimator_types.h"

#include <array>
#include <charconv>
#include <string>

namespace zolvin {
namespace {

// Hands out C(1), C(2), ... in turn.
class CoefficientNames {
public:
    // The count is raised before it is written, so the first call gives C(1) and each later call
    // the next number, whether or not the caller uses the text.
    vstring next() { return vstring(std::string_view("C(" + std::to_string(++used_) + ")")); }

private:
    int used_ = 0;
};

bool isConstant(const vstring &text)
{
    return text == "C" || text == "c";
}

// The parentheses go on before the lag, so that the lag covers a whole expression: X+Y at lag -1
// reads (X+Y)(-1). Lag 0 adds no suffix.
vstring lagged(const vstring &seriesText, int lag)
{
    vstring text = seriesText;
    text.parenthesizeUnlessName();
    if (lag == 0)
        return text;
    return text + vstring(std::string_view("(" + std::to_string(lag) + ")"));
}

// The lag written after a series (X(-1) gives -1 and X), else 0 and the text.
int splitLag(const vstring &text, vstring &base)
{
    base = text;
    // The split works on a copy. A head as long as the text afterwards means that no argument list
    // was cut off, and then base keeps the whole text.
    vstring head = text;
    std::array<vstring, 4> slots;
    splitArguments(head, slots.data(), 4);
    int lag = 0;
    const std::string_view s = slots[0].view();
    if (head.length() == text.length() || s.empty() || !slots[1].isEmpty())
        return 0;
    // The number must fill the whole argument: -1 is a lag, while 1+2 stops at the plus sign and
    // leaves the text unsplit with lag 0.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), lag);
    if (ec != std::errc() || end != s.data() + s.size())
        return 0;
    base = head;
    return lag;
}

vstring armaLabel(const char *kind, int lag)
{
    return vstring(std::string_view(std::string(kind) + "(" + std::to_string(lag) + ")"));
}

} // namespace

vstring pdlVariableName(int j)
{
    return vstring(std::string_view("PDL0" + std::to_string(j)));
}

RepresentationTexts listRepresentations(const ParsedList &parsed, EstimatorKind estimatorType,
                                        int methodCode)
{
    RepresentationTexts texts;
    // Room for the expanded PDL lags is counted here because the forecasting equation names them
    // after the coefficients that are estimated.
    const int nameCount = parsed.coefficientCount + parsed.pdlLagTotal;
    for (int i = 1; i <= nameCount; ++i)
        texts.coefficientNames += vstring(std::string_view("C(" + std::to_string(i) + ") "));
    CoefficientNames names;

    texts.dependent = parsed.members.empty() ? vstring() : parsed.members.front();
    vstring equation = texts.dependent + " = ";
    const char *closing = "";
    if (estimatorType == EstimatorKind::binary) {
        closing = "))";
        equation += methodCode == methodProbit    ? "1-@CNORM(-("
                    : methodCode == methodExtreme ? "1-@CEXTREME(-("
                                                  : "1-@LOGIT(-(";
    } else if (estimatorType == EstimatorKind::count) {
        closing = ")";
        equation += "@EXP(";
    }
    const std::size_t m = parsed.members.size() - 1;
    for (std::size_t i = 1; i <= m; ++i) {
        vstring term = parsed.members[i];
        // The label takes the member as it was written, before parentheses are added for the
        // product.
        texts.coefficientLabels += term + " ";
        term.parenthesizeUnlessName();
        equation += names.next();
        // A constant is its coefficient alone, so the members Y C X give Y = C(1) + C(2)*X.
        if (!isConstant(term))
            equation += "*" + term;
        if (i != m)
            equation += " + ";
    }
    if (m == 0)
        equation += "0";
    const bool hasPdl = !parsed.pdlTerms.empty();
    // Copied before the closing parentheses are added, so that the expanded lags can still be put
    // inside the distribution function or @EXP.
    vstring forecasting = hasPdl ? equation : vstring();
    equation += closing;
    for (int j = 1; j <= parsed.pdlCoefficientTotal; ++j) {
        const vstring variable = pdlVariableName(j);
        texts.coefficientLabels += variable + " ";
        equation += " + " + names.next() + "*" + variable;
    }

    vstring bracket;
    if (parsed.arma) {
        const ARMAstruct &arma = *parsed.arma;
        bracket = " + [";
        // Label and name are written in the same step, which keeps the label rows in the order of
        // the coefficient numbers. Each term leaves a comma, and the last one gives way to the
        // closing bracket.
        const auto addTerms = [&](const char *kind, int first, int count) {
            for (int slot = first; slot < first + count; ++slot) {
                const vstring label = armaLabel(kind, arma.lag(slot));
                texts.coefficientLabels += label + " ";
                bracket += label + "=" + names.next() + ",";
            }
        };
        addTerms("AR", 0, arma.arCount());
        addTerms("SAR", arma.sarStart(), arma.sarCount());
        addTerms("MA", arma.maStart(), arma.maCount());
        addTerms("SMA", arma.smaStart(), arma.smaCount());
        bracket = bracket.left(bracket.length() - 1) + "]";
    }
    equation += bracket;

    if (estimatorType == EstimatorKind::arch) {
        vstring labels;
        for (const VarianceTerm &term : parsed.varianceTerms) {
            labels += term.label + " ";
            // The name is taken and dropped: variance coefficients do not appear in the equation
            // text, but their numbers must be used up before the PDL lags are named.
            names.next();
        }
        texts.varianceLabels = labels;
    }

    if (hasPdl) {
        for (const PdlTerm &term : parsed.pdlTerms) {
            texts.coefficientLabels += "@ ";
            // The term's own lag, then that lag less 1 .. lags.
            vstring base;
            const int ownLag = splitLag(term.seriesText, base);
            // Both ends count, so X(-1) with 2 lags gives X(-1), X(-2) and X(-3). With two
            // regressors, three PDL variables and no ARMA or variance terms, these become C(6),
            // C(7) and C(8).
            for (int lag = ownLag; lag >= ownLag - term.lags; --lag) {
                const vstring text = lagged(base, lag);
                texts.coefficientLabels += text + " ";
                forecasting += " + " + names.next() + "*" + text;
            }
        }
        forecasting += closing;
        forecasting += bracket;
        texts.forecastingEquation = forecasting;
    }
    texts.estimationEquation = equation;
    return texts;
}

void storeRepresentations(Equation &equation, const RepresentationTexts &texts)
{
    equation.dependentText = texts.dependent;
    equation.coefficientNames = texts.coefficientNames;
    equation.coefficientLabels = texts.coefficientLabels;
    // Without new variance labels the equation keeps the ones it has.
    if (texts.varianceLabels)
        equation.varianceLabels = *texts.varianceLabels;
    equation.setEstimationEquation(&texts.estimationEquation);
    equation.setForecastingEquation(texts.forecastingEquation ? &*texts.forecastingEquation
                                                              : nullptr);
}

} // namespace zolvin
