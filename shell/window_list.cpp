// window_list.cpp: snapshots of the frame client's windows and the operations run over them.
#include "shell/window_list.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/objects/nobject.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/ui/window.h"
#include "shell/base_window.h"
#include "shell/frame_window.h"
#include "shell/global_resources.h"
#include "shell/object_dialogs.h"
#include "shell/shell_state.h"
#include "shell/sub_window.h"

#include <utility>
#include <vector>

namespace zolvin {

namespace {

// Whether the window passes the filter for the workfile (null: any).
bool passes(const TBaseWindow &window, workfile *wf, int filter)
{
    const BaseWindowKind kind = window.windowKind();
    switch (filter) {
    case TWindowList::objectWindows:
        // A null `wf` lets the object windows of all workfiles through; otherwise the pointers
        // must match.
        return kind == BaseWindowKind::object && (!wf || window.windowWorkfile() == wf);
    case TWindowList::workfileWindows:
        // `wf` plays no part in this case, nor in the next, so a caller that passes one still gets
        // the windows of other workfiles.
        return kind == BaseWindowKind::workfile;
    case TWindowList::editorWindows:
        return kind == BaseWindowKind::textEditor || kind == BaseWindowKind::program ||
               kind == BaseWindowKind::database;
    default:
        // Reached by `allWindows` (0) and by a number that is no filter. With a workfile given, a
        // window that has none drops out unless it is a database window.
        return !wf || window.windowWorkfile() == wf || kind == BaseWindowKind::database;
    }
}

// Whether the window of the id is still the one the snapshot took: a window
// closed during a walk is never touched again.
bool stillOpen(const TBaseWindow *window, int windowId)
{
    // The order matters: the lookup by id shows that the pointer still names a live window before
    // `hasHandle` reads through it. The comparison also rejects an id that now belongs to another
    // window.
    return platform::findWindow(windowId) == window && window->hasHandle();
}

} // namespace

void TWindowList::collectWindows(workfile *wf, int filter)
{
    // Emptied before the frame is checked, so without a frame the caller sees an empty list and
    // not the previous snapshot.
    windows_.clear();
    workfile_ = wf;
    TZolvinFrame *frame = shellState().frame;
    if (!frame || !frame->mdiClient())
        return;
    for (platform::MdiChild *child : frame->mdiClient()->mdiChildren()) {
        // A client child of another class casts to null and is skipped, so the list holds no null
        // pointers and the walks need not test for them.
        auto *window = dynamic_cast<TBaseWindow *>(child);
        if (window && passes(*window, wf, filter))
            windows_.push_back(window);
    }
}

// Replaces this object's snapshot as a side effect. A null `object` matches the first window whose
// `viewOwner` is null.
TBaseWindow *TWindowList::findObjectWindow(workfile *wf, const nobject *object, int filter)
{
    collectWindows(wf, filter);
    for (TBaseWindow *window : windows_)
        if (window->viewOwner() == object)
            return window;
    return nullptr;
}

bool TWindowList::closeWorkfileWindows(workfile *wf, int &answer)
{
    collectWindows(wf, objectWindows);
    bool shutAny = false;
    for (TBaseWindow *window : windows_) {
        const nobject *object = window->getObject();
        if (object && object->isExpressionSeries()) {
            window->shutDown();
            shutAny = true;
        }
    }
    // The first pass leaves shut-down windows in the list, so the second pass works from a
    // snapshot taken after them.
    if (shutAny) {
        updateFrameWindow();
        collectWindows(wf, objectWindows);
    }
    // Ids alongside the pointers: a question may close other windows.
    std::vector<int> ids;
    ids.reserve(windows_.size());
    // `ids[i]` belongs to `windows_[i]`, so `windows_` must not be collected again until the walk
    // ends. The ids are read here, before a question can close a window and leave its pointer
    // stale.
    for (const TBaseWindow *window : windows_)
        ids.push_back(window->windowId());
    bool allClosed = true;
    for (std::size_t i = 0; i < windows_.size() && !errorPending(); ++i) {
        TBaseWindow *window = windows_[i];
        // A window skipped here does not count as a refusal: `allClosed` stays as it was.
        if (!stillOpen(window, ids[i]) || !window->windowWorkfile())
            continue;
        bool close = false;
        if (noQuestionsNow()) {
            close = true;
        } else if (answer != untitledYesToAll && window->isUntitled() &&
                   window->warnOnCloseUntitled()) {
            window->activate();
            // `answer` outlives the turn. If the first of three untitled windows is answered 6,
            // the second is asked too; if that one is answered 160, the third takes the branch
            // below, where its pane decides.
            answer = askUntitledObject("UntitledObAll", window->getObject());
            close = answer == untitledYes || answer == untitledYesToAll;
        } else {
            window->activate();
            close = !window->pane() || window->pane()->canCloseView();
        }
        // The question or the pane may have closed the window meanwhile, so it is checked again
        // before `shutDown` touches it.
        if (!stillOpen(window, ids[i]))
            continue;
        if (close) {
            window->clearUntitledSlotIfMine();
            window->shutDown();
            continue;
        }
        // After No the walk goes on, so one refusal still lets later windows close; Cancel leaves
        // the rest as they are.
        allClosed = false;
        if (answer == untitledCancel) {
            setErrorCode(errSilent);
            break;
        }
    }
    // The caller deletes the closed windows next, so their pointers are not kept.
    windows_.clear();
    return allClosed;
}

void TWindowList::updateWindows(workfile *wf)
{
    collectWindows(wf, allWindows);
    for (TBaseWindow *window : windows_)
        window->updateIfNeeded();
}

void TWindowList::restampWindows(workfile *wf)
{
    collectWindows(wf, allWindows);
    for (TBaseWindow *window : windows_)
        window->retitleAndStamp();
}

void bringWindowsUpToDate()
{
    TZolvinFrame *frame = shellState().frame;
    if (!frame || !frame->hasHandle() || dialogState().dialogActive || !isDisplayUpdateAllowed())
        return;
    TWindowList list;
    list.collectWindows(TWindowList::allWindows);
    // All ids are taken before the first refresh, while each pointer is still good.
    std::vector<std::pair<TBaseWindow *, int>> windows;
    for (TBaseWindow *window : list.windows())
        windows.emplace_back(window, window->windowId());
    // A refresh may remake a view: every window is looked up again first.
    for (const auto &[window, id] : windows) {
        if (!stillOpen(window, id) || !window->showsViews())
            continue;
        window->updateCaption();
        // Checked a second time because the caption update ran in between.
        if (stillOpen(window, id))
            window->updateIfNeeded();
    }
    frame->refreshStatusFields();
}

int TWindowList::countWindows()
{
    // A local snapshot, so this static call leaves the lists of other `TWindowList` objects alone.
    // Without a frame the count is 0.
    TWindowList all;
    all.collectWindows(allWindows);
    return static_cast<int>(all.windows().size());
}

void TWindowList::showButtonBars()
{
    TWindowList all;
    all.collectWindows(allWindows);
    for (TBaseWindow *window : all.windows())
        window->showButtonBar();
}

void TWindowList::hideButtonBars()
{
    TWindowList all;
    all.collectWindows(allWindows);
    for (TBaseWindow *window : all.windows())
        window->removeButtonBar();
}

void setButtonBarOption(bool shown)
{
    // Stored before the open windows change, so code that reads the setting meanwhile finds the
    // new value. Without a frame this is the only effect.
    zolvinIni().buttonBar = shown;
    if (shown)
        TWindowList::showButtonBars();
    else
        TWindowList::hideButtonBars();
}

} // namespace zolvin
