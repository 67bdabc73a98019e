// imp_rsp_dialogs.cpp: the "Impulse Responses" sheet, the "VAR Variance Decompositions" dialog
// and the impulse settings moved to and from their records.
#include "var/imp_rsp_dialogs.h"

#include "core/text/number_text.h"
#include "core/text/vstring.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "var/imp_rsp.h"
#include "var/svar/svar_results.h"
#include "var/var_dialogs_internal.h"
#include "var/var_lists.h"
#include "var/var_object.h"

#include <sstream>
#include <string_view>

namespace zolvin {

namespace {

using platform::Transfer;

// Factorization codes of the impulse settings.
constexpr int dialogFactorCholesky = 0;
// The chosen code goes unchanged into the factorization word of the saved record, so renumbering
// these constants would change the meaning of stored settings.
constexpr int dialogFactorNonOrthogonal = 1;
constexpr int dialogFactorGeneralized = 2;
constexpr int dialogFactorUser = 3;
constexpr int dialogFactorUnit = 4;
constexpr int dialogFactorStructural = 5;
constexpr int dialogFactorCholeskyMle = 6;

// Upper-cases the text and splits it at white space, so that words can be matched with the
// upper-case names of `impDialogNames`. Empty or blank text gives an empty vector.
std::vector<std::string> impDialogWords(const std::string &text)
{
    std::istringstream in(vstring(std::string_view(text)).upperCased().toStdString());
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string impDialogText(const command &text)
{
    return dialogCaseText(std::string(text.view()));
}

// "Impulse Definition": the factorization and the Cholesky ordering.
class ImpRspImpulsePage final : public platform::PropertyPage {
public:
    // The page keeps a reference to the record, which must outlive it. Each radio command sets
    // both edits at once, so a change of choice also turns off the edit that belonged to the
    // previous one.
    ImpRspImpulsePage(ImpRspTransfer &record, bool structuralAllowed)
        : PropertyPage("ImpRspImpulse"), record_(record), structuralAllowed_(structuralAllowed)
    {
        for (int id : {2101, 2118, 2102, 2119})
            addCommand(id, [this] { enableEdits(false, false); });
        addCommand(2103, [this] { enableEdits(false, true); });
        // Both Cholesky variants depend on the order of the variables, so either one opens the
        // ordering edit.
        for (int id : {2105, 2123})
            addCommand(id, [this] { enableEdits(true, false); });
    }

protected:
    // The radio commands run on later choices, so the first enabled state of the edits is worked
    // out here from the radios as they stand after the base setup.
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        // The structural choice is offered just when the VAR has structural estimates;
        // `fillImpulseDialog` falls back to Cholesky under the same condition, so a disabled radio
        // is not preselected.
        enableControl(*this, 2119, structuralAllowed_);
        enableControl(*this, 2104, isControlChecked(*this, 2103));
        // The ordering edit is closed if one of the five choices without an ordering is checked.
        // With none of them checked it stays open, which covers both Cholesky radios.
        bool otherChoice = false;
        for (int id : {2119, 2101, 2118, 2102, 2103})
            otherChoice = otherChoice || isControlChecked(*this, id);
        enableControl(*this, 2106, !otherChoice);
        return true;
    }
    // One function serves both directions: the transfer object decides whether the controls are
    // filled from the record or read into it. A new field therefore needs a single line here.
    void exchange(Transfer &transfer) override
    {
        transfer.radio(2119, record_.structural);
        transfer.radio(2101, record_.residualStdDev);
        transfer.radio(2118, record_.residualUnit);
        transfer.radio(2102, record_.generalized);
        transfer.radio(2103, record_.userSpecified);
        transfer.editWhole(2104, record_.userMatrix, 15);
        transfer.radio(2105, record_.cholesky);
        transfer.radio(2123, record_.choleskyNoDof);
        transfer.editWhole(2106, record_.ordering, 255);
    }
    // Storing on leaving the page lets the display page see the new factorization: its `refresh`
    // reads `record_.structural` to choose between numbers and names for the impulses.
    bool KillActive() override
    {
        storeRecord();
        return true;
    }

private:
    void enableEdits(bool ordering, bool userMatrix)
    {
        enableControl(*this, 2106, ordering);
        enableControl(*this, 2104, userMatrix);
    }

    // Shared with the display page and owned by neither; it is how the two pages learn of each
    // other's choices.
    ImpRspTransfer &record_;
    bool structuralAllowed_;
};

// "Display": format, lists, periods and standard errors.
class ImpRspDisplayPage final : public platform::PropertyPage {
public:
    // `names` is taken by value and moved into the page, so the page has its own list for
    // converting impulses. The record is held by reference, as on the other page.
    ImpRspDisplayPage(ImpRspTransfer &record, std::vector<std::string> names, bool vec)
        : PropertyPage("ImpRspDisplay"), record_(record), names_(std::move(names)), vec_(vec)
    {
        for (int id : {2107, 2108})
            addCommand(id, [this] { enableRepetitions(false); });
        addCommand(2109, [this] { enableRepetitions(true); });
        // Combined graphs are shown without standard errors, so that format closes the whole
        // group. Table and multiple graphs open it again.
        addCommand(2113, [this] { enableStdErrors(false); });
        for (int id : {2111, 2112})
            addCommand(id, [this] {
                // The refresh stores the controls and writes them back before the group is opened,
                // so the Monte Carlo test in `enableStdErrors` sees the settled radios.
                refresh();
                enableStdErrors(true);
            });
    }

