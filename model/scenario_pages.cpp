// scenario_pages.cpp: the pages of the "Scenario Specification" sheet (select, overrides and
// excludes, alias) and the scenario copy dialog. The pages change the model's scenario list
// directly; the sheet restores it on Cancel.
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "model/solve_sheet.h"
#include "model/solve_sheet_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"

#include <string_view>

namespace zolvin {

namespace {

using platform::Transfer;

// The alias edit's limit, counting a terminating zero.
constexpr int aliasEdit = 32;

vstring fromText(const std::string &text)
{
    return vstring(std::string_view(text));
}

// What the scenario pages share: their model and the control helpers.
class ScenarioPage : public platform::PropertyPage {
public:
    ScenarioPage(const char *templateName, Model &model, bool alternate)
        : PropertyPage(templateName), model_(model), alternate_(alternate)
    {
    }

protected:
    // The scenario the page works on: the alternate or the active one.
    Scenario *scenario() const
    {
        return alternate_ ? model_.alternateScenario() : model_.activeScenario();
    }
    void setText(int id, const std::string &text)
    {
        if (auto *item = dynamic_cast<platform::Control *>(control(id)))
            item->setText(text);
    }
    std::string textOf(int id) const
    {
        auto *item = dynamic_cast<platform::Control *>(control(id));
        return item ? item->text() : std::string();
    }
    void enable(int id, bool on)
    {
        if (Window *item = control(id))
            item->enableWindow(on);
    }

    Model &model_;
    bool alternate_;
};

// The scenario list with the selected (and active) scenario and its actions.
class ScenarioSelectPage final : public ScenarioPage {
public:
    explicit ScenarioSelectPage(Model &model) : ScenarioPage("ScenarioSelect", model, false)
    {
        ScenarioList &scenarios = model_.scenarios();
        selected_ = scenarios.active();
        if (!selected_) {
            selected_ = scenarios.at(0);
            scenarios.setActive(selected_);
        }
        addCommand(scenarioList, [this] { choose(); });
        addCommand(2243, [this] { act([this] { selected_ = model_.createScenario(); }); });
        addCommand(2300, [this] { act([this] { copyScenarioDialog(model_, selected_, this); }); });
        addCommand(2307, [this] { act([this] { model_.applyScenarioToBaseline(selected_); }); });
        addCommand(2244, [this] {
            act([this] {
                model_.deleteScenario(selected_);
                selected_ = model_.activeScenario();
            });
        });
        addCommand(2241, [this] { act([this] { rename(); }); });
        addCommand(2249, [this] { act([this] { protect(); }); });
    }

protected:
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        refresh();
        return true;
    }
    void SetActive() override { refresh(); }

private:
    static constexpr int scenarioList = 2240;

    // The list anew with the selected scenario highlighted, the buttons by its protection.
    void refresh()
    {
        const ScenarioList &scenarios = model_.scenarios();
        if (scenarios.indexOf(selected_) < 0)
            selected_ = scenarios.active();
        auto *list = dynamic_cast<platform::DropDownList *>(control(scenarioList));
        if (list) {
            list->clear();
            for (int i = 0; i < scenarios.count(); ++i)
                list->addItem(scenarios.at(i)->name.toStdString());
            (void)list->select(scenarios.indexOf(selected_));
        }
        const int protection = selected_ ? selected_->protection : scenarioBuiltIn;
        enable(2241, protection == scenarioWritable);
        enable(2244, protection == scenarioWritable);
        enable(2307, protection != scenarioBuiltIn);
        enable(2249, protection != scenarioBuiltIn);
        if (auto *box = dynamic_cast<platform::Button *>(control(2249)))
            box->setChecked(protection > scenarioWritable);
    }
    // An action, its error shown at once, then the page anew.
    template <typename Action> void act(Action action)
    {
        if (selected_)
            action();
        showPendingError();
        refresh();
    }
    void choose()
    {
        auto *list = dynamic_cast<platform::DropDownList *>(control(scenarioList));
        Scenario *chosen = list ? model_.scenarios().at(list->selected()) : nullptr;
        if (!chosen)
            return; // a position outside the list chooses nothing
        selected_ = chosen;
        model_.scenarios().setActive(chosen);
        refresh();
    }
    void rename()
    {
        vstring text = selected_->name;
        if (askForText("ScenarioName", text, true, this, false) != answerOk)
            return;
        if (!text.trimmed().isEmpty())
            model_.renameScenario(selected_, text);
    }
    void protect()
    {
        auto *box = dynamic_cast<platform::Button *>(control(2249));
        model_.protectScenario(selected_, box && box->isChecked());
    }

