// one_equation_system.cpp: the GMM options of an equation and the default hook of the
// one-equation system, which answers that systems are not available yet.
#include "equation/one_equation_system.h"

#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "equation/estimator_types.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace zolvin {
namespace {

OneEquationSystemHook *&installedSystemHook()
{
    static OneEquationSystemHook *hook = nullptr;
    return hook;
}

// The whole text as an integer with an optional sign; none otherwise or
// beyond the int range.
std::optional<int> wholeInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The bandwidth option's value (the text after "B="): the mode, and the
// bandwidth of the fixed mode (Andrews and variable leave it as it was).
void readBandwidth(std::string_view value, GmmOptions &options)
{
    if (value == "A") {
        options.bandwidthMode = 1;
        return;
    }
    if (value == "V") {
        options.bandwidthMode = 2;
        return;
    }
    options.bandwidthMode = 0;
    const std::optional<int> fixed = wholeInteger(value);
    options.bandwidth = !fixed ? -1 : std::max(*fixed, 0);
}

} // namespace

GmmOptions parseGmmOptions(std::span<const vstring> options)
{
    GmmOptions parsed;
    for (const vstring &option : options) {
        const std::string_view text = option.view();
        if (text.empty())
            continue;
        switch (std::toupper(static_cast<unsigned char>(text.front()))) {
        case 'B': {
            const std::size_t equals = text.find('=');
            readBandwidth(equals == std::string_view::npos ? std::string_view()
                                                           : text.substr(equals + 1),
                          parsed);
            break;
        }
        case 'N':
            parsed.prewhitening = 1;
            break;
        case 'Q':
            parsed.quadraticKernel = 1;
            break;
        case 'W':
            parsed.timeSeriesWeighting = 1;
            break;
        default:
            break;
        }
    }
    return parsed;
}

bool OneEquationSystemHook::estimate(Equation &owner, const OneEquationSystem &, SystemEstimate &)
{
    const char *feature = owner.estimatorType() == EstimatorKind::gmm
                              ? "GMM estimation"
                              : "Estimation of explicit equations with ARMA terms";
    setErrorWithText(errNotAvailable, vstring(feature), vstring());
    return false;
}

OneEquationSystemHook &oneEquationSystemHook()
{
    static OneEquationSystemHook defaultHook;
    OneEquationSystemHook *hook = installedSystemHook();
    return hook ? *hook : defaultHook;
}

void installOneEquationSystemHook(OneEquationSystemHook *hook)
{
    installedSystemHook() = hook;
}

} // namespace zolvin
