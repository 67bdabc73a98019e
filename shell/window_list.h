// window_list.h: snapshots of the windows inside the frame's client, filtered by kind and
// workfile, and the operations run over them: finding an object's window, closing a
// workfile's object windows, updating them and showing or removing their button bars.
#pragma once

#include <vector>

namespace zolvin {

class TBaseWindow;
class nobject;
class workfile;

// A snapshot of the frame client's windows, taken in the client's order.
// It points to windows it never owns and has no bound on their number; a
// snapshot is valid until windows open or close, so every operation takes a
// fresh one.
class TWindowList {
public:
    // Filters of a snapshot.
    enum Filter : int {
        objectWindows = 1,   // windows of workfile objects (of the workfile, when given)
        workfileWindows = 2, // workfile windows, whatever the workfile
        editorWindows = 3,   // text editor, program and database windows
        allWindows = 0,      // every window, the command window included; with a
                             // workfile, its windows and every database window
    };

    // Replaces the snapshot by the client's windows that pass the filter.
    // Empty when no frame exists.
    void collectWindows(workfile *wf, int filter);
    void collectWindows(int filter) { collectWindows(nullptr, filter); }
    const std::vector<TBaseWindow *> &windows() const { return windows_; }
    // The workfile of the last snapshot (null: all).
    workfile *snapshotWorkfile() const { return workfile_; }

    // The first window of a fresh snapshot whose object is `object`; null when none.
    TBaseWindow *findObjectWindow(workfile *wf, const nobject *object, int filter);

    // Closes the object windows of the workfile (of every workfile when
    // null). Windows of unnamed expression series close first, unasked. Then
    // each window, while no error is pending: closed unasked while nobody can
    // answer (a program or batch input runs); an untitled one whose kind
    // warns is asked about ("UntitledObAll") unless Yes to All (160) was
    // answered before, and closes on Yes (6) or Yes to All; any other closes
    // when its pane agrees. `answer` carries the last answer. True when every
    // window closed; Cancel (2) sets the silent error 999 and ends the walk.
    // The windows closed are shut down; the caller deletes them
    // (`platform::deleteCondemnedWindows`) before their objects may go.
    bool closeWorkfileWindows(workfile *wf, int &answer);

    // `TBaseWindow::updateIfNeeded` and `TBaseWindow::retitleAndStamp` of
    // each window of the workfile (every window when null).
    void updateWindows(workfile *wf);
    void restampWindows(workfile *wf);

    // The number of windows of the frame's client, the command window included.
    static int countWindows();

    // Shows or removes the button bars of every window: what a change of
    // the "ButtonBar" setting does.
    static void showButtonBars();
    static void hideButtonBars();

private:
    std::vector<TBaseWindow *> windows_;
    workfile *workfile_ = nullptr;
};

// Brings every window up to date before the next command is taken (from
// the command window, -e, standard input or the desktop's message loop):
// each caption follows its file or object, each window marked or showing
// workfile data older than its workfile's last change is refreshed (its pane
// marked for repainting), and the status line's fields follow the current
// workfile. Nothing while a dialog is open or a quiet program runs. The paints
// come when the message loop is next idle, or at once through
// `platform::paintInvalidWindows`.
void bringWindowsUpToDate();

// Turns the "ButtonBar" setting on or off and shows or removes the bars of
// every open window to match.
void setButtonBarOption(bool shown);

} // namespace zolvin
