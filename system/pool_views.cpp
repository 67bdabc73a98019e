// pool_views.cpp: what a user sees of a pool beside its output: the identifier screen, the
// representations, the residual table, graphs and matrices, the Wald test, the stacked
// spreadsheet and the descriptive statistics of pool series.
#include "system/pool_views.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/estimation_results.h"
#include "equation/views/graph_builder.h"
#include "equation/views/wald_view.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "output/descriptive_stats_table.h"
#include "output/group_spreadsheet.h"
#include "output/labeled_tables.h"
#include "platform/clock/clock.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "stats/index/index.h"
#include "stats/index/statistics_record.h"
#include "system/pool_dialog.h"
#include "system/pool_list.h"
#include "system/pool_object.h"
#include "system/pool_sheet.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Turns a pool's identifiers, estimates and member series into the objects a window or a command
// shows. The estimate-based views go one way: stop on a pending error, refuse with
// errEstimatesInvalid when there are no estimates, compute, then hand a newly made object to the
// caller, or null on failure. Those views label by estimatedIdentifiers, because the identifiers
// themselves may have been edited on the screen since the estimation. The screen and the pool
// point at each other, so either side has to cut the link before it goes. The statistics need no
// estimates: a command's options are reduced to an organisation and a sample kind, which pick the
// table that is built.
constexpr const char *equalsLine = "=====================";
constexpr int representationCapacity = 5000;
// The stacked statistics table: columns 140 and 120 tenths of a character wide.
constexpr int statisticsLabelWidth = 140;
constexpr int statisticsColumnWidth = 120;
// At most 21 of these rows are filled: four text lines, the double rule, the heading and fifteen
// label rows. stackedStatisticsTable hides what follows the labels, so a longer label list must
// still fit under this number.
constexpr int statisticsRows = 25;

vstring upperText(const vstring &text)
{
    vstring upper = text;
    upper.upperCaseOutsideQuotes();
    return upper;
}

// The lines of a text object's text, without their line ends.
std::vector<std::string> textLines(std::string_view text)
{
    // The result always has at least one element: an empty text gives one empty line, and "a\n"
    // gives "a" and an empty line, since the loop also runs when start equals the size. Callers
    // have to cope with empty lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string line(
            text.substr(start, end == std::string_view::npos ? text.size() - start : end - start));
        // Text from a pane may end its lines with CR LF; the split is at the LF, so the CR is
        // still at the end of the line and would otherwise become part of an identifier.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// The lines of an equations text appended to the view.
void appendTextLines(TextObject &view, const vstring &text)
{
    // Empty lines are dropped here, so the blank lines between the sections of a view come from
    // the caller alone.
    for (const std::string &line : textLines(text.view()))
        if (!line.empty())
            view.appendLine(std::string_view(line));
}

// The current sample less the observations at which no cross section has a residual.
std::unique_ptr<sample> residualSample(const std::vector<std::vector<double>> &residuals)
{
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    // A copy is narrowed, so the workfile's own sample keeps its observations.
    auto used = std::make_unique<sample>(*wf->currentSample());
    for (int obs = 0; obs < wf->obsCount(); ++obs) {
        // An observation past the end of a cross section's vector counts as having no residual.
        // With residuals {1, NA, NA} and {2, 3, NA} the first two observations stay, because one
        // cross section is enough, and the third is dropped.
        const bool any = std::any_of(residuals.begin(), residuals.end(), [obs](const auto &e) {
            return obs < static_cast<int>(e.size()) && !isNA(e[static_cast<std::size_t>(obs)]);
        });
        if (!any && used->isIncluded(obs))
            used->setFlag(obs, false);
    }
    // The flags were cleared one at a time, so the sample's count is brought up to date once,
    // after the last of them.
    used->countObs();
    return used;
}

} // namespace

// ---- The identifier screen ----------------------------------------------------------------

