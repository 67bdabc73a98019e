// nob_window.cpp: the window of one workfile object.
#include "shell/nob_window.h"

#include "command/command_interpreter.h"
#include "command/object_families.h"
#include "core/objects/class_attributes.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "model/model_object.h"
#include "output/dense_table.h"
#include "output/table.h"
#include "output/text_object.h"
#include "platform/ui/window.h"
#include "series/series.h"
#include "series/series_list.h"
#include "shell/command_window.h"
#include "shell/frame_window.h"
#include "shell/graph_window.h"
#include "shell/group_window.h"
#include "shell/mle_window.h"
#include "shell/model_panes.h"
#include "shell/model_window.h"
#include "shell/object_dialogs.h"
#include "shell/pool_window.h"
#include "shell/shell_state.h"
#include "shell/state_space_window.h"
#include "shell/sub_window.h"
#include "shell/system_window.h"
#include "shell/view_window.h"
#include "shell/wf_window.h"
#include "shell/window_list.h"
#include "statespace/state_space.h"
#include "system/logl_object.h"
#include "system/pool_object.h"
#include "system/system_object.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <string>
#include <utility>

namespace zolvin {

namespace {

constexpr int objectWindowColumns = 66; // an object window's first width in characters

// The commands of a family's object window.
enum FamilyWindowCommand : int {
    estimateCommand = 204,
    firstViewItem = 1000, // view or procedure item c is 1000 + c
};

// True when the frame is up, so that views go to windows.
bool windowsShown()
{
    const TZolvinFrame *frame = shellState().frame;
    return frame && frame->mdiClient() && frame->hasHandle();
}

// The object windows as the object core sees them: showing, opening and
// closing an object's window, and redrawing one after what it shows changed.
class ObjectWindowHook final : public WindowHook {
public:
    ObjectWindow *showObject(nobject &obj, viewObject *view, int) override
    {
        return showObjectInWindow(obj, view);
    }
    bool takesView(const nobject &obj, const viewObject *view) const override
    {
        return objectWindowTakes(obj, view);
    }
    ObjectWindow *openObjectWindow(nobject &obj) override
    {
        if (auto *wf = dynamic_cast<workfile *>(&obj))
            return openWorkfileWindowOf(*wf);
        return zolvin::openObjectWindow(obj);
    }
    // A deleted object leaves the selection of every workfile window.
    void removeFromWorkfile(nobject &obj) override { TOHWindow::forgetSelectedObject(obj); }
    bool closeWorkfileObjectWindows(nobject &holder) override
    {
        auto *wf = dynamic_cast<workfile *>(&holder);
        if (!wf)
            return true;
        TWindowList list;
        int answer = 0;
        const bool closed = list.closeWorkfileWindows(wf, answer);
        // Their objects go with the workfile next: no window may hold one.
        platform::deleteCondemnedWindows();
        return closed && !errorPending();
    }
    nobject *activeWindowWorkfile() override
    {
        TBaseWindow *active = getActiveObjectWindow();
        return active ? active->windowWorkfile() : nullptr;
    }
    void bringWorkfileWindowToTop(nobject &holder) override
    {
        if (auto *window = dynamic_cast<TBaseWindow *>(holder.window()))
            window->activate();
    }
    void focusCommandWindow() override { zolvin::focusCommandWindow(); }
    // The windows of the current workfile are marked, never painted here (a
    // program may change objects line after line): they are brought up to
    // date before the next command is taken.
    void refreshWorkfileWindows() override
    {
        workfile *current = currentWorkfile();
        if (!current)
            return;
        TWindowList list;
        list.collectWindows(current, TWindowList::allWindows);
        for (TBaseWindow *window : list.windows())
            window->markNeedsUpdate();
    }
    ObjectPane *makeViewPane(viewObject &view, ObjectWindow *window) override
    {
        auto *shown = dynamic_cast<TBaseWindow *>(window);
        return shown ? makeModelViewPane(view, *shown) : nullptr;
    }
    void refreshObjectWindow(ObjectWindow &window, bool now) override
    {
        auto *shown = dynamic_cast<TBaseWindow *>(&window);
        if (!shown)
            return;
        if (now)
            shown->refresh();
        else
            shown->markNeedsUpdate();
    }
    void stampObjectWindow(ObjectWindow &window) override
    {
        if (auto *shown = dynamic_cast<TBaseWindow *>(&window))
            shown->stampUpdate();
    }
    // The window and its pane go at once: the object is often destroyed
    // next (DELETE, a replacing copy, a closing workfile), and neither may
    // hold it or a view of it afterwards.
    void closeObjectWindow(nobject &obj) override
    {
        // A workfile going away takes every object window of it along
        // (untitled objects are not its members, so nothing else closes them).
        if (auto *wf = dynamic_cast<workfile *>(&obj)) {
            TWindowList list;
            list.collectWindows(wf, TWindowList::objectWindows);
            for (TBaseWindow *window : list.windows())
                window->shutDown();
            platform::deleteCondemnedWindows();
        }
        // A workfile going away: its window forgets it before it closes.
        if (auto *holderWindow = dynamic_cast<TOHWindow *>(obj.window()))
            holderWindow->detachHolder();
        if (auto *window = dynamic_cast<TBaseWindow *>(obj.window())) {
            window->shutDown();
            platform::deleteCondemnedWindows();
        }
    }
};

} // namespace

TNOBWindow::TNOBWindow(platform::MdiClient &client, nobject &object)
    : TNOBWindow(client, object, objectWindowColumns * shellState().guiCharWidth)
{
}

TNOBWindow::TNOBWindow(platform::MdiClient &client, nobject &object, int width)
    : TBaseWindow(client, BaseWindowKind::object, typeNameOf(object), vstring(object.name()),
                  object.getAttributes().buttonBar.get(), width, currentWorkfile()),
      object_(&object), sequence_(nextShownWindowSequence())
{
    (void)object.addReference();
    adoptFamily();
}

void TNOBWindow::adoptFamily()
{
    family_ = findObjectFamily(object_->typeCode());
    if (!family_)
        return;
    if (family_->estimateInteractively)
        addCommand(estimateCommand, [this] { estimate(); });
    for (const FamilyMenuItem &item : family_->viewItems)
        addCommand(firstViewItem + item.code,
                   [this, code = item.code] { (void)runViewItem(code, 1); });
    for (const FamilyMenuItem &item : family_->procedureItems)
        addCommand(firstViewItem + item.code, [this, code = item.code] { runProcedure(code); });
    activateFamily();
}

void TNOBWindow::activateFamily()
{
    if (family_ && family_->windowActivated && object_ &&
        family_->windowActivated(*object_, windowWorkfile()))
        refreshWorkfileWindows();
}

void TNOBWindow::EvSetFocus(int lostFocusId)
{
    TBaseWindow::EvSetFocus(lostFocusId);
    activateFamily();
}

TNOBWindow::~TNOBWindow()
{
    if (family_ && family_->windowClosing && object_)
        family_->windowClosing(*object_, windowWorkfile(), isUntitled());
    // The pane's view may read the object (a sheet of an untitled series):
    // the pane goes before the object is released.
    closePane();
    platform::deleteCondemnedWindows();
    dropObject();
}

void TNOBWindow::refresh()
{
    TSubWindow *shown = pane();
    viewObject *host = shown && shown->isDependentView() ? shown->getView() : nullptr;
    if (host && host->dependency() && !host->dependency()->sources().empty()) {
        const int code = currentViewCode();
        if (returnToOwner(*host, object_)) {
            // The owner's show found this window open: its view is made again here.
            if (pane() && pane()->getView() == host)
                (void)runViewItem(code, 0);
            return;
        }
    }
    const FamilyMenuItem *remade =
        family_ && object_ ? findViewItem(*family_, object_->currentViewCode()) : nullptr;
    if (!remade || !remade->remadeOnRefresh) {
        TBaseWindow::refresh();
        return;
    }
    retitleAndStamp();
    const bool errorBefore = errorPending();
    (void)runViewItem(remade->code, 0);
    if (!errorBefore)
        clearError();
}

void TNOBWindow::dropObject()
{
    nobject *object = std::exchange(object_, nullptr);
    if (!object)
        return;
    if (object->window() == this)
        object->setWindow(nullptr);
    if (object->isShared())
        (void)releaseReference(object);
    else
        (void)releaseIfUnnamed(object);
}

void TNOBWindow::giveBackObject()
{
    releaseObjectLink();
    nobject *object = std::exchange(object_, nullptr);
    if (object && object->isShared())
        (void)releaseReference(object);
}

void TNOBWindow::CleanupWindow()
{
    TBaseWindow::CleanupWindow();
    if (object_ && object_->window() == this)
        object_->setWindow(nullptr);
}

int TNOBWindow::currentViewCode() const
{
    return object_ ? object_->currentViewCode() : 0;
}

TSubWindow *TNOBWindow::runViewItem(int item, int flag)
{
    if (!object_)
        return nullptr;
    if (family_ && family_->hasEstimates && !family_->hasEstimates(*object_)) {
        const FamilyMenuItem *entry = findViewItem(*family_, item);
        if (entry && entry->needsEstimates)
            item = 0;
    }
    return showView(object_->makeView(item, flag));
}

void TNOBWindow::runProcedure(int code)
{
    if (!object_)
        return;
    delete object_->makeView(code, 1);
    refreshWorkfileWindows();
}

void TNOBWindow::estimate()
{
    if (!object_ || !family_ || !family_->estimateInteractively)
        return;
    if (family_->estimateInteractively(*object_) && !errorPending())
        (void)runViewItem(1, 1);
    refreshWorkfileWindows();
}

vstring TNOBWindow::getTypeName() const
{
    return object_ ? typeNameOf(*object_) : TBaseWindow::getTypeName();
}

ObjectWindow *&TNOBWindow::untitledSlot() const
{
    if (object_)
        if (ObjectWindow **cell = object_->getAttributes().untitledWindow)
            return *cell;
    return TBaseWindow::untitledSlot();
}

bool TNOBWindow::warnOnCloseUntitled() const
{
    const bool *warn = object_ ? object_->getAttributes().closeOptions.warnBeforeClosing : nullptr;
    return warn ? *warn : true;
}

bool TNOBWindow::oneUntitledOnly() const
{
    const bool *one = object_ ? object_->getAttributes().closeOptions.oneUntitledWindow : nullptr;
    return one ? *one : true;
}

int TNOBWindow::viewMenuIndex() const
{
    return object_ ? object_->viewMenuIndex() : TBaseWindow::viewMenuIndex();
}

int TNOBWindow::procsMenuIndex() const
{
    return object_ ? object_->procMenuIndex() : TBaseWindow::procsMenuIndex();
}

int TNOBWindow::objectsMenuIndex() const
{
    return object_ ? object_->objectsMenuIndex() : TBaseWindow::objectsMenuIndex();
}

void TNOBWindow::updateCaption()
{
    if (!object_) {
        TBaseWindow::updateCaption();
        return;
    }
    const vstring objectName = object_->nameText();
    if (objectName != getName()) {
        setName(objectName); // comes back here with the names equal
        return;
    }
    std::string text = getTypeName().toStdString();
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(text[i]))
                                           : std::tolower(static_cast<unsigned char>(text[i])));
    text += ": ";
    if (objectName.isEmpty()) {
        text += "UNTITLED";
    } else {
        text += objectName.toStdString();
        clearUntitledSlotIfMine();
    }
    if (workfile *wf = windowWorkfile(); wf && !wf->nameText().isEmpty()) {
        vstring upper;
        upper.assignUpperCase(wf->nameText().text());
        text += "   Workfile: " + upper.toStdString();
    }
    setCaptionText(vstring(std::string_view(text)));
}

