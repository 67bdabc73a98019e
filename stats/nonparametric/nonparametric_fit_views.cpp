// nonparametric_fit_views.cpp: LINEFIT, KERFIT and NNFIT: options, dialogs, fits, saved series
// and the scatter with the fitted curve.
#include "stats/nonparametric/nonparametric_fit_views.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/option_words.h"
#include "core/text/text_case.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_views.h"
#include "stats/index/index.h"
#include "stats/nonparametric/distribution_plots.h"
#include "stats/nonparametric/local_regression.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// Each parse method hands at most this many words to OptionWords, so a twenty-first option is
// ignored without an error.
constexpr std::size_t fitOptionWordLimit = 20;
// Upper limit of the degree in the three option checks; 0 is the lower limit, so a constant fit is
// accepted.
constexpr int fitLargestDegree = 25;
// NNFIT's check holds the number of subsampling points to this, and only when subsampling is
// chosen.
constexpr int fitLargestGridPoints = 10000;
// NNFIT's check rejects a larger number of robustness passes, whereas LINEFIT silently cuts its
// own down to this.
constexpr int fitLargestIterations = 1000;
constexpr int fitOutputGroupRoom = 30;

// The numbers tie a control in the FITOPTIONS template to its line in the dialog's exchange.
// Several of them, such as 1456, 1458, 1459 and 1483, appear again in LocalFitControl: an id has
// to be unique only within one dialog, so the two enums must not be mixed in one template.
enum FitControl : int {
    yNoneRadio = 1464,
    yLogRadio = 1465,
    yInverseRadio = 1466,
    yBoxCoxRadio = 1467,
    yBoxCoxEdit = 1468,
    xNoneRadio = 1469,
    xLogRadio = 1470,
    xInverseRadio = 1471,
    xBoxCoxRadio = 1472,
    xBoxCoxEdit = 1473,
    xPolynomialRadio = 1474,
    yPowerRadio = 1475,
    yPowerEdit = 1476,
    xPowerRadio = 1477,
    xPowerEdit = 1478,
    fitDegreeEdit = 1456,
    robustCheck = 1458,
    iterationsEdit = 1459,
    fitNameEdit = 1483,
};

// Control ids of the KERNELREG template. The order of the values is not the order on screen, which
// comes from the rectangles in kernelRegTemplate.
enum KernelFitControl : int {
    kernelNormalRadio = 1436,
    kernelUniformRadio = 1437,
    kernelEpanechnikovRadio = 1438,
    kernelCosinusRadio = 1439,
    kernelTriweightRadio = 1440,
    kernelBiweightRadio = 1441,
    kernelTriangularRadio = 1442,
    kernelAutomaticRadio = 1443,
    kernelUserBandwidthRadio = 1444,
    kernelBandwidthEdit = 1445,
    kernelExactRadio = 1446,
    kernelBinningRadio = 1447,
    kernelPointsEdit = 1448,
    kernelBracketCheck = 1449,
    nadarayaWatsonRadio = 1450,
    localLinearRadio = 1451,
    localPolynomialRadio = 1452,
    kernelDegreeEdit = 1453,
    kernelNameEdit = 1482,
};

// Control ids of the LOCALREGRESSION template; those shared with FitControl belong to a different
// dialog and do not collide.
enum LocalFitControl : int {
    spanEdit = 1455,
    localDegreeEdit = 1456,
    localWeightingCheck = 1457,
    localRobustCheck = 1458,
    localIterationsEdit = 1459,
    localExactRadio = 1460,
    subsamplingRadio = 1461,
    localPointsEdit = 1462,
    localBracketCheck = 1463,
    symmetricCheck = 1481,
    localNameEdit = 1483,
};

// ---- Option texts ------------------------------------------------------------------------

// The text upper-cased, as the expression evaluator reads it.
vstring expressionText(const std::string &text)
{
    return vstring(asciiUpperCopy(text).c_str());
}

// The integer value of the text when it is one from low to high; false otherwise (also for an
// empty text), any recoverable error of the evaluation dropped. A user break stays pending.
bool integerInRange(const std::string &text, int low, int high, int &value)
{
    if (text.empty())
        return false;
    // The result is stored before the range is tested, so value may hold a number outside the
    // range, or that of a failed evaluation, when the function returns false. Only an empty text
    // leaves it untouched. A caller that relies on a default must test the result or have checked
    // the text earlier.
    value = evaluateIntegerExpression(expressionText(text));
    // The error state has to be read before the next call drops the error; the other way round, a
    // text that failed to evaluate could pass as a valid number.
    const bool failed = errorPending();
    (void)dropRecoverableError();
    return !failed && value >= low && value <= high;
}

// The scalar value of the text; NA when it does not evaluate (the error dropped).
double scalarValue(const std::string &text)
{
    // Evaluation reports failure through the error state and not through the value, so the two are
    // folded into one here: callers need only test for NA.
    const double value = evaluateScalarExpression(expressionText(text));
    if (errorPending()) {
        (void)dropRecoverableError();
        return naValue;
    }
    return value;
}

// A name typed for the fitted series, in the case the dialogs show names.
std::string dialogCaseName(const vstring &typed)
{
    // The cut comes before the change of case, so no more than 255 characters are converted. The
    // views turn the name back to upper case before they save a series under it.
    vstring name = typed.left(255);
    name.toDialogCase();
    return name.toStdString();
}

