// model_variables_view.h: the model's variables view (view code 1): the filtered, sorted list of
// its variables with the header texts, the view object whose pane the window layer makes, the
// settings the Display Control and Dependency Tree dialogs change, and the link behind a variable.
#pragma once

#include "core/objects/object_list.h"
#include "core/objects/view_object.h"
#include "core/text/vstring.h"

#include <memory>
#include <vector>

namespace zolvin {

class Model;
class ModSerList;
class ModSeries;
class ObjectPane;
class ObjectWindow;

// Sort key codes of the variables view (4 bits each in the sort word, key 0 lowest).
inline constexpr int sortKeyName = 0;
inline constexpr int sortKeyType = 1;
inline constexpr int sortKeyEquation = 2;
inline constexpr int sortKeyOverride = 3;
// View modes: every variable matching the pattern, the variables the
// reference's equation uses ("Down"), the endogenous variables using the
// reference ("Up").
inline constexpr int variablesViewAll = 0;
inline constexpr int variablesViewDown = 1;
inline constexpr int variablesViewUp = 2;

// Key i (0 to 7) of a sort word; the word with key i replaced.
int sortKeyOf(int sortWord, int i);
int withSortKey(int sortWord, int i, int key);

// The order of the variables view: the keys of the sort word from key 0 up;
// type (endogenous, exogenous, add factor), equation number (none last),
// overridden first; a name key (code 0 or any other) compares the names
// case-sensitively and ends the comparison.
int compareModelVariables(const ModSeries &a, const ModSeries &b, int sortWord);

// The variables a variables view shows, in display order: the model's own
// variables, never owned (the list never deletes them), with copies of the
// view settings it was made with and the counts of each kind among them.
class ModSerFilteredList final : public objectList {
public:
    explicit ModSerFilteredList(const ModSerList &source);

    ModSeries *variable(int i) const;
    // Counts the endogenous, exogenous and add-factor variables listed.
    void countKinds();
    int endogenousCount() const { return endogenousCount_; }
    int exogenousCount() const { return exogenousCount_; }
    int addFactorCount() const { return addFactorCount_; }

    // "Variables: n  (Endog = e , Exog = x , Adds = a)".
    vstring countsText() const;
    // Which variables are listed: "All Model Variables", "All Variables
    // with Names Matching P", "Variables in the R Equation" or "Endogenous
    // that Depend On R".
    vstring titleText() const;

    int sortWord = 16;
    vstring filterPattern = vstring("*");
    int viewMode = variablesViewAll;
    vstring referenceName;

private:
    int endogenousCount_ = 0;
    int exogenousCount_ = 0;
    int addFactorCount_ = 0;
};

// The Display Control dialog's OK: the sort word and the pattern typed, its
// blanks and control characters removed ("*" when nothing is left).
void applySortFilter(ModSerList &list, int sortWord, const vstring &pattern);
// The reference the Dependency Tree dialog starts from: the variable given,
// else the variable of the list's reference name, else the list's first;
// null for a list without variables.
ModSeries *dependencyReference(const ModSerList &list, ModSeries *given);
// The Dependency Tree dialog's Down check: Down is offered only for an
// endogenous reference; for another one the mode Down becomes All. True
// when Down is offered.
bool checkDownMode(ModSerList &list, const ModSeries *reference);

// The Display Control dialog ("SortOrder") over the model's sort word and
// filter pattern: two keys and the pattern shown, the third key kept; OK
// stores them (`applySortFilter`), Cancel changes nothing.
void runSortFilterDialog(Model &model);
// The Dependency Tree dialog ("ModSerDep") from the reference
// (`dependencyReference`): Up, Down and All choose the view mode with the
// reference chosen; anything else puts the mode and reference name back.
// Nothing for a model without variables.
void runDependenciesDialog(Model &model, ModSeries *given);

// The view of view code 1: the model's variables as a list pane. Its pane
// comes from the window layer's maker; as text, two header lines and one row
// per variable.
class ModSerView final : public viewObject {
public:
    explicit ModSerView(Model &model);
    ~ModSerView() override;

    Model &model() const { return model_; }
    ModSerFilteredList &list() const { return *list_; }
    // A new filtered list from the model's variables and settings.
    void remakeList();
    // The window layer's pane (the window hook's; null without windows); the
    // view's host and owner set, the model's link to this view dropped.
    ObjectPane *makePane(viewObject *hostView, ObjectWindow *window) override;
    // The title with the active scenario's name at the right, the counts,
    // then per variable its name, "EqN" or "Exog" and its description.
    vstring textForm(bool forDisplay) override;
    bool hasTextForm() const override { return true; }

private:
    Model &model_;
    std::unique_ptr<ModSerFilteredList> list_;
};

// "Open Link" of the first variable of the list: error 850 without an
// equation; an inline equation or comment is edited in place through the
// source dialog; a link's object is looked up in the current workfile and its
// window brought up. Errors stay pending for the caller to show.
void openVariableLink(Model &model, const std::vector<ModSeries *> &variables);

} // namespace zolvin
