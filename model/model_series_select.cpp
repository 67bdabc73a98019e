// model_series_select.cpp: the selection record of a model's result series, its command form,
// normalisation and variable selection, and the name lists of the model's Store, Fetch and
// Delete.
#include "model/model_series_select.h"

#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/database_hook.h"
#include "core/objects/nobject.h"
#include "core/objects/program_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "model/scenario.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <memory>

namespace zolvin {
namespace {

// Listed names and sample texts are kept to this many characters.
constexpr int selectTextLimit = 32000;

vstring limitedSelectText(const vstring &text)
{
    // A text of up to 32000 characters comes back unchanged; a longer one loses its tail.
    return text.length() > selectTextLimit ? text.left(selectTextLimit) : text;
}

// The blank-separated words of a text.
std::vector<vstring> selectWords(const vstring &text)
{
    std::vector<vstring> words;
    const std::string_view all = text.view();
    std::size_t at = 0;
    while (at < all.size()) {
        while (at < all.size() && (all[at] == ' ' || all[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < all.size() && all[end] != ' ' && all[end] != '\t')
            ++end;
        // Trailing blanks leave `end` equal to `at`, so no empty word is added: "  GDP  CONS "
        // gives GDP and CONS.
        if (end > at)
            words.emplace_back(all.substr(at, end - at));
        at = end;
    }
    return words;
}

// The text after the first blank-separated word (trimmed), and the word.
vstring splitFirstWord(const vstring &text, vstring &word)
{
    // After trimming, a blank found below follows at least one character, so the first word is
    // empty just when the whole text is blank. `all` is a view into this copy, which must outlive
    // it.
    const vstring trimmedText = text.trimmed();
    const std::string_view all = trimmedText.view();
    const std::size_t end = all.find_first_of(" \t");
    if (end == std::string_view::npos) {
        word = trimmedText;
        return vstring();
    }
    word = vstring(all.substr(0, end));
    return vstring(all.substr(end)).trimmed();
}

// The scenario positions and graph sample of steps 3 and 4 of both initialisations.
void takeModelState(ModSerSelectSpec &spec, Model &m)
{
    const ScenarioList &list = m.scenarios();
    spec.activeIndex = std::max(0, list.indexOf(m.activeScenario()));
    spec.compareIndex = std::max(1, list.indexOf(m.alternateScenario()));
    spec.graphSample = m.solveSpec().sampleText;
    // The workfile's current sample replaces the solve sample text taken above; that text stands
    // when there is no workfile or it has no current sample.
    if (workfile *wf = currentWorkfile())
        if (sample *smpl = wf->currentSample())
            spec.graphSample = smpl->text();
}

// Whether a variable is overridden in any scenario of the model.
bool overriddenSomewhere(Model &m, const ModSeries &variable)
{
    const vstring name = variable.nameText().upperCased();
    const std::vector<vstring> names{name};
    for (int i = 0; i < m.scenarios().count(); ++i)
        if (const Scenario *s = m.scenarios().at(i))
            if (!collectOverriddenNames(*s, names).empty())
                return true;
    return false;
}

} // namespace

vstring ModSerSelectSpec::activeName() const
{
    const Scenario *s = model ? model->scenarios().at(activeIndex) : nullptr;
    return s ? s->name : vstring();
}

vstring ModSerSelectSpec::compareName() const
{
    const Scenario *s = model ? model->scenarios().at(compareIndex) : nullptr;
    return s ? s->name : vstring();
}

// Builds the record in layers: defaults, saved choices, given variables, then the model's
// scenarios and sample. `saved` must be a different record from this one, since the reset to
// defaults comes before it is read. With `ownRecord` the variable layer is left out and
// `variables` is ignored.
void ModSerSelectSpec::initFromModel(Model &m, const std::vector<ModSeries *> *variables,
                                     const ModSerSelectSpec *saved, bool ownRecord)
{
    *this = ModSerSelectSpec();
    model = &m;
    if (saved)
        copyChoices(*this, *saved);
    if (!ownRecord) {
        std::vector<ModSeries *> kept;
        if (variables)
            for (ModSeries *v : *variables)
                if (v && m.variables().findVariable(v->nameText()) == v)
                    kept.push_back(v);
        if (!kept.empty()) {
            vstring names;
            for (ModSeries *v : kept) {
                if (!names.isEmpty())
                    names += " ";
                names += v->nameText();
            }
            listedNames = limitedSelectText(names).upperCased();
            // In the variables view the listed names become the choice at once. In other views
            // they are filled in, but a saved choice of all variables stays in force.
            if (m.currentViewCode() == modelViewVariables)
                allVariables = 0;
        } else {
            allVariables = 1;
        }
        listedVariables = allVariables ? 0 : 1;
    }
    takeModelState(*this, m);
}

// Reads the command from left to right: "G1 @ENDOG" sets the output name G1 and the endogenous
// kind, while "G1 gdp cons" sets G1 and two listed names. `layout` and `typeCount` keep their
// defaults here, so `normalize` has to run before they are used.
void ModSerSelectSpec::initFromCommand(Model &m, const vstring &arguments,
                                       std::span<const vstring> options)
{
    *this = ModSerSelectSpec();
    model = &m;
    active = 1;
    byVariable = 1;
    allVariables = 1;
    listedVariables = 0;
    vstring word;
    vstring rest = splitFirstWord(arguments, outputName);
    const vstring afterSelector = splitFirstWord(rest, word);
    const vstring selector = word.upperCased();
    if (selector == "@ALL") {
        variableKind = modSelectAll;
    } else if (selector == "@ENDOG") {
        variableKind = modSelectEndogenous;
    } else if (selector == "@EXOG") {
        variableKind = modSelectExogenous;
    } else if (selector == "@ADDFACTOR") {
        variableKind = modSelectAddFactors;
    } else if (!selector.isEmpty()) {
        // The first word is itself a name here, so the list is taken from `rest`, which still
        // contains it: "gdp cons" for "G1 gdp cons".
        listedNames = limitedSelectText(rest);
        allVariables = 0;
        listedVariables = 1;
    }
    (void)afterSelector;
    for (const vstring &item : options) {
        const vstring option = item.trimmed().upperCased();
        if (option.isEmpty())
            continue;
        const int equals = option.findChar('=');
        const vstring value = equals >= 0 ? option.mid(equals + 1).trimmed() : vstring();
        const char first = value.isEmpty() ? '\0' : value[0];
        // The first letter alone picks the option, so ACTUAL works like A, and an unknown letter
        // is passed over without an error.
        switch (option[0]) {
        case 'A':
            actuals = 1;
            break;
        case 'C':
            compare = 1;
            break;
        case 'D':
            deviations = 1;
            break;
        case 'G':
            if (first == 'S') {
                bySeriesType = 1, byVariable = 0, eachAlone = 0;
            } else if (first == 'V') {
                bySeriesType = 0, byVariable = 1, eachAlone = 0;
            } else if (first == 'U') {
                bySeriesType = 0, byVariable = 0, eachAlone = 1;
            }
            break;
        case 'N':
            active = 0;
            break;
        case 'S':
            if (first == 'D')
                solutionSeries = 0;
            else if (first == 'M')
                solutionSeries = 1;
            else if (first == 'S')
                solutionSeries = 2;
            else if (first == 'B')
                solutionSeries = 3;
            break;
        case 'T':
            if (value == "DIF")
                transform = modTransformDifference;
            else if (value == "DIFY")
                transform = modTransformYearDifference;
            else if (value == "PCH" || value == "PC")
                transform = modTransformPercentChange;
            else if (value == "PCHA" || value == "PCA")
                transform = modTransformAnnualRate;
            else if (value == "PCHY" || value == "PCY")
                transform = modTransformYearPercentChange;
            else if (value == "LEVEL")
                transform = modTransformLevel;
            break;
        default:
            break;
        }
    }
    takeModelState(*this, m);
    variant = modVariantGroup;
}

// Works in a fixed order: choices that exclude each other are dropped, the remaining types are
// counted, and the layout follows from the count. It also reaches beyond the record, since the
// record's two scenarios become the model's active and alternate ones.
void ModSerSelectSpec::normalize(bool graph)
{
    listedNames = listedNames.upperCased();
    if (solutionSeries > 0)
        percentDeviations = 0;
    if ((active && activeIndex == 0) || (compare && compareIndex == 0))
        actuals = 0;
    // With one scenario in both roles a deviation would say nothing and both types would show the
    // same series, so at most the active type remains. A record that chose compare alone ends with
    // active 1 and compare 0.
    if (activeIndex == compareIndex) {
        deviations = 0;
        percentDeviations = 0;
        if (active || compare) {
            active = 1;
            compare = 0;
        }
    }
    typeCount = actuals + active + compare + deviations + percentDeviations;
    // Groups and graphs need at least one series type, so an empty choice turns into active. A
    // series-list record may stay empty and then yields no names.
    if (typeCount == 0 && variant < modVariantSeriesList) {
        typeCount = 1;
        active = 1;
    }
    // For a graph of two types, by series type gives 2, by variable gives 1 and each alone gives
    // 0. A group of two types gives 2 when by series type and 1 otherwise; a single type gives 0.
    if (graph)
        layout = (typeCount > 1 && bySeriesType ? 2 : 0) + byVariable;
    else
        layout = typeCount <= 1 ? 0 : (bySeriesType ? 2 : 1);
    irregularFrequency = 0;
    if (workfile *wf = currentWorkfile()) {
        const int f = wf->frequency();
        irregularFrequency = (f == freqAnnual || f == freqQuarterly || f == freqMonthly) ? 0 : 1;
    }
    if (model) {
        ScenarioList &list = model->scenarios();
        Scenario *a = list.at(activeIndex);
        Scenario *c = list.at(compareIndex);
        // The model is touched, and marked modified, when a scenario really changes. An index with
        // no scenario behind it gives null and leaves that role alone.
        if ((a && a != list.active()) || (c && c != list.alternate())) {
            if (a)
                list.setActive(a);
            if (c)
                list.setAlternate(c);
            model->applyScenarioFlags();
            model->markModified();
        }
    }
}

// Collects candidates first and filters them afterwards, so an unknown listed name fails with
// `out` still empty. True with an empty `out` is possible: the kind filter applies to listed names
// too, and an exogenous variable listed under the endogenous kind drops out silently.
bool ModSerSelectSpec::selectVariables(std::vector<ModSeries *> &out)
{
    out.clear();
    variableCount = 0;
    if (!model || errorPending())
        return false;
    ModSerList &list = model->variables();
    std::vector<ModSeries *> candidates;
    if (allVariables) {
        for (int i = 0; i < list.count(); ++i)
            candidates.push_back(list.variable(i));
    } else {
        for (const vstring &name : selectWords(listedNames)) {
            ModSeries *v = list.findVariable(name.upperCased());
            if (!v) {
                setErrorWithText(errObjectNotFound, name.upperCased(), vstring());
                return false;
            }
            candidates.push_back(v);
        }
    }
    for (ModSeries *v : candidates) {
        if (!v || v->variableKind() == unusedVariable)
            continue;
        const int kind = v->variableKind();
        bool keep = false;
        switch (variableKind) {
        case modSelectAll:
            keep = true;
            break;
        case modSelectEndogenous:
            keep = kind == endogenousVariable;
            break;
        case modSelectTracked:
            keep = kind == endogenousVariable && v->isTracked();
            break;
        case modSelectExogenous:
            keep = kind == exogenousVariable;
            break;
        case modSelectAddFactors:
            keep = kind == addFactorVariable;
            break;
        case modSelectExogenousAndAddFactors:
            keep = kind == exogenousVariable || kind == addFactorVariable;
            break;
        case modSelectOverridden:
            // An override in an inactive scenario is not enough by itself: unless the variable is
            // overridden in the active scenario, compare or deviations must be chosen too.
            keep = (kind == exogenousVariable || kind == addFactorVariable) &&
                   overriddenSomewhere(*model, *v) &&
                   ((v->overrideFlags() & overriddenInActive) || compare || deviations);
            break;
        default:
            break;
        }
        if (keep)
            out.push_back(v);
    }
    variableCount = static_cast<int>(out.size());
    return true;
}

// Leaves the destination's model pointer, scenario positions, listed names, sample text, output
// name and the fields computed by `normalize` as they are. The variant is copied along with the
// user's choices.
void ModSerSelectSpec::copyChoices(ModSerSelectSpec &destination, const ModSerSelectSpec &source)
{
    destination.actuals = source.actuals;
    destination.active = source.active;
    destination.compare = source.compare;
    destination.deviations = source.deviations;
    destination.percentDeviations = source.percentDeviations;
    destination.allVariables = source.allVariables;
    destination.listedVariables = source.listedVariables;
    destination.bySeriesType = source.bySeriesType;
    destination.byVariable = source.byVariable;
    destination.eachAlone = source.eachAlone;
    destination.solutionSeries = source.solutionSeries;
    destination.variableKind = source.variableKind;
    destination.variant = source.variant;
    destination.transform = source.transform;
}

// Variables passed in are taken as they are, without the record's kind filter. Series kinds are
// numbered in rows of `seriesKindsPerRow`: row 0 for active, 1 for compare, 2 for deviations; the
// offset within a row picks the solution or statistic.
bool modelSeriesNameList(ModSerSelectSpec &record, const std::vector<ModSeries *> *variables,
                         bool existingOnly, std::vector<vstring> &names)
{
    names.clear();
    std::vector<ModSeries *> chosen;
    if (variables) {
        chosen = *variables;
    } else if (!record.selectVariables(chosen)) {
        return false;
    }
    // A scenario series that resolves to the actual series' name is left out here, so actuals
    // enter the list through their own flag alone; that branch bypasses this helper for the same
    // reason.
    auto add = [&](const ModSeries &v, int kind, const vstring &actualName) {
        const vstring name = v.existingSeriesName(kind, existingOnly);
        if (!name.isEmpty() && name != actualName)
            names.push_back(name);
    };
    const int sol = record.solutionSeries;
    for (ModSeries *v : chosen) {
        if (!v)
            continue;
        const vstring actualName = v->seriesName(actualSeriesKind);
        if (record.actuals) {
            const vstring name = v->existingSeriesName(actualSeriesKind, existingOnly);
            if (!name.isEmpty())
                names.push_back(name);
        }
        // An unused variable can still contribute its actuals, added above, but no scenario
        // series.
        if (v->variableKind() == unusedVariable)
            continue;
        if (v->variableKind() == endogenousVariable) {
            if (sol == 0 || sol == 5) {
                if (record.active)
                    add(*v, 0, actualName);
                if (record.compare)
                    add(*v, seriesKindsPerRow, actualName);
            }
            if (sol > 0) {
                const int chosenRows[3] = {record.active, record.compare, record.deviations};
                for (int g = 0; g < 3; ++g) {
                    if (!chosenRows[g])
                        continue;
                    const int base = seriesKindsPerRow * g;
                    // The offsets depend on `sol`: 1 takes offset 1, 2 takes 1 and 2, 3 takes 1, 3
                    // and 4, while 4 and 5 take all four. Choice 5 has already added offset 0
                    // above.
                    add(*v, base + 1, actualName);
                    if (sol == 2 || sol > 3)
                        add(*v, base + 2, actualName);
                    if (sol > 2) {
                        add(*v, base + 3, actualName);
                        add(*v, base + 4, actualName);
                    }
                }
            }
        } else {
            // A variable that is not endogenous is listed for a scenario when that scenario
            // overrides it.
            if (record.active && (v->overrideFlags() & overriddenInActive))
                add(*v, 0, actualName);
            if (record.compare && (v->overrideFlags() & overriddenInAlternate))
                add(*v, seriesKindsPerRow, actualName);
        }
    }
    return !errorPending();
}

namespace {

// The names of the record, each checked as an object name (the model's names
// come from variable names and scenario aliases, both checked where they are
// set, but a list handed to another layer is checked at the border again).
bool checkedNames(ModSerSelectSpec &record, const std::vector<ModSeries *> *variables,
                  bool existingOnly, std::vector<vstring> &names)
{
    if (!modelSeriesNameList(record, variables, existingOnly, names))
        return false;
    // One refused name rejects the whole list before the caller has moved anything.
    for (const vstring &name : names)
        if (checkObjectName(name, true) != 0)
            return false;
    return true;
}

} // namespace

bool storeModelSeries(ModSerSelectSpec &record, const std::vector<ModSeries *> *variables)
{
    std::vector<vstring> names;
    if (!checkedNames(record, variables, true, names))
        return false;
    if (names.empty())
        return true;
    return databaseHook().storeObjects(names);
}

bool fetchModelSeries(ModSerSelectSpec &record, const std::vector<ModSeries *> *variables)
{
    std::vector<vstring> names;
    // Fetch asks for names whether or not the workfile holds them, since bringing in absent series
    // is its purpose.
    if (!checkedNames(record, variables, false, names))
        return false;
    if (names.empty())
        return true;
    return databaseHook().fetchObjects(names);
}

bool deleteModelSeries(ModSerSelectSpec &record, const std::vector<ModSeries *> *variables)
{
    std::vector<vstring> names;
    if (!checkedNames(record, variables, true, names))
        return false;
    workfile *wf = currentWorkfile();
    // Without a workfile an empty list still succeeds; otherwise the error names the first series.
    if (!wf) {
        if (!names.empty())
            setErrorWithText(errNotDefined, names.front(), vstring());
        return names.empty();
    }
    for (const vstring &name : names) {
        // Each name is looked up just before its object is destroyed, so no pointer is kept across
        // a destruction.
        object *obj = wf->findObject(name, typeSeries, false);
        auto *named = dynamic_cast<nobject *>(obj);
        if (!named)
            continue;
        destroyWorkfileObject(obj);
    }
    windowHook().refreshWorkfileWindows();
    return !errorPending();
}

// Takes ownership of the object: the caller must not use the pointer afterwards. A null pointer
// falls into the first branch, where nothing happens.
void destroyWorkfileObject(object *obj)
{
    auto *named = dynamic_cast<nobject *>(obj);
    if (!named) {
        std::unique_ptr<object> gone(obj);
        return;
    }
    // As DELETE destroys: the window goes first; while a program runs the
    // program engine destroys the object once no call refers to it.
    windowHook().closeObjectWindow(*named);
    // The object leaves the workfile at once, while its destruction waits for the program hook.
    if (programState().programRunning) {
        (void)named->removeFromWorkfile();
        programHook().releaseObjectLater(obj);
        return;
    }
    std::unique_ptr<object> gone(obj);
}

} // namespace zolvin
