// model_scenarios.cpp: the model's scenario procedures (SCENARIO, OVERRIDE, EXCLUDE), the
// single-variable toggles, the scenario pages' operations and the scenario flags.
#include "model/model_object.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace zolvin {

namespace {

// The argument text as typed, cut before a comment apostrophe outside
// quotes, trimmed and unquoted.
vstring scenarioNameOf(const vstring &arguments)
{
    const std::string_view text = arguments.view();
    bool quoted = false;
    std::size_t end = text.size();
    // With "Bob's case" 'note the apostrophe at index 4 lies inside the quotes and is kept, while
    // the one at index 13 ends the text, so the name comes out as Bob's case.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '\'' && !quoted) {
            end = i;
            break;
        }
    }
    vstring name = vstring(text.substr(0, end)).trimmed();
    name.unquote();
    return name;
}

// The test is case-sensitive, and the emptiness check comes first because front() may not be
// called on an empty view.
bool startsWith(const vstring &option, char letter)
{
    return !option.isEmpty() && option.view().front() == letter;
}

// The text after "=" of the first option starting with the letter, trimmed,
// unquoted and trimmed again; empty when there is none.
vstring optionValue(std::span<const vstring> options, char letter)
{
    for (const vstring &option : options) {
        if (!startsWith(option, letter))
            continue;
        // The first option with the letter ends the search, so later ones with the same letter are
        // not read.
        vstring value = option.textAfterEquals();
        value.unquote();
        return value.trimmed();
    }
    return vstring();
}

// Null covers three cases alike: no current workfile, no object of that name, and an object of
// another type.
series *findSeries(const vstring &name)
{
    workfile *wf = currentWorkfile();
    object *found = wf ? wf->findObject(name.upperCased(), 0, false) : nullptr;
    return found && found->typeCode() == typeSeries ? dynamic_cast<series *>(found) : nullptr;
}

// The series of the name, made filled with NA when missing; null when it
// cannot be made (the naming error pending).
series *findOrMakeSeries(const vstring &name)
{
    if (series *found = findSeries(name))
        return found;
    if (errorPending() || !currentWorkfile())
        return nullptr;
    // The new series stays in the unique_ptr until the error check has passed, so one that could
    // not be named is destroyed on the early return.
    auto made = std::make_unique<series>(name.upperCased(), true, true);
    if (errorPending())
        return nullptr;
    return made.release(); // the workfile's, by its name
}

// The target takes the source's values over the current sample, a history
// line "target = source" in lower case over @ALL, and tells its dependents.
void copySeriesValues(series &target, const series &source)
{
    // Without a current sample nothing is copied, and neither a history line nor a modification
    // notice follows.
    const workfile *wf = currentWorkfile();
    const sample *smpl = wf ? wf->currentSample() : nullptr;
    if (!smpl)
        return;
    // The shortest of the three lengths bounds the loop, so obs is a valid index in the sample and
    // in both series. Observations outside the sample keep the target's old values.
    const int n = std::min({smpl->nobs(), target.length(), source.length()});
    for (int obs = 0; obs < n; ++obs)
        if (smpl->isIncluded(obs))
            target.storage()[obs] = source.storage()[obs];
    {
        GlobalErrorHolder held;
        const vstring line = vstring(target.name()) + " = " + vstring(source.name());
        const std::string lower = [&] {
            std::string text(line.view());
            // The cast to unsigned char is needed because tolower is undefined for negative char
            // values, which accented letters can have.
            for (char &c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        }();
        const vstring all("@ALL");
        target.addHistoryLine(vstring(std::string_view(lower)), nullptr, &all);
    }
    target.propagateModified(0);
}

} // namespace

// ---- SCENARIO, OVERRIDE, EXCLUDE ------------------------------------------------------------

