// kernel_density_view.cpp: KDENSITY, the kernel density view of a series.
#include "stats/nonparametric/kernel_density_view.h"
#include "core/text/text_case.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "graph/spec/graph_spec.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/option_words.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/matrix.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/index/index.h"
#include "stats/nonparametric/distribution_plots.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace zolvin {

namespace {

// Parses the command's option words into a flag record, lets a dialog edit and check them, and
// turns them into the estimator's record. The view then gathers the usable observations of the
// current sample, picks a bandwidth and a grid range, and estimates the density into the plot's
// own matrix. The graph is made from that matrix first, and a named copy is stored afterwards.
// Failures travel through the shared pending error state, so the steps test errorPending() between
// them and the order of the steps matters.
constexpr int largestGridPoints = 10000;

// The bandwidth factor of each kernel relative to the normal one.
double kernelBandwidthFactor(int kernel)
{
    // The kernel code is the index, so it must lie from 0 to 6 and the entries must stay in the
    // order of the codes. The entry 1.0 belongs to the normal kernel, for which the rule of thumb
    // needs no scaling.
    static const double factors[] = {2.214, 1.74, 2.432, 2.623, 2.978, 1.0, 2.288};
    return factors[kernel];
}

// These numbers tie the template's controls to the fields transferred in exchange(). A control
// added to one place needs the same number in the other, and scripted dialogs address the controls
// by the raw values.
enum KernelDensityControl : int {
    normalRadio = 1436,
    uniformRadio = 1437,
    epanechnikovRadio = 1438,
    cosinusRadio = 1439,
    triweightRadio = 1440,
    biweightRadio = 1441,
    triangularRadio = 1442,
    silvermanRadio = 1443,
    userBandwidthRadio = 1444,
    bandwidthEdit = 1445,
    exactRadio = 1446,
    linearBinningRadio = 1447,
    pointsEdit = 1448,
    bracketCheck = 1449,
    matrixNameEdit = 1498,
};

// Builds the layout that installKernelDensityView() registers under the name KERNELDENSITY, the
// same name the dialog class passes to its base. The two strings must stay equal for the dialog to
// find its form.
platform::DialogTemplate kernelDensityTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"KERNELDENSITY", "Kernel Density", {300, 210}, {}};
    // Captions carry -1 because nothing is transferred to or from them. The buttons use 1 for OK
    // and 2 for Cancel, and confirm() accepts the options only on an answer of 1.
    form.controls = {
        {ControlKind::staticText, -1, "Kernel", {8, 4, 130, 14}},
        {ControlKind::radio, epanechnikovRadio, "&Epanechnikov", {12, 16, 130, 26}},
        {ControlKind::radio, triangularRadio, "T&riangular", {12, 28, 130, 38}},
        {ControlKind::radio, uniformRadio, "&Uniform", {12, 40, 130, 50}},
        {ControlKind::radio, normalRadio, "&Normal (Gaussian)", {12, 52, 130, 62}},
        {ControlKind::radio, biweightRadio, "&Biweight (Quartic)", {12, 64, 130, 74}},
        {ControlKind::radio, triweightRadio, "&Triweight", {12, 76, 130, 86}},
        {ControlKind::radio, cosinusRadio, "Cos&inus", {12, 88, 130, 98}},
        {ControlKind::staticText, -1, "Bandwidth", {140, 4, 290, 14}},
        {ControlKind::radio, silvermanRadio, "&Silverman", {144, 16, 290, 26}},
        {ControlKind::radio, userBandwidthRadio, "User Speci&fied", {144, 28, 290, 38}},
        {ControlKind::staticText, -1, "Bandwidth", {144, 40, 200, 50}},
        {ControlKind::edit, bandwidthEdit, "", {204, 40, 290, 52}},
        {ControlKind::check, bracketCheck, "Brac&ket", {144, 56, 290, 66}},
        {ControlKind::staticText, -1, "Number of &points", {8, 108, 130, 118}},
        {ControlKind::edit, pointsEdit, "", {12, 120, 130, 132}},
        {ControlKind::staticText, -1, "Method", {140, 76, 290, 86}},
        {ControlKind::radio, linearBinningRadio, "Linear Binnin&g", {144, 88, 290, 98}},
        {ControlKind::radio, exactRadio, "E&xact", {144, 100, 290, 110}},
        {ControlKind::staticText, -1, "Saved &matrix name (optional)", {8, 140, 200, 150}},
        {ControlKind::edit, matrixNameEdit, "", {12, 152, 130, 164}},
        {ControlKind::defaultButton, 1, "&OK", {150, 180, 210, 196}},
        {ControlKind::pushButton, 2, "&Cancel", {220, 180, 280, 196}}};
    return form;
}