// A number in the best form of 7 characters, without the field's leading blanks.
std::string fieldText(double x)
{
    std::string text = formatNumberInField(x, -7.0f).toStdString();
    // For a text of blanks alone the search finds nothing and returns the largest size, so the
    // erase empties the string and does not fail.
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// The dialog loop of the three views: the dialog runs until the check passes (the reason on
// the status line); Cancel is error 999. Then the check once more, a failure in a program
// being error 80 with the detail.
template <typename Record, typename MakeDialog>
bool confirmOptions(Record &record, MakeDialog makeDialog, const char *detail)
{
    // Holds the message of the latest failed check. Within the dialog loop it goes to the status
    // line; outside the loop the caller's detail text is used instead.
    std::string reason;
    if (shouldShowDialog()) {
        for (;;) {
            // The dialog is built and run inside the callable, so a new one is made from the
            // record on each round. What the user typed survives a failed check because it lives
            // in the record, apart from the field that the check cleared.
            const int answer = executeDialog([&] {
                auto dialog = makeDialog(record);
                return dialog->Execute();
            });
            // 1 is the id of the OK button in the three templates and Cancel is 2. Any answer but
            // OK abandons the view with the silent error, so callers can simply return null.
            if (answer != 1) {
                setErrorCode(errSilent);
                clearStatusLine();
                return false;
            }
            // Leaving the loop here does not yet accept the options: the check below runs again
            // and decides the result, which gives the dialog and the no-dialog path one common
            // exit.
            if (record.check(reason))
                break;
            platform::setStatusText(reason);
        }
        clearStatusLine();
    }
    // When no dialog is shown this is the only check, so options given in a program meet the same
    // limits as those typed in a dialog.
    if (record.check(reason))
        return true;
    // An error that the check left pending, such as a user break, is kept and not replaced by the
    // general message.
    if (!errorPending())
        setErrorWithText(errBatchMode, vstring(), vstring(detail));
    return false;
}

// ---- Dialogs -----------------------------------------------------------------------------

// A dialog whose edit fields are enabled only while a button is checked: each pair names the
// edit and its button; a click on any of the listed controls updates them.
class EnablingDialog : public platform::Dialog {
public:
    // The clicks list must name every button of a radio group that has a dependent edit, not just
    // the button owning the edit. Choosing "Logarithmic", for example, has to disable the Power
    // edit, and that happens only if the click on "Logarithmic" also runs the update.
    EnablingDialog(const char *resource, std::vector<std::pair<int, int>> enabling,
                   std::initializer_list<int> clicks)
        : Dialog(nullptr, resource), enabling_(std::move(enabling))
    {
        for (int id : clicks)
            addCommand(id, [this] { updateControls(); });
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        // Run once after the base class has set up the window, so that the edits match the initial
        // choice of buttons before the first click.
        updateControls();
        return true;
    }

private:
    void updateControls()
    {
        // All pairs are recomputed on each click and no previous state is kept, so the order of
        // clicks does not matter.
        for (const auto &[editId, buttonId] : enabling_) {
            const auto *button = dynamic_cast<const platform::Button *>(control(buttonId));
            if (platform::Window *edit = control(editId))
                edit->enableWindow(button && button->isChecked());
        }
    }

    std::vector<std::pair<int, int>> enabling_; // (edit, button)
};

// The template's name must be the same string that GlobalRegDialog passes to its base, since the
// dialog is looked up by it. Labels that no code refers to carry the id -1.
platform::DialogTemplate fitOptionsTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"FITOPTIONS", "Global Fit Options", {320, 230}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Y Transformations", {8, 4, 150, 14}},
        {ControlKind::radio, yNoneRadio, "None", {12, 16, 100, 26}},
        {ControlKind::radio, yLogRadio, "Logarithmic", {12, 28, 100, 38}},
        {ControlKind::radio, yInverseRadio, "Inverse", {12, 40, 100, 50}},
        {ControlKind::radio, yPowerRadio, "Power", {12, 52, 100, 62}},
        {ControlKind::radio, yBoxCoxRadio, "Box-Cox", {12, 64, 100, 74}},
        {ControlKind::edit, yPowerEdit, "", {104, 52, 150, 62}},
        {ControlKind::edit, yBoxCoxEdit, "", {104, 64, 150, 74}},
        {ControlKind::staticText, -1, "X Transformations", {160, 4, 310, 14}},
        {ControlKind::radio, xNoneRadio, "None ", {164, 16, 250, 26}},
        {ControlKind::radio, xLogRadio, "Logarithmic", {164, 28, 250, 38}},
        {ControlKind::radio, xInverseRadio, "Inverse", {164, 40, 250, 50}},
        {ControlKind::radio, xPowerRadio, "Power", {164, 52, 250, 62}},
        {ControlKind::radio, xBoxCoxRadio, "Box-Cox", {164, 64, 250, 74}},
        {ControlKind::radio, xPolynomialRadio, "Polynomial", {164, 76, 250, 86}},
        {ControlKind::edit, xPowerEdit, "", {254, 52, 310, 62}},
        {ControlKind::edit, xBoxCoxEdit, "", {254, 64, 310, 74}},
        {ControlKind::edit, fitDegreeEdit, "", {254, 76, 310, 86}},
        {ControlKind::check, robustCheck, "&Robustness Iterations: ", {12, 100, 150, 110}},
        {ControlKind::edit, iterationsEdit, "", {154, 100, 200, 110}},
        {ControlKind::staticText, -1, "Fitted Y &series (optional): ", {12, 120, 150, 130}},
        {ControlKind::edit, fitNameEdit, "", {154, 120, 250, 130}},
        {ControlKind::defaultButton, 1, "&OK", {80, 200, 140, 216}},
        {ControlKind::pushButton, 2, "&Cancel", {170, 200, 230, 216}}};
    return form;
}

// Edits the caller's record in place through a reference, so the record must outlive the dialog;
// confirmOptions ensures this by running the dialog within its own call.
class GlobalRegDialog final : public EnablingDialog {
public:
    explicit GlobalRegDialog(GlobalRegOptions &record)
        : EnablingDialog("FITOPTIONS",
                         {{yPowerEdit, yPowerRadio},
                          {yBoxCoxEdit, yBoxCoxRadio},
                          {xPowerEdit, xPowerRadio},
                          {xBoxCoxEdit, xBoxCoxRadio},
                          {fitDegreeEdit, xPolynomialRadio},
                          {iterationsEdit, robustCheck}},
                         {yNoneRadio, yLogRadio, yInverseRadio, yPowerRadio, yBoxCoxRadio,
                          xNoneRadio, xLogRadio, xInverseRadio, xPowerRadio, xBoxCoxRadio,
                          xPolynomialRadio, robustCheck}),
          record_(record)
    {
    }

protected:
    // One line for each field, used to tie a control to the record. A control added to the
    // template needs a line here too, or its value never reaches the options. The radio flags are
    // separate ints, and fromOptions later reduces each group to one number.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(yNoneRadio, record_.yNone);
        transfer.radio(yLogRadio, record_.yLog);
        transfer.radio(yInverseRadio, record_.yInverse);
        transfer.radio(yPowerRadio, record_.yPower);
        transfer.radio(yBoxCoxRadio, record_.yBoxCox);
        transfer.edit(yPowerEdit, record_.yPowerText, 256);
        transfer.edit(yBoxCoxEdit, record_.yBoxCoxText, 256);
        transfer.radio(xNoneRadio, record_.xNone);
        transfer.radio(xLogRadio, record_.xLog);
        transfer.radio(xInverseRadio, record_.xInverse);
        transfer.radio(xPowerRadio, record_.xPower);
        transfer.radio(xBoxCoxRadio, record_.xBoxCox);
        transfer.radio(xPolynomialRadio, record_.xPolynomial);
        transfer.edit(xPowerEdit, record_.xPowerText, 256);
        transfer.edit(xBoxCoxEdit, record_.xBoxCoxText, 256);
        transfer.edit(fitDegreeEdit, record_.degreeText, 256);
        transfer.check(robustCheck, record_.robust);
        transfer.edit(iterationsEdit, record_.iterationsText, 256);
        transfer.edit(fitNameEdit, record_.fittedName, 256);
    }

private:
    GlobalRegOptions &record_;
};

// Registered under "KERNELREG", the name KernelRegressionDialog asks for. The kernel, bandwidth,
// method and regression buttons are four separate choices, each with its own flags in the record.
platform::DialogTemplate kernelRegTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"KERNELREG", "Kernel Fit", {320, 240}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Kernel", {8, 4, 130, 14}},
        {ControlKind::radio, kernelEpanechnikovRadio, "&Epanechnikov", {12, 16, 130, 26}},
        {ControlKind::radio, kernelTriangularRadio, "T&riangular", {12, 28, 130, 38}},
        {ControlKind::radio, kernelUniformRadio, "&Uniform", {12, 40, 130, 50}},
        {ControlKind::radio, kernelNormalRadio, "&Normal (Gaussian)", {12, 52, 130, 62}},
        {ControlKind::radio, kernelBiweightRadio, "&Biweight (Quartic)", {12, 64, 130, 74}},
        {ControlKind::radio, kernelTriweightRadio, "&Triweight", {12, 76, 130, 86}},
        {ControlKind::radio, kernelCosinusRadio, "&Cosinus", {12, 88, 130, 98}},
        {ControlKind::staticText, -1, "Bandwidth", {140, 4, 310, 14}},
        {ControlKind::radio, kernelAutomaticRadio, "&Zolvin", {144, 16, 310, 26}},
        {ControlKind::radio, kernelUserBandwidthRadio, "User Speci&fied", {144, 28, 310, 38}},
        {ControlKind::staticText, -1, "Bandwidth", {144, 40, 200, 50}},
        {ControlKind::edit, kernelBandwidthEdit, "", {204, 40, 310, 52}},
        {ControlKind::check, kernelBracketCheck, "Brac&ket", {144, 56, 310, 66}},
        {ControlKind::staticText, -1, "Number of grid points", {8, 108, 130, 118}},
        {ControlKind::edit, kernelPointsEdit, "", {12, 120, 130, 132}},
        {ControlKind::staticText, -1, "Method", {140, 76, 310, 86}},
        {ControlKind::radio, kernelBinningRadio, "Linear Binnin&g", {144, 88, 310, 98}},
        {ControlKind::radio, kernelExactRadio, "E&xact", {144, 100, 310, 110}},
        {ControlKind::staticText, -1, "Regression", {140, 116, 310, 126}},
        {ControlKind::radio, nadarayaWatsonRadio, "Nadaraya-Watson", {144, 128, 310, 138}},
        {ControlKind::radio, localLinearRadio, "Local Linear", {144, 140, 310, 150}},
        {ControlKind::radio, localPolynomialRadio, "Local Polynomial", {144, 152, 250, 162}},
        {ControlKind::edit, kernelDegreeEdit, "", {254, 152, 310, 162}},
        {ControlKind::staticText, -1, "Fitted Series", {8, 140, 130, 150}},
        {ControlKind::staticText, -1, "optional", {12, 152, 130, 162}},
        {ControlKind::edit, kernelNameEdit, "", {12, 164, 130, 176}},
        {ControlKind::defaultButton, 1, "&OK", {80, 210, 140, 226}},
        {ControlKind::pushButton, 2, "&Cancel", {170, 210, 230, 226}}};
    return form;
}

