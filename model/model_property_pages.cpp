// model_property_pages.cpp: the Exogenous Series page of a model variable and its sheet.
#include "model/model_property_pages.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "model/model_dialogs.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;

// Turns a position and size into the left, top, right and bottom edges a control template holds.
// For example, left 8, top 6 and width 80 with the default height give 8, 6, 88, 18.
platform::ControlTemplate pageItem(ControlKind kind, int id, const char *text, int left, int top,
                                   int width, int height = 12)
{
    return {kind, id, text, {left, top, left + width, top + height}};
}

// The template's name must match the one ExogSpecPage hands to its base class. Labels that the
// code does not touch have the id -1; the ids from exogpage are how the page finds its controls,
// so a changed id must change in both places.
DialogTemplate exogenousTemplate()
{
    DialogTemplate form{"ExogSeriesSpec", "Exogenous Series", {280, 200}, {}};
    auto &c = form.controls;
    c.push_back(pageItem(ControlKind::staticText, -1, "Active Scenario:", 8, 6, 80));
    c.push_back(pageItem(ControlKind::staticText, exogpage::scenarioName, "", 90, 6, 180));
    c.push_back(pageItem(ControlKind::staticText, -1, "Actual exogenous:", 8, 20, 80));
    c.push_back(pageItem(ControlKind::staticText, exogpage::actualName, "", 90, 20, 180));
    c.push_back(pageItem(ControlKind::staticText, -1, "Overridden exog:", 8, 34, 80));
    c.push_back(pageItem(ControlKind::staticText, exogpage::overrideName, "", 90, 34, 180));
    c.push_back(pageItem(ControlKind::check, exogpage::useOverride,
                         "Use override series in scenario", 8, 50, 200));
    c.push_back(pageItem(ControlKind::pushButton, exogpage::initializeOverride,
                         "Set Override = Actual", 8, 66, 100, 14));
    c.push_back(pageItem(ControlKind::staticText, -1,
                         "Create (if necessary) an override series and initialize with actuals.",
                         112, 66, 160, 20));
    c.push_back(pageItem(ControlKind::pushButton, exogpage::controlSearch, "Control =>Target", 8,
                         90, 100, 14));
    c.push_back(pageItem(ControlKind::staticText, -1,
                         "Set exog to achieve a desired endog trajectory.", 112, 90, 160, 20));
    c.push_back(pageItem(ControlKind::staticText, -1,
                         "Exogenous uncertainty in stochastic simulation", 8, 116, 260));
    c.push_back(
        pageItem(ControlKind::staticText, -1,
                 "Enter a number or series to be used as the exog forecast standard error in "
                 "stochastic simulations.",
                 8, 130, 260, 20));
    c.push_back(pageItem(ControlKind::edit, exogpage::uncertainty, "", 8, 152, 120));
    c.push_back(pageItem(ControlKind::staticText, -1,
                         "Variable assumed non-stochastic if NA or blank.", 8, 168, 260));
    return form;
}

// The layout behind ModEqProperties, tied to it by the name ModEqMain. The drop-down gets a height
// of 60 and the equation text one of 90, since the default of 12 holds a single line.
DialogTemplate equationTemplate()
{
    using namespace eqpage;
    DialogTemplate form{"ModEqMain", "Equation", {280, 200}, {}};
    auto &c = form.controls;
    c.push_back(pageItem(ControlKind::staticText, equationGroup, "", 8, 4, 260));
    c.push_back(pageItem(ControlKind::staticText, -1, "Endogeonus:", 12, 18, 50));
    c.push_back(pageItem(ControlKind::dropDownList, endogenousList, "", 64, 16, 90, 60));
    c.push_back(pageItem(ControlKind::staticText, -1, "Link:", 160, 18, 24));
    c.push_back(pageItem(ControlKind::staticText, linkName, "", 186, 18, 84));
    c.push_back(pageItem(ControlKind::edit, equationText, "", 12, 34, 256, 90));
    // The two radio buttons show one value, the equation's identity flag, and the page sets both
    // from it. The standard deviation next to the first is enabled while that one is chosen.
    c.push_back(pageItem(ControlKind::radio, stochastic, "Stochastic with S.D.:", 12, 130, 100));
    c.push_back(pageItem(ControlKind::edit, innovationSD, "", 116, 128, 60));
    c.push_back(pageItem(ControlKind::radio, identity, "Identity", 12, 144, 100));
    c.push_back(pageItem(ControlKind::pushButton, editSpecification,
                         "Edit Equation or Link Specification", 12, 164, 160, 14));
    return form;
}

// The layout behind ModEqEndog. The sample field belongs to the exclude check box above it: the
// page enables it while the box is checked and reads both together.
DialogTemplate endogenousTemplate()
{
    using namespace eqpage;
    DialogTemplate form{"ModEqEndog", "Endogenous", {280, 200}, {}};
    auto &c = form.controls;
    c.push_back(pageItem(ControlKind::staticText, -1, "Active Scenario:", 8, 6, 96));
    c.push_back(pageItem(ControlKind::staticText, eqpage::scenarioName, "", 106, 6, 164));
    c.push_back(pageItem(ControlKind::staticText, -1, "Actual endogenous: ", 8, 20, 96));
    c.push_back(pageItem(ControlKind::staticText, actualName, "", 106, 20, 164));
    c.push_back(pageItem(ControlKind::staticText, -1, "Solved endogenous:", 8, 34, 96));
    c.push_back(pageItem(ControlKind::staticText, solvedName, "", 106, 34, 164));
    c.push_back(pageItem(ControlKind::check, exclude, "Exclude equation from solve", 8, 52, 200));
    c.push_back(
        pageItem(ControlKind::staticText, -1, "(treat endogenous as exogenous)", 20, 64, 200));
    c.push_back(pageItem(ControlKind::staticText, -1, "Exclude sample:", 20, 80, 70));
    c.push_back(pageItem(ControlKind::edit, excludeSample, "", 92, 78, 170));
    c.push_back(
        pageItem(ControlKind::check, track, "Track (create result series for eq)", 8, 100, 220));
    c.push_back(
        pageItem(ControlKind::check, trace, "Trace (intermediate calculations)", 8, 116, 220));
    return form;
}

