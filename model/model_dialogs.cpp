// model_dialogs.cpp: the add-factor and control-search dialogs of a model and the model
// operations that run them (views 35 to 38 and an equation's factor initialisation).
#include "model/model_dialogs.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "platform/ui/backend.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace zolvin {

using namespace modeldlg;

namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;

// Converts a position and size into the corner form a template stores: left 16, top 20, width 280
// and the default height 12 become {16, 20, 296, 32}. The form functions below can so be read in
// widths, with rows usually 14 units apart.
ControlTemplate item(ControlKind kind, int id, const char *text, int left, int top, int width,
                     int height = 12)
{
    return {kind, id, text, {left, top, left + width, top + height}};
}

// The ids matter more than the captions: the model operations below go on when a dialog returns 1,
// the id of OK, and treat any other result as a cancel. Both buttons are 18 high, so text placed
// under them must start below top + 18.
void addButtons(DialogTemplate &form, int top)
{
    form.controls.push_back(item(ControlKind::defaultButton, 1, "OK", 60, top, 60, 18));
    form.controls.push_back(item(ControlKind::pushButton, 2, "Cancel", 140, top, 60, 18));
}

DialogTemplate factorInitTemplate()
{
    DialogTemplate form{"FactorInit", "Add Factor Intialization", {320, 250}, {}};
    // The reference is to the vector itself, not to an element, so it stays valid while controls
    // are added, also through addButtons.
    auto &c = form.controls;
    // Left blank because AddInitDialog::SetupWindow writes the series name into it.
    c.push_back(item(ControlKind::staticText, initGroup, "", 8, 6, 300));
    c.push_back(item(ControlKind::radio, initZero, "Zero", 16, 20, 280));
    c.push_back(item(ControlKind::radio, initBaseline, "Baseline add factor - (override=actual)  ",
                     16, 34, 280));
    c.push_back(item(ControlKind::radio, initNoResidualActuals,
                     "So that this equation has No Residuals at ACTUALS", 16, 48, 280));
    c.push_back(item(ControlKind::radio, initNoResidualActives,
                     "So that this equation has No Residuals at ACTIVES", 16, 62, 280));
    c.push_back(
        item(ControlKind::radio, initTarget, "So model solves the Target Variable:", 16, 76, 280));
    // The two name fields are indented to 32 because they belong to the target choice above;
    // initializeAddFactor reads them in that case alone.
    c.push_back(item(ControlKind::edit, initTargetName, "", 32, 90, 120));
    c.push_back(
        item(ControlKind::staticText, -1, "to the values of the Trajectory Series:", 32, 106, 260));
    c.push_back(item(ControlKind::edit, initTrajectoryName, "", 32, 120, 120));
    c.push_back(item(ControlKind::staticText, -1, "Initialization sample", 8, 144, 300));
    c.push_back(item(ControlKind::edit, initSample, "", 16, 158, 280));
    addButtons(form, 200);
    return form;
}

// Two separate radio choices, which equations and which factor type, each with a check box of its
// own. The on-screen order differs from the order in GAFAssignDialog::exchange, which does no harm
// since controls and fields are paired by id.
DialogTemplate assignTemplate()
{
    DialogTemplate form{"GlobalAFAssign", "Add Factor Assignment", {380, 260}, {}};
    auto &c = form.controls;
    c.push_back(
        item(ControlKind::staticText, -1, "Global add factor equation assignment", 8, 6, 300));
    c.push_back(item(ControlKind::radio, assignStochastic,
                     "All stochastic equations - No identities", 16, 20, 280));
    c.push_back(
        item(ControlKind::radio, assignAll, "All equations including identities", 16, 34, 280));
    c.push_back(
        item(ControlKind::radio, assignNone, "None -  Remove all add factors", 16, 48, 280));
    c.push_back(item(ControlKind::check, createSeries,
                     "Create baseline factor series if they do not already exist", 16, 64, 290));
    c.push_back(item(ControlKind::staticText, -1, "Add factor type", 8, 84, 300));
    c.push_back(item(ControlKind::radio, assignIntercept, "Equation intercept (residual) shift", 16,
                     98, 280));
    c.push_back(
        item(ControlKind::radio, assignVariableShift, "Endogenous variable shift", 16, 112, 280));
    // When checked, the type chosen above goes to new factors and leaves existing ones as they
    // are; addFactorAssignDialog passes the flag on inverted.
    c.push_back(item(ControlKind::check, assignKeepTypes,
                     "Do not change existing factors types.  Selection applies only to new "
                     "factors",
                     16, 128, 356, 14));
    addButtons(form, 160);
    // Added after the buttons because it stands below them: they end at 160 + 18 = 178 and the
    // note starts at 190.
    c.push_back(item(ControlKind::staticText, -1,
                     "Add factors for specific equa- tions can be assigned from the equation's "
                     "properties dialog.",
                     8, 190, 360, 30));
    return form;
}