PanelDefScreen::PanelDefScreen(Panel &pool) : TextObject(200), pool_(&pool)
{
    // The earlier screen is committed before it is detached: what was typed there must reach
    // pool.identifiers, which are read below to fill this screen. Once detached, the earlier
    // screen's destructor finds no pool and leaves the identifiers alone.
    pool.commitIdentifierScreen();
    if (pool.identifierScreen)
        pool.identifierScreen->detach();
    pool.identifierScreen = nullptr;
    appendLine(heading);
    for (const vstring &id : poolWords(pool.identifiers))
        appendLine(id);
    // With an error pending the pool is left with no screen at all. This object then fails the
    // test in its destructor and so never writes its incomplete text back.
    if (!errorPending())
        pool.identifierScreen = this;
}

PanelDefScreen::~PanelDefScreen()
{
    // A screen that was detached, or replaced by a newer one, must not commit: its text is out of
    // date and would overwrite identifiers set since.
    if (!pool_ || pool_->identifierScreen != this)
        return;
    GlobalErrorHolder held;
    commit();
    pool_->identifierScreen = nullptr;
}

// Rebuilds the identifier text from the lines on the screen and stores it only when it differs and
// is valid. For example, the heading, "f1" and " f2 " give "F1 F2". Repeating the call without new
// typing changes nothing.
void PanelDefScreen::commit()
{
    if (!pool_)
        return;
    (void)syncFromWindow();
    const std::vector<std::string> lines = textLines(view());
    vstring text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only the heading is skipped: a user who deleted it keeps every identifier.
        if (i == 0 && vstring(std::string_view(lines[i])).trimmed() == vstring(heading))
            continue;
        for (const vstring &word : poolWords(upperText(vstring(std::string_view(lines[i])))))
            text += (text.isEmpty() ? "" : " ") + word;
    }
    // Text that fails the check leaves the pool's previous identifiers in force. Equal text
    // returns early too, so merely opening and closing the screen does not mark the pool as
    // modified.
    if (text == pool_->identifiers || !validIdentifierText(text, true))
        return;
    pool_->identifiers = text;
    pool_->markModified();
}

// To be called before the identifiers are read, since the newest ones may so far exist only as
// text on the screen. Without a screen the stored identifiers already stand and nothing happens.
void Panel::commitIdentifierScreen()
{
    if (identifierScreen)
        identifierScreen->commit();
}

// ---- Representations ------------------------------------------------------------------------

vstring Panel::optionLetters() const
{
    // Effects come first, then weighting, then iteration, whatever order the user typed. Effects
    // other than the three tested here have no letter and leave this part empty.
    vstring effectsPart;
    if (effects == poolEffectsNone)
        effectsPart = "N";
    else if (effects == poolEffectsFixed)
        effectsPart = "F";
    else if (effects == poolEffectsRandom)
        effectsPart = "R";
    vstring weightingPart;
    // The low four bits hold the weighting kind and iteration is a separate flag, so the kind has
    // to be masked out before it is compared. SUR with iteration gives "S,I" here, and "F,S,I"
    // once fixed effects are put in front.
    const int kind = weighting & 0x0f;
    if (kind == poolWeightingCrossSection)
        weightingPart = "W";
    else if (kind == poolWeightingSur)
        weightingPart = "S";
    if ((weighting & poolWeightingIterate) != 0)
        weightingPart = weightingPart.isEmpty() ? vstring("I") : weightingPart + ",I";
    // Returning the weighting alone avoids a leading comma when the effects have no letter.
    if (effectsPart.isEmpty())
        return weightingPart;
    return weightingPart.isEmpty() ? effectsPart : effectsPart + "," + weightingPart;
}

// Puts the letters of the effects and weighting before the other stored options, skipping empty
// ones. Letters "F,S,I" with the options "B" and "M=20" give EST(F,S,I,B,M=20); with nothing to
// list, the parentheses are left out as well.
vstring Panel::estimationCommand() const
{
    vstring inner = optionLetters();
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        inner += (inner.isEmpty() ? "" : ",") + option;
    }
    return inner.isEmpty() ? vstring("EST") : "EST(" + inner + ")";
}

