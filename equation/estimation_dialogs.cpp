// estimation_dialogs.cpp: the "Equation Specification" dialogs (one class per estimation
// method over a common base), the "Estimation Options" dialog, and the settings they exchange
// with an equation's option strings. The dialogs edit a draft; nothing reaches the equation
// before OK, so Cancel leaves method, texts and options as they were.
#include "equation/estimation_dialogs.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "expr/scalar_evaluation.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::Transfer;

// These numbers tie each control in the templates below to the dialog classes, which pass the same
// number to addCommand, to the exchange methods and to the enable calls. A number may serve
// several dialogs, as logitRadio does for binary, ordered and censored equations, but it has to be
// unique within one template. Plain labels use -1, and OK and Cancel are the literals 1 and 2.
enum EstimationControl : int {
    methodList = 635,
    specificationEdit = 604,
    sampleEdit = 607,
    instrumentEdit = 605,
    optionsButton = 159,
    // GMM
    crossSectionRadio = 759,
    timeSeriesRadio = 756,
    prewhiteningCheck = 760,
    bartlettRadio = 761,
    quadraticRadio = 762,
    fixedBandwidthRadio = 763,
    andrewsRadio = 764,
    neweyWestRadio = 765,
    bandwidthEdit = 767,
    kernelLabel = 774,
    bandwidthLabel = 775,
    fixedLabel = 776,
    fixedUnitLabel = 777,
    // ARCH
    garchRadio = 621,
    tarchRadio = 622,
    egarchRadio = 623,
    componentRadio = 629,
    asymmetricComponentRadio = 630,
    noInMeanRadio = 626,
    sdInMeanRadio = 631,
    varianceInMeanRadio = 632,
    archOrderEdit = 624,
    garchOrderEdit = 625,
    varianceRegressorEdit = 620,
    // Binary, ordered and censored distributions
    logitRadio = 602,
    probitRadio = 603,
    extremeRadio = 636,
    // Censored
    censoringValueRadio = 640,
    censoringIndicatorRadio = 641,
    truncatedCheck = 1484,
    leftEdit = 638,
    rightEdit = 639,
    // Count
    poissonRadio = 654,
    negbinMlRadio = 658,
    exponentialRadio = 655,
    normalQmlRadio = 656,
    negbinQmlRadio = 657,
    countVarianceEdit = 659,
    countVarianceLabel = 669,
    // Options dialog
    robustCheck = 633,
    weightedCheck = 610,
    weightLabel = 609,
    weightEdit = 611,
    iterationEdit = 613,
    convergenceEdit = 614,
    firstAlgorithmRadio = 628,
    bhhhRadio = 627,
    newtonRadio = 667,
    glmRadio = 668,
    whiteRadio = 612,
    neweyWestCovarianceRadio = 634,
    backcastCheck = 616,
    numericCheck = 619,
    accurateRadio = 618,
    fastRadio = 617,
    showSettingsCheck = 1714,
    startingList = 615,
};

// The fields' sizes, terminating zero included.
constexpr int specificationField = 8192;
// The size is passed in two ways: editWhole gets it less one, as a count of characters, while edit
// gets the size itself.
constexpr int sampleField = 512;
constexpr int instrumentField = 8192;
constexpr int bandwidthField = 4;
// With the terminating zero counted, two characters are left for an order, so 99 is the largest
// that fits.
constexpr int orderField = 3;
constexpr int varianceRegressorField = 1024;
constexpr int censoringField = 128;
constexpr int countVarianceField = 16;
constexpr int weightField = 128;
constexpr int numberField = 16;

// The dialog's result for a method switch.
constexpr int switchMethod = 100;

// One row of the method list: the text shown and the method code that choosing it stands for.
struct MethodEntry {
    const char *text;
    int methodCode;
};

// The row order is a contract with estimatorTypeToMethodIndex, which returns positions in this
// table by hand: binary gives 4, and row 4, counted from 0, holds code 3. Moving or inserting a
// row means changing that function too.
const MethodEntry methodEntries[] = {
    {"LS  -  Least Squares (NLS and ARMA)", 1},
    {"TSLS  -  Two-Stage Least Squares (TSNLS and ARMA)", 2},
    {"ARCH  -  Autoregressive Conditional Heteroskedasticity", 5},
    {"GMM  -  Generalized Method of Moments", 6},
    {"BINARY  -  Binary choice (logit, probit, extreme value)", 3},
    {"ORDERED  -  Ordered choice", 13},
    {"CENSORED  -  Censored data (tobit)", 12},
    {"COUNT  -  Integer count data", 14},
};

// The text's value as a scalar expression; NA (its error cleared) when it does not evaluate.
double scalarValueOf(const vstring &text)
{
    // A blank text is answered here, so the evaluator never sees it and no error is raised for it.
    if (text.trimmed().isEmpty())
        return naValue;
    const double value = evaluateScalarExpression(text);
    // The evaluator reports failure through the pending error, so the value alone proves nothing.
    // An ordinary error left pending would also end the loop in runEstimationDialogs and turn the
    // user's OK into a cancel.
    if (errorPending()) {
        // A user break or out of memory stays pending.
        (void)dropRecoverableError();
        return naValue;
    }
    return value;
}

// Prepares a stored text for display. The way back is asciiUpperCopy, applied when the dialog's
// texts return to the state or to the equation.
std::string dialogCase(const vstring &text)
{
    vstring copy = text;
    return copy.toDialogCase().toStdString();
}

// ---- The estimation dialogs ------------------------------------------------------------------

// The base of every estimation dialog: the method list, the options button
// and the draft they edit.
class EstimateDialog : public platform::Dialog {
public:
    // The draft is held by reference and must outlive the dialog. The list position is worked out
    // once, from the type the draft has now; that is enough because a method switch closes this
    // dialog and builds another.
    EstimateDialog(const char *resource, EstimationDraft &draft)
        : Dialog(nullptr, resource), draft_(draft),
          methodIndex_(estimatorTypeToMethodIndex(draft.estimatorType()))
    {
        addCommand(methodList, [this] { methodChosen(); });
        // The options dialog writes straight into the draft's record, so its result is not needed
        // here. The resource is looked up at the click, from the draft's type at that moment.
        addCommand(optionsButton, [this] {
            (void)runEstimationOptionsDialog(draft_.estimationOptions,
                                             optionsResourceFor(draft_.estimatorType()));
        });
    }

protected:
    // The base set-up comes first because the list can be reached only once the controls exist.
    // Derived dialogs follow the same pattern: they call this one, stop if it fails, and then
    // adjust their own controls.
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        if (auto *list = dynamic_cast<platform::DropDownList *>(control(methodList))) {
            list->clear();
            for (const MethodEntry &entry : methodEntries)
                list->addItem(entry.text);
            (void)list->select(methodIndex_);
        }
        return true;
    }

    // The one object that successive dialogs share: what one dialog reads from its controls is
    // what the next one shows after a method switch.
    EstimationDraft &draft_;