// The layout behind ModEqAddFactor. Its three radio buttons stand for the add factor types 1, 2
// and 0 in the order shown, and the page works out the type from whichever is checked.
DialogTemplate addFactorTemplate()
{
    using namespace eqpage;
    DialogTemplate form{"ModEqAdd", "Add Factors", {280, 200}, {}};
    auto &c = form.controls;
    c.push_back(pageItem(ControlKind::staticText, -1, "Active Scenario:", 8, 6, 80));
    c.push_back(pageItem(ControlKind::staticText, eqpage::scenarioName, "", 90, 6, 180));
    c.push_back(pageItem(ControlKind::radio, interceptShift, "Equation intercept (residual) shift",
                         8, 22, 220));
    c.push_back(
        pageItem(ControlKind::radio, variableShift, "Endogenous variable shift", 8, 36, 220));
    c.push_back(pageItem(ControlKind::radio, noFactor, "None - do no use specified add factor", 8,
                         50, 220));
    c.push_back(pageItem(ControlKind::staticText, -1, "Default add factor: ", 8, 70, 90));
    c.push_back(pageItem(ControlKind::staticText, factorName, "", 100, 70, 170));
    c.push_back(pageItem(ControlKind::staticText, -1, "Override factor:", 8, 84, 90));
    c.push_back(pageItem(ControlKind::staticText, factorOverrideName, "", 100, 84, 170));
    c.push_back(pageItem(ControlKind::check, useFactorOverride, "Use override ", 8, 100, 120));
    c.push_back(pageItem(ControlKind::pushButton, initializeFactor, "Initialize Active Add Factor",
                         8, 118, 140, 14));
    return form;
}

// The busy cursor while it lives.
class BusyScope {
public:
    // Pushing in the constructor and popping in the destructor keeps the two calls paired on each
    // way out of a block, including an early return.
    BusyScope() { platform::busyCursor().pushBusy(); }
    ~BusyScope() { platform::busyCursor().popBusy(); }
    // Copying is forbidden because a copy would pop the cursor a second time for a single push.
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

// Called after a change has been stored, so that open workfile windows draw the new state.
void refreshWindows()
{
    windowHook().refreshWorkfileWindows();
}

// The variable's kind-0 series is in the current workfile.
bool workfileHasSeries(const vstring &name)
{
    // Gives false when there is no current workfile, and also when the name belongs to an object
    // that is not a series.
    workfile *wf = currentWorkfile();
    return wf && dynamic_cast<series *>(wf->findObject(name, 0, false)) != nullptr;
}

} // namespace

// Must run before a page is built, because the pages ask for their templates by name; both
// functions that open a sheet call it first. The initializer of the static runs once per process,
// so later calls cost nothing and register nothing twice.
void registerPropertyPageTemplates()
{
    static const bool registered = [] {
        for (const DialogTemplate &form :
             {exogenousTemplate(), equationTemplate(), endogenousTemplate(), addFactorTemplate()})
            platform::registerDialogTemplate(form);
        return true;
    }();
    (void)registered;
}

// ---- The sheet ------------------------------------------------------------------------------

TBreakFocusSheet::TBreakFocusSheet(platform::Window *parent, int startPage)
    : PropertySheet(parent, "Properties"), startPage_(startPage)
{
}

TBreakFocusSheet::~TBreakFocusSheet()
{
    // A page may leave the dialog owner set to this sheet, as the add factor page does when the
    // type changes. Clearing it here keeps later dialogs from taking a destroyed window as their
    // parent.
    dialogOwner() = nullptr;
}

bool TBreakFocusSheet::SetupWindow()
{
    if (!PropertySheet::SetupWindow())
        return false;
    // The start page is chosen after the base class has set up the sheet. Page 0 needs no call,
    // and a number past the last page is ignored, which leaves the sheet on its first view.
    if (startPage_ > 0 && startPage_ < pageCount())
        (void)selectPage(startPage_);
    return true;
}

// ---- The Exogenous Series page --------------------------------------------------------------

ExogSpecPage::ExogSpecPage(Model &model, ModSeries &variable)
    : PropertyPage("ExogSeriesSpec"), model_(model), variable_(variable)
{
    // The field shows the text in lower case, and a variable without one shows NA, which the
    // page's label describes as non-stochastic. openExogenousProperties turns both steps back when
    // the sheet closes.
    std::string text = variable.uncertaintyText().toStdString();
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    uncertainty_ = text.empty() ? std::string("NA") : text;
    addCommand(exogpage::useOverride, [this] { setOverride(); });
    addCommand(exogpage::initializeOverride, [this] { this->initializeOverride(); });
    addCommand(exogpage::controlSearch, [this] {
        // The search dialog opens over the sheet for as long as the owner is set. The owner is put
        // back to null afterwards, and an error left by the search is shown on this page.
        dialogOwner() = sheet();
        model_.openControlSearchDialog(&variable_);
        dialogOwner() = nullptr;
        showPendingError();
    });
}

