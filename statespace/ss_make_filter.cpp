// ss_make_filter.cpp: MAKEFILTER, which freezes the estimates of a state-space object into the
// text of a new, unestimated one.
#include "core/objects/nobject.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "equation/representations.h"
#include "platform/clock/clock.h"
#include "statespace/state_space.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string_view>

namespace zolvin {

void StateSpace::makeFilter(const vstring &name)
{
    if (errorPending())
        return;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return;
    }
    auto made = std::make_unique<StateSpace>(1);
    {
        // The estimates stand in the workfile's coefficients while the lines are written; the
        // bracket puts the user's values back whatever happens.
        EstimatedCoefficientScope bracket(*this);
        if (errorPending())
            return;
        // Edits taken back from the window may have cleared the estimates.
        if (estimated == 0) {
            setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
            return;
        }
        const auto when = static_cast<std::time_t>(platform::programClock().wallSeconds());
        const vstring owner = nameText().isEmpty() ? vstring("Untitled") : nameText();
        made->appendLine("' Created from Sspace " + owner + " on " + formatDate(when) + " at " +
                         formatTimeOfDay(when));
        const vstring names = vstring(coefNames).trimmed().upperCased();
        for (std::optional<vstring> line = firstLine(skipEmptyLines); line && !errorPending();
             line = readLine(skipEmptyLines, 0)) {
            const vstring fixed =
                substituteCoefficients(line->upperCased(), names, SubstitutionForm::values)
                    .trimmed();
            command words(fixed);
            const vstring first = words.nextToken();
            if (first.view() == "PARAM" || first.view() == "@PARAM")
                continue;
            made->appendLine(std::string_view());
            made->appendLine(fixed);
        }
        if (errorPending())
            return;
        made->trimBuffer();
    }
    if (errorPending())
        return;
    made->sampleText = sampleText;
    if (!name.trimmed().isEmpty()) {
        vstring upper = name.trimmed();
        upper.upperCaseOutsideQuotes();
        if (made->rename(upper, true, true)) {
            (void)made.release(); // the workfile holds it by its name
            return;
        }
        showErrorIfAny();
    }
    // Unnamed, the new object lives in its window; without one it goes.
    if (made->show(nullptr, 0))
        (void)made.release();
}

} // namespace zolvin
