// distribution_plots.cpp: QQPLOT and CDFPLOT: options, dialogs, plotted columns and views.
#include "stats/nonparametric/distribution_plots.h"
#include "core/text/text_case.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/option_words.h"
#include "graph/spec/graph_spec.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/incomplete_beta.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/category/by_stat_options.h"
#include "stats/index/index.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace zolvin {

namespace {

// Turns the sample values of a series or of group members into quantile-quantile plots and
// empirical distribution plots. Options are parsed first, possibly through a dialog; each member's
// values are then gathered without NAs, sorted through an index that marks ties, and written as
// columns of a DistributionPlot, which describeDistributionPlot translates into the specification
// handed to the graph hook. A failing step answers false or null and the callers pass that on,
// mostly with the error left pending. The dialog templates and view builders are registered by
// installDistributionPlotViews.
constexpr std::size_t optionWordLimit = 20;
constexpr int bandObservationLimit = 2501; // bands only below this many observations
// Rows of bands computed between two calls of pumpAndCheckBreak, so that a long band computation
// can be interrupted.
constexpr int bandPumpRows = 250;

// Templates, dialog classes and transfers meet only through these ids, so a control and its record
// field belong together because both use the same enumerator. OK and Cancel are not listed: the
// templates give them the ids 1 and 2, and the parsers take the answer 1 as acceptance.
enum DistributionPlotControl : int {
    plotOptionsButton = 159,
    plotCdfRadio = 1424,
    plotQuantileRadio = 1425,
    plotSurvivorRadio = 1426,
    plotStandardErrorsCheck = 1427,
    plotNormalRadio = 1431,
    plotUniformRadio = 1432,
    plotExponentialRadio = 1433,
    plotSeriesOrGroupRadio = 1434,
    plotNamesEdit = 1435,
    plotLogisticRadio = 1479,
    plotExtremeValueRadio = 1480,
    plotMatrixNameEdit = 1498,
    plotAllRadio = 1499,
};

// The static texts carry the id -1 because the dialog class never addresses them. Every control
// that QQPlotDialog reads or enables must appear here under the id used there.
platform::DialogTemplate qqPlotTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"QQPLOT", "QQ Plot", {240, 170}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Plot against quantiles of", {8, 4, 230, 14}},
        {ControlKind::radio, plotNormalRadio, "&Normal distribution", {12, 16, 230, 26}},
        {ControlKind::radio, plotUniformRadio, "&Uniform distribution", {12, 28, 230, 38}},
        {ControlKind::radio, plotExponentialRadio, "&Exponential distribution", {12, 40, 230, 50}},
        {ControlKind::radio, plotLogisticRadio, "&Logistic distribution", {12, 52, 230, 62}},
        {ControlKind::radio, plotExtremeValueRadio, "E&xtreme value", {12, 64, 230, 74}},
        {ControlKind::radio, plotSeriesOrGroupRadio, "&Series or Group", {12, 76, 230, 86}},
        {ControlKind::staticText, -1, "&Name:", {24, 90, 60, 100}},
        {ControlKind::edit, plotNamesEdit, "", {64, 88, 230, 100}},
        {ControlKind::defaultButton, 1, "&OK", {20, 140, 70, 156}},
        {ControlKind::pushButton, 2, "&Cancel", {90, 140, 140, 156}},
        {ControlKind::pushButton, plotOptionsButton, "O&ptions", {160, 140, 210, 156}}};
    return form;
}

// The button ids 1 and 2 and the Options button are the same as in the QQ template, so both
// dialogs are answered and extended in the same way.
platform::DialogTemplate distPlotTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"DISTPLOT", "Distribution plot", {240, 170}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Plot type", {8, 4, 230, 14}},
        {ControlKind::radio, plotCdfRadio, "Cumulative Distribution", {12, 16, 230, 26}},
        {ControlKind::radio, plotSurvivorRadio, "Survivor", {12, 28, 230, 38}},
        {ControlKind::radio, plotQuantileRadio, "Quantile", {12, 40, 230, 50}},
        {ControlKind::radio, plotAllRadio, "All", {12, 52, 230, 62}},
        {ControlKind::check, plotStandardErrorsCheck, "Include standard errors", {8, 70, 230, 80}},
        {ControlKind::staticText, -1, "Saved &matrix name (optional)", {8, 88, 230, 98}},
        {ControlKind::edit, plotMatrixNameEdit, "", {12, 100, 150, 112}},
        {ControlKind::defaultButton, 1, "&OK", {20, 140, 70, 156}},
        {ControlKind::pushButton, 2, "&Cancel", {90, 140, 140, 156}},
        {ControlKind::pushButton, plotOptionsButton, "O&ptions", {160, 140, 210, 156}}};
    return form;
}