bool ExogSpecPage::SetupWindow()
{
    if (!PropertyPage::SetupWindow())
        return false;
    fill();
    // The uncertainty text follows each keystroke.
    if (auto *field = dynamic_cast<platform::Edit *>(control(exogpage::uncertainty)))
        field->onEdited([this, field] {
            // The text goes straight into the variable, cut to 127 characters, without waiting for
            // OK. That is why openExogenousProperties saves the old text before the sheet opens
            // and restores it on Cancel.
            uncertainty_ = field->text().substr(0, 127);
            variable_.setUncertaintyText(vstring(std::string_view(uncertainty_)));
        });
    return true;
}

void ExogSpecPage::exchange(platform::Transfer &transfer)
{
    // Shown once; the edits are read as they are typed.
    if (transfer.direction() == platform::Transfer::Direction::toControls)
        transfer.edit(exogpage::uncertainty, uncertainty_, 128);
}

// A missing control, or one that is not a button, counts as unchecked.
bool ExogSpecPage::checked(int id) const
{
    auto *box = dynamic_cast<platform::Button *>(control(id));
    return box && box->isChecked();
}

void ExogSpecPage::fill()
{
    const auto setText = [this](int id, const vstring &text) {
        if (platform::Window *shown = control(id))
            shown->setCaption(text.toStdString());
    };
    setText(exogpage::scenarioName, model_.activeScenarioName());
    setText(exogpage::actualName, variable_.nameText());
    // Kind 5 names the override series, the same kind that initializeOverride makes, so the name
    // is shown before the override is switched on or the series exists.
    setText(exogpage::overrideName, variable_.seriesName(5));
    // The box follows the active scenario's bit alone. A variable overridden just in the alternate
    // scenario shows as unchecked.
    if (auto *box = dynamic_cast<platform::Button *>(control(exogpage::useOverride)))
        box->setChecked((variable_.overrideFlags() & overriddenInActive) != 0);
}

// Runs when the check box is clicked. It brings the active scenario's override list in line with
// the box, then the variable's flag, and offers to create a series that the override needs but the
// workfile lacks.
void ExogSpecPage::setOverride()
{
    const Scenario *active = model_.activeScenario();
    if (active && active->isProtected()) {
        (void)showQuestionDialogOver(
            this, "Exclamation",
            active->name + " is write protected - Overrides can not be modified.\n\r\n\rTo "
                           "modify Overrides you must change the Active Scenario in Solve Options.",
            0);
        // The click has already changed the box, so the page is filled again to show the state
        // that was kept.
        fill();
        return;
    }
    const bool on = checked(exogpage::useOverride);
    const bool was = (variable_.overrideFlags() & overriddenInActive) != 0;
    // The flag changes when the box differs from it and the model accepted the edit of its list.
    // This order keeps list and flag in agreement when the edit is turned down.
    if (on != was && model_.setOverridden(variable_.nameText(), on)) {
        // Just the active scenario's bit is touched. Flags of 3, overridden in both scenarios,
        // become 2 when the box is cleared, and the alternate scenario keeps its override.
        variable_.setOverrideFlags(on ? variable_.overrideFlags() | overriddenInActive
                                      : variable_.overrideFlags() & ~overriddenInActive);
        // The name must be read after the flag is set, because kind 0 follows the flag. For GOV in
        // a scenario with alias _1 it is then GOV_1, the series to look for.
        const vstring name = variable_.seriesName(0);
        if (on && !workfileHasSeries(name) &&
            showQuestionDialogOver(this, "YNQuestion",
                                   vstring("The override series ") + name.upperCased() +
                                       " does not exit.\r\nCreate it?",
                                   0) == answerYes) {
            // Creating the series also marks the model, refreshes the windows and fills the page,
            // so the steps below are skipped.
            initializeOverride();
            return;
        }
    }
    model_.markModified();
    refreshWindows();
    fill();
}

// Makes the override series from the actual one and switches the override on. It serves both the
// button and the Yes answer in setOverride.
void ExogSpecPage::initializeOverride()
{
    // The actual series has to be fetched first, because it is handed to the next call as the
    // source for the override series.
    series *actual = variable_.getSeries(actualSeriesKind, false, false, nullptr);
    series *made = variable_.getSeries(5, false, true, actual);
    if (!actual)
        actual = variable_.getSeries(actualSeriesKind, true, false, nullptr);
    // Nothing is switched on unless both series are there and no error is pending. A failure goes
    // past this block to the release and the error message below.
    if (actual && made && !errorPending()) {
        showStatusMessage(made->nameText() + " initialized");
        if (!errorPending()) {
            (void)model_.setOverridden(variable_.nameText(), true);
            variable_.setOverrideFlags(variable_.overrideFlags() | overriddenInActive);
            fill();
        }
        made->markModified();
        model_.markModified();
        refreshWindows();
    }
    // Runs on success and failure alike, and after the last use of both series pointers. Code
    // added to this method should use them above this line.
    variable_.releaseSeries();
    showPendingError();
}

