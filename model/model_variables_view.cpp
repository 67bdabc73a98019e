// model_variables_view.cpp: the variables view of a model: its rows, the filtered and sorted list,
// the header texts, the view object and its text, the dialog settings and Open Link.
#include "model/model_variables_view.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"
#include "workfile/ui/wildcard.h"

#include <algorithm>
#include <string>

namespace zolvin {

namespace {

constexpr std::uint32_t blueColour = 0xFF0000; // 0x00BBGGRR
constexpr std::uint32_t redColour = 0x0000FF;
constexpr int noEquationOrder = 99999; // a variable without an equation sorts last
// Eight keys of 4 bits each fill the 32-bit sort word.
constexpr int sortKeyCount = 8;

// The row kinds the pane draws the icons of.
constexpr int endogenousRow = 65;
constexpr int exogenousRow = 66;
constexpr int addFactorRow = 67;
constexpr int undefinedRow = 45;

// The text view's columns: names 18 characters wide, the header 72.
constexpr std::size_t nameWidth = 18;
constexpr std::size_t headerWidth = 72;
// listRow keeps one place free, so a detail text holds at most 255 characters.
constexpr int detailSize = 256;

// A text with the scenario's name right-aligned at the header's width.
std::string withScenarioAtRight(std::string text, const std::string &scenario)
{
    // The extra 1 guarantees a gap: a 20-character title and an 8-character scenario get 44 blanks
    // and end at column 72. When the two together reach 71 or more, a single blank parts them and
    // the line may run past the header width.
    if (text.size() + 1 + scenario.size() < headerWidth)
        text += std::string(headerWidth - text.size() - scenario.size(), ' ');
    else
        text += ' ';
    return text + scenario;
}

// The detail with its column steps (byte 1 and a count n) laid out as the
// pane draws them: each segment starts n characters after the previous one.
std::string expandColumnSteps(const std::string &detail)
{
    std::string out;
    // Steps are measured from where the previous segment really began, not from the previous
    // step's nominal column, so an overlong segment shifts everything after it.
    std::size_t segmentStart = 0; // in out
    std::size_t at = 0;
    while (at < detail.size()) {
        const std::size_t mark = detail.find('\1', at);
        out += detail.substr(at, mark == std::string::npos ? std::string::npos : mark - at);
        // Ends after the last segment. A mark that is the final byte has no count, so it is
        // dropped instead of reading past the end.
        if (mark == std::string::npos || mark + 1 >= detail.size())
            break;
        // The count goes through unsigned char so that values above 127 stay positive where char
        // is signed.
        const std::size_t next = segmentStart + static_cast<unsigned char>(detail[mark + 1]);
        // With "Eq3  " (5 characters) and a step of 8, three blanks are added and the next segment
        // starts at 8. A segment already 8 or longer gets one blank, so neighbouring texts never
        // touch.
        out += next > out.size() ? std::string(next - out.size(), ' ') : std::string(1, ' ');
        segmentStart = out.size();
        at = mark + 2;
    }
    return out;
}

bool isBlankOrControl(char c)
{
    // The cast keeps bytes from 128 up, which would be negative as signed char and so count as
    // control characters.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

// ---- Rows -------------------------------------------------------------------------------------

void ModSeries::listRow(vstring &name, int &kindOut, vstring *detail, int detailSize)
{
    // Name and kind are filled in for every caller; the label is refreshed and the detail built
    // only when the caller passes a detail with room for it.
    name = nameText();
    switch (variableKind()) {
    case endogenousVariable:
        kindOut = endogenousRow;
        break;
    case exogenousVariable:
        kindOut = exogenousRow;
        break;
    case addFactorVariable:
        kindOut = addFactorRow;
        break;
    default:
        kindOut = undefinedRow;
        break;
    }
    if (!detail || detailSize <= 0)
        return;
    // Equation numbers count from 0 inside the model and from 1 on screen, so number 2 shows as
    // "Eq3".
    std::string text =
        equationLink() ? "Eq" + std::to_string(equationNumber() + 1) + "  " : std::string("Exog  ");
    // A column step of 8: the description starts 8 characters after the start of the "Eq" or
    // "Exog" text, as expandColumnSteps lays it out for the text form.
    text += "\x01\x08";
    (void)refreshLabel(nullptr);
    // Read after refreshLabel, so the description reflects the refreshed label. Field 1 stands in
    // when field 0 is empty.
    vstring description = labelField(0);
    if (description.isEmpty())
        description = labelField(1);
    text += description.toStdString();
    // The limit applies to the raw text, in which the step mark and its count take two bytes.
    if (static_cast<int>(text.size()) > detailSize - 1)
        text.resize(static_cast<std::size_t>(detailSize - 1));
    *detail = vstring(std::string_view(text));
}

std::uint32_t ModSeries::textColour() const
{
    // Tracking is tested first, so a variable that is both tracked and overridden shows blue.
    if (isTracked())
        return blueColour;
    if (isOverridden())
        return redColour;
    return object::listColour();
}

void ModSeries::describeForList(vstring &nameOut, int &typeOut, vstring *text, int textLength) const
{
    // The row refreshes the label from the workfile, as a paint may.
    const_cast<ModSeries *>(this)->listRow(nameOut, typeOut, text, textLength);
}

// ---- Sorting ------------------------------------------------------------------------------------

int sortKeyOf(int sortWord, int i)
{
    // In the default word 16 (0x10), key 0 is 0 (name) and key 1 is 1 (type). The index must stay
    // within 0 to 7, since a larger one would shift by the full width of the word or more.
    return static_cast<int>((static_cast<unsigned>(sortWord) >> (4 * i)) & 15U);
}

int withSortKey(int sortWord, int i, int key)
{
    const unsigned shift = static_cast<unsigned>(4 * i);
    // Clears the 4 bits of key i, then sets the new ones. Replacing key 0 of 16 with 2 gives 18:
    // equation number first, then type. The key is masked to 4 bits so that it cannot spill into
    // its neighbours.
    const unsigned word = (static_cast<unsigned>(sortWord) & ~(15U << shift)) |
                          ((static_cast<unsigned>(key) & 15U) << shift);
    return static_cast<int>(word);
}

// Returns a negative, zero or positive number like a string comparison; makeFilteredList sorts by
// its sign. Each key decides only when all lower keys tie.
int compareModelVariables(const ModSeries &a, const ModSeries &b, int sortWord)
{
    // Negative equation numbers mean no equation. They all map to the same large value, so two
    // such variables tie here and the next key decides.
    const auto order = [](const ModSeries &v) {
        const int n = v.equationNumber();
        return n < 0 ? noEquationOrder : n;
    };
    for (int i = 0; i < sortKeyCount; ++i) {
        int d = 0;
        switch (sortKeyOf(sortWord, i)) {
        case sortKeyType:
            // The order of the kinds on screen follows the numeric values of the kind constants;
            // renumbering those would reorder the view.
            d = a.variableKind() - b.variableKind();
            break;
        case sortKeyEquation:
            d = order(a) - order(b);
            break;
        case sortKeyOverride:
            // The operands are swapped on purpose: with a overridden and b not, the result is 0 -
            // 1 = -1, which puts a first.
            d = static_cast<int>(b.isOverridden()) - static_cast<int>(a.isOverridden());
            break;
        default:
            // A name key ends the loop, so keys above it have no effect. The default word 16
            // therefore sorts by name alone, although its key 1 is type.
            return compareText(a.name(), b.name());
        }
        if (d != 0)
            return d;
    }
    // Reached only when all eight keys are other than name and every one of them ties.
    return compareText(a.name(), b.name());
}

// ---- The filtered list --------------------------------------------------------------------------

ModSerFilteredList::ModSerFilteredList(const ModSerList &source)
    : objectList(0, false), sortWord(source.sortWord), filterPattern(source.filterPattern),
      viewMode(source.viewMode), referenceName(source.referenceName)
{
}

ModSeries *ModSerFilteredList::variable(int i) const
{
    // Gives null for an index out of range as well as for an entry that is not a ModSeries, so
    // callers need one test for both.
    return i >= 0 && i < count() ? dynamic_cast<ModSeries *>(at(i)) : nullptr;
}

void ModSerFilteredList::countKinds()
{
    // Starting from zero lets the count be repeated on the same list.
    endogenousCount_ = exogenousCount_ = addFactorCount_ = 0;
    for (int i = 0; i < count(); ++i) {
        const ModSeries *v = variable(i);
        if (!v)
            continue;
        // A variable of some other kind adds to none of the three counts but is still part of
        // count(), so the total in countsText can exceed their sum.
        if (v->variableKind() == endogenousVariable)
            ++endogenousCount_;
        else if (v->variableKind() == exogenousVariable)
            ++exogenousCount_;
        else if (v->variableKind() == addFactorVariable)
            ++addFactorCount_;
    }
}

vstring ModSerFilteredList::countsText() const
{
    const std::string text = "Variables: " + std::to_string(count()) +
                             "  (Endog = " + std::to_string(endogenousCount_) +
                             " , Exog = " + std::to_string(exogenousCount_) +
                             " , Adds = " + std::to_string(addFactorCount_) + ")";
    return vstring(std::string_view(text));
}

vstring ModSerFilteredList::titleText() const
{
    switch (viewMode) {
    case variablesViewDown:
        return vstring("Variables in the ") + referenceName + " Equation";
    case variablesViewUp:
        return vstring("Endogenous that Depend On ") + referenceName;
    default:
        // The pattern is named only in this mode, because the two dependency modes do not apply
        // it.
        if (filterPattern == vstring("*"))
            return vstring("All Model Variables");
        return vstring("All Variables with Names Matching ") + filterPattern;
    }
}

// Builds the list in three steps: settle the settings, collect the variables for the mode, then
// sort and copy them over. The first step also writes to this list: a reference that is not found
// turns the mode to All, and the pattern becomes upper case.
std::unique_ptr<ModSerFilteredList> ModSerList::makeFilteredList()
{
    ModSeries *reference = nullptr;
    if (viewMode != variablesViewAll) {
        reference = findVariable(referenceName);
        if (!reference)
            viewMode = variablesViewAll;
    }
    filterPattern = filterPattern.upperCased();
    // Made only after mode and pattern are settled, because the constructor copies them and
    // titleText must describe what is really listed.
    auto made = std::make_unique<ModSerFilteredList>(*this);
    std::vector<ModSeries *> shown;
    // Drops nulls, which failed casts and a missing add factor produce, and repeats, so a variable
    // that an equation uses twice is listed once.
    const auto add = [&shown](ModSeries *v) {
        if (v && std::find(shown.begin(), shown.end(), v) == shown.end())
            shown.push_back(v);
    };
    // The reference cannot be null in this branch or the next, since a failed lookup has already
    // set the mode to All.
    if (viewMode == variablesViewDown) {
        // A reference whose link is not an EqNode leaves the list empty; the mode stays Down.
        if (const auto *node = dynamic_cast<const EqNode *>(reference->equationLink())) {
            const var_list *references = node->equation.seriesList();
            // Starts at 1, leaving out member 0 of the equation's series list. The null test in
            // the condition covers an equation without such a list.
            for (int i = 1; references && i < references->count(); ++i)
                add(dynamic_cast<ModSeries *>(references->getMember(i)));
            add(node->addFactor);
        }
    } else if (viewMode == variablesViewUp) {
        const objectList &dependents = reference->dependents();
        for (int i = 0; i < dependents.count(); ++i)
            add(dynamic_cast<ModSeries *>(dependents.at(i)));
    } else {
        // Both sides of the match are in upper case: the pattern was converted above, and each
        // name is converted as it is tested.
        const std::string pattern = filterPattern.toStdString();
        for (int i = 0; i < count(); ++i)
            if (ModSeries *v = variable(i);
                v && wildcardMatchNoCase(v->nameText().upperCased().view(), pattern))
                add(v);
    }
    const int word = sortWord;
    // Testing for below zero gives the strict ordering std::sort requires; two variables that
    // compare equal may come out in either order.
    std::sort(shown.begin(), shown.end(), [word](const ModSeries *a, const ModSeries *b) {
        return compareModelVariables(*a, *b, word) < 0;
    });
    for (ModSeries *v : shown)
        (void)made->addObject(v, true);
    // An empty list can skip this, as its counts already start at zero.
    if (!shown.empty())
        made->countKinds();
    return made;
}

// ---- Dialog settings ----------------------------------------------------------------------------

void applySortFilter(ModSerList &list, int sortWord, const vstring &pattern)
{
    // Changes only the model's settings. A view that is already open keeps its old list until
    // ModSerView::remakeList runs.
    list.sortWord = sortWord;
    std::string kept = pattern.toStdString();
    // Blanks inside the pattern go too, not just those at the ends: " g d p* " becomes "gdp*".
    kept.erase(std::remove_if(kept.begin(), kept.end(), isBlankOrControl), kept.end());
    list.filterPattern = kept.empty() ? vstring("*") : vstring(std::string_view(kept));
}

ModSeries *dependencyReference(const ModSerList &list, ModSeries *given)
{
    if (list.count() == 0)
        return nullptr;
    // The given variable is returned as it is, without checking that it belongs to the list.
    if (given)
        return given;
    if (!list.referenceName.isEmpty())
        if (ModSeries *named = list.findVariable(list.referenceName))
            return named;
    return list.variable(0);
}

bool checkDownMode(ModSerList &list, const ModSeries *reference)
{
    if (reference && reference->variableKind() == endogenousVariable)
        return true;
    // Down needs an equation to look into, so a stored Down mode is turned to All here. The check
    // thus changes the list as well as answering; Up and All are left alone.
    if (list.viewMode == variablesViewDown)
        list.viewMode = variablesViewAll;
    return false;
}

// ---- The Display Control and Dependency Tree dialogs ----------------------------------------

namespace {

using platform::ControlKind;
using platform::DialogTemplate;

// The three ids must stay consecutive: the dialog reaches the box of key i as this id plus i.
constexpr int sortFirstList = 2281; // then 2282 and 2283
constexpr int referenceList = 2285;
constexpr int allButton = 2286;
constexpr int downButton = 2287;
constexpr int upButton = 2288;
constexpr int patternEdit = 2889;
// The position in this array is the sort key code itself (name 0, type 1, equation 2, override 3).
// The dialog stores the selected index as the key, so the order must match the sortKey constants.
constexpr const char *sortKeyNames[] = {"Series name", "Type (endog,exog,add)", "Equation number",
                                        "Override status"};

platform::ControlTemplate control(ControlKind kind, int id, const char *text, int left, int top,
                                  int width, int height = 12)
{
    // Turns position and size into the rectangle's left, top, right and bottom edges.
    return {kind, id, text, {left, top, left + width, top + height}};
}

void registerVariablesViewTemplates()
{
    // The initialiser of a static local runs once, so the templates are registered on the first
    // call and later calls do nothing.
    static const bool registered = [] {
        // The third key's box lies below the visible area: it keeps its key.
        DialogTemplate sort{"SortOrder", "Display Control", {200, 110}, {}};
        auto &c = sort.controls;
        c.push_back(control(ControlKind::staticText, -1, "Filter  (not applied with dependencies)",
                            6, 4, 188));
        c.push_back(control(ControlKind::staticText, -1, "Display names that match:", 12, 16, 100));
        c.push_back(control(ControlKind::edit, patternEdit, "", 112, 14, 80));
        c.push_back(control(ControlKind::staticText, -1, "Sort by", 6, 34, 188));
        c.push_back(control(ControlKind::staticText, -1, "First:", 12, 48, 40));
        c.push_back(control(ControlKind::dropDownList, sortFirstList, "", 56, 46, 110, 60));
        c.push_back(control(ControlKind::staticText, -1, "Second:", 12, 64, 40));
        c.push_back(control(ControlKind::dropDownList, sortFirstList + 1, "", 56, 62, 110, 60));
        // Id 1 is the result runSortFilterDialog takes as acceptance; Cancel has id 2.
        c.push_back(control(ControlKind::defaultButton, 1, "&OK", 40, 88, 50, 16));
        c.push_back(control(ControlKind::pushButton, 2, "&Cancel", 110, 88, 50, 16));
        c.push_back(control(ControlKind::staticText, -1, "Third:", 12, 162, 40));
        c.push_back(control(ControlKind::dropDownList, sortFirstList + 2, "", 56, 160, 110, 60));
        platform::registerDialogTemplate(sort);

        DialogTemplate tree{"ModSerDep", "Dependency Tree", {240, 120}, {}};
        auto &d = tree.controls;
        d.push_back(control(ControlKind::staticText, -1, "Tree move", 6, 4, 228));
        d.push_back(control(ControlKind::pushButton, upButton, "&Up", 12, 16, 40, 14));
        d.push_back(control(ControlKind::staticText, -1, "Endogenous that depend on REFERENCE", 58,
                            18, 170));
        d.push_back(control(ControlKind::pushButton, downButton, "&Down", 12, 34, 40, 14));
        d.push_back(control(ControlKind::staticText, -1, "Variables that REFERENCE depends on", 58,
                            36, 170));
        d.push_back(control(ControlKind::defaultButton, allButton, "&All", 12, 52, 40, 14));
        d.push_back(control(ControlKind::staticText, -1, "All model variables", 58, 54, 170));
        d.push_back(control(ControlKind::staticText, -1, "REFERENCE:", 12, 76, 50));
        d.push_back(control(ControlKind::dropDownList, referenceList, "", 64, 74, 100, 80));
        d.push_back(control(ControlKind::staticText, -1, "Window display", 12, 96, 80));
        d.push_back(control(ControlKind::pushButton, 2, "&Cancel", 170, 96, 50, 16));
        platform::registerDialogTemplate(tree);
        return true;
    }();
    (void)registered;
}

// The model's window, else the command window.
platform::Window *dialogParentOf(const Model &model)
{
    if (auto *window = dynamic_cast<platform::Window *>(model.window()))
        return window;
    return platform::shellWindows().commandWindow;
}

// Edits the caller's sort word and pattern through references, so a selection reaches the caller's
// variables at once. Cancel is harmless only because runSortFilterDialog passes copies.
class MSSortDialog final : public platform::Dialog {
public:
    MSSortDialog(platform::Window *parent, int &sortWord, std::string &pattern)
        : Dialog(parent, "SortOrder"), sortWord_(sortWord), pattern_(pattern)
    {
        for (int i = 0; i < 3; ++i)
            addCommand(sortFirstList + i, [this, i] { storeKey(i); });
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        for (int i = 0; i < 3; ++i)
            if (auto *list = dynamic_cast<platform::DropDownList *>(control(sortFirstList + i))) {
                list->clear();
                for (const char *name : sortKeyNames)
                    list->addItem(name);
                (void)list->select(std::min(sortKeyOf(sortWord_, i), 3));
            }
        return true;
    }
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(patternEdit, pattern_, 31);
    }

private:
    void storeKey(int i)
    {
        // With no selection the key keeps its value. Choosing "Equation number" in the second box
        // turns word 16 into 32, leaving the other keys as they were.
        if (auto *list = dynamic_cast<platform::DropDownList *>(control(sortFirstList + i)))
            if (list->selected() >= 0)
                sortWord_ = withSortKey(sortWord_, i, list->selected());
    }

    int &sortWord_;
    std::string &pattern_;
};

// Works directly on the model's list and on the caller's reference pointer. Nothing is undone
// here; runDependenciesDialog restores mode and name when the result is not 1.
class MSDependsDialog final : public platform::Dialog {
public:
    MSDependsDialog(platform::Window *parent, ModSeries *&reference, ModSerList &list)
        : Dialog(parent, "ModSerDep"), reference_(reference), list_(list)
    {
        addCommand(allButton, [this] { choose(variablesViewAll); });
        addCommand(downButton, [this] { choose(variablesViewDown); });
        addCommand(upButton, [this] { choose(variablesViewUp); });
        addCommand(referenceList, [this] { referenceChosen(); });
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        if (auto *box = dynamic_cast<platform::DropDownList *>(control(referenceList))) {
            box->clear();
            int at = 0;
            // Items are added in list order, so a box index is also a list index; referenceChosen
            // relies on that.
            for (int i = 0; i < list_.count(); ++i) {
                box->addItem(list_.variable(i)->nameText().toStdString());
                if (list_.variable(i) == reference_)
                    at = i;
            }
            (void)box->select(at);
        }
        // Sets the Down button for the starting reference, and may already turn a stored Down mode
        // into All.
        updateDown();
        return true;
    }

private:
    void choose(int mode)
    {
        // The mode is stored before the dialog closes, and the result 1 tells the caller to keep
        // it.
        list_.viewMode = mode;
        EndDialog(1);
    }
    void referenceChosen()
    {
        auto *box = dynamic_cast<platform::DropDownList *>(control(referenceList));
        const int at = box ? box->selected() : -1;
        if (at < 0 || at >= list_.count())
            return;
        reference_ = list_.variable(at);
        // The name is stored along with the pointer because makeFilteredList finds the reference
        // again by name.
        list_.referenceName = reference_->nameText().upperCased();
        updateDown();
    }
    void updateDown()
    {
        const bool offered = checkDownMode(list_, reference_);
        if (platform::Window *down = control(downButton))
            down->enableWindow(offered);
    }

    ModSeries *&reference_;
    ModSerList &list_;
};

} // namespace

void runSortFilterDialog(Model &model)
{
    if (errorPending())
        return;
    registerVariablesViewTemplates();
    ModSerList &list = model.variables();
    // The dialog gets copies, which are written back through applySortFilter only on OK.
    int word = list.sortWord;
    std::string pattern = list.filterPattern.toStdString();
    platform::Window *parent = dialogParentOf(model);
    if (executeDialog([&] {
            MSSortDialog dialog(parent, word, pattern);
            return dialog.Execute();
        }) == 1)
        applySortFilter(list, word, vstring(std::string_view(pattern)));
}

void runDependenciesDialog(Model &model, ModSeries *given)
{
    if (errorPending())
        return;
    ModSerList &list = model.variables();
    ModSeries *reference = dependencyReference(list, given);
    if (!reference)
        return;
    registerVariablesViewTemplates();
    // Saved before anything is changed, since both the next steps and the dialog write straight
    // into the list.
    const int savedMode = list.viewMode;
    const vstring savedName = list.referenceName;
    // Set before the dialog opens, so that pressing Up or Down without touching the box uses the
    // reference it shows.
    list.referenceName = reference->nameText().upperCased();
    platform::Window *parent = dialogParentOf(model);
    if (executeDialog([&] {
            MSDependsDialog dialog(parent, reference, list);
            return dialog.Execute();
        }) != 1) {
        list.viewMode = savedMode;
        list.referenceName = savedName;
    }
}

// ---- The view -----------------------------------------------------------------------------------

ModSerView::ModSerView(Model &model) : model_(model), list_(model.variables().makeFilteredList()) {}

ModSerView::~ModSerView() = default;

void ModSerView::remakeList()
{
    // Destroys the previous list, so a reference obtained earlier from list() must not be used
    // afterwards.
    list_ = model_.variables().makeFilteredList();
}

ObjectPane *ModSerView::makePane(viewObject *hostView, ObjectWindow *window)
{
    // Host window and owner are set before the hook is called, so the pane maker receives a view
    // that already has both.
    setHostWindow(window);
    setOwner(&model_);
    return windowHook().makeViewPane(*this, window);
}

vstring ModSerView::textForm(bool forDisplay)
{
    if (errorPending())
        return vstring();
    const char *const end = forDisplay ? "\n" : "\r\n";
    // The first line is the title with the scenario at the right, the second the counts; display
    // text ends its lines with "\n" alone.
    std::string text = withScenarioAtRight(list_->titleText().toStdString(),
                                           model_.activeScenarioName().toStdString()) +
                       end + list_->countsText().toStdString() + end;
    for (int i = 0; i < list_->count(); ++i) {
        ModSeries *v = list_->variable(i);
        if (!v)
            continue;
        vstring name;
        vstring detail;
        int kind = 0;
        v->listRow(name, kind, &detail, detailSize);
        std::string row = name.toStdString();
        // Lowers the letters A to Z only, independent of the locale, and leaves other bytes alone.
        std::transform(row.begin(), row.end(), row.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        // "gdp" gets 15 blanks, so the detail starts at column 18. A name of 18 characters or more
        // gets one blank and pushes its detail to the right.
        row += std::string(row.size() < nameWidth ? nameWidth - row.size() : 1, ' ');
        row += expandColumnSteps(detail.toStdString());
        // A variable without a description would otherwise end in the blanks of the column step.
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        text += row + end;
    }
    return vstring(std::string_view(text));
}

// ---- Open Link ----------------------------------------------------------------------------------

void openVariableLink(Model &model, const std::vector<ModSeries *> &variables)
{
    if (variables.empty() || !variables.front() || errorPending())
        return;
    // Only the first variable of the selection is used, however many are passed.
    const ModSeries &first = *variables.front();
    const auto *node = dynamic_cast<const EqNode *>(first.equationLink());
    if (!node) {
        setErrorCode(errExogenousHasNoEquation);
        return;
    }
    ModNode *member = node->owner;
    if (!member)
        return;
    // These members have their text in the model itself, so they are edited there and no workfile
    // object is looked up.
    if (member->kind == memberInline || member->kind == memberComment) {
        ModEqSpec &members = model.members();
        // The dialog wants the member's index, which is found by comparing pointers; two members
        // with equal text are not confused.
        for (int i = 0; i < members.count(); ++i)
            if (members.at(i) == member) {
                model.editMemberInDialog(i, false);
                return;
            }
        return;
    }
    // The member's text without its first character is the object's name. The min keeps the start
    // within an empty text, for which substr would otherwise throw.
    const vstring name(member->text.view().substr(std::min<std::size_t>(1, member->text.length())));
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return;
    }
    auto *found = dynamic_cast<nobject *>(wf->findObject(name.upperCased(), 0, true));
    // When nothing is found, no window opens and no error is set here; an error raised by the
    // lookup stays pending.
    if (found && !errorPending())
        (void)found->show(nullptr, 0);
}

} // namespace zolvin
