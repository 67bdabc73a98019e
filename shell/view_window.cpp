// view_window.cpp: views of no workfile shown in windows of their own.
#include "shell/view_window.h"

#include "core/objects/object.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "output/view_display.h"
#include "shell/frame_window.h"
#include "shell/graph_window.h"
#include "shell/nob_window.h"
#include "shell/shell_state.h"
#include "shell/window_list.h"

namespace zolvin {

namespace {

constexpr int textWindowColumns = 66; // a text window's width in characters
constexpr int roomyWindowCount = 40;  // windows the client holds without error 401

unsigned long long nextSequence = 0;

// The order of opening of a view or object window; none for other windows.
bool shownSequence(TBaseWindow *window, unsigned long long &sequence)
{
    if (auto *view = dynamic_cast<TViewWindow *>(window)) {
        sequence = view->sequence();
        return true;
    }
    if (auto *object = dynamic_cast<TNOBWindow *>(window)) {
        sequence = object->sequence();
        return true;
    }
    return false;
}

// Closes the view or object window opened first, when there is one.
void closeOldestShownWindow()
{
    TWindowList list;
    list.collectWindows(TWindowList::allWindows);
    TBaseWindow *oldest = nullptr;
    unsigned long long oldestSequence = 0;
    for (TBaseWindow *window : list.windows()) {
        unsigned long long sequence = 0;
        if (shownSequence(window, sequence) && (!oldest || sequence < oldestSequence)) {
            oldest = window;
            oldestSequence = sequence;
        }
    }
    if (oldest)
        oldest->shutDown();
}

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
                  textWindowColumns * shellState().guiCharWidth),
      sequence_(nextShownWindowSequence())
{
}

bool displayViewInWindow(viewObject &view, const vstring &title)
{
    if (errorPending())
        return false;
    TZolvinFrame *frame = shellState().frame;
    // A graph shows as its picture; no window keeps a copy of it.
    if (auto *graph = dynamic_cast<Graph *>(&view))
        return showGraphPicture(*graph);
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
    makeRoomForShownWindow();
    auto *window = new TViewWindow(*frame->mdiClient(), typeNameOf(view), title);
    const bool opened = TBaseWindow::openForObject(window, copy) != nullptr;
    return opened && !errorPending();
}

unsigned long long nextShownWindowSequence()
{
    return nextSequence++;
}

void makeRoomForShownWindow()
{
    if (TWindowList::countWindows() >= roomyWindowCount)
        closeOldestShownWindow();
}

void installViewWindows()
{
    static ViewWindowDisplay display;
    installViewDisplayHook(&display);
}

} // namespace zolvin