// Gives the sheet's result, where 1 means OK. It gives 2 without opening anything when an error is
// already pending, so that the error is not buried under a dialog.
int openExogenousProperties(Model &model, ModSeries &variable)
{
    if (errorPending())
        return 2;
    registerPropertyPageTemplates();
    // The page edits the variable and the active scenario while it is open, so the old values are
    // saved first. Without them Cancel would have nothing to go back to.
    const int savedFlags = variable.overrideFlags();
    const vstring savedUncertainty = variable.uncertaintyText();
    Scenario *active = model.activeScenario();
    const vstring savedOverrides = active ? active->overrideList : vstring();
    // The model's own window is preferred as parent, then the current dialog owner, then the
    // command window, so the sheet can open for a model that has no window.
    auto *parent = dynamic_cast<platform::Window *>(model.window());
    if (!parent)
        parent = dialogOwner();
    if (!parent)
        parent = platform::shellWindows().commandWindow;
    const int result = executeDialog([&] {
        TBreakFocusSheet sheet(parent, 0);
        sheet.addPage(new ExogSpecPage(model, variable));
        return sheet.Execute();
    });
    // Any result but OK puts back the flags, the uncertainty text and the override list. Values
    // already written to an override series are not taken back here.
    if (result != 1) {
        variable.setOverrideFlags(savedFlags);
        variable.setUncertaintyText(savedUncertainty);
        if (active)
            active->overrideList = savedOverrides;
    }
    // The stored form is in upper case without blanks, and NA is stored as an empty text: " na "
    // becomes empty and " 0.5 " becomes "0.5". This runs after Cancel as well, so the restored
    // text gets the same form.
    std::string kept;
    for (char c : variable.uncertaintyText().upperCased().toStdString())
        if (c != ' ')
            kept += c;
    variable.setUncertaintyText(kept == "NA" ? vstring() : vstring(std::string_view(kept)));
    refreshWindows();
    return result;
}

// ---- The equation pages ---------------------------------------------------------------------

bool listHasName(const vstring &list, const vstring &name, vstring &argument)
{
    // The argument is emptied before the search, so a caller that gets false does not read a value
    // left from an earlier lookup.
    argument = vstring();
    const std::string text = list.toStdString();
    const std::string wanted = name.upperCased().toStdString();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        // Blanks after the last word leave nothing to find, and the search ends here without a
        // match.
        if (start == std::string::npos)
            break;
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        std::string inside;
        if (const std::size_t open = word.find('('); open != std::string::npos) {
            inside = word.substr(open + 1);
            if (!inside.empty() && inside.back() == ')')
                inside.pop_back();
            word.resize(open);
        }
        if (vstring(std::string_view(word)).upperCased().toStdString() == wanted) {
            argument = vstring(std::string_view(inside));
            return true;
        }
        at = end;
    }
    return false;
}