viewObject *Panel::representationsView()
{
    if (errorPending())
        return nullptr;
    if (!hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    }
    auto view = std::make_unique<TextObject>(representationCapacity);
    view->appendLine("Estimation Command:");
    view->appendLine(equalsLine);
    view->appendLine(estimationCommand() + " " + specification);
    view->appendLine("");
    // The equations are written for the identifiers that were estimated.
    const vstring saved = identifiers;
    // equationsText takes no identifiers as an argument, so the pool's own are exchanged for the
    // estimated ones during both calls. Nothing between here and the restoring line may return
    // early.
    identifiers = estimatedIdentifiers;
    const vstring named = equationsText(1, false);
    // The first call writes coefficients as C(k), this one writes their values. It is skipped
    // after an error in the first, and an empty result leaves out the whole substituted section
    // below.
    const vstring valued = errorPending() ? vstring() : equationsText(0, false);
    // Restored before the error is looked at, so a failed view also leaves the pool with its
    // current identifiers.
    identifiers = saved;
    if (errorPending())
        return nullptr;
    view->appendLine("Estimation Equations:");
    view->appendLine(equalsLine);
    appendTextLines(*view, named);
    view->appendLine("");
    if (!valued.isEmpty()) {
        view->appendLine("Substituted Coefficients:");
        view->appendLine(equalsLine);
        appendTextLines(*view, valued);
        view->appendLine("");
    }
    return view.release();
}

// ---- Residuals ------------------------------------------------------------------------------

viewObject *Panel::residualsView(bool graphs)
{
    if (errorPending())
        return nullptr;
    if (!hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    }
    std::vector<std::vector<double>> residuals;
    if (!residualValues(residuals))
        return nullptr;
    // Observations without a residual in any cross section are left out of the table and graphs;
    // one that only some cross sections lack is kept.
    std::unique_ptr<sample> over = residualSample(residuals);
    if (!over)
        return nullptr;
    const std::vector<vstring> ids = poolWords(estimatedIdentifiers);
    // Unnamed series owned by the group: nothing is left in the workfile.
    auto group = std::make_unique<series_list>(static_cast<int>(ids.size()));
    // Bounded by both the identifiers and the residual vectors, because the two are indexed
    // together and come from separate sources.
    for (std::size_t i = 0; i < ids.size() && i < residuals.size() && !errorPending(); ++i) {
        auto made = std::make_unique<series>();
        if (errorPending())
            break;
        const std::vector<double> &e = residuals[i];
        // Copies only what both sides hold, so a residual vector longer than the workfile range
        // cannot run past the series' storage.
        const int length = std::min(made->length(), static_cast<int>(e.size()));
        for (int obs = 0; obs < length; ++obs)
            made->storage()[obs] = e[static_cast<std::size_t>(obs)];
        // The label, such as "Res-F1", travels with the member because the series itself has no
        // name to show as a column heading.
        const vstring label = "Res-" + ids[i];
        (void)group->insertMember(made.release(), 0, true, -1, true, &label);
    }
    if (errorPending())
        return nullptr;
    if (!graphs) {
        // The sheet owns the group and its unnamed series.
        auto sheet = std::make_unique<GroupDisplaySheet>(*group.release(), currentWorkfile(), true);
        if (!errorPending())
            sheet->selectObservations(*over);
        return errorPending() ? nullptr : sheet.release();
    }
    // The bands at the S.E. of regression unless the estimates were weighted or random.
    const bool banded = (weighting & 0x0f) == poolWeightingNone && effects != poolEffectsRandom;
    const double se = banded ? statistic(statRegressionSe, false) : 0;
    // One band for each cross section, all of the same size. An S.E. that is NA becomes 0, the
    // same value that is passed for weighted or random-effects estimates.
    const std::vector<double> bands(ids.size(), isNA(se) ? 0 : se);
    GraphBuilder &builder = graphBuilder();
    const int made = builder.makeMultipleResidGraph(*group, estimatedIdentifiers, bands, *over);
    // A negative number means that no graph was made. The group is still owned here and is freed
    // on return, unlike in the sheet branch, so the graph is finished before leaving.
    if (made < 0 || errorPending())
        return nullptr;
    return builder.finishGraph(made).release();
}