    // Impulses as numbers under the structural decomposition, as names otherwise.
    void refresh()
    {
        // The controls must be stored first. The transfer back below rewrites every field of the
        // page, so text typed since the last store would otherwise be replaced by older record
        // values.
        storeRecord();
        // Both conversions return text already in the wanted form unchanged, so repeated refreshes
        // are harmless to the list. For names GDP, CPI and M1, "cpi m1" becomes "2 3 " under the
        // structural choice, and goes back to names when another choice is made.
        record_.impulses =
            dialogCaseText(record_.structural ? impulsesToNumbers(record_.impulses, names_)
                                              : impulsesToNames(record_.impulses, names_));
        Transfer transfer(*this, Transfer::Direction::toControls);
        exchange(transfer);
    }
    // The factorization may have changed on the other page, so the impulse list is converted again
    // each time this page comes to the front.
    void SetActive() override { refresh(); }
    bool KillActive() override
    {
        storeRecord();
        return true;
    }

protected:
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        showControl(*this, 2124, false);
        enableRepetitions(isControlChecked(*this, 2109));
        // For a VEC the standard-error controls are hidden, not just disabled, and a message takes
        // their place. `fillImpulseDialog` preselects no standard errors for a VEC, so the hidden
        // radios carry that choice.
        if (vec_) {
            for (int id : {2121, 2107, 2108, 2109, 2110, 2122})
                showControl(*this, id, false);
            setControlText(*this, 2124,
                           "Impulse response standard errors are not available for VECs");
            showControl(*this, 2124, true);
        }
        // This comes after the repetitions were set from the Monte Carlo radio, because combined
        // graphs close them whatever that radio says.
        if (isControlChecked(*this, 2113))
            enableStdErrors(false);
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        transfer.radio(2107, record_.stdErrorNone);
        transfer.radio(2108, record_.stdErrorAnalytic);
        transfer.radio(2109, record_.stdErrorMonteCarlo);
        transfer.editWhole(2110, record_.repetitions, 7);
        transfer.radio(2111, record_.displayTable);
        transfer.radio(2112, record_.displayMultiple);
        transfer.radio(2113, record_.displayCombined);
        transfer.editWhole(2114, record_.impulses, 255);
        transfer.editWhole(2115, record_.responses, 255);
        transfer.editWhole(2100, record_.periods, 7);
        transfer.check(2117, record_.accumulated);
    }

private:
    void enableRepetitions(bool enabled)
    {
        enableControl(*this, 2110, enabled);
        enableControl(*this, 2122, enabled);
    }
    void enableStdErrors(bool enabled)
    {
        for (int id : {2121, 2107, 2108, 2109})
            enableControl(*this, id, enabled);
        // Opening the group does not by itself open the repetitions: they also need Monte Carlo to
        // be checked. Closing the group closes them in every case.
        enableRepetitions(enabled && isControlChecked(*this, 2109));
    }

