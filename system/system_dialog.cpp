// system_dialog.cpp: the system estimation dialog and its two templates, the dialog's road in
// `System::openEstimationDialog`, and the save-changes question of `System::syncFromWindow`.
#include "system/system_dialog.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "equation/estimation_dialogs.h"
#include "equation/estimation_options.h"
#include "platform/ui/controls.h"
#include "system/system_codes.h"
#include "system/system_object.h"
#include "workfile/store/workfile.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::Transfer;

// The dialog's end codes. `openEstimationDialog` tells these two apart from a method radio's id,
// which also ends the dialog, so no method radio may share either value.
constexpr int okButton = 1;
constexpr int cancelButton = 2;

// Ids that have no control in the dialog are skipped, so a caller can pass a fixed list without
// checking it first.
void enable(platform::Dialog &dialog, std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        if (platform::Window *control = dialog.control(id))
            control->enableWindow(enabled);
}

// A missing control, or one that is not a button, counts as unchecked.
bool isChecked(const platform::Dialog &dialog, int id)
{
    const auto *button = dynamic_cast<const platform::Button *>(dialog.control(id));
    return button && button->isChecked();
}

// Tells a dialog that ended to change templates, whose result is a method radio's id, from one
// that was cancelled.
bool isMethodRadio(int id)
{
    for (int radio : sysMethodRadios)
        if (radio == id)
            return true;
    return false;
}

// `sysMethodRadios` and `sysMethodOfRadio` are parallel tables: the position of the radio in the
// first picks the method in the second. The two GMM radios hold separate positions, 7 and 8, and
// `whiteCovariance` tells them apart. An id outside the table gives 0, which is also a valid
// method index, so callers pass only method radios.
int methodOfRadio(int radio)
{
    for (int i = 0; i < 9; ++i)
        if (sysMethodRadios[i] == radio)
            return sysMethodOfRadio[i];
    return 0;
}

// The record of the common options the system's option strings give.
EqOpTransfer commonOptionsOf(const System &system)
{
    // Parsing can leave an error pending. Callers check `errorPending()` before they use the
    // record or write it back.
    EqOpTransfer record;
    record.parseCommonOptions(system.options.data());
    return record;
}

// Replaces the whole option array, so strings from the earlier set do not linger in slots the new
// set leaves unused.
void writeCommonOptions(System &system, const EqOpTransfer &record)
{
    std::array<vstring, systemOptionSlots> written;
    // `next` is the first free slot after the written options. The "B" flag goes there only if a
    // slot is left; with the array full it is left out rather than written past the end.
    int next = record.writeCommonOptions(written.data(), 0);
    if (record.bhhh != 0 && next < systemOptionSlots)
        written[static_cast<std::size_t>(next)] = vstring("B");
    system.options = written;
}

// ---- Templates ---------------------------------------------------------------------------------

using Controls = std::vector<platform::ControlTemplate>;

