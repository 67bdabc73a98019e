// ml_estimation_dialog.cpp: the maximum-likelihood estimation dialog, its record, its input
// check and its round for a caller.
#include "system/ml_estimation_dialog.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/scalar_evaluation.h"
#include "numeric/optim/iteration_limits.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "workfile/store/workfile.h"

#include <utility>

namespace zolvin {

namespace {

// The current workfile's sample text in output case; empty without one.
vstring workfileSampleText()
{
    // Either a missing workfile or a workfile without a current sample gives the empty text, so
    // callers need no null check of their own.
    const workfile *wf = currentWorkfile();
    return wf && wf->currentSample() ? applyOutputCase(vstring(wf->currentSample()->text()))
                                     : vstring();
}

// The text cut to what a field of the width holds (the width counts a terminating zero).
std::string fieldText(const vstring &text, int width)
{
    // A width of 16 leaves room for 15 characters: a 15-character text passes unchanged, a
    // 16-character one loses its last. The width must be at least 1, or the subtraction goes below
    // zero.
    std::string made = text.toStdString();
    if (made.size() >= static_cast<std::size_t>(width))
        made.resize(static_cast<std::size_t>(width - 1));
    return made;
}

// Labels carry the id -1 because no code looks them up. The OK button's id 1 is the answer
// runMLEstimationDialog tests for after the dialog closes.
platform::DialogTemplate mlTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"MLAdvEst", "Estimation", {300, 196}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Optimization algorithm", {8, 6, 150, 16}},
        {ControlKind::radio, mlMarquardtRadio, "&Marquardt", {16, 18, 150, 28}},
        {ControlKind::radio, mlBhhhRadio, "&Berndt-Hall-Hall-Hausman", {16, 30, 150, 40}},
        {ControlKind::staticText, -1, "Iteration Control", {160, 6, 292, 16}},
        {ControlKind::staticText, -1, "Max &Iterations:", {164, 18, 238, 28}},
        {ControlKind::edit, mlIterationsEdit, "", {240, 18, 292, 28}},
        {ControlKind::staticText, -1, "&Convergence:", {164, 30, 238, 40}},
        {ControlKind::edit, mlConvergenceEdit, "", {240, 30, 292, 40}},
        {ControlKind::check, mlShowSettingsCheck, "&Display settings", {168, 44, 290, 54}},
        {ControlKind::staticText, -1, "S&ample", {8, 62, 292, 72}},
        {ControlKind::edit, mlSampleEdit, "", {16, 74, 290, 100}},
        {ControlKind::staticText, -1, "Derivatives", {8, 108, 292, 118}},
        {ControlKind::staticText, -1, "Select method to favor:", {16, 120, 150, 130}},
        {ControlKind::radio, mlAccuracyRadio, "&Accuracy", {24, 132, 150, 142}},
        {ControlKind::radio, mlSpeedRadio, "Spee&d", {24, 144, 150, 154}},
        {ControlKind::check, mlNumericOnlyCheck, "Use &numeric only", {160, 132, 290, 142}},
        {ControlKind::defaultButton, 1, "&OK", {160, 172, 220, 186}},
        {ControlKind::pushButton, 2, "&Cancel", {230, 172, 290, 186}}};
    return form;
}

} // namespace

MLAdvEstTransfer &mlAdvEstTransfer()
{
    // Built on the first call and kept until the program ends, so the dialog and its caller reach
    // the same fields without passing a pointer.
    static MLAdvEstTransfer record;
    return record;
}

MLE_estDialog::MLE_estDialog(platform::Window *parent, std::string templateName)
    : Dialog(parent, std::move(templateName))
{
    // Each pair of radios is one choice: the one clicked clears the other.
    const std::pair<int, int> pairs[] = {{mlMarquardtRadio, mlBhhhRadio},
                                         {mlBhhhRadio, mlMarquardtRadio},
                                         {mlAccuracyRadio, mlSpeedRadio},
                                         {mlSpeedRadio, mlAccuracyRadio}};
    // The lambda outlives this loop, so it takes its own copy of the partner id. The control
    // itself is looked up at the click.
    for (const auto &[clicked, other] : pairs)
        addCommand(clicked, [this, other = other] {
            // A control that is absent or not a button is skipped.
            if (auto *button = dynamic_cast<platform::Button *>(control(other)))
                button->setChecked(false);
        });
}

bool MLE_estDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // The base set-up has to succeed before the control is looked up and greyed.
    if (platform::Window *numeric = control(mlNumericOnlyCheck))
        numeric->enableWindow(false);
    return true;
}

// Ties each control to its field in the shared record: runMLEstimationDialog fills that record
// before the dialog runs and checks it after OK. The edit widths are the ones fieldText cuts to.
void MLE_estDialog::exchange(platform::Transfer &transfer)
{
    MLAdvEstTransfer &record = mlAdvEstTransfer();
    transfer.edit(mlSampleEdit, record.sample, MLAdvEstTransfer::sampleWidth);
    transfer.edit(mlIterationsEdit, record.iterations, MLAdvEstTransfer::numberWidth);
    transfer.edit(mlConvergenceEdit, record.convergence, MLAdvEstTransfer::numberWidth);
    transfer.radio(mlMarquardtRadio, record.marquardt);
    transfer.radio(mlBhhhRadio, record.bhhh);
    transfer.check(mlNumericOnlyCheck, record.numericOnly);
    transfer.radio(mlAccuracyRadio, record.accuracy);
    transfer.radio(mlSpeedRadio, record.speed);
    transfer.check(mlShowSettingsCheck, record.showSettings);
}