void Model::scenarioCommand(const vstring &arguments, std::span<const vstring> options)
{
    if (errorPending())
        return;
    // The name, the alias and the source scenario are checked first, and each failure returns with
    // its error set before a scenario is added, changed or deleted.
    const vstring name = scenarioNameOf(arguments);
    if (name.isEmpty()) {
        setErrorCode(errNoScenario);
        return;
    }
    Scenario *scenario = scenarios_.find(name);
    bool alternate = false;
    bool remove = false;
    bool isNew = false;
    for (const vstring &option : options) {
        // Only a bare A asks for the alternate role. A=_3 is not equal to "A", so it gives an
        // alias and leaves the role alone; any option starting with C also means alternate.
        alternate = alternate || option == vstring("A") || startsWith(option, 'C');
        remove = remove || startsWith(option, 'D');
        isNew = isNew || startsWith(option, 'N');
    }
    // Deleting wins over creating: with both D and N the scenario must already exist.
    isNew = isNew && !remove;
    vstring alias = optionValue(options, 'A').upperCased();
    if (!alias.isEmpty()) {
        // An alias another scenario uses would make both write the same series.
        if (checkScenarioAlias(alias, true) == 0 || scenarios_.findAlias(alias, scenario)) {
            setErrorWithText(errIllegalScenarioAlias, vstring(), alias);
            return;
        }
    }
    const vstring sourceName = optionValue(options, 'I');
    Scenario *source = nullptr;
    if (!sourceName.isEmpty()) {
        source = scenarios_.find(sourceName);
        if (!source) {
            setErrorWithText(errScenarioNotFound, vstring(), vstring(" - ") + sourceName);
            return;
        }
    }
    if (isNew) {
        if (scenario) {
            setErrorWithText(errScenarioExists, vstring(), vstring("- ") + name);
            return;
        }
        // Without an A option the collection supplies the alias through nextScenarioNumber.
        scenario = scenarios_.findOrAdd(
            name, alias.isEmpty() ? scenarios_.nextScenarioNumber(true) : alias, false);
    } else {
        if (!scenario) {
            setErrorWithText(errScenarioNotFound, vstring(), vstring("- ") + name);
            return;
        }
        // An alias given together with D is still checked above but not stored, since the scenario
        // is about to go.
        if (!remove && !alias.isEmpty()) {
            if (scenario->isProtected()) {
                setErrorCode(errScenarioProtected);
                return;
            }
            scenario->alias = alias;
        }
    }
    // The scenario is never null from here on: it was either just added or found by name, and the
    // not-found case has returned.
    if (remove) {
        if (scenario->isProtected()) {
            setErrorCode(errScenarioProtected);
            return;
        }
        // Both roles are handed to scenario 0 before the deletion, while the pointer can still be
        // compared and before the collection drops the object it points to.
        if (scenarios_.alternate() == scenario)
            scenarios_.setAlternate(scenarios_.at(0));
        if (scenarios_.active() == scenario)
            scenarios_.setActive(scenarios_.at(0));
        scenarios_.deleteScenario(scenario);
        markModified();
        return;
    }
    if (source) {
        if (scenario->isProtected()) {
            setErrorCode(errScenarioProtected);
            return;
        }
        scenario->excludeList = source->excludeList;
        scenario->overrideList = source->overrideList;
    }
    // One command fills one role: naming an alternate leaves the active scenario as it was, and
    // the other way round.
    if (alternate)
        scenarios_.setAlternate(scenario);
    else
        scenarios_.setActive(scenario);
    markModified();
    // This comes last because it reads the active and alternate scenarios and their lists, which
    // the steps above may have changed.
    applyScenarioFlags();
}