// Both templates carry the same controls in the same places. Radios that follow one another form a
// group, so each group is closed by a static text.
platform::DialogTemplate sysEstTemplate(const char *name)
{
    // The two lower blocks are laid out relative to these tops, so a block moves as a whole when
    // its constant changes. Both start at 96 and sit side by side, the kernel block on the left
    // and the iteration block on the right.
    const int kernelTop = 96;
    const int iterationTop = 96;
    platform::DialogTemplate form{name, "System Estimation", {380, 230}, {}};
    // The order of the entries matters as much as their places. The "Sample:" text ends the method
    // radios, "Bandwidth" ends the kernel pair, and the empty text of zero size near the end is
    // there only to close the last radios before the push buttons. Moving or dropping a static
    // text changes which radios exclude one another.
    form.controls = {
        {ControlKind::staticText, -1, "Estimation method", {8, 4, 180, 14}},
        {ControlKind::radio, sysLeastSquaresRadio, "&Ordinary Least Squares", {8, 16, 180, 26}},
        {ControlKind::radio,
         sysWeightedRadio,
         "&Weighted L.S.  (equation weights)",
         {8, 28, 180, 38}},
        {ControlKind::radio, sysSurRadio, "&Seemingly Unrelated Regression", {8, 40, 180, 50}},
        {ControlKind::radio, sysTwoStageRadio, "&Two-Stage Least Squares", {8, 52, 180, 62}},
        {ControlKind::radio,
         sysWeightedTwoStageRadio,
         "W&eighted Two-Stage Least Squares",
         {8, 64, 180, 74}},
        {ControlKind::radio, sysThreeStageRadio, "T&hree-Stage Least Squares", {8, 76, 180, 86}},
        {ControlKind::radio,
         sysFimlRadio,
         "&Full Information Maximum Likelihood",
         {190, 16, 370, 26}},
        {ControlKind::radio,
         sysGmmCrossSectionRadio,
         "&GMM - Cross section (White cov.)",
         {190, 28, 370, 38}},
        {ControlKind::radio, sysGmmTimeSeriesRadio, "GMM - Time series (H&AC)", {190, 40, 370, 50}},
        {ControlKind::staticText, -1, "Sample:", {190, 56, 230, 66}},
        {ControlKind::edit, sysSampleEdit, "", {232, 54, 370, 66}},
        {ControlKind::staticText, -1, "GMM weighting options", {8, kernelTop, 180, kernelTop + 10}},
        {ControlKind::check,
         sysPrewhiteningCheck,
         "&Prewhitening",
         {8, kernelTop + 12, 90, kernelTop + 22}},
        {ControlKind::radio,
         sysBartlettRadio,
         "&Bartlett",
         {8, kernelTop + 24, 90, kernelTop + 34}},
        {ControlKind::radio,
         sysQuadraticRadio,
         "&Quadratic",
         {8, kernelTop + 36, 90, kernelTop + 46}},
        {ControlKind::staticText, -1, "Bandwidth", {100, kernelTop + 12, 180, kernelTop + 22}},
        {ControlKind::radio,
         sysFixedBandwidthRadio,
         "&Fixed: ",
         {100, kernelTop + 24, 134, kernelTop + 34}},
        {ControlKind::radio,
         sysAndrewsRadio,
         "&Andrews",
         {100, kernelTop + 36, 180, kernelTop + 46}},
        {ControlKind::radio,
         sysNeweyWestRadio,
         "&Variable - Newey-West",
         {100, kernelTop + 48, 206, kernelTop + 58}},
        {ControlKind::edit, sysBandwidthEdit, "", {136, kernelTop + 23, 164, kernelTop + 35}},
        {ControlKind::staticText,
         sysFixedLabel,
         "&NW for Newey-",
         {100, kernelTop + 62, 185, kernelTop + 72}},
        {ControlKind::staticText,
         sysFixedUnitLabel,
         "West or a number",
         {100, kernelTop + 72, 185, kernelTop + 82}},
        {ControlKind::staticText,
         sysIterateWeightsLabel,
         "Iterate weights and coefs",
         {210, iterationTop, 370, iterationTop + 10}},
        {ControlKind::radio,
         sysSimultaneousRadio,
         "Simultaneous updating",
         {218, iterationTop + 12, 370, iterationTop + 22}},
        {ControlKind::radio,
         sysSequentialRadio,
         "Sequential updating",
         {218, iterationTop + 24, 370, iterationTop + 34}},
        {ControlKind::staticText,
         sysUpdateWeightsOnceLabel,
         "Update weights once, then...",
         {210, iterationTop + 36, 370, iterationTop + 46}},
        {ControlKind::radio,
         sysIterateCoefficientsRadio,
         "Iterate coefs to convergence",
         {218, iterationTop + 48, 370, iterationTop + 58}},
        {ControlKind::radio,
         sysUpdateOnceRadio,
         "Update coefs once",
         {218, iterationTop + 60, 370, iterationTop + 70}},
        {ControlKind::staticText,
         sysNoWeightsLabel,
         "No weights in estimation",
         {210, iterationTop + 72, 370, iterationTop + 82}},
        {ControlKind::radio,
         sysTwoStepRadio,
         "2SLS estimates/GMM S.E.",
         {218, iterationTop + 84, 370, iterationTop + 94}},
        {ControlKind::staticText, -1, "", {0, 0, 0, 0}},
        {ControlKind::pushButton, sysOptionsButton, "O&ptions", {8, 208, 70, 222}},
        {ControlKind::defaultButton, okButton, "&OK", {230, 208, 295, 222}},
        {ControlKind::pushButton, cancelButton, "&Cancel", {305, 208, 370, 222}}};
    return form;
}

} // namespace

// ---- The record --------------------------------------------------------------------------------