private:
    // A new method: what was typed is kept, the dialog of the new method opens.
    void methodChosen()
    {
        // Nothing selected, or the current method picked again, leaves the dialog open. Without
        // the last test, choosing the same row would close and reopen the dialog for nothing.
        auto *list = dynamic_cast<platform::DropDownList *>(control(methodList));
        if (!list || list->selected() == -1 || list->selected() == methodIndex_)
            return;
        // The controls are read before the method code changes. The binary and count exchanges
        // write draft_.methodCode from their radio buttons, and the binary one also picks its
        // codes by the draft's type, so a later read would overwrite the newly chosen method with
        // the old one.
        Transfer keep(*this, Transfer::Direction::fromControls);
        exchange(keep);
        // A family (censored, ordered, count) starts at its first distribution.
        draft_.methodCode = methodFromOptions(methodIndexToCode(list->selected()), {});
        // The value travels through Execute and runDialogOfType to the loop in
        // runEstimationDialogs, which then opens the dialog of the new method.
        EndDialog(switchMethod);
    }

    int methodIndex_; // the place of the draft's method in the list
};

// The plain dialog with specification and sample only. It serves least squares as it stands and is
// the base of all the others, since they have these two fields as well.
class LSEstDialog : public EstimateDialog {
public:
    LSEstDialog(const char *resource, EstimationDraft &draft) : EstimateDialog(resource, draft) {}

protected:
    // One method serves both directions: towards the controls it shows the draft, from the
    // controls it fills the draft. Overrides call their base first, prepare local values from the
    // draft, transfer them, and return early when the direction was towards the controls, so that
    // the draft is rewritten only from what was read.
    void exchange(Transfer &transfer) override
    {
        transfer.editWhole(specificationEdit, draft_.specification, specificationField - 1);
        transfer.editWhole(sampleEdit, draft_.sample, sampleField - 1);
    }
};

// Adds the instrument list to the least-squares fields; the GMM dialog builds on it in turn.
class TSLSEstDialog : public LSEstDialog {
public:
    TSLSEstDialog(const char *resource, EstimationDraft &draft) : LSEstDialog(resource, draft) {}

protected:
    void exchange(Transfer &transfer) override
    {
        LSEstDialog::exchange(transfer);
        transfer.editWhole(instrumentEdit, draft_.instruments, instrumentField - 1);
    }
};

class GMMEstDialog final : public TSLSEstDialog {
public:
    explicit GMMEstDialog(EstimationDraft &draft) : TSLSEstDialog("EqGMM", draft)
    {
        // These are the buttons whose choice decides which other controls can be used, so each one
        // runs enableControls again. The kernel buttons are left out because nothing depends on
        // them.
        for (int id : {crossSectionRadio, timeSeriesRadio, fixedBandwidthRadio, andrewsRadio,
                       neweyWestRadio})
            addCommand(id, [this] { enableControls(); });
    }

protected:
    bool SetupWindow() override
    {
        if (!TSLSEstDialog::SetupWindow())
            return false;
        // Has to follow the base set-up, because it reads the state of the radio buttons.
        enableControls();
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        TSLSEstDialog::exchange(transfer);
        EstimationDialogState &state = draft_.state;
        const bool in = transfer.direction() == Transfer::Direction::toControls;
        // The state keeps one number for a group of buttons, while the transfer needs one flag for
        // each button. A bandwidth kind of 1, for example, gives fixed 0, andrews 1 and variable
        // 0.
        int crossSection = state.gmmCrossSection;
        int timeSeries = crossSection ? 0 : 1;
        int bartlett = state.gmmQuadratic ? 0 : 1;
        int fixed = state.gmmBandwidthKind == 0 ? 1 : 0;
        int andrews = state.gmmBandwidthKind == 1 ? 1 : 0;
        int variable = state.gmmBandwidthKind == 2 ? 1 : 0;
        // A fixed bandwidth of -1 means that no number was given and is shown as the text NW. When
        // that text is read back it is not a whole number and becomes -1 again, so an untouched
        // field keeps its meaning.
        std::string bandwidth = state.gmmFixedBandwidth == -1
                                    ? dialogCase(vstring("NW"))
                                    : formatInt(state.gmmFixedBandwidth).toStdString();
        transfer.radio(crossSectionRadio, crossSection);
        transfer.radio(timeSeriesRadio, timeSeries);
        transfer.check(prewhiteningCheck, state.gmmPrewhitening);
        transfer.radio(bartlettRadio, bartlett);
        // The quadratic and prewhitening flags go directly into the state. The Bartlett flag is
        // only the opposite of the quadratic one and is not stored.
        transfer.radio(quadraticRadio, state.gmmQuadratic);
        transfer.radio(fixedBandwidthRadio, fixed);
        transfer.radio(andrewsRadio, andrews);
        transfer.radio(neweyWestRadio, variable);
        transfer.edit(bandwidthEdit, bandwidth, bandwidthField);
        if (in)
            return;
        state.gmmCrossSection = crossSection;
        // Turns the buttons back into one number: variable gives 2, Andrews gives 1, and fixed,
        // with both flags at 0, gives 0.
        state.gmmBandwidthKind = 2 * variable + andrews;
        // The text 12 gives 12, a negative number is raised to 0, and anything that is not a whole
        // number gives -1.
        const std::optional<int> value = wholeIntegerOf(bandwidth);
        state.gmmFixedBandwidth = value ? std::max(*value, 0) : -1;
    }

private:
    void enableControls()
    {
        // The controls depend on each other at two levels. The kernel and bandwidth choices need
        // the time-series matrix, and the number field needs the fixed bandwidth as well. The
        // platform call is qualified because this method has the same name and would hide it.
        const bool timeSeries = platform::isControlChecked(*this, timeSeriesRadio);
        platform::enableControls(*this,
                                 {prewhiteningCheck, bartlettRadio, quadraticRadio,
                                  fixedBandwidthRadio, andrewsRadio, neweyWestRadio, kernelLabel,
                                  bandwidthLabel},
                                 timeSeries);
        platform::enableControls(*this, {bandwidthEdit, fixedLabel, fixedUnitLabel},
                                 timeSeries &&
                                     platform::isControlChecked(*this, fixedBandwidthRadio));
    }
};

// Adds the two orders, the model, the ARCH-M choice and the variance regressors to the
// least-squares fields.
class ArchEstDialog final : public LSEstDialog {
public:
    explicit ArchEstDialog(EstimationDraft &draft) : LSEstDialog("EqARCHSpec", draft) {}

protected:
    void exchange(Transfer &transfer) override
    {
        LSEstDialog::exchange(transfer);
        EstimationDialogState &state = draft_.state;
        const bool in = transfer.direction() == Transfer::Direction::toControls;
        // The model numbers run parallel to modelIds, so both lists must keep the same order. They
        // are the values loadDialogOptions and storeDialogOptions use: 0 symmetric GARCH, 16
        // TARCH, 1 EGARCH, 2 component and 18 asymmetric component.
        const int models[] = {0, 16, 1, 2, 18};
        const int modelIds[] = {garchRadio, tarchRadio, egarchRadio, componentRadio,
                                asymmetricComponentRadio};
        // Here the position is itself the stored value: 0 for none, 1 for the standard deviation
        // and 2 for the variance in the mean equation.
        const int inMeanIds[] = {noInMeanRadio, sdInMeanRadio, varianceInMeanRadio};
        int modelChecked[5] = {};
        int inMeanChecked[3] = {};
        for (int i = 0; i < 5; ++i)
            modelChecked[i] = state.archModel == models[i] ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            inMeanChecked[i] = state.archInMean == i ? 1 : 0;
        for (int i = 0; i < 5; ++i)
            transfer.radio(modelIds[i], modelChecked[i]);
        for (int i = 0; i < 3; ++i)
            transfer.radio(inMeanIds[i], inMeanChecked[i]);
        std::string arch = formatInt(state.archOrder).toStdString();
        std::string garch = formatInt(state.garchOrder).toStdString();
        transfer.edit(archOrderEdit, arch, orderField);
        transfer.edit(garchOrderEdit, garch, orderField);
        transfer.editWhole(varianceRegressorEdit, draft_.variance, varianceRegressorField - 1);
        if (in)
            return;
        // An empty or unreadable order becomes 0, not the usual 1. With ARCH left empty and GARCH
        // at 1, storeDialogOptions therefore writes the two orders 0 and 1.
        state.archOrder = wholeIntegerOf(arch).value_or(0);
        state.garchOrder = wholeIntegerOf(garch).value_or(0);
        // Only a checked button changes the state. If the stored model matched none of the five
        // and no button was chosen, the old number stays.
        for (int i = 0; i < 5; ++i)
            if (modelChecked[i])
                state.archModel = models[i];
        for (int i = 0; i < 3; ++i)
            if (inMeanChecked[i])
                state.archInMean = i;
    }
};