// Two edits depend on a button here: the bandwidth on "User Specified" and the degree on "Local
// Polynomial". The number of grid points has no such pair and stays open for both methods.
class KernelRegressionDialog final : public EnablingDialog {
public:
    explicit KernelRegressionDialog(KernelRegOptions &record)
        : EnablingDialog("KERNELREG",
                         {{kernelBandwidthEdit, kernelUserBandwidthRadio},
                          {kernelDegreeEdit, localPolynomialRadio}},
                         {kernelUserBandwidthRadio, kernelAutomaticRadio, kernelBinningRadio,
                          kernelExactRadio, nadarayaWatsonRadio, localLinearRadio,
                          localPolynomialRadio}),
          record_(record)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // The kernel and bandwidth fields belong to the nested density options, while the
        // regression type, degree and series name belong to the outer record. Both are filled in
        // one exchange.
        KernelDensityOptions &k = record_.kernel;
        transfer.radio(kernelEpanechnikovRadio, k.epanechnikov);
        transfer.radio(kernelTriangularRadio, k.triangular);
        transfer.radio(kernelUniformRadio, k.uniform);
        transfer.radio(kernelNormalRadio, k.normal);
        transfer.radio(kernelBiweightRadio, k.biweight);
        transfer.radio(kernelTriweightRadio, k.triweight);
        transfer.radio(kernelCosinusRadio, k.cosinus);
        transfer.radio(kernelAutomaticRadio, k.automaticBandwidth);
        transfer.radio(kernelUserBandwidthRadio, k.userBandwidth);
        transfer.edit(kernelBandwidthEdit, k.bandwidthText, 256);
        transfer.check(kernelBracketCheck, k.bracket);
        transfer.edit(kernelPointsEdit, k.pointsText, 256);
        transfer.radio(kernelBinningRadio, k.linearBinning);
        transfer.radio(kernelExactRadio, k.exact);
        transfer.radio(nadarayaWatsonRadio, record_.nadarayaWatson);
        transfer.radio(localLinearRadio, record_.localLinear);
        transfer.radio(localPolynomialRadio, record_.localPolynomial);
        transfer.edit(kernelDegreeEdit, record_.degreeText, 256);
        transfer.edit(kernelNameEdit, record_.fittedName, 256);
    }

private:
    KernelRegOptions &record_;
};

// Registered under "LOCALREGRESSION", the name LocalRegDialog asks for.
platform::DialogTemplate localRegTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{
        "LOCALREGRESSION", "Nearest Neighbor Fit Options", {300, 220}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Specification", {8, 4, 140, 14}},
        {ControlKind::staticText, -1, "&Bandwidth span:", {12, 16, 90, 26}},
        {ControlKind::edit, spanEdit, "", {94, 16, 140, 26}},
        {ControlKind::staticText, -1, "(fraction of data)", {12, 28, 140, 38}},
        {ControlKind::staticText, -1, "Polynomial &degree:", {12, 40, 90, 50}},
        {ControlKind::edit, localDegreeEdit, "", {94, 40, 140, 50}},
        {ControlKind::staticText, -1, "Options", {150, 4, 290, 14}},
        {ControlKind::check, localWeightingCheck, "Local &Weighting (Tricube)", {154, 16, 290, 26}},
        {ControlKind::check, localRobustCheck, "&Robustness Iterations", {154, 28, 290, 38}},
        {ControlKind::check, symmetricCheck, "&Symmetric neighbors", {154, 40, 290, 50}},
        {ControlKind::check, localBracketCheck, "&Bracket bandwidth span", {154, 52, 290, 62}},
        {ControlKind::staticText, -1, "# &Iterations:", {154, 64, 230, 74}},
        {ControlKind::edit, localIterationsEdit, "", {234, 64, 290, 74}},
        {ControlKind::staticText, -1, "Method", {8, 84, 140, 94}},
        {ControlKind::radio, localExactRadio, "E&xact (full sample)", {12, 96, 140, 106}},
        {ControlKind::radio, subsamplingRadio, "Cleveland subsampling", {12, 108, 140, 118}},
        {ControlKind::staticText, -1, "Approx &points:", {24, 120, 90, 130}},
        {ControlKind::edit, localPointsEdit, "", {94, 120, 140, 130}},
        {ControlKind::staticText, -1, "Fitted series (optional)", {150, 84, 290, 94}},
        {ControlKind::edit, localNameEdit, "", {154, 96, 290, 106}},
        {ControlKind::defaultButton, 1, "&OK", {70, 190, 130, 206}},
        {ControlKind::pushButton, 2, "&Cancel", {160, 190, 220, 206}}};
    return form;
}

// The exact radio owns no edit but is in the click list all the same: choosing it unchecks
// subsampling, and the points edit has to be disabled at that moment.
class LocalRegDialog final : public EnablingDialog {
public:
    explicit LocalRegDialog(LocalRegOptions &record)
        : EnablingDialog(
              "LOCALREGRESSION",
              {{localIterationsEdit, localRobustCheck}, {localPointsEdit, subsamplingRadio}},
              {localRobustCheck, subsamplingRadio, localExactRadio}),
          record_(record)
    {
    }

protected:
    // The bracket, symmetric and weighting boxes are independent of one another, so any
    // combination can reach the fit.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(spanEdit, record_.spanText, 256);
        transfer.edit(localDegreeEdit, record_.degreeText, 256);
        transfer.check(localWeightingCheck, record_.localWeighting);
        transfer.check(localRobustCheck, record_.robust);
        transfer.check(symmetricCheck, record_.symmetric);
        transfer.check(localBracketCheck, record_.bracket);
        transfer.edit(localIterationsEdit, record_.iterationsText, 256);
        transfer.radio(localExactRadio, record_.exact);
        transfer.radio(subsamplingRadio, record_.subsampling);
        transfer.edit(localPointsEdit, record_.pointsText, 256);
        transfer.edit(localNameEdit, record_.fittedName, 256);
    }

private:
    LocalRegOptions &record_;
};

// ---- The data of a fit -------------------------------------------------------------------