// The options dialog over the record, its controls in the order of the record's fields.
class KernelDensityDialog final : public platform::Dialog {
public:
    // Only a reference to the record is kept, so the record must outlive the dialog. In confirm()
    // the dialog is a local of one round while the options live on.
    explicit KernelDensityDialog(KernelDensityOptions &record)
        : Dialog(nullptr, "KERNELDENSITY"), record_(record)
    {
    }

protected:
    // Each radio button has its own int field instead of one field for the group. Nothing here
    // keeps the flags of a group exclusive, which is why toKernelOptions() needs a fixed order of
    // precedence.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(epanechnikovRadio, record_.epanechnikov);
        transfer.radio(triangularRadio, record_.triangular);
        transfer.radio(uniformRadio, record_.uniform);
        transfer.radio(normalRadio, record_.normal);
        transfer.radio(biweightRadio, record_.biweight);
        transfer.radio(triweightRadio, record_.triweight);
        transfer.radio(cosinusRadio, record_.cosinus);
        // The two bandwidth choices are separate flags that parse() keeps opposite. The estimate
        // follows userBandwidth alone, both in check() and in toKernelOptions().
        transfer.radio(silvermanRadio, record_.automaticBandwidth);
        transfer.radio(userBandwidthRadio, record_.userBandwidth);
        transfer.edit(bandwidthEdit, record_.bandwidthText, 256);
        transfer.check(bracketCheck, record_.bracket);
        transfer.edit(pointsEdit, record_.pointsText, 256);
        transfer.radio(linearBinningRadio, record_.linearBinning);
        transfer.radio(exactRadio, record_.exact);
        transfer.edit(matrixNameEdit, record_.matrixName, 64);
    }

private:
    KernelDensityOptions &record_;
};

} // namespace

// Words are taken from left to right, so a later one overrides an earlier one of the same group:
// after "b=0.3" and then "s" the bandwidth is automatic again. Nothing is reported from here;
// unusable values are left for check().
void KernelDensityOptions::parse(std::span<const vstring> options)
{
    *this = KernelDensityOptions();
    const OptionWords words(options.first(std::min<std::size_t>(options.size(), 20)));
    for (const OptionWords::Option &option : words.given()) {
        const std::string_view key = option.word.view();
        // A K= value that is not exactly one character long does not match here and drops through
        // to the last branch, where it is tried as a number of points.
        if (key == "K" && option.hasValue && option.value.length() == 1) {
            const char letter = asciiUpper(option.value.view()[0]);
            const char letters[] = {'E', 'R', 'N', 'U', 'B', 'T', 'C'};
            // An unknown letter leaves the kernel chosen so far: "k=n" followed by "k=z" stays
            // normal. Without this test the assignments below would clear every flag and leave no
            // kernel at all.
            if (std::find(std::begin(letters), std::end(letters), letter) == std::end(letters))
                continue;
            // Comparing the one letter with each code sets exactly one flag and clears the other
            // six, including the default Epanechnikov.
            epanechnikov = letter == 'E';
            triangular = letter == 'R';
            normal = letter == 'N';
            uniform = letter == 'U';
            biweight = letter == 'B';
            triweight = letter == 'T';
            cosinus = letter == 'C';
        } else if (key == "B" && option.hasValue) {
            // The text is stored unevaluated, so an expression is allowed here and a bad one is
            // found by check(). Both flags change together to keep the choices exclusive.
            userBandwidth = true;
            automaticBandwidth = false;
            bandwidthText = option.value.left(255).toStdString();
        } else if (key == "O" && option.hasValue) {
            matrixName = option.value.left(63).toStdString();
        } else if (key == "X" && !option.hasValue) {
            exact = true;
            linearBinning = false;
        } else if (key == "B") {
            // Only a B without a value arrives here, since B= was taken further up. Moving this
            // test above that one would turn "b=0.3" into a bracket request.
            bracket = true;
        } else if (key == "S" && !option.hasValue) {
            automaticBandwidth = true;
            userBandwidth = false;
        } else {
            // Any other item is the number of grid points, an integer expression.
            const std::string typed = option.typed.toStdString();
            // A word that gives no positive integer is ignored: "-4" or "0" keeps the earlier
            // count, and any recoverable error it raised is dropped. A count that is too large,
            // such as 10001, is still stored so that check() can refuse it.
            const int points = evaluateIntegerExpression(vstring(asciiUpperCopy(typed).c_str()));
            (void)dropRecoverableError();
            if (points > 0)
                pointsText = typed.substr(0, 255);
        }
    }
}