// The dialog "QQPLOT": the names field is enabled only while "Series or Group" is checked.
class QQPlotDialog final : public platform::Dialog {
public:
    // The record and the method are held by reference, so both must outlive the dialog. The
    // parsers meet this by passing their own object and the view's local method options.
    QQPlotDialog(QQPlotOptions &record, QuantileMethodOptions &method)
        : Dialog(nullptr, "QQPLOT"), record_(record)
    {
        // All six radios need the command, not just "Series or Group": choosing one of the
        // distributions is what takes the check mark off that radio, and the names field has to be
        // disabled then.
        for (int id : {plotNormalRadio, plotUniformRadio, plotExponentialRadio, plotLogisticRadio,
                       plotExtremeValueRadio, plotSeriesOrGroupRadio})
            addCommand(id, [this] { updateControls(); });
        addCommand(plotOptionsButton, [this, &method] {
            // The dialog works directly on the view's method object, which is why its answer can
            // be ignored here: the view reads the method code only after parsing has ended.
            QuantOptionsDialog options(this, method);
            (void)options.Execute();
        });
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        // The state of the names field depends on the radio that the record has checked, so it is
        // set once here, after the base set-up, and not only when a radio is clicked.
        updateControls();
        return true;
    }
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(plotNormalRadio, record_.normal);
        transfer.radio(plotUniformRadio, record_.uniform);
        transfer.radio(plotExponentialRadio, record_.exponential);
        transfer.radio(plotLogisticRadio, record_.logistic);
        transfer.radio(plotExtremeValueRadio, record_.extremeValue);
        transfer.radio(plotSeriesOrGroupRadio, record_.seriesOrGroup);
        transfer.edit(plotNamesEdit, record_.names, 2048);
    }

private:
    void updateControls()
    {
        // A missing control or one that is not a button gives null here, and the names field is
        // then disabled instead of the pointer being followed.
        const auto *button =
            dynamic_cast<const platform::Button *>(control(plotSeriesOrGroupRadio));
        if (platform::Window *edit = control(plotNamesEdit))
            edit->enableWindow(button && button->isChecked());
    }

    QQPlotOptions &record_;
};

// The dialog "DISTPLOT".
class DistPlotDialog final : public platform::Dialog {
public:
    DistPlotDialog(DistPlotOptions &record, QuantileMethodOptions &method)
        : Dialog(nullptr, "DISTPLOT"), record_(record)
    {
        // As in the QQ dialog, the method is changed in place, so it must live longer than this
        // dialog.
        addCommand(plotOptionsButton, [this, &method] {
            QuantOptionsDialog options(this, method);
            (void)options.Execute();
        });
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(plotCdfRadio, record_.cdf);
        transfer.radio(plotSurvivorRadio, record_.survivor);
        transfer.radio(plotQuantileRadio, record_.quantile);
        transfer.radio(plotAllRadio, record_.all);
        transfer.check(plotStandardErrorsCheck, record_.standardErrors);
        transfer.edit(plotMatrixNameEdit, record_.matrixName, 64);
    }

private:
    DistPlotOptions &record_;
};

// The values of the series over the current sample of the workfile, NA left out.
std::vector<double> sampleValues(const workfile &wf, const series &source)
{
    std::vector<double> data;
    const sample *smpl = wf.currentSample();
    const double *values = source.storage();
    // An empty result stands alike for no sample, no storage and a sample holding nothing but NAs.
    // memberValues turns each of these into the same error.
    if (!smpl || !values)
        return data;
    // The sample may end after the workfile does. Observations are counted from 0, so with 16 of
    // them the walk goes no further than place 15, whatever the sample says.
    const int last = std::min(smpl->last(), wf.obsCount() - 1);
    // Walks whole runs of included observations and stops once nextIncludedFrom gives a place
    // beyond last. With the places 0 to 2 and 7 to 9 included, the first pass reads 0 to 2, the
    // search from 3 gives 7, and the second pass reads 7 to 9.
    for (int obs = smpl->nextIncludedFrom(smpl->first(), last); obs <= last;) {
        const int end = smpl->includedRunEnd(obs, last);
        for (int i = obs; i <= end; ++i)
            if (!isNA(values[i]))
                data.push_back(values[i]);
        obs = smpl->nextIncludedFrom(end + 1, last);
    }
    return data;
}

// The values of member i of the group; error 29 when it has none in the sample.
bool memberValues(const workfile &wf, const series_list &group, int i, std::vector<double> &out)
{
    // A member that is no series counts as one without values. The output vector is replaced in
    // either case, so nothing of the previous member is left in it when callers reuse it.
    const auto *member = dynamic_cast<const series *>(group.getMember(i));
    out = member ? sampleValues(wf, *member) : std::vector<double>();
    if (!out.empty())
        return true;
    setErrorWithText(errInsufficientObservations, group.getMemberDisplayName(i),
                     vstring("no valid observation in the sample"));
    return false;
}

// A vector holding the values.
Vector vectorOf(std::span<const double> values)
{
    Vector v(static_cast<int>(values.size()));
    std::copy(values.begin(), values.end(), v.storage());
    return v;
}

// The identity index of the values sorted ascending, ties marked as groups.
Index sortedIndexOf(const Vector &values)
{
    // The index only refers to places of the vector and does not reorder it, so sorted data are
    // read as storage()[position(place)] and the index has to be used with the vector it was built
    // from. For 3, 1, 3 the first place is a group of its own and the two 3s form the second.
    Index index(values.length());
    index.sortByKey(values.storage(), false, 0);
    return index;
}