// The shared body of OVERRIDE and EXCLUDE; excludes picks the list. Both commands edit the active
// scenario only, and a missing active scenario reports the same error as a protected one.
void Model::editActiveList(bool excludes, const vstring &arguments,
                           std::span<const vstring> options)
{
    if (errorPending())
        return;
    Scenario *active = scenarios_.active();
    if (!active || active->isProtected()) {
        setErrorCode(errActiveScenarioProtected);
        return;
    }
    vstring words = arguments.trimmed();
    // Text inside quotes, such as the sample of an exclude entry, keeps its case.
    words.upperCaseOutsideQuotes();
    vstring &list = excludes ? active->excludeList : active->overrideList;
    // Only the first option is looked at. With M the words are merged into the list; otherwise
    // they replace it, so a command without arguments empties the list.
    if (!options.empty() && startsWith(options[0], 'M'))
        mergeNameListWords(list, words, excludes);
    else
        list = words;
    markModified();
    applyScenarioFlags();
    windowHook().refreshWorkfileWindows();
}

void Model::overrideCommand(const vstring &arguments, std::span<const vstring> options)
{
    editActiveList(false, arguments, options);
}

void Model::excludeCommand(const vstring &arguments, std::span<const vstring> options)
{
    editActiveList(true, arguments, options);
}

// ---- Toggles --------------------------------------------------------------------------------

int Model::setTracked(const vstring &name, bool on)
{
    if (errorPending())
        return 0;
    // The last argument of setNameListEntry means removal, hence !on here and in the other
    // toggles. Turning tracking on, or off while Track All is not set, needs no more than this
    // list edit.
    if (on || solveSpec_.trackAll == 0) {
        setNameListEntry(name, solveSpec_.trackedList, !on);
        return 1;
    }
    // With Track All on, taking the name off the list would have no effect, because
    // applyScenarioFlags then passes trackAll for each endogenous variable and does not read the
    // list. The user must give up Track All first; any other answer returns 0 and changes nothing.
    const int answer = showQuestionDialog(
        "YNQuestion", vstring("You are attempting to turn off tracking for a variable with "
                              "the global Track All option on.\n\r\n\rTurn off Track All?"));
    if (answer != answerYes)
        return 0;
    solveSpec_.trackAll = 0;
    applyScenarioFlags();
    setNameListEntry(name, solveSpec_.trackedList, true);
    return 1;
}

// Returns 1 even when a pending error stops the edit, so the result does not tell whether the list
// changed. setOverridden and setExcluded do the same.
int Model::setTraced(const vstring &name, bool on)
{
    if (!errorPending())
        setNameListEntry(name, solveSpec_.tracedList, !on);
    return 1;
}

int Model::setOverridden(const vstring &name, bool on)
{
    if (!errorPending() && scenarios_.active())
        setNameListEntry(name, scenarios_.active()->overrideList, !on);
    return 1;
}

int Model::setExcluded(const vstring &name, const vstring &sampleText, bool on)
{
    if (errorPending() || !scenarios_.active())
        return 1;
    const vstring smpl = sampleText.trimmed().upperCased();
    vstring entry = name;
    // A sample is attached only when switching on and only if it limits something: GDP with 1990
    // 2000 becomes GDP("1990 2000"), while an empty sample or @ALL leaves plain GDP. Switching off
    // passes the bare name.
    if (on && !smpl.isEmpty() && smpl != vstring("@ALL"))
        entry += vstring("(\"") + smpl + "\")";
    setNameListEntry(entry, scenarios_.active()->excludeList, !on);
    return 1;
}

// ---- Scenario pages' operations -------------------------------------------------------------

Scenario *Model::createScenario()
{
    Scenario *made = scenarios_.addNewScenario();
    scenarios_.setActive(made);
    markModified();
    return made;
}

void Model::deleteScenario(Scenario *scenario)
{
    // The index test turns away a pointer that is not in this model's collection before it is
    // dereferenced.
    if (errorPending() || scenarios_.indexOf(scenario) < 0)
        return;
    if (scenario->isProtected()) {
        setErrorCode(errScenarioProtected);
        return;
    }
    // Noted now because the pointer must not be used once the scenario is deleted.
    const bool wasAlternate = scenarios_.alternate() == scenario;
    scenarios_.deleteScenario(scenario);
    // The last remaining scenario becomes active, whichever role the deleted one had, and a new
    // one is made if none is left. Deleting the alternate out of four leaves indexes 0 to 2: the
    // active becomes 2 and the alternate 1.
    Scenario *selected = scenarios_.count() > 0 ? scenarios_.at(scenarios_.count() - 1)
                                                : scenarios_.addNewScenario();
    scenarios_.setActive(selected);
    if (wasAlternate)
        scenarios_.setAlternate(scenarios_.count() >= 2 ? scenarios_.at(1) : selected);
    markModified();
}