// Both texts are evaluated here only to test them; toKernelOptions() evaluates them again for use.
// A return of false without a new reason means that an error could not be dropped.
bool KernelDensityOptions::check(std::string &reason)
{
    if (!dropRecoverableError())
        return false;
    const int points = evaluateIntegerExpression(vstring(asciiUpperCopy(pointsText).c_str()));
    // The failure has to be noted before the drop on the next step clears it, or a text that does
    // not evaluate could be judged by its leftover number alone.
    const bool pointsFailed = errorPending();
    if (!dropRecoverableError())
        return false;
    if (pointsFailed || points < 1 || points > largestGridPoints) {
        pointsText.clear();
        reason = "Number of grid points must be an integer between 1 and " +
                 std::to_string(largestGridPoints);
        return false;
    }
    if (userBandwidth) {
        const double h = evaluateScalarExpression(vstring(asciiUpperCopy(bandwidthText).c_str()));
        if (!dropRecoverableError())
            return false;
        // Written as !(h > 0.0) so that a NaN fails too, which h <= 0.0 would let through.
        if (isNA(h) || !(h > 0.0)) {
            bandwidthText.clear();
            reason = "User-specified bandwidth must be a positive number";
            return false;
        }
    }
    return true;
}

bool KernelDensityOptions::confirm()
{
    std::string reason;
    if (shouldShowDialog()) {
        for (;;) {
            // Each round builds a new dialog over the same options, so what the user typed
            // survives a failed check and only the offending field comes back empty.
            const int answer = executeDialog([this] {
                KernelDensityDialog dialog(*this);
                return dialog.Execute();
            });
            if (answer != 1) {
                setErrorCode(errSilent);
                clearStatusLine();
                return false;
            }
            if (check(reason))
                break;
            platform::setStatusText(reason);
        }
        clearStatusLine();
    }
    // Without a dialog this is the only check of the option words. After a dialog it repeats the
    // one that ended the loop, and the specific reason is replaced by the general batch error.
    if (check(reason))
        return true;
    setErrorWithText(errBatchMode, vstring(), vstring("Kernel density options may be invalid."));
    return false;
}

// Expects options that have passed check(), because the texts are evaluated without testing the
// results. With no kernel flag set it raises an internal error and leaves the record as it was.
void KernelDensityOptions::toKernelOptions(KernelOptions &record) const
{
    // The first kernel flag set, in this order.
    const std::pair<bool, int> flags[] = {
        {triangular, kernelTriangular}, {epanechnikov, kernelEpanechnikov},
        {uniform, kernelUniform},       {normal, kernelNormal},
        {biweight, kernelBiweight},     {triweight, kernelTriweight},
        {cosinus, kernelCosinus}};
    // Triangular is looked at before Epanechnikov, and Epanechnikov before the rest. If both the
    // Epanechnikov and the normal flag are on, the result is Epanechnikov.
    const auto chosen = std::find_if(std::begin(flags), std::end(flags),
                                     [](const std::pair<bool, int> &f) { return f.first; });
    if (chosen == std::end(flags)) {
        setErrorCode(errInternal);
        return;
    }
    record.kernel = chosen->second;
    record.kernelName = kernelDisplayName(record.kernel);
    record.userBandwidth = userBandwidth ? 1 : 0;
    if (userBandwidth)
        record.bandwidth = evaluateScalarExpression(vstring(asciiUpperCopy(bandwidthText).c_str()));
    record.gridPoints = evaluateIntegerExpression(vstring(asciiUpperCopy(pointsText).c_str()));
    record.linearBinning = linearBinning ? 1 : 0;
    record.bracket = bracket ? 1 : 0;
}