    Scenario *selected_ = nullptr; // the model's active scenario while the page acts
};

// The override and exclude lists of the scenario, whole and upper-cased.
class ScenarioOverridePage final : public ScenarioPage {
public:
    ScenarioOverridePage(Model &model, bool alternate)
        : ScenarioPage("ScenarioOverride", model, alternate)
    {
    }

protected:
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        refresh();
        return true;
    }
    void SetActive() override { refresh(); }
    bool KillActive() override
    {
        store();
        return true;
    }
    bool CanClosePage() override
    {
        store();
        return true;
    }

private:
    void refresh()
    {
        const Scenario *shown = scenario();
        shownScenario_ = shown;
        filledOverrides_ = shown ? shown->overrideList.toStdString() : std::string();
        filledExcludes_ = shown ? shown->excludeList.toStdString() : std::string();
        if (auto *edit = dynamic_cast<platform::Edit *>(control(2245))) {
            edit->setTextLimit(0);
            edit->setFieldText(shown ? shown->overrideList.toStdString() : std::string());
        }
        if (auto *edit = dynamic_cast<platform::Edit *>(control(2246))) {
            edit->setTextLimit(0);
            edit->setFieldText(shown ? shown->excludeList.toStdString() : std::string());
        }
        const bool writable = shown && !shown->isProtected();
        enable(2245, writable);
        enable(2246, writable);
        setText(2241, "Overrides for " + (shown ? shown->name.toStdString() : std::string()));
    }
    // The edits' texts, whole, become the lists of the scenario shown, once
    // edited (another page may have changed the lists since they were shown).
    void store()
    {
        Scenario *shown = scenario();
        if (!shown || shown != shownScenario_ || shown->isProtected())
            return;
        if (textOf(2245) == filledOverrides_ && textOf(2246) == filledExcludes_)
            return;
        const vstring overrides = fromText(textOf(2245)).upperCased();
        const vstring excludes = fromText(textOf(2246)).upperCased();
        if (overrides == shown->overrideList && excludes == shown->excludeList)
            return;
        shown->overrideList = overrides;
        shown->excludeList = excludes;
        model_.markModified();
    }

    const Scenario *shownScenario_ = nullptr; // the scenario the edits were filled from
    std::string filledOverrides_;             // the lists as the edits were filled
    std::string filledExcludes_;
};

// The alias of the scenario with the series names it makes.
class ScenarioAliasPage final : public ScenarioPage {
public:
    ScenarioAliasPage(Model &model, bool alternate)
        : ScenarioPage("ScenarioAlias", model, alternate)
    {
    }

protected:
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        refresh();
        return true;
    }
    void SetActive() override
    {
        store();
        refresh();
    }
    bool KillActive() override
    {
        store();
        refresh();
        return true;
    }
    bool CanClosePage() override
    {
        store();
        return true;
    }