namespace {

// The name of a variable; empty for none.
vstring nameOf(const ModSeries *variable)
{
    // Lets the pages show an equation that has no endogenous variable; its name comes out empty.
    return variable ? variable->nameText() : vstring();
}

// A number in the best-fitting form of at most 10 characters; "NA" for NA.
std::string shortNumber(double value)
{
    return isNA(value) ? std::string("NA")
                       : std::string(formatNumberDigits(value, -10, 0).trimmed().view());
}

// The Equation page's text of an equation: for a linked one the object and
// when it was estimated, then the compiled text in lower case, then the
// linked coefficients and the estimate's standard error.
vstring equationDescription(const EqNode &node)
{
    std::string text;
    // The heading needs both a time stamp and a source name. An equation typed into the model has
    // no such source and starts directly with its compiled text.
    if (node.sourceStamp != 0 && !node.sourceName.isEmpty()) {
        std::string type = typeName(node.sourceType).toStdString();
        // The loop starts at the second letter, so a type name in capitals keeps its first one:
        // EQUATION becomes Equation.
        for (std::size_t i = 1; i < type.size(); ++i)
            if (type[i] >= 'A' && type[i] <= 'Z')
                type[i] = static_cast<char>(type[i] - 'A' + 'a');
        const auto stamp = static_cast<std::time_t>(node.sourceStamp);
        text += type + ": " + node.sourceName.toStdString() + " estimated on " +
                formatDate(stamp).toStdString() + " - " + formatTimeOfDay(stamp).toStdString() +
                "\r\n\r\n";
    }
    std::string compiled = node.equation.text().toStdString();
    std::transform(compiled.begin(), compiled.end(), compiled.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    text += compiled + "\r\n";
    // Coefficients are listed for equations that come from another object and use its
    // coefficients. They are labelled from 1 but read from 0, so @coef(1) shows value 0.
    if (node.sourceType != memberInline && node.equation.sourceCoefficients())
        for (int i = 1; i <= node.equation.ownCoefficientCount(); ++i)
            text += "\r\n  @coef(" + std::to_string(i) +
                    ") = " + shortNumber(node.equation.ownCoefficientValue(i - 1));
    // An NA standard error means there is none to report, and the line is left out.
    if (!isNA(node.estimatedSE))
        text += "\r\n\r\n  Estimated S.E. = " + shortNumber(node.estimatedSE);
    return vstring(std::string_view(text));
}

// A page of the equation sheet over the shared state.
class EquationSheetPage : public platform::PropertyPage {
public:
    EquationSheetPage(const char *templateName, EqSheetState &state)
        : PropertyPage(templateName), state_(state)
    {
    }
    // The pages share one state, and another page may have changed it since this one was last
    // shown, for instance by choosing another equation. Filling on each activation keeps a page
    // from showing the previous equation.
    void SetActive() override { fill(); }
    virtual void fill() = 0;

protected:
    // The page is filled once its controls exist. Derived pages attach their edit handlers after
    // calling this, so the first fill is not taken for typing.
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        fill();
        return true;
    }
    Model &model() const { return *state_.model; }
    // There must be a current equation when this is called. After an edit that leaves the member
    // without equations the pointer is null, so code that can run then has to test state_.current
    // first.
    EqNode &equation() const { return *state_.current; }
    void show(int id, const vstring &text)
    {
        if (platform::Window *shown = control(id))
            shown->setCaption(text.toStdString());
    }
    bool checked(int id) const
    {
        auto *box = dynamic_cast<platform::Button *>(control(id));
        return box && box->isChecked();
    }
    void setChecked(int id, bool on)
    {
        if (auto *box = dynamic_cast<platform::Button *>(control(id)))
            box->setChecked(on);
    }
    // The handler runs on each keystroke in the edit.
    void onEdited(int id, std::function<void()> handler)
    {
        if (auto *field = dynamic_cast<platform::Edit *>(control(id)))
            field->onEdited(std::move(handler));
    }
    std::string fieldText(int id) const
    {
        auto *field = dynamic_cast<platform::Edit *>(control(id));
        return field ? field->text() : std::string();
    }
    void enable(int id, bool on)
    {
        if (platform::Window *shown = control(id))
            shown->enableWindow(on);
    }
    // The refusal of a write-protected active scenario; true when refused.
    bool refusedAsProtected(const char *what)
    {
        // The click or keystroke has already changed the control, so after a refusal the page is
        // filled again from the model. Without an active scenario nothing is refused. The argument
        // names the list in the message, such as "Excludes".
        const Scenario *active = model().activeScenario();
        if (!active || !active->isProtected())
            return false;
        (void)showQuestionDialogOver(this, "Exclamation",
                                     active->name + " is write protected - " + what +
                                         " can not be modified. \n\r\n\rTo modify " + what +
                                         " you must change the Active Scenario in Solve Options.",
                                     0);
        fill();
        return true;
    }

    // The state belongs to openEquationProperties, which declares it before the sheet, so it
    // outlives the pages that refer to it.
    EqSheetState &state_;
};

class ModEqProperties final : public EquationSheetPage {
public:
    explicit ModEqProperties(EqSheetState &state) : EquationSheetPage("ModEqMain", state)
    {
        addCommand(eqpage::endogenousList, [this] { chooseEquation(); });
        // Both radio buttons run the same handler, since it reads the identity button and does not
        // depend on which one was clicked.
        addCommand(eqpage::stochastic, [this] { identityClicked(); });
        addCommand(eqpage::identity, [this] { identityClicked(); });
        addCommand(eqpage::editSpecification, [this] { editSpecification(); });
    }
    // The member's line in the SpecEdit dialog until it reads or Cancel puts
    // the member back; an emptied line leaves it without equations and the
    // sheet closes as with OK.
    void editSpecification()
    {
        ModNode *member = equation().owner;
        if (!member)
            return;
        // The buffer lives outside the loop, so after a failed attempt the dialog opens again with
        // the text the user typed and not with the member's old line.
        std::string buffer = member->text.toStdString();
        // The add factor lines must be written while the member still has its equations. They are
        // used below to give the newly read equations their factors back.
        const std::vector<vstring> savedAddLines = member->writeLines(true);
        const vstring savedText = member->text;
        const int savedKind = member->kind;
        const vstring savedDescription = member->description;
        const vstring savedLinkName = member->linkName;
        // The variables are released from their roles before the equations are detached. Otherwise
        // one that the new line no longer mentions would still count as endogenous or as an add
        // factor.
        for (const auto &node : member->equations) {
            if (node->endogenous)
                node->endogenous->setVariableKind(unusedVariable);
            if (node->addFactor)
                node->addFactor->setVariableKind(unusedVariable);
        }
        // The old equations are moved aside and not destroyed, so Cancel can put back the very
        // same objects.
        std::vector<std::unique_ptr<EqNode>> detached = std::move(member->equations);
        member->equations.clear();
        registerModelDialogTemplates();
        bool cancelled = false;
        for (;;) {
            // Each round starts from an empty member, which drops what a failed attempt left
            // behind. It also wipes the old contents, so they have to be saved before the loop.
            member->clear();
            ModLineEditDialog dialog(this, "SpecEdit", buffer);
            if (dialog.Execute() != 1) {
                member->text = savedText;
                member->equations = std::move(detached);
                member->kind = savedKind;
                member->description = savedDescription;
                member->linkName = savedLinkName;
                cancelled = true;
                break;
            }
            if (!buffer.empty()) {
                member->text = vstring(std::string_view(buffer));
                model().parseMember(*member);
                member->buildDescription();
                // Factors go back just onto a member that was read without error. A member in
                // error takes the message and another round of the dialog instead.
                if (member->kind != memberError)
                    model().restoreAddFactors(*member, savedAddLines, true, false);
            } else {
                // An emptied line is not an error. As a comment the member passes the test below,
                // the loop ends, and the member has no equations.
                member->kind = memberComment;
            }
            model().markModified();
            refreshWindows();
            if (member->kind != memberError)
                break;
            (void)showQuestionDialogOver(this, "ErrorBox", member->errorText, 0);
        }
        {
            const BusyScope busy;
            // The compile is needed after Cancel too, because the variables were marked unused
            // before the dialog opened. The block keeps the busy cursor to this step alone.
            model().finishCompile(true);
        }
        // The current equation is replaced before the detached ones are destroyed below, so the
        // pages do not keep a pointer to an equation that is gone.
        state_.current = member->equations.empty() ? nullptr : member->equations.front().get();
        if (!cancelled) {
            state_.selected = 0;
            detached.clear();
            // Both marks are needed: anythingChanged makes the closing code act at all, and
            // textChanged makes Cancel on the sheet read the member again from its saved lines.
            state_.textChanged = state_.anythingChanged = true;
        }
        refreshWindows();
        if (state_.current)
            fill();
        else if (auto *owner = dynamic_cast<platform::Dialog *>(sheet()))
            owner->EndDialog(1);
    }
    void fill() override
    {
        using namespace eqpage;
        const EqNode &node = equation();
        // Equations are numbered from 0 and shown from 1. A negative number means the equation has
        // none, and the heading stays empty.
        show(equationGroup,
             node.equationNumber >= 0
                 ? vstring("Equation ") + vstring(std::to_string(node.equationNumber + 1))
                 : vstring());
        // With a member the list offers all its equations in order, so a position in the list is
        // also an index into them. Without one it shows the current equation alone, and
        // chooseEquation ignores a selection.
        if (auto *list = dynamic_cast<platform::DropDownList *>(control(endogenousList))) {
            list->clear();
            if (state_.member)
                for (const auto &each : state_.member->equations)
                    list->addItem(nameOf(each->endogenous).upperCased().toStdString());
            else
                list->addItem(nameOf(node.endogenous).upperCased().toStdString());
            (void)list->select(state_.selected);
        }
        const ModNode *owner = node.owner;
        // A link's text starts with a colon, which is skipped: ":eq1" shows as EQ1. The min keeps
        // the start within an empty text, where substr would throw.
        show(linkName, owner && owner->isLink()
                           ? vstring(owner->text.view().substr(
                                         std::min<std::size_t>(1, owner->text.length())))
                                 .upperCased()
                           : vstring("None"));
        show(equationText, equationDescription(node));
        setChecked(identity, node.identity != 0);
        setChecked(stochastic, node.identity == 0);
        if (auto *field = dynamic_cast<platform::Edit *>(control(innovationSD)))
            field->setFieldText(shortNumber(node.innovationSD));
        // An identity has no random innovation, so its standard deviation can not be edited.
        enable(innovationSD, node.identity == 0);
    }

protected:
    bool SetupWindow() override
    {
        if (!EquationSheetPage::SetupWindow())
            return false;
        onEdited(eqpage::innovationSD, [this] { readStandardDeviation(); });
        return true;
    }

private:
    // The standard deviation's text, read on each keystroke: a number (or
    // NA) becomes the equation's innovationSD, any other text NA.
    void readStandardDeviation()
    {
        // Typing can still be reported while the sheet closes after its last equation was removed,
        // so the handler stops when there is no equation to store into.
        if (!state_.current)
            return;
        const std::string typed = fieldText(eqpage::innovationSD).substr(0, 127);
        const std::string trimmedText(vstring(std::string_view(typed)).trimmed().view());
        // "0.5" is stored as 0.5, while "abc", "na" and other text that is not a number become NA.
        // The field itself is not rewritten, so a half-typed number is not disturbed.
        equation().innovationSD =
            isNumberText(typed) &&
                    vstring(std::string_view(trimmedText)).upperCased() != vstring("NA")
                ? toNumber(trimmedText)
                : naValue;
        state_.textChanged = state_.anythingChanged = true;
    }