// Each element is a sum of products of two cross sections' residuals, divided by a count of
// observations. The residuals are used as they are: no mean is subtracted and no degrees of
// freedom are taken off.
TriangularMatrix *Panel::residualCovarianceMatrix(bool correlation)
{
    if (errorPending())
        return nullptr;
    if (!hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    }
    std::vector<std::vector<double>> e;
    if (!residualValues(e))
        return nullptr;
    const int n = static_cast<int>(e.size());
    std::vector<int> counts(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        counts[static_cast<std::size_t>(i)] = static_cast<int>(
            std::count_if(e[static_cast<std::size_t>(i)].begin(),
                          e[static_cast<std::size_t>(i)].end(), [](double v) { return !isNA(v); }));
    auto s = std::make_unique<TriangularMatrix>(n);
    if (errorPending())
        return nullptr;
    // Only one triangle is filled. The smaller index goes first in elementAddress, so the pair i =
    // 2, j = 0 is stored at (0, 2).
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            const auto &a = e[static_cast<std::size_t>(i)];
            const auto &b = e[static_cast<std::size_t>(j)];
            double sum = 0;
            const std::size_t length = std::min(a.size(), b.size());
            for (std::size_t obs = 0; obs < length; ++obs)
                if (!isNA(a[obs]) && !isNA(b[obs]))
                    sum += a[obs] * b[obs];
            // The divisor is the larger of the two cross sections' own counts, not the number of
            // shared observations. With 20 and 15 residuals, of which 15 coincide, the sum of 15
            // products is divided by 20. If neither has a residual, the element is NA instead of a
            // division by zero.
            const int divisor =
                std::max(counts[static_cast<std::size_t>(i)], counts[static_cast<std::size_t>(j)]);
            *s->elementAddress(j, i) = divisor > 0 ? sum / divisor : naValue;
        }
    if (!correlation)
        return s.release();
    // The correlation is a matrix of its own; the covariance it was computed from is freed on
    // return.
    return s->toCorrelation();
}

viewObject *Panel::residualMatrixView(bool correlation)
{
    // Null here means that residualCovarianceMatrix failed; any error it raised is left pending
    // for the caller.
    TriangularMatrix *shown = residualCovarianceMatrix(correlation);
    if (!shown)
        return nullptr;
    const vstring title(correlation ? "Residual Correlation Matrix" : "Residual Covariance Matrix");
    return new LabeledMatrixTable(shown, nullptr, &estimatedIdentifiers, &estimatedIdentifiers,
                                  &title, true);
}

// ---- Wald test ------------------------------------------------------------------------------

viewObject *Panel::waldView(const vstring &restrictions)
{
    if (errorPending())
        return nullptr;
    // The test needs the covariance matrix besides the coefficients, so estimates without one are
    // refused in the same way.
    if (!hasEstimates() || !results()->covariance) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    }
    const TriangularMatrix &covariance = *results()->covariance;
    // The test reads C(1) ... C(K): the estimates go there and the old values come back.
    std::unique_ptr<coef_list> savedList;
    std::unique_ptr<Vector> savedValues;
    updateCoefficients(2, savedList, savedValues);
    // Declared outside the block so that a failed test falls through to the restoring step below
    // and then returns null, rather than leaving the estimates in the workfile's coefficients.
    std::unique_ptr<DenseTable> table;
    if (!errorPending()) {
        vstring names;
        const std::vector<vstring> all = poolWords(coefficientNames.value_or(vstring()));
        // Names are matched to the covariance by position and stop at the shorter of the two, so a
        // surplus name has no effect. The trailing blank is trimmed when the list is passed on.
        for (int c = 0; c < covariance.order() && c < static_cast<int>(all.size()); ++c)
            names += all[static_cast<std::size_t>(c)] + " ";
        const double count = results()->statistics->value(statObservations);
        const vstring title = "Pool: " + (nameText().isEmpty() ? vstring("Untitled") : nameText());
        table = computeWaldTest(restrictions, covariance, names.trimmed(),
                                isNA(count) ? 0 : static_cast<int>(count), title);
    }
    {
        GlobalErrorHolder held;
        restoreCoefficients(savedList, savedValues);
    }
    return table.release();
}

