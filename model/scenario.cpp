// scenario.cpp: the scenario list, aliases, name lists and override collections.
#include "model/scenario.h"

#include "core/objects/nobject.h"
#include "core/text/text_case.h"
#include "workfile/ui/wildcard.h"

#include <algorithm>
#include <string>

namespace zolvin {

namespace {

// Most numbers a default scenario name or alias takes.
constexpr int lastScenarioNumber = 999;

} // namespace

// With defaults the list holds Actuals with an empty alias, Baseline with "_0", and "Scenario 1"
// with "_1", the last not built in. Baseline is both active and alternate.
ScenarioList::ScenarioList(bool withDefaults)
{
    if (!withDefaults)
        return;
    (void)findOrAdd(vstring("Actuals"), vstring(), true);
    // The pointer stays good while the list grows, because the vector holds owning pointers and
    // the scenarios themselves do not move.
    Scenario *baseline = findOrAdd(vstring("Baseline"), vstring("_0"), true);
    active_ = baseline;
    alternate_ = baseline;
    (void)addNewScenario();
}

ScenarioList::ScenarioList(const ScenarioList &other)
{
    other.copyInto(*this);
}

ScenarioList &ScenarioList::operator=(const ScenarioList &other)
{
    // copyInto empties its target first, so assigning a list to itself would lose its scenarios
    // without this test.
    if (this != &other)
        other.copyInto(*this);
    return *this;
}

// Makes a deep copy. The active and alternate pointers cannot be copied, as they would point into
// the source list, so they are looked up again by name among the new scenarios.
void ScenarioList::copyInto(ScenarioList &target) const
{
    target.scenarios_.clear();
    target.active_ = nullptr;
    target.alternate_ = nullptr;
    for (const auto &scenario : scenarios_)
        (void)target.append(std::make_unique<Scenario>(*scenario));
    if (active_)
        target.active_ = target.find(active_->name);
    if (alternate_)
        target.alternate_ = target.find(alternate_->name);
}

Scenario *ScenarioList::at(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return scenarios_[static_cast<std::size_t>(index)].get();
}

// Compares upper-cased names, so case does not matter. Gives null when there is no match.
Scenario *ScenarioList::find(const vstring &name) const
{
    const vstring wanted = name.upperCased();
    for (const auto &scenario : scenarios_)
        if (scenario->upperName() == wanted)
            return scenario.get();
    return nullptr;
}

// The alias is compared as it stands, without the upper-casing that find does. The except argument
// lets a scenario's alias be tested against the others without meeting itself. An empty alias
// matches a scenario that has none, such as Actuals.
Scenario *ScenarioList::findAlias(const vstring &alias, const Scenario *except) const
{
    for (const auto &scenario : scenarios_)
        if (scenario.get() != except && scenario->alias == alias)
            return scenario.get();
    return nullptr;
}

// A scenario already there is returned unchanged: the alias and the built-in mark passed in are
// then ignored.
Scenario *ScenarioList::findOrAdd(const vstring &name, const vstring &alias, bool builtIn)
{
    if (Scenario *existing = find(name))
        return existing;
    auto made = std::make_unique<Scenario>(name, alias);
    if (builtIn)
        made->protection = scenarioBuiltIn;
    return append(std::move(made));
}

// Does not look for duplicates; findOrAdd does that before it calls here.
Scenario *ScenarioList::append(std::unique_ptr<Scenario> scenario)
{
    scenarios_.push_back(std::move(scenario));
    return scenarios_.back().get();
}

void ScenarioList::deleteScenario(Scenario *scenario)
{
    const int index = indexOf(scenario);
    if (index < 0)
        return;
    // The erase below destroys the scenario, so pointers to it are cleared first. No other
    // scenario takes its place, and the list can be left without an active or alternate one.
    if (active_ == scenario)
        active_ = nullptr;
    if (alternate_ == scenario)
        alternate_ = nullptr;
    scenarios_.erase(scenarios_.begin() + index);
}

int ScenarioList::indexOf(const Scenario *scenario) const
{
    for (int i = 0; i < count(); ++i)
        if (scenarios_[static_cast<std::size_t>(i)].get() == scenario)
            return i;
    return -1;
}

// A number is free only if neither its alias nor its name is in use. With one scenario under alias
// "_1" and another named "Scenario 2", the answer is 3.
vstring ScenarioList::nextScenarioNumber(bool withUnderscore) const
{
    for (int n = 1; n <= lastScenarioNumber; ++n) {
        const std::string number = std::to_string(n);
        const vstring alias = vstring(std::string_view("_" + number));
        // In capitals because it is compared with upperName().
        const vstring name = vstring(std::string_view("SCENARIO " + number));
        const bool taken = std::any_of(scenarios_.begin(), scenarios_.end(), [&](const auto &s) {
            return s->alias == alias || s->upperName() == name;
        });
        if (!taken)
            return withUnderscore ? alias : vstring(std::string_view(number));
    }
    // Reached when all numbers from 1 to 999 are taken.
    return vstring(withUnderscore ? "_X" : "X");
}

Scenario *ScenarioList::addNewScenario()
{
    const vstring n = nextScenarioNumber(false);
    return findOrAdd(vstring("Scenario ") + n, vstring("_") + n, false);
}

// Returns 1 for a usable alias and 0 otherwise. The alias is edited in place: "1" becomes "_1"
// when the underscore may be added, and it keeps the underscore even if a later test rejects it.
int checkScenarioAlias(vstring &alias, bool addUnderscore)
{
    if (alias.view().empty() || alias.view().front() != '_') {
        if (!addUnderscore)
            return 0;
        alias = vstring("_") + alias;
    }
    // The length counts the underscore, so one to three characters may follow it.
    if (alias.length() < 2 || alias.length() > 4)
        return 0;
    // The leading "A" makes the alias the tail of an object name, which is how it is checked; a
    // result of 0 means the name is accepted.
    return checkObjectName(vstring("A") + alias, false) == 0 ? 1 : 0;
}

// Splits at blanks outside parentheses and quotes, so X(-1, 2) stays one word. Quotes and
// parentheses are kept in the words, and an unclosed one makes the rest of the list a single word.
std::vector<vstring> nameListWords(const vstring &list)
{
    std::vector<vstring> words;
    const std::string_view text = list.view();
    std::string word;
    int depth = 0;
    bool quoted = false;
    const auto flush = [&] {
        if (!word.empty())
            words.emplace_back(std::string_view(word));
        word.clear();
    };
    for (const char c : text) {
        // The cast keeps bytes above 127 from turning negative where char is signed, which would
        // make them count as blanks.
        const bool blank = static_cast<unsigned char>(c) <= ' ';
        if (blank && depth == 0 && !quoted) {
            flush();
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')' && depth > 0)
            --depth;
        word += c;
    }
    flush();
    return words;
}

vstring nameListBase(const vstring &word)
{
    vstring base = word;
    base.stripArguments();
    return base.trimmed();
}

// Drops the words with the same base name, then appends the entry, so an entry already listed
// moves to the end with its new arguments. The list "X  Y(1)" with entry "y(2)" becomes "X  Y(2)".
// Words that stay are upper-cased too.
void setNameListEntry(const vstring &entry, vstring &list, bool removeOnly)
{
    const vstring base = nameListBase(entry);
    vstring edited;
    for (const vstring &word : nameListWords(list)) {
        if (equalsIgnoringCase(nameListBase(word).view(), base.view()))
            continue;
        edited += "  ";
        edited += word.upperCased();
    }
    if (!removeOnly) {
        edited += "  ";
        edited += entry.upperCased();
    }
    list = edited.trimmed();
}

// Existing words win and keep their place. Adding "X(2) Y" to "X(1)" gives "X(1) Y" by name, and
// "X(1) X(2) Y" by whole word. No case folding is done here.
void mergeNameListWords(vstring &list, const vstring &words, bool byName)
{
    const auto key = [byName](const vstring &word) { return byName ? nameListBase(word) : word; };
    for (const vstring &word : nameListWords(words)) {
        const vstring wanted = key(word);
        bool present = false;
        // The list is split again for each word, so a word added earlier in the same call counts
        // and repeats go in once.
        for (const vstring &existing : nameListWords(list))
            present = present || key(existing) == wanted;
        if (present)
            continue;
        if (!list.isEmpty())
            list += " ";
        list += word;
    }
}

// The result follows the order of the override list, then that of the variable names. A name
// matched by several patterns is listed once, at its first match.
std::vector<vstring> collectOverriddenNames(const Scenario &scenario,
                                            std::span<const vstring> variableNames)
{
    std::vector<vstring> found;
    for (const vstring &word : nameListWords(scenario.overrideList)) {
        const vstring pattern = nameListBase(word);
        for (const vstring &name : variableNames) {
            if (!wildcardMatchNoCase(name.view(), pattern.view()))
                continue;
            if (std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
        }
    }
    return found;
}

int overrideFlagValue(const vstring &name, std::span<const vstring> first,
                      std::span<const vstring> second)
{
    const auto holds = [&name](std::span<const vstring> names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // The two answers add up as separate bits: 0 for neither list, 1 for the first only, 2 for the
    // second only, 3 for both.
    return (holds(first) ? 1 : 0) + (holds(second) ? 2 : 0);
}

} // namespace zolvin