double automaticKernelBandwidth(std::span<const double> values, int kernel)
{
    const int n = static_cast<int>(values.size());
    if (n == 0)
        return naValue;
    // The identity index array 0 .. n-1 makes the quantiles range over all the values without
    // copying or sorting the data itself.
    std::vector<std::int32_t> positions(n);
    std::iota(positions.begin(), positions.end(), 0);
    const double q1 = computeQuantile(positions.data(), n, values.data(), 1, 0.25);
    const double q3 = computeQuantile(positions.data(), n, values.data(), 1, 0.75);
    // The factor is 1/1.34, which brings the interquartile range of normal data to the scale of a
    // standard deviation. For 1..10 the quartiles 2.5 and 7.5 give A = 3.731.
    const double A = (q3 - q1) * 0.7462686567164178;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    double squares = 0.0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    const double s = std::sqrt(squares / n);
    // Taking the smaller spread keeps outliers from widening the bandwidth. For 1..10, s = 2.872
    // is below A, so h = 0.9 * 2.872 * 10^-0.2 = 1.631, and 3.611 after the Epanechnikov factor.
    // An A of 0 means heavy ties, not an absence of spread, so s is used then.
    const double h0 = isNA(A) || A == 0.0 ? s : std::min(s, A);
    const double h = 0.9 * h0 * std::pow(static_cast<double>(n), -0.2);
    // Constant data has s = 0 and A = 0 and ends here, since a bandwidth of 0 cannot be used for
    // an estimate.
    if (isNA(h) || !(h > 0.0))
        return naValue;
    return h * kernelBandwidthFactor(kernel);
}

namespace {

// Keeps the estimate as the matrix named by O=: a matrix of the name is replaced by the
// result; another kind of object keeps its name and the view fails with error 83. The label
// history records the command with the bandwidth used. False with the error set.
bool keepDensityMatrix(series &source, const KernelDensityOptions &parsed,
                       const KernelOptions &record, const Matrix &result)
{
    workfile *wf = currentWorkfile();
    if (!wf)
        return false;
    // The name is stored and looked up in upper case, so "o=d1" and "o=D1" mean the same matrix.
    const vstring name(asciiUpperCopy(parsed.matrixName).c_str());
    object *existing = wf->findObject(name, 0, false);
    Matrix *kept = nullptr;
    if (existing) {
        kept = existing->typeCode() == typeMatrix ? dynamic_cast<Matrix *>(existing) : nullptr;
        if (!kept) {
            setErrorWithText(errWrongType, name, vstring());
            return false;
        }
        // The existing object is resized and refilled in place, so pointers to it stay valid while
        // its shape may change, for example from 4 columns by 50 rows to 2 by 20.
        kept->resize(result.columnCount(), result.rowCount(), 0.0, false);
        if (errorPending())
            return false;
        for (int c = 0; c < result.columnCount(); ++c)
            std::copy(result.column(c).begin(), result.column(c).end(), kept->column(c).begin());
        kept->markModified();
    } else {
        auto saved = std::make_unique<Matrix>(result);
        // The unique_ptr still owns the copy while the rename can fail, and destroys it on that
        // path. Ownership is given up only once the name has been accepted.
        if (errorPending() || !saved->rename(name, true, true))
            return false;
        kept = saved.release();
    }
    // Gives a line such as "x.kdensity(b=0.3,k=e)". The record is read after the estimate, so an
    // automatic bandwidth appears as the number actually used; an unnamed series leaves out the
    // prefix.
    std::string text;
    const std::string sourceName = source.nameText().toStdString();
    if (!sourceName.empty())
        text = sourceName + ".";
    text += "kdensity(" + record.optionText() + ")";
    kept->addHistoryLine(vstring(asciiLowerCopy(text).c_str()), wf->currentSample());
    kept->propagateModified(1);
    return true;
}

} // namespace

