// window_list.h: snapshots of the windows inside the frame's client, filtered by kind.
#pragma once

#include <vector>

namespace zolvin {

class TBaseWindow;

// A snapshot of the frame client's windows, taken in the client's order.
// It points to windows it never owns; a snapshot is valid until windows open
// or close.
class TWindowList {
public:
    // Filters of a snapshot.
    enum Filter : int {
        objectWindows = 1,   // windows of workfile objects
        workfileWindows = 2, // workfile windows
        editorWindows = 3,   // text editor, program and database windows
        allWindows = 0,      // every window, the command window included
    };

    // Replaces the snapshot by the client's windows that pass the filter;
    // windows past the 128th are not taken. Empty when no frame exists.
    void collectWindows(int filter);
    const std::vector<TBaseWindow *> &windows() const { return windows_; }

    // The number of windows of the frame's client, the command window included.
    static int countWindows();

private:
    std::vector<TBaseWindow *> windows_; // at most 128
};

} // namespace zolvin