    void chooseEquation()
    {
        auto *list = dynamic_cast<platform::DropDownList *>(control(eqpage::endogenousList));
        const int at = list ? list->selected() : -1;
        // Covers a missing list, no selection (-1), a sheet opened without a member, and a
        // position past the member's equations.
        if (!state_.member || at < 0 || at >= static_cast<int>(state_.member->equations.size()))
            return;
        state_.selected = at;
        // Moves the shared pointer; the member goes on owning the equation. The other pages take
        // up the new choice when they are next activated.
        state_.current = state_.member->equations[static_cast<std::size_t>(at)].get();
        fill();
    }
    void identityClicked()
    {
        equation().identity = checked(eqpage::identity) ? 1 : 0;
        // Marking the text as changed makes Cancel read the member again from its saved lines,
        // which undoes the new identity setting.
        state_.textChanged = state_.anythingChanged = true;
        fill();
    }
};

class ModEqEndog final : public EquationSheetPage {
public:
    explicit ModEqEndog(EqSheetState &state) : EquationSheetPage("ModEqEndog", state)
    {
        addCommand(eqpage::exclude, [this] { excludeClicked(); });
        addCommand(eqpage::track, [this] { trackClicked(); });
        addCommand(eqpage::trace, [this] { traceClicked(); });
    }

protected:
    bool SetupWindow() override
    {
        if (!EquationSheetPage::SetupWindow())
            return false;
        onEdited(eqpage::excludeSample, [this] {
            // Each keystroke stores the sample but does not fill the page. Filling here would
            // write into the field being typed in, and an emptied field would at once turn into
            // @ALL.
            if (!refusedAsProtected("Excludes"))
                storeExclude();
        });
        return true;
    }

public:
    void fill() override
    {
        using namespace eqpage;
        const ModSeries *variable = equation().endogenous;
        const vstring name = nameOf(variable);
        show(eqpage::scenarioName, model().activeScenarioName());
        show(actualName, name);
        show(solvedName,
             variable ? variable->seriesName(variable->mainSeriesKind(false)) : vstring());
        const Scenario *active = model().activeScenario();
        vstring argument;
        // The active scenario is tested first, so without one the equation shows as not excluded
        // and the argument stays empty.
        const bool excluded = active && listHasName(active->excludeList, name, argument);
        setChecked(exclude, excluded);
        std::string sampleText = argument.toStdString();
        sampleText.erase(std::remove(sampleText.begin(), sampleText.end(), '"'), sampleText.end());
        // @ALL stands for an exclusion without a sample, and it is also shown, disabled, while the
        // equation is not excluded. Storing @ALL puts the bare name in the list, so the display
        // and the list agree.
        if (auto *field = dynamic_cast<platform::Edit *>(control(excludeSample)))
            field->setFieldText(!excluded || sampleText.empty() ? std::string("@ALL") : sampleText);
        enable(excludeSample, excluded);
        setChecked(track, equation().tracked != 0);
        setChecked(trace, equation().traced != 0);
    }

private:
    void excludeClicked()
    {
        if (refusedAsProtected("Excludes"))
            return;
        storeExclude();
        fill();
    }
    // The exclusion as the page shows it: the check box, and the sample
    // while excluded.
    void storeExclude()
    {
        // Clearing the box passes an empty sample with the name, which takes the entry out of the
        // list. The change reaches the active scenario at once, and openEquationProperties
        // restores the list on Cancel.
        const bool on = checked(eqpage::exclude);
        const std::string sampleText = on ? fieldText(eqpage::excludeSample).substr(0, 4096) : "";
        (void)model().setExcluded(nameOf(equation().endogenous),
                                  vstring(std::string_view(sampleText)), on);
        state_.anythingChanged = true;
    }
    void trackClicked()
    {
        const bool on = checked(eqpage::track);
        // The model may turn the change down, for example when the user answers No to the question
        // about Track All. The equation's flag then stays, and the box is set back to match it.
        if (model().setTracked(nameOf(equation().endogenous), on)) {
            equation().tracked = on ? 1 : 0;
            model().markModified();
            refreshWindows();
        } else {
            setChecked(eqpage::track, equation().tracked != 0);
        }
        state_.anythingChanged = true;
    }
    void traceClicked()
    {
        const bool on = checked(eqpage::trace);
        // The traced list is edited first, and the equation's flag follows when that worked.
        // Otherwise the box returns to the flag's value.
        if (model().setTraced(nameOf(equation().endogenous), on)) {
            equation().traced = on ? 1 : 0;
            model().markModified();
            refreshWindows();
        } else {
            setChecked(eqpage::trace, equation().traced != 0);
        }
        state_.anythingChanged = true;
    }
};

class ModEqAddFactor final : public EquationSheetPage {
public:
    explicit ModEqAddFactor(EqSheetState &state) : EquationSheetPage("ModEqAdd", state)
    {
        // The three buttons share one handler, which finds the type from their states, so a click
        // on any of them is treated alike.
        for (int id : {eqpage::interceptShift, eqpage::variableShift, eqpage::noFactor})
            addCommand(id, [this] { setType(); });
        addCommand(eqpage::useFactorOverride, [this] { setOverride(); });
        addCommand(eqpage::initializeFactor, [this] {
            model().initializeAddFactor(equation());
            showPendingError();
        });
    }
    void fill() override
    {
        using namespace eqpage;
        const EqNode &node = equation();
        show(eqpage::scenarioName, model().activeScenarioName());
        // A type counts just when a factor is attached. An equation with type 1 but no factor
        // shows as having none, which also covers an attachment that failed.
        const bool intercept = node.addFactor && node.addFactorType == 1;
        const bool shift = node.addFactor && node.addFactorType == 2;
        setChecked(interceptShift, intercept);
        setChecked(variableShift, shift);
        setChecked(noFactor, !intercept && !shift);
        const bool attached = intercept || shift;
        show(factorName, attached ? node.addFactor->seriesName(actualSeriesKind) : vstring("None"));
        show(factorOverrideName, attached ? node.addFactor->seriesName(5) : vstring("None"));
        // The test of attached comes first and guards the pointer, since both ways of being
        // attached require a factor.
        setChecked(useFactorOverride,
                   attached && (node.addFactor->overrideFlags() & overriddenInActive) != 0);
        enable(useFactorOverride, attached);
        enable(initializeFactor, attached);
    }

private:
    void setType()
    {
        using namespace eqpage;
        // Gives 1 for the intercept shift, 2 for the variable shift and 0 for none. The factor is
        // named after the endogenous variable, so GDP gets GDP_A, and type 0 passes an empty name,
        // which leaves the equation without a factor.
        const int type = checked(interceptShift) ? 1 : checked(variableShift) ? 2 : 0;
        const vstring name =
            type == 0 ? vstring() : nameOf(equation().endogenous).upperCased() + "_A";
        equation().addFactorType = type;
        model().setAddFactorName(equation(), name);
        // Later questions should open over this sheet. The owner stays set when the handler
        // returns, and the sheet's destructor clears it.
        dialogOwner() = sheet();
        if (errorPending()) {
            showPendingError();
            setChecked(interceptShift, false);
            setChecked(variableShift, false);
            setChecked(noFactor, true);
        } else {
            offerSeries();
            refreshWindows();
            // This mark makes Cancel read the member again from its saved lines, which is how a
            // factor attached here is removed.
            state_.addFactorChanged = true;
        }
        fill();
        state_.anythingChanged = true;
    }
    void setOverride()
    {
        if (refusedAsProtected("Overrides"))
            return;
        ModSeries *factor = equation().addFactor;
        const bool on = checked(eqpage::useFactorOverride);
        // Acts when there is a factor, the box differs from its flag and the model accepted the
        // list edit. The name goes on the same override list that exogenous variables use.
        if (factor && on != ((factor->overrideFlags() & overriddenInActive) != 0) &&
            model().setOverridden(factor->nameText(), on)) {
            factor->setOverrideFlags(on ? factor->overrideFlags() | overriddenInActive
                                        : factor->overrideFlags() & ~overriddenInActive);
            // The series is offered after the flag has changed, because the name it looks for
            // follows the flag: GDP_A without an override, and with one the name for the active
            // scenario.
            offerSeries();
            model().markModified();
            refreshWindows();
            state_.anythingChanged = true;
        }
        fill();
    }
    // Looks for the series the factor uses now and, if the workfile lacks it, asks whether to
    // create it. Answering anything but Yes leaves the factor attached without a series.
    void offerSeries()
    {
        ModSeries *factor = equation().addFactor;
        if (!factor)
            return;
        const vstring name = factor->seriesName(0).upperCased();
        if (workfileHasSeries(name))
            return;
        if (showQuestionDialogOver(this, "YNQuestion",
                                   vstring("The add factor series ") + name +
                                       " does not exit.\r\nCreate it?",
                                   0) != answerYes)
            return;
        workfile *wf = currentWorkfile();
        if (!wf)
            return;
        auto made = std::make_unique<series>(name, true, true);
        // On an error the unique_ptr deletes the new series when the method ends. Releasing it
        // without this test would leave a failed object with no owner.
        if (errorPending())
            showPendingError();
        else
            (void)made.release(); // the workfile's, by its name
    }
};

} // namespace

