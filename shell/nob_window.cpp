// nob_window.cpp: the window of one workfile object.
#include "shell/nob_window.h"

#include "core/objects/class_attributes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"
#include "workfile/store/workfile.h"

#include <utility>

namespace zolvin {

namespace {

constexpr int objectWindowColumns = 66; // an object window's first width in characters

// The object windows as the object core sees them: the opening of a new
// window and the redrawing of one after what it shows changed are answered
// here; showing and closing keep the core's defaults.
class ObjectWindowHook final : public WindowHook {
public:
    ObjectWindow *openObjectWindow(nobject &obj) override { return zolvin::openObjectWindow(obj); }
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
};

} // namespace

TNOBWindow::TNOBWindow(platform::MdiClient &client, nobject &object)
    : TBaseWindow(client, BaseWindowKind::object, typeNameOf(object), vstring(object.name()),
                  object.getAttributes().buttonBar.get(),
                  objectWindowColumns * shellState().guiCharWidth, currentWorkfile()),
      object_(&object)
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
    auto *window = new TNOBWindow(*frame->mdiClient(), object);
    if (!TBaseWindow::openForObject(window, nullptr))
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