DialogTemplate setTemplate()
{
    DialogTemplate form{"GlobalAFSet", "Set Add Factors", {320, 270}, {}};
    auto &c = form.controls;
    c.push_back(item(ControlKind::staticText, -1, "Apply to", 8, 6, 300));
    // This caption and the next are defaults. GAFSetDialog::SetupWindow replaces both with texts
    // that name the active scenario; the baseline caption stays as written.
    c.push_back(item(ControlKind::radio, setAllActive, "All active scenario factors", 16, 20, 280));
    c.push_back(
        item(ControlKind::radio, setOverridesOnly, "Active scenario overrides", 16, 34, 280));
    c.push_back(item(ControlKind::radio, setAllBaseline, "All Baseline (non-overriden) factors", 16,
                     48, 280));
    c.push_back(item(ControlKind::staticText, -1, "Sample", 8, 66, 300));
    c.push_back(item(ControlKind::edit, setSample, "@ALL", 16, 80, 280));
    c.push_back(item(ControlKind::staticText, -1, "Set add factors", 8, 100, 300));
    c.push_back(item(ControlKind::radio, setZero, "Equal to zero", 16, 114, 280));
    c.push_back(item(ControlKind::radio, setNoResidual, "So equations have no residual at Actuals",
                     16, 128, 280));
    c.push_back(item(ControlKind::radio, setBaseline, "Equal to baseline (override = actual)", 16,
                     142, 280));
    addButtons(form, 166);
    c.push_back(item(ControlKind::staticText, -1,
                     "The data for a specific factor can be set from its equation or variable "
                     "properties dialog.",
                     8, 196, 300, 30));
    return form;
}

// Reuses the id createSeries from the assignment form for a different question. This is harmless
// because a dialog looks up its own controls, and each of the two exchange methods binds the id to
// a field of its own record.
DialogTemplate overrideTemplate()
{
    DialogTemplate form{"GlobalAFOverride", "Add Factor Overrides", {320, 200}, {}};
    auto &c = form.controls;
    c.push_back(
        item(ControlKind::staticText, overrideGroup, "Active scenario overrides", 8, 6, 300));
    c.push_back(item(ControlKind::radio, overrideNone, "Override none - Use baseline factors", 16,
                     20, 280));
    c.push_back(
        item(ControlKind::radio, overrideAll, "Override all - Use override factors", 16, 34, 280));
    c.push_back(item(ControlKind::check, createSeries,
                     "Create active scenario factor series if they do not already exist", 16, 50,
                     290));
    addButtons(form, 80);
    c.push_back(item(ControlKind::staticText, -1,
                     "Override status for a specific add factor can be set in its equation or "
                     "variable properties dialog.",
                     8, 110, 300, 30));
    return form;
}

// Builds both line editing forms. A null prompt leaves out the label but not its space, so the
// edit field starts at 20 in either form and one dialog class fits both.
DialogTemplate memberLinesTemplate(const char *name, const char *caption, const char *prompt)
{
    DialogTemplate form{name, caption, {320, 150}, {}};
    auto &c = form.controls;
    if (prompt)
        c.push_back(item(ControlKind::staticText, -1, prompt, 8, 6, 300));
    c.push_back(item(ControlKind::edit, memberLinesEdit, "", 8, 20, 300, 90));
    addButtons(form, 120);
    return form;
}