    ImpRspTransfer &record_;
    std::vector<std::string> names_; // the endogenous names, upper case
    bool vec_;
};

// "VAR Variance Decompositions".
class VDecompDialog final : public platform::Dialog {
public:
    // Standard errors here depend on two choices, the decomposition and the display. Structural
    // decomposition or combined graphs close the group; the other displays go through
    // `choleskyDisplay`, which opens it if Cholesky is chosen.
    VDecompDialog(platform::Window *parent, VDecompTransfer &record, bool structuralAllowed)
        : Dialog(parent, "VDecomp"), record_(record), structuralAllowed_(structuralAllowed)
    {
        for (int id : {3110, 3114})
            addCommand(id, [this] { enableStdErrors(false); });
        for (int id : {3108, 3109})
            addCommand(id, [this] { choleskyDisplay(); });
        // The record is stored first so that the test uses the display now checked. Choosing
        // Cholesky must not open the standard errors while combined graphs are selected.
        addCommand(3113, [this] {
            storeRecord();
            if (record_.displayCombined)
                enableStdErrors(false);
            else
                choleskyDisplay();
        });
        for (int id : {3103, 3104})
            addCommand(id, [this] { enableControl(*this, 3107, false); });
        addCommand(3105, [this] { enableControl(*this, 3107, true); });
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        // The dialog shows its controls itself, so that the analytic choice can stay hidden.
        for (platform::Window *child : children())
            child->Show(platform::ShowCommand::show);
        // This must follow the loop above, which shows every child and would make the analytic
        // radio visible again.
        showControl(*this, 3104, false);
        enableControl(*this, 3114, structuralAllowed_);
        // A closed group includes the repetitions, so the second test is needed just when the
        // group stays open. There the repetitions are closed unless Monte Carlo is the choice.
        if (isControlChecked(*this, 3110) || isControlChecked(*this, 3114))
            enableStdErrors(false);
        else if (isControlChecked(*this, 3103) || isControlChecked(*this, 3104))
            enableControl(*this, 3107, false);
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        transfer.editWhole(3101, record_.periods, 7);
        transfer.editWhole(3102, record_.ordering, 255);
        transfer.radio(3113, record_.cholesky);
        transfer.radio(3114, record_.structural);
        transfer.radio(3103, record_.stdErrorNone);
        transfer.radio(3104, record_.stdErrorAnalytic);
        transfer.radio(3105, record_.stdErrorMonteCarlo);
        transfer.editWhole(3107, record_.repetitions, 7);
        transfer.radio(3108, record_.displayTable);
        transfer.radio(3109, record_.displayMultiple);
        transfer.radio(3110, record_.displayCombined);
        transfer.editWhole(3112, record_.responses, 255);
    }

private:
    // Reads all controls into the record, so handlers can test the current radios through its
    // fields in the middle of the dialog.
    void storeRecord()
    {
        Transfer transfer(*this, Transfer::Direction::fromControls);
        exchange(transfer);
    }
    // The analytic radio 3104 is left out because `SetupWindow` hides it.
    void enableStdErrors(bool enabled)
    {
        for (int id : {2121, 3103, 3105, 3107, 2122})
            enableControl(*this, id, enabled);
    }
    // Under the structural decomposition this returns early and leaves the group as it was, so
    // picking a table or multiple graphs there does not open the standard errors.
    void choleskyDisplay()
    {
        storeRecord();
        if (!record_.cholesky)
            return;
        for (int id : {2121, 3103, 3105, 2122})
            enableControl(*this, id, true);
        // The repetitions are treated apart from the loop: they open with the group just when
        // Monte Carlo is checked.
        enableControl(*this, 3107, record_.stdErrorMonteCarlo != 0);
    }

    VDecompTransfer &record_;
    bool structuralAllowed_;
};

// The names are in upper case because the typed words are upper-cased too before they are
// compared. Their order is that of the equations, which gives the numbers used for structural
// shocks.
std::vector<std::string> impDialogNames(const ImpRsp &settings)
{
    std::vector<std::string> names;
    for (const vstring &name : settings.variableNames)
        names.push_back(name.upperCased().toStdString());
    return names;
}

} // namespace

// A null result means no structural estimation is kept, and the test order guards the access to
// its status. Any status other than `svarNotConverged` counts as usable.
bool hasStructuralEstimates(const VAR &var)
{
    return var.structuralResults && var.structuralResults->convergenceStatus != svarNotConverged;
}