// X and Y over the current sample where neither is NA, in observation order, with the
// observations they came from, and the order of ascending X.
struct FitData {
    // Links a row back to the workfile. Take X = 5, 2, 9 read at observations 10, 11, 14:
    // sorted.position(0) is 1, so xs[0] is 2 and its fitted value belongs to observation 11.
    // Saving depends on this double step, from sorted row to row to observation.
    std::vector<int> observations; // by row, ascending
    Vector x;
    Vector y;
    Index sorted{0}; // rows by ascending X (then Y for symmetric neighbours)
    Vector xs;       // x in sorted order
    Vector ys;       // y in sorted order
    // The number of rows comes from observations, which grows during reading, so it is already
    // right before the vectors have been sized.
    int count() const { return static_cast<int>(observations.size()); }
};

// Reads X (member 0) and Y (member 1) at their lags; false with the error set (29 when no
// observation is left).
bool readFitData(const workfile &wf, const series_list &group, FitData &data, bool sortTiesByY)
{
    const sample *smpl = wf.currentSample();
    if (!smpl) {
        setErrorCode(errIllegalSample);
        return false;
    }
    std::vector<double> x;
    std::vector<double> y;
    // The sample is cut to the workfile's own range at both ends before any value is read, so a
    // sample reaching past the last observation reads nothing beyond it.
    const int last = std::min(smpl->last(), wf.obsCount() - 1);
    for (int obs = std::max(smpl->first(), 0); obs <= last; ++obs) {
        if (!smpl->isIncluded(obs))
            continue;
        const double xv = group.memberValue(0, obs);
        const double yv = group.memberValue(1, obs);
        // Rows are dropped in pairs: one missing member removes the observation from both series,
        // which keeps x, y and observations aligned by position.
        if (isNA(xv) || isNA(yv))
            continue;
        data.observations.push_back(obs);
        x.push_back(xv);
        y.push_back(yv);
    }
    const int n = data.count();
    // From here on n is at least 1. The views rely on that when they take the first and last
    // sorted X without a test of their own.
    if (n == 0) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("no observation where both series have values"));
        return false;
    }
    // The four vectors are sized together and the error state is tested once afterwards, before
    // anything is copied into their storage.
    for (Vector *v : {&data.x, &data.y, &data.xs, &data.ys})
        v->resize(1, n, 0.0, false);
    if (errorPending())
        return false;
    std::copy(x.begin(), x.end(), data.x.storage());
    std::copy(y.begin(), y.end(), data.y.storage());
    data.sorted = Index(n);
    // The sort rearranges only the index. data.x and data.y stay in observation order, and the
    // sorted copies are made separately below.
    data.sorted.sortByKey(data.x.storage(), false, 0);
    if (sortTiesByY)
        data.sorted.sortByKey(data.y.storage(), false, 0);
    if (errorPending())
        return false;
    for (int row = 0; row < n; ++row) {
        // The same position is used for both vectors, so a pair stays together. The fits run on
        // these sorted copies and can therefore be given an identity index.
        data.xs.storage()[row] = x[static_cast<std::size_t>(data.sorted.position(row))];
        data.ys.storage()[row] = y[static_cast<std::size_t>(data.sorted.position(row))];
    }
    return true;
}

// The plotted columns: X, Y, then one column per fit, all in ascending X.
bool startColumns(const FitData &data, int fits, Matrix &columns)
{
    // The fit columns start as NA and are filled by the view later. The matrix is sized by columns
    // first, then rows: with one fit it has 3 columns, with a bracket 5.
    columns.resize(fits + 2, data.count(), naValue, false);
    if (errorPending())
        return false;
    // The plotted X and Y are the untransformed data, so the points stay in their own units even
    // when LINEFIT fits transformed values.
    std::copy(data.xs.storage(), data.xs.storage() + data.count(), columns.column(0).begin());
    std::copy(data.ys.storage(), data.ys.storage() + data.count(), columns.column(1).begin());
    return true;
}

// One saved series of fitted values: its name and the label line's command text.
struct SavedFit {
    vstring name;        // upper case
    std::string command; // lower case
    int column = 2;      // the plotted column holding its values
};

// Writes the fitted values (by sorted row in the plotted columns) to the named series at the
// observations of the fit; the other observations keep their values. False with the error set
// (83 for a name held by another kind of object, 17 for an illegal one).
bool saveFits(const workfile &wf, const FitData &data, const Matrix &columns,
              const std::vector<SavedFit> &saved, bool mustBeNew)
{
    // No name was given, so nothing is saved and this counts as success; the view goes on to its
    // graph.
    if (saved.empty())
        return true;
    series_list outputs(fitOutputGroupRoom);
    std::vector<int> members;
    for (const SavedFit &fit : saved) {
        // All names are entered before any value is written. With a bracket's three names, a
        // failure on the third therefore returns before the first series has received fitted
        // values.
        members.push_back(outputs.addOutputSeries(fit.name, mustBeNew));
        if (errorPending())
            return false;
    }
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // The list is asked for the member at the index that addOutputSeries returned, not at i,
        // so the two numberings need not agree.
        auto *target = dynamic_cast<series *>(outputs.getMember(members[i]));
        if (!target)
            continue;
        const std::span<const double> values = columns.column(saved[i].column);
        for (int row = 0; row < data.count(); ++row) {
            // Fitted values are in ascending X, the series in observation order. The sorted row is
            // first turned into a data row and then into an observation; writing to row itself
            // would scatter the values over the wrong observations.
            const int obs = data.observations[static_cast<std::size_t>(data.sorted.position(row))];
            // An observation for which the series gives no address is skipped, and the remaining
            // rows are still written.
            if (double *value = target->elementAddress(0, obs))
                *value = values[static_cast<std::size_t>(row)];
        }
        // Marking, history and propagation come after the whole column is written, so whatever is
        // told of the change finds the finished values.
        target->markModified();
        target->addHistoryLine(vstring(saved[i].command.c_str()), wf.currentSample());
        target->propagateModified(1);
        if (errorPending())
            return false;
    }
    return true;
}

// "<group>." when the group has a name.
std::string groupPrefix(const series_list &group)
{
    const std::string name = group.nameText().toStdString();
    return name.empty() ? std::string() : name + ".";
}

// The graph of the scatter with its fits.
viewObject *scatterWithFitGraph(const series_list &group, DistributionPlot &plot,
                                std::vector<vstring> laterLabels, const std::string &title)
{
    // Expects columns filled as startColumns lays them out: X, Y, then the fits. The first two
    // labels come from the group's members in that same order.
    plot.kind = DistributionPlotKind::scatterWithFit;
    plot.firstLabel = group.getMemberDisplayName(0);
    plot.secondLabel = group.getMemberDisplayName(1);
    // Makes the number of labels equal to the number of fit columns. LINEFIT passes an empty list
    // and gets one blank label; a bracket passes three and keeps them. At least two columns must
    // exist, or the subtraction would wrap to a huge size.
    laterLabels.resize(static_cast<std::size_t>(plot.columns.columnCount() - 2));
    plot.laterLabels = std::move(laterLabels);
    plot.title = vstring(title.c_str());
    return makeDistributionGraph(std::span(&plot, 1), false);
}

// The common start of the views: the group's two members and the workfile.
workfile *fitWorkfile(const series_list &group)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    // The later code reads members 0 and 1 without testing, so a group with fewer than two series
    // is refused here. Further members are accepted and not used.
    if (group.count() < 2) {
        setErrorCode(errTooFewSeries);
        return nullptr;
    }
    return wf;
}

