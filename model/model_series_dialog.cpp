// model_series_dialog.cpp: the result-series dialog over its typed record, its four templates,
// and the model views that run it.
#include "model/model_series_dialog.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/window_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "model/model_object.h"
#include "model/model_results.h"
#include "model/model_variables.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series_list.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace zolvin {

// Two messages for one rule: this one is shown when the solution series was chosen second and is
// put back, the next when the transform was.
const char *const modOutUnitsFirstText =
    "Standard errors and Confidence intervals are only available for the level of "
    "series.\n\r\n\rChange Units before making this selection";
const char *const modOutSeriesFirstText =
    "Standard errors and Confidence intervals are only available for the level of "
    "series.\n\r\n\rChange Solution Series before selecting Units.";

namespace {

// Control ids shared by the four templates.
enum : int {
    // The templates and ModOutDialog meet only through these ids, so a control is found only if
    // both sides use the same one.
    idActuals = 2400,
    idActive = 2401,
    idCompare = 2402,
    idDeviations = 2403,
    idListedNames = 2404,
    idSelect = 2405,
    idSolution = 2406,
    idGraphSample = 2409,
    idActiveScenario = 2410,
    idCompareScenario = 2411,
    idBySeriesType = 2412,
    idByVariable = 2413,
    idPercent = 2414,
    idEachAlone = 2415,
    idAllVariables = 2416,
    idListedVariables = 2417,
    idTransform = 1602,
};

// Characters of the two edit fields, with the terminating zero.
constexpr int fieldSize = 32001;

// The position of a text is the value stored in variableKind, so the order must stay. The
// series-list dialog offers only the first six.
const char *const selectTexts[] = {
    "All variable types",          "Endogenous variables", "Tracked endogenous",
    "Exogenous variables",         "Add Factors",          "Exogenous & Add Factors",
    "Overriden Exog & Add Factors"};
// The position is stored in solutionSeries. In all three solution lists 0 and 1 are plain
// solutions, and solutionChosen treats 2 and above as needing levels, so new texts must keep that
// split.
const char *const groupSolutionTexts[] = {"Deterministic Solutions", "Mean of Stochastic",
                                          "Mean & Std.Deviation", "Mean & Confidence Bounds",
                                          "All Stochastic"};
const char *const graphSolutionTexts[] = {"Deterministic Solutions", "Mean of Stochastic",
                                          "Mean +/- 2 Std.Deviations", "Mean & Confidence Bounds"};
const char *const listSolutionTexts[] = {
    "Deterministic Solutions",  "Mean of Stochastic", "Mean & Std.Deviation",
    "Mean & Confidence Bounds", "All Stochastic",     "All Deterministic & Stochastic"};
// Position 0 must stay Level, because any higher position counts as a transform in solutionChosen
// and transformChosen.
const char *const transformTexts[] = {"Level",
                                      "1 Period Difference",
                                      "1 Year Difference",
                                      "1 Period % Change",
                                      "1 Period % Change (annual rate)",
                                      "1 Year % Change"};

std::string lowerText(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class ModOutDialog final : public platform::Dialog {
public:
    // The dialog keeps a reference to the record, which must outlive it. The two radio buttons
    // switch the names field on or off, and the two lists guard each other against combinations
    // that do not exist.
    ModOutDialog(ModSerSelectSpec &spec, platform::Window *parent, const char *resource)
        : Dialog(parent, resource), spec_(spec)
    {
        addCommand(idAllVariables, [this] { enableListedNames(); });
        addCommand(idListedVariables, [this] { enableListedNames(); });
        addCommand(idSolution, [this] { solutionChosen(); });
        addCommand(idTransform, [this] { transformChosen(); });
    }

protected:
    // Runs in both directions with the same calls: towards the controls it shows the record, and
    // back it stores the user's choices in it.
    void exchange(platform::Transfer &transfer) override
    {
        const bool in = transfer.direction() == platform::Transfer::Direction::toControls;
        // The lists need their items before listSelection below can select one of them.
        if (in)
            fillLists();
        transfer.check(idActuals, spec_.actuals);
        transfer.check(idActive, spec_.active);
        transfer.check(idCompare, spec_.compare);
        transfer.check(idDeviations, spec_.deviations);
        transfer.check(idPercent, spec_.percentDeviations);
        transfer.radio(idAllVariables, spec_.allVariables);
        transfer.radio(idListedVariables, spec_.listedVariables);
        // The names pass through a local string, shown in lower case; on the way back it starts
        // empty and receives the field's text.
        std::string names = in ? lowerText(spec_.listedNames.toStdString()) : std::string();
        transfer.edit(idListedNames, names, fieldSize);
        transfer.radio(idBySeriesType, spec_.bySeriesType);
        transfer.radio(idByVariable, spec_.byVariable);
        transfer.radio(idEachAlone, spec_.eachAlone);
        transfer.listSelection(idSelect, spec_.variableKind);
        transfer.listSelection(idSolution, spec_.solutionSeries);
        transfer.listSelection(idActiveScenario, spec_.activeIndex);
        transfer.listSelection(idCompareScenario, spec_.compareIndex);
        // The series-list template has no transform list, so the record's transform is left alone
        // there.
        if (spec_.variant < modVariantSeriesList)
            transfer.listSelection(idTransform, spec_.transform);
        std::string smpl = in ? spec_.graphSample.toStdString() : std::string();
        transfer.edit(idGraphSample, smpl, fieldSize);
        if (in) {
            // Called after the radio buttons are set, because it reads whether Listed variables is
            // checked.
            enableListedNames();
            return;
        }
        // At most 32000 characters are kept, which is fieldSize without its terminating zero.
        spec_.listedNames = vstring(std::string_view(names).substr(0, fieldSize - 1));
        spec_.graphSample = vstring(std::string_view(smpl).substr(0, fieldSize - 1));
        // Derived from the other choice, so that exactly one of the two is set whatever the second
        // radio button delivered.
        spec_.listedVariables = spec_.allVariables ? 0 : 1;
    }

private:
    // Gives null when the template lacks the control or it is of another kind. The templates
    // differ, so callers must test the result.
    platform::DropDownList *list(int id) const
    {
        return dynamic_cast<platform::DropDownList *>(control(id));
    }
    platform::Button *button(int id) const { return dynamic_cast<platform::Button *>(control(id)); }

    void fillLists()
    {
        const int variant = spec_.variant;
        if (auto *select = list(idSelect)) {
            select->clear();
            // The seventh kind, the overridden variables, is offered for groups and graphs but not
            // for the series list.
            const int kinds = variant < modVariantSeriesList ? 7 : 6;
            for (int i = 0; i < kinds; ++i)
                select->addItem(selectTexts[i]);
        }
        if (auto *solution = list(idSolution)) {
            solution->clear();
            if (variant == modVariantGroup)
                for (const char *text : groupSolutionTexts)
                    solution->addItem(text);
            else if (variant == modVariantGraph)
                for (const char *text : graphSolutionTexts)
                    solution->addItem(text);
            else
                for (const char *text : listSolutionTexts)
                    solution->addItem(text);
        }
        // Both lists follow the order of the model's collection, so a selected position is at the
        // same time the scenario's index, as activeIndex and compareIndex expect.
        for (int id : {idActiveScenario, idCompareScenario})
            if (auto *scenarios = list(id)) {
                scenarios->clear();
                if (spec_.model)
                    for (int i = 0; i < spec_.model->scenarios().count(); ++i)
                        scenarios->addItem(spec_.model->scenarios().at(i)->name.toStdString());
            }
        if (auto *transform = list(idTransform)) {
            transform->clear();
            for (const char *text : transformTexts)
                transform->addItem(text);
        }
    }

    // The names field accepts input only while Listed variables is checked; without that button it
    // is disabled.
    void enableListedNames()
    {
        auto *listed = button(idListedVariables);
        if (platform::Window *field = control(idListedNames))
            field->enableWindow(listed && listed->isChecked());
    }

    int selected(int id) const
    {
        auto *l = list(id);
        // The -1 for an absent list fails both tests below, so the check cannot fire in the
        // series-list dialog, and where it does fire both lists exist.
        return l ? l->selected() : -1;
    }

    // Statistics of a stochastic solution exist for levels only.
    void solutionChosen()
    {
        // The choice made last gives way. With 1 Year Difference set, choosing Mean &
        // Std.Deviation falls back to position 1, Mean of Stochastic, and the transform stays.
        if (selected(idSolution) >= 2 && selected(idTransform) > 0) {
            (void)list(idSolution)->select(1);
            (void)showQuestionDialog("Exclamation", vstring(modOutUnitsFirstText));
        }
    }
    void transformChosen()
    {
        // The mirror case: the solution series stays and the transform returns to Level.
        if (selected(idTransform) > 0 && selected(idSolution) >= 2) {
            (void)list(idTransform)->select(0);
            (void)showQuestionDialog("Exclamation", vstring(modOutSeriesFirstText));
        }
    }

    ModSerSelectSpec &spec_;
};

// Builds all four templates from one layout; the variant decides which controls are added. Groups
// and graphs get the percent deviation, transform, sample and layout controls, and only graphs get
// Each series alone.
platform::DialogTemplate modOutTemplate(const char *name, const char *caption, int variant)
{
    using platform::ControlKind;
    platform::DialogTemplate form{name, caption, {280, 196}, {}};
    // A rectangle is left, top, right, bottom within the 280 by 196 form: {6, 14, 172, 24} is 166
    // wide and 10 high.
    auto add = [&form](ControlKind kind, int id, const char *text, platform::Rect rect) {
        form.controls.push_back({kind, id, text, rect});
    };
    add(ControlKind::staticText, -1, "Series types", {6, 4, 170, 13});
    add(ControlKind::check, idActuals, "Actuals", {6, 14, 172, 24});
    add(ControlKind::check, idActive, "Active", {6, 25, 172, 35});
    add(ControlKind::check, idCompare, "Compare", {6, 36, 172, 46});
    add(ControlKind::check, idDeviations, "Deviations: Active from Compare", {6, 47, 172, 57});
    if (variant < modVariantSeriesList)
        add(ControlKind::check, idPercent, "% Deviation: Active from Compare", {6, 58, 172, 68});
    add(ControlKind::staticText, -1, "Active:", {178, 14, 274, 23});
    add(ControlKind::dropDownList, idActiveScenario, "", {178, 24, 274, 90});
    add(ControlKind::staticText, -1, "Compare:", {178, 38, 274, 47});
    add(ControlKind::dropDownList, idCompareScenario, "", {178, 48, 274, 110});
    add(ControlKind::radio, idAllVariables, "All model variables", {6, 72, 120, 82});
    add(ControlKind::radio, idListedVariables, "Listed variables", {124, 72, 240, 82});
    add(ControlKind::edit, idListedNames, "", {6, 84, 274, 95});
    add(ControlKind::staticText, -1, "Select:", {6, 101, 70, 110});
    add(ControlKind::dropDownList, idSelect, "", {72, 99, 180, 160});
    add(ControlKind::staticText, -1, "Solution series:", {6, 115, 70, 124});
    add(ControlKind::dropDownList, idSolution, "", {72, 113, 180, 170});
    if (variant < modVariantSeriesList) {
        add(ControlKind::staticText, -1, "Transform:", {6, 129, 70, 138});
        add(ControlKind::dropDownList, idTransform, "", {72, 127, 180, 190});
        add(ControlKind::staticText, -1, "Sample:", {6, 143, 70, 152});
        add(ControlKind::edit, idGraphSample, "", {72, 141, 274, 152});
        add(ControlKind::staticText, -1, "Layout", {186, 99, 274, 108});
        add(ControlKind::radio, idBySeriesType, "By series type", {186, 109, 274, 118});
        add(ControlKind::radio, idByVariable, "By variable", {186, 119, 274, 128});
        if (variant == modVariantGraph)
            add(ControlKind::radio, idEachAlone, "Each series alone", {186, 129, 274, 138});
    }
    add(ControlKind::defaultButton, 1, "OK", {140, 176, 200, 190});
    add(ControlKind::pushButton, 2, "Cancel", {210, 176, 270, 190});
    return form;
}

// Whether someone can answer the dialog: not while a program runs, nor where
// dialogs cannot be answered at all (batch input); error 80 otherwise. A menu
// of a window reaches the views outside any command.
bool dialogsAnswerable()
{
    if (!programState().programRunning && !dialogState().refreshInProgress &&
        dialogState().dialogsAvailable)
        return true;
    setErrorCode(errBatchMode);
    return false;
}

} // namespace

ModelResultRecords::ModelResultRecords(Model &m)
{
    // Each record starts with all model variables chosen. Only graph and list are given a variant
    // below; group and open keep the one a new record has.
    for (ModSerSelectSpec *spec : {&group, &open, &graph, &list}) {
        spec->model = &m;
        spec->allVariables = 1;
    }
    graph.variant = modVariantGraph;
    list.variant = modVariantSeriesList;
}

ModelResultRecords &Model::resultRecords()
{
    // Made at first use and returned again afterwards, which is how each dialog can open with the
    // choices made the time before.
    if (!resultRecords_)
        resultRecords_ = std::make_unique<ModelResultRecords>(*this);
    return *resultRecords_;
}

// Returns 1 for OK and 2 for any other way out. The user's choices are written straight into spec,
// so a caller that must survive a Cancel passes a working copy.
int runModSerDialog(ModSerSelectSpec &spec, platform::Window *parent, const char *resource)
{
    ModOutDialog dialog(spec, parent, resource);
    return dialog.Execute() == platform::buttonOk ? 1 : 2;
}

namespace {

// Initialises a record from the model's own, runs the dialog, normalises and
// copies the choices back. False on Cancel or error.
bool chooseFromDialog(Model &m, ModSerSelectSpec &saved, ModSerSelectSpec &record,
                      const std::vector<ModSeries *> *variables, const char *resource, bool graph)
{
    // Both conditions are tested before the record is filled, so no dialog appears for a model
    // that does not compile.
    if (!dialogsAnswerable() || !m.ensureCompiled())
        return false;
    // The work is done on record, and saved serves only as a starting point, so Cancel leaves the
    // remembered choices as they were.
    record.initFromModel(m, variables, &saved);
    if (runModSerDialog(record, nullptr, resource) != 1)
        return false;
    // Normalised before being copied back, so the remembered choices are the ones actually used.
    // They are stored even if an error is pending, but the result is then false and the caller
    // stops.
    record.normalize(graph);
    ModSerSelectSpec::copyChoices(saved, record);
    return !errorPending();
}

} // namespace

// Null stands for a cancelled dialog, an error or a group without members. Otherwise the group is
// handed over to the spreadsheet view.
viewObject *modelMakeGroupView(Model &m, const std::vector<ModSeries *> *variables)
{
    ModSerSelectSpec record;
    if (!chooseFromDialog(m, m.resultRecords().group, record, variables, "MAKEGROUP", false))
        return nullptr;
    std::unique_ptr<series_list> group = buildSeriesGroup(m, record, nullptr);
    if (!group || group->count() == 0)
        return nullptr;
    return m.makeSpreadsheetView(std::move(group));
}

viewObject *modelSeriesTableView(Model &m, const std::vector<ModSeries *> *variables)
{
    return modelMakeGroupView(m, variables);
}

viewObject *modelSeriesGraphView(Model &m, const std::vector<ModSeries *> *variables)
{
    ModSerSelectSpec record;
    if (!chooseFromDialog(m, m.resultRecords().graph, record, variables, "MAKEGRAPH", true))
        return nullptr;
    // Ownership passes to the caller, as with the other views; the result is null if no graph was
    // built.
    return buildSeriesGraph(m, record).release();
}

namespace {

// The series-list record chosen in its dialog; false on Cancel or error.
bool chooseSeriesList(Model &m, ModSerSelectSpec &record, const std::vector<ModSeries *> *variables)
{
    // Listing names, storing, fetching and deleting share this one record, so choices confirmed
    // for one of them are the starting point for the next.
    return chooseFromDialog(m, m.resultRecords().list, record, variables, "MODSERSELECT", false);
}

} // namespace

void modelOpenSeries(Model &m, const std::vector<ModSeries *> *variables)
{
    // Opening needs at least one variable picked; without any it returns before the dialog
    // appears.
    if (!variables || variables->empty())
        return;
    ModSerSelectSpec record;
    if (!chooseFromDialog(m, m.resultRecords().open, record, variables, "MAKEOPEN", false))
        return;
    std::unique_ptr<series_list> group = buildSeriesGroup(m, record, nullptr);
    if (!group || group->count() == 0 || errorPending())
        return;
    // A single series is shown in its own window instead of a group. The temporary group is still
    // held by the unique_ptr and is destroyed on return.
    if (group->count() == 1) {
        // The series' own window, opened or brought to the top.
        if (nobject *alone = group->getMember(0)) {
            if (alone->window())
                windowHook().bringWorkfileWindowToTop(*alone);
            else
                (void)alone->openWindow();
        }
        return;
    }
    // The unnamed group goes with its window.
    series_list *shown = group.release();
    // The pointer was released above, so if no window opens nothing else would free the group;
    // releaseIfUnnamed takes care of that.
    if (shown->openWindow() == nullptr)
        (void)releaseIfUnnamed(shown);
}

bool modelExistingSeriesNames(Model &m, const std::vector<ModSeries *> *variables,
                              std::vector<vstring> &names)
{
    // Cleared first, so the caller finds an empty list, not old names, when the dialog is
    // cancelled.
    names.clear();
    ModSerSelectSpec record;
    if (!chooseSeriesList(m, record, variables))
        return false;
    return modelSeriesNameList(record, nullptr, true, names);
}

void modelStoreSeries(Model &m, const std::vector<ModSeries *> *variables)
{
    ModSerSelectSpec record;
    if (chooseSeriesList(m, record, variables))
        (void)storeModelSeries(record, nullptr);
}

void modelFetchSeries(Model &m, const std::vector<ModSeries *> *variables)
{
    ModSerSelectSpec record;
    if (chooseSeriesList(m, record, variables))
        (void)fetchModelSeries(record, nullptr);
}

// Like storing and fetching, this acts only after OK; on Cancel or an error no series is touched.
void modelDeleteSeries(Model &m, const std::vector<ModSeries *> *variables)
{
    ModSerSelectSpec record;
    if (chooseSeriesList(m, record, variables))
        (void)deleteModelSeries(record, nullptr);
}

// Must run before any of the views above, because ModOutDialog asks for its template by name and
// these names must equal the ones passed to chooseFromDialog. The last argument must also match
// the variant of the record used with that dialog, since fillLists and exchange go by the record
// while the controls come from the template.
void installModelResultDialogs()
{
    platform::registerDialogTemplate(modOutTemplate("MAKEGROUP", "Make Group/Table", 0));
    platform::registerDialogTemplate(modOutTemplate("MAKEOPEN", "Open Series", 0));
    platform::registerDialogTemplate(modOutTemplate("MAKEGRAPH", "Make Graph", 1));
    platform::registerDialogTemplate(modOutTemplate("MODSERSELECT", "Select Series", 2));
}

} // namespace zolvin