// Clears the object's link to this window: the window may close now.
void TNOBWindow::releaseObjectLink()
{
    if (object_ && object_->window() == this)
        object_->setWindow(nullptr);
}

bool TNOBWindow::CanClose()
{
    if (pane() && !pane()->canCloseView())
        return false;
    if (object_ && object_->isExpressionSeries()) {
        releaseObjectLink();
        return true;
    }
    if (!noQuestionsNow() && object_ && object_->nameText().isEmpty() && warnOnCloseUntitled())
        return askToSaveChanges();
    clearUntitledSlotIfMine();
    releaseObjectLink();
    return true;
}

bool TNOBWindow::askToSaveChanges()
{
    if (errorPending())
        return false;
    activate();
    const int answer = askUntitledObject("UntitledOb", object_);
    if (answer != untitledYes && answer != untitledYesToAll)
        return false;
    clearUntitledSlotIfMine();
    releaseObjectLink();
    return true;
}

namespace {

// The current workfile's window, when it is not `self`.
TBaseWindow *currentWorkfileWindow(const TBaseWindow *self)
{
    workfile *current = currentWorkfile();
    auto *window = current ? dynamic_cast<TBaseWindow *>(current->window()) : nullptr;
    return window != self ? window : nullptr;
}

} // namespace

bool TNOBWindow::save()
{
    TBaseWindow *window = currentWorkfileWindow(this);
    return window && window->save();
}

