// system_endogenous.cpp: the endogenous variables of a system (their group, spreadsheet and graph,
// MAKEENDOG), the Jacobian of its residuals with respect to them (description and values), and
// MAKEMODEL.
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/element_class.h"
#include "expr/rpn_equation.h"
#include "model/equation_set/rpn_array.h"
#include "numeric/matrix/matrix.h"
#include "output/labeled_tables.h"
#include "output/text_object.h"
#include "series/series_list.h"
#include "system/sys_handler.h"
#include "system/system_object.h"
#include "workfile/store/workfile.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace zolvin {

// Gives the endogenous variables as a series list that the caller owns, or null with an error
// pending. Without an estimated text the list comes from systemEndogenousList; otherwise the
// estimated equations are compiled again into the system's own equation set, which is left empty
// afterwards.
std::unique_ptr<series_list> System::endogenousGroup()
{
    if (errorPending())
        return nullptr;
    releaseHandler();
    const TextObject *estimated = estimatedText();
    if (!estimated)
        return systemEndogenousList(false);
    // The equations as estimated, without their instruments.
    TextObject lines(256);
    // Reading a line moves the text object's read cursor, so the const has to go. The cursor is
    // set back to the start first because an earlier reader may have left it elsewhere.
    auto &source = const_cast<TextObject &>(*estimated);
    source.setReadCursor(0);
    while (std::optional<vstring> line = source.readLine(skipEmptyLines, 0)) {
        const std::string_view text = line->view();
        // Estimation stores an equation with its instruments after " @ ", so "Y=C(1)*X @ Z" is
        // compiled as "Y=C(1)*X". A line without the mark is taken whole.
        const std::size_t at = text.find(" @ ");
        lines.appendLine(at == std::string_view::npos ? *line : vstring(text.substr(0, at)));
    }
    equations().clear();
    if (!compileText(lines, equations(), systemEndogenousCompileFlags))
        return nullptr;
    std::unique_ptr<series_list> list = equations().makeVariableList(false);
    equations().clear();
    // A compiled text that names no variable is an error, so a caller never receives an empty list
    // from this path.
    if (list && list->count() == 0)
        setErrorCode(errNoDependentVariables);
    if (errorPending())
        return nullptr;
    return list;
}

void System::makeEndogenousGroup(const vstring &name)
{
    nameOrShowMadeGroup(endogenousGroup(), name);
}

nobject *System::makeSystemModel(std::span<const vstring> options, const vstring &modelName)
{
    if (errorPending())
        return nullptr;
    if (hasEstimates == 0) {
        setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
        return nullptr;
    }
    // The stored estimates go into the coefficients before the model is built. From here on every
    // path has to reach restoreCoefficients, which is why a failure gives a null model and no
    // early return.
    pushEstimates(true);
    nobject *model = errorPending() ? nullptr : makeModel(options, modelName);
    GlobalErrorHolder held; // the coefficients go back whatever the model left pending
    restoreCoefficients();
    return model;
}

namespace {

// The text of element (i, j) of the set's Jacobian: a constant's number, an
// element equation's text, "NA" when left to numeric differences.
vstring jacobianElementText(const SetJacobian &jacobian, int i, int j)
{
    // The set keeps entries only for elements that can differ from zero; an equation that does not
    // contain the variable has no entry and is shown as "0".
    const int e = jacobian.find(i, j);
    if (e < 0)
        return vstring("0");
    const int kind = jacobian.kind(e);
    if (kind == elementConstant) {
        // As the symbolic library writes a number: 1, -0.5.
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", jacobian.value(e));
        return vstring(text);
    }
    if (const RPNequation *element = jacobian.elementEquation(e))
        return element->text();
    return vstring("NA");
}

} // namespace

// Sets up a handler at the estimated coefficients, analyzes the Jacobian and fills either element
// texts or values. A failure along the way skips the later steps but still passes the clean-up
// block, so the coefficients are put back before null is returned.
std::unique_ptr<Table> System::makeJacobianView(bool description, const vstring &observation)
{
    if (errorPending())
        return nullptr;
    vstring title = vstring("Jacobian ") + (description ? "Description" : "Values ");
    releaseHandler();
    pushEstimates(true);
    // A handler that cannot be made counts as zero equations, which skips the whole analysis
    // below.
    const int n = [&] {
        if (!makeHandler())
            return 0;
        return handler_->equationCount();
    }();
    vstring rowLabels;
    // The equations' names as set-up gives them (also before an estimation).
    vstring columnLabels(equationNames);
    if (n > 0)
        columnLabels = vstring(handler_->results.equationNames);
    std::unique_ptr<vstringMatrix> texts;
    std::unique_ptr<Matrix> values;
    RPNArray &set = equations();
    if (n > 0 && set.analyzeJacobian(1)) {
        for (int j = 0; j < n; ++j)
            rowLabels += set.variables()->getMemberText(j) + " ";
        const SetJacobian &jacobian = *set.jacobian();
        if (description) {
            texts = std::make_unique<vstringMatrix>();
            texts->columns = n;
            texts->rows = n;
            texts->strings.resize(static_cast<std::size_t>(n) * n);
            // The texts are stored column by column: with n = 3, element (1, 2) goes to index 2 *
            // 3 + 1 = 7.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    texts->strings[static_cast<std::size_t>(j) * n + i] =
                        jacobianElementText(jacobian, i, j);
        } else {
            (void)set.updateJacobianEntries();
            int obs = handler_->estimationSample().first();
            const workfile *wf = currentWorkfile();
            // Only a Jacobian that is not analytic is tied to a date in the title; for an analytic
            // one the observation argument is ignored and the sample's first observation is used.
            if (!set.isJacobianAnalytic() && wf && !errorPending()) {
                // At an observation the argument names, else at the system sample's first.
                if (!observation.trimmed().isEmpty()) {
                    obs = wf->dates()->textToObs(observation.trimmed());
                    // Observation numbers run from 0 to obsCount() - 1, so a date that parses but
                    // lies outside the workfile is refused here.
                    if (!errorPending() && (obs < 0 || obs >= wf->obsCount()))
                        setErrorCode(errIllegalSample);
                }
                if (!errorPending()) {
                    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
                    const vstring date = wf->dates()->obsToText(obs, 0, 0, dayFirst);
                    const bool dated = wf->dates()->frequency != freqUndated;
                    title += "(t = " + (dated ? "\"" + date + "\"" : date) + ")";
                }
            }
            if (!errorPending() &&
                set.computeJacobian(obs, solverRelativeStep, solverMinimumStep, 0)) {
                values = std::make_unique<Matrix>(n, n);
                // Matrix takes the column first, hence (j, i) for row i and column j.
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j)
                        *values->elementAddress(j, i) = jacobian.valueAt(i, j);
            }
        }
    }
    {
        // The holder keeps a pending error across the clean-up, so the test after this block still
        // sees it.
        GlobalErrorHolder held;
        releaseHandler();
        restoreCoefficients();
    }
    if (errorPending())
        return nullptr;
    if (description)
        return std::make_unique<VStringMatrixTable>(texts.release(), &columnLabels, &rowLabels,
                                                    &title, true);
    return std::make_unique<LabeledMatrixTable>(values.release(), currentWorkfile(), &columnLabels,
                                                &rowLabels, &title, true);
}

} // namespace zolvin
