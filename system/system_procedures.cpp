// system_procedures.cpp: procedures of a system at its estimates: MAKERESIDS (the residuals as
// workfile series, one per equation, gathered in a group) and the Wald test.
#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/object.h"
#include "core/objects/program_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/views/graph_builder.h"
#include "equation/views/wald_view.h"
#include "output/dense_table.h"
#include "series/series.h"
#include "series/series_list.h"
#include "system/sys_handler.h"
#include "system/system_object.h"
#include "system/system_stack.h"
#include "workfile/store/workfile.h"

#include <array>
#include <memory>
#include <vector>

namespace zolvin {

// Turns a system's stored estimates into residual series, residual graphs and Wald tests. Each
// System method here stops early without estimates, calls pushEstimates before its work and
// restoreCoefficients after it, whether or not the work succeeded. The two residual methods make a
// handler in between and pass it to makeSystemResidualGroup, which fills one series per equation
// from a SystemStack; the handler is released before the coefficients are restored. Failures
// travel in the pending error state, so a null result goes with a check of errorPending().
std::unique_ptr<series_list> makeSystemResidualGroup(SysHandler &handler, const vstring &names)
{
    if (errorPending())
        return nullptr;
    SystemStack stack(handler);
    if (!stack.computeResiduals(true))
        return nullptr;
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    const int n = handler.equationCount();
    auto group = std::make_unique<series_list>(n);
    if (!names.trimmed().isEmpty())
        group->addNameList(names, true, false, 0, false, false);
    // Kept outside the loop and passed by address, so the name search can carry on from one series
    // to the next.
    int counter = 1;
    // Fills up what the names left open: with 3 equations and one name given, two RESID series are
    // added here.
    while (!errorPending() && group->count() < n) {
        const vstring name = wf->makeUniqueName(vstring("RESID"), &counter);
        // Held by a unique_ptr until insertMember gets it, so a series whose construction left an
        // error is deleted by the break.
        auto made = std::make_unique<series>(name, true, true);
        if (errorPending())
            break;
        (void)group->insertMember(made.release(), 0, false, -1, true);
    }
    if (errorPending())
        return nullptr;
    // Only the observations each equation's sample holds; the others keep their values.
    const std::span<const int> positions = stack.positions();
    // The residuals are stacked equation by equation in blocks of observationCount() values.
    const std::span<const double> e = stack.residuals();
    const int length = stack.observationCount();
    // Bounded by both counts, because the name list decides how many members the group got before
    // the loop above.
    for (int i = 0; i < n && i < group->count(); ++i) {
        const sample &own = handler.equationSample(i);
        const var_list::MemberColumn target = group->memberColumn(i);
        for (int k = 0; k < length; ++k) {
            const int obs = positions[static_cast<std::size_t>(k)];
            if (!own.isIncluded(obs))
                continue;
            // With blocks of 30, equation 1 at k = 4 reads e[34]. The cast comes first so that the
            // product is formed in size_t. An observation for which the column gives no cell is
            // skipped.
            if (double *cell = target.at(obs))
                *cell = e[static_cast<std::size_t>(i) * length + k];
        }
    }
    group->setOptionByte(0, 1);
    group->markMembersModified();
    return group;
}

void System::makeResiduals(const vstring &names, std::span<const vstring> options)
{
    if (errorPending())
        return;
    if (hasEstimates == 0) {
        setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
        return;
    }
    vstring upperNames = names;
    upperNames.upperCaseOutsideQuotes();
    releaseHandler();
    // From here to restoreCoefficients there must be no early return, or the pushed estimates
    // would stay in place; errors are looked at only afterwards.
    pushEstimates(true);
    std::unique_ptr<series_list> group;
    if (makeHandler())
        group = makeSystemResidualGroup(*handler_, upperNames);
    releaseHandler();
    restoreCoefficients();
    if (errorPending() || !group)
        return;
    const bool inProgram = programState().programRunning;
    // getOptionValueOfLetter gets a bare pointer with no length, so the options are copied into a
    // full-sized array: missing ones stay empty and surplus ones are dropped.
    std::array<vstring, optionSlotCount> slots;
    for (std::size_t i = 0; i < options.size() && i < slots.size(); ++i)
        slots[i] = options[i];
    const vstring groupName = getOptionValueOfLetter('N', slots.data());
    if (!groupName.isEmpty()) {
        // When the name is refused, the error is shown and the group is still offered in a window.
        // If that fails too, the unique_ptr deletes the group on return.
        if (!group->rename(groupName, true, true)) {
            showPendingError();
            if (group->show(nullptr, 0))
                (void)group.release(); // its window holds it
            return;
        }
        series_list *named = group.release(); // the workfile holds it by its name
        if (!inProgram)
            (void)named->show(nullptr, 0);
        return;
    }
    // Untitled: shown in its window, or dropped while a program runs (the series stay).
    if (!inProgram && group->show(nullptr, 0))
        (void)group.release();
}

// Returns a graph the caller owns, or null with an error pending. The residual series are created
// in the workfile only to feed the graph builder and are taken out again before returning.
viewObject *System::makeResidualGraphs()
{
    if (errorPending())
        return nullptr;
    if (hasEstimates == 0) {
        setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
        return nullptr;
    }
    releaseHandler();
    pushEstimates(true);
    std::unique_ptr<series_list> group;
    std::unique_ptr<sample> over;
    if (makeHandler()) {
        group = makeSystemResidualGroup(*handler_, vstring());
        over = std::make_unique<sample>(handler_->estimationSample());
    }
    std::unique_ptr<viewObject> graph;
    // A non-null group implies that makeHandler succeeded, so `over` is set whenever it is
    // dereferenced below.
    if (group && !errorPending()) {
        // The bands at the equations' standard errors of regression.
        std::vector<double> bands;
        for (int i = 0; i < group->count(); ++i)
            bands.push_back(regressionStandardError(i));
        GraphBuilder &builder = graphBuilder();
        const int made =
            builder.makeMultipleResidGraph(*group, vstring(equationNames), bands, *over);
        if (made >= 0 && !errorPending())
            graph = builder.finishGraph(made);
    }
    {
        // The residual series were only for the graph.
        GlobalErrorHolder held;
        // The member pointers are collected first because they can be reached only through the
        // group, which is then destroyed before its series are.
        if (group) {
            std::vector<series *> members;
            for (int i = 0; i < group->count(); ++i)
                members.push_back(dynamic_cast<series *>(group->getMember(i)));
            group.reset();
            for (series *member : members) {
                if (!member)
                    continue;
                // While a program runs, the series leaves the workfile at once but its release is
                // left to the program hook.
                if (programState().programRunning) {
                    (void)member->removeFromWorkfile();
                    programHook().releaseObjectLater(member);
                } else {
                    (void)releaseObject(member);
                }
            }
        }
        (void)dropRecoverableError();
        releaseHandler();
        restoreCoefficients();
    }
    return errorPending() ? nullptr : graph.release();
}

std::unique_ptr<DenseTable> System::waldTest(const vstring &restrictions)
{
    if (errorPending())
        return nullptr;
    if (hasEstimates == 0 || !coefficientCovariance) {
        setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
        return nullptr;
    }
    pushEstimates(true);
    std::unique_ptr<DenseTable> table;
    if (!errorPending())
        table =
            computeWaldTest(restrictions, *coefficientCovariance, vstring(coefficientNames), 0,
                            "System: " + (nameText().isEmpty() ? vstring("Untitled") : nameText()));
    GlobalErrorHolder held; // the coefficients go back whatever the test left pending
    restoreCoefficients();
    return table;
}

} // namespace zolvin