// One value per tie group of the index spread over every place of its group.
void spreadOverTies(const Index &index, const Vector &perGroup, double *perPlace)
{
    // The group number moves on only after the last place of a group. With sorted values 1, 3, 3
    // and the group values 0.2 and 0.7, the places receive 0.2, 0.7, 0.7. The per-group vector
    // needs one value for each group and the output count() places.
    int group = 0;
    for (int place = 0; place < index.count(); ++place) {
        perPlace[place] = perGroup.storage()[group];
        if (index.endsGroup(place))
            ++group;
    }
}

// The 95% band of a probability q of a sample of n from the beta distribution of the order
// statistics: k = ceil(n q).
void probabilityBand(double q, int n, double &lower, double &upper)
{
    // This is the Clopper-Pearson interval for k successes in n trials. With n = 10 and q = 0.25,
    // k is 3: the lower bound is the 0.025 quantile of beta(3, 8), the upper bound the 0.975
    // quantile of beta(4, 7).
    const double k = std::ceil(n * q);
    // At k = 0 the first beta parameter would be 0, which the distribution does not allow, so the
    // bound is the natural limit 0; k = n likewise gives 1 for the upper bound. An NA for k yields
    // the widest band, 0 to 1.
    lower = isNA(k) || k == 0 ? 0.0 : inverseIncompleteBeta(0.025, k, n - k + 1);
    upper = isNA(k) || k == n ? 1.0 : inverseIncompleteBeta(0.975, k + 1, n - k);
}

// The order-statistic band of the quantile at probability q: the places d and u (1-based)
// of the sorted values bounding it, 0 or n + 1 where a side is missing.
void quantileBandPlaces(double q, int n, double kLo, double kHi, int &d, int &u)
{
    // These defaults mean "no bound" and remain wherever a branch below does not apply or a
    // quantile is NA. The caller turns places outside 1 to n into NA.
    d = 0;
    u = n + 1;
    // For a binomial count of n trials with probability q, a is the chance of at most kLo and b
    // the chance of at least kHi. They tell whether q lies so near an end of the data that a
    // symmetric band would run out of observations there.
    const double a = binomialCdf(kLo, n, q);
    const double b = 1.0 - binomialCdf(kHi - 1, n, q);
    if (isNA(a) || isNA(b))
        return;
    const auto quantileOf = [n, q](double t) { return binomialQuantile(t, n, q); };
    // Away from both ends the band takes 2.5% from each tail. The place d is one below the 0.025
    // quantile and can therefore be 0 or -1, which the caller treats as missing.
    if (a <= 0.025 && b <= 0.025) {
        const double low = quantileOf(0.025);
        const double high = quantileOf(0.975);
        if (!isNA(low))
            d = static_cast<int>(low) - 1;
        if (!isNA(high))
            u = static_cast<int>(high);
    } else if (a > 0.025 && b <= 0.025) {
        // Near the lower end the lower bound is the smallest value, and the upper tail receives
        // what is left of the 5%. With a = 0.03 the upper place is the 0.98 quantile; with a =
        // 0.06 nothing is left and both sides stay missing.
        if (a + 0.95 < 1.0) {
            const double high = quantileOf(a + 0.95);
            if (!isNA(high))
                u = static_cast<int>(high);
            d = 1;
        }
    } else if (b > 0.025 && a <= 0.025) {
        // The mirror case near the upper end: with b = 0.03 the lower place comes from the 0.02
        // quantile and the upper bound is the largest value. When a and b both exceed 0.025, no
        // branch applies and neither side gets a bound.
        if (0.05 - b > 0.0) {
            const double low = quantileOf(0.05 - b);
            if (!isNA(low))
                d = static_cast<int>(low) - 1;
            u = n;
        }
    }
}

// Whether the multiple graph a view needs exists; 950 naming the piece that is missing.
bool graphAvailable(bool multiple)
{
    // The views ask this before they compute any columns, so a graph that cannot be drawn costs no
    // work. Plain graphs are tested first, so the error names the more basic piece when both are
    // missing.
    if (!graphSpecHook().drawsGraphs()) {
        setErrorWithText(errNotAvailable, vstring("Graph"), vstring());
        return false;
    }
    if (multiple && !graphSpecHook().drawsMultipleGraphs()) {
        setErrorWithText(errNotAvailable, vstring("Multiple graph"), vstring());
        return false;
    }
    return true;
}

// The saved matrix of CDFPLOT under the upper-cased name: a matrix of the name is replaced,
// another kind of object keeps its name (error 83). False with the error set.
bool saveDistributionMatrix(workfile &wf, const Matrix &saved, const std::string &typedName,
                            const std::string &historyText)
{
    const vstring name(asciiUpperCopy(typedName).c_str());
    object *existing = wf.findObject(name, 0, false);
    Matrix *kept = nullptr;
    if (existing) {
        // The type code is tested as well as the class, so an object of a class derived from
        // Matrix that reports another code is refused like any other kind of object.
        kept = existing->typeCode() == typeMatrix ? dynamic_cast<Matrix *>(existing) : nullptr;
        if (!kept) {
            setErrorWithText(errWrongType, name, vstring());
            return false;
        }
        // The existing object is resized and refilled in place, so it stays the same object under
        // its name. The size must fit before the columns are copied, hence the error check in
        // between.
        kept->resize(saved.columnCount(), saved.rowCount(), 0.0, false);
        if (errorPending())
            return false;
        for (int col = 0; col < saved.columnCount(); ++col)
            std::copy(saved.column(col).begin(), saved.column(col).end(),
                      kept->column(col).begin());
        kept->markModified();
    } else {
        // The copy belongs to the unique_ptr until rename has succeeded; a pending error or a
        // refused name destroys it on return. Only a renamed matrix is released.
        auto made = std::make_unique<Matrix>(saved);
        if (errorPending() || !made->rename(name, true, true))
            return false;
        kept = made.release();
    }
    if (zolvinIni().autoLabel)
        kept->addHistoryLine(vstring(historyText.c_str()), wf.currentSample());
    kept->propagateModified(1);
    return true;
}

} // namespace