// The fitted values of a grid fit at the sorted X: linear between the grid points, the
// last grid point's value at and beyond it.
void interpolateOnGrid(std::span<const double> grid, std::span<const double> fit,
                       std::span<const double> x, std::span<double> target)
{
    const int G = static_cast<int>(grid.size());
    for (std::size_t row = 0; row < x.size(); ++row) {
        const double v = x[row];
        // upper_bound finds the first grid point greater than v, so i is the last point not above
        // v. With grid 0, 10, 20 and fit 1, 3, 7, v = 15 gives i = 1 and the value 3 + 5 * 4 / 10
        // = 5. The grid must be ascending.
        const auto above = std::upper_bound(grid.begin(), grid.end(), v);
        const int i = static_cast<int>(above - grid.begin()) - 1;
        // v lies below the first grid point, or the grid is empty. The test has to come first
        // because an index of -1 must not reach the lookups below.
        if (i < 0) {
            target[row] = naValue;
        } else if (i >= G - 1) {
            // The largest X equals the upper end of the grid and lands here, since no grid point
            // is greater than it. Interpolating would need a point after the last one.
            target[row] = fit[static_cast<std::size_t>(G - 1)];
        } else {
            const double g0 = grid[static_cast<std::size_t>(i)];
            const double g1 = grid[static_cast<std::size_t>(i) + 1];
            const double f0 = fit[static_cast<std::size_t>(i)];
            const double f1 = fit[static_cast<std::size_t>(i) + 1];
            // Here g0 <= v < g1 holds, so the divisor is positive even when the grid contains
            // repeated points.
            target[row] = f0 + (v - g0) * (f1 - f0) / (g1 - g0);
        }
    }
}

} // namespace

// ---- LINEFIT -----------------------------------------------------------------------------

void GlobalRegOptions::parse(std::span<const vstring> options)
{
    *this = GlobalRegOptions();
    // Clears the whole group before setting one flag, so exactly one Y transformation is chosen
    // however many words are given, and the last of them wins: "yl" followed by "yi" means the
    // inverse. The pointer to member lets one lambda serve all the flags.
    const auto setY = [this](int GlobalRegOptions::*flag) {
        yNone = yLog = yInverse = yPower = yBoxCox = 0;
        this->*flag = 1;
    };
    // The same rule for the X group, which has the polynomial as a sixth choice.
    const auto setX = [this](int GlobalRegOptions::*flag) {
        xNone = xLog = xInverse = xPower = xBoxCox = xPolynomial = 0;
        this->*flag = 1;
    };
    const OptionWords words(options.first(std::min(options.size(), fitOptionWordLimit)));
    for (const OptionWords::Option &option : words.given()) {
        const std::string_view key = option.word.view();
        const std::string value = option.value.left(255).toStdString();
        if (option.hasValue) {
            if (key == "S") {
                // An empty name leaves the field as it was, so nothing is saved under a blank
                // name.
                if (!value.empty())
                    fittedName = dialogCaseName(option.value);
            } else if (key == "XD") {
                setX(&GlobalRegOptions::xPolynomial);
                // The parameter is kept as text. It is evaluated first in check and again in
                // fromOptions, which allows an expression as well as a number and lets the dialog
                // show what was typed.
                degreeText = value;
            } else if (key == "XP") {
                setX(&GlobalRegOptions::xPower);
                xPowerText = value;
            } else if (key == "XB") {
                setX(&GlobalRegOptions::xBoxCox);
                xBoxCoxText = value;
            } else if (key == "YP") {
                setY(&GlobalRegOptions::yPower);
                yPowerText = value;
            } else if (key == "YB") {
                setY(&GlobalRegOptions::yBoxCox);
                yBoxCoxText = value;
            } else if (key == "M") {
                // Giving the number of passes also switches robust fitting on; without the flag,
                // fromOptions would ignore the text.
                robust = 1;
                iterationsText = value;
            }
        } else if (key == "XL") {
            setX(&GlobalRegOptions::xLog);
        } else if (key == "YL") {
            setY(&GlobalRegOptions::yLog);
        } else if (key == "XI") {
            setX(&GlobalRegOptions::xInverse);
        } else if (key == "YI") {
            setY(&GlobalRegOptions::yInverse);
        }
    }
}

bool GlobalRegOptions::check(std::string &reason)
{
    // Clears what an earlier failed evaluation may have left, so the final errorPending test
    // speaks only for this check. An error that cannot be dropped ends the check with no reason
    // given.
    if (!dropRecoverableError())
        return false;
    // Only the parameter of the chosen transformation is examined, so a bad text left in the field
    // of another one does no harm. A rejected text is cleared and the field comes back empty in
    // the next dialog.
    if ((yPower || yBoxCox) && isNA(scalarValue(yPower ? yPowerText : yBoxCoxText))) {
        (yPower ? yPowerText : yBoxCoxText).clear();
        reason = "Valid parameter required for Y transformation";
        return false;
    }
    if ((xPower || xBoxCox) && isNA(scalarValue(xPower ? xPowerText : xBoxCoxText))) {
        (xPower ? xPowerText : xBoxCoxText).clear();
        reason = "Valid parameter required for X transformation";
        return false;
    }
    int degree = 0;
    // The checks stop at the first failure: Y, then X, then the degree. The degree is read only
    // for the polynomial, as the other transformations fit a straight line.
    if (xPolynomial && !integerInRange(degreeText, 0, fitLargestDegree, degree)) {
        degreeText.clear();
        reason = "Degree of polynomial must be between 0 and " + std::to_string(fitLargestDegree);
        return false;
    }
    return !errorPending();
}

// Returns true with a record that has passed check, whether or not a dialog was shown; false means
// an error is already set.
bool GlobalRegOptions::confirm()
{
    return confirmOptions(
        *this, [](GlobalRegOptions &record) { return std::make_unique<GlobalRegDialog>(record); },
        "Regression scatterplot options may be invalid.");
}

// Turns the flags and texts of a checked record into numbers. The fit, the axis labels and the
// option text all use the result, so they describe the same transformation.
GlobalRegSpec GlobalRegSpec::fromOptions(const GlobalRegOptions &options)
{
    GlobalRegSpec spec;
    const int yFlags[] = {options.yNone, options.yLog, options.yInverse, options.yPower,
                          options.yBoxCox};
    const int xFlags[] = {options.xNone,  options.xLog,    options.xInverse,
                          options.xPower, options.xBoxCox, options.xPolynomial};
    // The position of the flag that is 1 becomes the code: yPower is at index 3, hence 3. If no
    // flag is set, find returns the end, 5, and the remainder makes it 0, no transformation. The
    // order of the array therefore fixes the meaning of the codes.
    spec.yTransform =
        static_cast<int>(std::find(std::begin(yFlags), std::end(yFlags), 1) - std::begin(yFlags)) %
        5;
    // The same with six flags, so not found is 6 and the remainder 0; the polynomial is code 5.
    spec.xTransform =
        static_cast<int>(std::find(std::begin(xFlags), std::end(xFlags), 1) - std::begin(xFlags)) %
        6;
    if (spec.yTransform == 3)
        spec.yParameter = scalarValue(options.yPowerText);
    else if (spec.yTransform == 4)
        spec.yParameter = scalarValue(options.yBoxCoxText);
    if (spec.xTransform == 3)
        spec.xParameter = scalarValue(options.xPowerText);
    else if (spec.xTransform == 4)
        spec.xParameter = scalarValue(options.xBoxCoxText);
    // Every transformation except the polynomial is a straight line in the transformed X, hence
    // degree 1.
    spec.degree = 1;
    if (spec.xTransform == 5) {
        int degree = 1;
        if (integerInRange(options.degreeText, 0, fitLargestDegree, degree))
            spec.degree = degree;
        // For the polynomial the parameter repeats the degree, so transformValues receives it
        // along with code 5.
        spec.xParameter = spec.degree;
    }
    if (options.robust) {
        // The iterations text is not checked by the dialog: a text that is no number counts
        // as no passes, and the passes are capped as NNFIT caps them.
        const double passes = scalarValue(options.iterationsText);
        // The value is cut to the limit while still a double, because converting one too large for
        // an int would be undefined. "2.7" gives 2 passes, "0.5" gives 0 and "5000" gives 1000.
        spec.iterations =
            isNA(passes) || passes < 1.0
                ? 0
                : static_cast<int>(std::min(std::trunc(passes), double(fitLargestIterations)));
    }
    return spec;
}