// The distribution buttons of binary, ordered and censored equations: the
// method codes of logit, probit and extreme value for the estimator type.
struct DistributionCodes {
    int logit;
    int probit;
    int extreme;
};

// The three codes are returned in the order of the struct's fields: logit, probit, extreme. That
// is not always ascending: an ordered equation has 31 for logit and 30 for probit, while a binary
// one has 3 and 4.
DistributionCodes distributionCodes(EstimatorKind type)
{
    switch (type) {
    case EstimatorKind::ordered:
        return {31, 30, 32};
    case EstimatorKind::censored:
        return {28, 27, 29};
    default:
        return {3, 4, 26};
    }
}

// One class serves binary and ordered equations, which differ in the resource and in the codes;
// the censored dialog derives from it. The choice is kept in the draft's method code, not in its
// state.
class BinaryEstDialog : public LSEstDialog {
public:
    BinaryEstDialog(const char *resource, EstimationDraft &draft) : LSEstDialog(resource, draft) {}

protected:
    void exchange(Transfer &transfer) override
    {
        LSEstDialog::exchange(transfer);
        const DistributionCodes codes = distributionCodes(draft_.estimatorType());
        int logit = draft_.methodCode == codes.logit ? 1 : 0;
        int extreme = draft_.methodCode == codes.extreme ? 1 : 0;
        // Probit takes every code that is neither of the other two, so one button is always on.
        // For an ordered equation, code 30 gives logit 0, extreme 0 and probit 1.
        int probit = logit || extreme ? 0 : 1;
        transfer.radio(logitRadio, logit);
        transfer.radio(probitRadio, probit);
        transfer.radio(extremeRadio, extreme);
        if (transfer.direction() == Transfer::Direction::toControls)
            return;
        // The codes come from the set fetched for the current type, so the choice moves within one
        // family: for a censored equation it is 28, 29 or 27.
        draft_.methodCode = logit ? codes.logit : extreme ? codes.extreme : codes.probit;
    }
};

// Adds the two censoring points, their meaning and the truncation flag to the distribution
// buttons.
class TobitEstDialog final : public BinaryEstDialog {
public:
    explicit TobitEstDialog(EstimationDraft &draft) : BinaryEstDialog("EqTobitSpec", draft) {}

protected:
    void exchange(Transfer &transfer) override
    {
        BinaryEstDialog::exchange(transfer);
        EstimationDialogState &state = draft_.state;
        const bool in = transfer.direction() == Transfer::Direction::toControls;
        // The complement of the indicator flag, needed only to set the first button of the pair.
        // The flag itself is transferred directly and is what counts afterwards.
        int value = state.censoringIndicator ? 0 : 1;
        std::string left = dialogCase(state.leftCensoring);
        std::string right = dialogCase(state.rightCensoring);
        // With neither point given, the left one is shown as 0, the default that applies in that
        // case. This is done only on the way to the controls.
        if (in && left.empty() && right.empty())
            left = "0";
        transfer.radio(censoringValueRadio, value);
        transfer.radio(censoringIndicatorRadio, state.censoringIndicator);
        transfer.check(truncatedCheck, state.truncated);
        transfer.editWhole(leftEdit, left, censoringField - 1);
        transfer.editWhole(rightEdit, right, censoringField - 1);
        if (in)
            return;
        // Undoes the default shown above: a lone 0 on the left goes back to an empty text. With 0
        // on the left and 100 on the right both are kept, since an empty left side would then mean
        // no left censoring.
        if (right.empty() && left == "0")
            left.clear();
        state.leftCensoring = vstring(asciiUpperCopy(left));
        state.rightCensoring = vstring(asciiUpperCopy(right));
    }
};

// Adds the five count distributions, kept as method codes, and the parameter that two of them
// need.
class CountEstDialog final : public LSEstDialog {
public:
    explicit CountEstDialog(EstimationDraft &draft) : LSEstDialog("EqCountSpec", draft)
    {
        for (int id :
             {poissonRadio, negbinMlRadio, exponentialRadio, normalQmlRadio, negbinQmlRadio})
            addCommand(id, [this] { enableVariance(); });
    }

protected:
    bool SetupWindow() override
    {
        if (!LSEstDialog::SetupWindow())
            return false;
        enableVariance();
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        LSEstDialog::exchange(transfer);
        // The codes and the button numbers below run in parallel and must keep the same order,
        // because both are reached by the same index.
        const int codes[] = {33, 34, 35, 36, 37};
        const int ids[] = {poissonRadio, negbinMlRadio, exponentialRadio, normalQmlRadio,
                           negbinQmlRadio};
        int checked[5] = {};
        // Any code outside 34 to 37 falls back to index 0, Poisson, which covers its own code 33
        // too. Code 36 gives index 3, the normal QML button.
        const bool known = draft_.methodCode >= 34 && draft_.methodCode <= 37;
        checked[known ? draft_.methodCode - 33 : 0] = 1;
        for (int i = 0; i < 5; ++i)
            transfer.radio(ids[i], checked[i]);
        std::string variance = formatNumber(draft_.state.countVariance).toStdString();
        transfer.edit(countVarianceEdit, variance, countVarianceField);
        if (transfer.direction() == Transfer::Direction::toControls)
            return;
        for (int i = 0; i < 5; ++i)
            if (checked[i])
                draft_.methodCode = codes[i];
        // The field is evaluated as a scalar expression, not just read as a number, and is
        // upper-cased first like the other texts. This happens on a method switch as well as on
        // OK, since both run exchange.
        draft_.state.countVariance = scalarValueOf(vstring(asciiUpperCopy(variance)));
    }

private:
    void enableVariance()
    {
        // Only methods 36 and 37, the normal and negative binomial QML, take the parameter; for
        // the others the field is greyed out.
        const bool quasi = platform::isControlChecked(*this, normalQmlRadio) ||
                           platform::isControlChecked(*this, negbinQmlRadio);
        platform::enableControls(*this, {countVarianceEdit, countVarianceLabel}, quasi);
    }
};