viewObject *kernelDensityView(series &source, std::span<const vstring> options)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    if (!graphSpecHook().drawsGraphs()) {
        // No graph layer draws the density: nothing is computed or kept.
        setErrorWithText(errNotAvailable, vstring("Kernel density graph"), vstring());
        return nullptr;
    }
    KernelDensityOptions parsed;
    parsed.parse(options);
    if (!parsed.confirm())
        return nullptr;
    KernelOptions record;
    parsed.toKernelOptions(record);
    if (errorPending())
        return nullptr;
    // The matrix name of O= is checked before anything is estimated: a name
    // too long is refused (error 17), never cut to another name.
    if (!parsed.matrixName.empty() &&
        checkObjectName(vstring(asciiUpperCopy(parsed.matrixName).c_str()), true) != 0)
        return nullptr;

    // The values of the series over the current sample, NA left out, read run by run.
    const sample *smpl = wf->currentSample();
    std::vector<double> data;
    if (smpl && source.storage()) {
        const double *values = source.storage();
        const int last = std::min(smpl->last(), wf->obsCount() - 1);
        // Sized for the whole span of the sample, an upper bound that lets the loop write without
        // growing the vector. A sample that starts past the last observation gives size 0.
        data.resize(static_cast<std::size_t>(std::max(last - smpl->first() + 1, 0)));
        std::size_t kept = 0;
        // Observations are counted from 0 and both run ends are inclusive. The walk jumps from one
        // included run to the next and stops when the next position lies beyond last.
        for (int obs = smpl->nextIncludedFrom(smpl->first(), last); obs <= last;) {
            const int end = smpl->includedRunEnd(obs, last);
            for (int i = obs; i <= end; ++i) {
                // Every value is written but the position advances only for usable ones, so an NA
                // is overwritten by its successor: 3, NA, 5 leaves 3, 5 and kept = 2. A trailing
                // NA is cut off by the resize after the loop.
                data[kept] = values[i];
                kept += isNA(values[i]) ? 0 : 1;
            }
            obs = smpl->nextIncludedFrom(end + 1, last);
        }
        data.resize(kept);
    }
    if (data.empty()) {
        // No usable observation: the automatic bandwidth cannot be computed.
        setErrorWithText(errZeroVariance, vstring(),
                         vstring("or automatic bandwidth cannot be computed"));
        return nullptr;
    }
    const std::span<const double> x = data;
    // Dereferencing the two iterators needs at least one value, which the empty test above has
    // ensured.
    const auto [lowest, highest] = std::minmax_element(x.begin(), x.end());
    record.gridLow = *lowest;
    record.gridHigh = *highest;
    if (!record.userBandwidth) {
        record.bandwidth = automaticKernelBandwidth(x, record.kernel);
        if (isNA(record.bandwidth)) {
            setErrorWithText(errZeroVariance, vstring(),
                             vstring("or automatic bandwidth cannot be computed"));
            return nullptr;
        }
    }
    // The grid reaches beyond the data so that the tails of the curve are drawn. With one value 4
    // and h = 1 it runs from 3 to 5, or from 2 to 6 for the normal kernel, whose weight does not
    // end at one bandwidth.
    const double widen = record.kernel == kernelNormal ? 2.0 * record.bandwidth : record.bandwidth;
    record.gridLow -= widen;
    record.gridHigh += widen;

    // The estimate goes straight into the plotted columns of the graph.
    DistributionPlot plot;
    // An alias, not a copy: the graph and the saved matrix both take their numbers from
    // plot.columns.
    Matrix &result = plot.columns;
    if (record.linearBinning)
        kernelDensityBinned(x, result, record);
    else
        kernelDensityExact(x, result, record);
    if (errorPending())
        return nullptr;

    // The graph: the grid against the densities, titled by the kernel and the bandwidth
    // (the bandwidths label the three lines of a bracket instead).
    const auto bandwidthText = [](double h) {
        std::string text = formatNumberInField(h, -7.0f).toStdString();
        // Strips the padding of the formatted field, so that 0.3 reads "0.3000" right after "h =
        // ".
        text.erase(0, text.find_first_not_of(' '));
        return text;
    };
    plot.kind = DistributionPlotKind::density;
    plot.firstLabel = source.displayName();
    std::string title = "Kernel Density (" + record.kernelName;
    if (record.bracket != 0) {
        // Column 0 of the result is the grid, so width c - 1 belongs to column c. With h = 0.2 the
        // labels show 0.1000, 0.2000 and 0.3000; the first goes to secondLabel and the others
        // follow in laterLabels.
        const double widths[3] = {0.5 * record.bandwidth, record.bandwidth, 1.5 * record.bandwidth};
        for (int c = 1; c <= 3 && c < result.columnCount(); ++c) {
            const vstring label(("h = " + bandwidthText(widths[c - 1])).c_str());
            if (c == 1)
                plot.secondLabel = label;
            else
                plot.laterLabels.push_back(label);
        }
    } else {
        title += ", h = " + bandwidthText(record.bandwidth);
    }
    plot.title = vstring((title + ")").c_str());
    std::unique_ptr<viewObject> graph(makeDistributionGraph(std::span(&plot, 1), false));
    // Tested before the matrix is saved, so a graph that fails leaves the workfile without a new
    // or changed matrix. A null graph with no error pending still goes on to the save.
    if (errorPending())
        return nullptr;

    if (!parsed.matrixName.empty())
        (void)keepDensityMatrix(source, parsed, record, result);
    // A name that cannot be given leaves its error pending with the graph.
    return graph.release();
}

void installKernelDensityView()
{
    platform::registerDialogTemplate(kernelDensityTemplate());
    registerViewBuilder(ViewClassKind::series, seriesKernelDensity,
                        [](const ViewRequest &request) -> viewObject * {
                            // The cast to a reference throws std::bad_cast for an object that is
                            // not a series. The builder is registered for the series class only,
                            // so a request should carry one.
                            auto &source = dynamic_cast<series &>(request.object);
                            return kernelDensityView(source, request.options);
                        });
}

} // namespace zolvin
