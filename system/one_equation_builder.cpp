// one_equation_builder.cpp: building and estimating the one-equation system of an equation.
#include "system/one_equation_builder.h"

#include "core/text/command.h"
#include "core/text/error_state.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/coef_list.h"
#include "system/sys_handler.h"
#include "system/system_codes.h"
#include "system/system_object.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace zolvin {

namespace {

// The instruments of an "INST " line; -1 for another line.
int instrumentsOfLine(const vstring &line)
{
    const std::string_view text = line.view();
    if (text.substr(0, 5) != "INST ")
        return -1;
    command rest{vstring(text.substr(5))};
    return rest.countTokens();
}

} // namespace

bool OneEquationSystemBuilder::estimate(Equation &owner, const OneEquationSystem &description,
                                        SystemEstimate &estimate)
{
    if (errorPending())
        return false;
    System system(1, &owner);
    system.ownerNoteLines = description.noteLines;
    int instruments = -1;
    for (const vstring &line : description.lines) {
        instruments = std::max(instruments, instrumentsOfLine(line));
        system.appendLine(line);
    }
    if (description.method)
        system.method = *description.method;
    if (system.method == systemMethodGmmEstimation) {
        system.iterationMode = description.weightingIterations;
        system.quadraticKernel = description.gmm.quadraticKernel;
        system.prewhitening = description.gmm.prewhitening;
        system.bandwidthMethod = description.gmm.bandwidthMode;
        system.fixedBandwidth = description.gmm.bandwidth;
        // The equation's W asks for the time-series (HAC) weighting; without
        // it the equation weights by White's estimate.
        system.whiteCovariance = description.gmm.timeSeriesWeighting ? 0 : 1;
    }
    system.sampleText = command(description.sampleText);
    if (errorPending())
        return false;
    if (instruments >= 0) {
        // The order condition, on the coefficients the set-up collects.
        if (!system.makeHandler())
            return false;
        const int coefficients = system.handler()->results.coefficientCount;
        system.releaseHandler();
        if (instruments + 1 < coefficients) {
            setErrorCode(errInsufficientInstruments);
            return false;
        }
    }
    // The equation's GMM options are read above, in its own meaning: the
    // system's reading of W, Q, N and B= would undo them.
    std::vector<vstring> options(description.options.begin(), description.options.end());
    if (system.method == systemMethodGmmEstimation)
        for (vstring &option : options) {
            const std::string_view text = option.view();
            if (!text.empty() && (text[0] == 'W' || text[0] == 'Q' || text[0] == 'N' ||
                                  (text[0] == 'B' && text.find('=') != std::string_view::npos)))
                option = vstring();
        }
    if (!system.estimate(options))
        return false;
    estimate.covariance = std::move(system.coefficientCovariance);
    if (system.method == systemMethodGmmEstimation)
        estimate.jStatistic = system.jStatistic;
    system.releaseHandler();
    system.clearResults();
    return true;
}

} // namespace zolvin