bool TNOBWindow::saveAs(const vstring &name)
{
    TBaseWindow *window = currentWorkfileWindow(this);
    return window && window->saveAs(name);
}

void TNOBWindow::storeToDatabase()
{
    if (object_ && !storeObjectByName(*object_, this))
        showPendingError();
}

void TNOBWindow::updateFromDatabase()
{
    if (!object_ || (isUntitled() && !object_->isExpressionSeries()))
        return;
    (void)zolvin::dispatchCommand(vstring("UPDATE"), object_, this);
}

void TNOBWindow::nameObject()
{
    if (!object_)
        return;
    nameObjectWithDialog(*object_, this);
    retitleAndStamp();
}

void TNOBWindow::freeze()
{
    freezePaneOf(*this);
}

void TNOBWindow::deleteObject()
{
    (void)zolvin::dispatchCommand(vstring("DELETE"), object_, this);
}

void freezePaneOf(TBaseWindow &window)
{
    TSubWindow *pane = window.pane();
    viewObject *view = pane ? pane->getView() : nullptr;
    if (!view || errorPending())
        return;
    nobject *copy = nullptr;
    switch (pane->paneKind()) {
    case graphPane:
    case textPane:
        copy = view->freezeCopy();
        break;
    case tablePane:
        if (auto *table = dynamic_cast<Table *>(view))
            copy = new DenseSheet(*table);
        break;
    case listPane:
        if (auto *holder = dynamic_cast<workfile *>(window.getObject());
            holder && holder->objects())
            copy = new DenseSheet(*holder->objects());
        break;
    default:
        return;
    }
    if (!copy)
        return;
    // The unnamed copy lives in its window only: one no window took goes.
    if (errorPending() || !copy->show(nullptr, 1))
        (void)releaseIfUnnamed(copy);
}