// The control variable comes first on screen, while LeverSearchDialog::exchange starts with the
// target; the pairing goes by id.
DialogTemplate leverTemplate()
{
    DialogTemplate form{"LEVERSEARCH", "Solve Control Variable", {300, 200}, {}};
    auto &c = form.controls;
    c.push_back(
        item(ControlKind::staticText, -1, "Solve for values of Control Variable:", 8, 6, 280));
    c.push_back(item(ControlKind::edit, leverControl, "", 16, 20, 120));
    c.push_back(
        item(ControlKind::staticText, -1, "so model solves the Target Variable:", 8, 38, 280));
    c.push_back(item(ControlKind::edit, leverTarget, "", 16, 52, 120));
    c.push_back(
        item(ControlKind::staticText, -1, "to the values of the Trajectory Series:", 8, 70, 280));
    c.push_back(item(ControlKind::edit, leverTrajectory, "", 16, 84, 120));
    c.push_back(item(ControlKind::staticText, -1, "Sample", 8, 104, 280));
    c.push_back(item(ControlKind::edit, leverSample, "", 16, 118, 260));
    addButtons(form, 150);
    return form;
}

// Gives null both for an id the dialog does not have and for a control that is not a button, so
// callers test the result before use.
platform::Button *buttonOf(const platform::Dialog &dialog, int id)
{
    return dynamic_cast<platform::Button *>(dialog.control(id));
}

// An id without a control is passed over silently, which lets callers switch choices without
// checking that they exist.
void enable(const platform::Dialog &dialog, int id, bool on)
{
    if (platform::Window *w = dialog.control(id))
        w->enableWindow(on);
}

// The parent of the model's dialogs: the command window.
platform::Window *dialogParent()
{
    return platform::shellWindows().commandWindow;
}

} // namespace

// The model operations call this before they open a dialog, because the dialog classes refer to
// their templates by name. The static local makes the work happen once. A name here must match the
// string a constructor passes, such as "FactorInit" or "LEVERSEARCH".
void registerModelDialogTemplates()
{
    static const bool registered = [] {
        for (const DialogTemplate &form :
             {factorInitTemplate(), assignTemplate(), setTemplate(), overrideTemplate(),
              leverTemplate(),
              memberLinesTemplate("SpecInsert", "Model Source Edit", "Enter one or more lines:"),
              memberLinesTemplate("SpecEdit", "Equation or Link Edit", nullptr)})
            platform::registerDialogTemplate(form);
        return true;
    }();
    (void)registered;
}

// ---- Dialog classes -----------------------------------------------------------------------------

AddInitDialog::AddInitDialog(platform::Window *parent, AddInitData &record)
    : Dialog(parent, "FactorInit"), record_(record)
{
}

// The base class goes first since the captions and states below are set on existing controls; if
// it fails, nothing more is touched.
bool AddInitDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    if (platform::Window *group = control(initGroup))
        group->setCaption("Set Add Factor " + record_.seriesName + " to:");
    // Copying the baseline makes sense for a factor that is overridden. For one that is not,
    // initializeAddFactor sets the flag to 0 and the choice is greyed out.
    enable(*this, initBaseline, record_.overridden != 0);
    return true;
}

// Ties each control to a record field, one flag per radio button. Nothing in the record forces a
// single flag to be set, so initializeAddFactor tests them in a fixed order. The fields overridden
// and seriesName are input for SetupWindow and are not exchanged.
void AddInitDialog::exchange(platform::Transfer &transfer)
{
    transfer.radio(initZero, record_.zero);
    transfer.radio(initBaseline, record_.baseline);
    transfer.radio(initNoResidualActuals, record_.noResidualAtActuals);
    transfer.radio(initNoResidualActives, record_.noResidualAtActives);
    transfer.radio(initTarget, record_.target);
    transfer.edit(initTargetName, record_.targetName, 24);
    transfer.edit(initTrajectoryName, record_.trajectoryName, 24);
    transfer.edit(initSample, record_.sampleText, 256);
}