const char *qqDistributionName(int distribution)
{
    // The code from distributionCode indexes this array, so its order must follow the values of
    // the qq codes. It is not the order of the dialog, where Logistic stands before Extreme Value.
    static const char *const names[] = {"Normal", "Uniform", "Exponential", "Extreme Value",
                                        "Logistic"};
    return distribution >= 0 && distribution <= 4 ? names[distribution] : "";
}

// ---- The options -----------------------------------------------------------------------------

bool QQPlotOptions::parse(QuantileMethodOptions &method, std::span<const vstring> options)
{
    *this = QQPlotOptions();
    // Words after the twentieth are not looked at, here and in DistPlotOptions::parse.
    const OptionWords words(options.first(std::min(options.size(), optionWordLimit)));
    for (const OptionWords::Option &option : words.given()) {
        const std::string_view key = option.word.view();
        if (key == "S" && option.hasValue) {
            // An S= without names is skipped as a whole, so the choice made by earlier words stays
            // in force.
            if (option.value.isEmpty())
                continue;
            normal = uniform = exponential = logistic = extremeValue = 0;
            seriesOrGroup = 1;
            vstring value = option.value.left(2047);
            names = value.toDialogCase().toStdString();
            continue;
        }
        static const char letters[] = {'N', 'U', 'E', 'L', 'X'};
        // Only a single letter without a value selects a distribution; anything else is passed
        // over without an error, since the option list also holds words meant for the quantile
        // method. Of several letters the last wins: U followed by E gives the exponential
        // distribution.
        if (option.hasValue || key.size() != 1 ||
            std::find(std::begin(letters), std::end(letters), key[0]) == std::end(letters))
            continue;
        normal = key[0] == 'N';
        uniform = key[0] == 'U';
        exponential = key[0] == 'E';
        logistic = key[0] == 'L';
        extremeValue = key[0] == 'X';
    }
    // The dialog opens again as long as "Series or Group" is chosen without names. check() also
    // fails on a pending error, so the loop tests for one separately; otherwise an error could
    // never end it.
    if (shouldShowDialog()) {
        do {
            const int answer = executeDialog([this, &method] {
                QQPlotDialog dialog(*this, method);
                return dialog.Execute();
            });
            // Any answer but OK ends the view through the silent error code, and parse answers
            // false so that the view stops before computing.
            if (answer != 1) {
                setErrorCode(errSilent);
                clearStatusLine();
                return false;
            }
        } while (!check() && !errorPending());
        clearStatusLine();
    }
    if (check())
        return true;
    // An error that is already pending is kept, as it says more than the general message about the
    // options.
    if (!errorPending())
        setErrorWithText(errBatchMode, vstring(), vstring("Qqplot options may be invalid."));
    return false;
}

bool QQPlotOptions::check() const
{
    if (errorPending())
        return false;
    // Names are required only for the choice "Series or Group"; the theoretical distributions pass
    // without them. The hint goes to the status line and raises no error, which lets the dialog
    // open again.
    if (!seriesOrGroup || !names.empty())
        return true;
    platform::setStatusText("Please enter a list of series/groups");
    return false;
}

// The normal distribution is the answer when no other flag is set, so a record without any choice
// still has a valid code.
int QQPlotOptions::distributionCode() const
{
    if (uniform)
        return qqUniform;
    if (exponential)
        return qqExponential;
    if (extremeValue)
        return qqExtremeValue;
    if (logistic)
        return qqLogistic;
    return qqNormal;
}

bool DistPlotOptions::parse(QuantileMethodOptions &method, std::span<const vstring> options)
{
    *this = DistPlotOptions();
    const OptionWords words(options.first(std::min(options.size(), optionWordLimit)));
    for (const OptionWords::Option &option : words.given()) {
        const std::string_view key = option.word.view();
        // O= is the one word with a value that counts here; others with a value are skipped before
        // their letters are compared, so C=1 does not select the cumulative plot.
        if (option.hasValue) {
            if (key == "O")
                matrixName = option.value.left(63).toStdString();
        } else if (key == "C") {
            cdf = 1;
            survivor = 0;
        } else if (key == "S") {
            cdf = 0;
            survivor = 1;
        } else if (key == "Q") {
            cdf = 0;
            quantile = 1;
        } else if (key == "A") {
            cdf = 0;
            all = 1;
        } else if (key == "N") {
            standardErrors = 0;
        }
    }
    if (shouldShowDialog()) {
        const int answer = executeDialog([this, &method] {
            DistPlotDialog dialog(*this, method);
            return dialog.Execute();
        });
        if (answer != 1) {
            setErrorCode(errSilent);
            return false;
        }
    }
    return !errorPending();
}