std::string impulsesToNumbers(const std::string &impulses, const std::vector<std::string> &names)
{
    const std::vector<std::string> words = impDialogWords(impulses);
    // The first word decides for the whole list: if it is a number, the text is taken to be
    // numbers already and comes back untouched, as does an empty text.
    if (words.empty() || isNumberText(words.front()))
        return impulses;
    std::string numbers;
    // Each word takes the position of the first name it matches, counted from 1, and a word that
    // matches none is dropped. Repeated words give repeated numbers, and if nothing matches the
    // result is empty.
    for (const std::string &word : words)
        for (std::size_t p = 0; p < names.size(); ++p)
            if (matchEndogenousName(vstring(std::string_view(names[p])),
                                    vstring(std::string_view(word)))) {
                numbers += std::to_string(p + 1) + " ";
                break;
            }
    return numbers;
}

std::string impulsesToNames(const std::string &impulses, const std::vector<std::string> &names)
{
    const std::vector<std::string> words = impDialogWords(impulses);
    // The mirror of the test in `impulsesToNumbers`: a list whose first word is not a number is
    // taken to be names and kept as it is.
    if (words.empty() || !isNumberText(words.front()))
        return impulses;
    std::string named;
    for (const std::string &word : words) {
        if (!isNumberText(word))
            continue;
        const double p = toNumber(word);
        // With three names, "2 5 1.5" gives just the second name, since 5 is out of range and 1.5
        // is not whole. The range tests come first because casting a double too large for an int
        // is undefined.
        if (p >= 1 && p <= static_cast<double>(names.size()) && p == static_cast<int>(p))
            named += names[static_cast<std::size_t>(p) - 1] + " ";
    }
    return named;
}

// The templates are registered before the sheet and its pages are built on them. Both pages work
// on the one record, and a nonzero `kind` tells the display page to treat the VAR as a VEC. The
// caller gets the sheet's own result and moves the record into the settings itself.
int runImpRspPropertySheet(platform::Window *parent, ImpRspTransfer &record, const VAR &var,
                           const ImpRsp &settings)
{
    registerVarDialogTemplates();
    platform::PropertySheet sheet(dialogParent(parent, var), "Impulse Responses");
    sheet.addPage(new ImpRspDisplayPage(record, impDialogNames(settings), var.kind != 0));
    sheet.addPage(new ImpRspImpulsePage(record, hasStructuralEstimates(var)));
    return sheet.Execute();
}

int runVDecompDialog(VDecompTransfer &record, const VAR &var)
{
    registerVarDialogTemplates();
    VDecompDialog dialog(platform::shellWindows().frame, record, hasStructuralEstimates(var));
    return dialog.Execute();
}

void ImpRsp::fillImpulseDialog(ImpRspTransfer &record) const
{
    // Starting from a fresh record clears the flags of an earlier fill, since the switch below
    // sets one factorization flag and resets none.
    record = ImpRspTransfer();
    record.periods = formatInt(periods).toStdString();
    record.repetitions = formatInt(repetitions).toStdString();
    record.ordering = impDialogText(orderingText);
    record.impulses = impDialogText(shocksText);
    record.responses = impDialogText(responsesText);
    switch (factorization) {
    case dialogFactorNonOrthogonal:
        record.residualStdDev = 1;
        break;
    case dialogFactorGeneralized:
        record.generalized = 1;
        break;
    case dialogFactorUser:
        record.userSpecified = 1;
        break;
    case dialogFactorUnit:
        record.residualUnit = 1;
        break;
    case dialogFactorCholeskyMle:
        record.choleskyNoDof = 1;
        break;
    case dialogFactorStructural:
        // Without usable estimates the structural radio is disabled, so Cholesky is preselected
        // instead. The settings themselves are not changed here.
        if (owner && hasStructuralEstimates(*owner))
            record.structural = 1;
        else
            record.cholesky = 1;
        break;
    default:
        record.cholesky = 1;
        break;
    }
    record.userMatrix = dialogCaseText(userMatrixName.toStdString());
    record.displayCombined = display == displayCombinedGraphs ? 1 : 0;
    record.displayMultiple = display == displayMultipleGraphs ? 1 : 0;
    record.displayTable = display == displayTable ? 1 : 0;
    // Matches what the display page allows: combined graphs and VECs have no standard errors, so
    // the kept kind is shown as none.
    const bool noErrors = display == displayCombinedGraphs || (owner && owner->kind != 0);
    // Bootstrap has no radio of its own and is shown as Monte Carlo. `readImpulseDialog` then
    // gives kind 2, so kind 3 does not survive a pass through the sheet.
    record.stdErrorMonteCarlo = !noErrors && (stdErrorKind == 2 || stdErrorKind == 3) ? 1 : 0;
    record.stdErrorAnalytic = !noErrors && stdErrorKind == 1 ? 1 : 0;
    record.stdErrorNone = record.stdErrorMonteCarlo || record.stdErrorAnalytic ? 0 : 1;
    record.accumulated = accumulate;
}

