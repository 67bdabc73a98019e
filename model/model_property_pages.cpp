// model_property_pages.cpp: the Exogenous Series page of a model variable and its sheet.
#include "model/model_property_pages.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;

platform::ControlTemplate pageItem(ControlKind kind, int id, const char *text, int left, int top,
                                   int width, int height = 12)
{
    return {kind, id, text, {left, top, left + width, top + height}};
}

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

void refreshWindows()
{
    windowHook().refreshWorkfileWindows();
}

// The variable's kind-0 series is in the current workfile.
bool workfileHasSeries(const vstring &name)
{
    workfile *wf = currentWorkfile();
    return wf && dynamic_cast<series *>(wf->findObject(name, 0, false)) != nullptr;
}

} // namespace

void registerPropertyPageTemplates()
{
    static const bool registered = [] {
        platform::registerDialogTemplate(exogenousTemplate());
        return true;
    }();
    (void)registered;
}

// ---- The sheet ------------------------------------------------------------------------------

TBreakFocusSheet::TBreakFocusSheet(platform::Window *parent, int startPage)
    : PropertySheet(parent, "Properties"), startPage_(startPage)
{
}

bool TBreakFocusSheet::SetupWindow()
{
    if (!PropertySheet::SetupWindow())
        return false;
    if (startPage_ > 0 && startPage_ < pageCount())
        (void)selectPage(startPage_);
    return true;
}

// ---- The Exogenous Series page --------------------------------------------------------------

ExogSpecPage::ExogSpecPage(Model &model, ModSeries &variable)
    : PropertyPage("ExogSeriesSpec"), model_(model), variable_(variable)
{
    std::string text = variable.uncertaintyText().toStdString();
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    uncertainty_ = text.empty() ? std::string("NA") : text;
    addCommand(exogpage::useOverride, [this] { setOverride(); });
    addCommand(exogpage::initializeOverride, [this] { this->initializeOverride(); });
    addCommand(exogpage::controlSearch, [this] {
        model_.openControlSearchDialog(&variable_);
        showPendingError();
    });
}

bool ExogSpecPage::SetupWindow()
{
    if (!PropertyPage::SetupWindow())
        return false;
    fill();
    return true;
}

void ExogSpecPage::exchange(platform::Transfer &transfer)
{
    transfer.edit(exogpage::uncertainty, uncertainty_, 128);
    if (transfer.direction() == platform::Transfer::Direction::fromControls)
        variable_.setUncertaintyText(vstring(std::string_view(uncertainty_)));
}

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
    setText(exogpage::overrideName, variable_.seriesName(5));
    if (auto *box = dynamic_cast<platform::Button *>(control(exogpage::useOverride)))
        box->setChecked((variable_.overrideFlags() & overriddenInActive) != 0);
}

void ExogSpecPage::setOverride()
{
    const Scenario *active = model_.activeScenario();
    if (active && active->isProtected()) {
        (void)showQuestionDialogOver(
            this, "Exclamation",
            active->name + " is write protected - Overrides can not be modified.\n\r\n\rTo "
                           "modify Overrides you must change the Active Scenario in Solve Options.",
            0);
        fill();
        return;
    }
    const bool on = checked(exogpage::useOverride);
    const bool was = (variable_.overrideFlags() & overriddenInActive) != 0;
    if (on != was && model_.setOverridden(variable_.nameText(), on)) {
        variable_.setOverrideFlags(on ? variable_.overrideFlags() | overriddenInActive
                                      : variable_.overrideFlags() & ~overriddenInActive);
        const vstring name = variable_.seriesName(0);
        if (on && !workfileHasSeries(name) &&
            showQuestionDialogOver(this, "YNQuestion",
                                   vstring("The override series ") + name.upperCased() +
                                       " does not exit.\r\nCreate it?",
                                   0) == answerYes) {
            initializeOverride();
            return;
        }
    }
    model_.markModified();
    refreshWindows();
    fill();
}

void ExogSpecPage::initializeOverride()
{
    series *actual = variable_.getSeries(actualSeriesKind, false, false, nullptr);
    series *made = variable_.getSeries(5, false, true, actual);
    if (!actual)
        actual = variable_.getSeries(actualSeriesKind, true, false, nullptr);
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
    variable_.releaseSeries();
    showPendingError();
}

int openExogenousProperties(Model &model, ModSeries &variable)
{
    if (errorPending())
        return 2;
    registerPropertyPageTemplates();
    const int savedFlags = variable.overrideFlags();
    const vstring savedUncertainty = variable.uncertaintyText();
    Scenario *active = model.activeScenario();
    const vstring savedOverrides = active ? active->overrideList : vstring();
    auto *parent = dynamic_cast<platform::Window *>(model.window());
    if (!parent)
        parent = platform::shellWindows().commandWindow;
    const int result = executeDialog([&] {
        TBreakFocusSheet sheet(parent, 0);
        sheet.addPage(new ExogSpecPage(model, variable));
        return sheet.Execute();
    });
    if (result != 1) {
        variable.setOverrideFlags(savedFlags);
        variable.setUncertaintyText(savedUncertainty);
        if (active)
            active->overrideList = savedOverrides;
    }
    std::string kept;
    for (char c : variable.uncertaintyText().upperCased().toStdString())
        if (c != ' ')
            kept += c;
    variable.setUncertaintyText(kept == "NA" ? vstring() : vstring(std::string_view(kept)));
    refreshWindows();
    return result;
}

int openVariableProperties(Model &model, ModSeries &variable)
{
    if (variable.variableKind() == exogenousVariable)
        return openExogenousProperties(model, variable);
    return 2;
}

} // namespace zolvin