// Runs the dialog of the draft's estimator type once.
int runDialogOfType(EstimationDraft &draft)
{
    // The dialog is built and run inside the callable, so it is gone when the callable returns and
    // only the number remains: 1 for OK, or switchMethod when another method was picked. The typed
    // values survive in the draft.
    return executeDialog([&draft]() -> int {
        switch (draft.estimatorType()) {
        case EstimatorKind::twoStage: {
            TSLSEstDialog dialog("EqWithInst", draft);
            return dialog.Execute();
        }
        case EstimatorKind::gmm: {
            GMMEstDialog dialog(draft);
            return dialog.Execute();
        }
        case EstimatorKind::arch: {
            ArchEstDialog dialog(draft);
            return dialog.Execute();
        }
        case EstimatorKind::binary: {
            BinaryEstDialog dialog("EqBinarySpec", draft);
            return dialog.Execute();
        }
        // Ordered equations reuse the binary class. The resource supplies other labels, and
        // distributionCodes supplies other codes through the draft's type.
        case EstimatorKind::ordered: {
            BinaryEstDialog dialog("EqOrderedSpec", draft);
            return dialog.Execute();
        }
        case EstimatorKind::censored: {
            TobitEstDialog dialog(draft);
            return dialog.Execute();
        }
        case EstimatorKind::count: {
            CountEstDialog dialog(draft);
            return dialog.Execute();
        }
        default: {
            LSEstDialog dialog("EqSpec", draft);
            return dialog.Execute();
        }
        }
    });
}

// ---- The options dialog ----------------------------------------------------------------------

const char *const startingLabels[] = {"OLS/TSLS",      ".8 x OLS/TSLS", ".5 x OLS/TSLS",
                                      ".3 x OLS/TSLS", "Zero",          "User Supplied"};
// Must match startingLabels position by position, because only the index is stored: 2 means half
// the supplied values in either list, and 5 means user supplied.
const char *const binaryStartingLabels[] = {"Zolvin Supplied", ".8 x Zolvin", ".5 x Zolvin",
                                            ".3 x Zolvin",     "Zero",        "User Supplied"};

// Edits an options record in place. Unlike the estimation dialogs it has a fixed set of controls;
// the resource name decides the labels and whether numeric derivatives are forced.
class EqOptionsDialog final : public platform::Dialog {
public:
    EqOptionsDialog(const std::string &resource, EqOpTransfer &record)
        : Dialog(nullptr, resource), record_(record), startingIndex_(record.startingValues),
          labels_(resource == "BinaryOptions" ? binaryStartingLabels : startingLabels),
          forcedNumeric_(resource == "ARCHOptions")
    {
        // The list is not part of exchange, so the choice is followed here as it is made. A report
        // without a selection is ignored and the last index stands.
        addCommand(startingList, [this] {
            auto *list = dynamic_cast<platform::DropDownList *>(control(startingList));
            if (list && list->selected() != -1)
                startingIndex_ = list->selected();
        });
        addCommand(robustCheck, [this] { enableCovariance(); });
        addCommand(weightedCheck, [this] { enableWeights(); });
    }
    // Writes the starting-value choice back however the dialog was closed, so the record has to
    // outlive the dialog.
    ~EqOptionsDialog() override { record_.startingValues = startingIndex_; }
    // Copying is ruled out because the destructor writes to the record: a copy would write its own
    // index there a second time.
    EqOptionsDialog(const EqOptionsDialog &) = delete;
    EqOptionsDialog &operator=(const EqOptionsDialog &) = delete;

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        if (auto *list = dynamic_cast<platform::DropDownList *>(control(startingList))) {
            list->clear();
            // The count of six is fixed here and must fit both label tables, since labels_ is a
            // bare pointer that carries no length.
            for (int i = 0; i < 6; ++i)
                list->addItem(labels_[i]);
            (void)list->select(startingIndex_);
        }
        // Both calls read their check box, so they have to come after the base set-up.
        enableCovariance();
        enableWeights();
        // For ARCH the box is ticked and then locked. The tick is set on the control, not in the
        // record, so the record takes it over only when exchange reads the controls.
        if (forcedNumeric_) {
            if (auto *numeric = dynamic_cast<platform::Button *>(control(numericCheck)))
                numeric->setChecked(true);
            platform::enableControls(*this, {numericCheck}, false);
        }
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        // The record keeps these as vstring while the transfer works on std::string, hence the
        // local copies and the assignments at the end. Iterations and convergence stay text here
        // and are not checked as numbers.
        std::string weight = record_.weightSeries.toStdString();
        std::string iterations = record_.maxIterationsText.toStdString();
        std::string convergence = record_.convergenceText.toStdString();
        transfer.check(robustCheck, record_.robustCovariance);
        transfer.check(weightedCheck, record_.weighted);
        transfer.editWhole(weightEdit, weight, weightField - 1);
        transfer.edit(iterationEdit, iterations, numberField);
        transfer.edit(convergenceEdit, convergence, numberField);
        transfer.radio(firstAlgorithmRadio, record_.firstAlgorithm);
        transfer.radio(bhhhRadio, record_.bhhh);
        transfer.radio(newtonRadio, record_.newtonRaphson);
        transfer.radio(glmRadio, record_.glmCovariance);
        transfer.radio(whiteRadio, record_.whiteCovariance);
        transfer.radio(neweyWestCovarianceRadio, record_.neweyWestCovariance);
        transfer.check(backcastCheck, record_.backcast);
        transfer.check(numericCheck, record_.numericDerivatives);
        transfer.radio(accurateRadio, record_.accurateDerivatives);
        transfer.radio(fastRadio, record_.fastDerivatives);
        transfer.check(showSettingsCheck, record_.showOptions);
        if (transfer.direction() == Transfer::Direction::toControls)
            return;
        record_.weightSeries = vstring(std::string_view(weight));
        record_.maxIterationsText = vstring(std::string_view(iterations));
        record_.convergenceText = vstring(std::string_view(convergence));
    }

private:
    // The three covariance methods can be chosen only while robust covariances are ticked. Greying
    // them out does not clear the one that was chosen.
    void enableCovariance()
    {
        platform::enableControls(*this, {neweyWestCovarianceRadio, whiteRadio, glmRadio},
                                 platform::isControlChecked(*this, robustCheck));
    }
    void enableWeights()
    {
        platform::enableControls(*this, {weightEdit, weightLabel},
                                 platform::isControlChecked(*this, weightedCheck));
    }

    EqOpTransfer &record_;
    int startingIndex_;         // the starting-value choice, kept on Cancel too
    const char *const *labels_; // the six starting-value labels in use
    bool forcedNumeric_;        // ARCH: numeric derivatives only
};

// ---- Templates -------------------------------------------------------------------------------

using Controls = std::vector<platform::ControlTemplate>;

// The controls every estimation dialog has: method list, specification,
// sample, options, OK and Cancel.
Controls commonControls()
{
    // A rectangle is given as left, top, right and bottom. The common fields end at 86 on the left
    // side, so the additions of the single methods start at 92. The numbers 1 and 2 of OK and
    // Cancel are the results the run functions test for.
    return {{ControlKind::staticText, -1, "Method:", {8, 6, 40, 16}},
            {ControlKind::dropDownList, methodList, "", {44, 4, 300, 80}},
            {ControlKind::staticText, -1, "Equation specification", {8, 22, 200, 32}},
            {ControlKind::edit, specificationEdit, "", {8, 34, 300, 70}},
            {ControlKind::staticText, -1, "Sample:", {8, 76, 40, 86}},
            {ControlKind::edit, sampleEdit, "", {44, 74, 300, 86}},
            {ControlKind::pushButton, optionsButton, "O&ptions", {310, 40, 360, 54}},
            {ControlKind::defaultButton, 1, "OK", {310, 4, 360, 18}},
            {ControlKind::pushButton, 2, "Cancel", {310, 22, 360, 36}}};
}

