// model_panes.h: the list panes of a model's variables view (`TModSerWindow`) and equations view
// (`TModEqSpecWindow`), and the maker the window hook answers for the model views' panes.
#pragma once

#include "platform/ui/controls.h"
#include "shell/list_sub.h"

#include <memory>
#include <vector>

namespace zolvin {

class Model;
class ModEqSpecView;
class ModNode;
class ModSerView;
class ModSeries;
class MemberRow;

// The variables of a model one a row (icon, name, equation, description)
// below a two-row header: which variables are listed, their counts and the
// active scenario. The selection is the model's variables-window selection,
// shared by its variables windows. The pane owns its view.
class TModSerWindow final : public TListSub {
public:
    TModSerWindow(TBaseWindow *parent, ModSerView &view);
    std::string GetClassName() const override { return "TModSerWindow"; }

    Model &model() const;
    ModSerView &view() const { return view_; }

    // The model's selection; with prune only the variables still in the model.
    objectList &selection(bool prune);
    objectList &selectionList() override { return selection(false); }
    void selectObject(nobject &obj, bool selected) override;
    void clearSelectionList() override;
    // The selection pruned, as the operations take it.
    std::vector<ModSeries *> selectedVariables();

    // A new filtered list from the model's settings, the selection pruned,
    // the layout made again and the pane repainted.
    void redraw() override;
    // The commands of the context menu (ids 1250 and up less 1250): 0
    // Dependencies, 1 Filter/Sort, 3 Make Group, 4 Make Graph, 5 Open
    // series, 8 Open Link, 9 Store, 10 Delete, 11 Fetch.
    void paneCommand(int n) override;
    // Below the rows: Display Control. On a row: it becomes the selection
    // unless it is selected, then the variables context menu.
    void rightClick(int keyFlags, platform::Point point) override;

    // A double click outside the rows opens Display Control; on a row its
    // variable is selected (as on a right click) and its series opened.
    long WindowProc(const platform::Message &message) override;
    // Copy: the chosen series of the selected variables become the selection
    // of the current workfile's window.
    void copy() override;
    // Paste: into the model's members at the end; the selection is pruned.
    void paste() override;

    // The header's buttons: Filter/Sort (2280) opens Display Control,
    // Dependencies (2284) the Dependency Tree; each then lists anew.
    void filterSortCommand();
    void dependenciesCommand();
    platform::Button &filterSortButton() const { return *filterSortButton_; }
    platform::Button &dependenciesButton() const { return *dependenciesButton_; }

protected:
    void Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area) override;

private:
    // A view a command made, shown in the model's window in place of this pane.
    void showMadeView(viewObject *made);

    ModSerView &view_;
    platform::Button *dependenciesButton_; // children of the pane
    platform::Button *filterSortButton_;
    int buttonWidth_ = 0;  // set by the first paint
    int buttonHeight_ = 0; // as last applied
};

// The members of a model one a row (icon, text or link name, equations and
// their variables; error members in red with their message) below a header
// with the equation and error counts and the active scenario. Its selection
// holds members; every command first drops those no longer in the member
// list (a recompile deletes every member). The pane owns its view.
class TModEqSpecWindow final : public TListSub {
public:
    TModEqSpecWindow(TBaseWindow *parent, ModEqSpecView &view);
    ~TModEqSpecWindow() override;
    std::string GetClassName() const override { return "TModEqSpecWindow"; }

    Model &model() const;

    // The rows are the model's members.
    void seek(int index) override { cursor_ = index; }
    nobject *nextObject() override;
    int itemCount() const override { return static_cast<int>(rows_.size()); }
    objectList &selectionList() override { return selected_; }
    void selectObject(nobject &obj, bool selected) override;
    void clearSelectionList() override { selected_.detachAll(); }
    // Selects the member (as a click on its row does).
    void selectMember(const ModNode &member);
    // The selected members still in the member list, in selection order.
    std::vector<ModNode *> selectedMembers();

    // The rows made again from the member list, the selection pruned, the
    // layout made again and the pane repainted.
    void redraw() override;
    // The context menu's commands: 0 Properties, 1 Insert, 2 Delete, 3 Open
    // Link, 4 Update Link, 5 Break Link; other codes do nothing.
    void paneCommand(int n) override;
    // The member under the point becomes the selection unless selected; then
    // the equations context menu.
    void rightClick(int keyFlags, platform::Point point) override;
    // A double click on a row selects its member and opens its properties.
    long WindowProc(const platform::Message &message) override;
    // Paste: the objects a workfile window copied as link lines, else the
    // clipboard's text in the SpecInsert dialog, before the first selected
    // member or at the end.
    void paste() override;

    void openProperties();
    void insertLines();
    void deleteSelected();
    void openSelected();
    void updateSelected();
    void unlinkSelected();

protected:
    void Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area) override;

private:
    // Rows for the members as they are now; the selection follows its members.
    void syncRows();
    // The position Insert and Paste act at: the first selected member's, else the end.
    int insertPosition();

    ModEqSpecView &view_;
    std::vector<std::unique_ptr<MemberRow>> rows_;
    objectList selected_{20}; // rows of rows_; not owned
    int generation_ = 0;      // the model's member generation of the rows
    int cursor_ = 0;
};

// The pane of a model view whose pane class lives here (the variables view);
// null for any other view.
TSubWindow *makeModelViewPane(viewObject &view, TBaseWindow &window);

} // namespace zolvin