// The record is held by reference and belongs to the caller, so it must outlive the dialog; the
// user's choices are read from it after Execute returns. The other record dialogs work the same
// way.
GAFAssignDialog::GAFAssignDialog(platform::Window *parent, GAFAssignData &record)
    : Dialog(parent, "GlobalAFAssign"), record_(record)
{
}

// allEquations and intercept are stored but not tested by addFactorAssignDialog: they are what
// remains when none, stochasticEquations or variableShift is not set.
void GAFAssignDialog::exchange(platform::Transfer &transfer)
{
    transfer.radio(assignAll, record_.allEquations);
    transfer.radio(assignStochastic, record_.stochasticEquations);
    transfer.radio(assignNone, record_.none);
    transfer.radio(assignIntercept, record_.intercept);
    transfer.radio(assignVariableShift, record_.variableShift);
    transfer.check(assignKeepTypes, record_.keepTypes);
    transfer.check(createSeries, record_.createBaseline);
}

// A click on one of the "apply to" buttons can change which "set" choices make sense, so the three
// have handlers. The baseline button needs its own, as it may also have to move a choice already
// made.
GAFSetDialog::GAFSetDialog(platform::Window *parent, GAFSetData &record)
    : Dialog(parent, "GlobalAFSet"), record_(record)
{
    addCommand(setAllActive, [this] { updateChoices(); });
    addCommand(setOverridesOnly, [this] { updateChoices(); });
    addCommand(setAllBaseline, [this] { baselineFactorsClicked(); });
}

bool GAFSetDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // The scenario name is cut to 22 characters to fit the button captions. "Scenario 1" gives
    // "All Scenario 1 factors" and "Scenario 1 overrides".
    const std::string s = record_.scenarioName.substr(0, 22);
    if (platform::Window *all = control(setAllActive))
        all->setCaption("All " + s + " factors");
    if (platform::Window *overrides = control(setOverridesOnly))
        overrides->setCaption(s + " overrides");
    // The handlers run on clicks, so the starting state has to be set once by hand.
    updateChoices();
    return true;
}

// A missing control counts as unchecked, so the callers need no null test.
bool GAFSetDialog::checked(int id) const
{
    const platform::Button *button = buttonOf(*this, id);
    return button && button->isChecked();
}

void GAFSetDialog::updateChoices()
{
    // "Equal to baseline" needs overrides to copy into: it is off when the scenario has none, and
    // off when the baseline factors themselves are the target, as they would be set to their own
    // values.
    enable(*this, setBaseline, record_.noOverrides == 0 && !checked(setAllBaseline));
    // Without overrides the choice is narrowed to the active scenario factors. These two buttons
    // are not switched on again here, which is enough because noOverrides is fixed before the
    // dialog opens and is not part of the exchange.
    if (record_.noOverrides != 0) {
        enable(*this, setAllBaseline, false);
        enable(*this, setOverridesOnly, false);
    }
}

// Runs when the baseline factors are chosen as the target. If "Equal to baseline" is checked at
// that moment, the choice moves to zero before updateChoices greys the button out; otherwise a
// disabled button would stay checked and its flag would reach the record.
void GAFSetDialog::baselineFactorsClicked()
{
    if (checked(setAllBaseline) && checked(setBaseline)) {
        if (platform::Button *b = buttonOf(*this, setBaseline))
            b->setChecked(false);
        if (platform::Button *z = buttonOf(*this, setZero))
            z->setChecked(true);
    }
    updateChoices();
}

// The record fields noOverrides and scenarioName are missing here on purpose of the data flow:
// they go into the dialog through SetupWindow and updateChoices and do not come back.
void GAFSetDialog::exchange(platform::Transfer &transfer)
{
    transfer.radio(setZero, record_.zero);
    transfer.radio(setNoResidual, record_.noResidual);
    transfer.radio(setBaseline, record_.baseline);
    transfer.radio(setAllActive, record_.allActive);
    transfer.radio(setOverridesOnly, record_.overridesOnly);
    transfer.radio(setAllBaseline, record_.allBaseline);
    transfer.edit(setSample, record_.sampleText, 512);
}