// Puts a method's own controls behind the common ones. The name must be the one the dialog class
// passes to its base, as that is how the two find each other.
platform::DialogTemplate estimationTemplate(const char *name, const Controls &extra)
{
    platform::DialogTemplate form{name, "Equation Specification", {370, 200}, commonControls()};
    form.controls.insert(form.controls.end(), extra.begin(), extra.end());
    return form;
}

Controls instrumentControls()
{
    return {{ControlKind::staticText, -1, "Instrument list", {8, 92, 200, 102}},
            {ControlKind::edit, instrumentEdit, "", {8, 104, 300, 130}}};
}

// Starts from the instrument list, which ends at 130, and places the weighting matrix choices
// below it from 134 on.
Controls gmmControls()
{
    Controls controls = instrumentControls();
    const Controls more = {
        {ControlKind::staticText, -1, "Weighting Matrix", {8, 134, 100, 144}},
        {ControlKind::radio, crossSectionRadio, "&Cross section  (White Cov.)", {8, 146, 120, 156}},
        {ControlKind::radio, timeSeriesRadio, "&Time series     (HAC)", {8, 158, 120, 168}},
        {ControlKind::check, prewhiteningCheck, "&Prewhitening", {130, 146, 200, 156}},
        {ControlKind::staticText, kernelLabel, "Kernel Options:", {130, 158, 200, 168}},
        {ControlKind::radio, bartlettRadio, "&Bartlett", {130, 170, 200, 180}},
        {ControlKind::radio, quadraticRadio, "&Quadratic", {130, 182, 200, 192}},
        {ControlKind::staticText, bandwidthLabel, "Bandwidth Selection:", {210, 134, 300, 144}},
        {ControlKind::radio, fixedBandwidthRadio, "&Fixed: ", {210, 146, 250, 156}},
        {ControlKind::radio, andrewsRadio, "&Andrews", {210, 158, 280, 168}},
        {ControlKind::radio, neweyWestRadio, "&Variable - Newey-West", {210, 170, 300, 180}},
        {ControlKind::staticText, fixedLabel, "", {250, 146, 252, 156}},
        {ControlKind::edit, bandwidthEdit, "", {254, 146, 280, 156}},
        {ControlKind::staticText, fixedUnitLabel, "lags", {282, 146, 300, 156}}};
    controls.insert(controls.end(), more.begin(), more.end());
    return controls;
}

// The variance regressors have a field of their own here, yet they reach the equation through the
// same argument as the instruments of the other methods; see applyEstimationDraft.
Controls archControls()
{
    return {{ControlKind::staticText, -1, "ARCH:", {8, 92, 40, 102}},
            {ControlKind::edit, archOrderEdit, "", {44, 92, 60, 102}},
            {ControlKind::staticText, -1, "GARCH:", {70, 92, 100, 102}},
            {ControlKind::edit, garchOrderEdit, "", {104, 92, 120, 102}},
            {ControlKind::staticText, -1, "Model", {8, 106, 60, 116}},
            {ControlKind::radio, garchRadio, "&GARCH (symmetric)", {8, 118, 120, 128}},
            {ControlKind::radio, tarchRadio, "&TARCH (asymmetric)", {8, 130, 120, 140}},
            {ControlKind::radio, egarchRadio, "&EGARCH", {8, 142, 120, 152}},
            {ControlKind::radio, componentRadio, "&Component ARCH", {8, 154, 120, 164}},
            {ControlKind::radio,
             asymmetricComponentRadio,
             "&Asymmetric Component ",
             {8, 166, 120, 176}},
            {ControlKind::staticText, -1, "ARCH-M", {130, 106, 200, 116}},
            {ControlKind::radio, noInMeanRadio, "None", {130, 118, 200, 128}},
            {ControlKind::radio, sdInMeanRadio, "Std.Dev.", {130, 130, 200, 140}},
            {ControlKind::radio, varianceInMeanRadio, "Variance", {130, 142, 200, 152}},
            {ControlKind::staticText, -1, "Variance regressors", {210, 106, 300, 116}},
            {ControlKind::edit, varianceRegressorEdit, "", {210, 118, 300, 150}}};
}

// The flag changes only two labels. The control numbers stay the same, which is what lets
// BinaryEstDialog handle both templates.
Controls distributionControls(bool ordered)
{
    return {{ControlKind::staticText, -1, "Distribution", {8, 92, 100, 102}},
            {ControlKind::radio, logitRadio, ordered ? "Lo&gistic" : "Lo&git", {8, 104, 80, 114}},
            {ControlKind::radio, probitRadio, ordered ? "&Normal" : "&Probit", {8, 116, 80, 126}},
            {ControlKind::radio, extremeRadio, "E&xtreme value", {8, 128, 80, 138}}};
}

// The distribution buttons end at 80 across, so the censoring controls stand to their right from
// 100 on, at the same height.
Controls censoredControls()
{
    Controls controls = distributionControls(false);
    const Controls more = {
        {ControlKind::staticText, -1, "Left:", {100, 104, 130, 114}},
        {ControlKind::edit, leftEdit, "", {134, 104, 250, 114}},
        {ControlKind::staticText, -1, "Right:", {100, 116, 130, 126}},
        {ControlKind::edit, rightEdit, "", {134, 116, 250, 126}},
        {ControlKind::staticText, -1, "Dependent variable censoring points", {100, 92, 250, 102}},
        {ControlKind::radio, censoringValueRadio, "Actual censoring &value", {100, 130, 250, 140}},
        {ControlKind::radio,
         censoringIndicatorRadio,
         "Zero/one indicator of censoring",
         {100, 142, 250, 152}},
        {ControlKind::check, truncatedCheck, "Truncated sample", {100, 156, 250, 166}}};
    controls.insert(controls.end(), more.begin(), more.end());
    return controls;
}

Controls countControls()
{
    return {{ControlKind::staticText, -1, "Distribution", {8, 92, 100, 102}},
            {ControlKind::radio, poissonRadio, "&Poisson (ML and QML)", {8, 104, 150, 114}},
            {ControlKind::radio, negbinMlRadio, "Negative &Binomial (ML)", {8, 116, 150, 126}},
            {ControlKind::radio, exponentialRadio, "&Exponential (QML)", {8, 128, 150, 138}},
            {ControlKind::radio, normalQmlRadio, "&Normal/NLS (QML)", {8, 140, 150, 150}},
            {ControlKind::radio, negbinQmlRadio, "Negative Binomia&l (QML)", {8, 152, 150, 162}},
            {ControlKind::staticText,
             countVarianceLabel,
             "Fixed variance parameter",
             {160, 140, 260, 150}},
            {ControlKind::edit, countVarianceEdit, "", {160, 152, 220, 162}}};
}