// The three checks run independently, so one call can reset several fields.
int validateMLEstimationInput(MLAdvEstTransfer &record)
{
    int usable = 1;
    const int iterations = evaluateIntegerExpression(vstring(record.iterations).upperCased());
    // The error state is read before the next line drops it; afterwards a failed evaluation could
    // no longer be told from a good one.
    const bool iterationsFailed = errorPending();
    (void)dropRecoverableError();
    if (iterationsFailed || iterations < 1) {
        showStatusText("Maximum number of iterations must be a positive integer");
        // The replacement comes from the ini settings, while the dialog's first fill uses the
        // current iteration limits, so the two values can differ.
        record.iterations =
            fieldText(formatInt(zolvinIni().maxIterations), MLAdvEstTransfer::numberWidth);
        usable = 0;
    }
    const double convergence = evaluateScalarExpression(vstring(record.convergence).upperCased());
    (void)dropRecoverableError();
    // The negated comparison also turns away a NaN, which an ordinary "<= 0" test would let
    // through.
    if (isNA(convergence) || !(convergence > 0.0)) {
        showStatusText("Convergence criterion must be positive number");
        record.convergence = fieldText(formatNumber(zolvinIni().convergenceTolerance),
                                       MLAdvEstTransfer::numberWidth);
        usable = 0;
    }
    // Blanks alone count as empty. Other text is accepted here without being parsed.
    if (vstring(record.sample).trimmed().isEmpty()) {
        showStatusText("Please provide a valid estimation sample");
        record.sample = fieldText(workfileSampleText(), MLAdvEstTransfer::sampleWidth);
        usable = 0;
    }
    return usable;
}

int runMLEstimationDialog(const MLDialogSettings &settings)
{
    MLAdvEstTransfer &record = mlAdvEstTransfer();
    // Clears what an earlier round left, including numericOnly, which is not set below.
    record = MLAdvEstTransfer();
    const IterationLimits limits = currentIterationLimits();
    record.iterations = fieldText(formatInt(limits.maxIterations), MLAdvEstTransfer::numberWidth);
    record.convergence = fieldText(formatNumber(limits.convergence), MLAdvEstTransfer::numberWidth);
    // The paired radio fields are filled as opposites, so exactly one of each pair starts
    // selected.
    record.bhhh = settings.bhhh ? 1 : 0;
    record.marquardt = settings.bhhh ? 0 : 1;
    record.showSettings = settings.showOptions ? 1 : 0;
    record.speed = settings.fastDerivatives ? 1 : 0;
    record.accuracy = settings.fastDerivatives ? 0 : 1;
    record.sample = fieldText(settings.sampleText.isEmpty() ? workfileSampleText()
                                                            : applyOutputCase(settings.sampleText),
                              MLAdvEstTransfer::sampleWidth);
    // Each pass builds a new dialog on the same record, so good entries survive a failed check.
    // With iterations "0" and convergence "0.001", only the iterations are reset before the dialog
    // reappears, and the message stays on the status line meanwhile.
    for (;;) {
        const int answer = executeDialog([] {
            MLE_estDialog dialog(nullptr, "MLAdvEst");
            return dialog.Execute();
        });
        // Every answer other than 1 counts as Cancel, and the caller's settings are left as they
        // were.
        if (answer != 1) {
            clearStatusLine();
            return 2;
        }
        if (validateMLEstimationInput(record) == 1)
            break;
    }
    clearStatusLine();
    // The record has just passed this check, so failing now means its texts no longer evaluate as
    // before; that is reported as an internal error.
    if (validateMLEstimationInput(record) != 1) {
        setErrorWithCStrings(errInternal, "", "estimation dialog fields");
        return 2;
    }
    return 1;
}

// Expects a record that has passed validateMLEstimationInput, since evaluation errors are dropped
// here without a message. The sample is not among the words; a caller takes it from the record.
std::array<vstring, 20> mlEstimationOptions(const MLAdvEstTransfer &record)
{
    std::array<vstring, 20> options;
    // Words are packed from slot 0 without gaps. Iterations "100", convergence "0.001", accuracy
    // and shown settings give "M=100", "C=0.001", "DERIV=A", "+SHOWOPTS" in slots 0 to 3; with
    // BHHH, "B" takes slot 0 and the rest move up one.
    std::size_t next = 0;
    if (record.bhhh)
        options[next++] = vstring("B");
    const int iterations = evaluateIntegerExpression(vstring(record.iterations).upperCased());
    (void)dropRecoverableError();
    options[next++] = "M=" + formatInt(iterations);
    const double convergence = evaluateScalarExpression(vstring(record.convergence).upperCased());
    (void)dropRecoverableError();
    options[next++] = "C=" + formatNumber(convergence);
    options[next++] = vstring(record.speed ? "DERIV=F" : "DERIV=A");
    options[next++] = vstring(record.showSettings ? "+SHOWOPTS" : "-SHOWOPTS");
    return options;
}

void registerMLEstimationDialog()
{
    // The template's name must match the one runMLEstimationDialog gives its dialog.
    platform::registerDialogTemplate(mlTemplate());
}

} // namespace zolvin
