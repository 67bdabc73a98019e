// scenario.h: `Scenario` and `ScenarioList`, the named sets of assumptions a model is solved
// under, with their aliases and the rules of names, aliases and name lists.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

// Protection of a scenario.
enum ScenarioProtectionKind : int {
    scenarioWritable = 0,
    scenarioProtectedByUser = 1,
    scenarioBuiltIn = 2, // Actuals and Baseline
};

// A named set of assumptions: an alias appended to the names of the series
// written under it, the overridden inputs, the excluded endogenous variables
// and a protection. A plain record owned by its `ScenarioList`.
struct Scenario {
    Scenario(const vstring &name, const vstring &alias) : name(name), alias(alias) {}

    // The name upper-cased, as lookups compare it.
    vstring upperName() const { return name.upperCased(); }
    // Whether any protection forbids changing the lists, copying into the
    // scenario, renaming and deleting it.
    bool isProtected() const { return protection != scenarioWritable; }
    // The target takes copies of all five fields.
    void copyInto(Scenario &target) const { target = *this; }

    vstring name;                      // as typed
    vstring alias;                     // "" for Actuals; else "_" and 1 to 3 name characters
    vstring overrideList;              // blank-separated names of overridden inputs
    vstring excludeList;               // blank-separated NAME or NAME("sample") entries
    int protection = scenarioWritable; // ScenarioProtectionKind
};

// The scenarios of a model in insertion order with two choices among them:
// the active scenario (solved and edited) and the alternate (solved beside
// it for comparison). Owns its scenarios; the choices point into the list
// or are null.
class ScenarioList {
public:
    // Empty, or with the defaults: Actuals (no alias) and Baseline ("_0"),
    // both built in, Baseline active and alternate, then Scenario 1 ("_1").
    explicit ScenarioList(bool withDefaults);
    ScenarioList(const ScenarioList &other);
    ScenarioList &operator=(const ScenarioList &other);

    // This list's copy in the target: the target's scenarios are replaced by
    // copies of these, in order, and its choices are the copies of the same
    // names (none where this list has none).
    void copyInto(ScenarioList &target) const;

    int count() const { return static_cast<int>(scenarios_.size()); }
    Scenario *at(int index) const; // null outside 0 .. count - 1
    // The scenario whose upper-cased name equals the upper-cased name; null.
    Scenario *find(const vstring &name) const;
    // The scenario using the alias (exactly), other than except; null.
    Scenario *findAlias(const vstring &alias, const Scenario *except = nullptr) const;
    // An existing scenario of the name unchanged; else a new one (name,
    // alias) appended, built in when asked.
    Scenario *findOrAdd(const vstring &name, const vstring &alias, bool builtIn);
    // Appends the scenario (taken over).
    Scenario *append(std::unique_ptr<Scenario> scenario);
    // Removes and destroys the scenario; the choices that pointed at it
    // become null (the caller chooses new ones).
    void deleteScenario(Scenario *scenario);
    int indexOf(const Scenario *scenario) const; // -1 when absent
    // The first N of 1 .. 999 that no scenario uses as alias "_N" nor as
    // name "Scenario N" (upper-cased); "X" when all are taken. With
    // underscore the answer starts with "_".
    vstring nextScenarioNumber(bool withUnderscore) const;
    // "Scenario N" with alias "_N" for the next free N, appended.
    Scenario *addNewScenario();

    Scenario *active() const { return active_; }
    Scenario *alternate() const { return alternate_; }
    void setActive(Scenario *scenario) { active_ = scenario; }
    void setAlternate(Scenario *scenario) { alternate_ = scenario; }

private:
    std::vector<std::unique_ptr<Scenario>> scenarios_;
    Scenario *active_ = nullptr;    // one of scenarios_, or null
    Scenario *alternate_ = nullptr; // one of scenarios_, or null
};

// 1 when the alias is valid: "_" followed by 1 to 3 letters, digits, "_" or
// "$" ("A" and it pass the object-name rule); else 0. With addUnderscore an
// alias without its leading "_" gets one (the alias is changed in place).
int checkScenarioAlias(vstring &alias, bool addUnderscore);

// --- Name lists: texts of blank-separated words, each a name optionally
// followed by a parenthesised argument (quoted and parenthesised parts stay
// inside their word). ---

// The words of a name list.
std::vector<vstring> nameListWords(const vstring &list);
// A word without its trailing "(...)" group, trimmed.
vstring nameListBase(const vstring &word);
// Edits the list: every word whose base equals the entry's base (letter
// case ignored) is dropped, the other words kept upper-cased, and unless
// removeOnly the upper-cased entry goes at the end; words separated by two
// blanks, the result trimmed.
void setNameListEntry(const vstring &entry, vstring &list, bool removeOnly);
// MERGE of words into a list: each word of the text not already in the list
// is appended with one blank before it. byName compares the words' bases
// (exclude lists), else the whole words; both as texts.
void mergeNameListWords(vstring &list, const vstring &words, bool byName);

// --- Override flags of model variables ---

// The names among the variable names that the scenario's override list
// names: each word without its argument is a pattern ("*" and "?") matched
// against the names.
std::vector<vstring> collectOverriddenNames(const Scenario &scenario,
                                            std::span<const vstring> variableNames);
// (1 when the name is in the first collection) + (2 when in the second).
int overrideFlagValue(const vstring &name, std::span<const vstring> first,
                      std::span<const vstring> second);

} // namespace zolvin