std::string GlobalRegSpec::axisLabel(int which, const std::string &name) const
{
    // which is 1 for Y, and any other value means X, matching the members' numbers in the group.
    const int transform = which == 1 ? yTransform : xTransform;
    const double p = which == 1 ? yParameter : xParameter;
    const std::string number = formatNumber(p).toStdString();
    switch (transform) {
    case 0:
        return name;
    case 1:
        return "Log " + name;
    case 2:
        return "Inverse of " + name;
    case 3:
        // A power of 1 changes nothing, so the plain name is shown.
        return p == 1.0 ? name : name + "^" + number;
    case 4: {
        // The Box-Cox transformation at 0 is the logarithm, and the general form would show a
        // division by 0. For p = 2 the label becomes "(" + name + "^2-1)/2", and for p = 1 the
        // exponent and divisor are both left out.
        if (p == 0.0)
            return "Log " + name;
        std::string label = "(" + name;
        if (p != 1.0)
            label += "^" + number;
        label += "-1)";
        if (p != 1.0)
            label += "/" + number;
        return label;
    }
    case 5:
        // The degree is printed as an integer; the formatted parameter is not used in this case.
        return "Polynomial (degree=" + std::to_string(degree) + ") of " + name;
    default:
        // A code outside 0 to 5 is a programming error, reported through the error state with an
        // empty label.
        setErrorCode(errInternal);
        return {};
    }
}

std::string GlobalRegSpec::optionText() const
{
    // The arrays are indexed by the transformation codes of fromOptions and must keep that order.
    // Words ending in "=" are the ones that need a number after them.
    static const char *const yWords[] = {"", "yl", "yi", "yp=", "yb="};
    static const char *const xWords[] = {"", "xl", "xi", "xp=", "xb=", "xd="};
    // A code outside the table gives an empty word, which keeps the index within the array.
    std::string yPart = yTransform >= 0 && yTransform <= 4 ? yWords[yTransform] : "";
    if (yTransform == 3 || yTransform == 4)
        yPart += formatNumber(yParameter).toStdString();
    std::string xPart = xTransform >= 0 && xTransform <= 5 ? xWords[xTransform] : "";
    if (xTransform == 3 || xTransform == 4)
        xPart += formatNumber(xParameter).toStdString();
    else if (xTransform == 5)
        xPart += formatInt(degree).toStdString();
    std::string text = yPart;
    // The comma is added only between two words that are both present: a log of Y with a squared X
    // gives "yl,xp=2", a log of Y alone "yl".
    if (!yPart.empty() && !xPart.empty())
        text += ",";
    text += xPart;
    if (iterations > 0) {
        if (!text.empty())
            text += ",";
        text += "i=" + formatInt(iterations).toStdString();
    }
    return text;
}

// Options are settled first, then the data are read, fitted on the transformed scale and brought
// back, saved if a name was given, and plotted last. A failure at any stage returns null with the
// error state telling why.
viewObject *lineFitView(series_list &group, std::span<const vstring> options)
{
    workfile *wf = fitWorkfile(group);
    if (!wf)
        return nullptr;
    GlobalRegOptions parsed;
    parsed.parse(options);
    if (!parsed.confirm())
        return nullptr;
    const GlobalRegSpec spec = GlobalRegSpec::fromOptions(parsed);
    if (errorPending())
        return nullptr;
    std::string optionText = spec.optionText();
    // The comma lets "s=" and the name be appended directly; with no options the text stays empty,
    // so the command does not begin with a comma.
    if (!optionText.empty())
        optionText += ",";

    FitData data;
    if (!readFitData(*wf, group, data, false))
        return nullptr;
    DistributionPlot plot;
    Matrix &columns = plot.columns;
    if (!startColumns(data, 1, columns))
        return nullptr;
    const int n = data.count();
    // Copies are transformed, not the data themselves, because the order and length of data.xs and
    // data.ys must stay as they are for saving and plotting.
    Vector y(data.ys);
    Vector x(data.xs);
    Vector fitted(n, 0, true, naValue);
    if (errorPending())
        return nullptr;
    Vector::transformValues(y, spec.yTransform, spec.yParameter, nullptr);
    Vector::transformValues(x, spec.xTransform, spec.xParameter, nullptr);
    // The rows are already in ascending X, so the index passed is the identity. Passing
    // data.sorted would apply the sorting a second time.
    robustPolynomialFit(y, fitted, x, spec.degree, spec.iterations, Index(n));
    // The fit was made for the transformed Y. Undoing the transformation puts the curve in the
    // units of the plotted points and of the saved series, and it must happen before the values
    // are copied.
    Vector::inverseTransformValues(fitted, spec.yTransform, spec.yParameter, nullptr);
    if (errorPending())
        return nullptr;
    std::copy(fitted.storage(), fitted.storage() + n, columns.column(2).begin());

    std::string title = spec.axisLabel(1, group.getMemberDisplayName(1).toStdString()) + " vs. " +
                        spec.axisLabel(0, group.getMemberDisplayName(0).toStdString());
    if (spec.iterations > 0)
        title += " (iters = " + std::to_string(spec.iterations) + ")";

    std::vector<SavedFit> saved;
    if (!parsed.fittedName.empty()) {
        const std::string name = asciiUpperCopy(parsed.fittedName);
        saved.push_back(
            {vstring(name.c_str()),
             asciiLowerCopy(groupPrefix(group) + "linefit(" + optionText + "s=" + name + ")"), 2});
    }
    // Saving comes before the graph, so a name that cannot be used ends the view without one.
    if (!saveFits(*wf, data, columns, saved, true))
        return nullptr;
    return scatterWithFitGraph(group, plot, {}, title);
}

// ---- KERFIT ------------------------------------------------------------------------------

void KernelRegOptions::parse(std::span<const vstring> options)
{
    *this = KernelRegOptions();
    // The kernel's words are KDENSITY's, less its O= and S: those are read here.
    std::vector<vstring> kernelWords;
    const std::span<const vstring> limited =
        options.first(std::min(options.size(), fitOptionWordLimit));
    // Every word is sorted into one of two piles: those that belong to the regression are read
    // here, the rest go to the density options in the form they were typed.
    const OptionWords words(limited);
    for (const OptionWords::Option &option : words.given()) {
        const std::string_view key = option.word.view();
        if (key == "S" && option.hasValue) {
            fittedName = dialogCaseName(option.value);
        } else if (key == "D" && option.hasValue) {
            // The degree word also selects the local polynomial, since the degree is used for no
            // other regression type.
            localPolynomial = 1;
            degreeText = option.value.left(255).toStdString();
        } else if ((key == "O" && option.hasValue) || (key == "S" && !option.hasValue)) {
            // Not words of KERFIT: they would be the number of points, which they are not.
        } else {
            kernelWords.push_back(option.typed);
        }
    }
    // Called last, when all the words for the kernel have been collected; the words handled above
    // never reach it.
    kernel.parse(kernelWords);
}

