// view_window.cpp: views of no workfile shown in windows of their own.
#include "shell/view_window.h"

#include "core/objects/object.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "output/view_display.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"

namespace zolvin {

namespace {

constexpr int textWindowColumns = 66; // a text window's width in characters

class ViewWindowDisplay final : public ViewDisplayHook {
public:
    bool displayView(viewObject &view, const vstring &title) override
    {
        return displayViewInWindow(view, title);
    }
};

} // namespace

TViewWindow::TViewWindow(platform::MdiClient &client, const vstring &typeName, const vstring &title)
    : TBaseWindow(client, BaseWindowKind::textEditor, typeName, title, nullptr,
                  textWindowColumns * shellState().guiCharWidth)
{
}

bool displayViewInWindow(viewObject &view, const vstring &title)
{
    if (errorPending())
        return false;
    TZolvinFrame *frame = shellState().frame;
    if (!frame || !frame->mdiClient() || !frame->hasHandle())
        return ViewDisplayHook().displayView(view, title);
    if (!hasDisplayText(view)) {
        (void)viewDisplayText(view); // names the view kind that has no text
        return false;
    }
    auto *copy = dynamic_cast<viewObject *>(view.freezeCopy());
    if (!copy) {
        if (!errorPending())
            setErrorWithText(errNotAvailable, typeNameOf(view) + " copies", vstring());
        return false;
    }
    auto *window = new TViewWindow(*frame->mdiClient(), typeNameOf(view), title);
    const bool opened = TBaseWindow::openForObject(window, copy) != nullptr;
    return opened && !errorPending();
}

void installViewWindows()
{
    static ViewWindowDisplay display;
    installViewDisplayHook(&display);
}

} // namespace zolvin
