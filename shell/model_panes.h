// model_panes.h: the list pane of a model's variables view (`TModSerWindow`) and the maker the
// window hook answers for the model views' panes.
#pragma once

#include "shell/list_sub.h"

#include <vector>

namespace zolvin {

class Model;
class ModSerView;
class ModSeries;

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
    // The row under the point becomes the selection unless it is selected.
    void rightClick(int keyFlags, platform::Point point) override;

    // A double click outside the rows opens Display Control.
    long WindowProc(const platform::Message &message) override;

    void filterSortCommand();
    void dependenciesCommand();

protected:
    void Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area) override;

private:
    // A view a command made, shown in the model's window in place of this pane.
    void showMadeView(viewObject *made);

    ModSerView &view_;
};

// The pane of a model view whose pane class lives here (the variables view);
// null for any other view.
TSubWindow *makeModelViewPane(viewObject &view, TBaseWindow &window);

} // namespace zolvin