void Model::renameScenario(Scenario *scenario, const vstring &text)
{
    if (errorPending() || scenarios_.indexOf(scenario) < 0)
        return;
    if (scenario->isProtected()) {
        setErrorCode(errScenarioProtected);
        return;
    }
    const vstring wanted = text.trimmed();
    if (wanted.isEmpty())
        return;
    // Tries the wanted name, then the name with 1 to 9 appended: if Boom and Boom1 are taken, the
    // scenario becomes Boom2. When all ten are taken it keeps its old name and no error is set.
    for (int k = 0; k <= 9; ++k) {
        const vstring candidate =
            k == 0 ? wanted : wanted + vstring(std::string_view(std::to_string(k)));
        if (!scenarios_.find(candidate)) {
            scenario->name = candidate;
            markModified();
            return;
        }
    }
}

void Model::protectScenario(Scenario *scenario, bool on)
{
    // Built-in protection is permanent; only the user's own protection can be switched on and off
    // here.
    if (errorPending() || scenarios_.indexOf(scenario) < 0 ||
        scenario->protection == scenarioBuiltIn)
        return;
    scenario->protection = on ? scenarioProtectedByUser : scenarioWritable;
    markModified();
}

void Model::copyScenario(const ScenarioCopyData &data)
{
    if (errorPending())
        return;
    const Scenario *source = scenarios_.at(data.sourceIndex);
    if (!source)
        return;
    if (data.sourceIndex == data.destinationIndex) {
        setErrorCode(errSameScenarios);
        return;
    }
    // An index one past the end asks for a new scenario: with three scenarios, destination 3 adds
    // a fourth.
    Scenario *destination = data.destinationIndex == scenarios_.count()
                                ? scenarios_.addNewScenario()
                                : scenarios_.at(data.destinationIndex);
    if (!destination)
        return;
    if (destination->isProtected()) {
        setErrorCode(errDestinationProtected);
        return;
    }
    // Replacing discards the destination's lists, while merging adds the source's words to them.
    // The source itself is only read.
    if (data.replace) {
        destination->overrideList = source->overrideList;
        destination->excludeList = source->excludeList;
    } else {
        mergeNameListWords(destination->overrideList, source->overrideList, false);
        mergeNameListWords(destination->excludeList, source->excludeList, true);
    }
    markModified();
    if (data.createSeries) {
        // Follows the override GDP with source alias _1 and destination alias _2: the values come
        // from GDP_1, or from GDP if there is no GDP_1 and GDP is a model variable, and go to
        // GDP_2.
        for (const vstring &word : nameListWords(source->overrideList)) {
            if (errorPending())
                break;
            const vstring entry = word.upperCased();
            const bool variable = isModelVariable(entry);
            series *from = findSeries(entry + source->alias);
            if (!from && variable)
                from = findSeries(entry);
            // A word that is no model variable is skipped without a source series. A model
            // variable goes on even then, and its destination series is made but stays NA.
            if (!from && !variable)
                continue;
            series *to = findOrMakeSeries(entry + destination->alias);
            // Equal aliases lead to the same series twice, which needs no copy.
            if (from && to && from != to)
                copySeriesValues(*to, *from);
        }
    }
    windowHook().refreshWorkfileWindows();
}