// Supplies the plot part of the history text: a survivor plot without standard errors gives "S,N".
// The matrix name is left out.
std::string DistPlotOptions::optionText() const
{
    std::string text = cdf ? "C" : survivor ? "S" : quantile ? "Q" : "A";
    if (!standardErrors)
        text += ",N";
    return text;
}

// ---- The hook --------------------------------------------------------------------------------

namespace {

// The style of the first plotted series of the QQ and quantile plots: symbols without a line.
void markFirstSeries(GraphSpec &spec)
{
    GraphSpec::SeriesStyle &first = spec.style(0);
    first.styled = true;
    first.colour = -1;        // the default colour of its place
    first.linePattern = 0x80; // no line
    first.width = 0.75;
    first.symbol = 0; // the first symbol
}

} // namespace

// Columns and labels are copied into the specification. The density, quantile-quantile and scatter
// kinds finish inside the switch with their own settings, while the quantile, cumulative and
// survivor kinds break out of it to share the band, title and legend settings at the end.
void describeDistributionPlot(const DistributionPlot &plot, GraphSpec &spec)
{
    spec.graphType = graphTypeXYLineStored;
    const int count = plot.columns.columnCount();
    spec.columns.assign(static_cast<std::size_t>(count), {});
    for (int col = 0; col < count; ++col) {
        const std::span<const double> values = plot.columns.column(col);
        spec.columns[static_cast<std::size_t>(col)].assign(values.begin(), values.end());
    }
    spec.names.assign(static_cast<std::size_t>(count), vstring());
    if (count > 0)
        spec.names[0] = plot.firstLabel;
    if (count > 1)
        spec.names[1] = plot.secondLabel;
    // Later labels begin at the third column, and any beyond the last column are dropped. With 4
    // columns, two later labels fill the names 2 and 3.
    for (std::size_t i = 0; i < plot.laterLabels.size() && i + 2 < spec.names.size(); ++i)
        spec.names[i + 2] = plot.laterLabels[i];
    using Range = GraphSpec::AxisRange;
    switch (plot.kind) {
    case DistributionPlotKind::density:
        // The grid's extent on the bottom axis; the title shown with its legend.
        spec.ranges.push_back(Range{graphAxisBottom, graphRangeMinMax, naValue, naValue});
        spec.options.emplace_back(graphOptionSpecialKind, 5);
        spec.titles.push_back({plot.title, 12});
        return;
    case DistributionPlotKind::quantileQuantile:
        markFirstSeries(spec);
        spec.options.emplace_back(graphOptionSpecialKind, 5);
        spec.frameSize = {3.0, 3.0};
        return;
    case DistributionPlotKind::scatterWithFit: {
        // Y as symbols, the (first) fit as a red line without symbols.
        markFirstSeries(spec);
        GraphSpec::SeriesStyle &fit = spec.style(1);
        fit.styled = true;
        fit.colour = 255;
        fit.linePattern = 0;
        fit.width = 0.75;
        fit.symbol = 0x80;
        spec.options.emplace_back(graphOptionSpecialKind, 5);
        spec.frameSize = {3.0, 3.0};
        spec.titles.push_back({plot.title, 12});
        spec.options.emplace_back(graphOptionTitle, -1);
        return;
    }
    case DistributionPlotKind::quantile:
        markFirstSeries(spec);
        spec.ranges.push_back(Range{graphAxisLeft, graphRangeAutomatic, 0.0, 0.0});
        // Probabilities lie between 0 and 1; the range is a little wider so that points at the
        // ends do not fall on the frame.
        spec.ranges.push_back(Range{graphAxisBottom, graphRangeText, -0.05, 1.05});
        break;
    case DistributionPlotKind::cumulative:
    case DistributionPlotKind::survivor: {
        spec.style(0).colourEntry = 0;
        spec.ranges.push_back(Range{graphAxisLeft, graphRangeText, -0.05, 1.05});
        const std::span<const double> x = plot.columns.column(0);
        const auto [lowest, highest] = std::minmax_element(x.begin(), x.end());
        // For an empty column minmax_element gives the end iterator, which must not be read, so
        // the axis is then left without a range.
        if (lowest != x.end())
            spec.ranges.push_back(Range{graphAxisBottom, graphRangeMinMax, *lowest, *highest});
        break;
    }
    }
    if (plot.hasBands()) {
        spec.style(2).colourEntry = 1;
        spec.style(3).colourEntry = 1;
        if (plot.kind != DistributionPlotKind::quantile)
            spec.options.emplace_back(graphOptionConnection,
                                      plot.kind == DistributionPlotKind::cumulative ? 2 : 3);
    }
    spec.titles.push_back({plot.title, 12});
    spec.options.emplace_back(graphOptionTitle, -1);
    spec.options.emplace_back(graphOptionLegend, 0);
}

viewObject *makeDistributionGraph(std::span<const DistributionPlot> plots, bool multiple)
{
    // A null answer covers a pending error as well as an empty list, and the test also protects
    // plots.front() below. Without multiple, only the first plot is drawn.
    if (errorPending() || plots.empty())
        return nullptr;
    GraphSpec spec;
    if (multiple) {
        spec.graphType = graphTypeMultiple;
        spec.subgraphs.resize(plots.size());
        for (std::size_t i = 0; i < plots.size(); ++i)
            describeDistributionPlot(plots[i], spec.subgraphs[i]);
    } else {
        describeDistributionPlot(plots.front(), spec);
    }
    // The hook's result is released from its smart pointer, so the caller takes over ownership of
    // the graph.
    return graphSpecHook().makeGraph(spec).release();
}