// The options dialog of a resource: every control, labelled as the resource names it.
platform::DialogTemplate optionsTemplate(const char *name)
{
    // All options resources share one layout and one set of control numbers; only labels differ. A
    // name other than these two gets the ordinary labels, so a misspelt name would show up only in
    // the wording.
    const std::string resource(name);
    const bool binary = resource == "BinaryOptions";
    const bool arch = resource == "ARCHOptions";
    platform::DialogTemplate form{name, "Estimation Options", {300, 220}, {}};
    const char *robust = binary ? "Robust Covariances"
                         : arch ? "&Heteroskedasticity"
                                : "&Heteroskedasticity Consistent";
    form.controls = {
        {ControlKind::check, robustCheck, robust, {8, 6, 150, 16}},
        {ControlKind::radio, whiteRadio, binary ? "&Huber/White " : "Wh&ite", {16, 18, 100, 28}},
        {ControlKind::radio, neweyWestCovarianceRadio, "&Newey-West", {16, 30, 100, 40}},
        {ControlKind::radio, glmRadio, "&GLM", {16, 42, 100, 52}},
        {ControlKind::check, weightedCheck, "&Weighted LS/TSLS", {8, 56, 150, 66}},
        {ControlKind::staticText, weightLabel, "Weight:", {16, 68, 50, 78}},
        {ControlKind::edit, weightEdit, "", {54, 68, 150, 78}},
        {ControlKind::staticText, -1, "Iterations:", {160, 6, 210, 16}},
        {ControlKind::edit, iterationEdit, "", {214, 6, 290, 16}},
        {ControlKind::staticText, -1, "Convergence:", {160, 18, 210, 28}},
        {ControlKind::edit, convergenceEdit, "", {214, 18, 290, 28}},
        {ControlKind::staticText, -1, "Optimization algorithm", {160, 32, 290, 42}},
        {ControlKind::radio,
         firstAlgorithmRadio,
         binary ? "&Quadratic Hill Climbing" : "&Marquardt",
         {160, 44, 290, 54}},
        {ControlKind::radio, bhhhRadio, "&Berndt-Hall-Hall-Hausman", {160, 56, 290, 66}},
        {ControlKind::radio, newtonRadio, "&Newton-Raphson", {160, 68, 290, 78}},
        {ControlKind::check,
         backcastCheck,
         arch ? "&Backcast presample ARCH, GARCH, and MA terms" : "Bac&kcast MA terms",
         {8, 84, 290, 94}},
        {ControlKind::staticText, -1, "Derivatives", {8, 98, 100, 108}},
        {ControlKind::check, numericCheck, "Use &numeric only", {8, 110, 100, 120}},
        {ControlKind::radio,
         accurateRadio,
         binary ? "More &accurate" : "&Accuracy",
         {8, 122, 100, 132}},
        {ControlKind::radio, fastRadio, binary ? "&Faster" : "Spee&d", {8, 134, 100, 144}},
        {ControlKind::check, showSettingsCheck, "&Display settings", {8, 148, 100, 158}},
        {ControlKind::staticText, -1, "Starting coefficient values", {160, 98, 290, 108}},
        {ControlKind::dropDownList, startingList, "", {160, 110, 290, 170}},
        {ControlKind::defaultButton, 1, "OK", {160, 190, 220, 204}},
        {ControlKind::pushButton, 2, "Cancel", {230, 190, 290, 204}}};
    return form;
}

} // namespace

// ---- Mappings and settings -------------------------------------------------------------------

int methodIndexToCode(int index)
{
    // An index outside the table, such as -1 or 8, gives the first row, least squares, so the
    // caller always receives a usable code.
    if (index < 0 || index >= static_cast<int>(std::size(methodEntries)))
        return methodEntries[0].methodCode;
    return methodEntries[index].methodCode;
}

// Gives the row of methodEntries for a type. Least squares and any type without a row of its own
// share row 0.
int estimatorTypeToMethodIndex(EstimatorKind type)
{
    switch (type) {
    case EstimatorKind::twoStage:
        return 1;
    case EstimatorKind::arch:
        return 2;
    case EstimatorKind::gmm:
        return 3;
    case EstimatorKind::binary:
        return 4;
    case EstimatorKind::ordered:
        return 5;
    case EstimatorKind::censored:
        return 6;
    case EstimatorKind::count:
        return 7;
    default:
        return 0;
    }
}

// Rebuilds the dialog settings from the option strings. It starts from a default state, so a
// setting that no option names keeps its default, and when two options set the same thing the
// later slot wins. storeDialogOptions writes the matching strings.
EstimationDialogState loadDialogOptions(EstimatorKind type, const EquationOptions &options)
{
    EstimationDialogState state;
    // The orders are recognised by place, not by a letter: the first two slots, when they hold
    // whole numbers. A letter there, such as E, leaves the default. The loop below meets the
    // numbers again but ignores them, as no case matches a digit.
    if (const std::optional<int> order = wholeIntegerOf(options[0].view()))
        state.archOrder = *order;
    if (const std::optional<int> order = wholeIntegerOf(options[1].view()))
        state.garchOrder = *order;
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        const std::string text = option.toStdString();
        // The cast is needed because toupper is undefined for a negative char other than EOF,
        // which a character above 127 can be.
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        const std::size_t equals = text.find('=');
        // An option with an equals sign is handled here and never reaches the switch, because some
        // letters have two meanings: R=100 is a right censoring point but R alone an ARCH-M term,
        // and V=2 is the count parameter but V alone the variance in the mean.
        if (equals != std::string::npos) {
            const std::string value = text.substr(equals + 1);
            if (letter == 'B') {
                // B=A gives kind 1 and B=V kind 2. Everything else is a fixed bandwidth: B=5 gives
                // kind 0 with 5, and B=NW gives kind 0 with -1, meaning no number. The value is
                // compared in upper case only, unlike the letter.
                state.gmmBandwidthKind = value == "A" ? 1 : value == "V" ? 2 : 0;
                if (state.gmmBandwidthKind == 0) {
                    const std::optional<int> fixed = wholeIntegerOf(value);
                    state.gmmFixedBandwidth = fixed ? std::max(*fixed, 0) : -1;
                }
            } else if (letter == 'L') {
                state.leftCensoring = vstring(std::string_view(value));
            } else if (letter == 'R') {
                state.rightCensoring = vstring(std::string_view(value));
            } else if (letter == 'V') {
                // The parameter may be an expression. If it does not evaluate, the default is kept
                // and no ordinary error is left behind.
                const double variance = scalarValueOf(vstring(std::string_view(value)));
                if (!isNA(variance))
                    state.countVariance = variance;
            }
            continue;
        }
        switch (letter) {
        case 'A':
            state.archModel = 18;
            break;
        case 'C':
            state.archModel = 2;
            break;
        case 'E':
            state.archModel = 1;
            break;
        case 'I':
            state.censoringIndicator = 1;
            break;
        // M and R mean the same. storeDialogOptions writes M, so an R turns into M once the dialog
        // has been confirmed.
        case 'M':
        case 'R':
            state.archInMean = 1;
            break;
        case 'N':
            // N counts for GMM only; for another type it is skipped and sets nothing.
            if (type == EstimatorKind::gmm)
                state.gmmPrewhitening = 1;
            break;
        case 'Q':
            state.gmmQuadratic = 1;
            break;
        case 'T':
            // The meaning of T depends on the type: model 16 for ARCH and a truncated sample for
            // censored equations. This is why the state has to be loaded again when the type
            // changes.
            if (type == EstimatorKind::arch)
                state.archModel = 16;
            else if (type == EstimatorKind::censored)
                state.truncated = 1;
            break;
        case 'V':
            state.archInMean = 2;
            break;
        case 'W':
            state.gmmCrossSection = 1;
            break;
        default:
            break;
        }
    }
    return state;
}