bool KernelRegOptions::check(std::string &reason)
{
    // The kernel's own options come first, and the reason they give is passed on unchanged.
    if (!kernel.check(reason))
        return false;
    int degree = 0;
    if (!integerInRange(degreeText, 0, fitLargestDegree, degree)) {
        degreeText.clear();
        reason = "Degree of polynomial must be an integer between 0 and " +
                 std::to_string(fitLargestDegree);
        return false;
    }
    return !errorPending();
}

bool KernelRegOptions::confirm()
{
    return confirmOptions(
        *this,
        [](KernelRegOptions &record) { return std::make_unique<KernelRegressionDialog>(record); },
        "Kernel regression scatterplot options may be invalid.");
}

void KernelRegOptions::toKernelOptions(KernelOptions &record) const
{
    kernel.toKernelOptions(record);
    // A Nadaraya-Watson fit is a local constant, degree 0, and a local linear one is degree 1, so
    // one number carries all three regression types to the engine. The polynomial flag is tested
    // before the linear one.
    if (localPolynomial) {
        int degree = 0;
        record.degree = integerInRange(degreeText, 0, fitLargestDegree, degree) ? degree : 1;
    } else {
        record.degree = localLinear ? 1 : 0;
    }
}

// The fit is computed on a grid over the range of X and not at the data points. Interpolation then
// brings it back to the sorted X, after which saving and plotting work as in the other views.
viewObject *kernelFitView(series_list &group, std::span<const vstring> options)
{
    workfile *wf = fitWorkfile(group);
    if (!wf)
        return nullptr;
    KernelRegOptions parsed;
    parsed.parse(options);
    if (!parsed.confirm())
        return nullptr;
    KernelOptions record;
    parsed.toKernelOptions(record);
    if (errorPending())
        return nullptr;

    FitData data;
    if (!readFitData(*wf, group, data, false))
        return nullptr;
    const int n = data.count();
    // With a bracket the fit is made for three bandwidths, and this count sizes the columns, the
    // saved series and the labels alike.
    const int fits = record.bracket ? 3 : 1;
    DistributionPlot plot;
    Matrix &columns = plot.columns;
    if (!startColumns(data, fits, columns))
        return nullptr;
    const std::span<const double> xs(data.xs.storage(), static_cast<std::size_t>(n));
    const std::span<const double> ys(data.ys.storage(), static_cast<std::size_t>(n));
    // xs is ascending and not empty, so its ends are the smallest and largest X and no data point
    // lies outside the grid.
    record.gridLow = xs.front();
    record.gridHigh = xs.back();
    if (!record.userBandwidth) {
        // Default bandwidth of 15 percent of the range: X from 4 to 25 gives 0.15 * 21 = 3.15.
        record.bandwidth = 0.15 * (record.gridHigh - record.gridLow);
        // When all X are equal the range is 0; the small floor keeps the bandwidth positive, as
        // the kernel has to be divided by it.
        if (isNA(record.bandwidth) || record.bandwidth < 1e-6)
            record.bandwidth = 1e-6;
    }
    // The parenthesis stays open so that each saved series can add its own name and close it.
    const std::string optionText = "kernfit(" + record.optionText();

    Matrix grid;
    if (record.linearBinning)
        kernelRegressionBinned(ys, grid, xs, record);
    else
        kernelRegressionExact(ys, grid, xs, record);
    // The fit may take long, so a break is looked for before its result is used; nothing has been
    // saved at this point.
    if (pumpAndCheckBreak() != 0 || errorPending())
        return nullptr;
    // Column 0 of grid holds the grid points and the fits follow from 1, whereas the plotted
    // columns begin with X and Y. Fit i therefore moves from column i + 1 to i + 2.
    for (int i = 0; i < fits; ++i)
        interpolateOnGrid(grid.column(0), grid.column(i + 1), xs, columns.column(i + 2));

    std::vector<SavedFit> saved;
    if (!parsed.fittedName.empty()) {
        static const char *const suffixes[] = {"_L", "_M", "_H"};
        // Each series gets a suffix only with a bracket, so a single fit keeps exactly the name
        // given. Its column number, i + 2, is what saveFits reads the values from.
        for (int i = 0; i < fits; ++i) {
            const std::string name =
                asciiUpperCopy(parsed.fittedName) + (record.bracket ? suffixes[i] : "");
            saved.push_back({vstring(name.c_str()),
                             asciiLowerCopy(groupPrefix(group) + optionText + ",s=" + name + ")"),
                             i + 2});
        }
    }
    if (!saveFits(*wf, data, columns, saved, false))
        return nullptr;

    std::string title = "Kernel Fit (" + record.kernelName;
    std::vector<vstring> labels;
    if (record.bracket) {
        // These factors must be in the same order as the suffixes: low, middle, high. With a
        // bandwidth of 2 the labels show 1, 2 and 3.
        for (double m : {0.5, 1.0, 1.5})
            labels.emplace_back(("h =" + fieldText(m * record.bandwidth)).c_str());
    } else {
        title += ", h=" + fieldText(record.bandwidth);
    }
    // Degrees 0 and 1 are left out of the title.
    if (record.degree >= 2)
        title += ", degree = " + std::to_string(record.degree);
    title += ")";
    return scatterWithFitGraph(group, plot, std::move(labels), title);
}

// ---- NNFIT -------------------------------------------------------------------------------

void LocalRegOptions::parse(std::span<const vstring> options)
{
    *this = LocalRegOptions();
    const OptionWords words(options.first(std::min(options.size(), fitOptionWordLimit)));
    // Two letters have a double meaning decided by the value: B= is the span and B alone the
    // bracket, S= is the series name and S alone symmetric neighbours. Each test therefore looks
    // at hasValue as well as the key.
    for (const OptionWords::Option &option : words.given()) {
        const std::string_view key = option.word.view();
        const std::string value = option.value.left(255).toStdString();
        if (option.hasValue && key == "S") {
            fittedName = dialogCaseName(option.value);
        } else if (option.hasValue && key == "B") {
            spanText = value;
        } else if (option.hasValue && key == "D") {
            degreeText = value;
        } else if (option.hasValue && key == "M") {
            robust = 1;
            iterationsText = value;
        } else if (!option.hasValue && key == "X") {
            // The two method flags are changed together, so only one of them is set afterwards.
            exact = 1;
            subsampling = 0;
        } else if (!option.hasValue && key == "U") {
            localWeighting = 0;
        } else if (!option.hasValue && key == "B") {
            bracket = 1;
        } else if (!option.hasValue && key == "S") {
            symmetric = 1;
        } else {
            int points = 0;
            const std::string typed = option.typed.left(255).toStdString();
            // A bare number is the number of points. The upper bound is deliberately wide here: a
            // number above the dialog's limit is stored and then reported by check, while a word
            // that is no positive integer is ignored.
            if (integerInRange(typed, 1, std::numeric_limits<int>::max(), points))
                pointsText = typed;
        }
    }
}