// ---- Stacked spreadsheet --------------------------------------------------------------------

viewObject *Panel::stackedSheetView(const vstring &given)
{
    if (errorPending())
        return nullptr;
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    const vstring list = seriesListArgument(given, true, false);
    // An empty list is not treated as an error: no sheet is shown and nothing is reported.
    if (errorPending() || list.trimmed().isEmpty())
        return nullptr;
    auto stacked = std::make_unique<PanelList>(*this);
    // The second argument lets the expansion create series that do not exist yet, so that a new
    // name can be filled in on the sheet. The statistics table passes false and creates none.
    if (!stacked->expand(list, true))
        return nullptr;
    // The sheet owns the list from here on, even when it fails.
    auto sheet = std::make_unique<PanelSpreadSheet>(*stacked.release(), wf);
    return errorPending() ? nullptr : sheet.release();
}

// ---- Descriptive statistics ------------------------------------------------------------------

DenseTable *Panel::stackedStatisticsTable(const vstring &list, bool meansRemoved, int kind)
{
    if (errorPending())
        return nullptr;
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    PanelList stacked(*this);
    if (!stacked.expand(list, false) || stacked.nameCount == 0 || stacked.crossSectionCount == 0)
        return nullptr;
    const int names = stacked.nameCount;
    const int n = stacked.crossSectionCount;
    // Members are stored one cross section after another, with the names in list order inside
    // each. With two names, the second name of the third cross section is member 2 * 2 + 1 = 5.
    const auto value = [&](int i, int k, int obs) {
        return stacked.memberValue(i * names + k, obs);
    };
    // Looks at the listed series of a single cross section. The common sample applies it to each
    // cross section separately, the balanced sample requires it of all of them at once.
    const auto complete = [&](int i, int obs) {
        for (int k = 0; k < names; ++k)
            if (isNA(value(i, k, obs)))
                return false;
        return true;
    };
    // 1. The working sample; balanced: without the observations where any series is NA.
    sample working(*wf->currentSample());
    // One cross section with a gap removes the observation for all. A cross section with no values
    // at all therefore empties the balanced sample.
    if (kind == poolSampleBalanced) {
        for (int obs = 0; obs < wf->obsCount(); ++obs) {
            bool all = true;
            for (int i = 0; all && i < n; ++i)
                all = complete(i, obs);
            if (!all && working.isIncluded(obs))
                working.setFlag(obs, false);
        }
        working.countObs();
    }
    // 2. The header rows.
    auto table = std::make_unique<DenseTable>(names + 1, statisticsRows, statisticsColumnWidth, 0);
    table->setColumnWidth(0, statisticsLabelWidth);
    const auto now = static_cast<std::time_t>(platform::programClock().wallSeconds());
    int row = 0;
    table->setTextWithFlags(0, row++,
                            "Date: " + formatDate(now) + "   Time: " + formatTimeOfDay(now), 0);
    // This line shows the workfile's sample as the user set it, not the narrowed balanced one; the
    // next line tells which kind of sample was used.
    table->setTextWithFlags(0, row++,
                            "Sample: " + sample::formatText(*wf->currentSample(), 0, nullptr), 0);
    table->setCStringWithFlags(0, row++,
                               kind == poolSampleCommon     ? "Common sample"
                               : kind == poolSampleBalanced ? "Balanced sample"
                                                            : "Individual samples",
                               0);
    if (meansRemoved)
        table->setCStringWithFlags(0, row++, "Cross section specific means subtracted", 0);
    table->addDoubleRule(row++);
    // The heading is row 4, or row 5 when the line about subtracted means is present. Everything
    // below is placed relative to it.
    const int heading = row;
    for (int k = 0; k < names; ++k)
        table->setTextWithFlags(k + 1, heading, stacked.nameAt(k), cellRightJustified);
    // 3. The row labels.
    static constexpr const char *labels[] = {
        " Mean",         " Sum",         " Median",   " Maximum",      " Minimum",
        " Sum Sq. Dev.", " Std. Dev.",   " Skewness", " Kurtosis",     "",
        " Jarque-Bera",  " Probability", "",          " Observations", " Cross sections"};
    constexpr int labelCount = static_cast<int>(std::size(labels));
    // Label r stands in row heading + 1 + r. The empty strings are spacer rows, at heading + 10
    // and heading + 13, which the numbers below have to skip too.
    for (int r = 0; r < labelCount; ++r)
        if (labels[r][0] != '\0')
            table->setCStringWithFlags(0, heading + 1 + r, labels[r], 0);
    // 4. and 5. Each name's values pooled over the cross sections.
    std::vector<double> pooled;
    for (int k = 0; k < names; ++k) {
        pooled.clear();
        int sections = 0;
        for (int i = 0; i < n; ++i) {
            std::vector<int> used;
            for (int obs = 0; obs < wf->obsCount(); ++obs) {
                if (!working.isIncluded(obs) || isNA(value(i, k, obs)))
                    continue;
                // The common sample also drops an observation when another listed series of the
                // same cross section is NA there; other cross sections are not affected.
                if (kind == poolSampleCommon && !complete(i, obs))
                    continue;
                used.push_back(obs);
            }
            // A cross section that contributes no value is not counted, and skipping it also
            // avoids dividing by zero in the mean below.
            if (used.empty())
                continue;
            ++sections;
            // Stays 0 unless means are removed, so the subtraction below serves both cases. Values
            // 2, 4 in one cross section and 10, 20 in another are pooled as -1, 1, -5, 5, each
            // less its own mean over the observations in use.
            double mean = 0;
            if (meansRemoved) {
                for (const int obs : used)
                    mean += value(i, k, obs);
                mean /= static_cast<double>(used.size());
            }
            for (const int obs : used)
                pooled.push_back(value(i, k, obs) - mean);
        }
        StatisticsRecord record;
        descriptiveOf(record, ValueRun{pooled.data(), static_cast<int>(pooled.size()), 1}, false);
        double median = naValue;
        if (!pooled.empty()) {
            std::vector<double> sorted = pooled;
            sortValues(sorted.data(), static_cast<int>(sorted.size()));
            const std::size_t half = sorted.size() / 2;
            // With an even count the two middle values are averaged: 1, 2, 3, 10 gives half = 2
            // and (2 + 3) / 2 = 2.5. Without any values the median stays NA.
            median = sorted.size() % 2 == 1 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
        }
        double mean = record.mean;
        double sum = record.sum;
        // After the means are subtracted the mean and sum are zero in theory, but rounding leaves
        // a tiny remainder. It is shown as a plain 0.
        if (meansRemoved) {
            if (!isNA(mean) && std::fabs(mean) < 1e-6)
                mean = 0;
            if (!isNA(sum) && std::fabs(sum) < 1e-6)
                sum = 0;
        }
        // The order must match the first nine labels, since the loop below places the values by
        // position alone.
        const double column[] = {mean,
                                 sum,
                                 median,
                                 record.maximum,
                                 record.minimum,
                                 record.squaredDeviations,
                                 record.standardDeviation,
                                 record.skewness,
                                 record.kurtosis};
        for (int r = 0; r < 9; ++r)
            table->setNumber(k + 1, heading + 1 + r, column[r], -9);
        table->setNumber(k + 1, heading + 11, record.jarqueBera, -9);
        // Under normality the Jarque-Bera statistic is compared with a chi-square distribution
        // with two degrees of freedom.
        table->setNumber(k + 1, heading + 12, chiSquareProbability(record.jarqueBera, 2), 9.6);
        // Counts pooled values, not dates: ten cross sections with twenty complete years give 200.
        table->setNumber(k + 1, heading + 14, static_cast<double>(pooled.size()), -9);
        table->setNumber(k + 1, heading + 15, static_cast<double>(sections), -9);
    }
    if (errorPending())
        return nullptr;
    table->hideRowsFrom(heading + 1 + labelCount);
    return table.release();
}