void storeDialogOptions(EstimatorKind type, const EstimationDialogState &state,
                        EquationOptions &options)
{
    // The options are collected first and copied into the slots at the end, so they stand without
    // gaps from slot 0. draftOptions relies on this when it looks for the first free slot.
    std::vector<vstring> written;
    switch (type) {
    case EstimatorKind::arch:
        // Both orders are written or neither, because the loader knows them by position. Orders 1
        // and 2 give the slots 1 and 2, while writing only the 2 would make it the ARCH order.
        if (state.archOrder != 1 || state.garchOrder != 1) {
            written.push_back(formatInt(state.archOrder));
            written.push_back(formatInt(state.garchOrder));
        }
        // Model 0, the symmetric GARCH, has no letter: its absence is what stands for it.
        if (state.archModel == 1)
            written.emplace_back("E");
        else if (state.archModel == 2)
            written.emplace_back("C");
        else if (state.archModel == 16)
            written.emplace_back("T");
        else if (state.archModel == 18)
            written.emplace_back("A");
        if (state.archInMean == 1)
            written.emplace_back("M");
        else if (state.archInMean == 2)
            written.emplace_back("V");
        break;
    case EstimatorKind::gmm:
        // W stands alone: kernel, bandwidth and prewhitening belong to the time-series matrix and
        // are not written. They are back at their defaults when the options are next loaded.
        if (state.gmmCrossSection) {
            written.emplace_back("W");
            break;
        }
        if (state.gmmQuadratic)
            written.emplace_back("Q");
        // The order of the tests matters, as a number left in the fixed field counts only for kind
        // 0. Kind 0 with 5 writes B=5; kind 0 with -1 writes nothing, and the loader's default
        // applies.
        if (state.gmmBandwidthKind == 1)
            written.emplace_back("B=A");
        else if (state.gmmBandwidthKind == 2)
            written.emplace_back("B=V");
        else if (state.gmmFixedBandwidth != -1)
            written.push_back("B=" + formatInt(state.gmmFixedBandwidth));
        if (state.gmmPrewhitening)
            written.emplace_back("N");
        break;
    case EstimatorKind::censored:
        // A lone 0 on the left is the default and is not written, and neither are two empty
        // points. With 0 and 100 both L=0 and R=100 appear; with only 5 on the right there is just
        // R=5.
        if (state.leftCensoring != "0" || !state.rightCensoring.isEmpty()) {
            if (!state.leftCensoring.isEmpty())
                written.push_back("L=" + state.leftCensoring);
            if (!state.rightCensoring.isEmpty())
                written.push_back("R=" + state.rightCensoring);
        }
        if (state.censoringIndicator)
            written.emplace_back("I");
        if (state.truncated)
            written.emplace_back("T");
        break;
    case EstimatorKind::count:
        // The exact comparison is enough here: 1 is represented exactly, and only that value
        // counts as the default that needs no option.
        if (state.countVariance != 1.0)
            written.push_back("V=" + formatNumber(state.countVariance));
        break;
    default:
        break;
    }
    // Every slot is assigned, the unused ones with an empty text, so nothing of an earlier set of
    // options remains.
    for (std::size_t slot = 0; slot < options.size(); ++slot)
        options[slot] = slot < written.size() ? written[slot] : vstring();
}

// ---- Drafts ----------------------------------------------------------------------------------

EstimatorKind EstimationDraft::estimatorType() const
{
    // A method code that belongs to no estimator counts as least squares, so a draft always has a
    // type and therefore a dialog.
    return methodToEstimatorType(methodCode).value_or(EstimatorKind::leastSquares);
}

EstimationDraft makeEstimationDraft(const Equation &equation)
{
    // Everything the dialogs need is copied out of the equation here. They work on the copy alone,
    // and only applyEstimationDraft takes it back.
    EstimationDraft draft;
    draft.methodCode = equation.methodCode();
    const EstimatorKind type = draft.estimatorType();
    draft.specification = dialogCase(equation.specification);
    vstring sampleText = equation.sampleText;
    const workfile *wf = currentWorkfile();
    // A blank sample is filled from the workfile's current sample, so the user sees the range that
    // would apply. Without a workfile or a current sample the field stays as it is.
    if (sampleText.trimmed().isEmpty() && wf && wf->currentSample())
        sampleText = wf->currentSample()->text();
    // This second step also covers a sample the equation already had: whichever text is there by
    // now is put in the display form.
    if (wf && wf->currentSample() && !sampleText.isEmpty())
        sampleText = sample::formatText(*wf->currentSample(), 0, &sampleText);
    draft.sample = sampleText.toOutputCase().toStdString();
    draft.instruments = dialogCase(equation.instruments.value_or(vstring()));
    draft.variance = dialogCase(equation.varianceRegressors.value_or(vstring()));
    // The raw options are kept beside the decoded state so that estimateInteractively can decode
    // them again for another estimator type.
    draft.options = equation.options;
    draft.state = loadDialogOptions(type, equation.options);
    draft.estimationOptions = EqOpTransfer(type, equation.options.data());
    return draft;
}

EquationOptions draftOptions(const EstimationDraft &draft)
{
    // Builds the equation's option slots in two parts: first the method's own options from the
    // dialog state, then those of the options record in the slots that follow. The order matters
    // because the ARCH orders must be in slots 0 and 1.
    const EstimatorKind type = draft.estimatorType();
    EquationOptions options;
    storeDialogOptions(type, draft.state, options);
    // Finds the first free slot. For a GMM draft with B=A and N it stops at 2, and the record goes
    // on from there.
    int next = 0;
    while (next < equationOptionCount && !options[static_cast<std::size_t>(next)].isEmpty())
        ++next;
    // The options record takes the type of the method the dialogs ended with.
    EqOpTransfer record(type, nullptr);
    // The edited record was built for the type the draft started with, so it cannot be written as
    // it is after a switch. Its settings are copied one by one into a record of the final type; a
    // setting added to the record must be added here too, or the user's choice is lost.
    const EqOpTransfer &edited = draft.estimationOptions;
    record.robustCovariance = edited.robustCovariance;
    record.weighted = edited.weighted;
    record.weightSeries = edited.weightSeries;
    record.maxIterationsText = edited.maxIterationsText;
    record.convergenceText = edited.convergenceText;
    record.firstAlgorithm = edited.firstAlgorithm;
    record.bhhh = edited.bhhh;
    record.newtonRaphson = edited.newtonRaphson;
    record.glmCovariance = edited.glmCovariance;
    record.whiteCovariance = edited.whiteCovariance;
    record.neweyWestCovariance = edited.neweyWestCovariance;
    record.backcast = edited.backcast;
    record.numericDerivatives = edited.numericDerivatives;
    record.accurateDerivatives = edited.accurateDerivatives;
    record.fastDerivatives = edited.fastDerivatives;
    record.showOptions = edited.showOptions;
    record.startingValues = edited.startingValues;
    // Each writer starts where the one before it stopped: the returned position becomes the
    // starting slot for the common options.
    next = record.writeEquationOptions(options.data(), next);
    (void)record.writeCommonOptions(options.data(), next);
    return options;
}

