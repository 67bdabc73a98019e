// system_window.h: `TSystemWindow`, the window of a system: its text pane, the Estimate command
// through the estimation dialog, the insertion of a text file, and the window side of the
// system's save-changes question.
#pragma once

#include "shell/nob_window.h"

namespace zolvin {

class System;

// The window of one system, an object window whose specification view is an
// editable text pane. Estimate runs the estimation dialog and estimates;
// MergeText (225) appends a text or program file to the text through the
// pane; a view that needs estimates, asked for without them, shows error
// 635 and then the specification.
class TSystemWindow final : public TNOBWindow {
public:
    TSystemWindow(platform::MdiClient &client, System &system);
    std::string GetClassName() const override { return "TSystemWindow"; }

    // The system shown; null once the window dropped it.
    System *system() const;
    // Items needing estimates on a system without them: error 635 "System"
    // shown, then the specification (view 0).
    TSubWindow *runViewItem(int item, int flag) override;
    // The dialog (nothing more after Cancel, but a refresh), then the
    // estimation with the system's own option strings; an error is shown and
    // the window shows the output (view 1) after a success, else the
    // specification; the workfile's windows are refreshed.
    void estimate() override;
    // A file of the text-or-program filter (809) appended to the text through
    // the pane; when the system's sync accepts, its results are cleared and
    // the specification shown. An unreadable file reports the text's error
    // and changes nothing.
    void merge() override;
};

// Installs the window layer's answers to the system's save-changes question.
void installSystemWindows();

} // namespace zolvin
