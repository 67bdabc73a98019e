// logl_views.cpp: the likelihood object's derivative views: the check of the @DERIV series
// against numeric derivatives, the gradient summary with its Newton direction, the
// per-observation gradients as a sheet, a graph or named series with their group.
#include "system/logl_handler.h"
#include "system/logl_object.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/window_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/views/graph_builder.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "output/group_spreadsheet.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "system/logl_text.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace zolvin {

namespace {

// Room of a list of gradient series.
constexpr int loglGradientRoom = 30;
// Point size of the gradient graph's title.
constexpr int loglGraphTitlePoints = 24;

vstring loglTitleName(const LogL &owner)
{
    return owner.nameText().isEmpty() ? vstring("Untitled") : applyOutputCase(owner.nameText());
}

const char *pointText(const LogL &owner)
{
    return owner.hasEstimates() ? "estimated parameters" : "current parameters (invalid estimates)";
}

// Whether a member text names a lead or a lag: NAME(...).
bool hasLagText(const vstring &word)
{
    return word.findChar('(') != 0;
}

} // namespace

// Works in two stages: the loop over the coefficients gathers sums and largest differences, then
// the table is written from them in two blocks, step settings first and comparison second. Any
// pending error gives null instead of a partly filled table. It needs the handler that
// beginDerivativeFrame makes.
std::unique_ptr<DenseTable> LogLHandler::derivativeCheckTable()
{
    if (errorPending())
        return nullptr;
    lastPassValid_ = false;
    if (!evaluateAll())
        return nullptr;
    const int k = coefficientCount;
    const auto n = observations_.size();
    // All four start as NA, so a coefficient without a @DERIV series shows NA in its user and
    // difference columns, and one the loop never reached shows NA throughout.
    std::vector<double> numericSums(static_cast<std::size_t>(k), naValue);
    std::vector<double> userSums(static_cast<std::size_t>(k), naValue);
    std::vector<double> largestAbsolute(static_cast<std::size_t>(k), naValue);
    std::vector<double> largestRelative(static_cast<std::size_t>(k), naValue);
    std::vector<double> base;
    std::vector<double> numeric;
    // The contributions at the unchanged coefficients are taken once here and handed to each
    // numericDerivative call below.
    contributions(base);
    bool anyUser = false;
    // A non-zero pumpAndCheckBreak ends the loop early; the error check after the loop then
    // decides whether a table is still built.
    for (int i = 0; i < k && !errorPending() && pumpAndCheckBreak() == 0; ++i) {
        const auto at = static_cast<std::size_t>(i);
        numericDerivative(i, numeric, base);
        if (errorPending())
            break;
        double sum = 0.0;
        for (const double value : numeric)
            sum += value;
        numericSums[at] = sum;
        // derivativeMap_ leads from a coefficient to its place in derivativeSeries_; a negative
        // entry means it has no series, so only the numeric sum is kept.
        const int index = derivativeMap_[at];
        if (index < 0)
            continue;
        anyUser = true;
        // The @DERIV series as the current coefficients give them.
        (void)objective();
        if (errorPending())
            break;
        // Read only after objective() has run again, because numericDerivative came in between and
        // the series must match the current coefficients.
        const double *user = derivativeSeries_[static_cast<std::size_t>(index)]->storage();
        double userSum = 0.0;
        double absolute = 0.0;
        double relative = 0.0;
        for (std::size_t r = 0; r < n; ++r) {
            // user is indexed by position in the series, numeric by position in the sample: with
            // observations_ holding 4, 5 and 9, r = 2 pairs user[9] with numeric[2].
            const double u = user[observations_[r]];
            const double g = numeric[r];
            userSum += u;
            const double d = isNA(u) || isNA(g) ? naValue : u - g;
            // Sizes are compared without sign but d is kept with it: differences of 0.1 and -0.3
            // leave -0.3. An NA on either side takes the observation out of both maxima.
            if (!isNA(d) && std::fabs(d) > std::fabs(absolute))
                absolute = d;
            // The ratio is taken against the numeric derivative, so a zero there is skipped to
            // avoid dividing by it. With u = 1.02 and g = 1.0 the ratio is 0.02, shown as 2
            // percent.
            if (!isNA(g) && g != 0.0 && !isNA(d)) {
                const double ratio = std::fabs(d / g);
                if (!isNA(ratio) && ratio > relative)
                    relative = ratio;
            }
        }
        userSums[at] = userSum;
        largestAbsolute[at] = absolute;
        largestRelative[at] = relative * 100.0;
    }
    // Every series back as the current coefficients give them.
    if (!errorPending())
        (void)objective();
    if (errorPending())
        return nullptr;

    // Five columns and 2k + 12 rows: four heading lines, three rules, one column heading, two
    // heading rows for the second block, two note lines and k rows in each block. With k = 3 that
    // makes 18.
    auto table = std::make_unique<DenseTable>(5, 2 * k + 12, 110, false);
    table->setColumnWidth(0, 140);
    int row = 0;
    (void)table->setTextWithFlags(0, row++, vstring("Log-Likelihood derivative testing"), 0);
    (void)table->setTextWithFlags(0, row++, "LogL: " + loglTitleName(owner_), 0);
    (void)table->setTextWithFlags(0, row++,
                                  vstring(oneSided_ ? "One-sided " : "Two-sided ") +
                                      (owner_.fastDerivatives ? "fast " : "accurate ") +
                                      "numeric derivatives",
                                  0);
    (void)table->setTextWithFlags(0, row++, vstring("Evaluated at ") + pointText(owner_), 0);
    table->addDoubleRule(row++);
    const int headed = cellCentred | cellSingleRuleUnder;
    const int right = cellRightJustified | cellSingleRuleUnder;
    (void)table->setTextWithFlags(0, row, vstring("Coefficient"), headed);
    (void)table->setTextWithFlags(1, row, vstring("User  "), right);
    (void)table->setTextWithFlags(2, row, vstring("Rel. Step"), right);
    (void)table->setTextWithFlags(3, row, vstring("Min. Step"), right);
    (void)table->setTextWithFlags(4, row++, vstring("Coef. Value"), right);
    // First block: what each coefficient was tested with, namely its @DERIV series, both step
    // settings and its present value. The User cell stays blank where derivativeMap_ has no entry.
    for (int i = 0; i < k; ++i, ++row) {
        const auto at = static_cast<std::size_t>(i);
        (void)table->setTextWithFlags(0, row, applyOutputCase(coefficients_->getMemberText(i)),
                                      cellCentred);
        if (derivativeMap_[at] >= 0)
            (void)table->setTextWithFlags(
                1, row, derivativeSeries_[static_cast<std::size_t>(derivativeMap_[at])]->nameText(),
                cellRightJustified);
        table->setNumberWithFlags(2, row, relativeSteps_[at], -9.0, cellRightJustified);
        table->setNumberWithFlags(3, row, minimumSteps_[at], -9.0, cellRightJustified);
        table->setNumberWithFlags(4, row, *coefficients_->elementAddress(i, 0), -9.0,
                                  cellRightJustified);
    }
    table->addDoubleRule(row++);
    // The asterisk in the heading and the note at the foot hang on this one flag, so they appear
    // together or not at all. It needs valid estimates and at least one coefficient with a @DERIV
    // series.
    const bool noted = owner_.hasEstimates() && anyUser;
    (void)table->setTextWithFlags(1, row, vstring("     Sum Over Observations"), 0);
    (void)table->setTextWithFlags(
        3, row++, vstring(noted ? "   Maximum Difference*" : "   Maximum Difference"), 0);
    (void)table->setTextWithFlags(0, row, vstring("Coefficient"), headed);
    (void)table->setTextWithFlags(1, row, vstring("Numeric  "), right);
    (void)table->setTextWithFlags(2, row, vstring("User  "), right);
    (void)table->setTextWithFlags(3, row, vstring("Absolute "), right);
    (void)table->setTextWithFlags(4, row++, vstring("Percent "), right);
    // Second block: the figures gathered by the first loop, in the same coefficient order as the
    // block above.
    for (int i = 0; i < k; ++i, ++row) {
        const auto at = static_cast<std::size_t>(i);
        (void)table->setTextWithFlags(0, row, applyOutputCase(coefficients_->getMemberText(i)),
                                      cellCentred);
        table->setNumberWithFlags(1, row, numericSums[at], -9.0, cellRightJustified);
        table->setNumberWithFlags(2, row, userSums[at], -9.0, cellRightJustified);
        table->setNumberWithFlags(3, row, largestAbsolute[at], -9.0, cellRightJustified);
        table->setNumberWithFlags(4, row, largestRelative[at], -9.0, cellRightJustified);
    }
    table->addDoubleRule(row++);
    if (noted) {
        (void)table->setTextWithFlags(
            0, row++,
            vstring("*Note: analytic and numeric derivatives may differ slightly at estimated "),
            0);
        (void)table->setTextWithFlags(0, row++,
                                      vstring("parameters due to limits on numeric precision"), 0);
    }
    // Without the note the last two of the 2k + 12 rows are unused and are hidden here.
    table->hideRowsFrom(row);
    return errorPending() ? nullptr : std::move(table);
}