const char *sysEstTemplateFor(const System &system)
{
    // Only GMM without the White covariance, the time-series case, gets "GMMEstimate". The
    // constructor compares against the same name, so the two spellings must stay equal.
    return system.method == systemMethodGmmEstimation && system.whiteCovariance == 0
               ? "GMMEstimate"
               : "SysEstimate";
}

// Fills the dialog record from the system; `applySysEstTransfer` is the way back. It also changes
// the system when it resets an iteration mode, so `openEstimationDialog` takes its copy of the
// settings before calling it.
SysEstTransfer makeSysEstTransfer(System &system)
{
    SysEstTransfer record;
    const int method = system.method;
    // Methods 0 to 5 are their own index in `methods`. FIML takes 6, and GMM takes 7 with the
    // White covariance or 8 without it. A method outside these sets no radio.
    if (method >= 0 && method <= 5)
        record.methods[method] = 1;
    else if (method == systemMethodFiml)
        record.methods[6] = 1;
    else if (method == systemMethodGmmEstimation)
        record.methods[system.whiteCovariance != 0 ? 7 : 8] = 1;
    // Mode 4 is kept only for GMM. A system that had it and then moved to another method falls
    // back to mode 0.
    const bool gmm = record.methods[7] != 0 || record.methods[8] != 0;
    if (!gmm && system.iterationMode == 4)
        system.iterationMode = 0;
    // Modes outside 1 to 4 select entry 0, which keeps the index inside `modes` whatever the
    // system holds.
    const int mode =
        system.iterationMode >= 1 && system.iterationMode <= 4 ? system.iterationMode : 0;
    record.modes[mode] = 1;

    vstring sampleText = system.sampleText;
    const workfile *wf = currentWorkfile();
    // A blank sample is shown as the workfile's current sample, when there is one. Pressing OK
    // then stores that text in the system as its own sample.
    if (sampleText.trimmed().isEmpty() && wf && wf->currentSample())
        sampleText = wf->currentSample()->text();
    record.sample = sampleText.toOutputCase().toStdString();

    record.prewhitening = system.prewhitening != 0 ? 1 : 0;
    record.quadratic = system.quadraticKernel != 0 ? 1 : 0;
    record.bartlett = 1 - record.quadratic;
    record.fixedBandwidth = system.bandwidthMethod == 0 ? 1 : 0;
    record.andrews = system.bandwidthMethod == 1 ? 1 : 0;
    record.neweyWest = system.bandwidthMethod == 2 ? 1 : 0;
    // A negative fixed bandwidth stands for "NW", and other values are shown as numbers: -1 shows
    // "NW", 12 shows "12".
    vstring bandwidth =
        system.fixedBandwidth < 0 ? vstring("NW") : formatInt(system.fixedBandwidth);
    record.bandwidth = bandwidth.toDialogCase().toStdString();
    return record;
}

// Writes the record back into the system. With no method entry set, the method stays as it was.
void applySysEstTransfer(const SysEstTransfer &record, System &system)
{
    for (int i = 0; i < 9; ++i) {
        if (record.methods[i] == 0)
            continue;
        // `whiteCovariance` is touched only by the two GMM entries, so choosing another method
        // keeps its last value.
        system.method = sysMethodOfRadio[i];
        if (i == 7)
            system.whiteCovariance = 1;
        else if (i == 8)
            system.whiteCovariance = 0;
    }
    system.prewhitening = record.prewhitening;
    system.quadraticKernel = record.quadratic;
    // Turns the three radios back into one code: fixed gives 0, Andrews 1, and Newey-West 2 * 1 +
    // 0 = 2.
    system.bandwidthMethod = 2 * record.neweyWest + record.andrews;
    // Entry 0 adds nothing, so it stands for mode 0; entry 3 alone gives 3 * 1 = 3.
    system.iterationMode =
        record.modes[1] + 2 * record.modes[2] + 3 * record.modes[3] + 4 * record.modes[4];
    system.sampleText = command(std::string_view(asciiUpperCopy(record.sample)));
    // Text that is not a whole integer, "NW" included, becomes -1 and is shown as "NW" next time.
    // A typed negative is raised to 0, since negative values are reserved for that meaning: "-5"
    // gives 0, not "NW".
    const std::optional<int> bandwidth = wholeIntegerOf(record.bandwidth);
    system.fixedBandwidth = bandwidth ? std::max(*bandwidth, 0) : -1;
}

