// model_panes.cpp: the variables pane of a model window: its header, rows, shared selection and
// context-menu commands.
#include "shell/model_panes.h"

#include "core/app/shell_services.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "model/model_equations_view.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_property_pages.h"
#include "model/model_series_dialog.h"
#include "model/model_variables.h"
#include "model/model_variables_view.h"
#include "platform/draw/device_context.h"
#include "platform/ui/backend.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/message.h"
#include "platform/ui/message_queue.h"
#include "shell/base_window.h"
#include "shell/oh_window.h"
#include "shell/shell_state.h"
#include "shell/wf_window.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <optional>

namespace zolvin {

namespace {

constexpr int nameColumnCharacters = 18;
constexpr int headerRowCount = 2;
constexpr int filterSortButtonId = 2280;
constexpr int dependenciesButtonId = 2284;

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

constexpr int paneCommandBase = 1250; // the context menus' items: 1250 + code
constexpr int controlSearchCommand = 1035;
constexpr int paneCopyCommand = 24323;
constexpr int panePasteCommand = 24324;
constexpr int endPosition = 32000; // Insert and Paste without a selection: the end

platform::Menu variablesMenu()
{
    platform::Menu menu;
    menu.appendItem(paneCommandBase + openSeriesCode, "&Open selected Series...");
    menu.appendItem(paneCommandBase + openLinkCode, "Open &Link for selected");
    menu.appendSeparator();
    menu.appendItem(controlSearchCommand, "Solve &Control for Target...");
    menu.appendItem(paneCommandBase + dependenciesCode, "&Dependencies...");
    menu.appendSeparator();
    menu.appendItem(paneCopyCommand, "&Copy ...");
    menu.appendItem(paneCommandBase + storeCode, "&Store series ...");
    menu.appendItem(paneCommandBase + fetchCode, "Fetc&h series ...");
    menu.appendItem(paneCommandBase + deleteCode, "De&lete series...");
    menu.appendSeparator();
    menu.appendItem(paneCommandBase + makeGraphCode, "&Make Graph object...");
    menu.appendItem(paneCommandBase + makeGroupCode, "M&ake Group/Table...");
    menu.appendSeparator();
    menu.appendItem(paneCommandBase + propertiesCode, "&Properties...");
    return menu;
}

// The names of the objects a workfile window copied; null when no copy of
// objects is pending (a paste then reads the clipboard's text).
std::optional<std::vector<vstring>> copiedObjectNames()
{
    auto *source = dynamic_cast<TOHWindow *>(objectCopySource());
    if (!source || source->copyList().empty())
        return std::nullopt;
    std::vector<vstring> names;
    for (const dbEntry &entry : source->copyList())
        names.push_back(entry.name);
    return names;
}

void pasteIntoModel(Model &m, int position)
{
    const std::optional<std::vector<vstring>> names = copiedObjectNames();
    m.pasteIntoMembers(position, names ? &*names : nullptr);
    showPendingError();
}

// The context menu over the pane's window, which turns its items into the pane's commands.
void showPaneMenu(TSubWindow &pane, platform::Menu menu, platform::Point point)
{
    if (TBaseWindow *window = pane.ownerWindow())
        (void)platform::trackPopupMenu(menu, point, *window);
}

} // namespace

TModSerWindow::TModSerWindow(TBaseWindow *parent, ModSerView &view)
    : TListSub(parent, &view.list(), &view), view_(view)
{
    labelMode = true;
    headerRows = headerRowCount;
    nameCharacters = nameColumnCharacters;
    // Placed by the first paint, beside the header's texts.
    dependenciesButton_ = new platform::Button(this, dependenciesButtonId, "Dependencies");
    filterSortButton_ = new platform::Button(this, filterSortButtonId, "Filter/Sort");
    for (platform::Button *button : {dependenciesButton_, filterSortButton_})
        button->moveWindow(1, 2, 20, 20);
    addCommand(filterSortButtonId, [this] { filterSortCommand(); });
    addCommand(dependenciesButtonId, [this] { dependenciesCommand(); });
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
    showPaneMenu(*this, variablesMenu(), point);
}

long TModSerWindow::WindowProc(const platform::Message &message)
{
    if (message.kind != platform::MessageKind::leftDoubleClick ||
        platform::filterBusyInput(message))
        return TListSub::WindowProc(message);
    nobject *row = objectAt(hitTest(message.point.x, message.point.y));
    if (!row) {
        filterSortCommand();
        return 0;
    }
    if (!isObjectSelected(*row)) {
        clearSelectionList();
        selectObject(*row, true);
        invalidate();
    }
    std::vector<ModSeries *> chosen = selectedVariables();
    modelOpenSeries(model(), &chosen);
    showPendingError();
    return 0;
}

void TModSerWindow::copy()
{
    std::vector<ModSeries *> chosen = selectedVariables();
    std::vector<vstring> names;
    workfile *wf = currentWorkfile();
    if (modelExistingSeriesNames(model(), &chosen, names) && wf) {
        if (TWFWindow *window = workfileWindowOf(*wf)) {
            window->clearSelection();
            for (const vstring &name : names)
                if (auto *found = dynamic_cast<nobject *>(wf->findObject(name, 0, false)))
                    window->select(*found, true);
            window->refresh();
        }
    }
    showPendingError();
}

void TModSerWindow::paste()
{
    pasteIntoModel(model(), endPosition);
    (void)selection(true);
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
    case propertiesCode:
        if (!chosen.empty())
            (void)openVariableProperties(model(), *chosen.front());
        break;
    case openSeriesCode:
        modelOpenSeries(model(), &chosen);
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
    if (buttonWidth_ == 0) {
        const ShellState &state = shellState();
        buttonWidth_ =
            platform::measureTextWidth("Dependencies", state.sharedGuiFont ? *state.sharedGuiFont
                                                                           : platform::guiFont()) +
            10;
    }
    // The two buttons share the header's height, Dependencies above.
    const int buttonHeight = (headerHeight - 3) / 2;
    if (buttonHeight != buttonHeight_) {
        dependenciesButton_->moveWindow(1, 1, buttonWidth_, buttonHeight);
        filterSortButton_->moveWindow(1, buttonHeight + 2, buttonWidth_, buttonHeight);
        buttonHeight_ = buttonHeight;
    }
    (void)device.setBackgroundMode(platform::BackgroundMode::transparent);
    (void)device.setTextColour(platform::systemColour(SystemColour::windowText));
    device.fillRect({-1, -1, client.right, headerHeight},
                    platform::solidBrush(platform::systemColour(SystemColour::buttonFace)));
    device.frameRect({buttonWidth_ + 3, 0, client.right, headerHeight},
                     platform::solidBrush(platform::systemColour(SystemColour::buttonShadow)));
    const int left = buttonWidth_ + 9;
    device.textOut({left, 3}, view_.list().titleText().view());
    const std::string scenario(model().activeScenarioName().view());
    device.textOut({client.right - textWidth(scenario) - 6, 3}, scenario);
    device.textOut({left, rowHeight + 2}, view_.list().countsText().view());
    paintList(device, area);
}

// ---- The equations pane -------------------------------------------------------------------------

// A member as the list pane draws it: its row and colour.
class MemberRow final : public nobject {
public:
    explicit MemberRow(ModNode &member) : member(&member) {}
    void describeForList(vstring &nameOut, int &typeOut, vstring *text,
                         int textLength) const override
    {
        vstring detail;
        member->listRow(nameOut, typeOut, detail, textLength);
        if (text)
            *text = detail;
    }
    std::uint32_t listColour() const override
    {
        return static_cast<std::uint32_t>(member->textColour());
    }