// ---- The columns -----------------------------------------------------------------------------

bool theoreticalQQColumns(std::span<const double> values, int method, int distribution,
                          Matrix &result)
{
    if (errorPending())
        return false;
    const Vector x = vectorOf(values);
    const Index index = sortedIndexOf(x);
    Vector quantiles;
    Vector::distributionQuantilesAtPositions(quantiles, index, method, distribution);
    if (errorPending())
        return false;
    const int n = index.count();
    result.resize(2, n, 0.0, false);
    if (errorPending())
        return false;
    for (int place = 0; place < n; ++place)
        result.column(0)[place] = x.storage()[index.position(place)];
    // There is one quantile per tie group, so equal data values are all paired with the same
    // theoretical quantile and the second column gets as many rows as the first.
    spreadOverTies(index, quantiles, result.column(1).data());
    return true;
}

bool empiricalQQColumns(std::span<const double> first, std::span<const double> second, int method,
                        Matrix &result)
{
    if (errorPending())
        return false;
    // Both samples are evaluated at as many positions as the smaller one has values, which lets
    // the rows pair up. Samples of 100 and 40 values give 40 points.
    const int m = static_cast<int>(std::min(first.size(), second.size()));
    result.resize(2, m, 0.0, false);
    if (errorPending())
        return false;
    const std::span<const double> samples[] = {first, second};
    for (int col = 0; col < 2; ++col) {
        const Vector x = vectorOf(samples[col]);
        const Index index = sortedIndexOf(x);
        Vector quantiles;
        Vector::quantilesAtPositions(quantiles, x, m, index, method);
        if (errorPending())
            return false;
        std::copy(quantiles.storage(), quantiles.storage() + m, result.column(col).begin());
    }
    return true;
}

// Answers two parallel vectors in ascending order of the data, in which equal values share one
// position. Both are resized to the number of values, so the caller can reuse them from member to
// member.
bool sortedPlottingPositions(std::span<const double> values, int method,
                             std::vector<double> &sorted, std::vector<double> &positions)
{
    if (errorPending())
        return false;
    const Vector x = vectorOf(values);
    const Index index = sortedIndexOf(x);
    Vector perGroup;
    Vector::plottingPositions(perGroup, index, method);
    if (errorPending())
        return false;
    const int n = index.count();
    sorted.resize(n);
    positions.resize(n);
    for (int place = 0; place < n; ++place)
        sorted[place] = x.storage()[index.position(place)];
    spreadOverTies(index, perGroup, positions.data());
    return true;
}

// Expects ascending values and positions of the same length. With bands there must be at least one
// value, since the first position is read; the view ensures this because memberValues refuses an
// empty member.
bool distributionPlotColumns(std::span<const double> sorted, std::span<const double> positions,
                             DistributionPlotKind kind, bool bands, Matrix &result)
{
    if (errorPending())
        return false;
    const int n = static_cast<int>(sorted.size());
    result.resize(bands ? 4 : 2, n, naValue, false);
    if (errorPending())
        return false;
    std::vector<double> probabilities(positions.begin(), positions.end());
    // The survivor value at a row is 1 minus the position of the row before, so the curve starts
    // at 1. Positions 0.25, 0.5, 0.75, 1 become 1, 0.75, 0.5, 0.25.
    if (kind == DistributionPlotKind::survivor)
        for (int row = n - 1; row >= 0; --row)
            probabilities[row] = row == 0 ? 1.0 : 1.0 - positions[row - 1];
    const bool quantilePlot = kind == DistributionPlotKind::quantile;
    // Column 0 is the horizontal axis. A quantile plot has the probabilities there and the data in
    // column 1; the other two kinds have them the other way round.
    std::copy(sorted.begin(), sorted.end(), result.column(quantilePlot ? 1 : 0).begin());
    std::copy(probabilities.begin(), probabilities.end(),
              result.column(quantilePlot ? 0 : 1).begin());
    if (!bands)
        return true;
    // The order statistics bounding the tails of the quantile plot's bands.
    const double kLo = std::ceil(n * positions[0]);
    // Taken from the last position but one, or from the only one when n is 1. With n = 10 and
    // positions 0.05, 0.15 and so on to 0.95, kLo is ceil(0.5) = 1 and kHi is ceil(8.5) = 9.
    const double kHi = std::ceil(n * positions[n == 1 ? 0 : n - 2]);
    std::span<double> lower = result.column(2);
    std::span<double> upper = result.column(3);
    for (int row = 0; row < n; ++row) {
        // Runs at rows 0, 250, 500 and so on. A break makes the function answer false, and the
        // caller then drops the unfinished columns.
        if (row % bandPumpRows == 0 && pumpAndCheckBreak() != 0)
            return false;
        if (errorPending())
            return false;
        const double q = probabilities[row];
        if (!quantilePlot) {
            probabilityBand(q, n, lower[row], upper[row]);
            continue;
        }
        int d = 0;
        int u = n + 1;
        quantileBandPlaces(q, n, kLo, kHi, d, u);
        // Places count from 1 and the array from 0. A place outside 1 to n has no observation, so
        // the bound becomes NA: with n = 10, the defaults 0 and 11 leave both sides open.
        lower[row] = d > 0 && d <= n ? sorted[d - 1] : naValue;
        upper[row] = u > 0 && u <= n ? sorted[u - 1] : naValue;
    }
    return !errorPending();
}

