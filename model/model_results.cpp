// model_results.cpp: groups and graphs of a model's result series: actuals, the active and
// compare solutions, deviations as auto series of the workfile, stochastic statistics and
// bands, in levels or transformed.
#include "model/model_results.h"

#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/views/graph_builder.h"
#include "model/model_object.h"
#include "model/model_series_select.h"
#include "model/model_variables.h"
#include "series/report_spec.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>

namespace zolvin {
namespace {

// Labels sit six blanks in. Statistics listed under a mean go three blanks deeper when the mean's
// label is itself indented, and six blanks in when it starts at the margin.
constexpr const char *labelIndentLayout1 = "      ";
constexpr const char *memberIndentWide = "         ";
constexpr const char *memberIndentNarrow = "      ";

// The observations per year of the current workfile (1 for the undated kinds).
int resultPeriodsPerYear()
{
    // Without a workfile the annual case applies and gives 1. The value is used both as the lag of
    // the year transforms and as the exponent of the annual rate.
    const workfile *wf = currentWorkfile();
    switch (wf ? wf->frequency() : freqAnnual) {
    case freqSemiannual:
        return 2;
    case freqQuarterly:
        return 4;
    case freqMonthly:
        return 12;
    case freqWeekly:
        return 52;
    default:
        return 1;
    }
}

// Whether a variable's series are stochastic statistics for a type.
bool usesStatistics(const ModSeries &v, const ModSerSelectSpec &record, int type)
{
    // Actuals have no statistics, and neither do variables that are not endogenous, whatever the
    // record asks for. Where this holds, the mean's slot, one past the plain solution, is used.
    return v.variableKind() == endogenousVariable && record.solutionSeries > 0 &&
           type != modTypeActuals;
}

// Percent deviations are the default case, so a new type needs its own case here or it would
// follow that flag.
bool typeChosen(const ModSerSelectSpec &record, int type)
{
    switch (type) {
    case modTypeActuals:
        return record.actuals != 0;
    case modTypeActive:
        return record.active != 0;
    case modTypeCompare:
        return record.compare != 0;
    case modTypeDeviation:
        return record.deviations != 0;
    default:
        return record.percentDeviations != 0;
    }
}

// The workfile series of a name; error 6 when missing.
series *requiredResultSeries(const vstring &name)
{
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    auto *found = dynamic_cast<series *>(wf->findObject(name, typeSeries, false));
    if (!found)
        setErrorWithText(errNotDefined, name, vstring());
    return found;
}

// Unlike requiredResultSeries this sets no error of its own for an absent series: standard errors
// and bounds are extras that callers leave out when they are not there.
series *optionalResultSeries(const vstring &name)
{
    workfile *wf = currentWorkfile();
    return wf && !name.isEmpty() ? dynamic_cast<series *>(wf->findObject(name, typeSeries, false))
                                 : nullptr;
}

// The text of a deviation: A - B, or 100*(A - B)/B.
vstring deviationText(const ModSeries &v, const ModSerSelectSpec &record, bool percent)
{
    // Both operands shift together: either the two plain solutions or the two means, the active
    // one from the first row of series kinds and the compare one from the second.
    const int s = record.solutionSeries > 0 && v.variableKind() == endogenousVariable ? 1 : 0;
    const vstring a = v.seriesName(s);
    const vstring b = v.seriesName(seriesKindsPerRow + s);
    vstring text = a + " - " + b;
    if (percent)
        text = "100*(" + text + ")/" + b;
    return text;
}

// Builds group members; the record is the one in use while filling.
class GroupFiller {
public:
    // The group may be null. The filler then still looks up each required series and makes the
    // deviations, but inserts nothing, which buildSeriesGraph uses as a check before it draws.
    GroupFiller(ModSerSelectSpec &record, series_list *group) : record_(record), group_(group) {}

    bool addSelectedTypes(ModSeries &v)
    {
        // Types are added in the order of their numbers, so a variable's members follow that order
        // too. The first missing series ends the fill with its error pending.
        for (int type = 0; type < modSeriesTypeCount; ++type)
            if (typeChosen(record_, type) && !addSeriesOfType(v, type))
                return false;
        return true;
    }