GAFOverrideDialog::GAFOverrideDialog(platform::Window *parent, GAFOverrideData &record)
    : Dialog(parent, "GlobalAFOverride"), record_(record)
{
}

// none and all are separate flags. If neither is set, addFactorOverrideDialog leaves the override
// status as it is and can still create missing series.
void GAFOverrideDialog::exchange(platform::Transfer &transfer)
{
    transfer.radio(overrideNone, record_.none);
    transfer.radio(overrideAll, record_.all);
    transfer.check(createSeries, record_.createSeries);
}

// The resource name picks the template, and both line forms have the memberLinesEdit field that
// exchange needs. The text is the caller's string, held by reference.
ModLineEditDialog::ModLineEditDialog(platform::Window *parent, const char *resource,
                                     std::string &text)
    : Dialog(parent, resource), text_(text)
{
}

void ModLineEditDialog::exchange(platform::Transfer &transfer)
{
    transfer.edit(memberLinesEdit, text_, 32767);
}

LeverSearchDialog::LeverSearchDialog(platform::Window *parent, LeverSearchData &record)
    : Dialog(parent, "LEVERSEARCH"), record_(record)
{
}

void LeverSearchDialog::exchange(platform::Transfer &transfer)
{
    transfer.edit(leverTarget, record_.targetName, 24);
    transfer.edit(leverTrajectory, record_.trajectoryName, 24);
    transfer.edit(leverControl, record_.controlName, 24);
    transfer.edit(leverSample, record_.sampleText, 256);
}

// ---- Model operations ---------------------------------------------------------------------------

void Model::editMemberInDialog(int position, bool insertMode, const vstring &initial)
{
    // An error that is already pending is left for whoever reports it; starting an edit now could
    // replace it.
    if (errorPending())
        return;
    // A running program cannot wait for a user to answer, so the call ends with errBatchMode
    // instead of opening a window.
    if (programState().programRunning) {
        setErrorCode(errBatchMode);
        return;
    }
    registerModelDialogTemplates();
    std::string text = initial.toStdString();
    // The initial text counts in insert mode alone. When editing, the member's present text
    // replaces it, and a position without a member ends the call with no error.
    if (!insertMode) {
        const ModNode *member = members_->at(position);
        if (!member)
            return;
        text = member->text.toStdString();
    }
    // The dialog is created inside the callback, so it exists just for the run of Execute. It
    // works on the local copy in text, which is why a cancel leaves the member as it was.
    if (executeDialog([&text] {
            ModLineEditDialog dialog(dialogParent(), "SpecInsert", text);
            return dialog.Execute();
        }) != 1)
        return;
    editMembers(position, insertMode, vstring(std::string_view(text)));
    markModified();
}