private:
    void refresh()
    {
        const Scenario *shown = scenario();
        shownScenario_ = shown;
        const vstring alias = shown ? shown->alias : vstring();
        filledAlias_ = alias.toStdString();
        // Kinds 0 to 5 under the alias, without an alternate.
        const int examples[6] = {2255, 2256, 2257, 2258, 2259, 2260};
        for (int kind = 0; kind < 6; ++kind)
            setText(examples[kind], "*" + solutionSeriesSuffix(kind, alias, nullptr).toStdString());
        if (auto *edit = dynamic_cast<platform::Edit *>(control(2265))) {
            edit->setTextLimit(aliasEdit - 1);
            edit->setFieldText(alias.toStdString());
        }
        enable(2265, shown && !shown->isProtected());
        setText(2241, "Aliases for " + (shown ? shown->name.toStdString() : std::string()));
    }
    // A valid alias becomes the scenario's; an invalid one on a writable
    // scenario is error 871, shown at once, the alias kept.
    void store()
    {
        Scenario *shown = scenario();
        if (!shown || shown != shownScenario_ || shown->isProtected())
            return;
        if (textOf(2265) == filledAlias_)
            return; // not edited since shown
        vstring typed = fromText(textOf(2265)).upperCased();
        if (typed == shown->alias)
            return;
        vstring alias = typed;
        if (checkScenarioAlias(alias, true) != 1) {
            setErrorWithText(errIllegalScenarioAlias, vstring(), typed);
            showPendingError();
            return;
        }
        shown->alias = alias;
        model_.markModified();
    }

    const Scenario *shownScenario_ = nullptr; // the scenario the edit was filled from
    std::string filledAlias_;                 // the alias as the edit was filled
};

// ScenarioCopy: source and destination among the scenarios from the third on.
class ScenarioInitDialog final : public platform::Dialog {
public:
    ScenarioInitDialog(platform::Window *parent, Model &model, const Scenario *selected,
                       ScenarioCopyData &record)
        : Dialog(parent, "ScenarioCopy"), model_(model), selected_(selected), record_(record)
    {
        addCommand(sourceList, [this] { store(sourceList, record_.sourceIndex); });
        addCommand(destinationList, [this] { store(destinationList, record_.destinationIndex); });
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        const ScenarioList &scenarios = model_.scenarios();
        auto *source = dynamic_cast<platform::DropDownList *>(control(sourceList));
        auto *destination = dynamic_cast<platform::DropDownList *>(control(destinationList));
        if (!source || !destination)
            return false;
        source->clear();
        destination->clear();
        for (int i = firstOffered; i < scenarios.count(); ++i) {
            source->addItem(scenarios.at(i)->name.toStdString());
            destination->addItem(scenarios.at(i)->name.toStdString());
        }
        destination->addItem("New Scenario");
        (void)source->select(0);
        record_.sourceIndex = firstOffered;
        const int selectedIndex = scenarios.indexOf(selected_);
        if (selectedIndex >= firstOffered && scenarios.count() > 3) {
            (void)destination->select(selectedIndex - firstOffered);
            record_.destinationIndex = selectedIndex;
        } else {
            (void)destination->select(static_cast<int>(destination->items().size()) - 1);
            record_.destinationIndex = scenarios.count();
        }
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        transfer.radio(2301, record_.replace);
        transfer.radio(2302, record_.merge);
        transfer.check(2306, record_.createSeries);
    }

private:
    static constexpr int sourceList = 2305;
    static constexpr int destinationList = 2304;
    static constexpr int firstOffered = 2; // Actuals and Baseline are never offered

    void store(int id, int &index)
    {
        auto *list = dynamic_cast<platform::DropDownList *>(control(id));
        if (list && list->selected() >= 0)
            index = list->selected() + firstOffered;
    }

    Model &model_;
    const Scenario *selected_;
    ScenarioCopyData &record_;
};

} // namespace

platform::PropertyPage *makeScenarioSelectPage(Model &model)
{
    return new ScenarioSelectPage(model);
}

platform::PropertyPage *makeScenarioOverridePage(Model &model, bool alternate)
{
    return new ScenarioOverridePage(model, alternate);
}

platform::PropertyPage *makeScenarioAliasPage(Model &model, bool alternate)
{
    return new ScenarioAliasPage(model, alternate);
}

void copyScenarioDialog(Model &model, Scenario *selected, platform::Window *parent)
{
    if (errorPending())
        return;
    registerSolveDialogTemplates();
    ScenarioCopyData record;
    ScenarioInitDialog dialog(parent, model, selected, record);
    if (dialog.Execute() != answerOk)
        return;
    model.copyScenario(record);
}

} // namespace zolvin