bool LocalRegOptions::check(std::string &reason)
{
    if (!dropRecoverableError())
        return false;
    // Only receives the results of the range tests; the view evaluates the texts again after the
    // check.
    int value = 0;
    if (!integerInRange(degreeText, 0, fitLargestDegree, value)) {
        degreeText.clear();
        reason = "Degree of polynomial must be between 0 and " + std::to_string(fitLargestDegree);
        return false;
    }
    // The points matter only to subsampling, so the exact method accepts whatever the field
    // contains.
    if (subsampling && !integerInRange(pointsText, 1, fitLargestGridPoints, value)) {
        pointsText.clear();
        reason = "Number of grid points must be an integer between 1 and " +
                 std::to_string(fitLargestGridPoints);
        return false;
    }
    // The exact method takes a span above 1 (all observations), never one that is no number
    // or not positive.
    const double span = scalarValue(spanText);
    // Writing the test as not greater than 0 also rejects a value that compares false with
    // everything. A span of 1.5 passes for the exact method and fails with subsampling.
    if (isNA(span) || !(span > 0.0) || (subsampling && span > 1.0)) {
        spanText.clear();
        reason = "User-specified bandwidth must be a positive number between 0 and 1";
        return false;
    }
    // At least one pass is required once the box is checked; no passes at all is expressed by
    // leaving it unchecked.
    if (robust && !integerInRange(iterationsText, 1, fitLargestIterations, value)) {
        iterationsText.clear();
        reason = "Number of robust iterations must be between 1 and " +
                 std::to_string(fitLargestIterations);
        return false;
    }
    return !errorPending();
}

bool LocalRegOptions::confirm()
{
    return confirmOptions(
        *this, [](LocalRegOptions &record) { return std::make_unique<LocalRegDialog>(record); },
        "Local regression scatterplot options may be invalid.");
}

// One call of the regression engine is made for each span, one without a bracket and three with
// it. All spans share the same data, degree, number of passes and subsampling distance.
viewObject *nearestNeighborFitView(series_list &group, std::span<const vstring> options)
{
    workfile *wf = fitWorkfile(group);
    if (!wf)
        return nullptr;
    LocalRegOptions parsed;
    parsed.parse(options);
    if (!parsed.confirm())
        return nullptr;
    const double span = scalarValue(parsed.spanText);
    // These values stand when their option is switched off. For options in use, the texts have
    // already passed check, which is why the results of the calls below are not tested.
    int degree = 1;
    int iterations = 0;
    int points = 100;
    (void)integerInRange(parsed.degreeText, 0, fitLargestDegree, degree);
    if (parsed.robust)
        (void)integerInRange(parsed.iterationsText, 1, fitLargestIterations, iterations);
    if (parsed.subsampling)
        (void)integerInRange(parsed.pointsText, 1, fitLargestGridPoints, points);
    if (errorPending())
        return nullptr;
    // The span is quoted as it was typed and the degree as evaluated. The closing parenthesis
    // comes with the series name further down.
    std::string optionText = "nnfit(b=" + parsed.spanText + ",d=" + std::to_string(degree);
    if (!parsed.localWeighting)
        optionText += ",u";
    if (parsed.symmetric)
        optionText += ",s";
    if (parsed.bracket)
        optionText += ",b";
    if (iterations >= 1)
        optionText += ",i=" + std::to_string(iterations);

    FitData data;
    if (!readFitData(*wf, group, data, parsed.symmetric != 0))
        return nullptr;
    const int n = data.count();
    const int fits = parsed.bracket ? 3 : 1;
    DistributionPlot plot;
    Matrix &columns = plot.columns;
    if (!startColumns(data, fits, columns))
        return nullptr;
    // A distance of 0 is passed for the exact method, so no point is skipped on account of its
    // distance from the last fitted one.
    double delta = 0.0;
    if (parsed.subsampling) {
        const double range = data.xs.storage()[n - 1] - data.xs.storage()[0];
        // A number of points is turned into the distance between them: X from 4 to 25 with 100
        // points gives 21 / 99, about 0.212. For a single point the divisor is held at 1, which
        // makes the distance the whole range and avoids dividing by 0.
        delta = range / (points - 1 < 1 ? 1 : points - 1);
    }
    const double multipliers[] = {0.5, 1.0, 1.5};
    // data.xs and data.ys are sorted already, so row i is simply observation i for the engine.
    const Index identity(n);
    Vector fitted(n, 0, true, naValue);
    std::vector<double> spans;
    for (int i = 0; i < fits; ++i) {
        // Tested before each span, so a break during a bracket stops before the next fit. Saving
        // starts only after the loop, so no series has been written by then.
        if (pumpAndCheckBreak() != 0)
            return nullptr;
        spans.push_back(span * (parsed.bracket ? multipliers[i] : 1.0));
        // Rounds to the nearest number of neighbours and keeps it from 1 to n. For n = 50 and a
        // span of 0.4 the bracket uses 10, 20 and 30 neighbours. The limit is applied to the
        // double, so a very large span cannot overflow the int.
        const double wanted = std::floor(n * spans.back() + 0.5);
        const int k = static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(n)));
        localRegressionFit(data.ys, fitted, data.xs, degree, k, iterations,
                           parsed.localWeighting != 0, delta, identity, parsed.symmetric != 0);
        if (errorPending())
            return nullptr;
        // The same vector serves every span, so its values must be copied out before the next fit
        // overwrites them.
        std::copy(fitted.storage(), fitted.storage() + n, columns.column(i + 2).begin());
    }

    std::vector<SavedFit> saved;
    if (!parsed.fittedName.empty()) {
        static const char *const suffixes[] = {"_L", "_M", "_H"};
        for (int i = 0; i < fits; ++i) {
            const std::string name =
                asciiUpperCopy(parsed.fittedName) + (parsed.bracket ? suffixes[i] : "");
            saved.push_back({vstring(name.c_str()),
                             asciiLowerCopy(groupPrefix(group) + optionText + ",s=" + name + ")"),
                             i + 2});
        }
    }
    // Reached only when every span has been fitted, so a failed fit leaves existing series as they
    // were.
    if (!saveFits(*wf, data, columns, saved, false))
        return nullptr;

    // The name LOESS is used only with tricube weighting; without it the fit is an unweighted
    // regression on the neighbours.
    std::string title = parsed.localWeighting ? "LOESS Fit " : "Nearest Neighbor Fit ";
    title += "(degree = " + std::to_string(degree);
    std::vector<vstring> labels;
    if (parsed.bracket) {
        // The labels show the span asked for, not the number of neighbours used. A span of 0.8
        // with a bracket is labelled 1.2 in its third fit, although the neighbours stop at n.
        for (double s : spans)
            labels.emplace_back(("span =" + fieldText(s)).c_str());
    } else {
        title += ", span =" + fieldText(span);
    }
    if (parsed.symmetric)
        title += ", symmetric";
    if (iterations >= 1)
        title += ", iters = " + std::to_string(iterations);
    title += ")";
    return scatterWithFitGraph(group, plot, std::move(labels), title);
}

// Has to run before one of these views is requested: it supplies the templates the dialogs look up
// by name and the builders that the group view codes lead to.
void installNonparametricFitViews()
{
    platform::registerDialogTemplate(fitOptionsTemplate());
    platform::registerDialogTemplate(kernelRegTemplate());
    platform::registerDialogTemplate(localRegTemplate());
    // Wraps a view function in the form the registry expects, so the three views need no adapter
    // of their own.
    const auto groupView = [](viewObject *(*view)(series_list &, std::span<const vstring>)) {
        // The function pointer is captured by value because the builder is called long after this
        // lambda's parameter has gone.
        return [view](const ViewRequest &request) -> viewObject * {
            // A cast to a reference throws when it fails, so these builders must be registered for
            // groups only, as is done below.
            auto &group = dynamic_cast<series_list &>(request.object);
            return view(group, request.options);
        };
    };
    registerViewBuilder(ViewClassKind::group, groupNearestNeighbourFit,
                        groupView(nearestNeighborFitView));
    registerViewBuilder(ViewClassKind::group, groupLineFit, groupView(lineFitView));
    registerViewBuilder(ViewClassKind::group, groupKernelFit, groupView(kernelFitView));
}

} // namespace zolvin