namespace {

// The busy cursor while a pasted link is read.
class PasteBusyCursor {
public:
    // Push and pop are tied to the object's lifetime, so the cursor is restored on any way out of
    // the scope, including the continue in the paste loop.
    PasteBusyCursor() { platform::busyCursor().pushBusy(); }
    ~PasteBusyCursor() { platform::busyCursor().popBusy(); }
    // A copy would pop a second time for a single push, so copying is ruled out.
    PasteBusyCursor(const PasteBusyCursor &) = delete;
    PasteBusyCursor &operator=(const PasteBusyCursor &) = delete;
};

// "Equation" for an object of type EQUATION: the type name in lower case
// with a capital first letter.
std::string capitalizedTypeName(int typeCode)
{
    std::string name = asciiLowerCopy(typeName(typeCode).view());
    // An empty name has no first letter to change. The cast to unsigned char is needed because
    // toupper is undefined for negative char values other than EOF.
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

} // namespace

// Has two sources. With a list of names it inserts links to workfile objects, asking about them
// one at a time; with a null list it offers the clipboard text in the insert dialog.
void Model::pasteIntoMembers(int position, const std::vector<vstring> *copiedNames)
{
    if (errorPending())
        return;
    if (copiedNames) {
        workfile *wf = currentWorkfile();
        bool all = false;
        bool pending = false; // inserted after All, compiled when the loop ends
        for (const vstring &copied : *copiedNames) {
            if (!wf)
                break;
            const vstring name = copied.upperCased();
            auto *found = dynamic_cast<nobject *>(wf->findObject(name, 0, false));
            // Passes over names that are not found, the model itself, since it cannot be linked
            // into itself, and types that a model cannot link to. No question or error appears for
            // them.
            if (!found || found == this || !isModelLinkType(found->typeCode()))
                continue;
            if (!all) {
                const std::string question = "Insert link to " +
                                             capitalizedTypeName(found->typeCode()) + ": " +
                                             name.toStdString() + " into model?";
                const int answer =
                    showQuestionDialog("YANCQuestion", vstring(std::string_view(question)));
                // No skips one object and goes on. Any answer other than No, Yes or All ends the
                // loop, and links inserted earlier stay in the model.
                if (answer == answerNo)
                    continue;
                if (answer != answerYes && answer != answerAll)
                    break;
                all = answer == answerAll;
            }
            // Made after the question so that the user answers with the normal cursor.
            const PasteBusyCursor busy;
            // The returned position is used for the next link, so the insertion point moves along
            // with the list. A link is the object's name in capitals after a colon, such as
            // ":EQ01".
            position = insertMember(vstring(":") + name, position);
            markModified();
            // After All the compile is put off, so that it runs once for the remaining links. With
            // five links, Yes to the first and All to the second, there are two compiles instead
            // of five.
            if (all) {
                pending = true;
                continue;
            }
            finishCompile(true);
            windowHook().refreshWorkfileWindows();
        }
        if (pending) {
            const PasteBusyCursor busy;
            finishCompile(true);
            windowHook().refreshWorkfileWindows();
        }
        return;
    }
    const std::optional<std::string> text = platform::clipboardData(platform::clipboardTextFormat);
    // No value means the clipboard could not be read, which is reported at once. An empty text is
    // a valid result with nothing to insert, and ends quietly.
    if (!text) {
        setErrorCode(errClipboardUnreadable);
        showPendingError();
        return;
    }
    if (text->empty())
        return;
    // A negative position, meaning none is chosen, becomes 0. Insert mode makes the dialog start
    // with the clipboard text, so the user can still change or cancel it.
    editMemberInDialog(std::max(position, 0), true, vstring(std::string_view(*text)));
}

// The model must be compiled first because the equation list is taken from it. The dialog fills a
// local record, and the model is not changed until OK.
void Model::addFactorAssignDialog()
{
    if (errorPending() || !ensureCompiled())
        return;
    registerModelDialogTemplates();
    GAFAssignData record;
    if (executeDialog([&record] {
            GAFAssignDialog dialog(dialogParent(), record);
            return dialog.Execute();
        }) != 1)
        return;
    vstring all("@ALL");
    std::vector<ModSeries *> list;
    if (!selectAddFactorEquations(all, list, false))
        return;
    // None outranks the type buttons, which may still be set beside it; intercept is the fallback
    // when neither other flag is set.
    const int choice = record.none            ? addFactorNone
                       : record.variableShift ? addFactorVariableShift
                                              : addFactorIntercept;
    // keepTypes == 0 turns "do not change existing types" into permission to change them: a
    // checked box passes false. The limit to stochastic equations is passed on here, as the
    // selection above was made with "@ALL".
    assignAddFactors(list, choice, record.keepTypes == 0, record.createBaseline != 0,
                     record.stochasticEquations != 0);
}

void Model::setAddFactorsDialog()
{
    if (errorPending() || !ensureCompiled())
        return;
    registerModelDialogTemplates();
    GAFSetData record;
    const Scenario *active = activeScenario();
    // An override list of blanks counts as empty after trimming. The condition binds before the
    // "?", so a missing scenario and an empty list both give 1, which makes GAFSetDialog grey out
    // the override choices.
    record.noOverrides = !active || active->overrideList.trimmed().isEmpty() ? 1 : 0;
    record.scenarioName = active ? active->name.toStdString() : std::string();
    if (executeDialog([&record] {
            GAFSetDialog dialog(dialogParent(), record);
            return dialog.Execute();
        }) != 1)
        return;
    vstring all("@ALL");
    std::vector<ModSeries *> list;
    if (!selectAddFactorEquations(all, list, true))
        return;
    vstring sampleText(record.sampleText);
    // Baseline is tested first, then no residual, and zero is the fallback. allActive is not
    // passed on: it is the case in which both allBaseline and overridesOnly are false.
    const int method = record.baseline     ? addFactorEqualToBaseline
                       : record.noResidual ? addFactorNoResidualAtActuals
                                           : addFactorZero;
    setAddFactorValues(list, sampleText, method, record.allBaseline != 0,
                       record.overridesOnly != 0);
}

void Model::addFactorOverrideDialog()
{
    if (errorPending() || !ensureCompiled())
        return;
    // Overrides are part of the scenario, so a protected one is refused before the user fills in
    // the dialog.
    if (activeScenario() && activeScenario()->isProtected()) {
        setErrorCode(errActiveScenarioProtected);
        return;
    }
    registerModelDialogTemplates();
    GAFOverrideData record;
    if (executeDialog([&record] {
            GAFOverrideDialog dialog(dialogParent(), record);
            return dialog.Execute();
        }) != 1)
        return;
    // An error stops the loop at its next round. Factors handled before that keep their new
    // status, which is why the recompile and the refresh below still run.
    for (EqNode *node : equationArray_) {
        if (errorPending())
            break;
        ModSeries *factor = node->addFactor;
        if (!factor)
            continue;
        const vstring name = factor->nameText().upperCased();
        // setOverridden is called just for factors whose status differs from the choice, so those
        // already right are left alone.
        if (record.none && factor->isOverridden())
            (void)setOverridden(name, false);
        else if (record.all && !factor->isOverridden())
            (void)setOverridden(name, true);
        // Comes between the override change and getSeries, so the flags are brought up to date
        // before the series is looked up.
        applyScenarioFlags();
        // The series itself is not needed; getSeries is called for its effect of creating a
        // missing one, and releaseSeries ends the use it began.
        if (record.createSeries) {
            (void)factor->getSeries(0, true, true, nullptr);
            factor->releaseSeries();
        }
    }
    {
        // The inner braces limit the error holder to the recompile, so it is gone before the model
        // is marked and the windows are refreshed.
        GlobalErrorHolder keep;
        finishCompile(true);
    }
    markModified();
    windowHook().refreshWorkfileWindows();
}

// The variable may be null, in which case the name fields start blank. An endogenous variable such
// as GDP is offered as target and trajectory, and any other kind as the control variable.
void Model::openControlSearchDialog(ModSeries *variable)
{
    if (errorPending() || !ensureCompiled())
        return;
    registerModelDialogTemplates();
    LeverSearchData record;
    if (variable) {
        const std::string name = variable->nameText().upperCased().toStdString();
        if (variable->variableKind() == endogenousVariable) {
            record.targetName = name;
            record.trajectoryName = name;
        } else {
            record.controlName = name;
        }
    }
    // The sample comes from the solve options, then from the workfile, then "@ALL", taking the
    // first that is not blank. initializeAddFactor uses the same order.
    vstring sampleText = solveSpec_.sampleText.trimmed();
    if (sampleText.isEmpty())
        sampleText = workfileSampleText();
    record.sampleText = sampleText.isEmpty() ? std::string("@ALL") : sampleText.toStdString();
    if (executeDialog([&record] {
            LeverSearchDialog dialog(dialogParent(), record);
            return dialog.Execute();
        }) != 1)
        return;
    solveControl(vstring(record.controlName), vstring(record.targetName),
                 vstring(record.trajectoryName), vstring(record.sampleText));
}

// Works in stages: fetch the factor series to get its name, ask the user, fill the sample with
// zeros or baseline values, then solve for the factor if the choice calls for it. An equation
// without an add factor is left alone.
void Model::initializeAddFactor(EqNode &node)
{
    if (errorPending() || !node.addFactor)
        return;
    ModSeries *factor = node.addFactor;
    series *s = factor->getSeries(0, true, true, nullptr);
    if (!s) {
        factor->releaseSeries();
        return;
    }
    registerModelDialogTemplates();
    AddInitData record;
    const vstring endogenous =
        node.endogenous ? node.endogenous->nameText().upperCased() : vstring();
    record.targetName = endogenous.toStdString();
    record.trajectoryName = endogenous.toStdString();
    vstring sampleText = solveSpec_.sampleText.trimmed();
    if (sampleText.isEmpty())
        sampleText = workfileSampleText();
    record.sampleText = sampleText.isEmpty() ? std::string("@ALL") : sampleText.toStdString();
    // The name is copied before the series is released, because it is needed after the dialog to
    // find the series again.
    const vstring seriesName = s->nameText().upperCased();
    record.seriesName = seriesName.toStdString();
    record.overridden = factor->isOverridden() ? 1 : 0;
    // The series is not held while the dialog is open; it is fetched afresh afterwards.
    factor->releaseSeries();
    if (executeDialog([&record] {
            AddInitDialog dialog(dialogParent(), record);
            return dialog.Execute();
        }) != 1)
        return;
    // The current workfile is looked up after the dialog, as the sample and the series searches
    // below depend on it.
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return;
    }
    sample smpl(wf->obsCount(), nullptr);
    if (!smpl.parse(vstring(record.sampleText.empty() ? "@All" : record.sampleText.c_str()), 0))
        return;
    // The chosen series again (the dialog may have run a while).
    series *target = factor->getSeries(0, true, true, nullptr);
    series *base = nullptr;
    if (target && record.baseline)
        base = factor->getSeries(actualSeriesKind, true, true, nullptr);
    if (target && !errorPending()) {
        double *x = target->storage();
        // The sample is clipped to the stored values. With 100 observations and a sample of 90 to
        // 120, t runs from 90 to 99.
        const int last = std::min(smpl.last(), target->length() - 1);
        // Observations outside the sample keep their values. Where the baseline series is shorter
        // than the target the result is NA: with a baseline of 80 values, t = 80 and later get
        // naValue. For the solving choices this writes zeros, so the search below starts from a
        // cleared factor.
        for (int t = std::max(smpl.first(), 0); t <= last; ++t)
            if (smpl.isIncluded(t))
                x[t] = base ? (t < base->length() ? base->storage()[t] : naValue) : 0.0;
    }
    factor->releaseSeries();
    // The third argument picks the values to fit, true for actuals and false for actives. Zero and
    // baseline need no further step, as the loop above has already done their work.
    if (record.noResidualAtActuals) {
        solveAddFactor(node, smpl, true, 0);
    } else if (record.noResidualAtActives) {
        solveAddFactor(node, smpl, false, 0);
    } else if (record.target) {
        const vstring targetName = vstring(record.targetName).trimmed().upperCased();
        const vstring trajectoryName = vstring(record.trajectoryName).trimmed().upperCased();
        // An unknown target raises errNotDefined with its name. The search itself gets the sample
        // as text, not the parsed sample used above.
        ModSeries *targetVariable = variables_->findVariable(targetName);
        if (!targetVariable) {
            setErrorWithText(errNotDefined, targetName, vstring());
        } else if (series *trajectory = wf->findSeries(trajectoryName, false, true)) {
            const vstring text(record.sampleText);
            searchControl(*factor, *targetVariable, *trajectory, &text);
        }
    }
    // Read before the error holder is created, so the status message depends on how the
    // initialisation went and not on what the holder does to the error state.
    const bool failed = errorPending();
    GlobalErrorHolder keep;
    // The mark is set even after a failure, because values may already have been written by then.
    if (series *found = wf->findSeries(seriesName, false, false)) {
        found->markModified();
        found->propagateModified(1);
    }
    if (!failed)
        platform::setStatusText(("Add Factor " + seriesName + " initialized").view());
}

} // namespace zolvin