void Model::applyScenarioToBaseline(Scenario *scenario)
{
    if (errorPending() || scenarios_.indexOf(scenario) < 0)
        return;
    // Only the built-in scenario is refused. One protected by the user is allowed, since its lists
    // and name stay untouched.
    if (scenario->protection == scenarioBuiltIn) {
        setErrorCode(errScenarioProtected);
        return;
    }
    const vstring question = vstring("Clicking OK will copy all ") + scenario->name +
                             " overrides into Actuals (Baseline).";
    if (showQuestionDialog("OCExclamation", question) != answerOk)
        return;
    for (const vstring &entry : nameListWords(scenario->overrideList)) {
        if (errorPending())
            break;
        if (entry.view().find('(') != std::string_view::npos)
            continue; // an argument names no series
        // For alias _1 the values of GDP_1 go into GDP, which is made if missing. An override
        // without a scenario series is passed over, and copySeriesValues limits the copy to the
        // current sample.
        series *from = findSeries(entry + scenario->alias);
        if (!from)
            continue;
        series *to = findOrMakeSeries(entry);
        if (to && to != from)
            copySeriesValues(*to, *from);
    }
    windowHook().refreshWorkfileWindows();
}

// ---- Scenario flags -------------------------------------------------------------------------

bool Model::isModelVariable(const vstring &name) const
{
    // Without a flag target no name counts as a variable, so copyScenario then copies only series
    // that carry the source's alias.
    if (!flagTarget_)
        return false;
    const vstring upper = name.upperCased();
    for (const ScenarioFlagVariable &variable : flagTarget_->variables())
        if (variable.name == upper)
            return true;
    return false;
}

void Model::applyScenarioFlags(const Scenario *first, const Scenario *second)
{
    if (errorPending() || !flagTarget_)
        return;
    // A null argument stands for the scenario now in that role, so a call without arguments shows
    // the active and the alternate.
    if (!first)
        first = scenarios_.active();
    if (!second)
        second = scenarios_.alternate();
    const std::vector<ScenarioFlagVariable> variables = flagTarget_->variables();
    // The names are matched only against override lists: none, no copies.
    std::vector<vstring> names;
    const auto overrides = [](const Scenario *scenario) {
        return scenario && !scenario->overrideList.isEmpty();
    };
    if (overrides(first) || overrides(second)) {
        names.reserve(variables.size());
        for (const ScenarioFlagVariable &variable : variables)
            names.push_back(variable.name);
    }
    const std::vector<vstring> firstNames =
        first ? collectOverriddenNames(*first, names) : std::vector<vstring>();
    const std::vector<vstring> secondNames =
        second ? collectOverriddenNames(*second, names) : std::vector<vstring>();
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const ScenarioFlagVariable &variable = variables[i];
        const int index = static_cast<int>(i);
        // Endogenous variables get their equation and Track All state and no override value. The
        // others get a value worked out from both scenarios' overridden names and no tracking.
        if (variable.kind == modelVariableEndogenous)
            flagTarget_->setVariableFlags(index, variable.name, 0, variable.hasEquation,
                                          solveSpec_.trackAll, 0);
        else
            flagTarget_->setVariableFlags(index, variable.name,
                                          overrideFlagValue(variable.name, firstNames, secondNames),
                                          false, 0, 0);
    }
    // The traced and tracked lists can hold names that are no equation variable of this model;
    // those are passed over.
    const auto withEquation = [&variables](const vstring &word) {
        return std::any_of(variables.begin(), variables.end(), [&word](const auto &variable) {
            return variable.hasEquation && variable.name == word;
        });
    };
    // The lists come after the loop over the variables, so that loop's general settings do not
    // overwrite the marks set here for single equations.
    for (const vstring &word : nameListWords(solveSpec_.tracedList))
        if (withEquation(word))
            flagTarget_->setEquationTraced(word, 1);
    // With Track All on the loop above has already passed the setting for each endogenous
    // variable, so the list is not needed.
    if (solveSpec_.trackAll == 0)
        for (const vstring &word : nameListWords(solveSpec_.trackedList))
            if (withEquation(word))
                flagTarget_->setEquationTracked(word, 1);
}

} // namespace zolvin