    bool addSeriesOfType(ModSeries &v, int type)
    {
        const bool stochastic = usesStatistics(v, record_, type);
        // Percent deviations are always computed as auto series. Plain deviations are computed
        // only without statistics; with them the deviation has stored series of its own, found by
        // slot like the solutions.
        if ((type == modTypeDeviation && !stochastic) || type == modTypePercentDeviation)
            return addComputedDeviation(v, type == modTypePercentDeviation);
        int slot = actualSeriesKind;
        // Each of active, compare and deviation has a row of seriesKindsPerRow slots, so the types
        // must be numbered 1, 2 and 3: compare starts at one row, deviation at two. seriesTypeSlot
        // gives the same slots for graphs.
        if (type != modTypeActuals)
            slot = seriesKindsPerRow * (type - 1) + (stochastic ? 1 : 0);
        series *s = requiredResultSeries(v.seriesName(slot));
        if (!s)
            return false;
        vstring label;
        vstring indent;
        const vstring display = v.displayName();
        if (record_.layout == 1) {
            // Active and compare take their names from the record's scenarios, so their entries
            // are null and never turned into text; a change to the type numbers would have to
            // change this table.
            static const char *const names[] = {"Actuals", nullptr, nullptr, "Deviations"};
            vstring name = type == modTypeActive    ? record_.activeName()
                           : type == modTypeCompare ? record_.compareName()
                                                    : vstring(names[type]);
            label = vstring(labelIndentLayout1) + name;
            indent = memberIndentWide;
        } else if (record_.layout == 2) {
            label = vstring(labelIndentLayout1) + display;
            indent = memberIndentWide;
        } else {
            label = display;
            indent = memberIndentNarrow;
        }
        addGroupMember(s, label, false);
        if (!stochastic || type == modTypeActuals)
            return !errorPending();
        // The choice decides what follows the mean: 2 the standard error, 3 the bounds, 4 and 5
        // all three, other values nothing. Relative to the mean's slot the standard error is one
        // further on, the upper bound two and the lower bound three.
        const int sol = record_.solutionSeries;
        if (sol == 2 || sol == 4 || sol == 5)
            if (series *sd = optionalResultSeries(v.seriesName(slot + 1)))
                addGroupMember(sd, indent + "S.E.", false);
        if (sol == 3 || sol == 4 || sol == 5) {
            series *upper = optionalResultSeries(v.seriesName(slot + 2));
            series *lower = optionalResultSeries(v.seriesName(slot + 3));
            // A single bound is not shown: both have to exist, or neither is added.
            if (upper && lower) {
                addGroupMember(upper, indent + "Upper bound", false);
                addGroupMember(lower, indent + "Lower bound", false);
            }
        }
        return !errorPending();
    }

    bool addComputedDeviation(ModSeries &v, bool percent)
    {
        const int s = record_.solutionSeries > 0 && v.variableKind() == endogenousVariable ? 1 : 0;
        // Both operands are looked up first, so a missing solution is reported under its own name
        // before an expression is built on it. This also proves that a workfile is open, which the
        // next line relies on.
        if (!requiredResultSeries(v.seriesName(s)) ||
            !requiredResultSeries(v.seriesName(seriesKindsPerRow + s)))
            return false;
        workfile *wf = currentWorkfile();
        series *made = wf->findOrMakeAutoSeries(deviationText(v, record_, percent), true);
        if (!made)
            return false;
        vstring label;
        if (record_.layout == 1)
            label = vstring(labelIndentLayout1) + (percent ? "% Deviation" : "Deviation");
        else if (record_.layout == 2)
            label = vstring(labelIndentLayout1) + v.displayName();
        else
            label = v.displayName();
        addGroupMember(made, label, true);
        return !errorPending();
    }

    void addGroupMember(series *s, const vstring &label, bool share)
    {
        if (!group_ || !s)
            return;
        // The label below goes to the last member, so the series has to be inserted at the end of
        // the group.
        const int index = group_->insertMember(s, 0, share, -1, true);
        (void)index;
        // Irregular-frequency groups are given no row labels or headings, as fillSeriesGroup makes
        // no report specification for them.
        if (errorPending() || label.isEmpty() || record_.irregularFrequency)
            return;
        if (ReportEntrySpec *entry = group_->reportEntrySpec(group_->count() - 1))
            entry->rowLabel[0] = label;
    }