// Gives the sheet's result, or 2 when an error was already pending and nothing was opened. Editing
// the specification destroys the equations it replaces, so a caller should not use the equation it
// passed in after this returns.
int openEquationProperties(Model &model, EqNode &equation, int startPage, ModNode *member)
{
    if (errorPending())
        return 2;
    registerPropertyPageTemplates();
    Scenario *active = model.activeScenario();
    // The pages write to the scenario's lists and to the solve options as soon as a control
    // changes. These copies, taken before the sheet opens, are what Cancel goes back to.
    const vstring savedExcludes = active ? active->excludeList : vstring();
    const vstring savedOverrides = active ? active->overrideList : vstring();
    const vstring savedTracked = model.solveSpec().trackedList;
    const vstring savedTraced = model.solveSpec().tracedList;
    ModNode *owner = equation.owner;
    // The member's lines must be taken before any page can change it. An equation without an owner
    // has no lines to save.
    const std::vector<vstring> savedLines =
        owner ? owner->writeLines(false) : std::vector<vstring>();
    EqSheetState state;
    state.model = &model;
    state.member = member;
    state.current = &equation;
    auto *parent = dynamic_cast<platform::Window *>(model.window());
    if (!parent)
        parent = dialogOwner();
    if (!parent)
        parent = platform::shellWindows().commandWindow;
    // The order of the pages fixes their numbers: 0 is the equation, 1 the endogenous variable and
    // 2 the add factor. Start pages given by callers depend on it, as in openVariableProperties.
    const int result = executeDialog([&] {
        TBreakFocusSheet sheet(parent, startPage);
        sheet.addPage(new ModEqProperties(state));
        sheet.addPage(new ModEqEndog(state));
        sheet.addPage(new ModEqAddFactor(state));
        return sheet.Execute();
    });
    // A sheet that changed nothing leaves the model unmarked and is not followed by a compile,
    // whichever way it was closed.
    if (state.anythingChanged) {
        const BusyScope busy;
        if (result != 1) {
            if (active) {
                active->excludeList = savedExcludes;
                active->overrideList = savedOverrides;
            }
            model.solveSpec().trackedList = savedTracked;
            model.solveSpec().tracedList = savedTraced;
            // Restoring the lists is not enough when the equation itself or its factor was
            // changed; then the member is rebuilt and the model compiled again. Otherwise the
            // lighter steps in the else branch are enough.
            if (state.textChanged || state.addFactorChanged) {
                // The member read again from its saved lines: its text, its
                // factors (one attached here goes) and its innovation settings.
                if (owner && model.members().indexOf(owner) >= 0)
                    model.restoreAddFactors(*owner, savedLines, false, true);
                model.finishCompile(true);
            } else {
                model.dropUnusedVariables();
                model.variables().countKinds();
                // The lists are back in their old state, but the flags on the variables and
                // equations still show the cancelled choices. Applying the scenario flags derives
                // them again from the lists.
                model.applyScenarioFlags();
            }
        } else {
            // Detaching a factor or editing the line can leave variables that nothing uses. They
            // are dropped before the kinds are counted, so the counts cover just what remains.
            model.dropUnusedVariables();
            model.variables().countKinds();
        }
        model.markModified();
        refreshWindows();
    }
    return result;
}

// Chooses the sheet from the variable's kind. An endogenous variable and an add factor both lead
// to their equation, opened at page 1 or page 2.
int openVariableProperties(Model &model, ModSeries &variable)
{
    switch (variable.variableKind()) {
    case exogenousVariable:
        return openExogenousProperties(model, variable);
    case endogenousVariable:
    case addFactorVariable:
        // A variable whose link is missing or is not an equation opens nothing and gives 2. No
        // member is passed on, so the sheet shows this equation alone.
        if (auto *node = dynamic_cast<EqNode *>(variable.equationLink()))
            return openEquationProperties(
                model, *node, variable.variableKind() == endogenousVariable ? 1 : 2, nullptr);
        return 2;
    default:
        return 2;
    }
}

} // namespace zolvin