// Parses the option strings and writes them out again in the form `writeCommonOptions` gives them.
// If parsing fails, the old strings stay untouched and the error remains pending for the caller.
void rewriteSystemOptions(System &system)
{
    const EqOpTransfer record = commonOptionsOf(system);
    if (errorPending())
        return;
    writeCommonOptions(system, record);
}

// ---- The dialog --------------------------------------------------------------------------------

SysEstDialog::SysEstDialog(platform::Window *parent, const std::string &templateName,
                           System &system, SysEstTransfer &record)
    : Dialog(parent, templateName), system_(system), record_(record), methodIndex_(system.method),
      timeSeriesTemplate_(templateName == "GMMEstimate")
{
    // `methodIndex_` starts from the system's method and then follows the clicks. The system's own
    // method does not change until the dialog has ended and the record is applied.
    for (int radio : sysMethodRadios)
        addCommand(radio, [this, radio] { methodClicked(radio); });
    // The bandwidth radios share the time-series radio's handler: in the GMM
    // template they only refresh the enabling.
    for (int radio : {sysFixedBandwidthRadio, sysAndrewsRadio, sysNeweyWestRadio})
        addCommand(radio, [this] { methodClicked(sysGmmTimeSeriesRadio); });
    addCommand(sysOptionsButton, [this] { runOptions(); });
}

bool SysEstDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // Runs after the base setup has succeeded, because the enabling reads the state of the
    // fixed-bandwidth radio.
    enableControls(system_.method);
    return true;
}

// One routine serves both directions; the `Transfer` decides whether the record or the controls
// are the source. A new field therefore needs one line here, plus its handling in
// `makeSysEstTransfer` and `applySysEstTransfer`.
void SysEstDialog::exchange(Transfer &transfer)
{
    for (int i = 0; i < 9; ++i)
        transfer.radio(sysMethodRadios[i], record_.methods[i]);
    transfer.editWhole(sysSampleEdit, record_.sample, sysSampleLimit);
    transfer.check(sysPrewhiteningCheck, record_.prewhitening);
    transfer.radio(sysBartlettRadio, record_.bartlett);
    transfer.radio(sysQuadraticRadio, record_.quadratic);
    transfer.radio(sysFixedBandwidthRadio, record_.fixedBandwidth);
    transfer.radio(sysAndrewsRadio, record_.andrews);
    transfer.radio(sysNeweyWestRadio, record_.neweyWest);
    transfer.editWhole(sysBandwidthEdit, record_.bandwidth, sysBandwidthLimit);
    for (int i = 0; i < 5; ++i)
        transfer.radio(sysModeRadios[i], record_.modes[i]);
}

void SysEstDialog::enableControls(int method)
{
    // The methods that offer a choice of updating order. Ordinary and two-stage least squares and
    // FIML leave these controls disabled.
    const bool iterated = method == systemMethodWeightedLeastSquares || method == systemMethodSur ||
                          method == systemMethodWeightedTsls || method == systemMethodThreeStage ||
                          method == systemMethodGmmEstimation;
    enable(*this,
           {sysIterateWeightsLabel, sysSimultaneousRadio, sysSequentialRadio,
            sysUpdateWeightsOnceLabel, sysIterateCoefficientsRadio, sysUpdateOnceRadio},
           iterated);
    enable(*this, {sysNoWeightsLabel, sysTwoStepRadio}, method == systemMethodGmmEstimation);
    // The bandwidth edit follows the fixed-bandwidth radio and not the method, which is why the
    // bandwidth radios need to call for a refresh as well.
    enable(*this, {sysBandwidthEdit, sysFixedLabel, sysFixedUnitLabel},
           isChecked(*this, sysFixedBandwidthRadio));
}

void SysEstDialog::methodClicked(int radio)
{
    // A bandwidth click arrives here as the time-series radio. Unless that radio is really
    // checked, the method in force is kept; otherwise a bandwidth click under least squares would
    // turn the method into GMM.
    if (radio != sysGmmTimeSeriesRadio || isChecked(*this, sysGmmTimeSeriesRadio))
        methodIndex_ = methodOfRadio(radio);
    enableControls(methodIndex_);
    // From the time-series template, a click on another method switches; from the plain template,
    // only the time-series radio does. Going from least squares to SUR thus stays in the same
    // dialog and just refreshes the enabling.
    const bool switches =
        timeSeriesTemplate_ ? radio != sysGmmTimeSeriesRadio : radio == sysGmmTimeSeriesRadio;
    // A bandwidth radio only refreshes the enabling.
    if (!switches || !isChecked(*this, radio))
        return;
    // What was typed goes with the switch to the other template.
    Transfer keep(*this, Transfer::Direction::fromControls);
    exchange(keep);
    // The radio's id becomes the dialog's result, from which `openEstimationDialog` learns which
    // method to set before it opens the next template.
    EndDialog(radio);
}