    // The heading is kept with the member it stands above, the first one of a block, so callers
    // note the count before they add the block and pass it here.
    void setHeading(int member, const vstring &text)
    {
        if (!group_ || record_.irregularFrequency || member >= group_->count())
            return;
        if (ReportEntrySpec *entry = group_->reportEntrySpec(member))
            entry->headerText = text;
    }

    // Zero without a group, so the callers' test that the count has grown fails and no heading is
    // tried.
    int count() const { return group_ ? group_->count() : 0; }

private:
    ModSerSelectSpec &record_;
    series_list *group_;
};

} // namespace

vstring transformLabel(const ModSerSelectSpec &record)
{
    // Indexed by the transform's number and in the same order as the codes in
    // transformDisplayCode; a transform outside 0 to 5 counts as levels in both.
    static const char *const labels[] = {"",         " (dif)",        " (year dif)",
                                         " (% ch.)", " (% ch. a.r.)", " (year % ch.)"};
    const int t = record.transform;
    return vstring(t >= 0 && t <= 5 ? labels[t] : "");
}

int transformDisplayCode(const ModSerSelectSpec &record)
{
    static const int codes[] = {2, 64, 128, 4, 16, 8};
    const int t = record.transform;
    // The display code is joined with the 0x1000 bit: levels give 0x1002, and transform 4, the
    // annual rate, gives 0x1010.
    return 0x1000 | (t >= 0 && t <= 5 ? codes[t] : 2);
}

vstring plusMinusTwoSE()
{
    vstring text(" + 2 S.E.");
    // The plus after the leading blank only holds the place for character 177, the plus-minus sign
    // in Latin-1 and Windows-1252. The text therefore needs its blank at index 0.
    text.chars()[1] = static_cast<char>(177);
    return text;
}

bool fillSeriesGroup(Model &m, ModSerSelectSpec &record, series_list *group,
                     const std::vector<ModSeries *> *variables)
{
    std::vector<ModSeries *> chosen;
    if (variables)
        chosen = *variables;
    else if (!record.selectVariables(chosen))
        return false;
    // No variables is no failure: the group stays empty and the answer is true unless an error is
    // pending.
    if (chosen.empty())
        return !errorPending();
    const bool regular = record.irregularFrequency == 0;
    const vstring t = transformLabel(record);
    if (group && regular) {
        // An existing report specification is kept and only its first row code and label are
        // changed.
        if (!group->reportSpec())
            group->setReportSpec(std::make_unique<GrpReportSpec>());
        GrpReportSpec *report = group->reportSpec();
        report->rowCode[0] = transformDisplayCode(record);
        // The title names one type, the first chosen in the order active, compare, deviations,
        // percent deviations. With only actuals chosen there is none. For an active scenario named
        // Baseline and transform 3 it reads "Baseline (% ch.)".
        if (record.layout == 0) {
            vstring title;
            if (record.active)
                title = record.activeName();
            else if (record.compare)
                title = record.compareName();
            else if (record.deviations)
                title = record.activeName() + " Deviation From " + record.compareName();
            else if (record.percentDeviations)
                title = record.activeName() + " Percent Deviation From " + record.compareName();
            if (!title.isEmpty())
                report->rowLabel[0] = title + t;
        }
    }
    GroupFiller filler(record, group);
    // Layouts 0 and 1 go variable by variable, layout 2 type by type. Layout 1 heads each block
    // with the variable, layout 2 with the type, and the member labels carry whichever of the two
    // the heading does not.
    if (record.layout == 0 || record.layout == 1) {
        for (ModSeries *v : chosen) {
            // The index the next member will have, so the heading lands on the first series this
            // variable adds. If nothing was added there is nothing to head.
            const int before = filler.count();
            if (!filler.addSelectedTypes(*v))
                return false;
            if (record.layout == 1 && regular && filler.count() > before)
                filler.setHeading(before, v->displayName() + t);
        }
    } else {
        for (int type = 0; type < modSeriesTypeCount; ++type) {
            if (!typeChosen(record, type))
                continue;
            vstring label = type == modTypeActuals     ? vstring("Actuals")
                            : type == modTypeActive    ? record.activeName()
                            : type == modTypeCompare   ? record.compareName()
                            : type == modTypeDeviation ? vstring("Deviation")
                                                       : vstring("% Deviation");
            const int before = filler.count();
            for (ModSeries *v : chosen)
                if (!filler.addSeriesOfType(*v, type))
                    return false;
            if (regular && filler.count() > before)
                filler.setHeading(before, label + t);
        }
    }
    return !errorPending();
}

std::unique_ptr<series_list> buildSeriesGroup(Model &m, ModSerSelectSpec &record,
                                              const std::vector<ModSeries *> *variables)
{
    // The group is held here until it is complete, so a failed fill frees it and the caller sees
    // null, never a partly filled group.
    auto group = std::make_unique<series_list>(30);
    if (errorPending())
        return nullptr;
    if (!fillSeriesGroup(m, record, group.get(), variables))
        return nullptr;
    return group;
}

// --- Graphs ---------------------------------------------------------------------------------

namespace {

// The series of a graph with their legends; transformed and band series are
// owned here while the graph is built.
struct GraphSeriesList {
    // members, names, colours and right run in parallel, one entry per line, and drawList indexes
    // them together: code that adds a series has to push to all four.
    std::vector<const series *> members;
    std::vector<vstring> names;
    std::vector<int> colours; // palette entries; -1 default
    std::vector<bool> right;
    // Transformed copies and bands belong to no workfile; members only points at them, so the list
    // has to outlive the drawList call that uses it.
    std::vector<std::unique_ptr<series>> owned;
    bool bands = false;
    int restartAt = -1; // the series from which the colours and patterns start again
};

// An unnamed NA series over the workfile range, kept by the list.
series *makeTemporary(GraphSeriesList &list)
{
    auto made = std::make_unique<series>(false);
    if (errorPending())
        return nullptr;
    list.owned.push_back(std::move(made));
    // The pointer stays good when the vector grows, because only the unique_ptr moves and not the
    // series.
    return list.owned.back().get();
}

// The transformed copy of a series, or the series itself for levels.
const series *transformed(GraphSeriesList &list, const series &x, int transform)
{
    // Levels need no copy: the workfile's own series is drawn, and it is not owned by the list.
    if (transform == modTransformLevel)
        return &x;
    series *made = makeTemporary(list);
    if (!made)
        return nullptr;
    const int ppy = resultPeriodsPerYear();
    // Year transforms compare with the same period a year before: 4 observations back in a
    // quarterly file, 12 in a monthly one. The other transforms go one back.
    const int lag =
        transform == modTransformYearDifference || transform == modTransformYearPercentChange ? ppy
                                                                                              : 1;
    // storage() is called through a const_cast, but the source is only read here; results go to
    // the new series.
    const double *in = const_cast<series &>(x).storage();
    double *out = made->storage();
    const int n = std::min(made->length(), const_cast<series &>(x).length());
    for (int t = 0; t < made->length(); ++t) {
        // Each observation starts as NA, and the early exits leave it so: no earlier value within
        // the lag, an observation past the source's end, or a missing value on either side.
        out[t] = naValue;
        if (t >= n || t - lag < 0)
            continue;
        const double now = in[t];
        const double before = in[t - lag];
        if (!std::isfinite(now) || !std::isfinite(before))
            continue;
        // From 100 to 103 the difference is 3 and the percent change 3. The annual rate compounds
        // the one-period ratio over a year: in a quarterly file 1.03 to the fourth power, about
        // 12.55 percent. A zero base stays NA, since the ratio has no value.
        switch (transform) {
        case modTransformDifference:
        case modTransformYearDifference:
            out[t] = now - before;
            break;
        case modTransformPercentChange:
        case modTransformYearPercentChange:
            if (before != 0)
                out[t] = 100 * (now / before - 1);
            break;
        case modTransformAnnualRate:
            if (before != 0)
                out[t] = 100 * (std::pow(now / before, ppy) - 1);
            break;
        default:
            break;
        }
    }
    return made;
}

void addGraphSeries(GraphSeriesList &list, const series &x, int transform, const vstring &label)
{
    // Null comes only with an error pending. Nothing is added then, and buildSeriesGraph finds the
    // error before it finishes the graph.
    const series *s = transformed(list, x, transform);
    if (!s)
        return;
    list.members.push_back(s);
    list.names.push_back(label);
    list.colours.push_back(-1);
    list.right.push_back(false);
}

// Bands around the mean just added: m +/- 2 s, or copies of the bounds; a
// band starts at the mean one period before its first value. 0, or -1 when
// nothing was added.
int addBandSeries(GraphSeriesList &list, ModSeries &v, int slot, int solutionSeries,
                  const series &mean)
{
    series *upper = nullptr;
    series *lower = nullptr;
    if (solutionSeries == 2) {
        series *sd = optionalResultSeries(v.seriesName(slot + 1));
        if (!sd)
            return -1;
        upper = makeTemporary(list);
        // lower is made only when upper was, so one test of lower covers both.
        lower = upper ? makeTemporary(list) : nullptr;
        if (!lower)
            return -1;
        const double *m = const_cast<series &>(mean).storage();
        const double *s = sd->storage();
        const int n =
            std::min({upper->length(), const_cast<series &>(mean).length(), sd->length()});
        for (int t = 0; t < upper->length(); ++t) {
            upper->storage()[t] = lower->storage()[t] = naValue;
            if (t >= n)
                continue;
            double e = s[t];
            if (!std::isfinite(e) && t + 1 < n && std::isfinite(s[t + 1]))
                e = 0;
            if (std::isfinite(e) && std::isfinite(m[t])) {
                upper->storage()[t] = m[t] + 2 * e;
                lower->storage()[t] = m[t] - 2 * e;
            }
        }
    } else if (solutionSeries == 3) {
        series *u = optionalResultSeries(v.seriesName(slot + 2));
        series *l = optionalResultSeries(v.seriesName(slot + 3));
        if (!u || !l)
            return -1;
        upper = makeTemporary(list);
        lower = upper ? makeTemporary(list) : nullptr;
        if (!lower)
            return -1;
        const double *m = const_cast<series &>(mean).storage();
        const int n = std::min(
            {upper->length(), u->length(), l->length(), const_cast<series &>(mean).length()});
        for (int t = 0; t < upper->length(); ++t) {
            upper->storage()[t] = lower->storage()[t] = naValue;
            if (t >= n)
                continue;
            // The same joining for stored bounds: the upper bound alone decides, and both lines
            // take the mean at that period. Elsewhere the bounds are copied as they are, NA
            // included.
            const bool joins =
                !std::isfinite(u->storage()[t]) && t + 1 < n && std::isfinite(u->storage()[t + 1]);
            upper->storage()[t] = joins ? m[t] : u->storage()[t];
            lower->storage()[t] = joins ? m[t] : l->storage()[t];
        }
    } else {
        // Only choices 2 and 3 draw bands; the combined choices 4 and 5, which add statistics to
        // groups, get the mean alone in a graph.
        return -1;
    }
    const vstring base = list.names.empty() ? vstring() : list.names.back();
    // Both lines go in without a legend and with palette entry 1, directly after their mean.
    for (series *band : {upper, lower}) {
        list.members.push_back(band);
        list.names.push_back(vstring());
        list.colours.push_back(1);
        list.right.push_back(false);
    }
    (void)base;
    list.bands = true;
    return 0;
}

// The slot and label of a type (stochastic: the mean's slot).
int seriesTypeSlot(const ModSerSelectSpec &record, int type, bool stochastic, vstring &label)
{
    // The label is the legend or title text of the type. The slot is what addBandSeries counts
    // from, so with statistics it has to be the mean's and not the plain solution's.
    switch (type) {
    case modTypeActuals:
        label = "Actual";
        return actualSeriesKind;
    case modTypeActive:
        label = record.activeName();
        return stochastic ? 1 : 0;
    case modTypeCompare:
        label = record.compareName();
        return seriesKindsPerRow + (stochastic ? 1 : 0);
    case modTypeDeviation:
        label = "Deviation";
        return 2 * seriesKindsPerRow + (stochastic ? 1 : 0);
    default:
        label = "Percent Deviation";
        return percentDeviationKind;
    }
}

bool bandsApply(const ModSeries &v, const ModSerSelectSpec &record)
{
    // Bands are worked out from the stored level series and never transformed, so they are drawn
    // only when the mean is shown in levels too.
    return v.variableKind() == endogenousVariable &&
           (record.solutionSeries == 2 || record.solutionSeries == 3) &&
           record.transform == modTransformLevel;
}

double titleSize(int graphs)
{
    // The size rises with the number of graphs: 14 for one, 16 for up to 9, 20 for up to 25 and 24
    // beyond.
    return graphs <= 1 ? 14 : graphs <= 9 ? 16 : graphs <= 25 ? 20 : 24;
}

// The series of one variable and type: the series for the slot (a deviation
// without statistics is the auto series), error 6 for a missing level series.
series *resultSeriesOfType(ModSeries &v, const ModSerSelectSpec &record, int type, int &slot,
                           vstring &label)
{
    const bool stochastic = usesStatistics(v, record, type);
    slot = seriesTypeSlot(record, type, stochastic, label);
    // The same choice between computed and stored deviations as in GroupFiller::addSeriesOfType;
    // the two have to agree, because the group fill is what checks the series before a graph is
    // drawn.
    if ((type == modTypeDeviation && !stochastic) || type == modTypePercentDeviation) {
        workfile *wf = currentWorkfile();
        return wf ? wf->findOrMakeAutoSeries(
                        deviationText(v, record, type == modTypePercentDeviation), true)
                  : nullptr;
    }
    return requiredResultSeries(v.seriesName(slot));
}

// One line graph of the list under the parent; styles in order: colours
// 0, 2, 3, ... for the plotted lines, palette 1 for the bands.
int drawList(GraphBuilder &builder, GraphSeriesList &list, const sample &smpl, int parent)
{
    const int g = builder.makeLineGraph(list.members, list.names, smpl, parent);
    int next = 0;
    for (std::size_t i = 0; i < list.members.size(); ++i) {
        // next counts only the lines that take the default colour, so bands do not use up a
        // colour. Setting it back lets the deviations begin again at entry 0.
        if (static_cast<int>(i) == list.restartAt)
            next = 0;
        int entry = list.colours[i];
        if (entry < 0) {
            // Default lines take entries 0, 2, 3 and so on; entry 1 is passed over because
            // addBandSeries gives it to the bands.
            entry = next == 0 ? 0 : next + 1;
            ++next;
        }
        builder.setSeriesColor(g, static_cast<int>(i), entry);
        if (list.right[i])
            builder.setRightAxis(g, static_cast<int>(i), true);
    }
    if (list.bands)
        builder.setOption(g, 6, 1); // line patterns always
    return g;
}

} // namespace

// Three arrangements are possible: one graph per type, one per variable, or one for each pair of
// variable and type. The first two are used only with more than one type chosen; otherwise the
// last applies.
std::unique_ptr<viewObject> buildSeriesGraph(Model &m, ModSerSelectSpec &record)
{
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    // A copy, so that the graph's own sample text does not alter the workfile's current sample.
    sample smpl(*wf->currentSample());
    if (!record.graphSample.isEmpty() && !smpl.parse(record.graphSample, 0))
        return nullptr;
    std::vector<ModSeries *> chosen;
    if (!record.selectVariables(chosen))
        return nullptr;
    // The fill runs without a group purely to find or make each needed series. A missing one
    // therefore ends the work here, before the builder has been given anything.
    if (!fillSeriesGroup(m, record, nullptr, &chosen) || chosen.empty())
        return nullptr;
    std::vector<int> types;
    for (int type = 0; type < modSeriesTypeCount; ++type)
        if (typeChosen(record, type))
            types.push_back(type);
    GraphBuilder &builder = graphBuilder();
    const vstring t = transformLabel(record);
    const vstring bandSuffix = record.solutionSeries == 2 ? plusMinusTwoSE() : vstring();
    const int perVariable = record.byVariable && types.size() > 1;
    int top = -1;
    int made = 0;
    // The multiple graph is made on first need and then shared. A single graph gets -1 and no
    // parent, and top stays negative, which the end of the function uses to tell the two cases
    // apart.
    auto parentFor = [&](int graphs) {
        if (graphs > 1 && top < 0)
            top = builder.makeMultipleGraph();
        return graphs > 1 ? top : -1;
    };

    if (record.bySeriesType && types.size() > 1) {
        const int graphs = static_cast<int>(types.size());
        const double size = titleSize(graphs);
        for (int type : types) {
            GraphSeriesList list;
            vstring label;
            bool anyBands = false;
            // A graph by type shows at most the first 20 variables; with 25 chosen the last five
            // are not drawn.
            const int shown = std::min<int>(20, static_cast<int>(chosen.size()));
            for (int i = 0; i < shown; ++i) {
                // Each variable sets label again to the same text for this type, and the title
                // after the loop uses it; the legends show the variables' names instead.
                int slot = 0;
                series *s = resultSeriesOfType(*chosen[static_cast<std::size_t>(i)], record, type,
                                               slot, label);
                if (!s)
                    return nullptr;
                addGraphSeries(list, *s, record.transform,
                               chosen[static_cast<std::size_t>(i)]->displayName());
                if (type != modTypeActuals &&
                    bandsApply(*chosen[static_cast<std::size_t>(i)], record) &&
                    addBandSeries(list, *chosen[static_cast<std::size_t>(i)], slot,
                                  record.solutionSeries, *s) == 0)
                    anyBands = true;
            }
            (void)anyBands;
            const int g = drawList(builder, list, smpl, parentFor(graphs));
            builder.addTitle(g, label + t + bandSuffix, size);
            ++made;
        }
    } else if (perVariable) {
        const int graphs = static_cast<int>(chosen.size());
        const double size = titleSize(graphs);
        for (ModSeries *v : chosen) {
            GraphSeriesList list;
            bool levelBands = false;
            bool deviationBands = false;
            bool mixed = false;
            int levelCount = 0;
            for (int type : types) {
                int slot = 0;
                vstring label;
                series *s = resultSeriesOfType(*v, record, type, slot, label);
                if (!s)
                    return nullptr;
                const bool deviationType = type >= modTypeDeviation;
                if (deviationType)
                    mixed = true;
                addGraphSeries(list, *s, record.transform, label);
                if (type != modTypeActuals && bandsApply(*v, record)) {
                    // One band pair for the levels and one for the deviations: the first type of
                    // each sort whose statistics exist gets it, and later types are drawn as plain
                    // lines.
                    bool &done = deviationType ? deviationBands : levelBands;
                    if (!done && addBandSeries(list, *v, slot, record.solutionSeries, *s) == 0)
                        done = true;
                }
                // Taken after the bands were added, so it covers them as well. It works because
                // the types run in ascending order, with the deviations last.
                if (!deviationType)
                    levelCount = static_cast<int>(list.members.size());
            }
            // With actuals, an active mean with its two bands and a deviation there are five
            // members and levelCount is 4: the first four go to the right axis, the deviation
            // stays left and takes colour 0 again.
            if (mixed) {
                // Level series (and their bands) against the right axis; the
                // deviations restart the colours on the left, or go right too
                // when no level series precede them.
                for (std::size_t i = 0; i < list.members.size(); ++i)
                    list.right[i] = static_cast<int>(i) < levelCount || levelCount == 0;
                if (levelCount > 0)
                    list.restartAt = levelCount;
            }
            const int g = drawList(builder, list, smpl, parentFor(graphs));
            builder.addTitle(g, v->displayName() + t + bandSuffix, size);
            ++made;
        }
    } else {
        const int graphs = static_cast<int>(chosen.size() * types.size());
        const double size = titleSize(graphs);
        for (ModSeries *v : chosen) {
            for (int type : types) {
                GraphSeriesList list;
                int slot = 0;
                vstring label;
                series *s = resultSeriesOfType(*v, record, type, slot, label);
                if (!s)
                    return nullptr;
                addGraphSeries(list, *s, record.transform, label);
                if (type != modTypeActuals && bandsApply(*v, record))
                    (void)addBandSeries(list, *v, slot, record.solutionSeries, *s);
                const int g = drawList(builder, list, smpl, parentFor(graphs));
                builder.setOption(g, 13, 0);
                // The title names what differs between the graphs: the type for one variable, the
                // variable for one type, and otherwise both, as in "GDP (Actual)".
                vstring title;
                if (types.size() > 1 && chosen.size() == 1)
                    title = label + t + bandSuffix;
                else if (types.size() == 1 && chosen.size() > 1)
                    title = v->displayName() + t + bandSuffix;
                else
                    title = v->displayName() + t + bandSuffix + " (" + label + ")";
                builder.addTitle(g, title, size);
                ++made;
            }
        }
        // What the graphs share goes on top, the type or the variable, a fifth larger and rounded
        // down: 16 becomes 19. With several of both nothing is shared, and each graph's own title
        // already names the pair.
        if (top >= 0) {
            vstring label;
            if (types.size() == 1 && chosen.size() > 1) {
                (void)seriesTypeSlot(record, types.front(), false, label);
                builder.addTitle(top, label, std::floor(1.2 * size));
            } else if (types.size() > 1 && chosen.size() == 1) {
                builder.addTitle(top, chosen.front()->displayName(), std::floor(1.2 * size));
            }
        }
    }
    // Arranged last, when all the subgraphs exist and have their titles.
    if (top >= 0)
        builder.arrangeSubgraphs(top, -1);
    // Errors that the drawing steps passed over, such as a series that could not be made, are
    // caught here.
    if (errorPending() || made == 0)
        return nullptr;
    return builder.finishGraph(top >= 0 ? top : 0);
}

// --- Commands -------------------------------------------------------------------------------

namespace {

// Names the made object: an object of the same type and name is replaced
// once the new one is complete; another kind of object keeps its name
// (the rename's error 8).
bool nameResult(nobject &made, const vstring &typedName, int type)
{
    const vstring name = typedName.upperCased();
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    // The name is checked before the old object is destroyed, so a typed name that is not valid
    // costs the user nothing.
    if (checkObjectName(name, true) != 0)
        return false;
    // Only an object of the same type is looked for and destroyed, and this must come before the
    // rename, which needs the name to be free.
    if (object *old = wf->findObject(name, type, false))
        destroyWorkfileObject(old);
    return made.rename(name, true, true);
}

bool prepareRecord(Model &m, ModSerSelectSpec &record, const vstring &arguments,
                   std::span<const vstring> options, bool graph)
{
    // The model is compiled before the command's text is read into the record, and a failure ends
    // the command here.
    if (!m.ensureCompiled())
        return false;
    record.initFromCommand(m, arguments, options);
    // The variant is set after the command's options have been read and before normalize, so the
    // kind of result depends on the command and not on an option.
    record.variant = graph ? modVariantGraph : modVariantGroup;
    record.normalize(graph);
    if (errorPending())
        return false;
    // False here without an error: a command lacking an output name or any variables is left
    // alone, and both callers simply return.
    return !record.outputName.isEmpty() &&
           (record.allVariables || !record.listedNames.trimmed().isEmpty());
}

} // namespace

void makeGroupCommand(Model &m, const vstring &arguments, std::span<const vstring> options)
{
    ModSerSelectSpec record;
    if (!prepareRecord(m, record, arguments, options, false))
        return;
    std::unique_ptr<series_list> group = buildSeriesGroup(m, record, nullptr);
    if (!group || errorPending())
        return;
    // Until the rename has succeeded the unique_ptr still owns the group, so a refused name frees
    // it; ownership is given up only on the next step.
    if (!nameResult(*group, record.outputName, typeGroup))
        return;
    series_list *named = group.release();
    if (!record.irregularFrequency)
        named->setCurrentView(1);
    // A running program gets the object in the workfile but no window; makeGraphCommand does the
    // same.
    if (!programState().programRunning)
        windowHook().showObject(*named, nullptr, 0);
}

void makeGraphCommand(Model &m, const vstring &arguments, std::span<const vstring> options)
{
    ModSerSelectSpec record;
    if (!prepareRecord(m, record, arguments, options, true))
        return;
    std::unique_ptr<viewObject> view = buildSeriesGraph(m, record);
    if (!view || errorPending())
        return;
    // The view is only a means to the graph: the frozen copy is a separate object that can be
    // named and kept, while the view is freed when the command returns.
    std::unique_ptr<nobject> made(view->freezeCopy());
    if (!made || !nameResult(*made, record.outputName, typeGraph))
        return;
    nobject *graph = made.release(); // the workfile's now
    if (!programState().programRunning)
        windowHook().showObject(*graph, nullptr, 0);
}

} // namespace zolvin