// ---- The views -------------------------------------------------------------------------------

viewObject *seriesQQPlotView(series &source, std::span<const vstring> options)
{
    if (errorPending())
        return nullptr;
    // A group of one lets a series share the whole group path, including options and errors. A
    // refused insertion ends the view only when it left an error pending.
    series_list group(1);
    if (!group.insertMember(&source, 0, false, -1, true) && errorPending())
        return nullptr;
    return groupQQPlotView(group, options);
}

viewObject *groupQQPlotView(series_list &group, std::span<const vstring> options)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    QuantileMethodOptions method;
    // The method options are parsed first because the QQ dialog's Options button starts from them
    // and may change them.
    method.parse(options);
    QQPlotOptions parsed;
    if (!parsed.parse(method, options))
        return nullptr;
    if (group.count() == 0)
        return nullptr;
    // The second list, its names upper-cased; a name of nothing ends the view.
    series_list others(30);
    if (parsed.seriesOrGroup) {
        vstring names(parsed.names.c_str());
        // Names in quotes keep their case; everything else is upper-cased before the list is read.
        names.upperCaseOutsideQuotes();
        others.addNameList(names, false, true, 0, false, false);
        if (errorPending() || others.count() == 0)
            return nullptr;
    }
    // Each member is plotted against each entry of the second list, so 2 members and 3 entries
    // make 6 graphs. More than one needs the multiple graph.
    const int plotCount = parsed.seriesOrGroup ? group.count() * others.count() : group.count();
    if (!graphAvailable(plotCount > 1))
        return nullptr;

    // Values are read from these copies but display names from group and others by the same index,
    // so the copies must keep the members in the same order.
    const series_list first(group, true);
    const series_list second(others, true);
    // Read only now, because the dialog run by parse may have changed the method.
    const int code = method.methodCode();
    std::vector<DistributionPlot> plots;
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < first.count(); ++i) {
        if (!memberValues(*wf, first, i, a))
            return nullptr;
        if (!parsed.seriesOrGroup) {
            DistributionPlot &plot = plots.emplace_back();
            if (!theoreticalQQColumns(a, code, parsed.distributionCode(), plot.columns))
                return nullptr;
            plot.firstLabel = group.getMemberDisplayName(i);
            plot.secondLabel = vstring(
                (std::string(qqDistributionName(parsed.distributionCode())) + " Quantile").c_str());
            continue;
        }
        for (int j = 0; j < second.count(); ++j) {
            if (!memberValues(*wf, second, j, b))
                return nullptr;
            DistributionPlot &plot = plots.emplace_back();
            if (!empiricalQQColumns(a, b, code, plot.columns))
                return nullptr;
            // Checked after each pair, as the number of pairs grows with the product of the two
            // lists. A break discards the plots made so far.
            if (pumpAndCheckBreak() != 0 || errorPending())
                return nullptr;
            plot.firstLabel =
                vstring(("Quantile of " + group.getMemberDisplayName(i).toStdString()).c_str());
            plot.secondLabel =
                vstring(("Quantile of " + others.getMemberDisplayName(j).toStdString()).c_str());
        }
    }
    return makeDistributionGraph(plots, plots.size() > 1);
}

viewObject *seriesDistributionPlotView(series &source, std::span<const vstring> options)
{
    if (errorPending())
        return nullptr;
    series_list group(1);
    if (!group.insertMember(&source, 0, false, -1, true) && errorPending())
        return nullptr;
    // The temporary group is not the object the user asked about, so the series' own name is
    // passed along for the history text of a saved matrix.
    return distributionPlotView(group, options, source.nameText());
}