    ModNode *member;
};

namespace {

constexpr int equationsNameCharacters = 20;
constexpr std::size_t questionTextLimit = 40;

// The busy cursor while it lives.
class BusyScope {
public:
    BusyScope() { platform::busyCursor().pushBusy(); }
    ~BusyScope() { platform::busyCursor().popBusy(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

enum EquationsCommand : int {
    propertiesMemberCode = 0,
    insertCode = 1,
    deleteMemberCode = 2,
    openLinkMemberCode = 3,
    updateLinkCode = 4,
    breakLinkCode = 5,
};

} // namespace

TModEqSpecWindow::TModEqSpecWindow(TBaseWindow *parent, ModEqSpecView &view)
    : TListSub(parent, nullptr, &view), view_(view)
{
    labelMode = true;
    headerRows = 1;
    nameCharacters = equationsNameCharacters;
    syncRows();
}

TModEqSpecWindow::~TModEqSpecWindow()
{
    selected_.detachAll();
}

Model &TModEqSpecWindow::model() const
{
    return view_.model();
}

nobject *TModEqSpecWindow::nextObject()
{
    if (cursor_ < 0 || cursor_ >= itemCount())
        return nullptr;
    return rows_[static_cast<std::size_t>(cursor_++)].get();
}

void TModEqSpecWindow::selectObject(nobject &obj, bool selected)
{
    if (!selected)
        (void)selected_.removePointer(&obj, false);
    else if (!isObjectSelected(obj))
        (void)selected_.append(&obj);
}

void TModEqSpecWindow::selectMember(const ModNode &member)
{
    for (const auto &row : rows_)
        if (row->member == &member)
            selectObject(*row, true);
}

void TModEqSpecWindow::syncRows()
{
    std::vector<const ModNode *> chosen;
    for (int i = 0; i < selected_.count(); ++i)
        if (auto *row = dynamic_cast<MemberRow *>(selected_.at(i)))
            chosen.push_back(row->member);
    selected_.detachAll();
    // Members of an earlier compile are gone, whatever their addresses.
    if (generation_ != model().memberGeneration())
        chosen.clear();
    generation_ = model().memberGeneration();
    std::vector<std::unique_ptr<MemberRow>> made;
    ModEqSpec &members = model().members();
    for (int i = 0; i < members.count(); ++i)
        made.push_back(std::make_unique<MemberRow>(*members.at(i)));
    // A member pointer is compared, never followed: a deleted member's is not
    // in the list any more.
    for (const ModNode *member : chosen)
        for (const auto &row : made)
            if (row->member == member)
                (void)selected_.append(row.get());
    rows_ = std::move(made);
}

std::vector<ModNode *> TModEqSpecWindow::selectedMembers()
{
    syncRows();
    std::vector<ModNode *> out;
    for (int i = 0; i < selected_.count(); ++i)
        if (auto *row = dynamic_cast<MemberRow *>(selected_.at(i)))
            out.push_back(row->member);
    return out;
}

int TModEqSpecWindow::insertPosition()
{
    const std::vector<ModNode *> chosen = selectedMembers();
    if (chosen.empty())
        return endPosition;
    return std::max(model().members().indexOf(chosen.front()), 0);
}

void TModEqSpecWindow::redraw()
{
    syncRows();
    if (hasHandle())
        updateLayout();
    TListSub::redraw();
}

void TModEqSpecWindow::paneCommand(int n)
{
    switch (n) {
    case propertiesMemberCode:
        openProperties();
        break;
    case insertCode:
        insertLines();
        break;
    case deleteMemberCode:
        deleteSelected();
        break;
    case openLinkMemberCode:
        openSelected();
        break;
    case updateLinkCode:
        updateSelected();
        break;
    case breakLinkCode:
        unlinkSelected();
        break;
    default:
        return;
    }
    showPendingError();
    redraw();
}

void TModEqSpecWindow::rightClick(int keyFlags, platform::Point point)
{
    TListSub::rightClick(keyFlags, point);
    platform::Menu menu;
    menu.appendItem(paneCommandBase + propertiesMemberCode, "&Properties...");
    menu.appendItem(paneCommandBase + insertCode, "&Insert...");
    menu.appendItem(paneCommandBase + deleteMemberCode, "&Delete");
    menu.appendSeparator();
    menu.appendItem(paneCommandBase + openLinkMemberCode, "&Open Link");
    menu.appendItem(paneCommandBase + updateLinkCode, "&Update Link");
    menu.appendItem(paneCommandBase + breakLinkCode, "&Break Link");
    menu.appendSeparator();
    menu.appendItem(panePasteCommand, "P&aste");
    showPaneMenu(*this, std::move(menu), point);
}

long TModEqSpecWindow::WindowProc(const platform::Message &message)
{
    if (message.kind != platform::MessageKind::leftDoubleClick ||
        platform::filterBusyInput(message))
        return TListSub::WindowProc(message);
    if (nobject *row = objectAt(hitTest(message.point.x, message.point.y))) {
        if (!isObjectSelected(*row)) {
            clearSelectionList();
            selectObject(*row, true);
        }
        openProperties();
        showPendingError();
        redraw();
    }
    return 0;
}

void TModEqSpecWindow::paste()
{
    pasteIntoModel(model(), insertPosition());
    redraw();
}

void TModEqSpecWindow::openProperties()
{
    const std::vector<ModNode *> chosen = selectedMembers();
    if (chosen.empty())
        return;
    ModNode &member = *chosen.front();
    if (!member.equations.empty())
        (void)openEquationProperties(model(), *member.equations.front(), 0, &member);
    else
        model().editMemberInDialog(model().members().indexOf(&member), false);
}

void TModEqSpecWindow::insertLines()
{
    model().editMemberInDialog(insertPosition(), true);
}

void TModEqSpecWindow::deleteSelected()
{
    const std::vector<ModNode *> chosen = selectedMembers();
    Model &m = model();
    bool all = false;
    int deleted = 0;
    for (ModNode *member : chosen) {
        if (!member)
            break;
        if (!all) {
            std::string text(member->text.view());
            if (text.size() > questionTextLimit)
                text = text.substr(0, 32) + "..";
            const int answer = showQuestionDialog(
                "YANCQuestion", vstring(std::string_view("Delete \"" + text + "\" from model ?")));
            if (answer == answerNo)
                continue;
            if (answer != answerYes && answer != answerAll)
                break;
            all = answer == answerAll;
        }
        const BusyScope busy;
        std::unique_ptr<ModNode> taken = m.members().remove(member);
        if (taken)
            (void)taken->dropEquations();
        ++deleted;
    }
    if (deleted == 0)
        return;
    showPendingError();
    m.finishCompile(true);
    m.markModified();
    syncRows();
    windowHook().refreshWorkfileWindows();
}

void TModEqSpecWindow::openSelected()
{
    const std::vector<ModNode *> chosen = selectedMembers();
    if (chosen.empty())
        return;
    const ModNode &member = *chosen.front();
    if (member.kind == memberInline || member.kind == memberComment) {
        model().editMemberInDialog(model().members().indexOf(&member), false);
        return;
    }
    const vstring name =
        vstring(member.text.view().substr(std::min<std::size_t>(1, member.text.length())))
            .upperCased();
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return;
    }
    if (auto *found = dynamic_cast<nobject *>(wf->findObject(name, 0, true)))
        (void)found->show(nullptr, 0);
}

void TModEqSpecWindow::updateSelected()
{
    int updated = 0;
    {
        const BusyScope busy;
        for (ModNode *member : selectedMembers())
            updated += model().updateMember(*member, false);
        if (updated > 0)
            model().finishCompile(true);
    }
    showPendingError();
    windowHook().refreshWorkfileWindows();
}

void TModEqSpecWindow::unlinkSelected()
{
    {
        const BusyScope busy;
        for (ModNode *member : selectedMembers())
            model().unlinkMember(*member);
        model().finishCompile(true);
    }
    showPendingError();
    windowHook().refreshWorkfileWindows();
}

void TModEqSpecWindow::Paint(platform::DeviceContext &device, bool erase,
                             const platform::Rect &area)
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
    const ModEqSpec &members = model().members();
    std::string header = "Equations: " + std::to_string(members.equationCount);
    if (members.errorCount != 0)
        header += "    Errors: " + std::to_string(members.errorCount);
    device.textOut({6, 2}, header);
    const std::string scenario(model().activeScenarioName().view());
    device.textOut({client.right - textWidth(scenario) - 6, 3}, scenario);
    paintList(device, area);
}

TSubWindow *makeModelViewPane(viewObject &view, TBaseWindow &window)
{
    if (auto *equations = dynamic_cast<ModEqSpecView *>(&view))
        return new TModEqSpecWindow(&window, *equations);
    if (auto *variables = dynamic_cast<ModSerView *>(&view))
        return new TModSerWindow(&window, *variables);
    return nullptr;
}

} // namespace zolvin