void ImpRsp::readImpulseDialog(const ImpRspTransfer &record)
{
    mode = 0;
    // The numbers are taken as typed, without range checks; clamping them is left to
    // `checkSettings`.
    periods = toInt(record.periods);
    repetitions = toInt(record.repetitions);
    // The first flag set wins, and a record with none set gives Cholesky.
    factorization = record.residualStdDev  ? dialogFactorNonOrthogonal
                    : record.residualUnit  ? dialogFactorUnit
                    : record.generalized   ? dialogFactorGeneralized
                    : record.userSpecified ? dialogFactorUser
                    : record.structural    ? dialogFactorStructural
                    : record.choleskyNoDof ? dialogFactorCholeskyMle
                                           : dialogFactorCholesky;
    // The matrix name and the ordering are taken over just for the factorizations that use them. A
    // generalized run, for instance, leaves both as they were for a later choice.
    if (factorization == dialogFactorUser)
        userMatrixName = vstring(std::string_view(record.userMatrix));
    if (factorization == dialogFactorCholesky || factorization == dialogFactorCholeskyMle)
        orderingText = vstring(std::string_view(record.ordering));
    display = record.displayCombined   ? displayCombinedGraphs
              : record.displayMultiple ? displayMultipleGraphs
                                       : displayTable;
    stdErrorKind = record.stdErrorAnalytic ? 1 : record.stdErrorMonteCarlo ? 2 : 0;
    responsesText = vstring(std::string_view(record.responses));
    shocksText = vstring(std::string_view(record.impulses));
    accumulate = record.accumulated;
}

void ImpRsp::fillDecompDialog(VDecompTransfer &record) const
{
    record = VDecompTransfer();
    record.periods = formatInt(periods).toStdString();
    record.ordering = impDialogText(orderingText);
    record.responses = impDialogText(responsesText);
    record.structural = factorization == dialogFactorStructural ? 1 : 0;
    // The dialog knows two decompositions, so every factorization other than structural, such as
    // generalized or unit, is shown as Cholesky.
    record.cholesky = 1 - record.structural;
    record.displayCombined = display == displayCombinedGraphs ? 1 : 0;
    record.displayMultiple = display == displayMultipleGraphs ? 1 : 0;
    record.displayTable = display == displayTable ? 1 : 0;
    // Kind 1, the default of new settings, gives neither flag here and so opens as no standard
    // errors, in keeping with the hidden analytic radio. Structural decompositions open that way
    // whatever the kind.
    record.stdErrorMonteCarlo =
        (stdErrorKind == 2 || stdErrorKind == 3) && factorization != dialogFactorStructural ? 1 : 0;
    record.stdErrorNone = 1 - record.stdErrorMonteCarlo;
    record.repetitions = formatInt(repetitions).toStdString();
}

// The dialog has no fields for shocks, accumulation or the user matrix, so those settings keep
// their values. The ordering too is kept when the structural decomposition is chosen.
void ImpRsp::readDecompDialog(const VDecompTransfer &record)
{
    mode = 1;
    periods = toInt(record.periods);
    factorization = record.structural ? dialogFactorStructural : dialogFactorCholesky;
    if (factorization == dialogFactorCholesky)
        orderingText = vstring(std::string_view(record.ordering));
    display = record.displayCombined   ? displayCombinedGraphs
              : record.displayMultiple ? displayMultipleGraphs
                                       : displayTable;
    stdErrorKind = record.stdErrorAnalytic ? 1 : record.stdErrorMonteCarlo ? 2 : 0;
    repetitions = toInt(record.repetitions);
    responsesText = vstring(std::string_view(record.responses));
}

} // namespace zolvin