TBaseWindow *findOrOpenObjectWindow(nobject &object, workfile *wf, bool activate)
{
    TWindowList list;
    TBaseWindow *found =
        list.findObjectWindow(wf ? wf : currentWorkfile(), &object, TWindowList::allWindows);
    if (!activate)
        return found;
    if (found) {
        found->activate();
        return found;
    }
    if (object.window())
        return dynamic_cast<TBaseWindow *>(object.window());
    makeRoomForShownWindow();
    return openObjectWindow(object);
}

void redrawObjectWindow(nobject &object)
{
    if (TBaseWindow *window = findOrOpenObjectWindow(object, nullptr, false))
        window->retitleAndStamp();
}

const char *objectTypeBitmap(int typeCode)
{
    struct Icon {
        int code;
        const char *bitmap;
    };
    static constexpr Icon icons[] = {
        {1, "SAMPLE_BM"},  {3, "EQ_BM"},          {4, "GRAPH_BM"},      {5, "TABLE_BM"},
        {6, "TEXT_BM"},    {8, "MODEL_BM"},       {9, "SYSTEM_BM"},     {10, "VAR_BM"},
        {12, "PANEL_BM"},  {13, "STATESPACE_BM"}, {14, "MLE_BM"},       {30, "GRPPLUS_BM"},
        {34, "LIST_BM"},   {38, "LIST_BM"},       {35, "SCALAR_BM"},    {40, "SYM_BM"},
        {41, "MATRIX_BM"}, {42, "VECTOR_BM"},     {43, "PARAM_BM"},     {44, "SERIES_BM"},
        {65, "ENDOG_BM"},  {66, "EXOG_BM"},       {67, "ADDFACTOR_BM"}, {69, ""},
        {70, "ERROR_BM"}};
    for (const Icon &icon : icons)
        if (icon.code == typeCode)
            return icon.bitmap;
    return "UNDEF_BM";
}

