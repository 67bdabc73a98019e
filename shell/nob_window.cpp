// nob_window.cpp: the window of one workfile object.
#include "shell/nob_window.h"

#include "core/objects/class_attributes.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "platform/ui/window.h"
#include "shell/equation_window.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"
#include "shell/view_window.h"
#include "shell/wf_window.h"
#include "workfile/store/workfile.h"

#include <utility>

namespace zolvin {

namespace {

constexpr int objectWindowColumns = 66; // an object window's first width in characters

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
}

TNOBWindow::~TNOBWindow()
{
    dropObject();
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
    return showView(object_->makeView(item, flag));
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

TNOBWindow *openObjectWindow(nobject &object)
{
    TZolvinFrame *frame = shellState().frame;
    if (!frame || !frame->mdiClient()) {
        setErrorWithText(errNotAvailable, vstring("Object windows without the frame"), vstring());
        return nullptr;
    }
    TNOBWindow *window = makeObjectWindow(*frame->mdiClient(), object);
    if (!TBaseWindow::openForObject(window, nullptr))
        return nullptr;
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
    if ((!view || view == &object) && windowsShown() &&
        (object.typeCode() == typeTable || object.typeCode() == typeText)) {
        if (auto *window = dynamic_cast<TBaseWindow *>(object.window())) {
            window->activate();
            return window;
        }
        makeRoomForShownWindow();
        return object.openWindow();
    }
    if (!objectWindowTakes(object, view))
        return nullptr;
    if (errorPending()) {
        (void)releaseIfUnnamed(view);
        return nullptr;
    }
    // An unnamed object (the group a SHOW of several series makes) ends with
    // its command: a copy of its view is shown in a view window instead.
    if (object.nameText().isEmpty()) {
        (void)displayViewInWindow(*view, vstring("Untitled"));
        (void)releaseIfUnnamed(view);
        return nullptr;
    }
    if (auto *window = dynamic_cast<TBaseWindow *>(object.window()))
        return window->showView(view) ? window : nullptr;
    makeRoomForShownWindow();
    TNOBWindow *window = makeObjectWindow(*shellState().frame->mdiClient(), object);
    if (!TBaseWindow::openForObject(window, view))
        return nullptr;
    object.setWindow(window);
    return window;
}

void installObjectWindows()
{
    static ObjectWindowHook hook;
    installWindowHook(&hook);
}

} // namespace zolvin