// Writes the headings first, then evaluates the likelihood, forms the moment matrix of the
// gradients and solves for the direction, and last fills one row per coefficient. A failure in any
// of these steps drops the table, headings included.
std::unique_ptr<DenseTable> LogLHandler::gradientSummaryTable()
{
    if (errorPending())
        return nullptr;
    const int k = coefficientCount;
    const auto n = static_cast<double>(observations_.size());
    // The count picks the method lines: with k = 3, a count of 0 gives only the numeric line, 2
    // gives both lines, and 3 gives only the user line.
    const auto analytic = static_cast<int>(
        std::count_if(derivativeMap_.begin(), derivativeMap_.end(), [](int m) { return m >= 0; }));
    // With a one-row title and both method lines the table takes k + 9 rows; hideRowsFrom covers
    // what is left of the k + 12.
    auto table = std::make_unique<DenseTable>(5, k + 12, 110, false);
    table->setColumnWidth(0, 150);
    table->setColumnWidth(4, 120);
    int row = 0;
    table->writeWrappedText(row, vstring("Gradient of objective function at ") + pointText(owner_));
    ++row;
    (void)table->setTextWithFlags(0, row++, "LogL: " + loglTitleName(owner_), 0);
    (void)table->setTextWithFlags(0, row++, vstring("Method: Maximum likelihood"), 0);
    if (analytic > 0)
        (void)table->setTextWithFlags(
            0, row++,
            vstring(analytic < k ? "Computed using user specified derivatives where provided"
                                 : "Computed using user specified derivatives"),
            0);
    if (analytic < k)
        (void)table->setTextWithFlags(0, row++,
                                      vstring("Uses ") +
                                          (owner_.fastDerivatives ? "fast" : "accurate") +
                                          " numeric derivatives where necessary",
                                      0);
    table->addDoubleRule(row++);

    (void)objective();
    if (errorPending())
        return nullptr;
    // One order larger than k: column 0 holds the gradient sums and the block from 1 to k their
    // cross products, hence the i + 1 when coefficient i is read.
    TriangularMatrix moments(k + 1);
    momentMatrix(moments);
    if (errorPending())
        return nullptr;
    // Copied out before the factoring, which works on the same matrix; the Sum and Mean columns
    // are written from this copy.
    std::vector<double> sums(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i)
        sums[static_cast<std::size_t>(i)] = *moments.elementAddress(0, i + 1);
    // (sum g g')^-1 (sum g): the block from column 1 factored, column 0 the right-hand side.
    if (moments.factorCholesky(1, choleskyTolerance) != -1 || errorPending())
        return nullptr;
    // For one coefficient with gradients 1, 2 and 3 the sum is 6 and the sum of squares 14, so the
    // direction is 6 / 14, about 0.43. A factoring result other than -1 has already returned null.
    Vector direction(k);
    moments.solveCholesky(direction, nullptr);
    if (errorPending())
        return nullptr;

    (void)table->setTextWithFlags(0, row, vstring("Coefficient"), cellCentred);
    (void)table->setTextWithFlags(1, row, vstring("Sum  "), cellRightJustified);
    (void)table->setTextWithFlags(2, row, vstring("Mean  "), cellRightJustified);
    (void)table->setTextWithFlags(3, row, vstring("Newton Dir."), cellRightJustified);
    (void)table->setTextWithFlags(4, row++, vstring("Method   "), cellRightJustified);
    table->addDoubleRule(row++);
    for (int i = 0; i < k; ++i, ++row) {
        const auto at = static_cast<std::size_t>(i);
        (void)table->setTextWithFlags(0, row, coefficients_->getMemberText(i), cellCentred);
        table->setNumberWithFlags(1, row, sums[at], -9.0, cellRightJustified);
        // An empty sample shows NA as the mean instead of dividing by zero.
        table->setNumberWithFlags(2, row, n > 0 ? sums[at] / n : naValue, -9.0, cellRightJustified);
        table->setNumberWithFlags(3, row, *direction.elementAddress(0, i), -9.0,
                                  cellRightJustified);
        (void)table->setTextWithFlags(
            4, row, vstring(derivativeMap_[at] >= 0 ? "    - user -" : "    - numeric -"),
            cellCentred);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    return errorPending() ? nullptr : std::move(table);
}

// Makes one series per coefficient, in coefficient order, and then copies the matching score
// column into each. Names are used by position: with "g1 g2" and three coefficients the third name
// is blank, and words beyond the last coefficient are ignored.
std::unique_ptr<series_list> LogLHandler::makeGradientSeries(const vstring &names, bool temporary)
{
    if (errorPending())
        return nullptr;
    lastPassValid_ = false;
    if (!evaluateAll())
        return nullptr;
    const std::vector<vstring> words = splitLoglWords(names);
    auto list = std::make_unique<series_list>(loglGradientRoom);
    workfile *wf = currentWorkfile();
    // Shared by the whole loop, so makeUniqueName can carry on from the previous blank name.
    int counter = 1;
    for (int i = 0; i < coefficientCount && !errorPending(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        // A temporary series bypasses addSeriesByName and the lag test, so its word is only a
        // label and may hold parentheses, such as C(1), which are refused in a name further down.
        if (temporary) {
            auto *made = new series();
            const vstring label = at < words.size() ? words[at] : vstring();
            (void)list->insertMember(made, 0, true, -1, true, &label);
            continue;
        }
        vstring name = at < words.size() ? words[at].upperCased() : vstring();
        // A lead or lag would write the scores at shifted observations.
        if (hasLagText(name)) {
            setErrorWithText(errNotAllowed, vstring("Leads and lags"),
                             vstring("in output series list"));
            return nullptr;
        }
        if (name.isEmpty() && wf)
            name = wf->makeUniqueName("GRAD", &counter);
        (void)list->addSeriesByName(name, true, true, -1, false, 0, false, false, false, false);
    }
    if (errorPending())
        return nullptr;
    // Fills the scoreColumns_ read below, so it has to come before the copying loop.
    if (!fillGradientMatrix())
        return nullptr;
    const std::size_t n = observations_.size();
    // Checks the members as the list holds them, not as they were spelled: each must be a series
    // at lag 0, or the scores would land on the wrong observations.
    for (int i = 0; i < coefficientCount; ++i) {
        auto *target = dynamic_cast<series *>(list->getMember(i));
        if (!target || list->memberLag(i) != 0) {
            setErrorWithText(errNotAllowed, vstring("Leads and lags"),
                             vstring("in output series list"));
            return nullptr;
        }
        // Scores are packed by sample position while the target is indexed by observation, so
        // observations_ translates between them. Positions past the end of the target are skipped,
        // and values outside the sample are not touched here.
        const double *scores = scoreColumns_[static_cast<std::size_t>(i)];
        double *values = target->storage();
        for (std::size_t r = 0; r < n; ++r)
            if (observations_[r] < target->length())
                values[observations_[r]] = scores[r];
    }
    return errorPending() ? nullptr : std::move(list);
}

// Opens the frame in which handler() may be used: the coefficients are switched by useEstimates
// first, then the handler is made. Callers test for a pending error beforehand and call
// endDerivativeFrame whatever this returns, so a failed makeHandler is also undone.
bool LogL::beginDerivativeFrame()
{
    if (errorPending())
        return false;
    useEstimates(true);
    return makeHandler();
}

// Undoes beginDerivativeFrame in reverse order. The callers look at errorPending() only after
// this, so an error raised within the frame has to outlast the clean-up; the holder spans both
// calls for that. Nothing may use handler() afterwards.
void LogL::endDerivativeFrame()
{
    GlobalErrorHolder held;
    releaseHandler();
    restoreCoefficients();
}

std::unique_ptr<DenseTable> LogL::checkDerivativesView()
{
    if (errorPending())
        return nullptr;
    const workfile *wf = currentWorkfile();
    // Without estimates the check runs over the current sample, so sampleText is replaced before
    // the handler is made; with estimates the stored sample stays.
    if (!hasEstimates() && wf && wf->currentSample())
        sampleText = command(wf->currentSample()->text());
    std::unique_ptr<DenseTable> table;
    if (beginDerivativeFrame())
        table = handler()->derivativeCheckTable();
    endDerivativeFrame();
    return errorPending() ? nullptr : std::move(table);
}

// Same frame as checkDerivativesView, but sampleText is left as it stands. The table is the
// caller's and does not need the handler any more.
std::unique_ptr<DenseTable> LogL::gradientSummaryView()
{
    if (errorPending())
        return nullptr;
    std::unique_ptr<DenseTable> table;
    if (beginDerivativeFrame())
        table = handler()->gradientSummaryTable();
    endDerivativeFrame();
    return errorPending() ? nullptr : std::move(table);
}

std::unique_ptr<series_list> LogL::makeGradientSeries(const vstring &names, bool temporary,
                                                      bool needEstimates)
{
    if (errorPending())
        return nullptr;
    // makeGradientGroup asks for valid estimates and gets an error without them; gradientView
    // passes false so that it can also show gradients at the current parameters.
    if (needEstimates && !hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "LogL", nullptr);
        return nullptr;
    }
    std::unique_ptr<series_list> list;
    if (beginDerivativeFrame())
        list = handler()->makeGradientSeries(names, temporary);
    endDerivativeFrame();
    return errorPending() ? nullptr : std::move(list);
}

// Makes temporary gradient series, opens a second frame just to copy the estimation sample, then
// builds either a sheet or a multiple graph. The result is released to the caller, who owns it;
// null means an error or no sample.
viewObject *LogL::gradientView(bool sheet)
{
    if (errorPending())
        return nullptr;
    const workfile *wf = currentWorkfile();
    if (!hasEstimates() && wf && wf->currentSample())
        sampleText = command(wf->currentSample()->text());
    const vstring title = vstring("Gradients at ") + pointText(*this);
    std::unique_ptr<series_list> list = makeGradientSeries(coefficientNames, true, false);
    if (!list)
        return nullptr;
    // The sample as the handler read it (the series are made; the handler is gone).
    std::unique_ptr<sample> shown;
    // A copy is needed because endDerivativeFrame releases the handler; it also lets the graph
    // branch narrow the sample freely.
    if (beginDerivativeFrame() && handler()->estimationSample())
        shown = std::make_unique<sample>(*handler()->estimationSample());
    endDerivativeFrame();
    if (errorPending() || !shown)
        return nullptr;
    if (sheet) {
        // The sheet owns the gradient series; only the estimation sample is shown.
        auto table = std::make_unique<GroupDisplaySheet>(*list.release(), currentWorkfile(), true);
        // list is empty from here on, so this branch has to return in every case and must not
        // reach the graph code below.
        if (!errorPending()) {
            table->selectObservations(*shown);
            table->setTitle(title);
            table->setDateColumnWidth(0);
        }
        return errorPending() ? nullptr : table.release();
    }
    std::vector<const series *> members;
    std::vector<vstring> labels;
    // All series are gone through before any graph is drawn: each one removes its missing
    // observations from shown, so one gap in one gradient drops that observation from every graph.
    // members and labels grow together, which keeps their indexes matched even when a member is
    // skipped.
    for (int i = 0; i < list->count(); ++i) {
        const auto *values = dynamic_cast<const series *>(list->getMember(i));
        if (!values)
            continue;
        members.push_back(values);
        labels.push_back(list->getMemberText(i));
        (void)shown->excludeMissingOfSeries(
            std::span<const double>(values->storage(), static_cast<std::size_t>(values->length())),
            0);
    }
    if (errorPending())
        return nullptr;
    GraphBuilder &builder = graphBuilder();
    const int parent = builder.makeMultipleGraph();
    // One line graph per coefficient, each added under the same parent and drawn over the same
    // narrowed sample.
    for (std::size_t i = 0; i < members.size(); ++i) {
        const series *one[] = {members[i]};
        const vstring name[] = {labels[i]};
        (void)builder.makeLineGraph(one, name, *shown, parent);
    }
    builder.addTextAt(parent, title, 0, 0, loglGraphTitlePoints, 0, 0);
    // The graph is finished while list still holds the series it was drawn from.
    return builder.finishGraph(parent).release();
}

// Makes the gradients as named workfile series, then wraps them in a group that ends up owned by
// the workfile, by a window or by nobody. The series are made even if naming or showing the group
// fails later.
void LogL::makeGradientGroup(const vstring &names, std::span<const vstring> options)
{
    std::unique_ptr<series_list> group = makeGradientSeries(names, false, true);
    if (!group)
        return;
    // The scores were written straight into the series' storage, so the members and the workfile
    // are marked as modified before the windows are refreshed.
    group->markMembersModified();
    if (workfile *wf = currentWorkfile())
        wf->setModified(true);
    windowHook().refreshWorkfileWindows();
    std::array<vstring, optionSlotCount> given;
    // Options beyond optionSlotCount are dropped and unused slots stay empty. Upper-casing lets
    // the lookup of 'N' below match an option typed in lower case.
    for (std::size_t i = 0; i < options.size() && i < given.size(); ++i)
        given[i] = options[i].upperCased();
    const vstring groupName = getOptionValueOfLetter('N', given.data());
    // A plain pointer is kept because group gives up ownership once the workfile takes the object,
    // yet the group must still be shown.
    series_list *shown = group.get();
    if (!groupName.isEmpty()) {
        workfile *wf = currentWorkfile();
        // Ownership passes only when both the rename and addObject succeed; otherwise group keeps
        // the object and it carries on to be shown.
        if (group->rename(groupName.upperCased(), true, true) && wf && wf->addObject(group.get()))
            (void)group.release(); // the workfile's now
        else
            showPendingError(); // shown unnamed
    }
    if (programState().programRunning)
        return; // a named group stays without a window; an unnamed one goes, its series stay
    // group is still set only for a group the workfile did not take. If show succeeds the window
    // takes that one over; if it fails, the group is deleted on return.
    if (shown->show(nullptr, 0) && group)
        (void)group.release(); // the window's
}

} // namespace zolvin