// Changed options go straight into the system and not through the dialog record, and only when the
// options dialog returns 1.
void SysEstDialog::runOptions()
{
    EqOpTransfer record = commonOptionsOf(system_);
    if (errorPending()) {
        showPendingError();
        return;
    }
    // Uses the method clicked so far, since `system_.method` still holds the one the dialog opened
    // with.
    const char *resource = methodIndex_ == systemMethodFiml ? "SysFimlOptions" : "BaseEqOptions";
    if (runEstimationOptionsDialog(record, resource) == 1)
        writeCommonOptions(system_, record);
}

// Registers both names `sysEstTemplateFor` can return; this has to happen before the estimation
// dialog is opened.
void installSystemDialogs()
{
    platform::registerDialogTemplate(sysEstTemplate("SysEstimate"));
    platform::registerDialogTemplate(sysEstTemplate("GMMEstimate"));
}

// ---- The system's side -------------------------------------------------------------------------

int System::openEstimationDialog()
{
    if (errorPending())
        return 0;
    // Cancel puts back what the system had when the dialog first opened,
    // template switches included.
    const SystemSettings before = *this;
    for (;;) {
        // Chosen anew on each pass. Clicking the time-series radio ends the dialog with its id,
        // entry 8 is set, applying it gives GMM with `whiteCovariance` 0, and the next pass opens
        // "GMMEstimate".
        const std::string templateName = sysEstTemplateFor(*this);
        SysEstTransfer record = makeSysEstTransfer(*this);
        const int result = executeDialog([&] {
            SysEstDialog dialog(nullptr, templateName, *this, record);
            return dialog.Execute();
        });
        // Any result that is neither OK nor a method radio counts as a cancel.
        if (result != okButton && !isMethodRadio(result)) {
            static_cast<SystemSettings &>(*this) = before;
            return 0;
        }
        // A template switch read the controls back too; the clicked method
        // is the one set, and the loop opens the other template.
        if (result != okButton)
            for (int i = 0; i < 9; ++i)
                record.methods[i] = sysMethodRadios[i] == result ? 1 : 0;
        applySysEstTransfer(record, *this);
        if (result == okButton)
            break;
    }
    rewriteSystemOptions(*this);
    return errorPending() ? 0 : 1;
}

// ---- The save-changes question -----------------------------------------------------------------

namespace {

// The pointer starts at the default hook and is never null, so `systemWindowHook` can dereference
// it without a test.
SystemWindowHook defaultWindowHook;
SystemWindowHook *installedWindowHook = &defaultWindowHook;

} // namespace

SystemWindowHook &systemWindowHook()
{
    return *installedWindowHook;
}

// Null brings back the default hook. Only the pointer is kept, so an installed hook must live
// until another one replaces it.
void installSystemWindowHook(SystemWindowHook *hook)
{
    installedWindowHook = hook ? hook : &defaultWindowHook;
}

// Returns false, without reaching the base class, when an error is pending or the user does not
// agree to save.
bool System::syncFromWindow()
{
    if (errorPending())
        return false;
    SystemWindowHook &windows = systemWindowHook();
    // The question is asked only when estimates would be lost, no program is running and the
    // window holds unsaved edits. In other cases the text is synced without asking.
    if (hasEstimates != 0 && !programState().programRunning && windows.hasPendingEdit(*this)) {
        windows.bringToTop(*this);
        const int answer = showQuestionDialog(
            "YNCQuestion", vstring("Changes have been made to the System object. Saving changes "
                                   "will invalidate estimates.\nSave changes?"));
        // No discards the edits and keeps the estimates. An answer that is neither No nor Yes
        // leaves both the edits and the estimates as they are.
        if (answer == platform::buttonNo) {
            windows.dropEdits(*this);
            return false;
        }
        if (answer != platform::buttonYes)
            return false;
        // After Yes, the old results are cleared before the base class syncs, so estimates of the
        // earlier text do not stay beside the new one.
        clearResults();
    }
    return RPNModel::syncFromWindow();
}

} // namespace zolvin
