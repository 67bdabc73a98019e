// model_panes.cpp: the variables pane of a model window: its header, rows, shared selection and
// context-menu commands.
#include "shell/model_panes.h"

#include "core/text/error_state.h"
#include "model/model_object.h"
#include "model/model_series_dialog.h"
#include "model/model_variables.h"
#include "model/model_variables_view.h"
#include "platform/draw/device_context.h"
#include "platform/ui/busy.h"
#include "platform/ui/message.h"
#include "shell/base_window.h"

#include <algorithm>

namespace zolvin {

namespace {

constexpr int nameColumnCharacters = 18;
constexpr int headerRowCount = 2;

// Codes of the variables context menu (command id less 1250).
enum VariablesCommand : int {
    dependenciesCode = 0,
    filterSortCode = 1,
    propertiesCode = 2,
    makeGroupCode = 3,
    makeGraphCode = 4,
    openSeriesCode = 5,
    openLinkCode = 8,
    storeCode = 9,
    deleteCode = 10,
    fetchCode = 11,
};

} // namespace

TModSerWindow::TModSerWindow(TBaseWindow *parent, ModSerView &view)
    : TListSub(parent, &view.list(), &view), view_(view)
{
    labelMode = true;
    headerRows = headerRowCount;
    nameCharacters = nameColumnCharacters;
}

Model &TModSerWindow::model() const
{
    return view_.model();
}

objectList &TModSerWindow::selection(bool prune)
{
    objectList &chosen = model().variablesSelection();
    if (prune)
        chosen.intersectWith(model().variables());
    return chosen;
}

void TModSerWindow::selectObject(nobject &obj, bool selected)
{
    objectList &chosen = selection(false);
    if (!selected)
        (void)chosen.removePointer(&obj, false);
    else if (!isObjectSelected(obj))
        (void)chosen.append(&obj);
}

void TModSerWindow::clearSelectionList()
{
    selection(false).detachAll();
}

std::vector<ModSeries *> TModSerWindow::selectedVariables()
{
    std::vector<ModSeries *> out;
    objectList &chosen = selection(true);
    for (int i = 0; i < chosen.count(); ++i)
        if (auto *v = dynamic_cast<ModSeries *>(chosen.at(i)))
            out.push_back(v);
    return out;
}

void TModSerWindow::redraw()
{
    view_.remakeList();
    list_ = &view_.list();
    (void)selection(true);
    if (hasHandle())
        updateLayout();
    TListSub::redraw();
}

void TModSerWindow::rightClick(int keyFlags, platform::Point point)
{
    if (!objectAt(hitTest(point.x, point.y))) {
        filterSortCommand();
        return;
    }
    TListSub::rightClick(keyFlags, point);
}

long TModSerWindow::WindowProc(const platform::Message &message)
{
    if (message.kind != platform::MessageKind::leftDoubleClick ||
        platform::filterBusyInput(message))
        return TListSub::WindowProc(message);
    if (!objectAt(hitTest(message.point.x, message.point.y)))
        filterSortCommand();
    return 0;
}

void TModSerWindow::filterSortCommand()
{
    runSortFilterDialog(model());
    showPendingError();
    redraw();
}

void TModSerWindow::dependenciesCommand()
{
    const std::vector<ModSeries *> chosen = selectedVariables();
    runDependenciesDialog(model(), chosen.empty() ? nullptr : chosen.front());
    showPendingError();
    redraw();
}

void TModSerWindow::showMadeView(viewObject *made)
{
    if (TBaseWindow *window = ownerWindow())
        (void)window->showView(made);
}

void TModSerWindow::paneCommand(int n)
{
    std::vector<ModSeries *> chosen = selectedVariables();
    switch (n) {
    case dependenciesCode:
        dependenciesCommand();
        return;
    case filterSortCode:
        filterSortCommand();
        return;
    case makeGroupCode:
        if (viewObject *made = modelMakeGroupView(model(), &chosen))
            showMadeView(made);
        break;
    case makeGraphCode:
        if (viewObject *made = modelSeriesGraphView(model(), &chosen))
            showMadeView(made);
        break;
    case openLinkCode:
        openVariableLink(model(), chosen);
        break;
    case storeCode:
        modelStoreSeries(model(), &chosen);
        break;
    case deleteCode:
        modelDeleteSeries(model(), &chosen);
        break;
    case fetchCode:
        modelFetchSeries(model(), &chosen);
        break;
    default:
        return;
    }
    showPendingError();
    invalidate();
}

void TModSerWindow::Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area)
{
    using platform::SystemColour;
    eraseArea(device, erase, area);
    const platform::Rect client = clientRect();
    const int headerHeight = firstRowTop - 2;
    (void)device.setBackgroundMode(platform::BackgroundMode::transparent);
    (void)device.setTextColour(platform::systemColour(SystemColour::windowText));
    device.fillRect({-1, -1, client.right, headerHeight},
                    platform::solidBrush(platform::systemColour(SystemColour::buttonFace)));
    device.frameRect({0, 0, client.right, headerHeight},
                     platform::solidBrush(platform::systemColour(SystemColour::buttonShadow)));
    const int left = 9;
    device.textOut({left, 3}, view_.list().titleText().view());
    const std::string scenario(model().activeScenarioName().view());
    device.textOut({client.right - textWidth(scenario) - 6, 3}, scenario);
    device.textOut({left, rowHeight + 2}, view_.list().countsText().view());
    paintList(device, area);
}

TSubWindow *makeModelViewPane(viewObject &view, TBaseWindow &window)
{
    if (auto *variables = dynamic_cast<ModSerView *>(&view))
        return new TModSerWindow(&window, *variables);
    return nullptr;
}

} // namespace zolvin
