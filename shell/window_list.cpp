// window_list.cpp: snapshots of the frame client's windows.
#include "shell/window_list.h"

#include "shell/base_window.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"

namespace zolvin {

namespace {

constexpr std::size_t snapshotLimit = 128;

// Whether the window passes the filter.
bool passes(const TBaseWindow &window, int filter)
{
    switch (filter) {
    case TWindowList::objectWindows:
        return window.windowKind() == BaseWindowKind::object;
    case TWindowList::workfileWindows:
        return window.windowKind() == BaseWindowKind::workfile;
    case TWindowList::editorWindows:
        return window.windowKind() == BaseWindowKind::textEditor ||
               window.windowKind() == BaseWindowKind::program ||
               window.windowKind() == BaseWindowKind::database;
    default:
        return true;
    }
}

} // namespace

void TWindowList::collectWindows(int filter)
{
    windows_.clear();
    TZolvinFrame *frame = shellState().frame;
    if (!frame || !frame->mdiClient())
        return;
    for (platform::MdiChild *child : frame->mdiClient()->mdiChildren()) {
        auto *window = dynamic_cast<TBaseWindow *>(child);
        if (!window || !passes(*window, filter))
            continue;
        if (windows_.size() == snapshotLimit)
            return;
        windows_.push_back(window);
    }
}

int TWindowList::countWindows()
{
    TWindowList all;
    all.collectWindows(allWindows);
    return static_cast<int>(all.windows().size());
}

} // namespace zolvin