int runEstimationDialogs(EstimationDraft &draft)
{
    // Starting with the switch value makes the loop run at least once. It goes on as long as a
    // dialog ends by choosing another method.
    int result = switchMethod;
    while (result == switchMethod && !errorPending())
        result = runDialogOfType(draft);
    // Only an OK without a pending error counts as 1. Cancel, any other result and an error raised
    // while the dialog was read all become 2.
    return result == 1 && !errorPending() ? 1 : 2;
}

const char *optionsResourceFor(EstimatorKind type)
{
    // The name returned here also steers EqOptionsDialog, which compares it to choose its labels
    // and to force numeric derivatives. Binary, ordered, censored and count equations share the
    // default.
    switch (type) {
    case EstimatorKind::leastSquares:
    case EstimatorKind::twoStage:
    case EstimatorKind::leastSquaresDropping:
        return "LSOptions";
    case EstimatorKind::gmm:
        return "BaseEqOptions";
    case EstimatorKind::arch:
        return "ARCHOptions";
    default:
        return "BinaryOptions";
    }
}

int runEstimationOptionsDialog(EqOpTransfer &record, const std::string &resource)
{
    // The dialog is destroyed before the callable returns, so the starting-value choice is already
    // in the record when the result is looked at.
    const int result = executeDialog([&record, &resource] {
        EqOptionsDialog dialog(resource, record);
        return dialog.Execute();
    });
    return result == 1 ? 1 : 2;
}

void installEstimationDialogs()
{
    // Has to run before a dialog is opened, since the dialogs are given only a name for their
    // layout. The names must agree with those in runDialogOfType, the GMM, ARCH, censored and
    // count constructors, and optionsResourceFor.
    platform::registerDialogTemplate(estimationTemplate("EqSpec", {}));
    platform::registerDialogTemplate(estimationTemplate("EqWithInst", instrumentControls()));
    platform::registerDialogTemplate(estimationTemplate("EqGMM", gmmControls()));
    platform::registerDialogTemplate(estimationTemplate("EqARCHSpec", archControls()));
    platform::registerDialogTemplate(
        estimationTemplate("EqBinarySpec", distributionControls(false)));
    platform::registerDialogTemplate(
        estimationTemplate("EqOrderedSpec", distributionControls(true)));
    platform::registerDialogTemplate(estimationTemplate("EqTobitSpec", censoredControls()));
    platform::registerDialogTemplate(estimationTemplate("EqCountSpec", countControls()));
    for (const char *name : {"LSOptions", "BaseEqOptions", "ARCHOptions", "BinaryOptions",
                             "SysFimlOptions", "PanelOptions"})
        platform::registerDialogTemplate(optionsTemplate(name));
}

// ---- The equation's dialog road --------------------------------------------------------------

namespace {

// Writes the draft into the equation (cleared first) and parses it: error 37
// for an empty specification, or the parser's error, stays pending.
bool applyEstimationDraft(Equation &equation, const EstimationDraft &draft)
{
    const EquationOptions options = draftOptions(draft);
    const EstimatorKind type = draft.estimatorType();
    const vstring specification = vstring(asciiUpperCopy(draft.specification));
    const vstring sampleText = vstring(asciiUpperCopy(draft.sample));
    // One argument carries two things: the instruments for two-stage least squares and GMM, the
    // variance regressors for ARCH. For other types it stays unset and a null pointer is passed,
    // so a list typed before a method switch does not follow into an equation that has no use for
    // it.
    std::optional<vstring> instruments;
    if (type == EstimatorKind::twoStage || type == EstimatorKind::gmm)
        instruments = vstring(asciiUpperCopy(draft.instruments));
    else if (type == EstimatorKind::arch)
        instruments = vstring(asciiUpperCopy(draft.variance));
    // An empty list is still passed as a text for the types that take one, whereas a blank sample
    // is passed as null, the same as no sample.
    return equation.setSpecification(draft.methodCode, specification, options,
                                     instruments ? &*instruments : nullptr,
                                     sampleText.trimmed().isEmpty() ? nullptr : &sampleText);
}

// The terminal has no screen for a dialog of this size: it is cancelled with a note.
bool dialogsNeedTheDesktop()
{
    // The kind of driver is found by its type. Callers test this before they build a draft, so on
    // the terminal the equation is left alone.
    if (!dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver()))
        return false;
    showStatusText("The estimation dialog opens on the desktop only: nothing was estimated");
    return true;
}

} // namespace

// Edits the specification without estimating. The result says only that the user pressed OK: if
// the text could not be parsed, the answer is still true and the error stays pending for the
// caller to check.
bool Equation::openEstimationDialog()
{
    if (errorPending() || dialogsNeedTheDesktop())
        return false;
    EstimationDraft draft = makeEstimationDraft(*this);
    if (runEstimationDialogs(draft) != 1)
        return false;
    (void)applyEstimationDraft(*this, draft);
    return true;
}

// Runs the dialogs and the estimation in turn until an estimation succeeds, the user cancels, or a
// break or lack of memory stops it. It returns true only after a successful estimation.
bool Equation::estimateInteractively(series *residualTarget, int methodCode)
{
    if (errorPending() || dialogsNeedTheDesktop())
        return false;
    EstimationDraft draft = makeEstimationDraft(*this);
    // Zero keeps the equation's own method, and a code that no estimator knows is ignored in the
    // same way.
    if (methodCode != 0 && methodToEstimatorType(methodCode)) {
        draft.methodCode = methodCode;
        // Comes after the method code because the type is derived from it. The same letters are
        // now read for the new type, so T, for example, changes from a TARCH model to a truncated
        // sample.
        draft.state = loadDialogOptions(draft.estimatorType(), draft.options);
    }
    // Remembered before the first attempt, so that a failed one can put back the view the user was
    // in.
    const int view = currentView();
    for (;;) {
        // Cancel: the equation was never touched.
        if (runEstimationDialogs(draft) != 1)
            return false;
        // The old results move into a separate equation that this pointer owns. After a success it
        // is simply freed; after a failure its contents are moved back. Each round saves anew,
        // which works because the failed round before it has restored the equation.
        std::unique_ptr<Equation> saved(moveResultsTo(nullptr));
        // The estimation runs only if the draft was accepted. A parse error and an estimation
        // error both fall through to the same recovery below.
        if (applyEstimationDraft(*this, draft) && estimate(residualTarget, true)) {
            setCurrentView(1);
            return true;
        }
        // A failed estimation: its error is shown, the old state comes back
        // and the dialog opens again on what was typed. A user break ends it.
        const bool stop = errorCode() == errUserBreak || errorCode() == errOutOfMemory;
        // A break or lack of memory is not shown here but left for the caller. Any other error is
        // reported now, before the next round, because runEstimationDialogs opens nothing while
        // one is pending.
        if (!stop)
            showPendingError();
        {
            GlobalErrorHolder held;
            (void)saved->moveResultsTo(this);
            setCurrentView(view);
        }
        // Tested only after the old state is back, so a break leaves the equation as it was too.
        // Otherwise the loop goes on with the same draft, which still holds what was typed.
        if (stop)
            return false;
    }
}

} // namespace zolvin