viewObject *Panel::descriptiveStatisticsView(const vstring &given, int organisation, int kind)
{
    if (errorPending())
        return nullptr;
    const vstring list = upperText(given.trimmed());
    if (list.isEmpty())
        return nullptr;
    // Remembered before anything is computed, so the list is kept even when the view then fails.
    lastSeriesList = list;
    if (organisation == poolStatsCrossSection) {
        const vstring expanded = expandSeriesList(list);
        auto group = std::make_unique<series_list>(defaultGroupRoom);
        group->addNameList(expanded, false, true, 1, false, false);
        if (errorPending())
            return nullptr;
        // This table distinguishes only individual samples from a common one, so the balanced kind
        // gives the same result as the common kind here.
        return descriptiveStatsTable(*group, nullptr, kind != poolSampleIndividual);
    }
    if (organisation == poolStatsTimePeriod) {
        bool flags[poolStatisticCount] = {};
        // These flags select the count, mean, standard deviation, minimum and maximum of each
        // period.
        for (const int k : {0, 1, 4, 8, 9})
            flags[k] = true;
        std::unique_ptr<series_list> group(makePeriodStatistics(flags, list, kind, false));
        if (!group)
            return nullptr;
        auto sheet = std::make_unique<GroupDisplaySheet>(*group.release(), currentWorkfile(), true);
        return errorPending() ? nullptr : sheet.release();
    }
    return stackedStatisticsTable(list, organisation == poolStatsMeansRemoved, kind);
}