TNOBWindow *openObjectWindow(nobject &object)
{
    TZolvinFrame *frame = shellState().frame;
    if (!frame || !frame->mdiClient()) {
        setErrorWithText(errNotAvailable, vstring("Object windows without the frame"), vstring());
        return nullptr;
    }
    TNOBWindow *window = makeObjectWindow(*frame->mdiClient(), object);
    if (!TBaseWindow::openForObject(window, nullptr)) {
        window->giveBackObject();
        return nullptr;
    }
    object.setWindow(window);
    return window;
}

bool objectWindowTakes(const nobject &object, const viewObject *view)
{
    return windowsShown() && view && view != &object;
}

ObjectWindow *showObjectInWindow(nobject &object, viewObject *view)
{
    // A workfile shown as itself brings its window to the top.
    if (!view && object.typeCode() == typeWorkfile) {
        if (auto *window = dynamic_cast<TBaseWindow *>(object.window()))
            window->activate();
        return object.window();
    }
    // A table object shown as itself (a frozen table) opens the window of
    // table objects, which holds it; an unnamed one goes with that window.
    // A text object likewise opens its window, an editor of its text.
    // So do the objects written as text (likelihoods, systems, models) shown as their text.
    if ((!view || view == &object) && windowsShown() &&
        (object.typeCode() == typeTable || object.typeCode() == typeText ||
         dynamic_cast<const TextObject *>(&object) ||
         (object.typeCode() == typeGraph && object.nameText().isEmpty()))) {
        if (auto *window = dynamic_cast<TBaseWindow *>(object.window())) {
            window->activate();
            return window;
        }
        makeRoomForShownWindow();
        return object.openWindow();
    }
    // An untitled series shown without a view (SERIES alone): its window
    // shows its current view, a new one opening.
    if (!view && windowsShown() && object.typeCode() == typeSeries && object.nameText().isEmpty()) {
        if (errorPending())
            return nullptr;
        if (auto *window = dynamic_cast<TBaseWindow *>(object.window())) {
            if (!window->pane() || window->pane()->canCloseView())
                (void)window->runViewItem(object.currentViewCode(), 0);
            if (!errorPending())
                window->activate();
            return window;
        }
        makeRoomForShownWindow();
        return zolvin::openObjectWindow(object);
    }
    if (!objectWindowTakes(object, view))
        return nullptr;
    if (errorPending()) {
        (void)releaseIfUnnamed(view);
        return nullptr;
    }
    // An unnamed object (the group a SHOW of several series makes) ends with
    // its command: a copy of its view is shown in a view window instead. An
    // untitled equation or VAR lives in its own window, which holds it.
    if (object.nameText().isEmpty() && object.typeCode() != typeEquation &&
        object.typeCode() != typeVar) {
        (void)displayViewInWindow(*view, vstring("Untitled"));
        (void)releaseIfUnnamed(view);
        return nullptr;
    }
    if (auto *window = dynamic_cast<TBaseWindow *>(object.window()))
        return window->showView(view) ? window : nullptr;
    makeRoomForShownWindow();
    TNOBWindow *window = makeObjectWindow(*shellState().frame->mdiClient(), object);
    if (!TBaseWindow::openForObject(window, view)) {
        window->giveBackObject();
        return nullptr;
    }
    object.setWindow(window);
    return window;
}

void installObjectWindows()
{
    registerObjectDialogTemplates();
    static ObjectWindowHook hook;
    installWindowHook(&hook);
    installSystemWindows();
}

TNOBWindow *makeObjectWindow(platform::MdiClient &client, nobject &object)
{
    if (System *system = asSystem(&object))
        return new TSystemWindow(client, *system);
    if (Panel *pool = asPanel(&object))
        return new TPanelWindow(client, *pool);
    if (LogL *logl = asLogL(&object))
        return new TMLEWindow(client, *logl);
    if (StateSpace *space = asStateSpace(&object))
        return new TStateSpaceWindow(client, *space);
    if (auto *model = dynamic_cast<Model *>(&object))
        return new TModelWindow(client, *model);
    if (auto *group = dynamic_cast<series_list *>(&object); group && group->typeCode() == typeGroup)
        return new TGroupWindow(client, *group);
    if (auto *values = dynamic_cast<series *>(&object))
        return new TSeriesWindow(client, *values);
    if (auto *graph = dynamic_cast<Graph *>(&object); graph && !object.nameText().isEmpty())
        return new TGraphWindow(client, *graph);
    return new TNOBWindow(client, object);
}

} // namespace zolvin