viewObject *distributionPlotView(series_list &group, std::span<const vstring> options,
                                 const vstring &name)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf || group.count() == 0)
        return nullptr;
    QuantileMethodOptions method;
    method.parse(options);
    DistPlotOptions parsed;
    if (!parsed.parse(method, options))
        return nullptr;
    // Choosing all kinds gives three plots even for a single member, so this too needs the
    // multiple graph.
    if (!graphAvailable(group.count() > 1 || parsed.all))
        return nullptr;
    const series_list members(group, true);
    std::vector<DistributionPlotKind> kinds;
    // The order of the tests decides when several flags are set together: all comes before cdf,
    // cdf before survivor, and quantile is what remains.
    if (parsed.all)
        kinds = {DistributionPlotKind::cumulative, DistributionPlotKind::survivor,
                 DistributionPlotKind::quantile};
    else if (parsed.cdf)
        kinds = {DistributionPlotKind::cumulative};
    else if (parsed.survivor)
        kinds = {DistributionPlotKind::survivor};
    else
        kinds = {DistributionPlotKind::quantile};

    // All members are read before any plot is made, because the saved matrix needs its final size:
    // the total of columns and the longest member. A member without values therefore also stops
    // the view early.
    std::vector<std::vector<double>> values(members.count());
    int saveColumns = 0;
    int longest = 0;
    for (int i = 0; i < members.count(); ++i) {
        if (!memberValues(*wf, members, i, values[i]))
            return nullptr;
        const int n = static_cast<int>(values[i].size());
        // Must use the same condition as bands in the plotting loop, or the copying would run past
        // the matrix. Standard errors and all three kinds, for members of 2500 and 2501 values,
        // give 3 * 4 + 3 * 2 = 18 columns.
        saveColumns += (parsed.standardErrors && n < bandObservationLimit ? 4 : 2) *
                       static_cast<int>(kinds.size());
        longest = std::max(longest, n);
    }
    const bool saving = !parsed.matrixName.empty();
    // The matrix name of O= is checked before anything is computed: a name
    // too long is refused (error 17), never cut to another name.
    if (saving && checkObjectName(vstring(asciiUpperCopy(parsed.matrixName).c_str()), true) != 0)
        return nullptr;
    Matrix saved;
    if (saving) {
        // Filled with NA so that the columns of shorter members end in NAs below their last value.
        saved.resize(saveColumns, longest, naValue, false);
        if (errorPending())
            return nullptr;
    }

    std::vector<DistributionPlot> plots;
    std::vector<double> sorted;
    std::vector<double> positions;
    int nextColumn = 0;
    for (int i = 0; i < members.count(); ++i) {
        const int n = static_cast<int>(values[i].size());
        const bool bands = parsed.standardErrors && n < bandObservationLimit;
        // Sorting and positions do not depend on the kind of plot, so they are computed once per
        // member and shared by its plots.
        if (!sortedPlottingPositions(values[i], method.methodCode(), sorted, positions))
            return nullptr;
        const vstring display = group.getMemberDisplayName(i);
        for (DistributionPlotKind kind : kinds) {
            // The reference is good only until the next emplace_back, which may move the vector's
            // elements, so it is not used beyond this pass.
            DistributionPlot &plot = plots.emplace_back();
            plot.kind = kind;
            if (!distributionPlotColumns(sorted, positions, kind, bands, plot.columns))
                return nullptr;
            const char *prefix = kind == DistributionPlotKind::quantile ? "Empirical Quantiles of "
                                 : kind == DistributionPlotKind::survivor
                                     ? "Empirical Survivor Function of "
                                     : "Empirical CDF of ";
            plot.title = vstring((prefix + display.toStdString()).c_str());
            plot.firstLabel = kind == DistributionPlotKind::quantile ? vstring("f-value") : display;
            // nextColumn runs on through all members and kinds and is never reset, so the saved
            // columns stand in the order of the plots.
            for (int col = 0; saving && col < plot.columns.columnCount(); ++col, ++nextColumn)
                std::copy(plot.columns.column(col).begin(), plot.columns.column(col).end(),
                          saved.column(nextColumn).begin());
        }
    }
    viewObject *graph = makeDistributionGraph(plots, plots.size() > 1);
    // The matrix is saved only once the graph exists; when making the graph fails, an existing
    // matrix of that name keeps its contents.
    if (!graph || !saving)
        return graph;
    // A series view passes its name in; a group view passes an empty one and the group's name is
    // used. If both are empty, the text starts with "cdfplot(" and has no dot.
    std::string label =
        name.toStdString().empty() ? group.nameText().toStdString() : name.toStdString();
    if (!label.empty())
        label += ".";
    label += "cdfplot(" + method.optionText() + "," +
             (parsed.all ? std::string("A") + (parsed.standardErrors ? "" : ",N")
                         : parsed.optionText()) +
             ")";
    (void)saveDistributionMatrix(*wf, saved, parsed.matrixName, asciiLowerCopy(label));
    // The graph is returned whether or not the matrix could be saved; a failed save has left its
    // error pending.
    return graph;
}

// Templates and builders are registered together, since the views open these dialogs by template
// name. Each builder only unpacks the request and calls the matching view.
void installDistributionPlotViews()
{
    installByStatDialogs();
    platform::registerDialogTemplate(qqPlotTemplate());
    platform::registerDialogTemplate(distPlotTemplate());
    registerViewBuilder(ViewClassKind::series, seriesQuantilePlot,
                        [](const ViewRequest &request) -> viewObject * {
                            // The cast to a reference throws std::bad_cast for any other object,
                            // so this builder relies on being registered for the series class; the
                            // group builders do the same with series_list.
                            auto &source = dynamic_cast<series &>(request.object);
                            return seriesQQPlotView(source, request.options);
                        });
    registerViewBuilder(ViewClassKind::series, seriesCdfPlot,
                        [](const ViewRequest &request) -> viewObject * {
                            auto &source = dynamic_cast<series &>(request.object);
                            return seriesDistributionPlotView(source, request.options);
                        });
    registerViewBuilder(ViewClassKind::group, groupQuantileGraphs,
                        [](const ViewRequest &request) -> viewObject * {
                            auto &group = dynamic_cast<series_list &>(request.object);
                            return groupQQPlotView(group, request.options);
                        });
    registerViewBuilder(ViewClassKind::group, groupDistributionGraphs,
                        [](const ViewRequest &request) -> viewObject * {
                            auto &group = dynamic_cast<series_list &>(request.object);
                            return distributionPlotView(group, request.options, vstring());
                        });
}

} // namespace zolvin