viewObject *Panel::statisticsFromCommand(const vstring &given, std::span<const vstring> options)
{
    if (errorPending())
        return nullptr;
    int kind = poolSampleCommon;
    int organisation = poolStatsStacked;
    // Only the first three options are looked at, and of each only its first letter, in either
    // case. The sample letters and the organisation letters are independent; within one set the
    // later option wins, so "B" followed by "I" means individual samples.
    for (std::size_t o = 0; o < options.size() && o < 3; ++o) {
        const vstring option = upperText(options[o].trimmed());
        if (option.isEmpty())
            continue;
        switch (option.view().front()) {
        case 'I':
            kind = poolSampleIndividual;
            break;
        case 'B':
            kind = poolSampleBalanced;
            break;
        case 'M':
            organisation = poolStatsMeansRemoved;
            break;
        case 'C':
            organisation = poolStatsCrossSection;
            break;
        case 'T':
            organisation = poolStatsTimePeriod;
            break;
        default:
            break;
        }
    }
    vstring list = given.trimmed();
    if (list.isEmpty()) {
        // A program shows nothing; at a terminal the dialog is taken as answered with its
        // defaults; on the desktop it asks.
        if (!poolDialogsMayAsk())
            return nullptr;
        list = defaultSeriesList();
        if (!poolDialogsOnTerminal()) {
            PanelStatTransfer record;
            record.list = list.toStdString();
            // The dialog opens with the choices already made by the options. Each array has one
            // slot for each value, indexed by the constant itself.
            record.organisation[organisation] = 1;
            record.sample[kind] = 1;
            if (!runPanelStatDialog(record, false))
                return nullptr;
            list = vstring(std::string_view(record.list));
            // The marked slot is turned back into its constant. If none is marked, the choice from
            // the options stands.
            for (int i = 0; i < 4; ++i)
                if (record.organisation[i] != 0)
                    organisation = i;
            for (int i = 0; i < 3; ++i)
                if (record.sample[i] != 0)
                    kind = i;
        }
    }
    return descriptiveStatisticsView(list, organisation, kind);
}

} // namespace zolvin
